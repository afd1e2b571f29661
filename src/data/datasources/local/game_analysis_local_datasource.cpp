/*
 * Stores a player's first analysis page as JSON text and reads it back, with encoding and decoding
 * done away from the calling thread. Both directions go through a Store of two functions, and only
 * Store::over ties them to the storage service. A failed write is reported and thrown on; a failed
 * read is reported and then looks like an empty cache.
 */
#include "data/datasources/local/game_analysis_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

void reportCacheError(const QString &error, const QString &where, const QString &key)
{
    SentryService::instance().setCustomKey(QStringLiteral("cache_key"), key);
    ErrorLogger::logError(error, StorageService::storageErrorReason(where));
    ErrorLogger::logCacheError(error, key, QString());
}

} // namespace

GameAnalysisLocalDataSourceImpl::Store GameAnalysisLocalDataSourceImpl::Store::over(StorageService &storage)
{
    // A first page is tens of kilobytes: the plain write is enough.
    return { [&storage](const QString &key) { return storage.getCachedString(key); },
        [&storage](QString key, QString text) { return storage.cacheString(key, text); } };
}

GameAnalysisLocalDataSourceImpl::GameAnalysisLocalDataSourceImpl(Store store)
    : m_store(std::make_shared<const Store>(std::move(store)))
{ }

QString GameAnalysisLocalDataSourceImpl::cacheKey(const QString &steamId)
{
    return QStringLiteral("game_analysis_") + steamId.trimmed();
}

QCoro::Task<> GameAnalysisLocalDataSourceImpl::cacheGameAnalysis(
    QString steamId, std::shared_ptr<const GameAnalysisResponseModel> page)
{
    const QString key = cacheKey(steamId);
    // This copy in the coroutine frame keeps the write function alive across the awaits, even if
    // this object is destroyed meanwhile.
    const std::shared_ptr<const Store> store = m_store;
    std::optional<QString> failure;
    try {
        // A null page takes the same route as a refused write: a report, then a CacheException.
        if (!page)
            throw std::invalid_argument("no page to cache");
        // The lambda holds its own shared_ptr, so the page lives until the worker has serialized
        // it.
        QFuture<QString> writing = QtConcurrent::run([page] { return QString::fromUtf8(page->toJsonString()); });
        QString text = co_await writing;
        co_await store->write(key, std::move(text));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        reportCacheError(*failure, QStringLiteral("GameAnalysisLocalDataSource.cacheGameAnalysis"), key);
        throw CacheException(QStringLiteral("Failed to cache game analysis"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> GameAnalysisLocalDataSourceImpl::getCachedGameAnalysis(
    QString steamId)
{
    const QString key = cacheKey(steamId);
    QString failure;
    try {
        // m_store is used only before the await, so no copy of the pointer is needed here. A
        // missing or empty entry is an ordinary miss and is not reported.
        std::optional<QString> text = m_store->read(key);
        if (!text || text->isEmpty())
            co_return {};
        QFuture<GameAnalysisDecodeResult> decoding = decodeGameAnalysisPageInBackground(text->toUtf8());
        const GameAnalysisDecodeResult decoded = co_await decoding;
        if (decoded.ok())
            co_return decoded.document;
        // A failed decode brings a format error or a type error text. It leaves the try block
        // normally and joins the exceptions at the report below.
        failure = decoded.formatError ? decoded.formatError->message : decoded.typeError;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    reportCacheError(failure, QStringLiteral("GameAnalysisLocalDataSource.getCachedGameAnalysis"), key);
    co_return {};
}

} // namespace quorvalis
