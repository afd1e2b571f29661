// The running application's display and coach toggles, changed on the
// settings page with the pointer and keys as a new player would, each seen
// still set after a restart and acting where it should: "Large 115%" draws
// the title bar 1.15 times as tall; with hiding off, a match the coach
// reports leaves the window un-iconified; bot lobbies reach the next coach
// start's environment; match logs off reaches the coach's "/set_player";
// experimental coach builds make the next start ask the release host for
// the staging coach manifest. Window grabs of the two groups go to
// build/screenshots; hiding turned on again iconifies the window at the next
// match, so the un-iconified window is the setting's doing. The display gets
// a window manager (openbox): minimising needs one.
#include "integration/settings/settings_app_run.h"
#include "support/fake_coach_bundle.h"
#include "support/raw_http_exchange.h"
#include "support/x11_desktop.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kLargeLine = QStringLiteral("Large 115%. Ctrl + 0 returns to the default, Normal 100%.");
const QString kAutoHideOff
    = QStringLiteral("Off. The window stays open during matches, for example on a second monitor.");
const QString kBotLobbiesOn = QStringLiteral(
    "On. You hear coaching in bot lobbies and custom games. Takes effect the next time the coach starts.");
const QString kMatchLogsOff = QStringLiteral("Off. Match logs stay on this computer.");
const QString kStagingOn = QStringLiteral("On. You receive experimental (staging) coach builds.");
const QString kStagingOff = QStringLiteral("Off. You receive stable (production) coach builds.");
const QString kStagingManifest = QStringLiteral("GET /coach/staging/manifest.json");

// The rows from the top of the grab that are drawn in the title bar's own
// colour, down a column clear of its buttons and its name; 0 when none.
int titleBarRows(const QImage &shot)
{
    if (shot.isNull())
        return 0;
    const int x = shot.width() * 3 / 10;
    const QColor bar = QColor::fromRgba(0xFF02050A);
    auto isBar = [&](int y) {
        const QColor c = shot.pixelColor(x, y);
        return qAbs(c.red() - bar.red()) <= 2 && qAbs(c.green() - bar.green()) <= 2
            && qAbs(c.blue() - bar.blue()) <= 2;
    };
    int y = 0;
    // A window border may sit above the bar.
    while (y < 4 && y < shot.height() && !isBar(y))
        ++y;
    const int top = y;
    while (y < shot.height() && isBar(y))
        ++y;
    return y - top;
}

QString toolMissing(const QString &tool, const char *why)
{
    if (!QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    return tool + QStringLiteral(" is not installed: ") + QLatin1String(why);
}

// A window manager owns the display once it names its check window on the
// root.
bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    if (!xprop.waitForFinished(5000)) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return false;
    }
    return QString::fromUtf8(xprop.readAllStandardOutput()).contains(u"window id #");
}

bool iconic(const QString &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("WM_STATE") });
    if (!xprop.waitForFinished(5000)) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return false;
    }
    return QString::fromUtf8(xprop.readAllStandardOutput()).contains(u"Iconic");
}

// The "/set_player" bodies the fake coach was sent, in order.
QList<QJsonObject> setPlayerBodies(const QString &reportDir)
{
    QList<QJsonObject> bodies;
    for (const QJsonObject &call : readJsonLines(reportDir + QStringLiteral("/fake_requests.jsonl"))) {
        if (call.value(QStringLiteral("path")).toString() == u"/set_player")
            bodies << call.value(QStringLiteral("body")).toObject();
    }
    return bodies;
}

QString botLobbyVariable(const QString &reportDir)
{
    return readFakeCoachReport(reportDir)
        .value(QStringLiteral("variables"))
        .toObject()
        .value(QStringLiteral("QUORVALIS_COACH_ENABLE_BOT_LOBBY"))
        .toString();
}

const QString kFirstMatch = QStringLiteral("8123456789");
const QString kSecondMatch = QStringLiteral("8123456790");

QJsonObject matchStart(const QString &matchId, int afterReadyMs)
{
    return { { QStringLiteral("path"), QStringLiteral("/match_started") },
        { QStringLiteral("body"), QJsonObject { { QStringLiteral("match_id"), matchId } } },
        { QStringLiteral("after_ready_ms"), afterReadyMs } };
}

