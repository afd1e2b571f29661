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

void PerformanceProvider::setProfile(std::optional<PlayerSummary> profile)
{
    if (profile == m_profile)
        return;
    m_profile = std::move(profile);
    Q_EMIT changed();
}

void PerformanceProvider::reset()
{
    m_profile.reset();
    m_token.clear();
    m_steamId.clear();
    m_isNewAccount = false;
    m_updated = false;
    Q_EMIT changed();
}

} // namespace quorvalis
