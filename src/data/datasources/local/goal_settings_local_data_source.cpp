/*
 * Caches goal-setting meta data per rank and role, and areas to focus per role, as compact JSON
 * text under string keys. Writes await the store and turn a failure into a report and a
 * CacheException. Reads are synchronous, go through readJson and give nothing for a missing or
 * broken entry. Each kind builds its key with one function for both directions, so a read looks
 * where the write stored.
 */
#include "data/datasources/local/goal_settings_local_data_source.h"

#include "core/errors/app_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"

namespace quorvalis {

namespace {

QString rankText(std::optional<qint64> rank)
{
    return rank ? QString::number(*rank) : QStringLiteral("null");
}

QString describe(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null instead of throwing, so other exceptions fall
    // through to what().
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString();
    return QString::fromUtf8(error.what());
}

// The meta cache's failures go to error reports with the entry they concern.
void recordMetaCacheError(
    const QString &error, const QString &where, std::optional<qint64> rank, const QString &role, const QString &key)
{
    // All three keys are set on each call, a missing rank as the text "null", so none keeps the
    // value of an earlier failure.
    SentryService &sentry = SentryService::instance();
    sentry.setCustomKey(QStringLiteral("role"), role);
    sentry.setCustomKey(QStringLiteral("player_rank"), rankText(rank));
    sentry.setCustomKey(QStringLiteral("cache_key"), key);
    ErrorLogger::logError(error, StorageService::storageErrorReason(where));
    ErrorLogger::logCacheError(error, key, QString());
}

} // namespace

GoalSettingsLocalDataSourceImpl::Store GoalSettingsLocalDataSourceImpl::Store::over(StorageService &storage)
{
    // Both functions capture `storage` by reference, so it must outlive every copy of this Store.
    return { [&storage](const QString &key) { return storage.getCachedString(key); },
        [&storage](QString key, QString text) { return storage.cacheString(key, text); } };
}

GoalSettingsLocalDataSourceImpl::GoalSettingsLocalDataSourceImpl(Store store) : m_store(std::move(store))
{ }

QString GoalSettingsLocalDataSourceImpl::metaCacheKey(std::optional<qint64> rank, const QString &role)
{
    // Ranks below 10 share the bucket of rank 30: 7 gives "rank-30", 10 gives "rank-10" and no
    // rank gives "all".
    const QString bucket = rank ? QStringLiteral("rank-%1").arg(*rank < 10 ? 30 : *rank) : QStringLiteral("all");
    // Role mid with rank 45 gives "goal_settingrole=mid&rank=rank-45&noCoach=false". The text
    // identifies stored entries, so changing any part of it makes the existing ones unreachable.
    // Both values are filled in by one arg call, so a "%2" inside the role would not be replaced.
    return QStringLiteral("goal_settingrole=%1&rank=%2&noCoach=false").arg(role, bucket);
}

QString GoalSettingsLocalDataSourceImpl::areasCacheKey(const QString &role)
{
    return QStringLiteral("goal_setting_areas_role=") + role;
}

std::optional<Json> GoalSettingsLocalDataSourceImpl::readJson(const QString &key)
{
    // No entry gives nullopt, while text that does not parse throws, so callers can report the
    // second and stay quiet about the first. An empty text is not treated as missing; it goes to
    // the parser.
    const std::optional<QString> text = m_store.read(key);
    if (!text)
        return std::nullopt;
    QString error;
    std::optional<Json> json = parseJson(text->toUtf8(), &error);
    if (!json)
        throw std::runtime_error(("cached entry does not decode: " + error).toStdString());
    return json;
}

QCoro::Task<> GoalSettingsLocalDataSourceImpl::cacheMetaData(
    MetaDataModel meta, std::optional<qint64> rank, QString role)
{
    const QString key = metaCacheKey(rank, role);
    std::optional<QString> failure;
    try {
        // After this await only parameters and locals are used, no members.
        co_await m_store.write(key, QString::fromUtf8(toCompactJson(meta.toJson())));
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (failure) {
        recordMetaCacheError(*failure, QStringLiteral("GoalSettingsLocalDataSource.cacheMetaData"), rank, role, key);
        // Callers see one exception type and code whatever the store threw; the cause itself goes
        // only into the report.
        throw CacheException(
            QStringLiteral("Failed to cache goal settings meta data"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

std::optional<MetaDataModel> GoalSettingsLocalDataSourceImpl::getCachedMetaData(
    std::optional<qint64> rank, const QString &role)
{
    const QString key = metaCacheKey(rank, role);
    try {
        const std::optional<Json> json = readJson(key);
        if (!json)
            return std::nullopt;
        // An exception from fromJson is handled like text that does not parse: it is reported and
        // the caller gets nothing.
        return MetaDataModel::fromJson(*json);
    } catch (const std::exception &error) {
        recordMetaCacheError(
            describe(error), QStringLiteral("GoalSettingsLocalDataSource.getCachedMetaData"), rank, role, key);
        // Nothing here removes the broken entry, so further reads report it again until a write
        // replaces it.
        return std::nullopt;
    }
}

QCoro::Task<> GoalSettingsLocalDataSourceImpl::cacheAreasToFocusForRole(RoleGoals goals, QString role)
{
    const QString key = areasCacheKey(role);
    std::optional<QString> failure;
    try {
        co_await m_store.write(key, QString::fromUtf8(toCompactJson(goals.toJson())));
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (failure) {
        // No separate role or rank is recorded here; the role is already part of the key.
        ErrorLogger::logCacheError(*failure, key, QString());
        throw CacheException(QStringLiteral("Failed to cache areas to focus"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

std::optional<RoleGoals> GoalSettingsLocalDataSourceImpl::getCachedAreasToFocusForRole(const QString &role)
{
    const QString key = areasCacheKey(role);
    try {
        const std::optional<Json> json = readJson(key);
        if (!json)
            return std::nullopt;
        // Valid JSON of another kind, such as an array or a number, is refused before fromJson
        // sees it and is reported as a broken entry.
        if (!json->is_object())
            throw std::runtime_error("cached areas entry is not an object");
        return RoleGoals::fromJson(*json);
    } catch (const std::exception &error) {
        ErrorLogger::logCacheError(describe(error), key, QString());
        return std::nullopt;
    }
}

} // namespace quorvalis