QString matchStartedLine(const QString &matchId)
{
    return QStringLiteral("[Quorvalis] 🎮 Match started: ") + matchId;
}

// The next coach start reports a match under way a few seconds after it is
// ready, and leaves its webhook token where the test can send a later match
// in its name: a second match on a timer would race the test's own clicks,
// which on a loaded machine take longer than any fixed delay.
bool scriptMatchStart(const QString &folder)
{
    QFile scenario(folder + QStringLiteral("/scenario.json"));
    if (!scenario.open(QIODevice::ReadOnly))
        return false;
    QJsonObject body = QJsonDocument::fromJson(scenario.readAll()).object();
    scenario.close();
    body.insert(QStringLiteral("webhooks"), QJsonArray { matchStart(kFirstMatch, 6000) });
    body.insert(QStringLiteral("record_webhook_token"), true);
    return scenario.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && scenario.write(QJsonDocument(body).toJson()) > 0;
}

// The running coach's match start for `matchId`, sent to the app's webhook
// port with that coach's own token, as the coach sends it; the reply's
// status, 0 when none came.
int sendMatchStartAsTheCoach(const QString &reportDir, const QString &matchId)
{
    const QJsonObject report = readFakeCoachReport(reportDir);
    const int port = report.value(QStringLiteral("variables"))
                         .toObject()
                         .value(QStringLiteral("QUORVALIS_WEBHOOK_PORT"))
                         .toString()
                         .toInt();
    QFile tokenFile(reportDir
        + QStringLiteral("/fake_webhook_token.%1.json").arg(report.value(QStringLiteral("launch")).toInt()));
    if (port <= 0 || port > 65535 || !tokenFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray token
        = QJsonDocument::fromJson(tokenFile.readAll()).object().value(QStringLiteral("token")).toString().toUtf8();
    const QByteArray body
        = QJsonDocument(QJsonObject { { QStringLiteral("match_id"), matchId } }).toJson(QJsonDocument::Compact);
    const RawHttpAnswer answer = rawExchangeServed(quint16(port),
        "POST /match_started HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nContent-Type: application/json\r\nX-Quorvalis-Webhook-Token: " + token
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return answer.status;
}

// Ends the coach processes of the launch the fake last reported: an app
// ended by a kill leaves its coach running.
void endReportedCoach(const QString &reportDir)
{
    const QJsonObject report = readFakeCoachReport(reportDir);
    endProcessByPid(report.value(QStringLiteral("grandchild_pid")).toInteger());
    endProcessByPid(report.value(QStringLiteral("pid")).toInteger());
}

} // namespace

class SettingsE2eDisplayTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

public:
    // A start of the app with its coach, a dozen steps and a restart take
    // longer than QTest's default five minutes per function on a loaded
    // machine; ctest's own limit still ends the suite.

private:

    static bool showsLabel(ProfileAppRun &run, const QString &text)
    {
        return run.driver->scrollUntilShowing(QString(), atspiNamed(text), 24).has_value();
    }

    // Scrolls the control into sight and clicks it.
    static bool clickControl(ProfileAppRun &run, const char *role, const QString &name)
    {
        const std::optional<AtspiNode> node
            = run.driver->scrollUntilShowing(QString::fromLatin1(role), atspiNamed(name), 24);
        return node && run.driver->clickNode(*node);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()),
            toolMissing(QStringLiteral("openbox"), "minimising needs a window manager"),
            toolMissing(QStringLiteral("xprop"), "the window's state is read with it"));
        // The suite's display has none of its own, and without one a window
        // asked to minimise stays as it is, hiding on or off. One already
        // there (a developer's desktop) makes this one exit, and serves.
        m_windowManager = std::make_unique<ChildProcess>(QStringLiteral("openbox"),
            QStringList { QStringLiteral("--sm-disable") }, QProcessEnvironment::systemEnvironment());
        QVERIFY2(QTest::qWaitFor(windowManagerRuns, 15000), "no window manager came up on the display");
    }

    // Each change made as a player would, and seen taking on the page.
    void changes()
    {
        m_run = std::make_unique<ProfileAppRun>();
        ProfileAppRun &run = *m_run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_settings_e2e_display");
        const QString reportDir = run.shell.reportDir;
        // Texts are matched in any role.
        const QString label;

        QVERIFY(checkRun(run, resizeWindow(run, program(), QSize(1440, 900)), name, "the window was not resized"));
        QVERIFY(checkRun(run, showsLabel(run, QStringLiteral("Normal 100%, the default.")), name,
            "the UI size did not start at the default"));
        const int normalBar = titleBarRows(grabWindow(run.window));
        QVERIFY2(checkRun(run, normalBar >= 20, name, "no title bar in the grab"), qPrintable(QString::number(normalBar)));
        // The first coach start, before any change: no bot lobbies, the
        // production coach track, match logs on.
        QCOMPARE(botLobbyVariable(reportDir), QStringLiteral("0"));
        QVERIFY(!run.backend->requestLog().contains(kStagingManifest));

        // Text and UI size: the Large chip.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Text and UI size Large 115%")), name,
            "the Large chip was not clicked"));
        QVERIFY(checkRun(run, driver.waitForShowing(label, atspiNamed(kLargeLine), kSettingsEventLimitMs).has_value(),
            name, "the value line did not follow the Large chip"));
        QTest::qWait(600);
        const int largeBar = titleBarRows(grabWindow(run.window));
        const double grown = double(largeBar) / normalBar;
        // Each bar is a whole number of rows, so the ratio is within a row.
        QVERIFY2(checkRun(run, qAbs(grown - 1.15) <= 1.0 / normalBar + 0.01, name, "the title bar did not grow 1.15x"),
            qPrintable(QStringLiteral("%1 -> %2 rows").arg(normalBar).arg(largeBar)));
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_display_group"))),
            name, "no window grab"));

        // Hide during matches: off.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Hide Quorvalis during matches")), name,
            "the hide switch was not clicked"));
        QVERIFY(checkRun(run, driver.waitForShowing(label, atspiNamed(kAutoHideOff), kSettingsEventLimitMs).has_value(),
            name, "the hide switch did not turn off"));

        // Bot lobbies: on.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Coach me in bot and custom lobbies")), name,
            "the bot lobby switch was not clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(label, atspiNamed(kBotLobbiesOn), kSettingsEventLimitMs).has_value(), name,
            "the bot lobby switch did not turn on"));

        // Match logs: off, told to the running coach at once.
        const int playersBefore = int(setPlayerBodies(reportDir).size());
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Upload match logs")), name,
            "the match log switch was not clicked"));
        QVERIFY(checkRun(run, driver.waitForShowing(label, atspiNamed(kMatchLogsOff), kSettingsEventLimitMs).has_value(),
            name, "the match log switch did not turn off"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] {
                    const QList<QJsonObject> bodies = setPlayerBodies(reportDir);
                    return bodies.size() > playersBefore
                        && bodies.last().value(QStringLiteral("match_log_auto_upload")) == QJsonValue(false);
                },
                kSettingsEventLimitMs),
            name, "the coach was not sent match_log_auto_upload false"));

        // Experimental coach builds: asked first, then confirmed.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Experimental coach builds")), name,
            "the coach build switch was not clicked"));
        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Confirm")), kSettingsEventLimitMs),
            name, "\"Confirm\" was not clicked"));
        QVERIFY(checkRun(run, driver.waitForShowing(label, atspiNamed(kStagingOn), kSettingsEventLimitMs).has_value(), name, "experimental builds did not turn on"));
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_coach_group"))),
            name, "no window grab"));

        // The next start: its coach reports a match a few seconds after it is ready.
        QVERIFY(scriptMatchStart(run.dir.path()));
        m_playersBeforeRestart = int(setPlayerBodies(reportDir).size());

        // Asked to return to stable builds: Escape keeps the experimental ones.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Experimental coach builds")), name,
            "the coach build switch was not clicked again"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Cancel")),
                      kSettingsEventLimitMs)
                .has_value(),
            name, "the coach build question did not show"));
        QVERIFY(checkRun(run, driver.keys({ QStringLiteral("Escape") }), name, "Escape was not pressed"));
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(
                QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Cancel")), kSettingsEventLimitMs),
            name, "Escape did not close the question"));
        QVERIFY(checkRun(run, driver.waitForShowing(label, atspiNamed(kStagingOn), kSettingsEventLimitMs).has_value(), name, "Escape turned experimental builds off"));
        m_changesMade = true;
    }

    // The same folders started again: every change still set, and acting.
    void afterARestart()
    {
        if (!m_changesMade)
            QSKIP("the changes were not made");
        ProfileAppRun &run = *m_run;
        A11yDriver *driverPointer = nullptr;
        const QString name = QStringLiteral("tst_settings_e2e_display_restart");
        const QString reportDir = run.shell.reportDir;
        const QString label;
        const int playersBeforeRestart = m_playersBeforeRestart;
        // The killed app's coach would run on beside the next one's.
        run.app->end();
        endReportedCoach(reportDir);
        const QString again = restartOnSettings(run, program());
        QVERIFY2(checkRun(run, again.isEmpty(), name, "the app did not start again"), qPrintable(again));
        driverPointer = &*run.driver;
        A11yDriver &driver = *driverPointer;

        // Every change is still set.
        for (const QString &text : { kLargeLine, kAutoHideOff, kBotLobbiesOn, kMatchLogsOff, kStagingOn })
            QVERIFY2(checkRun(run, showsLabel(run, text), name, "a change did not survive the restart"), qPrintable(text));

        // ...and acts: the coach started with bot lobbies, sent match logs off.
        QCOMPARE(botLobbyVariable(reportDir), QStringLiteral("1"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] {
                    const QList<QJsonObject> bodies = setPlayerBodies(reportDir);
                    return bodies.size() > playersBeforeRestart
                        && bodies.last().value(QStringLiteral("match_log_auto_upload")) == QJsonValue(false);
                },
                kSettingsEventLimitMs),
            name, "the restarted coach was not sent match_log_auto_upload false"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor([&] { return run.backend->requestLog().contains(kStagingManifest); },
                kSettingsEventLimitMs),
            name, "the restart did not ask for the staging coach manifest"));

        // A match starts; the window stays up.
        QVERIFY2(checkRun(run, run.app->waitForLine(matchStartedLine(kFirstMatch), kSettingsEventLimitMs), name,
                     "the coach's match start was not taken"),
            qPrintable(run.app->log().right(3000)));
        QTest::qWait(3000);
        QVERIFY(checkRun(run, !iconic(run.window), name, "the window was iconified with hiding off"));

        // Hiding on again: the next match the coach reports iconifies it, so
        // the window above stayed up because of the setting. That match is
        // sent only once the switch is on.
        QVERIFY(checkRun(run, clickControl(run, kPushButton, QStringLiteral("Hide Quorvalis during matches")), name,
            "the hide switch was not clicked again"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(label, atspiNameStarting(QStringLiteral("On. Quorvalis minimises")),
                      kSettingsEventLimitMs)
                .has_value(),
            name, "the hide switch did not turn on"));
        QCOMPARE(sendMatchStartAsTheCoach(reportDir, kSecondMatch), 200);
        QVERIFY(checkRun(run, run.app->waitForLine(matchStartedLine(kSecondMatch), kSettingsEventLimitMs), name,
            "the coach's second match start was not taken"));
        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return iconic(run.window); }, kSettingsEventLimitMs), name,
            "the window was not iconified with hiding on"));
        run.app->end();
    }

    void cleanupTestCase()
    {
        m_run.reset();
        m_windowManager.reset();
    }

private:
    std::unique_ptr<ChildProcess> m_windowManager;
    std::unique_ptr<ProfileAppRun> m_run;
    int m_playersBeforeRestart = 0;
    bool m_changesMade = false;
};

QTEST_MAIN(SettingsE2eDisplayTest)
#include "tst_settings_e2e_display.moc"
