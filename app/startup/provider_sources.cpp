/*
 * Fills the set of factories and shared objects from which the providers get their data. A factory
 * builds a new source or repository each time it is called, while the unlock store is made at once
 * and shared. The factories hold plain pointers to the storage, clock and network manager and a
 * copy of the folder path, so those three objects have to outlive the returned sources and
 * whatever is built from them. The backend factories take the token as an argument and make their
 * client for it, so a changed token needs a new call and not a new set of sources.
 */
#include "startup/provider_sources.h"

#include "core/network/backend_http_client.h"
#include "core/network/network_info.h"
#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/supervisor_log.h"
#include "core/services/storage/storage_service.h"
#include "data/datasources/local/game_analysis_local_datasource.h"
#include "data/datasources/local/pga_local_datasource.h"
#include "data/datasources/local/player_local_datasource.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "data/datasources/remote/game_analysis_remote_datasource.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "data/datasources/remote/pga_remote_datasource.h"
#include "data/datasources/remote/player_stats_remote_datasource.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/game_analysis_repository_impl.h"
#include "data/repositories/pga_detail_repository_impl.h"
#include "data/repositories/player_stats_repository_impl.h"
#include "data/repositories/public_account_check_repository.h"
#include "data/repositories/settings_repository.h"
#include "startup/startup_parts.h"

#include <stdexcept>

namespace quorvalis {

AppProviders::Sources providerSources(const StartupParts &parts)
{
    // The factories capture these locals and not the `parts` reference, which could be dangling by
    // the time one of them runs.
    const QString folder = parts.storage.folder();
    QNetworkAccessManager *network = &parts.network;
    Clock *clock = &parts.clock;
    AppProviders::Sources sources;
    sources.calloutsRemote = [folder, network, clock] {
        CoachCalloutsRemoteDatasourceImpl::Dependencies d;
        // A callable and not a stored text, so the base address is worked out by the coach client
        // whenever the source asks for it.
        d.coachBase = [] { return CoachHttpClient::coachUrl(QString()).toString(); };
        // Through the coach client, which adds the control token.
        d.coachGet = [](QUrl url, std::chrono::milliseconds limit) -> QCoro::Task<HttpResponse> {
            // The coroutine is a lambda without captures that takes the address and limit as
            // parameters. Parameters are moved into the coroutine's frame and last until it ends,
            // while captures live in the lambda object, which can be gone after the first
            // suspension.
            return [](QUrl url, std::chrono::milliseconds limit) -> QCoro::Task<HttpResponse> {
                CoachHttpClient *client = CoachHttpClient::instance();
                // The client is looked up for each request, so one that starts after this wiring
                // is still found. The throw happens inside the coroutine, so it reaches whoever
                // awaits the task and not the code that merely calls `coachGet`.
                if (!client)
                    throw std::runtime_error("the coach client is not running");
                const CoachReply reply = co_await client->get(url, limit);
                // Only the status, headers and body cross over from the coach's reply; anything
                // else in HttpResponse keeps its default.
                HttpResponse response;
                response.statusCode = reply.status;
                response.headers = reply.headers;
                response.body = reply.body;
                co_return response;
            }(std::move(url), limit);
        };
        d.supportDirectory = folder;
        d.clock = clock;
        d.manager = network;
        return std::make_shared<CoachCalloutsRemoteDatasourceImpl>(std::move(d));
    };
    // The caller is the sole owner of the repository it gets here, unlike the shared ones from the
    // factories below.
    sources.diagnosticsRepository = [folder, network, clock]() -> std::unique_ptr<SettingsRepository> {
        SettingsRemoteDatasourceImpl::Dependencies d;
        // The file name and the install folder come from the supervisor's and the bundle's own
        // definitions, so a change there is followed here without an edit.
        d.supervisorLog = folder + u'/' + QString::fromLatin1(SupervisorLog::kFileName);
        d.coachFolder = CoachBundleLayout(folder).installDirectoryPath();
        d.clock = clock;
        d.manager = network;
        return std::make_unique<SettingsRepositoryImpl>(
            std::make_unique<SettingsRemoteDatasourceImpl>(std::move(d)), NetworkInfo());
    };
    // This repository is given a remote source and a network check but no local store, so it
    // captures nothing from the start-up parts.
    sources.publicCheckRepository = [](const QString &token) -> std::shared_ptr<PublicAccountCheckRepository> {
        return std::make_shared<PublicAccountCheckRepositoryImpl>(
            std::make_unique<PublicAccountCheckRemoteDataSourceImpl>(BackendHttpClient::publicCheckApi(token)),
            NetworkInfo());
    };
    // One const object for all holders, reading through the same storage service as the local
    // sources below.
    sources.publicCheckUnlockStore = std::make_shared<const BoxPublicCheckUnlockStore>(&parts.storage);
    StorageService *storage = &parts.storage;
    // The second argument is left unnamed because it plays no part: the repository depends on the
    // token alone. It stays in the signature to fit the type of the field.
    sources.pgaDetailRepository
        = [storage](const QString &token, const QString &) -> std::shared_ptr<PGADetailRepository> {
        // Both sources are new on each call, but the local one works over the one StorageService,
        // so repositories made for different calls share the same underlying store.
        return std::make_shared<PGADetailRepositoryImpl>(
            std::make_shared<PGARemoteDataSourceImpl>(
                std::shared_ptr<BackendHttpClient>(BackendHttpClient::statsApi(token))),
            std::make_shared<PGALocalDataSourceImpl>(PGALocalDataSourceImpl::Store::over(*storage)), NetworkInfo());
    };
    // One statistics client per source: each source keeps its own for the
    // requests it has in flight.
    sources.playerStatsRepository = [storage, clock](const QString &token) -> std::shared_ptr<PlayerStatsRepository> {
        return std::make_shared<PlayerStatsRepositoryImpl>(
            std::make_shared<PlayerStatsRemoteDataSourceImpl>(
                std::shared_ptr<BackendHttpClient>(BackendHttpClient::statsApi(token)), *clock),
            std::make_shared<PlayerLocalDataSourceImpl>(PlayerLocalDataSourceImpl::Store::over(*storage)),
            NetworkInfo());
    };
    // Callers get the remote source itself, with no repository, local store or network check
    // around it.
    sources.miniGoalsSource = [](const QString &token) -> std::shared_ptr<MiniGoalsRemoteDataSource> {
        return std::make_shared<MiniGoalsRemoteDataSourceImpl>(
            std::shared_ptr<BackendHttpClient>(BackendHttpClient::statsApi(token)));
    };
    sources.gameAnalysisRepository = [storage](const QString &token) -> std::shared_ptr<GameAnalysisRepository> {
        return std::make_shared<GameAnalysisRepositoryImpl>(
            std::make_shared<GameAnalysisRemoteDataSourceImpl>(
                std::shared_ptr<BackendHttpClient>(BackendHttpClient::statsApi(token))),
            std::make_shared<GameAnalysisLocalDataSourceImpl>(GameAnalysisLocalDataSourceImpl::Store::over(*storage)),
            NetworkInfo());
    };
    // The same clock that the factories above captured, so the providers and their sources agree
    // on the time.
    sources.clock = clock;
    sources.lifecycle = &parts.lifecycle;
    return sources;
}

} // namespace quorvalis
