// Crash recovery against the real fake coach: a coach killed from outside
// is respawned within its budget, and one whose HTTP server goes silent is
// found by the watchdog, killed and replaced. Intervals are shortened
// through the supervisor's recovery settings.

#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "event_wait.h"
#include "support/fake_coach_bundle.h"
#include "support/ingest_stubs.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Turns each callback into one line of text, so a test can compare the whole sequence in order;
// recovered(1, crashed) becomes "recovered 1 crashed". Durations are left out because they differ
// from run to run.
struct Telemetry final : CoachRecoveryTelemetry
{
    QStringList reports;
    void crashed(int code) override { reports << QStringLiteral("crashed %1").arg(code); }
    void unresponsive(int probes, std::chrono::milliseconds) override
    {
        reports << QStringLiteral("unresponsive %1").arg(probes);
    }
    void restartPaused(CoachRecoveryCause cause, const QString &cap, int) override
    {
        reports << QStringLiteral("paused %1 %2").arg(coachRecoveryCauseName(cause), cap);
    }
    void recovered(int attempts, CoachRecoveryCause cause, std::chrono::milliseconds) override
    {
        reports << QStringLiteral("recovered %1 %2").arg(attempts).arg(coachRecoveryCauseName(cause));
    }
};

// Keeps only the name of most calls; the misconfiguration report keeps its arguments too, because
// a test compares them.
struct Reports final : CoachSupervisionReports
{
    QStringList calls;
    void reportWontLaunch(const QString &, const QString &) override { calls << QStringLiteral("wontLaunch"); }
    void reportWontStart(const std::optional<QString> &, const QString &) override
    {
        calls << QStringLiteral("wontStart");
    }
    void reportHung(const std::optional<QString> &, double, const std::optional<QString> &) override
    {
        calls << QStringLiteral("hung");
    }
    void reportSentinelDead() override { calls << QStringLiteral("sentinelDead"); }
    void reportObservabilityMisconfig(
        const QString &appDir, const std::optional<QString> &coachDir, const QStringList &problems) override
    {
        // The three strings are filled in with one arg call, so a percent sign inside a path is
        // not taken for a placeholder. A missing coach directory shows as a dash.
        calls << QStringLiteral("misconfig %1 %2 %3").arg(appDir, coachDir.value_or("-"), problems.join('|'));
    }
};

// Holds a complete supervisor with its own directory, ports and fake bundle. The service is
// declared last and so destroyed first, while the network manager, telemetry and directory it was
// given still exist.
struct Rig
{
    test::TempDir support;
    QNetworkAccessManager network;
    Telemetry telemetry;
    QString report;
    QStringList states;
    std::unique_ptr<QuorvalisBackendService> service;

    // Everything the service depends on is prepared before it is built, but no coach is started;
    // each test does that itself through startBackend.
    explicit Rig(QJsonObject scenario, const std::function<void(QuorvalisBackendService::Dependencies &)> &adjust = {})
    {
        report = support.filePath(QStringLiteral("report"));
        // Inserting replaces a key the caller may have set, so the report directory and lifetime
        // are the rig's in every scenario.
        scenario.insert(QStringLiteral("report_dir"), report);
        scenario.insert(QStringLiteral("max_lifetime_ms"), 60'000);
        const QString path
            = support.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson(QJsonDocument::Compact));
        // The scenario file is announced through this process's environment, so it has to be set
        // before a coach is launched.
        qputenv(test::kFakeCoachScenarioVariable, path.toUtf8());
        qputenv("QUORVALIS_TEST_HARNESS", "1");
        // Installed under the same support directory that is passed to the service below, where it
        // looks for the bundle.
        test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath(), QStringLiteral("1.8.3"));

