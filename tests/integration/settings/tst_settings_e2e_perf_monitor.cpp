// The settings page's troubleshooting row "Performance monitor", clicked
// as a player would over AT-SPI in the running application: the monitor
// screen opens in place of the route's placeholder, with its top-bar
// actions, and says the monitor did not start while the app has none; the
// back control returns to the settings page.
#include "integration/settings/settings_app_run.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

class SettingsPerfMonitorE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void troubleshootingRowOpensTheMonitorScreen()
    {
        ProfileAppRun run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_perf_monitor");
        QVERIFY2(checkRun(run, failure.isEmpty(), name, "the page did not open"), qPrintable(failure));
        A11yDriver &driver = *run.driver;

        const std::optional<AtspiNode> row = driver.scrollUntilShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Performance monitor")), 40);
        QVERIFY(checkRun(run, row && driver.clickNode(*row), name, "\"Performance monitor\" not clicked"));
        QVERIFY2(checkRun(run,
                     driver
                         .waitForShowing(QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("No performance data")),
                             kSettingsEventLimitMs)
                         .has_value(),
                     name, "the monitor screen did not show"),
            qPrintable(driver.lastFailure()));
        for (const char *action : { "Copy report", "Export JSON", "Reset", "Pause live refresh" })
            QVERIFY2(checkRun(run,
                         driver
                             .waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QString::fromLatin1(action)),
                                 kSettingsEventLimitMs)
                             .has_value(),
                         name, "a top-bar action is missing"),
                action);
        QVERIFY(checkRun(run,
            !driver
                 .waitForShowing(QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("/performance-monitor")), 1000)
                 .has_value(),
            name, "the placeholder still shows"));

        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Back")), kSettingsEventLimitMs),
            name, "\"Back\" not clicked"));
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(
                    QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs)
                .has_value(),
            name, "back did not return to the settings page"));
    }
};

QTEST_MAIN(SettingsPerfMonitorE2eTest)
#include "tst_settings_e2e_perf_monitor.moc"
