// The running application's settings page, reached through the app bar's
// gear and driven through its accessibility tree as a player would: its
// header and groups, "Manage" leading to the callouts editor's route, and
// "Show tour" landing on the profile tab with the tour at its first stop.
// Window grabs of the page at the two design sizes go to build/screenshots.
#include "integration/settings/settings_app_run.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

class SettingsE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void pageAndItsEntries()
    {
        ProfileAppRun run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_settings_e2e");

        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            QVERIFY(checkRun(run, resizeWindow(run, program(), size), name, "the window was not resized"));
            const QString shot = QStringLiteral("settings_page_%1x%2").arg(size.width()).arg(size.height());
            QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(shot)), name, "no window grab"));
        }
        // The groups in the page's order, each once.
        for (const QString &title : { "SETTINGS", "VOICE COACHING", "DISPLAY", "HOTKEYS", "COACH", "GETTING STARTED",
                 "ACCOUNT AND DATA" }) {
            QVERIFY2(checkRun(run, driver.inTree(QString::fromLatin1(kLabel), atspiNamed(title)).size() == 1, name,
                         "a group title is missing or doubled"),
                qPrintable(title));
        }

        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Manage")), kSettingsEventLimitMs),
            name, "\"Manage\" was not clicked"));
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("/settings/coach-callouts")),
                    kSettingsEventLimitMs)
                .has_value(),
            name, "\"Manage\" did not lead to the callouts editor"));

        // Opened again in the same run: the page is there at rest.
        const QString again = openSettingsPage(run);
        QVERIFY2(checkRun(run, again.isEmpty(), name, "the page did not open a second time"), qPrintable(again));
        const std::optional<AtspiNode> showTour = driver.scrollUntilShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Show tour")), 24);
        QVERIFY(checkRun(run, showTour.has_value(), name, "\"Show tour\" never showed"));
        QVERIFY(checkRun(run, driver.clickNode(*showTour), name, "\"Show tour\" was not clicked"));
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("Welcome To Quorvalis")),
                    kSettingsEventLimitMs)
                .has_value(),
            name, "the tour did not start at its first stop"));
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(
                QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("Customise your coaching.")),
                kSettingsEventLimitMs),
            name, "the settings page still shows under the tour"));
        run.app->end();
    }
};

QTEST_MAIN(SettingsE2eTest)
#include "tst_settings_e2e.moc"
