#pragma once

// The stored first page of each player's match history: "cache_box" entry
// "game_analysis_<steam id>" holding the page's JSON text, written and read
// back on a worker. The entry never expires; the next good first-page fetch
// overwrites it.

#include "data/models/game_analysis/game_analysis_models.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class StorageService;

class GameAnalysisLocalDataSource
{
public:
    virtual ~GameAnalysisLocalDataSource() = default;
    // Throws CacheException (already reported) when the store refuses it.
    virtual QCoro::Task<> cacheGameAnalysis(QString steamId, std::shared_ptr<const GameAnalysisResponseModel> page) = 0;
    // Null for no entry, an empty one and one that no longer reads (reported,
    // kept in the store). Never throws.
    virtual QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> getCachedGameAnalysis(QString steamId) = 0;
};

class GameAnalysisLocalDataSourceImpl final : public GameAnalysisLocalDataSource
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

    explicit GameAnalysisLocalDataSourceImpl(Store store);

    // "game_analysis_<steam id>", of the trimmed id.
    static QString cacheKey(const QString &steamId);

    QCoro::Task<> cacheGameAnalysis(QString steamId, std::shared_ptr<const GameAnalysisResponseModel> page) override;
    QCoro::Task<std::shared_ptr<const GameAnalysisResponseModel>> getCachedGameAnalysis(QString steamId) override;

private:
    std::shared_ptr<const Store> m_store;
};

} // namespace quorvalis
