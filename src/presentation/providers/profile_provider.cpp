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

void ProfileProvider::setCheckResult(bool hasChecked, bool hasError, std::optional<int> status)
{
    if (hasChecked == m_hasChecked && hasError == m_hasError && status == m_status)
        return;
    m_hasChecked = hasChecked;
    m_hasError = hasError;
    m_status = status;
    Q_EMIT changed();
}

void ProfileProvider::isProfilePublic()
{ }

} // namespace quorvalis
