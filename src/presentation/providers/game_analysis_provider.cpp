#include "presentation/providers/game_analysis_provider.h"

namespace quorvalis {

void GameAnalysisProvider::updateAuth(const QString &token, const QString &steamId)
{
    m_token = token;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

QCoro::Task<> GameAnalysisProvider::silentRefresh()
{
    co_return;
}

} // namespace quorvalis
