// The goals page of the running application starts the game: signed in with
// its coach ready, a click on the app bar's "Start Coached Session" opens
// "/goals". With Steam closed, "Launch Game" says so in the snack bar and the
// button stays pressable; with Steam (the fake client, the system's handler
// of steam:// links in this test's desktop) up, the retry starts the game.
// The button's labels and the snack bar's text are read through the
// accessibility tree as assistive technology reads them. The page's
// analytics reach the capture stub. Runs under run_with_keyring.sh (private
// HOME and keyring) on an X display with xdotool.

#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "integration/startup/app_home.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/a11y_driver/a11y_driver.h"
#include "support/fake_steam/fake_steam.h"
#include "support/ingest_stubs.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
// The buttons' filled look.
constexpr QRgb kButtonFill = 0xFFC5DCFF;
// At 1440 x 900 the app's title bar is 29 rows, its app bar under it.
constexpr int kTitleRows = 29;
constexpr int kAppBarRows = 100;
// The snack bar's fill, and how long the page's analytics may take to arrive.
constexpr QRgb kSnackBarFill = 0xFF0F1725;
constexpr int kEventLimitMs = 30000;
constexpr auto kButton = "push button";
constexpr auto kLabel = "label";

QList<qint64> gamePids(const QString &gameDir)
{
    QList<qint64> pids;
    QFile file(QDir(gameDir).filePath(QStringLiteral("game.pid")));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const qint64 pid = line.trimmed().toLongLong(); pid > 0)
                pids << pid;
    }
    return pids;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class AppGoalsLaunchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchGameHasSteamStartTheGame()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("goals-launch-session-token-5");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        // Telemetry on, so the page's analytics are sent to the stub.
        QCOMPARE(postJson(backend->baseUrl(), QStringLiteral("/consent/records"),
                     R"({"telemetry_consent":true,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
                     R"("consent_method":"clickwrap_checkbox"})",
                     token.toUtf8()),
            201);
        AnalyticsIngestStub analytics;
        QVERIFY(analytics.listen());
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());

        // Consent given, the game integration set up and the tour seen, so
        // the session lands in the main shell.
        const QString support = dir.path() + QStringLiteral("/support");
        QVERIFY(seedSignedInSupport(support, QString::fromLatin1(kSteamId),
            dir.path() + QStringLiteral("/gamestate_integration_quorvalis.cfg")));
        {
            BoxStore seed(support);
            seed.openBox(QStringLiteral("eula_box")).put(QStringLiteral("telemetry_selected"), true);
        }
        const QByteArray base = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        const QString envFile = dir.path() + QStringLiteral("/test.env");
        QVERIFY(writeFile(envFile,
            "MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\nCLOUD_FUNCTIONS_URL=" + base
                + "\nGOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nPOSTHOG_HOST="
                + analytics.host().toUtf8() + "\nPOSTHOG_TOKEN=" + QByteArray(kLoopbackAnalyticsKey) + "\n"));
        const QString reportDir = dir.path() + QStringLiteral("/coach-report");
        const QString scenarioFile = dir.path() + QStringLiteral("/scenario.json");
        QVERIFY(writeFile(scenarioFile,
            QJsonDocument(QJsonObject { { QStringLiteral("report_dir"), reportDir },
                              { QStringLiteral("max_lifetime_ms"), kCoachReadyLimitMs + 60000 } })
                .toJson()));

        // The fake Steam client runs, and handles steam:// links in the
        // app's desktop (AppProcess gives it these XDG folders).
        const QString gameDir = dir.path() + QStringLiteral("/game");
        // xdg-open takes the Exec line's program unquoted only.
        QVERIFY(!fakeSteamProgram().contains(u' ') && !fakeSteamProgram().contains(u'"'));
        QVERIFY(writeFile(support + QStringLiteral("/xdg-data/applications/fake-steam.desktop"),
            "[Desktop Entry]\nType=Application\nName=Fake Steam\nExec=" + fakeSteamProgram().toUtf8()
                + " %u\nMimeType=x-scheme-handler/steam;\nNoDisplay=true\n"));
        QVERIFY(writeFile(support + QStringLiteral("/xdg-config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/steam=fake-steam.desktop\n"));
        // Started only after the first launch has found Steam closed.
        QProcess steam;
        QProcessEnvironment steamEnv = QProcessEnvironment::systemEnvironment();
        steamEnv.insert(QStringLiteral("QUORVALIS_FAKE_STEAM_SECONDS"), QStringLiteral("240"));
        steam.setProcessEnvironment(steamEnv);

        // The accessibility bus, up before the app joins it.
        AtspiBus atspi;
        if (!atspi.missing().isEmpty())
            QUORVALIS_SKIP_UNAVAILABLE(atspi.missing());
        QProcessEnvironment extra = A11yDriver::appEnvironment();
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), envFile);
        extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenarioFile);
        markTestHarness(extra);
        extra.insert(QStringLiteral("QUORVALIS_FAKE_GAME_DIR"), gameDir);
        extra.insert(QStringLiteral("QUORVALIS_FAKE_GAME_SECONDS"), QStringLiteral("30"));
        // Ended after the app (declared before it), by the pids the fakes report.
        struct Leftovers
        {
            QString reportDir;
            QString gameDir;
            QProcess *steam;
            ~Leftovers()
            {
                const QJsonObject report = readFakeCoachReport(reportDir);
                endProcessByPid(report.value(QStringLiteral("grandchild_pid")).toInteger());
                endProcessByPid(report.value(QStringLiteral("pid")).toInteger());
                for (const qint64 pid : gamePids(gameDir))
                    endProcessByPid(pid);
                if (steam->state() == QProcess::NotRunning)
                    return;
                steam->terminate();
                if (!steam->waitForFinished(5000))
                    steam->kill();
            }
        } leftovers { reportDir, gameDir, &steam };
        AppProcess app(support, {}, extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachReadyLimitMs),
            qPrintable(app.log()));
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowfocus", "--sync", window });
        A11yDriver driver(atspi, app.pid(), QStringLiteral(XDOTOOL_PROGRAM));
        QVERIFY2(driver.attach(kAppLimitMs), qPrintable(driver.lastFailure()));
        const auto button = [&](const QString &label, int limitMs) {
            return driver.waitForShowing(QString::fromLatin1(kButton), atspiNamed(label), limitMs).has_value();
        };

        QImage image;
        // What a failed step leaves for a look (a failure message is cut
        // short): the last grab and the app's whole log.
        const auto evidence = [&] {
            image.save(QDir::temp().filePath(QStringLiteral("tst_app_goals_launch.png")));
            QFile log(QDir::temp().filePath(QStringLiteral("tst_app_goals_launch.log")));
            if (log.open(QIODevice::WriteOnly))
                log.write(app.log().toUtf8());
            return "see tst_app_goals_launch.png and .log in the temporary folder";
        };
        const auto check = [&](bool held, const char *what) {
            if (!held)
                qWarning("%s: %s", what, evidence());
            return held;
        };

        // The app bar's call to action raises the cue and opens the page.
        const QRect start = waitForFilledBox(window, kButtonFill, kTitleRows, kTitleRows + kAppBarRows, &image);
        QVERIFY(check(!start.isNull(), "no Start Coached Session button in the app bar"));
        QVERIFY(clickAt(QStringLiteral(XDOTOOL_PROGRAM), window, start.center()));
        QVERIFY(check(app.waitForLine(QStringLiteral("[Router] location: /goals")), "no /goals after the click"));
        // The launch button's pulse is over after a second.
        QTest::qWait(1500);

        const QRect launch = waitForFilledBox(window, kButtonFill, kTitleRows + kAppBarRows, 900, &image);
        QVERIFY(check(!launch.isNull(), "no Launch Game button on the goals page"));
        QVERIFY(check(button(QStringLiteral("Launch Game"), kEventLimitMs), "the button does not read Launch Game"));
        const QString shots = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
        QDir().mkpath(shots);
        image.save(shots + QStringLiteral("/app_goals_page.png"));
        QVERIFY(gamePids(gameDir).isEmpty());

        // Steam closed: the launch says so, in the snack bar at the bottom.
        QVERIFY(clickAt(QStringLiteral(XDOTOOL_PROGRAM), window, launch.center()));
        QVERIFY(check(app.waitForLine(QStringLiteral("[UI] Launch button pressed")), "the click launched nothing"));
        QVERIFY(check(app.waitForLine(QStringLiteral("[UI] Steam not running")), "no Steam-not-running line"));
        // The notice stands for 4 s: read first, then seen.
        QVERIFY(check(driver
                          .waitForShowing(QString::fromLatin1(kLabel),
                              atspiNamed(QStringLiteral("Steam is not running. Please start Steam first.")), 3000)
                          .has_value(),
            "the snack bar does not read the Steam message"));
        const QRect snack = waitForFilledBox(window, kSnackBarFill, 900 - 140, 900, &image);
        QVERIFY(check(!snack.isNull(), "no snack bar after the failed launch"));
        QVERIFY(check(button(QStringLiteral("Launch failed"), kEventLimitMs), "the button does not read Launch failed"));
        image.save(shots + QStringLiteral("/app_goals_launch_failed.png"));
        QVERIFY(gamePids(gameDir).isEmpty());

        // With Steam up, "Launch failed" takes the tap and the retry starts the game.
        steam.start(fakeSteamProgram(), {});
        QVERIFY(steam.waitForStarted(5000));
        // The button reads "Launch failed" where it stood, in its enabled fill
        // once the pointer has left it.
        xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "mousemove", "--window", window, "20", "880" });
        const QRect retry = waitForFilledBox(window, kButtonFill, kTitleRows + kAppBarRows, 900, &image);
        QVERIFY(check(retry.contains(launch.center()), "no enabled launch button after the failed launch"));
        QVERIFY(clickAt(QStringLiteral(XDOTOOL_PROGRAM), window, launch.center()));
        // "Launching..." lasts until the game monitor sees the game (its
        // quick polls are 5 s apart), so a tree walk soon after the tap
        // reads it; a start quicker than the walk leaves the log to show
        // that the retry went through the launching state.
        const bool launchingRead = button(QStringLiteral("Launching..."), 4000);
        QVERIFY(check(QTest::qWaitFor([&] { return app.log().count(QStringLiteral("[UI] Launch button pressed")) == 2; },
                          10000),
            "the failed launch's button took no tap"));
        // Steam was asked for the game and started it.
        QVERIFY(check(QTest::qWaitFor([&] { return !gamePids(gameDir).isEmpty(); }, 30000), "no game started"));
        QVERIFY(check(app.waitForLine(QStringLiteral("[Launch] ✅ Dota 2 launch command sent")), "no launch line"));
        if (!launchingRead) {
            qWarning("\"Launching...\" was not read in time; the log shows the retry's launch instead");
            QVERIFY(check(app.log().count(QStringLiteral("[Launch] 🎮 Launching Dota 2...")) == 2,
                "the retry did not go through launching"));
        }
        QVERIFY(check(button(QStringLiteral("Launched"), kEventLimitMs), "the button does not read Launched"));

        for (const QString &event : { QStringLiteral("gsettings_view"), QStringLiteral("tab_sgset_gsetting"),
                 QStringLiteral("data_recherolist"), QStringLiteral("try_next_impression") }) {
            QVERIFY2(QTest::qWaitFor([&] { return analytics.eventNames().contains(event); }, kEventLimitMs),
                qPrintable(event + QStringLiteral(" not captured: ") + analytics.eventNames().join(u',')));
        }
        app.end();
    }
};

QTEST_MAIN(AppGoalsLaunchTest)
#include "tst_app_goals_launch.moc"
