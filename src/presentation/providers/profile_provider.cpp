#include "presentation/providers/profile_provider.h"

#include "presentation/providers/performance_provider.h"

namespace quorvalis {

ProfileProvider::ProfileProvider(PerformanceProvider *performance, QObject *parent)
    : QObject(parent), m_performance(performance)
{ }

void ProfileProvider::updateAuth(const QString &token, bool isSignedIn, const QString &steamId)
{
    m_token = token;
    m_isSignedIn = isSignedIn;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
