#pragma once

// Fetches the static shared-data index and the files it points to, with
// ordinary HTTP caching: ETag and If-None-Match, Cache-Control lifetimes, up
// to 256 files in memory, every file on disk, one request shared by
// concurrent callers of the same file, large bodies decoded off the UI
// thread. No identity headers and no retries: callers fall back to the older
// backend endpoints when anything here fails.

#include "core/network/http_client.h"
#include "core/network/perf_interceptor.h"
#include "core/network/static_data/static_data_disk_cache.h"
#include "core/network/static_data/static_data_exception.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <memory>

namespace quorvalis {

// The index document as a map of its entries.
using StaticDataPointer = Json;

class StaticDataClient : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPointerLifetime { 300 };
    static constexpr std::chrono::seconds kFileLifetime { 3600 };
    static constexpr int kMemoryLimit = 256;
    static constexpr qsizetype kBackgroundDecodeChars = 102'400;
    static constexpr std::chrono::seconds kConnectTimeout { 10 };
    static constexpr std::chrono::seconds kReceiveTimeout { 20 };
    static inline const QString kDiskKeyPrefix = QStringLiteral("static_data:");

    struct Entry
    {
        QString url;
        Json body;
        std::optional<QString> etag;
        QDateTime expiresAt;
        qint64 size = 0;
    };

    StaticDataClient(QString indexUrl, std::shared_ptr<StaticDataDiskCache> disk, Clock &clock = Clock::system(),
        OperationRecorder recorder = {}, QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~StaticDataClient() override;

    const QString &indexUrl() const { return m_indexUrl; }

    // The document, or none when the server has no such file (404).
    // Throws StaticDataException.
    QCoro::Task<std::optional<Json>> getJson(const QString &url, const QString &cacheKey);
    // The parsed index, fetched when needed. Throws StaticDataException.
    QCoro::Task<StaticDataPointer> pointer();

    // Texts of 102,400 characters or more are decoded on a worker. Throws
    // StaticDataFormatError.
    static QCoro::Task<Json> decodeStaticJson(QString text);
    static std::chrono::seconds cacheLifetime(const std::optional<QString> &header, std::chrono::seconds fallback);
    // Throws StaticDataFormatError.
    static StaticDataPointer parseSharedDataIndex(const Json &index);

    static QCoro::Task<QString> encodeEntry(Entry entry);
    static QCoro::Task<std::optional<Entry>> decodeEntry(QString text);

    int memoryCount() const { return int(m_memory.size()); }
    bool inMemory(const QString &url) const { return m_memory.contains(url); }

    // One fetch that several callers await together.
    class Pending;

private:
    QCoro::Task<std::optional<Json>> fetchFile(QString url, QString cacheKey, std::optional<Entry> memory);
    QCoro::Task<std::optional<Entry>> fetch(QString url, std::chrono::seconds lifetime, std::optional<Entry> previous);
    QCoro::Task<StaticDataPointer> refreshPointer();
    void remember(const Entry &entry);
    bool isFresh(const Entry &entry) const;

    QString m_indexUrl;
    std::shared_ptr<StaticDataDiskCache> m_disk;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    QHash<QString, Entry> m_memory;
    QStringList m_order; // least recently used first
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
    std::optional<Entry> m_pointerEntry;
    std::optional<StaticDataPointer> m_pointer;
    std::shared_ptr<Pending> m_pointerInFlight;
};

} // namespace quorvalis
