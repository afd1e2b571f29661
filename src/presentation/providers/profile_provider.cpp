#include "presentation/providers/profile_provider.h"

#include "presentation/providers/performance_provider.h"

namespace quorvalis {

ProfileProvider::ProfileProvider(PerformanceProvider *performance, QObject *parent)
    : QObject(parent), m_performance(performance)
{
    if (performance)
        connect(performance, &PerformanceProvider::changed, this, &ProfileProvider::changed);
}

std::optional<QString> ProfileProvider::profileImage() const
{
    if (!m_performance || !m_performance->profile())
        return std::nullopt;
    return m_performance->profile()->photoUrl;
}

void ProfileProvider::setCheckState(bool loading, std::optional<QString> failure)
{
    if (loading == m_isLoading && failure == m_failure)
        return;
    m_isLoading = loading;
    m_failure = std::move(failure);
    Q_EMIT changed();
}

void ProfileProvider::reset()
{
    ++m_generation;
    m_isLoading = false;
    m_failure.reset();
    m_token.clear();
    m_isSignedIn = false;
    m_steamId.clear();
    Q_EMIT changed();
}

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
