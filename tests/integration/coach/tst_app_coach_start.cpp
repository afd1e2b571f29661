// The running application brings the coach up on its own: a saved session
// is restored at start (keyring on a private bus, run_with_keyring.sh), the
// first sign-in of the run checks the install, downloads the bundle the
// release host's signed manifest names, installs and starts it, gives it the
// player, the stored volume and the hotkeys, takes its match webhooks and
// gets a patch check from the app's patch service. A release that fails its
// checks is never installed or run.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/storage/box_store.h"
#include "integration/startup/app_process.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kCoachStartLimitMs = 90000;
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kToken = QStringLiteral("coach-start-session-token-7");

struct Release
{
    std::unique_ptr<FakeBackend> backend;
    CoachReleaseRole *role = nullptr;
};

Release startRelease(const QString &zipPath)
{
    Release release;
    release.backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
    auto role = std::make_unique<CoachReleaseRole>(manifestSigningKey());
    release.role = role.get();
    release.backend->addRole(std::move(role));
    if (!release.role->addBundle(QStringLiteral("1.8.3"), zipPath) || release.backend->listen() == 0)
        release.backend.reset();
    return release;
}

// The release host serving a freshly packaged fake coach; no backend when
// either cannot be made.
Release releaseOfFakeCoach(const TempDir &dir)
{
    const std::optional<FakeCoachZip> zip = packageFakeCoachZip(dir.path() + QStringLiteral("/coach.zip"));
    return zip ? startRelease(zip->path) : Release {};
}

bool issueToken(const FakeBackend &backend)
{
    return postJson(backend.baseUrl(), QStringLiteral("/control/issue-token"),
               QJsonDocument(QJsonObject { { QStringLiteral("token"), kToken } }).toJson())
        == 200;
}

// The saved session the app restores, kept in `session` while it lives,
// and an environment pointing every host it uses at the fake. `scenario` is
// laid over the fake coach's script.
QProcessEnvironment prepareRun(const TempDir &dir, const FakeBackend &backend, std::optional<KeyringSession> &session,
    const QJsonObject &scenarioOverride = {})
{
    if (!issueToken(backend) || !session.emplace(kSteamId, kToken).saved())
        return {};
    QFile env(dir.path() + QStringLiteral("/test.env"));
    QFile scenario(dir.path() + QStringLiteral("/scenario.json"));
    if (!env.open(QIODevice::WriteOnly) || !scenario.open(QIODevice::WriteOnly))
        return {};
    const QByteArray base = backend.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    env.write("MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\nSESSION_SUMMARY_URL=" + base
        + "\nGOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\n");
    const auto webhook = [](const char *path, const QJsonObject &body, int afterReadyMs) {
        return QJsonObject { { "path", QLatin1String(path) }, { "body", body }, { "after_ready_ms", afterReadyMs } };
    };
    const QJsonObject matchEnd { { "match_id", "7712345678" },
        { "session_data", QJsonObject { { "hero_id", 8 }, { "result", "win" }, { "duration_seconds", 1900 } } } };
    QJsonObject script { { QStringLiteral("report_dir"), dir.path() + QStringLiteral("/coach-report") },
        { QStringLiteral("max_lifetime_ms"), 80000 },
        { QStringLiteral("webhooks"),
            QJsonArray { webhook("/match_started", { { "match_id", "7712345678" } }, 4000),
                webhook("/match_end", matchEnd, 5000), webhook("/session_end", {}, 6000) } } };
    for (auto it = scenarioOverride.begin(); it != scenarioOverride.end(); ++it)
        script.insert(it.key(), it.value());
    scenario.write(QJsonDocument(script).toJson());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
    extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario.fileName());
    // Other tests' coaches on this machine are not this app's leftovers.
    markTestHarness(extra);
    // The settings page's patch check, asked once the coach is ready.
    extra.insert(QStringLiteral("QUORVALIS_COACH_PATCH_CHECK_FOR_TESTING"), QStringLiteral("1"));
    return extra;
}

