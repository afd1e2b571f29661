#pragma once

// The profile repository over the backend and the stored copy: the copy is
// read first; offline it answers without asking; a fresh profile is stored
// before it is answered (and answered even when the store refuses it); a
// failed fetch falls back to the copy unless the backend refused the id, the
// token or the player.

#include "core/network/network_info.h"
#include "data/datasources/local/player_local_datasource.h"
#include "data/datasources/remote/player_stats_remote_datasource.h"
#include "data/repositories/player_stats_repository.h"

#include <memory>

namespace quorvalis {

class PlayerStatsRepositoryImpl final : public PlayerStatsRepository
{
public:
    PlayerStatsRepositoryImpl(std::shared_ptr<PlayerStatsRemoteDataSource> remote,
        std::shared_ptr<PlayerLocalDataSource> local, NetworkInfo networkInfo = NetworkInfo());

    QCoro::Task<PlayerStatsResult> getPlayerStats(QString steamId, int matchLimit = kDefaultMatchLimit) override;
    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString steamId) override;

private:
    std::shared_ptr<PlayerStatsRemoteDataSource> m_remote;
    std::shared_ptr<PlayerLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
};

} // namespace quorvalis
