#pragma once

// The history repository over the backend and the stored first page:
// offline answers the stored page without asking; a fresh first page is
// stored before it is answered (and answered even when the store refuses
// it, the refusal reported); a not-found, invalid id or refused token never
// falls back to the stored page.

#include "core/network/network_info.h"
#include "data/datasources/local/game_analysis_local_datasource.h"
#include "data/datasources/remote/game_analysis_remote_datasource.h"
#include "data/repositories/game_analysis_repository.h"

#include <memory>

namespace quorvalis {

class GameAnalysisRepositoryImpl final : public GameAnalysisRepository
{
public:
    GameAnalysisRepositoryImpl(std::shared_ptr<GameAnalysisRemoteDataSource> remote,
        std::shared_ptr<GameAnalysisLocalDataSource> local, NetworkInfo networkInfo = NetworkInfo());

    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString steamId) override;
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString steamId) override;
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString steamId, qint64 limit, qint64 offset) override;

private:
    enum class Fallback { storedPage, none };
    QCoro::Task<GameAnalysisResult> fetch(
        QString steamId, qint64 offset, bool store, Fallback fallback, QString reason);

    std::shared_ptr<GameAnalysisRemoteDataSource> m_remote;
    std::shared_ptr<GameAnalysisLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
};

} // namespace quorvalis
