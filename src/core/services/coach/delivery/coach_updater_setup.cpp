/*
 * Builds the collaborators the coach updater runs on and hands them to the service as raw pointers
 * and callbacks in one Dependencies struct. The objects are created in dependency order: the
 * network access, key-value store and reporter come first because the fetcher, cache and
 * downloader take them. The callbacks lead to the coroutines at the top, which get what they need
 * as parameters. Ports, coach address and stored track are looked up when a callback runs, while
 * the app version and release host are fixed at set-up.
 */
#include "core/services/coach/delivery/coach_updater_setup.h"

#include "core/config/app_config.h"
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/delivery/sentry_delivery_reporter.h"
#include "core/services/coach/delivery/storage_coach_key_value_store.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/coach/supervision/coach_process_reaper.h"
#include "core/services/storage/storage_service.h"
#include "native/kill_coach.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

// Not capturing lambdas: their captures would be gone while they wait.
QCoro::Task<qint64> download(
    ResumableDownloader *downloader, QString file, std::optional<qint64> size, DownloadProgress progress, QString url)
{
    QCoro::Task<qint64> run = downloader->downloadToFile(file, size, std::move(progress), url);
    co_return co_await run;
}

// The coach's port and token are this run's: a wait that starts before the
// supervisor picked them asks again with the ones of the moment, in slices.
QCoro::Task<bool> probe(QNetworkAccessManager *network, Clock *clock, std::chrono::milliseconds limit)
{
    // Each request gets at most 5 s, cut to what is left of the limit. If requests use their full
    // time, a 12 s limit gives slices of 5, 5 and 2 s. The deadline is tested after the request,
    // so even a zero limit asks once.
    constexpr std::chrono::milliseconds kSlice { 5000 };
    const auto deadline = clock->monotonic() + limit;
    do {
        const QUrl url = CoachHttpClient::coachUrl(QStringLiteral("/ready"));
        // The coach client adds the control token for loopback hosts only.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Fetched again for each slice, so the headers match the URL just built; with no client
        // instance the request goes out without them.
        if (CoachHttpClient *client = CoachHttpClient::instance())
            headers = client->headersFor(url).entries();
        const auto left = deadline - clock->monotonic();
        QCoro::Task<bool> ask = probeHealth(url, *network, *clock, headers, std::min(left, kSlice));
        if (co_await ask)
            co_return true;
    } while (clock->monotonic() < deadline);
    co_return false;
}

// Leftover coach processes by image name, with the native layer's Windows
// fallback. It blocks on the process table, so it runs on a worker.
QCoro::Task<> killCoachesByName()
{
    // Checked before any work is queued, so a run that may not kill processes leaves the process
    // table alone.
    if (!processKillsAllowed())
        co_return;
    QFuture<void> killing = QtConcurrent::run(&native::killCoachByName);
    co_await killing;
}

} // namespace

// Defined here, where the member types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete. Members are destroyed in reverse order, so the
// downloader, cache and fetcher go before the reporter, box and network they were given.
ProductionCoachUpdater::ProductionCoachUpdater() = default;
ProductionCoachUpdater::~ProductionCoachUpdater() = default;

// The caller must keep the result alive for as long as the service may use its dependencies, since
// these point into it. The storage and clock passed in must last as long too.
std::unique_ptr<ProductionCoachUpdater> createProductionCoachUpdater(
    CoachUpdaterService &service, StorageService &storage, SentryService &sentry, Clock &clock, QString appVersion)
{
    auto setup = std::make_unique<ProductionCoachUpdater>();
    setup->network = std::make_unique<QNetworkAccessManager>();
    setup->box = std::make_unique<StorageCoachKeyValueStore>(storage);
    setup->reporter = std::make_unique<SentryDeliveryReporter>(sentry);
    setup->fetcher
        = std::make_unique<CoachManifestFetcher>(*setup->network, clock, manifestSigningKey(), setup->reporter.get());
    setup->cache = std::make_unique<CoachManifestCache>(
        *setup->box, clock, manifestSigningKey(), appVersion, setup->reporter.get());
    setup->downloader = std::make_unique<ResumableDownloader>(*setup->network, clock);
    setup->service = &service;

    CoachUpdaterService::Dependencies deps;
    deps.clock = &clock;
    deps.box = setup->box.get();
    StorageService *store = &storage;
    deps.storedTrack = [store]() -> std::optional<QVariant> {
        const BoxValue value = store->updateSettingsBox().get(QStringLiteral("coach_binary_track"));
        // A value that is not text is treated like a missing one.
        if (const std::optional<QString> text = value.asText())
            return QVariant(*text);
        return std::nullopt;
    };
    deps.fetcher = setup->fetcher.get();
    deps.cache = setup->cache.get();
    ResumableDownloader *downloader = setup->downloader.get();
    deps.download = [downloader](QString file, std::optional<qint64> size, DownloadProgress progress, QString url) {
        return download(downloader, std::move(file), size, std::move(progress), std::move(url));
    };
    deps.supportDirectory = storage.folder();
    deps.releaseHost = AppConfig::releaseHostBaseUrl();
    deps.appVersion = [appVersion] { return appVersion; };
    deps.reporter = setup->reporter.get();
    QNetworkAccessManager *network = setup->network.get();
    Clock *clockPointer = &clock;
    // The URL passed in is ignored, because probe builds a fresh one for each slice.
    deps.probeHealth = [network, clockPointer](
                           QUrl, std::chrono::milliseconds limit) { return probe(network, clockPointer, limit); };
    // Reads the port at each call, so a port picked after set-up is the one tested.
    deps.isCoachPortInUse = [] { return isCoachPortInUse(quint16(CoachPorts::current().coachHttp)); };
    deps.killCoachByName = &killCoachesByName;
    deps.installWait = CoachUpdaterService::installWaitFromConfig();
    service.configure(std::move(deps));
    return setup;
}

} // namespace quorvalis
