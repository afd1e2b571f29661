/*
 * Fetches match history from the backend, with a stored copy standing in for the first page where
 * that is allowed. The public methods differ in what they hand to fetch: the offset, whether to
 * store the page, whether a copy may stand in, and the label for error reports. fetch reads the
 * copy, checks the connection, asks the remote source, sorts its exceptions into failures, and
 * writes a fresh first page to the store before returning it.
 */
#include "data/repositories/game_analysis_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"

namespace quorvalis {

namespace {

GameAnalysisResult failed(std::shared_ptr<const Failure> failure)
{
    return { nullptr, std::move(failure), false };
}

std::shared_ptr<const Failure> noConnection()
{
    return std::make_shared<NetworkFailure>(QStringLiteral("No internet connection"));
}

std::shared_ptr<const Failure> unknownFailure()
{
    return std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
}

// The failure of the kinds that never fall back to the stored page, or null.
std::shared_ptr<const Failure> refusalOf(const AppException &error)
{
    if (dynamic_cast<const ValidationException *>(&error))
        return std::make_shared<ValidationFailure>(error.message(), error.code());
    if (dynamic_cast<const NotFoundException *>(&error))
        return std::make_shared<NotFoundFailure>(error.message(), error.code());
    if (dynamic_cast<const UnauthorizedException *>(&error))
        return std::make_shared<UnauthorizedFailure>(error.message(), error.code());
    // Null tells fetch to go on sorting the error itself: a network error may use the copy, and
    // what remains is also reported.
    return nullptr;
}

} // namespace

GameAnalysisRepositoryImpl::GameAnalysisRepositoryImpl(std::shared_ptr<GameAnalysisRemoteDataSource> remote,
    std::shared_ptr<GameAnalysisLocalDataSource> local, NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(std::move(networkInfo))
{ }

QCoro::Task<GameAnalysisResult> GameAnalysisRepositoryImpl::getGameAnalysis(QString steamId)
{
    // Offset 0 is the first page, the only one that is stored or replaced by a copy.
    return fetch(std::move(steamId), 0, true, Fallback::storedPage,
        QStringLiteral("Repository Error - GameAnalysisRepository.getGameAnalysis"));
}

QCoro::Task<GameAnalysisResult> GameAnalysisRepositoryImpl::refreshGameAnalysis(QString steamId)
{
    return fetch(std::move(steamId), 0, true, Fallback::none,
        QStringLiteral("Repository Error - GameAnalysisRepository.refreshGameAnalysis"));
}

QCoro::Task<GameAnalysisResult> GameAnalysisRepositoryImpl::getGameAnalysisPage(
    QString steamId, qint64 limit, qint64 offset)
{
    Q_UNUSED(limit);
    // Not stored, because cacheGameAnalysis is given the Steam id and the page but no offset, and
    // so could not tell a further page from the first.
    return fetch(std::move(steamId), offset, false, Fallback::none,
        QStringLiteral("GameAnalysisRepository.getGameAnalysisPage"));
}

QCoro::Task<GameAnalysisResult> GameAnalysisRepositoryImpl::fetch(
    QString steamId, qint64 offset, bool store, Fallback fallback, QString reason)
{
    // A new session rebuilds the repository; a fetch already running keeps
    // what it started with.
    const std::shared_ptr<GameAnalysisRemoteDataSource> remote = m_remote;
    const std::shared_ptr<GameAnalysisLocalDataSource> local = m_local;
    const NetworkInfo networkInfo = m_networkInfo;

    std::shared_ptr<const GameAnalysisResponseModel> copy;
    // Read before the request so that the later exits can use it. With Fallback::none the copy
    // stays null, and storedOr then gives the failure it was handed.
    if (fallback == Fallback::storedPage)
        copy = co_await local->getCachedGameAnalysis(steamId);
    // Capturing by reference holds across the awaits, since `copy` and the lambda live in the same
    // coroutine frame.
    const auto storedOr = [&copy](std::shared_ptr<const Failure> failure) {
        return copy ? GameAnalysisResult { copy, nullptr, true } : failed(std::move(failure));
    };

    // Being offline ends the fetch without a request and without an error report.
    if (!co_await networkInfo.isConnected())
        co_return storedOr(noConnection());

    std::shared_ptr<const GameAnalysisResponseModel> fresh;
    std::shared_ptr<const Failure> failure;
    std::optional<QString> unexpected;
    try {
        fresh = co_await remote->fetchGameAnalysis(steamId, GameAnalysisRemoteDataSourceImpl::kPageSize, offset);
        // Thrown so that a missing page is sorted by the handler below like other server errors.
        if (!fresh)
            throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    } catch (const AppException &error) {
        // Tested before the rest, so that a refusal reaches the caller even when a stored page is
        // at hand.
        if (std::shared_ptr<const Failure> refusal = refusalOf(error))
            co_return failed(std::move(refusal));
        if (dynamic_cast<const NetworkException *>(&error))
            co_return storedOr(std::make_shared<NetworkFailure>(error.message(), error.code()));
        // Kept as text and reported after the handlers; `fresh` is null whenever this is set.
        unexpected = error.toString();
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }

    if (fresh && store) {
        try {
            QCoro::Task<> writing = local->cacheGameAnalysis(steamId, fresh);
            // Awaited, so a fresh first page is returned only after the write has ended or failed.
            co_await std::move(writing);
        } catch (const std::exception &error) {
            // Reported by the store already and here once more; the page
            // just fetched is still the right answer, and the next fetch
            // writes it again.
            SentryService::instance().setCustomKey(QStringLiteral("has_cache"), copy != nullptr);
            ErrorLogger::logError(QString::fromUtf8(error.what()), reason);
        }
    }
    if (fresh)
        co_return GameAnalysisResult { std::move(fresh), nullptr, false };

    SentryService::instance().setCustomKey(QStringLiteral("has_cache"), copy != nullptr);
    // Reached only with `fresh` null, and then one of the handlers above has set `unexpected`, so
    // the dereference finds a value.
    ErrorLogger::logError(*unexpected, reason);
    // The caller gets the copy or a general message; the actual cause goes only to the error
    // report.
    co_return storedOr(unknownFailure());
}

} // namespace quorvalis
