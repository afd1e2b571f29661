#pragma once

// The stored copy of each fetched analysis: "cache_box" entry
// "pga_details_<steam id>_<match id>" holding the document's JSON text,
// written and read back on a worker. Entries never expire; the next good
// fetch overwrites one.

#include "data/models/pga_detailed/pga_details_model.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class StorageService;

class PGALocalDataSource
{
public:
    virtual ~PGALocalDataSource() = default;
    // Throws CacheException (already reported) when the store refuses it.
    virtual QCoro::Task<> cachePGADetails(
        QString matchId, std::shared_ptr<const PGADetailsModel> document, QString steamId)
        = 0;
    // Null for no entry and for one that no longer reads (reported, kept in
    // the store). Never throws.
    virtual QCoro::Task<std::shared_ptr<const PGADetailsModel>> getCachedPGADetails(QString matchId, QString steamId)
        = 0;
};

class PGALocalDataSourceImpl final : public PGALocalDataSource
{
public:
    // The "cache_box" operations this source uses; either may throw.
    struct Store
    {
        std::function<std::optional<QString>(const QString &key)> read;
        std::function<QCoro::Task<>(QString key, QString text)> write;

        // The store must outlive the source and its calls.
        static Store over(StorageService &storage);
    };

    explicit PGALocalDataSourceImpl(Store store);

    // "pga_details_<steam id>_<match id>", of the trimmed ids, as the path of
    // the request names them.
    static QString cacheKey(const QString &matchId, const QString &steamId);

    QCoro::Task<> cachePGADetails(
        QString matchId, std::shared_ptr<const PGADetailsModel> document, QString steamId) override;
    QCoro::Task<std::shared_ptr<const PGADetailsModel>> getCachedPGADetails(QString matchId, QString steamId) override;

private:
    std::shared_ptr<const Store> m_store;
};

} // namespace quorvalis
