#include "presentation/providers/goal_setting_provider.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalSetting, "quorvalis.goalsetting")
}

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    m_token = token;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

void GoalSettingProvider::clearPendingNavigation()
{
    m_hasPendingNavigation = false;
    Q_EMIT changed();
}

QCoro::Task<> GoalSettingProvider::stopBackend()
{
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Stopping backend...";
    // No coach supervisor yet: there is no coach process to stop.
    co_return;
}

} // namespace quorvalis
