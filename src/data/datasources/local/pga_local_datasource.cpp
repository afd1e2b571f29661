/*
 * Turns an analysis document into JSON text for the string store and back again, with the
 * conversions running on worker threads. A write goes from key to serialising to the store, a read
 * from key to the stored text to decoding. Both gather an error as text inside their try block and
 * report it after that block; the write then throws, while the read gives null. The store
 * operations sit behind a shared pointer that a running write holds a share of.
 */
#include "data/datasources/local/pga_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "data/models/pga_detailed/pga_document_reader.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

// The two custom keys are set before logError, so the match and the entry are already in place
// when the error is recorded.
void reportCacheError(const QString &error, const QString &where, const QString &matchId, const QString &key)
{
    SentryService &sentry = SentryService::instance();
    sentry.setCustomKey(QStringLiteral("match_id"), matchId);
    sentry.setCustomKey(QStringLiteral("cache_key"), key);
    ErrorLogger::logError(error, StorageService::storageErrorReason(where));
    ErrorLogger::logCacheError(error, key, QString());
}

} // namespace

PGALocalDataSourceImpl::Store PGALocalDataSourceImpl::Store::over(StorageService &storage)
{
    return { [&storage](const QString &key) { return storage.getCachedString(key); },
        [&storage](QString key, QString text) { return storage.cacheLargeString(key, text); } };
}

PGALocalDataSourceImpl::PGALocalDataSourceImpl(Store store) : m_store(std::make_shared<const Store>(std::move(store)))
{ }

QString PGALocalDataSourceImpl::cacheKey(const QString &matchId, const QString &steamId)
{
    // Both sides build their key here, so a write and a read meet whatever blanks surround the
    // ids: " 76 " and "9 " give "pga_details_76_9".
    return QStringLiteral("pga_details_") + steamId.trimmed() + u'_' + matchId.trimmed();
}

QCoro::Task<> PGALocalDataSourceImpl::cachePGADetails(
    QString matchId, std::shared_ptr<const PGADetailsModel> document, QString steamId)
{
    const QString key = cacheKey(matchId, steamId);
    // The store is used after a suspension, when this object may be gone, so the coroutine holds
    // its own share. The read touches m_store only before it suspends.
    const std::shared_ptr<const Store> store = m_store;
    // An optional, not a plain string, so an exception with an empty text still counts as a
    // failure.
    std::optional<QString> failure;
    try {
        // Thrown inside the try block, so a null document is reported and reaches the caller as
        // CacheException, like a refused write.
        if (!document)
            throw std::invalid_argument("no document to cache");
        // A document of megabytes is written out off the UI thread.
        // (Started apart from the co_await: this compiler destroys the
        // temporaries of a co_await expression twice.)
        QFuture<QString> writing
            = QtConcurrent::run([document] { return QString::fromUtf8(toCompactJson(document->toJson())); });
        QString text = co_await writing;
        co_await store->write(key, std::move(text));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        reportCacheError(*failure, QStringLiteral("PGALocalDataSource.cachePGADetails"), matchId.trimmed(), key);
        throw CacheException(QStringLiteral("Failed to cache PGA details"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

QCoro::Task<std::shared_ptr<const PGADetailsModel>> PGALocalDataSourceImpl::getCachedPGADetails(
    QString matchId, QString steamId)
{
    const QString key = cacheKey(matchId, steamId);
    QString failure;
    try {
        std::optional<QString> text = m_store->read(key);
        // An empty text counts as no entry and is not reported.
        if (!text || text->isEmpty())
            co_return {};
        QFuture<PGADecodeResult> decoding
            = QtConcurrent::run([cached = std::move(*text)] { return decodePGADetails(cached.toUtf8()); });
        const PGADecodeResult decoded = co_await decoding;
        if (decoded.ok())
            co_return decoded.document;
        // Decoding failures come back as values: formatError's message is taken when there is one,
        // the type error otherwise.
        failure = decoded.formatError ? decoded.formatError->message : decoded.typeError;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    reportCacheError(failure, QStringLiteral("PGALocalDataSource.getCachedPGADetails"), matchId.trimmed(), key);
    co_return {};
}

} // namespace quorvalis
