#include "presentation/providers/goal_setting_provider.h"

#include "core/services/coach/coach_player_registration.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalSetting, "quorvalis.goalsetting")
}

namespace {
QCoro::Task<> clearCoachPlayer(CoachPlayerRegistration *registration)
{
    co_await registration->clearCoachPlayer();
}
} // namespace

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    const QString previous = AuthScopedProvider::steamId();
    AuthScopedProvider::updateAuth(token, steamId);
    CoachPlayerRegistration *registration = CoachPlayerRegistration::instance();
    if (steamId == previous || !registration)
        return;
    registration->forgetUserSettings();
    if (!previous.isEmpty())
        runDetached(clearCoachPlayer(registration), QStringLiteral("clear_player"));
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
