#include "presentation/providers/performance_provider.h"

namespace quorvalis {

void PerformanceProvider::updateAuth(const QString &token, bool isNewAccount, const QString &steamId)
{
    if (m_updated && token == m_token && isNewAccount == m_isNewAccount && steamId == m_steamId)
        return;
    m_updated = true;
    m_token = token;
    m_isNewAccount = isNewAccount;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
