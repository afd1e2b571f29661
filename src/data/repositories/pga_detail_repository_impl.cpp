#include "data/repositories/pga_detail_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "data/pga_logging.h"

namespace quorvalis {

namespace {

PGADetailResult cached(std::shared_ptr<const PGADetailsModel> document)
{
    return { std::move(document), nullptr, true };
}

PGADetailResult failed(std::shared_ptr<const Failure> failure)
{
    return { nullptr, std::move(failure), false };
}

// The failure of the exception's own kind, with its message and code.
std::shared_ptr<const Failure> failureOf(const AppException &error)
{
    if (dynamic_cast<const NotFoundException *>(&error))
        return std::make_shared<NotFoundFailure>(error.message(), error.code());
    if (dynamic_cast<const TimeoutException *>(&error))
        return std::make_shared<TimeoutFailure>(error.message(), error.code());
    if (dynamic_cast<const NetworkException *>(&error))
        return std::make_shared<NetworkFailure>(error.message(), error.code());
    return std::make_shared<ServerFailure>(error.message(), error.code());
}

} // namespace

PGADetailRepositoryImpl::PGADetailRepositoryImpl(
    std::shared_ptr<PGARemoteDataSource> remote, std::shared_ptr<PGALocalDataSource> local, NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(std::move(networkInfo))
{ }

QCoro::Task<PGADetailResult> PGADetailRepositoryImpl::fetchMatchAnalysis(QString matchId, QString steamId)
{
    // A new session rebuilds the repository; a fetch already running keeps
    // what it started with.
    const std::shared_ptr<PGARemoteDataSource> remote = m_remote;
    const std::shared_ptr<PGALocalDataSource> local = m_local;
    const NetworkInfo networkInfo = m_networkInfo;

    // The stored copy is read only when it may be the answer: a fresh
    // document never pays for decoding (and dropping) a copy of megabytes.
    std::shared_ptr<const PGADetailsModel> copy;
    const bool connected = co_await networkInfo.isConnected();
    if (!connected) {
        copy = co_await local->getCachedPGADetails(matchId, steamId);
        if (copy)
            co_return cached(copy);
    }

    std::shared_ptr<const PGADetailsModel> fresh;
    std::shared_ptr<const Failure> failure;
    std::optional<QString> unexpected;
    try {
        fresh = co_await remote->fetchMatchAnalysis(matchId, steamId);
    } catch (const AppException &error) {
        failure = failureOf(error);
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }

    if (fresh) {
        try {
            QCoro::Task<> writing = local->cachePGADetails(matchId, fresh, steamId);
            co_await std::move(writing);
        } catch (const std::exception &) {
            // Reported by the store already; the fresh document is still
            // the right answer, and the next fetch writes it again.
        }
        PGADetailResult answer;
        answer.data = std::move(fresh);
        co_return answer;
    }
    if (connected)
        copy = co_await local->getCachedPGADetails(matchId, steamId);
    if (!failure && !unexpected) {
        if (!copy) {
            qCDebug(lcPga).noquote() << QStringLiteral("[PGA] Analysis still processing, no cached data available");
            co_return failed(pgaProcessingFailure());
        }
        qCDebug(lcPga).noquote() << QStringLiteral("[PGA] Using cached data while waiting for fresh analysis");
        co_return cached(copy);
    }
    if (unexpected) {
        SentryService &sentry = SentryService::instance();
        sentry.setCustomKey(QStringLiteral("match_id"), matchId.trimmed());
        sentry.setCustomKey(QStringLiteral("has_cache"), copy != nullptr);
        ErrorLogger::logError(*unexpected, QStringLiteral("Repository Error - PGADetailRepository.fetchMatchAnalysis"));
        ErrorLogger::logError(*unexpected, QStringLiteral("PGADetailRepository.fetchMatchAnalysis"));
        failure = std::make_shared<UnknownFailure>(*unexpected, QStringLiteral("UNKNOWN"));
    }
    if (copy)
        co_return cached(copy);
    co_return failed(std::move(failure));
}

} // namespace quorvalis
