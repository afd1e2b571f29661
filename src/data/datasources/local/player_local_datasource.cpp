/*
 * Keeps one profile per player as text in the string store, with serialising and decoding done on
 * worker threads. Both public operations derive the entry's key first, then do their work in a try
 * block that turns an exception into a failure text. After that block the failure is reported
 * once; a failed write goes on to throw, and a failed read ends as a plain miss.
 */
#include "data/datasources/local/player_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "data/models/player_stats/player_stats_reader.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

void reportCacheError(const QString &error, const QString &where, const QString &key)
{
    SentryService &sentry = SentryService::instance();
    // The report runs detached, so the failing read or write does not wait for it to be sent.
    runDetached(sentry.recordError(error, QString(), StorageService::storageErrorReason(where)),
        QStringLiteral("error report"), DetachedReport::logOnly);
    sentry.setCustomKey(QStringLiteral("cache_key"), key);
    ErrorLogger::logCacheError(error, key, QString());
}

} // namespace

PlayerLocalDataSourceImpl::PlayerLocalDataSourceImpl(Store store)
    : m_store(std::make_shared<const Store>(std::move(store)))
{ }

QString PlayerLocalDataSourceImpl::cacheKey(const QString &steamId)
{
    // The id is trimmed here for both directions: "76 " and "76" share
    // "player_ai_performance_summary_76".
    return QStringLiteral("player_ai_performance_summary_") + steamId.trimmed();
}

QCoro::Task<> PlayerLocalDataSourceImpl::cachePlayerStats(
    QString steamId, std::shared_ptr<const PlayerStatsResponseModel> profile)
{
    const QString key = cacheKey(steamId);
    // Taken before the first suspension, since the write below may resume after this object is
    // destroyed; the copy keeps the store operations alive until then.
    const std::shared_ptr<const Store> store = m_store;
    // Whether it is set marks the failure, not its content, so an exception without text is still
    // reported and thrown on.
    std::optional<QString> failure;
    try {
        // A null profile takes the same route as a store error and ends as CacheException; nothing
        // is written.
        if (!profile)
            throw std::invalid_argument("no profile to cache");
        // A profile of megabytes is written out off the UI thread. (Started
        // apart from the co_await: this compiler destroys the temporaries of
        // a co_await expression twice.)
        QFuture<QString> writing = QtConcurrent::run([profile] { return QString::fromUtf8(profile->toJsonString()); });
        QString text = co_await writing;
        // A text of megabytes: StorageService::cacheLargeString fits it once the store has it.
        co_await store->write(key, std::move(text));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        reportCacheError(*failure, QStringLiteral("PlayerLocalDataSource.cachePlayerStats"), key);
        throw CacheException(QStringLiteral("Failed to cache player stats"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> PlayerLocalDataSourceImpl::getCachedPlayerStats(
    QString steamId)
{
    const QString key = cacheKey(steamId);
    QString failure;
    try {
        std::optional<QString> text = m_store->read(key);
        // No entry and an empty one are ordinary misses, returned without a report.
        if (!text || text->isEmpty())
            co_return {};
        // The text is moved into the worker's closure, which avoids copying it and leaves the
        // worker independent of this coroutine's locals.
        QFuture<PlayerStatsDecodeResult> decoding
            = QtConcurrent::run([cached = std::move(*text)] { return decodePlayerStats(cached.toUtf8()); });
        const PlayerStatsDecodeResult decoded = co_await decoding;
        if (decoded.ok())
            co_return decoded.document;
        failure = decoded.formatError ? decoded.formatError->message : decoded.typeError;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Reached only after a failed decoding or an exception; hits and misses have returned above.
    reportCacheError(failure, QStringLiteral("PlayerLocalDataSource.getCachedPlayerStats"), key);
    co_return {};
}

} // namespace quorvalis