void endProcess(qint64 pid)
{
    if (pid > 0 && processRunning(pid)) {
        ::kill(pid_t(pid), SIGKILL);
        QTest::qWaitFor([pid] { return !processRunning(pid); }, 5000);
    }
}

// Every coach and coach child a test saw, ended by pid however the test ends.
struct SeenProcesses
{
    QList<qint64> pids;
    ~SeenProcesses()
    {
        for (const qint64 pid : std::as_const(pids))
            endProcess(pid);
    }
};

} // namespace

class AppCoachStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing()); }

    void signInInstallsAndStartsTheCoach()
    {
        TempDir dir;
        Release release = releaseOfFakeCoach(dir);
        QVERIFY(release.backend);
        std::optional<KeyringSession> session;
        const QProcessEnvironment extra = prepareRun(dir, *release.backend, session);
        QVERIFY(!extra.isEmpty());

        const QString support = dir.path() + QStringLiteral("/support");
        {
            // The volume the player chose in an earlier run.
            QVERIFY(QDir().mkpath(support));
            BoxStore store(support);
            store.openBox(QStringLiteral("cache_box")).put(QStringLiteral("mentor_volume"), QStringLiteral("70"));
        }
        AppProcess app(support, {}, extra);
        QVERIFY2(
            app.waitForLine(QStringLiteral("[Quorvalis] Starting backend on app startup...")), qPrintable(app.log()));
        const QString reportDir = dir.path() + QStringLiteral("/coach-report");
        QVERIFY2(QTest::qWaitFor([&] { return !readFakeCoachReport(reportDir).isEmpty(); }, kCoachStartLimitMs),
            qPrintable(app.log()));
        const QJsonObject report = readFakeCoachReport(reportDir);
        const qint64 coachPid = report.value(QStringLiteral("pid")).toInteger();
        const qint64 grandchild = report.value(QStringLiteral("grandchild_pid")).toInteger();
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachStartLimitMs),
            qPrintable(app.log()));

        // Installed from the signed release into the support folder, and
        // started from there by the app itself.
        const CoachBundleLayout layout(support);
        QCOMPARE(QFileInfo(report.value(QStringLiteral("executable")).toString()).canonicalFilePath(),
            QFileInfo(layout.defaultExecutablePath()).canonicalFilePath());
        QCOMPARE(report.value(QStringLiteral("ppid")).toInteger(), app.pid());
        QCOMPARE(report.value(QStringLiteral("version")).toString(), QStringLiteral("1.8.3"));
        const QStringList requests = release.backend->requestLog();
        QVERIFY2(requests.contains(QStringLiteral("GET /coach/manifest.json")), qPrintable(requests.join(u'\n')));
        QVERIFY(requests.contains(QStringLiteral("GET /coach/bundles/1.8.3.zip")));
        QVERIFY(!app.log().contains(kToken));

        // The ready coach is given the signed-in player and the role hotkeys,
        // every call with its control token.
        QList<QJsonObject> calls;
        const auto called = [&](const char *path) {
            return std::any_of(calls.cbegin(), calls.cend(), [path](const QJsonObject &call) {
                return call.value(QStringLiteral("path")).toString() == QLatin1String(path);
            });
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                calls = readJsonLines(reportDir + QStringLiteral("/fake_requests.jsonl"));
                return called("/hotkey_config") && called("/update_and_restart");
            },
            20000));
        QJsonObject player;
        QJsonObject volume;
        for (const QJsonObject &call : calls) {
            // The hardware check's probe runs a coach without a control token.
            const QString token = call.value(QStringLiteral("token")).toString();
            QVERIFY2(token == u"ok" || token == u"not_required", qPrintable(token));
            const QString path = call.value(QStringLiteral("path")).toString();
            if (path == u"/set_player" || path == u"/hotkey_config" || path == u"/update_and_restart")
                QCOMPARE(token, QStringLiteral("ok"));
            if (path == u"/set_player")
                player = call.value(QStringLiteral("body")).toObject();
            if (path == u"/volume_set")
                volume = call.value(QStringLiteral("body")).toObject();
        }
        QCOMPARE(volume, (QJsonObject { { "volume", 70 } }));
        // The API key reaches the coach and its log only as a digest.
        QVERIFY(player.value(QStringLiteral("api_key")).isObject());
        QCOMPARE(player.value(QStringLiteral("steam_id")).toString(), kSteamId);
        QCOMPARE(player.value(QStringLiteral("force")).toBool(), true);
        QVERIFY(!player.contains(QStringLiteral("firebase_uid")));
        QVERIFY2(
            app.waitForLine(QStringLiteral("[Hotkeys] Watcher polling started (5s interval)")), qPrintable(app.log()));

        // The coach's match webhooks reach the coached-session handlers.
        QVERIFY2(
            app.waitForLine(QStringLiteral("[Quorvalis] 🎮 Match started: 7712345678"), 20000), qPrintable(app.log()));
        QVERIFY2(
            app.waitForLine(QStringLiteral("[SessionEnd] Session ended with 1 matches"), 20000), qPrintable(app.log()));
        // The session's summary is asked for, polled until complete, and the
        // shell opens the session screen.
        QVERIFY2(
            app.waitForLine(QStringLiteral("[Analytics] Session analysis complete"), 40000), qPrintable(app.log()));
        QVERIFY2(
            app.waitForLine(QStringLiteral("[App] Navigating to session summary..."), 10000), qPrintable(app.log()));
        const QStringList backendLog = release.backend->requestLog();
        QCOMPARE(backendLog.count(QStringLiteral("POST /session-summary")), 1);
        QVERIFY2(
            backendLog.filter(QStringLiteral("GET /session-summary/")).size() >= 2, qPrintable(backendLog.join(u'\n')));
        const QList<QJsonObject> sent = readJsonLines(reportDir + QStringLiteral("/fake_webhooks.jsonl"));
        QCOMPARE(sent.size(), 3);
        QVERIFY2(sent.at(1).value(QStringLiteral("reply")).toString().contains(QLatin1String("\"recorded\"")),
            qPrintable(sent.at(1).value(QStringLiteral("reply")).toString()));

        app.end();
        endProcess(grandchild);
        endProcess(coachPid);
        QVERIFY(!processRunning(coachPid));
    }

    // The coach's own child survives neither a hard kill nor a termination
    // signal of the app: the app ends the coach's process group when it
    // quits, and the next start ends what a killed run left of it, found
    // through the group record in the runtime directory.
    void coachTreeDoesNotOutliveTheApp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addRow("kill -9") << int(SIGKILL);
        QTest::addRow("SIGTERM") << int(SIGTERM);
    }
    void coachTreeDoesNotOutliveTheApp()
    {
        QFETCH(int, signal);
        TempDir dir;
        Release release = releaseOfFakeCoach(dir);
        QVERIFY(release.backend);
        std::optional<KeyringSession> session;
        // The coach ends only by a signal: "/stop" leaves it and its child
        // running, so whatever ends them is the app.
        const QProcessEnvironment extra = prepareRun(dir, *release.backend, session,
            { { "grandchild", true }, { "stop", "ignore" }, { "webhooks", QJsonArray() } });
        QVERIFY(!extra.isEmpty());
        const QString support = dir.path() + QStringLiteral("/support");
        const QString reportDir = dir.path() + QStringLiteral("/coach-report");
        SeenProcesses seen;

        qint64 coachPid = 0;
        qint64 childPid = 0;
        {
            AppProcess app(support, {}, extra);
            QVERIFY2(QTest::qWaitFor([&] { return !readFakeCoachReport(reportDir, 1).isEmpty(); }, kCoachStartLimitMs),
                qPrintable(app.log()));
            const QJsonObject report = readFakeCoachReport(reportDir, 1);
            coachPid = report.value(QStringLiteral("pid")).toInteger();
            childPid = report.value(QStringLiteral("grandchild_pid")).toInteger();
            seen.pids << childPid << coachPid;
            QVERIFY(coachPid > 0 && childPid > 0);
            QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachStartLimitMs),
                qPrintable(app.log()));
            QVERIFY(processRunning(childPid));
            // The group is on record, for this user's eyes only.
            const QFileInfo record(support + QStringLiteral("/xdg-data/Quorvalis/runtime/coach_process_group.json"));
            QVERIFY(record.isFile());
            QCOMPARE(
                record.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                QFile::Permissions());

            QVERIFY(::kill(pid_t(app.pid()), signal) == 0);
            QVERIFY(app.process().waitForFinished(40000));
            if (signal == SIGTERM) {
                // The quit sequence ran, coach stop included, and ended the
                // process itself.
                QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
                QCOMPARE(app.process().exitCode(), 0);
                QVERIFY2(
                    app.log().contains(QStringLiteral("[App] SIGTERM received — quitting")), qPrintable(app.log()));
                QVERIFY2(
                    app.log().contains(QStringLiteral("quit sequence done, ending process")), qPrintable(app.log()));
                QVERIFY(!processRunning(coachPid));
                QVERIFY(!processRunning(childPid));
            } else {
                // The parent-death signal ends the coach, not its child.
                QVERIFY(QTest::qWaitFor([&] { return !processRunning(coachPid); }, 5000));
                QVERIFY(processRunning(childPid));
            }
        }

        // The next start clears what is left before its own coach runs.
        AppProcess next(support, {}, extra);
        QVERIFY2(QTest::qWaitFor([&] { return !readFakeCoachReport(reportDir, 2).isEmpty(); }, kCoachStartLimitMs),
            qPrintable(next.log()));
        const QJsonObject second = readFakeCoachReport(reportDir, 2);
        seen.pids << second.value(QStringLiteral("grandchild_pid")).toInteger()
                  << second.value(QStringLiteral("pid")).toInteger();
        QVERIFY(!processRunning(coachPid));
        QVERIFY(!processRunning(childPid));
        next.end();
    }

    // Each release the app must refuse: no bundle is installed and nothing
    // runs; the start ends in the failure line and the user text.
    void refusedReleaseIsNeverRun_data()
    {
        QTest::addColumn<bool>("misSigned");
        QTest::addRow("manifest signed with another key") << true;
        QTest::addRow("bundle digest differs from the manifest") << false;
    }
    void refusedReleaseIsNeverRun()
    {
        QFETCH(bool, misSigned);
        TempDir dir;
        Release release = releaseOfFakeCoach(dir);
        QVERIFY(release.backend);
        if (misSigned)
            release.role->setSigningKeyOverride(QByteArray(64, 'e'));
        else
            release.role->setShaOverride(QByteArray(64, 'a'));
        std::optional<KeyringSession> session;
        const QProcessEnvironment extra = prepareRun(dir, *release.backend, session);
        QVERIFY(!extra.isEmpty());

        const QString support = dir.path() + QStringLiteral("/support");
        AppProcess app(support, {}, extra);
        // The failure is recorded durably in the support folder's error log.
        QFile errors(support + QStringLiteral("/app_errors.log"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         errors.close();
                         return errors.open(QIODevice::ReadOnly)
                             && errors.readAll().contains("[coach] [Quorvalis] Backend startup failed:");
                     },
                     kCoachStartLimitMs),
            qPrintable(app.log()));
        const QStringList requests = release.backend->requestLog();
        QCOMPARE(requests.contains(QStringLiteral("GET /coach/bundles/1.8.3.zip")), !misSigned);
        QVERIFY(readFakeCoachReport(dir.path() + QStringLiteral("/coach-report")).isEmpty());
        QVERIFY(!QFileInfo::exists(CoachBundleLayout(support).defaultExecutablePath()));
        app.end();
    }
};

QTEST_MAIN(AppCoachStartTest)
#include "tst_app_coach_start.moc"
