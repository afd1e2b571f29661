// The patch service against the fake coach over real loopback sockets: each
// class of answer to a patch check, the status read from the coach's files
// and its live status, reset and channel switch through the coach's own
// endpoints and through the file fallbacks, and a check that meets a coach
// in the middle of a restart. A small stand-in supervisor restarts the fake
// when it leaves with the update exit, as the real one does.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/link/coach_http_client.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Keeps the event loop running while it polls, which the tests depend on: process exits, restart
// timers and socket replies are all delivered on this same thread, so a plain sleep would stall
// what is being waited for. Gives false when the limit passes with the condition still unmet.
bool waitUntil(const std::function<bool()> &condition, int limitMs = 20000)
{
    return QTest::qWaitFor(condition, limitMs);
}

// The fake installed where the app keeps the coach, its caches in a private
// folder, and the supervisor's stop and start.
class CoachRun
{
public:
    // Builds the scenario in layers: extra goes in first, then patches, then the fixed settings,
    // so a later layer wins over a key of the same name. Nothing runs until start() is called.
    explicit CoachRun(const QJsonObject &patches, const QJsonObject &extra = {})
    {
        QJsonObject scenario = extra;
        // An empty object leaves the key out altogether instead of writing an empty one; the test
        // for a coach without state relies on that difference.
        if (!patches.isEmpty())
            scenario.insert(QStringLiteral("patches"), patches);
        scenario.insert(QStringLiteral("report_dir"), reportDir());
        scenario.insert(QStringLiteral("max_lifetime_ms"), 90000);
        scenario.insert(QStringLiteral("heartbeat"), false);
        m_scenario = m_dir.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson());
        // Placed where the service will look, since both paths come from the same support folder.
        // An empty result is what executableInstalled() reports as a failed install.
        m_executable = test::installFakeCoachBundle(CoachBundleLayout(support()).bundleDirectoryPath());
        // Chosen once and reused by each start, so a restarted coach comes back at the address the
        // service already uses.
        port = test::freeLoopbackPort();
    }

    ~CoachRun() { stop(); }

    QString support() const { return m_dir.filePath(QStringLiteral("support")); }
    QString reportDir() const { return m_dir.filePath(QStringLiteral("report")); }
    // Must stay in step with environment(): this is a path below the folder set there as
    // XDG_CACHE_HOME.
    QString plugins() const { return m_dir.filePath(QStringLiteral("cache/Quorvalis/cache/plugins")); }
    QString pluginEnv() const { return CoachPatchService::pluginEnvPathFor(support()); }
    bool executableInstalled() const { return !m_executable.isEmpty(); }

    // Handed to the fake process and to the service alike, so both resolve the same private cache
    // folder. If only one of them had it, the service would look for the state somewhere the fake
    // never wrote it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        return env;
    }

    // Serves as first launch, as the service's startCoach and as the restart after exit code 42.
    // It returns once the launch is requested, so callers that need the sockets must wait for
    // listening().
    void start()
    {
        // Counted before the launch because listening() uses this number to pick the report: the
        // first start reads report 1, a restart reads report 2.
        ++starts;
        // On a restart this deletes the previous QProcess. The call then comes from the timer
        // below, after the finished handler has returned, so the object isn't destroyed inside its
        // own signal.
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        env.insert(QString::fromLatin1(test::kFakeCoachScenarioVariable), m_scenario);
        env.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(port));
        m_process->setProcessEnvironment(env);
        m_process->setProgram(m_executable);
        // Any other exit code leaves the coach down. With code 42 the second start raises starts
        // but not stops, which is how the tests tell a coach that restarted itself from one the
        // service restarted.
        QObject::connect(m_process.get(), &QProcess::finished, m_process.get(), [this](int code) {
            // The update exit: the supervisor starts the coach again.
            if (code == 42)
                QTimer::singleShot(200, [this] { start(); });
        });
        m_process->start();
    }

    // The stop half of the supervisor. Without a process it does nothing and isn't counted, so
    // stops holds only the calls that had a coach to end.
    void stop()
    {
        if (!m_process)
            return;
        ++stops;
        // The finished handler has to go before the kill, so that ending the coach on purpose
        // can't trigger the restart path.
        m_process->disconnect();
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    // Reads starts afresh on each poll, so if the coach restarts during the wait, the newer run's
    // report is the one that counts.
    bool listening() const
    {
        return waitUntil([this] {
            return test::readFakeCoachReport(reportDir(), starts).value(QStringLiteral("http_listening")).toBool();
        });
    }

    // Keeps the order of the file and any repeats, so callers can count how often one path was
    // asked for.
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const QJsonObject &line : test::readJsonLines(reportDir() + QStringLiteral("/fake_requests.jsonl")))
            paths << line.value(QStringLiteral("path")).toString();
        return paths;
    }

    int port = 0;
    int starts = 0;
    int stops = 0;

