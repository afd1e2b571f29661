/*
 * Builds the coach supervisor and everything it depends on for the running application, and
 * provides the stop sequence for quitting. Parts are created in dependency order: network and
 * storage first, then caches, manifest fetching and reports, then the service, and last the
 * run-time controls that sit on top of it. The set owns its parts through unique_ptr members while
 * the parts refer to one another by plain pointer or reference, so member order in the struct
 * matters: later members are destroyed first. Storage, report client and clock are borrowed and
 * must outlive the set.
 */
#include "core/services/coach/supervision/coach_supervisor_setup.h"

#include "core/config/app_config.h"
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/delivery/sentry_delivery_reporter.h"
#include "core/services/coach/delivery/storage_coach_key_value_store.h"
#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/link/coach_player_registration.h"
#include "core/services/coach/link/live_match_gate.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/game/game_monitor.h"
#include "core/services/gsi/gsi_auth_token_store.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvalis {

namespace {

// Not a capturing lambda: its captures would be gone while it waits.
QCoro::Task<> afterReady(QPointer<CoachPlayerRegistration> registration)
{
    // The registration may be gone by the time the coach is ready; the QPointer is then null and
    // the restore is skipped. As a by-value parameter it is kept in the coroutine frame during the
    // wait.
    if (registration)
        co_await registration->onCoachReady();
}

// The token the coach must expect from the game for this launch. A plain
// function, so the service it builds lives in the coroutine's own frame.
QCoro::Task<std::optional<QString>> prepareGsiAuthForLaunch(StorageService *storage, int gsiPort)
{
    // Token store, service and task are locals of this coroutine, so they live until the awaited
    // preparation has finished. Returning the inner task from a plain function would destroy the
    // service while the task still needed it.
    BoxGsiAuthTokenStore tokens(*storage);
    GsiService service(tokens, GsiService::ConfigRecord::of(*storage), &GameMonitor::isDotaRunning);
    QCoro::Task<std::optional<QString>> prepared = service.prepareAuthForCoachLaunch(gsiPort);
    co_return co_await prepared;
}

} // namespace

CoachControlSet::CoachControlSet() = default;
CoachControlSet::~CoachControlSet() = default;

std::unique_ptr<CoachControlSet> createCoachControl(QuorvalisBackendService &service, Clock &clock)
{
    auto set = std::make_unique<CoachControlSet>();
    QuorvalisBackendService *supervisor = &service;
    CoachControlApi::Dependencies control;
    control.client = &service.httpClient();
    control.noteContact = [supervisor] { supervisor->noteContact(); };
    control.noteVoiceWarmup = [supervisor](const std::optional<Json> &value) { supervisor->noteVoiceWarmup(value); };
    set->control = std::make_unique<CoachControlApi>(std::move(control));
    CoachPlayerRegistration::Dependencies registration;
    registration.clock = &clock;
    registration.client = &service.httpClient();
    registration.control = set->control.get();
    registration.hasProcess = [supervisor] { return supervisor->hasProcess(); };
    registration.log = [supervisor](const QString &line) { supervisor->log(line); };
    set->registration = std::make_unique<CoachPlayerRegistration>(std::move(registration));
    // The handler is stored in the service, which can outlive the returned set, so it holds a
    // QPointer that turns null with the registration and not a raw pointer.
    QPointer<CoachPlayerRegistration> onReady(set->registration.get());
    service.setCoachReadyHandler([onReady] { return afterReady(onReady); });
    return set;
}

ProductionCoachSupervisor::ProductionCoachSupervisor() = default;
ProductionCoachSupervisor::~ProductionCoachSupervisor() = default;

