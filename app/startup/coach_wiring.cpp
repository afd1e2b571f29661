/*
 * Builds the coach's objects and ties them together. wireCoach() makes the supervisor first,
 * because the webhook inputs need its backend service, and then gives the server's gate back to
 * the supervisor. wireCoachPatchService() fills the shared patch service with callbacks over that
 * backend, and the two start functions create a reporter, set it as the instance and launch its
 * work detached. The callbacks hold raw pointers, so what they point to has to outlive them.
 */
#include "startup/coach_wiring.h"

#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"
#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/link/webhook_setup.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "startup/startup_parts.h"

#include <QDebug>

namespace quorvalis {

namespace {

// "1": one coach patch check once the coach is first ready, as the settings
// page's button asks for it (the real-binary tests).
constexpr auto kCoachPatchCheckForTesting = "QUORVALIS_COACH_PATCH_CHECK_FOR_TESTING";

} // namespace

// These are defined here because the header only forward-declares what the unique_ptr members own,
// and destroying those needs the complete types.
CoachWiring::CoachWiring() = default;
CoachWiring::CoachWiring(CoachWiring &&) noexcept = default;
CoachWiring &CoachWiring::operator=(CoachWiring &&) noexcept = default;
CoachWiring::~CoachWiring() = default;

QuorvalisBackendService *CoachWiring::backend() const
{
    return supervisor ? supervisor->service.get() : nullptr;
}

std::optional<quint16> CoachWiring::webhookPort() const
{
    // A server that exists but is not listening also gives none, so a caller does not take its
    // port for a reachable one.
    if (!webhooks || !webhooks->server || !webhooks->server->isListening())
        return std::nullopt;
    return quint16(webhooks->server->port());
}

CoachWiring wireCoach(const StartupParts &parts, GameMonitor &gameMonitor)
{
    CoachWiring wiring;
    // Its first install reads the manifest of the updater's one check.
    wiring.supervisor = createProductionCoachSupervisor(
        parts.storage, *parts.sentry, parts.clock, appVersionWithBuild(), &CoachUpdaterService::instance());
    ProductionWebhookInputs inputs;
    // This pointer stays valid when the wiring is returned or moved: the unique_ptr changes hands,
    // the supervisor it owns does not change address.
    inputs.supervisor = wiring.supervisor->service.get();
    inputs.gameMonitor = &gameMonitor;
    inputs.clock = &parts.clock;
    // Copied out so that the callback captures the pointer itself and not `parts`, a reference
    // that may end after this call. With null analytics the event is dropped.
    AnalyticsService *analytics = parts.analytics;
    inputs.sendEvent = [analytics](const QString &name, const QVariantMap &properties) {
        if (analytics)
            runDetached(analytics->logEvent(name, properties), QStringLiteral("coach_webhook_tokenless event"));
    };
    SentryService *sentry = parts.sentry;
    inputs.setTag = [sentry](const QString &key, const QString &value) {
        if (sentry)
            sentry->setScopeTag(key, value);
    };
    inputs.debug = [](const QString &line) { qDebug().noquote() << line; };
    wiring.webhooks = createProductionWebhooks(std::move(inputs));
    // Set last, since the gate belongs to the server, which is itself built from the supervisor's
    // service. Without a server webhookGate is left as it was.
    if (wiring.webhooks && wiring.webhooks->server)
        wiring.supervisor->webhookGate = &wiring.webhooks->server->gate();
    return wiring;
}

CoachPatchService &wireCoachPatchService(const StartupParts &parts, QuorvalisBackendService *backend)
{
    CoachPatchService::Dependencies deps;
    deps.clock = &parts.clock;
    deps.client = backend ? &backend->httpClient() : nullptr;
    // Read at each call, so the patch service sees the current state. No backend gives nullopt,
    // which differs from a backend in a stopped state.
    deps.lifecycle = [backend]() -> std::optional<CoachLifecycle> {
        if (!backend)
            return std::nullopt;
        return backend->lifecycle();
    };
    deps.coachSpawnedAt = [backend]() -> std::optional<QDateTime> {
        // A valid time alone is not enough: hasProcess() has to hold too, so a spawn time without
        // a process is not passed on.
        if (!backend || !backend->hasProcess() || !backend->heartbeatMonitor().spawnedAt().isValid())
            return std::nullopt;
        return backend->heartbeatMonitor().spawnedAt();
    };
    // The task ends when stopBackend() does, so a caller can await the stop before its next step;
    // without a backend it completes at once.
    deps.stopCoach = [backend]() -> QCoro::Task<> {
        if (backend)
            co_await backend->stopBackend();
    };
    deps.startCoach = [backend]() -> QCoro::Task<> {
        if (backend)
            co_await backend->startBackend();
    };
    deps.log = [backend](const QString &line) {
        if (backend)
            backend->log(line);
    };
    // The folder is read once, here; later calls return this copy.
    deps.supportDirectory = [folder = parts.storage.folder()] { return folder; };
    deps.reportWarning = [sentry = parts.sentry](QString message, QStringList fingerprint, QMap<QString, QString> tags,
                             QVariantMap extras) -> QCoro::Task<> {
        // The optional is set even for an empty list, so that passes as an empty grouping, not as
        // none.
        const std::optional<QStringList> grouping = fingerprint;
        if (sentry)
            co_await sentry->captureHandledWarning(message, grouping, tags, extras);
    };
    CoachPatchService &service = CoachPatchService::instance();
    // Has to come before the connection below, whose handler can ask for a check as soon as the
    // coach is ready.
    service.setDependencies(std::move(deps));
    if (backend && qEnvironmentVariable(kCoachPatchCheckForTesting) == QLatin1String("1")) {
        // The coach can become ready more than once, for example after a restart. The shared flag
        // lets the first time through: ready, stopped, ready asks once.
        auto asked = std::make_shared<bool>(false);
        QObject::connect(
            backend, &QuorvalisBackendService::lifecycleChanged, &service, [&service, asked](CoachLifecycle lifecycle) {
                if (lifecycle != CoachLifecycle::ready || *asked)
                    return;
                *asked = true;
                // The flag is already set here, so a lifecycle change during the request cannot
                // ask again.
                service.requestCheck();
            });
    }
    return service;
}

std::unique_ptr<CoachFailureReporter> startCoachFailureRelay(SentryService *sentry, Clock &clock)
{
    auto reporter = std::make_unique<CoachFailureReporter>(CoachFailureReporter::Dependencies { sentry, &clock });
    // Set before the work starts, so code it reaches finds the instance. The instance is a plain
    // pointer: the caller has to keep the returned owner while it or the detached work is in use.
    CoachFailureReporter::setInstance(reporter.get());
    runDetached(reporter->reportAbnormalPriorExitIfAny(),
        QStringLiteral("CoachFailureReporter.reportAbnormalPriorExitIfAny"), DetachedReport::logOnly);
    // Neither run awaits the other, so this one goes ahead even if the check for an abnormal exit
    // is still waiting or fails.
    runDetached(reporter->relaySpoolAndForensics(), QStringLiteral("CoachFailureReporter.relaySpoolAndForensics"),
        DetachedReport::logOnly);
    return reporter;
}

std::unique_ptr<BootForensicsService> startBootForensics(SentryService *sentry, Clock &clock)
{
    auto forensics = std::make_unique<BootForensicsService>(BootForensicsService::Dependencies { sentry, &clock });
    BootForensicsService::setInstance(forensics.get());
    // The detached work runs on the object returned below, so dropping the result early would pull
    // it away mid-run.
    runDetached(forensics->run(), QStringLiteral("BootForensicsService.run"), DetachedReport::logOnly);
    return forensics;
}

} // namespace quorvalis
