/*
 * Builds the coach supervisor together with the objects it depends on, looks up the installable
 * manifest entry for it, and stops it on the quit path. The returned setup owns the network
 * access, calibration store, cache, manifest fetcher and service, while storage and clock are only
 * borrowed and must outlive it.
 */
#include "core/services/coach/coach_supervisor_setup.h"

#include "core/config/app_config.h"
#include "core/services/coach_update/coach_manifest_fetcher.h"
#include "core/services/coach_update/storage_coach_key_value_store.h"
#include "core/services/storage/storage_service.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvalis {

// The fetcher is not owned and has to live until the task finishes. An empty URL ends here without
// a request, and gives the same empty result as a manifest that fails verification.
QCoro::Task<std::optional<CoachPlatformEntry>> fetchInstallableCoachEntry(CoachManifestFetcher *fetcher, QString url)
{
    if (url.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<VerifiedCoachManifest>> fetch = fetcher->fetchVerifiedManifest(url);
    const std::optional<VerifiedCoachManifest> verified = co_await fetch;
    if (!verified)
        co_return std::nullopt;
    co_return installablePlatformEntry(verified->manifest);
}

// Defined here because the header only forward-declares some of the member types, and unique_ptr
// needs their full definitions to delete them.
ProductionCoachSupervisor::ProductionCoachSupervisor() = default;
ProductionCoachSupervisor::~ProductionCoachSupervisor() = default;

std::unique_ptr<ProductionCoachSupervisor> createProductionCoachSupervisor(
    StorageService &storage, Clock &clock, QString appVersion)
{
    auto setup = std::make_unique<ProductionCoachSupervisor>();
    // Each object is created before the ones that take a reference to it. Destruction runs in
    // reverse member order, so the service goes first, while the cache, fetcher and network it
    // points to still exist.
    setup->network = std::make_unique<QNetworkAccessManager>();
    setup->calibrationStore = std::make_unique<StorageCoachKeyValueStore>(storage);
    setup->calibrationCache = std::make_unique<CalibrationCache>(*setup->calibrationStore, clock);
    setup->manifests = std::make_unique<CoachManifestFetcher>(*setup->network, clock);
    QuorvalisBackendService::Dependencies deps;
    deps.clock = &clock;
    deps.network = setup->network.get();
    deps.supportDirectory = storage.folder();
    deps.appVersion = std::move(appVersion);
    StorageService *store = &storage;
    deps.enableBotLobby = [store] { return store->coachInBotLobbies(); };
    deps.calibrationCache = setup->calibrationCache.get();
    CoachManifestFetcher *fetcher = setup->manifests.get();
    // The URL is resolved on each call rather than at setup; when it is not configured, the empty
    // string yields no entry.
    deps.manifestEntry = [fetcher] {
        return fetchInstallableCoachEntry(
            fetcher, AppConfig::resolveEnv(QStringLiteral("COACH_MANIFEST_URL")).value_or(QString()));
    };
    deps.isOnProductionManifest = [] { return true; };
    setup->service = std::make_unique<QuorvalisBackendService>(std::move(deps));
    return setup;
}

QCoro::Task<> stopCoachThenBackend(std::function<QCoro::Task<>()> first, QuorvalisBackendService *backend)
{
    // The backend may be destroyed while the first stop is awaited; the guard then turns null and
    // its stop is skipped. A null backend is accepted the same way.
    QPointer<QuorvalisBackendService> guard(backend);
    std::exception_ptr failure;
    if (first) {
        try {
            QCoro::Task<> stop = first();
            co_await stop;
        } catch (...) {
            // Held back so that a failing first stop does not leave the backend running; it is
            // rethrown once the backend has stopped. C++ also does not allow co_await inside a
            // handler.
            failure = std::current_exception();
        }
    }
    if (guard) {
        QCoro::Task<> stop = guard->stopBackend();
        co_await stop;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quorvalis
