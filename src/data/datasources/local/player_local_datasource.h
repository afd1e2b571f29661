#pragma once

// The stored copy of each player's profile: "cache_box" entry
// "player_ai_performance_summary_<steam id>" holding the profile's cache
// form, written and read back on a worker. The entry never expires; the next
// good fetch overwrites it.

#include "data/datasources/local/pga_local_datasource.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quorvalis {

class PlayerLocalDataSource
{
public:
    virtual ~PlayerLocalDataSource() = default;
    // Throws CacheException (already reported) when the store refuses it.
    virtual QCoro::Task<> cachePlayerStats(QString steamId, std::shared_ptr<const PlayerStatsResponseModel> profile)
        = 0;
    // Null for no entry and for one that no longer reads (reported, kept in
    // the store). Never throws.
    virtual QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString steamId) = 0;
};

class PlayerLocalDataSourceImpl final : public PlayerLocalDataSource
{
public:
    // The same two "cache_box" operations the analysis copies are kept with.
    using Store = PGALocalDataSourceImpl::Store;

    explicit PlayerLocalDataSourceImpl(Store store);

    // "player_ai_performance_summary_" and the trimmed Steam id (the name
    // stayed when the entry came to hold the whole profile).
    static QString cacheKey(const QString &steamId);

    QCoro::Task<> cachePlayerStats(QString steamId, std::shared_ptr<const PlayerStatsResponseModel> profile) override;
    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString steamId) override;

private:
    std::shared_ptr<const Store> m_store;
};

} // namespace quorvalis
