// The running application's settings page, reached through the app bar's
// gear and driven through its accessibility tree as a player would: its
// header and groups, "Manage" leading to the callouts editor, and
// "Show tour" landing on the profile tab with the tour at its first stop; a
// role hotkey captured in the dialog from real key presses, kept over a
// restart, and pressed through XTEST while the game runs reaching the coach
// as that role. Window grabs of the page at the two design sizes go to
// build/screenshots.
#include "integration/settings/settings_app_run.h"
#include "support/fake_coach_bundle.h"

#include <QFileInfo>
#include <QJsonArray>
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
        // The groups, each once: one walk of the tree for all of them.
        const QStringList titles { "VOICE COACHING", "DISPLAY", "HOTKEYS", "COACH", "APP UPDATES", "COACH PATCHES",
            "TROUBLESHOOTING", "GETTING STARTED", "ACCOUNT AND DATA" };
        QStringList found;
        for (const AtspiNode &node : driver.inTree(
                 QString::fromLatin1(kHeading), [&](const QString &text) { return titles.contains(text); }))
            found << node.name;
        for (const QString &title : titles) {
            QVERIFY2(checkRun(run, found.count(title) == 1, name, "a group title is missing or doubled"),
                qPrintable(title));
        }

        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Manage")), kSettingsEventLimitMs),
            name, "\"Manage\" was not clicked"));
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Coach callouts")),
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
        // The first stop is the welcome card, over the profile tab.
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Skip tour")),
                    kSettingsEventLimitMs)
                .has_value(),
            name, "the tour did not start at its first stop"));
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(
                QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs),
            name, "the settings page still shows under the tour"));
        run.app->end();
    }

    void roleHotkeyCapturedKeptAndPressed()
    {
        ProfileAppRun run;
        // The coach sees the game, so the app holds the role hotkeys' grab.
        run.coachScenario.insert(QStringLiteral("dota_detected"), true);
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString name = QStringLiteral("tst_settings_e2e_hotkey");
        const QString pushed = run.shell.reportDir + QStringLiteral("/fake_hotkey_config.json");
        const auto carryBinding = [&] {
            QFile file(pushed);
            if (!file.open(QIODevice::ReadOnly))
                return QJsonObject();
            return QJsonDocument::fromJson(file.readAll()).object().value("hotkey_bindings").toObject().value("1").toObject();
        };
        const QJsonObject captured { { "modifiers", QJsonArray { "ctrl", "alt" } }, { "key", "k" } };

        // Carry is the first role; its "Edit" opens the capture dialog.
        const std::optional<AtspiNode> edit = run.driver->scrollUntilShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Edit")), 24);
        QVERIFY(checkRun(run, edit.has_value(), name, "no \"Edit\" for a role"));
        QVERIFY(checkRun(run, run.driver->clickNode(*edit), name, "\"Edit\" was not clicked"));
        QVERIFY(checkRun(run,
            run.driver->waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Confirm")),
                kSettingsEventLimitMs).has_value(),
            name, "the capture dialog did not open"));
        QVERIFY(checkRun(run, run.driver->keys({ QStringLiteral("ctrl+alt+k") }), name, "the keys were not sent"));
        QTest::qWait(400);
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_hotkey_capture"))),
            name, "no window grab"));
        QVERIFY(checkRun(run,
            run.driver->click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Confirm")),
                kSettingsEventLimitMs),
            name, "\"Confirm\" was not clicked"));
        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return carryBinding() == captured; }, kSettingsEventLimitMs), name,
            "the coach was not given Ctrl+Alt+K for Carry"));

        // A new start pushes the stored combination again and grabs it.
        QFile::remove(pushed);
        const QString again = restartOnSettings(run, program());
        QVERIFY2(checkRun(run, again.isEmpty(), name, "the app did not start again"), qPrintable(again));
        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return carryBinding() == captured; }, kSettingsEventLimitMs), name,
            "the restarted app did not push Ctrl+Alt+K for Carry"));
        // The grab is in place once the start has registered it; until then a
        // press goes nowhere, so press until one lands (bounded).
        const QString roles = run.shell.reportDir + QStringLiteral("/fake_role_overrides.jsonl");
        for (int i = 0; i < 20 && readJsonLines(roles).isEmpty(); ++i) {
            QVERIFY(xdotool(program(), { "key", "ctrl+alt+k" }) == 0);
            QTest::qWait(500);
        }
        const QList<QJsonObject> overrides = readJsonLines(roles);
        QVERIFY(checkRun(run, !overrides.isEmpty(), name, "no role override reached the coach"));
        QCOMPARE(overrides.first().value("role").toString(), QStringLiteral("Carry"));
        run.app->end();
    }
};

QTEST_MAIN(SettingsE2eTest)
#include "tst_settings_e2e.moc"