std::unique_ptr<ProductionCoachSupervisor> createProductionCoachSupervisor(
    StorageService &storage, SentryService &sentry, Clock &clock, QString appVersion, CoachManifestSource *manifests)
{
    auto setup = std::make_unique<ProductionCoachSupervisor>();
    setup->network = std::make_unique<QNetworkAccessManager>();
    setup->calibrationStore = std::make_unique<StorageCoachKeyValueStore>(storage);
    setup->calibrationCache = std::make_unique<CalibrationCache>(*setup->calibrationStore, clock);
    setup->reporter = std::make_unique<SentryDeliveryReporter>(sentry);
    setup->fetcher
        = std::make_unique<CoachManifestFetcher>(*setup->network, clock, manifestSigningKey(), setup->reporter.get());
    // appVersion is still needed here and is moved into deps further down, so this line has to
    // stay above that move.
    setup->manifestCache = std::make_unique<CoachManifestCache>(
        *setup->calibrationStore, clock, manifestSigningKey(), appVersion, setup->reporter.get());
    // A source passed in is used as it is and stays the caller's. Only without one is the fetched
    // source built and owned by the set; otherwise setup->manifests stays null.
    if (!manifests) {
        setup->manifests = std::make_unique<FetchedCoachManifestSource>(
            *setup->fetcher, setup->manifestCache.get(), AppConfig::releaseHostBaseUrl(), clock);
        manifests = setup->manifests.get();
    }
    QuorvalisBackendService::Dependencies deps;
    deps.clock = &clock;
    deps.network = setup->network.get();
    deps.supportDirectory = storage.folder();
    deps.appVersion = std::move(appVersion);
    StorageService *store = &storage;
    deps.enableBotLobby = [store] { return store->coachInBotLobbies(); };
    deps.prepareGsiAuth = [store](int gsiPort) { return prepareGsiAuthForLaunch(store, gsiPort); };
    deps.calibrationCache = setup->calibrationCache.get();
    deps.manifests = manifests;
    deps.reporter = setup->reporter.get();
    setup->failureReports = std::make_unique<ReporterRecoveryTelemetry>(
        []() -> CoachFailureReporter & { return CoachFailureReporter::instance(); });
    deps.recoveryTelemetry = setup->failureReports.get();
    deps.reports = setup->failureReports.get();
    deps.lifecycleRecord
        = [](const QString &line, const QString &tag) { CoachLifecycleLog::instance().record(line, tag); };
    // The callbacks below read the owner's fields at each call, because the gate and the match
    // query are filled in after this function has returned. The raw pointer stays valid when the
    // unique_ptr goes to the caller, since the object itself does not move.
    ProductionCoachSupervisor *owner = setup.get();
    deps.isMatchInProgress = [owner] { return owner->isMatchInProgress && owner->isMatchInProgress(); };
    deps.webhooksDeferred = [owner] { return owner->webhookGate && owner->webhookGate->hasDeferred(); };
    deps.reevaluateWebhooks = [owner](const QString &trigger) {
        if (owner->webhookGate)
            runDetached(owner->webhookGate->reevaluate(trigger), QStringLiteral("webhook gate re-evaluation"));
    };
    // The performance monitor's view of the coach.
    deps.perfCoachReady
        = [](bool ready, const QString &lifecycle) { PerfMonitor::instance().setCoachReady(ready, lifecycle); };
    deps.perfCoachState = [](const std::optional<QString> &state, const std::optional<QString> &matchId) {
        PerfMonitor::instance().setCoachState(state, matchId);
    };
    deps.perfRecordOperation = [](const QString &name, double ms, bool failed) {
        PerfMonitor::instance().recordOperation(name, ms, failed);
    };
    setup->service = std::make_unique<QuorvalisBackendService>(std::move(deps));

    setup->control = createCoachControl(*setup->service, clock);
    return setup;
}

QCoro::Task<> stopCoachThenBackend(std::function<QCoro::Task<>()> first, QuorvalisBackendService *backend)
{
    QPointer<QuorvalisBackendService> guard(backend);
    // A failure of the first stop is kept and rethrown at the end, so that the coach is stopped
    // either way. The second stop cannot be awaited inside the catch block, since C++ does not
    // allow co_await in a handler.
    std::exception_ptr failure;
    if (first) {
        try {
            QCoro::Task<> stop = first();
            co_await stop;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The service may have been destroyed while the first stop was awaited. If stopBackend throws
    // as well, its exception leaves from here and the saved one is dropped.
    if (guard) {
        QCoro::Task<> stop = guard->stopBackend();
        co_await stop;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quorvalis
