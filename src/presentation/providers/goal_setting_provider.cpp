#include "presentation/providers/goal_setting_provider.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalSetting, "quorvalis.goalsetting")
}

void GoalSettingProvider::clearPendingNavigation()
{
    m_hasPendingNavigation = false;
    Q_EMIT changed();
}

void GoalSettingProvider::setBackendReady(bool ready)
{
    if (ready == m_isBackendReady)
        return;
    m_isBackendReady = ready;
    Q_EMIT changed();
}

void GoalSettingProvider::setDownload(double progress, const QString &status)
{
    if (progress == m_downloadProgress && status == m_downloadStatus)
        return;
    m_downloadProgress = progress;
    m_downloadStatus = status;
    Q_EMIT changed();
}

void GoalSettingProvider::setBackendStatus(const QString &status)
{
    if (status == m_backendStatus)
        return;
    m_backendStatus = status;
    Q_EMIT changed();
}

QCoro::Task<> GoalSettingProvider::stopBackend()
{
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Stopping backend...";
    // No coach supervisor yet: there is no coach process to stop.
    co_return;
}

} // namespace quorvalis
