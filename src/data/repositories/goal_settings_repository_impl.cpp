/*
 * Answers goal-setting requests from a remote source, with a local store behind two of the four
 * calls. Hero meta is asked of the remote unless the device is offline with a stored copy, and
 * that copy also covers most failures. Areas to focus work the other way round: stored roles are
 * used first and just the missing ones are requested. Session analysis and match benchmarks have
 * no stored copy, so their failures become a failure object or an empty result.
 */
#include "data/repositories/goal_settings_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"

#include <QSet>

namespace quorvalis {

namespace {

QString describe(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString();
    return QString::fromUtf8(error.what());
}

// Keeps the first occurrence of each role in request order, so "1", "2", "1" becomes "1", "2". The
// set serves the membership test and the list keeps the order, which a QSet does not.
QStringList withoutRepeats(const QStringList &roles)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &role : roles) {
        if (!seen.contains(role)) {
            seen.insert(role);
            kept.append(role);
        }
    }
    return kept;
}

// An answer without any stored goals becomes nullopt; otherwise the caller would receive an empty
// list already marked as successful.
std::optional<AreasToFocusResponse> cachedAnswer(const AreasToFocusResponse &cached)
{
    if (cached.goals.isEmpty())
        return std::nullopt;
    return cached;
}

} // namespace

