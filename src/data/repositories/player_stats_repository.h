#pragma once

// The signed-in player's performance profile: the fresh one when the backend
// gives it, the stored copy when the backend or the connection fails (never
// for a refused id, token or player). Never throws.

#include "core/errors/failure.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quorvalis {

struct PlayerStatsResult
{
    // Exactly one of `data` and `failure` is set.
    std::shared_ptr<const PlayerStatsResponseModel> data;
    std::shared_ptr<const Failure> failure;
    // `data` is the stored copy, not a fresh answer.
    bool fromCache = false;
};

class PlayerStatsRepository
{
public:
    static constexpr int kDefaultMatchLimit = 20;

    virtual ~PlayerStatsRepository() = default;
    virtual QCoro::Task<PlayerStatsResult> getPlayerStats(QString steamId, int matchLimit = kDefaultMatchLimit) = 0;
    // The stored copy, or null.
    virtual QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString steamId) = 0;
};

} // namespace quorvalis
