#pragma once

// The coach supervisor as the running application composes it: over the
// key-value store, its own network access, the signed coach manifest of the
// release host and the error-report client.

#include "core/services/coach/supervision/quorvalis_backend_service.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quorvalis {

class CoachControlApi;
class CoachHttpClient;
class CoachManifestCache;
class CoachManifestSource;
class CoachPlayerRegistration;
class CoachManifestFetcher;
class DeliveryReporter;
class FetchedCoachManifestSource;
class SentryService;
class StorageCoachKeyValueStore;
class StorageService;
class LiveMatchWebhookGate;

// The coach's run-time controls and the player registration over the
// supervisor's control client; the registration's restore runs after every
// later ready of the supervisor's coach.
struct CoachControlSet
{
    CoachControlSet();
    ~CoachControlSet();

    std::unique_ptr<CoachControlApi> control;
    std::unique_ptr<CoachPlayerRegistration> registration;
};

std::unique_ptr<CoachControlSet> createCoachControl(QuorvalisBackendService &service, Clock &clock);

struct ProductionCoachSupervisor
{
    ProductionCoachSupervisor();
    ~ProductionCoachSupervisor();

    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<StorageCoachKeyValueStore> calibrationStore;
    std::unique_ptr<CalibrationCache> calibrationCache;
    std::unique_ptr<DeliveryReporter> reporter;
    std::unique_ptr<CoachManifestFetcher> fetcher;
    std::unique_ptr<CoachManifestCache> manifestCache;
    std::unique_ptr<FetchedCoachManifestSource> manifests;
    std::unique_ptr<ReporterRecoveryTelemetry> failureReports;
    std::unique_ptr<QuorvalisBackendService> service;
    // The webhook server's live-match gate, set once the server exists; the
    // heartbeat tick wakes it while it holds webhooks.
    LiveMatchWebhookGate *webhookGate = nullptr;
    // The coached-session provider's match-in-progress query, set once the
    // provider exists; the coach's hardware check waits while it says yes.
    std::function<bool()> isMatchInProgress;
    std::unique_ptr<CoachControlSet> control;
};

// Starts nothing: the coach is started when sign-in asks for it. The first
// install reads the manifest from `manifests` (the coach updater's); without
// one, the manifest of the release host (RELEASE_HOST_URL) is fetched when an
// install first needs it.
std::unique_ptr<ProductionCoachSupervisor> createProductionCoachSupervisor(StorageService &storage,
    SentryService &sentry, Clock &clock, QString appVersion, CoachManifestSource *manifests = nullptr);

// The quit path's coach stop: the given stop first, then the supervisor's.
QCoro::Task<> stopCoachThenBackend(std::function<QCoro::Task<>()> first, QuorvalisBackendService *backend);

} // namespace quorvalis
