#pragma once

// The coach updater as the running application composes it: the signed
// fetch over its own network access, the manifest cache and the stored
// flags in the "coach_updater" box, the resumable downloader, the error-
// report client, and the readiness probe through the coach client's token.

#include <QString>

#include <memory>

class QNetworkAccessManager;

namespace quorvalis {

class Clock;
class CoachManifestCache;
class CoachManifestFetcher;
class CoachUpdaterService;
class DeliveryReporter;
class ResumableDownloader;
class SentryService;
class StorageCoachKeyValueStore;
class StorageService;

struct ProductionCoachUpdater
{
    ProductionCoachUpdater();
    ~ProductionCoachUpdater();

    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<StorageCoachKeyValueStore> box;
    std::unique_ptr<DeliveryReporter> reporter;
    std::unique_ptr<CoachManifestFetcher> fetcher;
    std::unique_ptr<CoachManifestCache> cache;
    std::unique_ptr<ResumableDownloader> downloader;
    CoachUpdaterService *service = nullptr;
};

// Configures `service` (the process-wide updater in the app) and gives what
// it runs on; the hooks to the supervisor are set by start-up.
std::unique_ptr<ProductionCoachUpdater> createProductionCoachUpdater(
    CoachUpdaterService &service, StorageService &storage, SentryService &sentry, Clock &clock, QString appVersion);

} // namespace quorvalis
