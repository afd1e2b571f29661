#pragma once

// The analysis repository over the backend and the stored copies: offline
// with a copy answers the copy without asking; a fresh document is stored
// before it is answered (and answered even when the store refuses it); a
// failure falls back to the copy when there is one.

#include "core/network/network_info.h"
#include "data/datasources/local/pga_local_datasource.h"
#include "data/datasources/remote/pga_remote_datasource.h"
#include "data/repositories/pga_detail_repository.h"

#include <memory>

namespace quorvalis {

class PGADetailRepositoryImpl final : public PGADetailRepository
{
public:
    PGADetailRepositoryImpl(std::shared_ptr<PGARemoteDataSource> remote, std::shared_ptr<PGALocalDataSource> local,
        NetworkInfo networkInfo = NetworkInfo());

    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString steamId) override;

private:
    std::shared_ptr<PGARemoteDataSource> m_remote;
    std::shared_ptr<PGALocalDataSource> m_local;
    NetworkInfo m_networkInfo;
};

} // namespace quorvalis