        QuorvalisBackendService::Dependencies deps;
        deps.network = &network;
        deps.supportDirectory = support.path();
        deps.appVersion = QStringLiteral("2.3.1+6");
        deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
        deps.debug = [](const QString &) {};
        deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
        deps.recoveryTelemetry = &telemetry;
        // A single short delay before a respawn keeps the tests quick.
        deps.recovery.backoff = { 300ms };
        deps.recovery.watchdog.probeInterval = 500ms;
        deps.recovery.watchdog.probeTimeout = 1s;
        // At a probe every 500 ms, two seconds of silence leave room for several failed probes
        // before the kill, which the hang tests rely on.
        deps.recovery.watchdog.silenceToKill = 2s;
        // Runs after the defaults so a test can override any of them, and before the move, after
        // which changes would no longer reach the service.
        if (adjust)
            adjust(deps);
        service = std::make_unique<QuorvalisBackendService>(std::move(deps));
        CoachLifecycleNotifier *notifier = &service->lifecycleNotifier();
        // The service is the context object, so the connection ends with it. Only changes are
        // recorded, as the name plus the cause if there is one: "ready", or
        // "reconnecting/crashed".
        QObject::connect(notifier, &CoachLifecycleNotifier::changed, service.get(), [this, notifier] {
            states << notifier->lifecycleName() + (notifier->cause() ? "/" + notifier->causeName() : QString());
        });
        // The ports are shared by the whole process, so each rig first drops what an earlier test
        // left and then picks free ones, starting the search at the defaults.
        CoachPorts::current() = CoachPorts();
        CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::defaults().coachHttp);
        CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::defaults().gsi);
    }

    // Stops the coach in the regular way first, then destroys the service so that no recovery can
    // launch another one while the leftovers are counted and killed.
    ~Rig()
    {
        test::runUntilDone(service->stopBackend(), 10s);
        service.reset();
        for (int launch = 1; launch <= launches(); ++launch) {
            const qint64 pid = pidOf(launch);
            // A launch without a readable report gives pid 0, and kill with 0 would signal the
            // test's own process group, hence the check for a positive value.
            if (pid > 0 && test::processRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        qunsetenv(test::kFakeCoachScenarioVariable);
    }

    // Read from the file the fake coach keeps, not from the service, so it counts processes that
    // really ran. Before the first launch there is no file and the answer is 0.
    int launches() const
    {
        QFile file(report + QStringLiteral("/fake_launch_count"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }
    // JSON numbers are read as doubles, which hold a pid exactly; a missing value gives 0.
    qint64 pidOf(int launch) const
    {
        return qint64(test::readFakeCoachReport(report, launch).value(QStringLiteral("pid")).toDouble());
    }
};

} // namespace

class TstCoachRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedCoachIsRespawned()
    {
        Rig rig({});
        auto started = test::startTask(rig.service->startBackend());
        QVERIFY(test::waitUntil([&] { return started->done; }, 20s));
        QVERIFY(!started->error);
        const qint64 first = rig.service->processId();
        QVERIFY(first > 0);

        ::kill(pid_t(first), SIGKILL);
        // Both conditions are needed: just after the kill the service may still say ready because
        // it has not noticed yet, and the launch count rises before the new coach is ready.
        QVERIFY(test::waitUntil(
            [&] { return rig.launches() == 2 && rig.service->lifecycle() == CoachLifecycle::ready; }, 20s));
        QVERIFY(rig.service->processId() != first);
        QVERIFY(!test::processRunning(first));
        // The full list is compared, so a second restart or a wrong cause would fail here even
        // though the coach ends up ready.
        QCOMPARE(rig.states, (QStringList { "starting", "ready", "reconnecting/crashed", "ready" }));
        // The signal death is reported with code -1, and the single respawn was enough, so the
        // attempt count is 1.
        QCOMPARE(rig.telemetry.reports, (QStringList { "crashed -1", "recovered 1 crashed" }));
        QVERIFY(rig.service->recovery().watchdogRunning());
    }

    // The heartbeat monitor runs beside the live coach: its first heartbeat
    // triggers the one handshake check of the launch, which finds the
    // coach's runtime directory differing from the application's.
    void heartbeatMonitorChecksTheLiveCoachsHandshake()
    {
        // Declared before the rig because the service keeps its address and must be destroyed
        // first.
        Reports reports;
        // Only the text of the path matters: the coach claims it as its runtime directory, while
        // the application uses the one under the rig.
        const QString elsewhere = QDir::tempPath() + QStringLiteral("/not-the-app-runtime");
        Rig rig({ { "session", QJsonObject { { "runtime_dir", elsewhere } } } },
            [&](QuorvalisBackendService::Dependencies &deps) {
                deps.reports = &reports;
                deps.heartbeatInterval = 200ms;
            });
        auto started = test::startTask(rig.service->startBackend());
        // The report follows the first heartbeat and not the end of the start, so both are
        // awaited.
        QVERIFY(test::waitUntil([&] { return started->done && !reports.calls.isEmpty(); }, 20s));
        const QString appDir = rig.support.filePath(QStringLiteral("runtime"));
        // Both placeholders occur twice and are filled at every place: the application's directory
        // is %1 and the coach's is %2.
        QCOMPARE(reports.calls,
            QStringList { QStringLiteral("misconfig %1 %2 runtime dir mismatch: coach=\"%2\" app=\"%1\"")
                              .arg(appDir, elsewhere) });
        QVERIFY(rig.service->heartbeatMonitor().running());
        // Once per launch only.
        QTest::qWait(1000);
        // One second covers five more of the 200 ms heartbeat intervals, enough for a repeated
        // check to show.
        QCOMPARE(reports.calls.size(), 1);
    }

    // The watchdog's kill reaches the error-report service as the coach
    // failure reporter's hang report, through the reporting the running app
    // composes.
    void watchdogHangIsReportedAsAnErrorReport()
    {
        test::ErrorReportIngestStub ingest;
        QVERIFY(ingest.listen());
        test::TempDir queue;
        TelemetryService telemetry([] { return true; });
        test::runUntilDone(telemetry.initialize());
        SentryService::Dependencies sentryDeps;
        sentryDeps.telemetry = &telemetry;
        sentryDeps.packageInfo = [] { return SentryService::PackageInfo { "1.0.0", "1" }; };
        sentryDeps.perfContext = [] { return QVariantMap(); };
        sentryDeps.displayInfo = [] { return std::nullopt; };
        sentryDeps.offlineQueueDir = queue.path() + "/envelopes";
        SentryService sentry(sentryDeps);
        test::runUntilDone(sentry.initializeClient(ingest.dsn()));
        std::unique_ptr<CoachFailureReporter> reporter;
        // The reporter is looked up at each call and not now, because it can be built only once
        // the rig has a runtime directory. It must exist before the backend starts, or the first
        // report would dereference an empty pointer.
        ReporterRecoveryTelemetry reports([&]() -> CoachFailureReporter & { return *reporter; });

        // One entry for each launch: the first coach goes silent after 2.5 s, the second has no
        // special behaviour. The rig is the last of the connected objects, so it is torn down
        // while the reporting it calls still exists.
        Rig rig({ { "launches", QJsonArray { QJsonObject { { "http_silent_after_ms", 2500 } }, QJsonObject {} } } },
            [&](QuorvalisBackendService::Dependencies &deps) {
                // One object serves both interfaces, so recovery events and supervision reports
                // end up at the same reporter.
                deps.recoveryTelemetry = &reports;
                deps.reports = &reports;
            });
        const QString runtime = rig.support.filePath(QStringLiteral("runtime"));
        reporter = std::make_unique<CoachFailureReporter>(CoachFailureReporter::Dependencies {
            &sentry, &Clock::system(), [runtime] { return CoachRuntimeDir(runtime); } });
        auto started = test::startTask(rig.service->startBackend());
        QVERIFY(test::waitUntil([&] { return started->done; }, 20s));
        // Two envelopes are expected, the hang and then the recovery; waiting for only one would
        // end before the replacement is up.
        QVERIFY(test::waitUntil([&] { return ingest.envelopes().size() >= 2; }, 30s));
        QStringList messages;
        for (const test::Envelope &envelope : ingest.envelopes())
            messages << asString(jsonAt(jsonAt(envelope.event(), "message"), "formatted")).value_or(QString());
        // The hang has to come first, since it is reported before the respawn can succeed.
        QCOMPARE(messages.first(), QStringLiteral("Coach hung — HTTP server unresponsive while the process is alive"));
        const Json event = ingest.envelopes().first().event();
        const Json &extras = jsonAt(jsonAt(event, "contexts"), "coach_incident");
        QCOMPARE(asString(jsonAt(extras, "detector")), QStringLiteral("http_watchdog"));
        // A missing value becomes 0 and fails. The limits are lower bounds because timing decides
        // the exact figures; the 2 matches the rig's silenceToKill.
        QVERIFY(asInt(jsonAt(extras, "failed_probes")).value_or(0) >= 3);
        QVERIFY(asInt(jsonAt(extras, "silent_sec")).value_or(0) >= 2);
        QVERIFY(messages.contains(QStringLiteral("Coach recovered automatically after hung")));
        test::runUntilDone(rig.service->stopBackend(), 10s);
    }

    void hungCoachIsDetectedAndReplaced()
    {
        // The first coach's server goes silent a moment after it is ready;
        // the respawned one answers.
        Rig rig({ { "launches", QJsonArray { QJsonObject { { "http_silent_after_ms", 2500 } }, QJsonObject {} } } });
        auto started = test::startTask(rig.service->startBackend());
        QVERIFY(test::waitUntil([&] { return started->done; }, 20s));
        QVERIFY(!started->error);
        const qint64 first = rig.service->processId();

        // The limit is longer than in the crash test because the silence must first begin, at 2.5
        // s, and then last 2 s before anything is killed.
        QVERIFY(test::waitUntil(
            [&] { return rig.launches() == 2 && rig.service->lifecycle() == CoachLifecycle::ready; }, 30s));
        QVERIFY(!test::processRunning(first));
        QVERIFY(rig.states.contains(QStringLiteral("reconnecting/hung")));
        // The watchdog ends the process by force, yet that death must not be booked as a crash of
        // its own.
        QVERIFY(!rig.states.contains(QStringLiteral("reconnecting/crashed")));
        QCOMPARE(rig.telemetry.reports.size(), 2);
        // Only the beginning is compared, as the number of failed probes depends on timing.
        QVERIFY(rig.telemetry.reports[0].startsWith(QStringLiteral("unresponsive ")));
        QCOMPARE(rig.telemetry.reports[1], QStringLiteral("recovered 1 hung"));
        // The replacement answers, so the watchdog leaves it alone.
        const qint64 second = rig.service->processId();
        // Two seconds equal silenceToKill and cover four probe intervals, so a replacement that
        // did not answer would be in reach of the next kill.
        QTest::qWait(2000);
        QCOMPARE(rig.service->processId(), second);
        QCOMPARE(rig.service->lifecycle(), CoachLifecycle::ready);
    }
};

QTEST_GUILESS_MAIN(TstCoachRecovery)
#include "tst_coach_recovery.moc"