private:
    test::TempDir m_dir;
    QString m_scenario;
    QString m_executable;
    std::unique_ptr<QProcess> m_process;
};

// Wires a service to one CoachRun, with the supervisor's stop and start as its callbacks. It holds
// the run by reference, so the CoachRun must be declared before the Rig and outlive it.
struct Rig
{
    CoachRun &coach;
    CoachHttpClient client { CoachHttpClient::Dependencies {
        nullptr, nullptr, [this] { return CoachRuntimeDir(coach.reportDir() + QStringLiteral("/runtime")); } } };
    // Read through a callback at the time of asking, so a test can change it after the service has
    // been built.
    std::optional<CoachLifecycle> lifecycle = CoachLifecycle::ready;
    QStringList log;
    // Declared last so that it is destroyed first, while the client, the log and the lifecycle its
    // callbacks reach into still exist.
    std::unique_ptr<CoachPatchService> service;

    explicit Rig(CoachRun &run) : coach(run)
    {
        CoachPatchService::Dependencies deps;
        deps.client = &client;
        deps.coachPort = [this] { return coach.port; };
        deps.lifecycle = [this] { return lifecycle; };
        deps.coachSpawnedAt = [] { return std::optional<QDateTime>(); };
        // Neither this task nor startCoach ever suspends. The stop has waited for the process to
        // end by the time it completes, but the start completes before the coach listens, so the
        // service has to do that waiting itself.
        deps.stopCoach = [this]() -> QCoro::Task<> {
            coach.stop();
            co_return;
        };
        deps.startCoach = [this]() -> QCoro::Task<> {
            coach.start();
            co_return;
        };
        deps.log = [this](const QString &line) { log << line; };
        deps.supportDirectory = [this] { return coach.support(); };
        const QProcessEnvironment env = coach.environment();
        deps.environment = [env] { return env; };
        service = std::make_unique<CoachPatchService>(deps);
    }

    // True means the task ended within 60 seconds without an error of its own. A failed patch
    // check still gives true, as the failing rows show: the service reports those through state()
    // and error().
    bool run(QCoro::Task<> task)
    {
        auto outcome = test::startTask(std::move(task));
        return waitUntil([&] { return outcome->done; }, 60000) && !outcome->error;
    }
};

// The state most tests begin from: patch 7 on 1.8.3. The empty env is expected to read back as no
// channel at all, not as an empty name.
const QJsonObject kPatchedState { { "binary_version", "1.8.3" }, { "patch_version", 7 }, { "env", "" },
    { "last_check", "2026-01-15T11:00:00Z" }, { "patch_sha256", "ab12" } };

} // namespace

class CoachPatchServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyReplyClassOfACheck_data()
    {
        QTest::addColumn<QJsonObject>("patches");
        QTest::addColumn<CoachPatchCheckOutcome>("outcome");
        QTest::addColumn<CoachPatchState>("state");
        QTest::addColumn<QString>("text"); // the error, or the not-checked message
        // Adds the reply kind and the state after the row's own extras, so each row starts from
        // the same patched state and names only what differs.
        const auto reply = [](const char *kind, QJsonObject more = {}) {
            more.insert(QStringLiteral("update_reply"), QLatin1String(kind));
            more.insert(QStringLiteral("state"), kPatchedState);
            return more;
        };
        using O = CoachPatchCheckOutcome;
        using S = CoachPatchState;
        QTest::addRow("current") << reply("current") << O::upToDate << S::idle << QString();
        // The one row that restarts the coach: it goes from patch 7 to 8, and the test then looks
        // for "8" in the status.
        QTest::addRow("restarting") << reply("restarting", { { "next_patch_version", "8" } }) << O::updated << S::idle
                                    << QString();
        QTest::addRow("unauthorized") << reply("unauthorized") << O::unauthorized << S::failed
                                      << "Coach needs a restart to accept updates";
        // Being busy can arrive as HTTP 429 or as a status in the answer. Both rows expect the
        // same message and an idle state, since nothing has failed.
        QTest::addRow("busy (429)") << reply("busy") << O::notChecked << S::idle
                                    << "The coach is busy with another update. Try again in a minute.";
        QTest::addRow("busy (status)") << reply("busy_status") << O::notChecked << S::idle
                                       << "The coach is busy with another update. Try again in a minute.";
        QTest::addRow("unavailable") << reply("unavailable") << O::notChecked << S::idle
                                     << "Couldn't reach the patch server. Check your connection and try again.";
        QTest::addRow("kill switch") << reply("kill_switch") << O::notChecked << S::idle
                                     << "Coach patches are paused right now. The coach will pick up the latest patch "
                                        "on a later launch.";
        // Checks the tidying of text from the coach: line breaks and runs of spaces become one
        // space and the ends are trimmed, so "metered\n\n   connection " is shown as "metered
        // connection".
        QTest::addRow("skipped") << reply("skipped", { { "reason", "metered\n\n   connection " } }) << O::notChecked
                                 << S::idle << "The coach skipped the patch check (metered connection).";
        // With an empty fault the detail supplies the reason, tidied the same way: "zip   corrupt"
        // becomes "zip corrupt".
        QTest::addRow("fault") << reply("fault", { { "fault", "" }, { "detail", "zip   corrupt" } }) << O::failed
                               << S::failed << "Patch check failed (zip corrupt)";
        // HTTP 200 alone isn't success. An answer that contradicts itself, like one that isn't
        // JSON in the next row, fails with the status code as its only explanation.
        QTest::addRow("current, but something updated")
            << reply("updated") << O::failed << S::failed << "Patch check failed (Coach answered 200)";
        QTest::addRow("not JSON") << reply("not_json") << O::failed << S::failed
                                  << "Patch check failed (Coach answered 200)";
        QTest::addRow("500") << reply("error") << O::failed << S::failed << "Patch check failed (Coach answered 500)";
    }
    void everyReplyClassOfACheck()
    {
        QFETCH(QJsonObject, patches);
        QFETCH(CoachPatchCheckOutcome, outcome);
        QFETCH(CoachPatchState, state);
        QFETCH(QString, text);
        CoachRun coach(patches);
        QVERIFY(coach.executableInstalled());
        coach.start();
        // Without this wait the check could meet a coach that is still starting and take the
        // waiting path, which has its own test.
        QVERIFY(coach.listening());
        Rig rig(coach);

        QVERIFY(rig.run(rig.service->checkForPatchNow()));
        QCOMPARE(rig.service->lastCheckOutcome(), outcome);
        QCOMPARE(rig.service->state(), state);
        // The text column has two meanings: a failed state puts it in error(), an idle one in the
        // check message. An absent value counts as empty, which is what the two successful rows
        // expect.
        if (state == CoachPatchState::failed)
            QCOMPARE(rig.service->error().value_or(QString()), text);
        else
            QCOMPARE(rig.service->lastCheckMessage().value_or(QString()), text);
        const bool refreshed
            = outcome == CoachPatchCheckOutcome::upToDate || outcome == CoachPatchCheckOutcome::updated;
        // No test step has called fetchStatus() here, so having plugin state proves that the check
        // itself read the status, and did so only after the two successful outcomes.
        QCOMPARE(rig.service->hasPluginState(), refreshed);
        if (outcome == CoachPatchCheckOutcome::updated) {
            // The coach restarted into the new patch and the status says so.
            QCOMPARE(coach.starts, 2);
            QCOMPARE(rig.service->patchVersion(), QStringLiteral("8"));
            QVERIFY(rig.service->lastRestartRequestAt());
        }
        // Consuming the outcome resets it to none, so a result that was already handled isn't met
        // again.
        rig.service->consumeCheckOutcome();
        QCOMPARE(rig.service->lastCheckOutcome(), CoachPatchCheckOutcome::none);
    }

    void statusFromTheFilesAndTheLiveStatus()
    {
        CoachRun coach({ { "state", kPatchedState }, { "patch_marker", "v9" } });
        coach.start();
        QVERIFY(coach.listening());
        Rig rig(coach);
        QVERIFY(rig.run(rig.service->fetchStatus()));
        CoachPatchService &s = *rig.service;
        QCOMPARE(s.state(), CoachPatchState::idle);
        QVERIFY(s.hasPluginState());
        // The number 7 in the file comes back as text.
        QCOMPARE(s.patchVersion(), QStringLiteral("7"));
        QVERIFY(s.hasPatch());
        QCOMPARE(s.env(), std::nullopt);
        QVERIFY(!s.isStaging());
        QCOMPARE(s.binaryVersion(), QStringLiteral("1.8.3"));
        QCOMPARE(s.lastCheck(), QStringLiteral("2026-01-15T11:00:00Z"));
        QVERIFY(s.installedAt());
        QVERIFY(s.liveStatusAvailable());
        QCOMPARE(s.patchMarker(), QStringLiteral("v9"));
        // Compared with false on purpose: the value is optional, and an unknown switch would be
        // nullopt, as the next test expects.
        QCOMPARE(s.killSwitchActive(), false);
        QVERIFY(s.versionNote()); // code build 9, patch release 7
    }

    void liveStatusThatBreaksTheRulesLeavesTheFileState()
    {
        // A kill switch given as text: the live status was read, but no
        // member of it is laid over the files.
        CoachRun coach({ { "state", kPatchedState } },
            { { "routes",
                QJsonObject { { "/patch_status",
                    QJsonObject { { "body",
                        QJsonObject { { "patch_marker", "v7" }, { "kill_switch_active", "yes" },
                            { "patch_version", "99" }, { "installed_at", "2026-01-15T11:30:00Z" } } } } } } } });
        coach.start();
        QVERIFY(coach.listening());
        Rig rig(coach);
        QVERIFY(rig.run(rig.service->fetchStatus()));
        QVERIFY(rig.service->liveStatusAvailable());
        // The marker is still taken from the rejected answer, while version 99 is not and the
        // file's 7 stays.
        QCOMPARE(rig.service->patchMarker(), QStringLiteral("v7"));
        QCOMPARE(rig.service->killSwitchActive(), std::nullopt);
        QCOMPARE(rig.service->patchVersion(), QStringLiteral("7"));
        // This time is well formed by itself, so its absence shows that one bad member holds back
        // its valid neighbours too.
        QVERIFY(
            rig.service->installedAt() != QDateTime::fromString(QStringLiteral("2026-01-15T11:30:00Z"), Qt::ISODate));

        // A state file that is a list fails the read.
        QFile state(coach.plugins() + QStringLiteral("/plugin_state.json"));
        // Replaces the fake's file while the coach runs. It must be closed before the next fetch
        // so that the bytes are on disk when the service reads them.
        QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write("[1, 2]");
        state.close();
        QVERIFY(rig.run(rig.service->fetchStatus()));
        QCOMPARE(rig.service->state(), CoachPatchState::failed);
        QCOMPARE(rig.service->error(), QStringLiteral("plugin_state.json is not a JSON object"));
    }

    void aCoachThatNeverRanHasNoStateToRead()
    {
        CoachRun coach({}); // no "patches": the fake writes no state
        coach.start();
        QVERIFY(coach.listening());
        Rig rig(coach);
        QVERIFY(rig.run(rig.service->fetchStatus()));
        QCOMPARE(rig.service->state(), CoachPatchState::idle);
        QVERIFY(!rig.service->hasPluginState());
        QVERIFY(!rig.service->liveStatusAvailable());
        // The coach is up and could answer, yet it isn't asked: with no state file, the service
        // skips the live status.
        QVERIFY(!coach.requestedPaths().contains(QStringLiteral("/patch_status")));
    }

    // Reset and channel switch with a coach that has the endpoints (it
    // restarts itself) and with an older one (the app edits the files and
    // restarts it through the supervisor).
    void resetAndSwitch_data()
    {
        QTest::addColumn<bool>("endpoints");
        QTest::addRow("the coach's endpoints") << true;
        QTest::addRow("the file fallbacks") << false;
    }
    void resetAndSwitch()
    {
        QFETCH(bool, endpoints);
        QJsonObject state = kPatchedState;
        // Starting on staging makes the later change to production visible; a reset that did
        // nothing would fail.
        state.insert(QStringLiteral("env"), QStringLiteral("staging"));
        CoachRun coach({ { "state", state }, { "endpoints", endpoints } });
        coach.start();
        QVERIFY(coach.listening());
        QVERIFY(QDir().mkpath(QFileInfo(coach.pluginEnv()).absolutePath()));
        QFile override(coach.pluginEnv());
        // The override file is planted so that the reset has something to remove, whichever route
        // it takes.
        QVERIFY(override.open(QIODevice::WriteOnly));
        override.write(R"({"env":"staging"})");
        override.close();
        Rig rig(coach);
        QVERIFY(rig.run(rig.service->fetchStatus()));
        QVERIFY(rig.service->isStaging());

        QVERIFY(rig.run(rig.service->resetPatches()));
        QCOMPARE(rig.service->state(), CoachPatchState::idle);
        // With endpoints the coach leaves by itself and the exit handler starts it again, giving 0
        // stops. With the fallbacks the service calls stopCoach and startCoach, giving 1. Both
        // routes end at 2 starts.
        QCOMPARE(coach.stops, endpoints ? 0 : 1);
        QCOMPARE(coach.starts, 2);
        QVERIFY(!QFile::exists(coach.pluginEnv()));
        QVERIFY(!QFile::exists(coach.plugins() + QStringLiteral("/patch.zip")));
        // The restarted coach runs its bundled code on production.
        QVERIFY(rig.service->hasPluginState());
        QVERIFY(!rig.service->hasPatch());
        QCOMPARE(rig.service->env(), QStringLiteral("production"));
        QCOMPARE(rig.service->installedAt(), std::nullopt);

        QVERIFY(rig.run(rig.service->switchEnv(QStringLiteral("staging"))));
        QCOMPARE(rig.service->state(), CoachPatchState::idle);
        QCOMPARE(rig.service->env(), QStringLiteral("staging"));
        // One more restart on either route: first launch, reset, switch.
        QCOMPARE(coach.starts, 3);
        // Only the fallback route has the app write this file, so only there are its exact bytes
        // checked.
        if (!endpoints) {
            QFile written(coach.pluginEnv());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray(R"({"env":"staging"})"));
        }
        // The same channel again asks nothing.
        const int requests = int(coach.requestedPaths().size());
        // An equal request count afterwards means the call sent nothing at all, not even a status
        // read.
        QVERIFY(rig.run(rig.service->switchEnv(QStringLiteral("staging"))));
        QCOMPARE(int(coach.requestedPaths().size()), requests);
    }

    void aCheckThatMeetsARestartingCoachWaitsAndTriesAgain()
    {
        CoachRun coach({ { "state", kPatchedState } });
        Rig rig(coach);
        // Set before the check and never moved on to ready, so success has to come from the coach
        // answering, not from this value changing.
        rig.lifecycle = CoachLifecycle::starting;
        QList<bool> waiting;
        // Records the flag at each change, because the waiting is over by the time run() returns
        // and could no longer be seen then.
        QObject::connect(
            rig.service.get(), &CoachPatchService::changed, this, [&] { waiting << rig.service->waitingForRestart(); });
        // Nothing listens on the port for the first 1.5 seconds, so the first attempt can't
        // connect. The timer fires because run() keeps the event loop going.
        QTimer::singleShot(1500, this, [&] { coach.start(); });
        QVERIFY(rig.run(rig.service->checkForPatchNow()));

        QCOMPARE(rig.service->lastCheckOutcome(), CoachPatchCheckOutcome::upToDate);
        QCOMPARE(rig.service->state(), CoachPatchState::idle);
        QVERIFY(waiting.contains(true));
        QVERIFY(!rig.service->waitingForRestart());
        // One line for the whole wait, however many times the service probes.
        QCOMPARE(rig.log.size(), 1);
        // Start and end are checked separately, since the error text between the brackets isn't
        // fixed by this test.
        QVERIFY2(rig.log.first().startsWith(QStringLiteral("[CoachPatch] patch check reached a restarting coach (")),
            qPrintable(rig.log.first()));
        QVERIFY(rig.log.first().endsWith(QStringLiteral("); waiting for /ready")));
        // The first attempt never reached the fake, so a single recorded request shows that the
        // retry was sent once and not repeated.
        QCOMPARE(coach.requestedPaths().count(QStringLiteral("/update_and_restart")), 1);
    }
};

// Provides an application object without a display; the sockets, timers and processes used here
// need its event loop.
QTEST_GUILESS_MAIN(CoachPatchServiceTest)
#include "tst_coach_patch_service.moc"
