// The supervisor against the real fake coach: start, gate, environment,
// readiness, exits, stop and the first-run install. After every test the
// test itself checks that no coach process it started is left.

#include "core/config/app_config.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/telemetry/secret_redactor.h"
#include "event_wait.h"
#include "support/fake_coach_bundle.h"
#include "support/loopback_http_server.h"
#include "support/recording_delivery_reporter.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Shared by both ends: serveSignedManifest signs with it and ReleaseHost gives it to the fetcher.
// If the two differed, the manifest tests would stop at the signature and not reach the stage they
// are about.
const QByteArray kKey = "0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c";

// Gives 0 while the count file cannot be opened, so a test may poll it before the first launch.
// The content is trimmed before the conversion, so "4" followed by a line break reads as 4.
int launchCount(const QString &reportDir)
{
    QFile file(reportDir + QStringLiteral("/fake_launch_count"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

// One test's world: a temporary directory, a scenario for the fake coach, and the supervisor under
// test with its callbacks writing into the lists here. Those callbacks capture `this`, so a Rig
// has to stay where it was made; its unique_ptr and its own destructor rule out copies and moves.
struct Rig
{
    test::TempDir support;
    QNetworkAccessManager network;
    QString report;
    QStringList debug;
    // The monitor's timed operations, "<name> ok" or "<name> failed".
    QStringList operations;
    // Filled through the callback that start() passes, so starts made directly on the service, or
    // by recovery, leave nothing here.
    QStringList status;
    // Replaced by remake() and installFrom(). A pointer to the service or to its notifier taken
    // before such a call must not be used after it.
    std::unique_ptr<QuorvalisBackendService> service;
    // Filled by launchReport() alone. A coach whose report no test has read is left to the stop in
    // the destructor.
    QList<qint64> pids;

    // The two inserts replace values of the same name in the caller's scenario, so each coach
    // reports into this Rig's directory. With `install` false the support directory holds no
    // bundle, which is the first-run state that the install tests begin from; `version` then has
    // no effect.
    explicit Rig(QJsonObject scenario, const QString &version = QStringLiteral("1.8.1"), bool install = true)
    {
        report = support.filePath(QStringLiteral("report"));
        scenario.insert(QStringLiteral("report_dir"), report);
        scenario.insert(QStringLiteral("max_lifetime_ms"), 60'000);
        const QString scenarioPath
            = support.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson(QJsonDocument::Compact));
        // Set before any start, as the path of the scenario reaches the coach process through the
        // environment. The file behind it lies in `support` and must exist as long as launches can
        // happen, relaunches by recovery included.
        qputenv(test::kFakeCoachScenarioVariable, scenarioPath.toUtf8());
        // Other runs on this machine have coaches too: no sweep by name.
        qputenv("QUORVALIS_TEST_HARNESS", "1");
        if (install) {
            const CoachBundleLayout layout(support.path());
            test::installFakeCoachBundle(layout.bundleDirectoryPath(), version);
        }
        remake();
        // The previous run's ports, as the leftover clearing sees them: free
        // ones. Other runs on this machine may hold the defaults, and a start
        // that finds its previous ports held by another program waits 5 s for
        // each before it spawns.
        CoachPorts::current() = CoachPorts();
        CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::defaults().coachHttp);
        CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::defaults().gsi);
    }

    // Runs when the test function returns, also after a failed check, and so before cleanup()
    // looks for leftovers. The outcome of the stop is ignored: whatever the stop did not end is
    // killed below, by the pids that were read from the reports.
    ~Rig()
    {
        test::runUntilDone(service->stopBackend(), 10s);
        // Done by hand because `lifecycles` and `causes` are declared after `service`, so they
        // would be destroyed before it. A signal during the service's own destruction would then
        // append to a dead list.
        service.reset();
        for (qint64 pid : pids) {
            if (test::processRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        qunsetenv(test::kFakeCoachScenarioVariable);
    }

    // The supervisor made afresh, with `adjust` applied to its dependencies.
    void remake(const std::function<void(QuorvalisBackendService::Dependencies &)> &adjust = {})
    {
        // The dependencies are built afresh and moved into the new service, so `adjust` must make
        // its changes now; there is no later access to them. The recorded lists are not cleared,
        // and entries from an earlier service stay in them.
        QuorvalisBackendService::Dependencies deps = dependencies();
        if (adjust)
            adjust(deps);
        service = std::make_unique<QuorvalisBackendService>(std::move(deps));
        // The service is the context object as well as the sender, so the connection ends with it,
        // and replacing the service leaves no handler of the old one behind.
        QObject::connect(service.get(), &QuorvalisBackendService::lifecycleChanged, service.get(),
            [this](CoachLifecycle l) { lifecycles << l; });
        // The cause is read inside the handler, at the moment of the change. Reading it at the end
        // of a test would show just the last one and hide a "wontLaunch" that was set and then
        // replaced.
        CoachLifecycleNotifier *notifier = &service->lifecycleNotifier();
        QObject::connect(notifier, &CoachLifecycleNotifier::changed, service.get(),
            [this, notifier] { causes << notifier->causeName(); });
    }

    // The common set that remake() and installFrom() start from. The callbacks write to this Rig
    // and the network manager is lent by pointer, so both must outlive the service.
    QuorvalisBackendService::Dependencies dependencies()
    {
        QuorvalisBackendService::Dependencies deps;
        deps.network = &network;
        deps.supportDirectory = support.path();
        deps.appVersion = QStringLiteral("2.3.1+6");
        deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
        deps.debug = [this](const QString &line) { debug << line; };
        // A fixed answer, so that a start behaves alike whether or not the game happens to run on
        // this machine.
        deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
        deps.perfRecordOperation = [this](const QString &name, double ms, bool failed) {
            // An operation timed below zero leaves no entry, so the exact comparisons with
            // `operations` also check that the duration was not negative. A ready wait of 1500 ms
            // that succeeded becomes "coach.ready_wait ok".
            if (ms >= 0)
                operations << name + (failed ? QStringLiteral(" failed") : QStringLiteral(" ok"));
        };
        return deps;
    }

    // The supervisor re-made to install from `manifests`.
    void installFrom(CoachManifestSource *manifests, DeliveryReporter *reporter, QStringList *records)
    {
        QuorvalisBackendService::Dependencies deps = dependencies();
        deps.manifests = manifests;
        deps.reporter = reporter;
        // Set just when the caller wants the records, as the callback writes through the pointer
        // without a check of its own.
        if (records)
            deps.lifecycleRecord = [records](const QString &line, const QString &) { *records << line; };
        // Unlike remake() this connects no signals, so `lifecycles` and `causes` do not follow the
        // new service. A test that needs them has to use remake().
        service = std::make_unique<QuorvalisBackendService>(std::move(deps));
    }

    // Hands back the outcome without waiting for the start to finish, which is what lets a test
    // overlap two starts or stop one half-way. `done` and `error` are filled in as the event loop
    // runs, so read them after a wait.
    std::shared_ptr<test::TaskOutcome<void>> start()
    {
        return test::startTask(service->startBackend(false, [this](const QString &line) { status << line; }));
    }

    // The coach and grandchild pids of a launch, remembered for the leak check.
    QJsonObject launchReport(int launch = 0)
    {
        // Launches count from 1 in the tests. The object is empty as long as there is no report to
        // read, so tests poll with isEmpty(). JSON numbers are doubles, which hold a pid exactly;
        // a field that is absent reads as 0.
        const QJsonObject r = test::readFakeCoachReport(report, launch);
        pids << qint64(r.value(QStringLiteral("pid")).toDouble())
             << qint64(r.value(QStringLiteral("grandchild_pid")).toDouble());
        return r;
    }

    // Opens the file anew for each call, so it can be polled while the coach runs and still works
    // after the supervisor has closed its log. The path comes from the current service, which must
    // exist.
    QString logText() const
    {
        QFile file(service->supervisorLog().filePath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    // The changes in order of arrival, recorded by the handler that remake() connects. Tests
    // compare the whole list, so an extra transition counts as a failure too.
    QList<CoachLifecycle> lifecycles;
    // The notifier's cause after each change ("" for none).
    QStringList causes;
};

// The release host's signed coach manifest naming one bundle for every
// platform.
void serveSignedManifest(test::LoopbackHttpServer &host, const QString &version, const QByteArray &sha, qint64 size)
{
    // The hash and the size are written as given and are not checked against the bundle, so a test
    // can announce wrong ones under a valid signature. The URL contains the server's port, so
    // `host` must be listening already.
    const QByteArray entry = "{\"version\":\"" + version.toUtf8() + "\",\"url\":\""
        + host.url("/bundles/coach.zip").toString().toUtf8() + "\",\"sha256\":\"" + sha
        + "\",\"size_bytes\":" + QByteArray::number(size) + "}";
    // Put together as bytes and kept in one variable, because the signature covers bytes and not
    // meaning: the text that is signed must be the text that is served. Building the JSON a second
    // time for the signature could change the order of keys or the spacing and break it.
    const QByteArray manifest = "{\"schema\":1,\"linux\":" + entry + ",\"windows\":" + entry + "}";
    host.setRoute("GET", QStringLiteral("/coach/manifest.json"),
        test::ScriptedResponse::json(200, manifest)
            .withHeader("x-coach-manifest-signature", hmacSha256Hex(kKey, manifest).toLatin1()));
}

// The install's view of the manifest as the running app composes it: the
// release host comes from the setting.
struct ReleaseHost
{
    // The order counts: the setting has to be in place before releaseHostBaseUrl() is read for the
    // source. As the address includes the port, the server must be listening before a ReleaseHost
    // is made.
    explicit ReleaseHost(QNetworkAccessManager &network, test::LoopbackHttpServer &host)
        : fetcher(network, Clock::system(), kKey)
    {
        AppConfig::setEnvironmentValues({ { QStringLiteral("RELEASE_HOST_URL"), host.url("/").toString() } });
        source = std::make_unique<FetchedCoachManifestSource>(
            fetcher, nullptr, AppConfig::releaseHostBaseUrl(), Clock::system());
    }
    // The values set by the constructor belong to the process, so they are cleared here for the
    // next test. Two ReleaseHosts at once would therefore disturb each other.
    ~ReleaseHost() { AppConfig::clearEnvironment(); }

    // Declared before `source`, which is built on it, so that it is made first and destroyed last.
    CoachManifestFetcher fetcher;
    std::unique_ptr<FetchedCoachManifestSource> source;
};

// Sets the limit that suits a start of a real process, 20 s. It gives false when the time runs
// out, so a test can also use it negated to show that something did not happen within the limit.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 20s)
{
    return test::waitUntil(condition, limit);
}

// A plain function taking a pointer, not a coroutine lambda: the captures of a lambda live in the
// lambda object and could be gone when the coroutine resumes, while a parameter is kept in the
// coroutine itself. The counter must outlive the service's use of the handler.
QCoro::Task<> countReady(int *count)
{
    ++*count;
    co_return;
}

} // namespace

class TstCoachSupervisor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after the test function has returned, when its Rig has already stopped the coach and
    // killed the pids it knew. A process still running here has survived both.
    void cleanup()
    {
        // A test that failed half-way still must not leave a coach behind.
        for (qint64 pid : std::as_const(m_leftovers))
            QVERIFY2(!test::processRunning(pid), qPrintable(QStringLiteral("coach process %1 left running").arg(pid)));
        m_leftovers.clear();
    }

    void concurrentStartsMakeOneProcess()
    {
        // The delay of 1500 ms opens the window the test needs: the coach is spawned but not
        // ready, so the second start can be seen done while the first is not.
        Rig rig({ { "ready_after_ms", 1500 } });
        auto first = rig.start();
        auto second = rig.start();
        QVERIFY(waitUntil([&] { return second->done; }));
        QVERIFY(!second->error);
        // The waiter returns once the coach is spawned, before it is ready.
        QVERIFY(!first->done);
        QVERIFY(rig.debug.contains(QStringLiteral(
            "[Backend] startBackend: another start is in progress — waiting for it instead of racing it")));
        QVERIFY(waitUntil([&] { return first->done; }));
        QVERIFY2(!first->error, qPrintable(exceptionMessage(first->error)));
        QCOMPARE(launchCount(rig.report), 1);
        // The exact list shows that the second start caused no transition of its own; another
        // "starting" would make it three entries long.
        QCOMPARE(rig.lifecycles, (QList<CoachLifecycle> { CoachLifecycle::starting, CoachLifecycle::ready }));
        QVERIFY(rig.status.join(QLatin1Char('\n')).contains(QStringLiteral("UIMSG - Starting the coach...")));
        // An older coach has no hardware check; the start says so.
        QVERIFY(rig.status.contains(QStringLiteral("UIMSG - This coach does not support the hardware check")));
        const QString log = rig.logText();
        QVERIFY(log.contains(QStringLiteral("=== Quorvalis Backend Log started at ")));
        QVERIFY(log.contains(QStringLiteral("✅ Process started with PID: ")));
        QVERIFY(log.contains(QStringLiteral("tied to the app (kill-on-close job)")));
        QVERIFY(log.contains(QStringLiteral("✅ Backend is running and ready")));
        // One wait for two starts. This is compared before the third start, as that one waits for
        // readiness on its own account.
        QCOMPARE(rig.operations, QStringList { QStringLiteral("coach.ready_wait ok") });

        // A third start while the coach runs waits for /ready itself.
        auto third = rig.start();
        QVERIFY(waitUntil([&] { return third->done; }));
        QVERIFY(!third->error);
        QCOMPARE(launchCount(rig.report), 1);
        m_leftovers << qint64(rig.launchReport().value(QStringLiteral("pid")).toDouble());
    }

    void environmentPortsAndFreshTokens()
    {
        // Something that is not a coach (this test process) holds the first
        // coach port the start would take, as far as this test can tell:
        // other programs may take and free ports of the range meanwhile.
        const CoachPorts defaults = CoachPorts::defaults();
        QTcpServer foreign;
        // Goes up from the default until a listen succeeds. If the default and the port after it
        // are taken, the third port is held. The search stops after kTries ports, the same range
        // the coach port is checked against below.
        for (int port = defaults.coachHttp; port < defaults.coachHttp + PortAllocator::kTries && !foreign.isListening();
             ++port)
            foreign.listen(QHostAddress::LocalHost, quint16(port));
        QVERIFY(foreign.isListening());
        const int heldPort = foreign.serverPort();

        // Made before the held port is put into CoachPorts::current(), because the constructor
        // writes its own free ports there and would overwrite it.
        Rig rig({ { "capabilities", QJsonArray { "webhook_token" } } });
        // The previous coach's port is now the foreign program's: the
        // leftover clearing must leave it alone.
        CoachPorts::current().coachHttp = heldPort;
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        QVERIFY(!started->error);
        // Polls until the report can be read, as launchReport() gives an empty object before that
        // and every check on the variables below would fail.
        QVERIFY(waitUntil([&] { return !rig.launchReport(1).isEmpty(); }));
        const QJsonObject first = rig.launchReport(1);
        const QJsonObject vars = first.value(QStringLiteral("variables")).toObject();
        for (const char *name : { "PYTHONUNBUFFERED", "LOGURU_LEVEL", "QUORVALIS_WEBHOOK_PORT",
                 "QUORVALIS_COACH_HTTP_PORT", "QUORVALIS_GSI_PORT", "QUORVALIS_RUNTIME_DIR", "ESPEAK_DATA_PATH",
                 "QUORVALIS_COACH_ENABLE_BOT_LOBBY", "QUORVALIS_COACH_CONTROL_TOKEN", "QUORVALIS_APP_WEBHOOK_TOKEN" })
            QVERIFY2(vars.contains(QLatin1String(name)), name);
        // The scenario names just one capability, "webhook_token". The webhook token is in the
        // environment above, and the GSI token, which was not asked for, has to stay out.
        QVERIFY(!vars.contains(QStringLiteral("QUORVALIS_GSI_AUTH_TOKEN")));
        QCOMPARE(vars.value("PYTHONUNBUFFERED").toString(), QStringLiteral("1"));
        QCOMPARE(vars.value("LOGURU_LEVEL").toString(), QStringLiteral("INFO"));
        QCOMPARE(vars.value("QUORVALIS_COACH_ENABLE_BOT_LOBBY").toString(), QStringLiteral("0"));
        QCOMPARE(vars.value("QUORVALIS_RUNTIME_DIR").toString(), rig.support.filePath(QStringLiteral("runtime")));
        // Environment values are text. One that is not a number converts to 0, which the range
        // checks below then reject.
        const int coachPort = vars.value("QUORVALIS_COACH_HTTP_PORT").toString().toInt();
        const int gsiPort = vars.value("QUORVALIS_GSI_PORT").toString().toInt();
        QVERIFY(coachPort >= defaults.coachHttp && coachPort < defaults.coachHttp + PortAllocator::kTries);
        QVERIFY(gsiPort >= defaults.gsi && gsiPort < defaults.gsi + PortAllocator::kTries);
        QVERIFY(coachPort != heldPort);
        // The coach runs in the directory of its own executable and gets no arguments, so what it
        // is told comes through the environment.
        QCOMPARE(first.value("cwd").toString(), QFileInfo(first.value("executable").toString()).absolutePath());
        QCOMPARE(first.value("arguments").toArray().size(), 0);
        // The report describes a token by its length and its sha256 instead of its text. That is
        // enough to tell later that two launches got different tokens.
        const QJsonObject control1 = vars.value("QUORVALIS_COACH_CONTROL_TOKEN").toObject();
        QCOMPARE(control1.value("length").toInt(), 22);
        // The conflict line names the ports of the launch whenever one of
        // them is not its default, and is absent otherwise. Which it is
        // depends on what other programs held at the start (a default this
        // test saw held may be free again by then), so the launch's own ports
        // decide.
        const int webhookPort = vars.value("QUORVALIS_WEBHOOK_PORT").toString().toInt();
        const bool moved
            = webhookPort != defaults.webhook || coachPort != defaults.coachHttp || gsiPort != defaults.gsi;
        const QString log = rig.logText();
        // Checks both directions: the line must be there when a port moved and must not be there
        // when none did. The text is then compared with the ports this launch really got.
        QCOMPARE(log.contains(QStringLiteral("⚠ Port conflict detected")), moved);
        if (moved) {
            QVERIFY(log.contains(QStringLiteral("⚠ Port conflict detected — using webhook=%1 coach_http=%2 gsi=%3 "
                                                "(defaults %4/%5/%6).")
                                     .arg(webhookPort)
                                     .arg(coachPort)
                                     .arg(gsiPort)
                                     .arg(defaults.webhook)
                                     .arg(defaults.coachHttp)
                                     .arg(defaults.gsi)));
        }

        // Waits for the stop to finish before the next start, so that the start has to spawn a
        // second coach instead of joining the running one.
        test::waitFor(rig.service->stopBackend());
        auto again = rig.start();
        QVERIFY(waitUntil([&] { return again->done; }));
        QVERIFY(!again->error);
        const QJsonObject second = rig.launchReport(2);
        const QJsonObject vars2 = second.value(QStringLiteral("variables")).toObject();
        QVERIFY(vars2.value("QUORVALIS_COACH_CONTROL_TOKEN").toObject().value("sha256") != control1.value("sha256"));
        QVERIFY(vars2.value("QUORVALIS_APP_WEBHOOK_TOKEN").toObject().value("sha256")
            != vars.value("QUORVALIS_APP_WEBHOOK_TOKEN").toObject().value("sha256"));
        // The control API saw the launch's token on every request.
        for (const QJsonObject &request : test::readJsonLines(rig.report + QStringLiteral("/fake_requests.jsonl")))
            QCOMPARE(request.value("token").toString(), QStringLiteral("ok"));

        test::waitFor(rig.service->stopBackend());
        // The holder of the port is this test process itself, so a leftover clearing that killed
        // by port alone would have ended the test run. That the server still listens shows that
        // neither launch touched it.
        QVERIFY(foreign.isListening());
        m_leftovers << qint64(first.value("pid").toDouble()) << qint64(second.value("pid").toDouble());
    }

    void exitBeforeReadyFailsTheStart()
    {
        // The coach exits after 0.3 s and would be ready after 30 s, so it is the exit that has to
        // end the start. Waiting for readiness to run out would give a different reason.
        Rig rig({ { "ready_after_ms", 30'000 }, { "exit_code", 1 }, { "exit_after_ms", 300 } });
        // A back-off long enough that the exit's respawn does not run here.
        rig.remake([](QuorvalisBackendService::Dependencies &deps) { deps.recovery.backoff = { 60s }; });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }, 30s));
        const std::optional<std::runtime_error> error = started->errorAs<std::runtime_error>();
        // Checked before the message is read, as the optional is empty if the start succeeded or
        // failed with another type of exception.
        QVERIFY(error.has_value());
        QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("Backend process exited before becoming ready"));
        QCOMPARE(rig.operations, QStringList { QStringLiteral("coach.ready_wait failed") });
        // The exit went to recovery as a crash, not as a launch failure.
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::reconnecting);
        QCOMPARE(rig.service->lifecycleNotifier().cause(), CoachRecoveryCause::crashed);
        QVERIFY(!rig.causes.contains(QStringLiteral("wontLaunch")));
        const QString log = rig.logText();
        QVERIFY(log.contains(QStringLiteral("Backend process exited with code: 1")));
        // The delay in the text is the 60 s set above, and both counters stand at 1 because this
        // is the first respawn.
        QVERIFY(log.contains(QStringLiteral(
            "Coach gone (exit code 1, CoachRecoveryCause.crashed) — respawning in 60s (1/6 this hour, 1/5 burst)")));
        // The respawn is pending but has not run, so there is no process between the exit and the
        // relaunch.
        QVERIFY(!rig.service->hasProcess());
        m_leftovers << qint64(rig.launchReport().value(QStringLiteral("pid")).toDouble());
        test::waitFor(rig.service->stopBackend());
        // Stopping must also take back the waiting respawn. Otherwise a coach would come up 60 s
        // later, after the user had stopped it.
        QVERIFY(!rig.service->recovery().respawnPending());
    }

    void updateExitRespawnsThreeTimesThenStops()
    {
        const QJsonObject updateExit { { "exit_code", 42 }, { "exit_after_ms", 300 }, { "never_ready", true } };
        // One entry for each launch: the first start and three respawns. The fourth exit with code
        // 42 is the one that is not followed by a relaunch.
        Rig rig({ { "launches", QJsonArray { updateExit, updateExit, updateExit, updateExit } } });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return rig.service->lifecycle() == CoachLifecycle::degraded; }, 40s));
        QCOMPARE(rig.service->lifecycleNotifier().cause(), CoachRecoveryCause::pluginLoop);
        // Three respawns after the first launch make four. A count of 3 would mean that recovery
        // gave up too early, and 5 that its limit let one more through.
        QCOMPARE(launchCount(rig.report), 4);
        QVERIFY(waitUntil([&] { return started->done; }, 30s));
        // Every start that was waiting for its coach ends with the exit; the
        // relaunches had spawned, so their failures are no launch failures.
        QVERIFY(started->error);
        QVERIFY(!rig.causes.contains(QStringLiteral("wontLaunch")));
        // Asked again now that the start has ended: a failing start that reported its own cause at
        // this late point would have replaced pluginLoop.
        QCOMPARE(rig.service->lifecycleNotifier().cause(), CoachRecoveryCause::pluginLoop);
        QVERIFY(!rig.service->recovery().respawnPending());
        QVERIFY(!rig.service->hasProcess());
        for (int launch = 1; launch <= 4; ++launch)
            m_leftovers << qint64(rig.launchReport(launch).value(QStringLiteral("pid")).toDouble());
    }

    // A start's ready wait is about its own coach. Stopped before ready, it
    // fails after its grace, even when another start's coach answers ready
    // on the same port meanwhile; that ready is reported once, by its own
    // start.
    void stoppedStartDoesNotTakeTheNextCoachsReady()
    {
        Rig rig({ { "launches", QJsonArray { QJsonObject { { "never_ready", true } }, QJsonObject {} } } });
        int readies = 0;
        rig.service->setCoachReadyHandler([&readies] { return countReady(&readies); });
        auto first = rig.start();
        // The stop must meet a coach that has been spawned. Stopping earlier would cut the start
        // short at its gate, and the ready wait this test is about would not have begun.
        QVERIFY(waitUntil([&] { return !rig.launchReport(1).isEmpty(); }));
        test::waitFor(rig.service->stopBackend());
        auto second = rig.start();
        QVERIFY(waitUntil([&] { return second->done; }));
        QVERIFY2(!second->error, qPrintable(exceptionMessage(second->error)));
        QVERIFY(waitUntil([&] { return first->done; }));
        const std::optional<std::runtime_error> error = first->errorAs<std::runtime_error>();
        QVERIFY(error.has_value());
        QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("Backend process exited before becoming ready"));
        // The first start's wait overlaps the second coach's readiness. If it took that answer for
        // its own coach, the handler would run twice and the log line below would appear twice.
        QCOMPARE(readies, 1);
        QCOMPARE(rig.logText().count(QStringLiteral("✅ Backend is running and ready")), 1);
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::ready);
        m_leftovers << qint64(rig.launchReport(2).value(QStringLiteral("pid")).toDouble());
    }

    // A start that fails after its spawn ends only its own gated phase: a
    // caller waiting at a later start's gate goes on with that start.
    void failedStartLeavesTheNextStartsGateAlone()
    {
        Rig rig({ { "launches", QJsonArray { QJsonObject { { "never_ready", true } }, QJsonObject {} } } });
        // Makes the first start's ready wait notice its stopped coach sooner, so that it fails
        // while the second start is still held up by the silent port. Without that overlap the
        // test would show nothing.
        rig.service->setReadyPollForTesting(100ms);
        auto first = rig.start();
        QVERIFY(waitUntil([&] { return !rig.launchReport(1).isEmpty(); }));
        test::waitFor(rig.service->stopBackend());
        // The next start's leftover clearing finds the previous coach port
        // held by a program that never answers: its "/stop" runs out and the
        // port is waited for, long after the first start's ready wait gave up.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Written after the stop and right before the second start, so that this is the port its
        // leftover clearing finds. The server accepts connections but nobody reads from them, so a
        // request gets no answer.
        CoachPorts::current().coachHttp = silent.serverPort();
        auto second = rig.start();
        // The second start is already under way, so this one waits at its gate.
        auto waiter = rig.start();
        QVERIFY(waitUntil([&] { return first->done; }));
        QVERIFY(first->error);
        // The decisive check: the first start has just failed and the waiter must still be
        // waiting. If that failure had opened the gate, the waiter would be done here, before the
        // second start had spawned its coach.
        QVERIFY(!waiter->done);
        QVERIFY(waitUntil([&] { return waiter->done; }));
        QVERIFY2(!waiter->error, qPrintable(exceptionMessage(waiter->error)));
        QVERIFY(waitUntil([&] { return second->done; }));
        QVERIFY2(!second->error, qPrintable(exceptionMessage(second->error)));
        m_leftovers << qint64(rig.launchReport(2).value(QStringLiteral("pid")).toDouble());
    }

    // After an update exit the first start follows its relaunch: it
    // completes once the new coach is ready, which is reported once.
    void updateExitHandsTheReadyWaitToTheRelaunch()
    {
        const QJsonObject updateExit { { "exit_code", 42 }, { "exit_after_ms", 300 }, { "never_ready", true } };
        // The first coach exits with 42 without having been ready; the second has an empty
        // scenario and becomes ready. The start is made once, so its success can come from the
        // relaunched coach alone.
        Rig rig({ { "launches", QJsonArray { updateExit, QJsonObject {} } } });
        int readies = 0;
        rig.service->setCoachReadyHandler([&readies] { return countReady(&readies); });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }, 30s));
        QVERIFY2(!started->error, qPrintable(exceptionMessage(started->error)));
        QCOMPARE(launchCount(rig.report), 2);
        QVERIFY(rig.service->hasProcess());
        // The process the service holds must be the relaunched one and not the pid of the coach
        // that has exited.
        QCOMPARE(rig.service->processId(), qint64(rig.launchReport(2).value(QStringLiteral("pid")).toDouble()));
        // Time for a second report of the same ready to show.
        QTest::qWait(1500);
        QCOMPARE(readies, 1);
        QCOMPARE(rig.logText().count(QStringLiteral("✅ Backend is running and ready")), 1);
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::ready);
        m_leftovers << qint64(rig.launchReport(1).value(QStringLiteral("pid")).toDouble())
                    << qint64(rig.launchReport(2).value(QStringLiteral("pid")).toDouble());
    }

    // An update exit while a stop is under way is a stop: no relaunch is
    // started for the stop to cut short.
    void updateExitDuringAStopEndsStopped()
    {
        // The coach becomes ready as usual and leaves with 42 when it is stopped, so the exit code
        // asks for a relaunch at the very moment when none is wanted.
        Rig rig({ { "stop_exit_code", 42 } });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        QVERIFY2(!started->error, qPrintable(exceptionMessage(started->error)));
        // Read while the coach runs: after the stop the service has no process, and the pid is
        // still needed for the leftover check.
        const qint64 pid = rig.service->processId();
        test::waitFor(rig.service->stopBackend());
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::stopped);
        // The negated wait has to run its full 3 s. It fails the test as soon as a second launch
        // is counted or a process appears, so a relaunch that comes with a delay is caught as
        // well.
        QVERIFY(!waitUntil([&] { return launchCount(rig.report) > 1 || rig.service->hasProcess(); }, 3s));
        const QString log = rig.logText();
        QVERIFY(log.contains(QStringLiteral("Backend process exited with code: 42")));
        QVERIFY(!log.contains(QStringLiteral("Plugin update applied (exit 42)")));
        QVERIFY(log.contains(QStringLiteral("✅ Backend stopped")));
        QCOMPARE(rig.lifecycles.last(), CoachLifecycle::stopped);
        m_leftovers << pid;
    }

    void stopThatTheCoachAnswersNeedsNoKill()
    {
        Rig rig({});
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        const qint64 pid = rig.service->processId();
        QElapsedTimer elapsed;
        elapsed.start();
        test::waitFor(rig.service->stopBackend());
        // The time includes the exit of the process. A stop that waited for a grace period and
        // then killed would take longer, and the exit code 0 in the log below confirms that the
        // coach left by itself.
        QVERIFY(elapsed.elapsed() < 2000);
        QVERIFY(!rig.service->hasProcess());
        QVERIFY(!test::processRunning(pid));
        QVERIFY(QFileInfo::exists(rig.support.filePath(QStringLiteral("runtime/clean_exit.marker"))));
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::stopped);
        const QString log = rig.logText();
        QVERIFY(log.contains(QStringLiteral("Backend process exited with code: 0")));
        QVERIFY(log.contains(QStringLiteral("✅ Backend stopped")));
        // The stop closes the log. logText() could still read it above because it opens the file
        // separately.
        QVERIFY(!rig.service->supervisorLog().isOpen());
        m_leftovers << pid;
    }

    void ignoredStopIsKilledWithItsGrandchild()
    {
        // With "/stop" and SIGTERM both ignored, a forced kill is what remains. The grandchild
        // shows whether that kill reaches the whole process tree or just the coach.
        Rig rig({ { "stop", "ignore" }, { "ignore_sigterm", true }, { "grandchild", true } });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        const QJsonObject report = rig.launchReport();
        const qint64 pid = qint64(report.value("pid").toDouble());
        const qint64 grandchild = qint64(report.value("grandchild_pid").toDouble());
        // Without this, the later check that the grandchild is gone would also pass if it had
        // never been running.
        QVERIFY(test::processRunning(grandchild));
        auto stop = test::startTask(rig.service->stopBackend());
        QVERIFY(waitUntil([&] { return stop->done; }, 15s));
        QVERIFY(!test::processRunning(pid));
        // The grandchild is no direct child of the service, so the end of the stop does not tell
        // when it has gone; it gets up to 5 s more.
        QVERIFY(waitUntil([&] { return !test::processRunning(grandchild); }, 5s));
        QVERIFY(rig.logText().contains(QStringLiteral("✅ Backend stopped")));
        m_leftovers << pid << grandchild;
    }

    void splitAndInvalidOutputIsDecodedNotFatal()
    {
        // The 600 lines are more than the 500 that the exit keeps, so the buffer has to be cut.
        // The two UTF-8 settings test the decoder with a character in two pieces and with bytes
        // that belong to no character.
        Rig rig({ { "split_utf8", true }, { "invalid_utf8", true }, { "chatty", QJsonObject { { "lines", 600 } } } });
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        QVERIFY(!started->error);
        const qint64 pid = rig.service->processId();
        // The character split across two writes arrives whole with the second.
        QVERIFY(waitUntil([&] { return rig.logText().contains(QStringLiteral("Backend stdout: \u00e9")); }, 5s));
        // Each of the two bad bytes becomes one U+FFFD, and the word after them is still there, so
        // decoding went on in the same line.
        QVERIFY(waitUntil([&] { return rig.logText().contains(QStringLiteral("invalid: \uFFFD\uFFFD end")); }, 5s));
        test::waitFor(rig.service->stopBackend());
        // The stream kept going after the bad bytes, and the exit wrote the
        // reassembled, bounded buffer.
        const QString log = rig.logText();
        QVERIFY(log.contains(QStringLiteral("Final stdout: (truncated to last 500 lines)")));
        QVERIFY(log.contains(QStringLiteral("multibyte: caf\u00e9\n")));
        // The "é" is the two bytes C3 A9. Decoded one write at a time, each half would turn into
        // U+FFFD, which is what this rules out for the final buffer.
        QVERIFY(!log.contains(QStringLiteral("caf\uFFFD")));
        m_leftovers << pid;
    }

    // Both rows go through the same test and differ in the announced hash alone, so a difference
    // in the result comes from the hash check. cleanup() runs after each row.
    void firstRunInstallsFromTheSignedManifest_data()
    {
        QTest::addColumn<bool>("rightHash");
        QTest::addRow("verified bundle") << true;
        QTest::addRow("wrong hash") << false;
    }

    void firstRunInstallsFromTheSignedManifest()
    {
        QFETCH(bool, rightHash);
        // No bundle is installed, so the first check below must say that the coach is missing. The
        // service made here is replaced by installFrom() once the manifest server is up.
        Rig rig({}, QStringLiteral("1.8.1"), false);
        test::TempDir served;
        const std::optional<test::FakeCoachZip> zip
            = test::packageFakeCoachZip(served.filePath(QStringLiteral("coach.zip")), QStringLiteral("1.8.1"));
        QVERIFY(zip.has_value());
        QFile zipFile(zip->path);
        QVERIFY(zipFile.open(QIODevice::ReadOnly));
        const QByteArray zipBytes = zipFile.readAll();

        test::LoopbackHttpServer backend;
        QVERIFY(backend.listen());
        // The wrong hash has the length and the characters of a real one, and size and signature
        // are right in both rows. The manifest is therefore accepted, and the mismatch shows when
        // the downloaded bytes are hashed.
        const QByteArray sha = rightHash ? zip->sha256Hex : QByteArray(64, 'e');
        serveSignedManifest(backend, QStringLiteral("1.8.1"), sha, zipBytes.size());
        backend.setRoute("GET", QStringLiteral("/bundles/coach.zip"),
            test::ScriptedResponse::text(200, zipBytes, "application/zip"));

        ReleaseHost release(rig.network, backend);
        test::RecordingDeliveryReporter reporter;
        QStringList records;
        rig.installFrom(release.source.get(), &reporter, &records);

        QVERIFY(test::waitFor(rig.service->checkCoachInstall()).state == CoachInstallState::missing);
        QList<double> fractions;
        // The two callbacks lead to the real check and the real download, so this goes through the
        // same decision as a launch of the app. They capture locals by reference, so those must
        // live until the task is done.
        auto prepare = test::startTask(prepareCoachForLaunch([&] { return rig.service->checkCoachInstall(); },
            [&] { return rig.service->downloadAndPrepareBackend([&](double f, const QString &) { fractions << f; }); },
            {}));
        QVERIFY(waitUntil([&] { return prepare->done; }, 30s));
        const CoachBundleLayout layout(rig.support.path());
        if (!rightHash) {
            const std::optional<CoachInstallException> error = prepare->errorAs<CoachInstallException>();
            QVERIFY(error.has_value());
            QCOMPARE(error->stage(), CoachInstallStage::verify);
            QCOMPARE(coachFailureUserMessage(prepare->error),
                QStringLiteral(
                    "The coach download was damaged and was discarded. Restart Quorvalis to download it again."));
            // A rejected bundle must leave neither the archive nor an executable; otherwise a
            // later check could take the rejected coach for an installed one.
            QVERIFY(!QFileInfo::exists(layout.downloadFilePath()));
            QVERIFY(!QFileInfo::exists(layout.defaultExecutablePath()));
            QCOMPARE(launchCount(rig.report), 0);
            QCOMPARE(reporter.messages.size(), 1);
            const test::RecordingDeliveryReporter::Message &report = reporter.messages.first();
            QCOMPARE(report.message, QStringLiteral("Coach first-launch SHA-256 mismatch — bundle rejected"));
            QCOMPARE(report.level, ReportLevel::fatal);
            QCOMPARE(report.tags,
                ReportTags({ { QStringLiteral("backend_first_launch"), QStringLiteral("sha_mismatch") } }));
            // The report must keep the two apart: expected is what the manifest announced, 64
            // times "e", and actual is the hash of the bytes that were served.
            QCOMPARE(report.extras.value(QStringLiteral("expected_sha")).toString(), QString(64, u'e'));
            QCOMPARE(report.extras.value(QStringLiteral("actual_sha")).toString(), QString::fromLatin1(zip->sha256Hex));
            return;
        }
        QVERIFY(reporter.messages.isEmpty());
        QVERIFY2(!prepare->error, qPrintable(exceptionMessage(prepare->error)));
        QCOMPARE(prepare->value, std::optional<CoachPrepareOutcome>(CoachPrepareOutcome::installed));
        QVERIFY(QFileInfo::exists(layout.defaultExecutablePath()));
        // The ends of the range are fixed and the steps between are left open, as their number
        // depends on how the download arrives.
        QCOMPARE(fractions.first(), 0.0);
        QCOMPARE(fractions.last(), 1.0);
        // The same question that gave "missing" before the install. The start that follows shows
        // that the installed files also run.
        QVERIFY(test::waitFor(rig.service->checkCoachInstall()).state == CoachInstallState::ready);
        auto started = rig.start();
        QVERIFY(waitUntil([&] { return started->done; }));
        QVERIFY(!started->error);
        QCOMPARE(launchCount(rig.report), 1);
        m_leftovers << rig.service->processId();
    }

    void rollbackBelowFloorIsNotDownloadedAgain()
    {
        // The manifest names the very coach that is installed, and it is below
        // the floor: downloading it again would only reinstall what the next
        // check refuses again.
        Rig rig({}, QStringLiteral("1.6.2"));
        test::LoopbackHttpServer backend;
        QVERIFY(backend.listen());
        // The hash and the size belong to no bundle, and the server has no route for the bundle
        // itself. An attempt to download would therefore fail, so an install that ends without an
        // error shows that none was needed.
        serveSignedManifest(backend, QStringLiteral("1.6.2"), QByteArray(64, 'a'), 4096);
        ReleaseHost release(rig.network, backend);
        test::RecordingDeliveryReporter reporter;
        QStringList records;
        rig.installFrom(release.source.get(), &reporter, &records);

        // Version 1.6.2 is installed and the floor is 1.7.0, so the bundle is found but refused.
        // This is the state that normally leads to a download.
        QCOMPARE(test::waitFor(rig.service->checkCoachInstall()).state, CoachInstallState::needsUpgrade);
        QList<QPair<double, QString>> progress;
        auto install = test::startTask(rig.service->downloadAndPrepareBackend([&](double f, const QString &text) {
            progress.append({ f, text });
        }));
        QVERIFY(waitUntil([&] { return install->done; }, 30s));
        QVERIFY2(!install->error, qPrintable(exceptionMessage(install->error)));
        // The install ends as a success with full progress even though the coach stays below the
        // floor, so the caller is not held up or sent round again.
        QCOMPARE(progress.last(), (QPair<double, QString>(1.0, QStringLiteral("Ready!"))));
        QVERIFY(records.contains(QStringLiteral(
            "[QuorvalisBackendService] Manifest version 1.6.2 == on-disk version; floor mismatch expected=1.7.0. "
            "Skipping re-download to avoid unbounded loop (rollback below floor).")));
        const CoachBundleLayout layout(rig.support.path());
        QVERIFY(!QFileInfo::exists(layout.downloadFilePath()));
        QCOMPARE(reporter.messages.size(), 1);
        const test::RecordingDeliveryReporter::Message &report = reporter.messages.first();
        QCOMPARE(report.message, QStringLiteral("Coach rollback below floor — skipping re-download"));
        QCOMPARE(report.level, ReportLevel::warning);
        QCOMPARE(report.tags,
            ReportTags({ { QStringLiteral("coach_bootstrap"), QStringLiteral("floor_conflict_rollback") } }));
        // Compared as a whole, so an additional entry would fail too. "on_disk" and "manifest" are
        // equal and both below "floor", which is the condition for skipping the download.
        QCOMPARE(report.extras,
            (QVariantMap { { QStringLiteral("floor"), QStringLiteral("1.7.0") },
                { QStringLiteral("on_disk"), QStringLiteral("1.6.2") },
                { QStringLiteral("manifest"), QStringLiteral("1.6.2") } }));
    }

    void unreachableManifestFailsAtTheManifestStage()
    {
        // Nothing answers on the release host's manifest path.
        Rig rig({}, QStringLiteral("1.8.1"), false);
        // The server listens but has no routes, so the connection works and it is the manifest
        // request that gets no usable answer.
        test::LoopbackHttpServer backend;
        QVERIFY(backend.listen());
        ReleaseHost release(rig.network, backend);
        rig.installFrom(release.source.get(), nullptr, nullptr);
        // An empty progress callback is passed, and installFrom() was given no reporter and no
        // records, so the failure has to come out through the task's error alone.
        auto install = test::startTask(rig.service->downloadAndPrepareBackend({}));
        QVERIFY(waitUntil([&] { return install->done; }, 40s));
        const std::optional<CoachInstallException> error = install->errorAs<CoachInstallException>();
        QVERIFY(error.has_value());
        QCOMPARE(error->stage(), CoachInstallStage::manifest);
        QVERIFY2(
            error->message().startsWith(QStringLiteral("Coach manifest unreachable")), qPrintable(error->message()));
    }

private:
    // Pids that a test has finished with, checked by cleanup(). Kept in the test object because
    // each Rig, with its own list, is gone by then.
    QList<qint64> m_leftovers;
};

QTEST_GUILESS_MAIN(TstCoachSupervisor)
#include "tst_coach_supervisor.moc"
