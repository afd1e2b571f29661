#pragma once

// The coach supervisor as the running application composes it: over the
// key-value store, its own loopback network access and the signed coach
// manifest.

#include "core/services/coach/quorvalis_backend_service.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quorvalis {

class CoachManifestFetcher;
class StorageCoachKeyValueStore;
class StorageService;

struct ProductionCoachSupervisor
{
    ProductionCoachSupervisor();
    ~ProductionCoachSupervisor();

    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<StorageCoachKeyValueStore> calibrationStore;
    std::unique_ptr<CalibrationCache> calibrationCache;
    std::unique_ptr<CoachManifestFetcher> manifests;
    std::unique_ptr<QuorvalisBackendService> service;
};

// Starts nothing: the coach is started when sign-in asks for it. The coach
// release manifest is read from the configured COACH_MANIFEST_URL.
std::unique_ptr<ProductionCoachSupervisor> createProductionCoachSupervisor(
    StorageService &storage, Clock &clock, QString appVersion);

// The current platform's entry of the signed manifest at `url`, when it is
// verified and installable.
QCoro::Task<std::optional<CoachPlatformEntry>> fetchInstallableCoachEntry(CoachManifestFetcher *fetcher, QString url);

// The quit path's coach stop: the given stop first, then the supervisor's.
QCoro::Task<> stopCoachThenBackend(std::function<QCoro::Task<>()> first, QuorvalisBackendService *backend);

} // namespace quorvalis