GoalSettingsRepositoryImpl::GoalSettingsRepositoryImpl(std::shared_ptr<GoalSettingsRemoteDatasource> remote,
    std::shared_ptr<GoalSettingsLocalDataSource> local, NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(std::move(networkInfo))
{ }

std::shared_ptr<GoalSettingsRepository> GoalSettingsRepositoryImpl::forToken(const QString &token)
{
    // A new token brings a new remote source, while the local source still works over the
    // process-wide storage, so stored data is shared between successive repositories.
    return std::make_shared<GoalSettingsRepositoryImpl>(GoalSettingsRemoteDatasourceImpl::forToken(token),
        std::make_shared<GoalSettingsLocalDataSourceImpl>(
            GoalSettingsLocalDataSourceImpl::Store::over(StorageService::instance())));
}

QCoro::Task<GoalSettingsResult> GoalSettingsRepositoryImpl::fetchMetaData(
    bool /*forceRefresh*/, std::optional<qint64> rank, QString role)
{
    // Keeps the repository alive across every suspension below, even if its owner drops it
    // meanwhile. A shared_ptr must already own the object, as forToken arranges; otherwise
    // shared_from_this throws std::bad_weak_ptr.
    auto self = shared_from_this();
    const std::optional<MetaDataModel> cached = m_local->getCachedMetaData(rank, role);
    // Connectivity is checked just when a copy exists. Without one the remote is tried even
    // offline, because there is nothing else to answer with.
    if (cached && !co_await m_networkInfo.isConnected())
        co_return GoalSettingsResult { cached };

    std::optional<MetaDataModel> fetched;
    try {
        fetched = co_await m_remote->fetchMetaData(rank, role);
    } catch (const ValidationException &) {
        // A validation failure answers empty even when a copy exists, unlike the handlers below,
        // which fall back to it.
        co_return GoalSettingsResult {};
    } catch (const AppException &) {
        // Expected failures fall back to the copy without a report; the handler below reports the
        // unexpected ones. With no copy the result is empty.
        co_return GoalSettingsResult { cached };
    } catch (const std::exception &error) {
        SentryService &sentry = SentryService::instance();
        sentry.setCustomKey(QStringLiteral("role"), role);
        sentry.setCustomKey(QStringLiteral("player_rank"), rank ? QString::number(*rank) : QStringLiteral("null"));
        sentry.setCustomKey(QStringLiteral("has_cache"), cached.has_value());
        ErrorLogger::logError(
            describe(error), QStringLiteral("Repository Error - GoalSettingsRepository.fetchMetaData"));
        ErrorLogger::logError(describe(error), QStringLiteral("GoalSettingsRepository.fetchMetaData"));
        co_return GoalSettingsResult { cached };
    }
    try {
        co_await m_local->cacheMetaData(*fetched, rank, role);
    } catch (const std::exception &) {
        // Reported by the local source; the fetched meta is still the answer.
    }
    co_return GoalSettingsResult { std::move(fetched) };
}

QCoro::Task<std::optional<AreasToFocusResponse>> GoalSettingsRepositoryImpl::fetchAreasToFocus(
    QStringList roles, QString steamId)
{
    auto self = shared_from_this();
    const QStringList wanted = withoutRepeats(roles);
    if (wanted.isEmpty())
        co_return std::nullopt;
    AreasToFocusResponse cached;
    cached.steamId = steamId;
    cached.success = true;
    QStringList missing;
    // Splits the roles into stored and missing. With "1" and "2" wanted and "1" stored, the goals
    // of "1" go into the partial answer and the remote is asked for "2" alone.
    for (const QString &role : wanted) {
        if (const std::optional<RoleGoals> goals = m_local->getCachedAreasToFocusForRole(role))
            cached.setGoals(role, *goals);
        else
            missing.append(role);
    }
    if (missing.isEmpty())
        co_return cached;
    // Offline, a partial answer is better than none: the roles found so far are returned and the
    // missing ones are simply absent.
    if (!co_await m_networkInfo.isConnected())
        co_return cachedAnswer(cached);

    std::optional<AreasToFocusResponse> fetched;
    try {
        fetched = co_await m_remote->fetchAreasToFocus(missing, steamId);
    } catch (const std::exception &error) {
        ErrorLogger::logError(describe(error), QStringLiteral("GoalSettingsRepository.fetchAreasToFocus"));
        co_return cachedAnswer(cached);
    }
    // Fetched goals are merged over the stored ones, so the answer covers both groups, while the
    // success flag is taken from the remote reply rather than from the stored part.
    AreasToFocusResponse answer = cached;
    answer.success = fetched->success;
    for (qsizetype i = 0; i < fetched->goals.size(); ++i) {
        const QString role = fetched->goals[i].first;
        const RoleGoals goals = fetched->goals[i].second;
        answer.setGoals(role, goals);
        std::optional<QString> writeFailure;
        // Each role is stored in its own try block, so one failed write does not stop the
        // remaining roles from being merged and stored.
        try {
            co_await m_local->cacheAreasToFocusForRole(goals, role);
        } catch (const std::exception &error) {
            writeFailure = describe(error);
        }
        // The fetched goals stay the answer; the store error is reported.
        if (writeFailure)
            ErrorLogger::logError(*writeFailure, QStringLiteral("GoalSettingsRepository.fetchAreasToFocus"));
    }
    co_return answer;
}

QCoro::Task<SessionAnalyticsResult> GoalSettingsRepositoryImpl::analyzeSession(
    QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches, StillWanted stillWanted)
{
    auto self = shared_from_this();
    std::optional<SessionAnalyticsModel> model;
    try {
        model = co_await m_remote->analyzeSession(std::move(benchmarks), std::move(matches), std::move(stillWanted));
    } catch (const AppException &error) {
        // Every AppException becomes a ServerFailure whatever its kind, so callers tell the cases
        // apart by message and code.
        co_return SessionAnalyticsResult { std::nullopt,
            std::make_shared<ServerFailure>(error.message(), error.code()) };
    } catch (const std::exception &) {
        co_return SessionAnalyticsResult { std::nullopt,
            std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"), QStringLiteral("UNKNOWN")) };
    }
    // The remote can also finish without a model and without throwing; that too must carry a
    // failure, or the caller would see neither data nor a reason.
    if (!model)
        co_return SessionAnalyticsResult { std::nullopt,
            std::make_shared<ServerFailure>(
                QStringLiteral("Failed to analyze session"), QStringLiteral("ANALYSIS_FAILED")) };
    co_return SessionAnalyticsResult { std::move(model), nullptr };
}

QCoro::Task<BenchmarkResult> GoalSettingsRepositoryImpl::fetchBenchmarkDataV2(
    qint64 durationSeconds, qint64 heroId, QString rankName, QString role)
{
    auto self = shared_from_this();
    try {
        // A benchmark is optional to the caller, so any exception becomes an empty result, with no
        // report and no stored copy to try.
        co_return BenchmarkResult { co_await m_remote->fetchBenchmarkDataV2(durationSeconds, heroId, rankName, role) };
    } catch (const std::exception &) {
        co_return BenchmarkResult {};
    }
}

} // namespace quorvalis
