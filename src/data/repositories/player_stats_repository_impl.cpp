/*
 * Loads a player's profile by reading the stored copy first, then checking connectivity, then
 * asking the backend. The outcome of the fetch is sorted into a fresh profile, a refusal, an
 * expected failure or an unexpected error, and the code after the try block decides from these
 * whether the copy may stand in. A fresh profile is written to the store before it is returned.
 * Unexpected fetch errors and failed writes share one reporting path.
 */
#include "data/repositories/player_stats_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

namespace {

// The values are positional and follow the field order of PlayerStatsResult: data, failure,
// fromCache. Reordering that struct would change what this builds.
PlayerStatsResult cached(std::shared_ptr<const PlayerStatsResponseModel> profile)
{
    return { std::move(profile), nullptr, true };
}

PlayerStatsResult failed(std::shared_ptr<const Failure> failure)
{
    return { nullptr, std::move(failure), false };
}

// Serves both an unexpected fetch error and a failed store write; hasCache records whether a
// stored copy was at hand at the time.
void reportUnexpected(const QString &error, bool hasCache)
{
    const QString where = QStringLiteral("PlayerStatsRepository.getPlayerStats");
    SentryService &sentry = SentryService::instance();
    // The report runs detached so that the player's answer does not wait for it to be sent.
    runDetached(sentry.recordError(error, QString(), QStringLiteral("Repository Error - ") + where),
        QStringLiteral("error report"), DetachedReport::logOnly);
    sentry.setCustomKey(QStringLiteral("has_cache"), hasCache);
    ErrorLogger::logError(error, where);
}

} // namespace

PlayerStatsRepositoryImpl::PlayerStatsRepositoryImpl(std::shared_ptr<PlayerStatsRemoteDataSource> remote,
    std::shared_ptr<PlayerLocalDataSource> local, NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(std::move(networkInfo))
{ }

QCoro::Task<PlayerStatsResult> PlayerStatsRepositoryImpl::getPlayerStats(QString steamId, int matchLimit)
{
    // A new session rebuilds the repository; a load already running keeps
    // what it started with.
    const std::shared_ptr<PlayerStatsRemoteDataSource> remote = m_remote;
    const std::shared_ptr<PlayerLocalDataSource> local = m_local;
    const NetworkInfo networkInfo = m_networkInfo;

    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> reading = local->getCachedPlayerStats(steamId);
    // Read before the connectivity check because both the offline path and the failure path may
    // need it, and the reports state whether it existed.
    const std::shared_ptr<const PlayerStatsResponseModel> copy = co_await std::move(reading);
    const bool connected = co_await networkInfo.isConnected();
    if (!connected) {
        if (copy)
            co_return cached(copy);
        // Offline without a copy the backend is not asked at all, and the caller gets a network
        // failure at once.
        co_return failed(std::make_shared<NetworkFailure>(QStringLiteral("No internet connection")));
    }

    std::shared_ptr<const PlayerStatsResponseModel> fresh;
    // A refusal of the id, the token or the player: the copy is no answer.
    std::shared_ptr<const Failure> refused;
    // A failure the copy answers for when there is one.
    std::shared_ptr<const Failure> failure;
    std::optional<QString> unexpected;
    // The handlers just record the outcome, and the decision follows after the block. The
    // std::exception handler must stay last, since it would otherwise catch the more specific
    // kinds too.
    try {
        QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> fetching
            = remote->fetchPlayerStats(steamId, matchLimit);
        fresh = co_await std::move(fetching);
    } catch (const ValidationException &error) {
        refused = std::make_shared<ValidationFailure>(error.message(), error.code());
    } catch (const NotFoundException &error) {
        refused = std::make_shared<NotFoundFailure>(error.message(), error.code());
    } catch (const UnauthorizedException &error) {
        refused = std::make_shared<UnauthorizedFailure>(error.message(), error.code());
    } catch (const NetworkException &error) {
        // A time-out included: the screen tells it by its message.
        failure = std::make_shared<NetworkFailure>(error.message(), error.code());
    } catch (const ServerException &error) {
        failure = std::make_shared<ServerFailure>(error.message(), error.code());
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }
    // Must come before the copy is considered, or a refused id, token or player would be answered
    // with an old profile.
    if (refused)
        co_return failed(std::move(refused));

    if (fresh) {
        // The write error is kept apart from the fetch outcome, so a failed write cannot turn a
        // good fetch into a failure.
        std::optional<QString> writeError;
        try {
            QCoro::Task<> writing = local->cachePlayerStats(steamId, fresh);
            co_await std::move(writing);
        } catch (const std::exception &error) {
            writeError = QString::fromUtf8(error.what());
        }
        // The fresh profile is still the right answer; the failed write is
        // reported, and the next good fetch writes it again.
        if (writeError)
            reportUnexpected(*writeError, copy != nullptr);
        co_return PlayerStatsResult { std::move(fresh), nullptr, false };
    }
    // The raw error text goes to the report, while the caller gets a generic message if no copy
    // can answer.
    if (unexpected) {
        reportUnexpected(*unexpected, copy != nullptr);
        failure = std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
    }
    // Reached after a fetch that gave no profile and was not refused. The copy wins over the
    // failure, which is then dropped, and fromCache tells the caller that the data is not fresh.
    if (copy)
        co_return cached(copy);
    co_return failed(std::move(failure));
}

QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> PlayerStatsRepositoryImpl::getCachedPlayerStats(
    QString steamId)
{
    // Reads the store alone, without a connectivity check or a backend request. The local
    // shared_ptr keeps the source alive until the read completes.
    const std::shared_ptr<PlayerLocalDataSource> local = m_local;
    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> reading = local->getCachedPlayerStats(steamId);
    co_return co_await std::move(reading);
}

} // namespace quorvalis
