#include "presentation/screens/performance/performance_screen_controller.h"

#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QTimer>

namespace quorvalis {

namespace {

PerformanceScreenController::Collaborators &installed()
{
    static PerformanceScreenController::Collaborators collaborators;
    return collaborators;
}

} // namespace

void loadPerformanceProfile(PerformanceProvider &provider, GoalSettingProvider *goalSetting, bool always)
{
    const QString steamId = provider.steamId();
    if (always || provider.needsRefresh(steamId))
        runDetached(provider.loadPlayerStats(steamId), QStringLiteral("profile load"));
    // The profile held now, not the one being loaded: the goal-setting page
    // should not wait for the network to know the player's rank.
    const std::shared_ptr<const PlayerStatsResponseModel> held = provider.playerStats();
    if (!held || !goalSetting)
        return;
    if (const std::optional<QString> rank = RankIconHelper::getRankName(QString::number(held->rankInfo)))
        goalSetting->updatePlayerRank(*rank);
}

PerformanceScreenController::PerformanceScreenController(QObject *parent)
    : PerformanceScreenController(installed(), parent)
{ }

PerformanceScreenController::PerformanceScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{ }

PerformanceScreenController::~PerformanceScreenController()
{
    disconnect(m_authWait);
}

void PerformanceScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void PerformanceScreenController::componentComplete()
{
    // After the tab's first frame, so that opening it never waits on the
    // load's start.
    QTimer::singleShot(0, this, [this] {
        if (m_collaborators.provider && m_collaborators.provider->steamId().isEmpty())
            waitForCredentials();
        else
            load();
    });
}

void PerformanceScreenController::load()
{
    if (PerformanceProvider *provider = m_collaborators.provider)
        loadPerformanceProfile(*provider, m_collaborators.goalSetting, false);
}

void PerformanceScreenController::waitForCredentials()
{
    // Shown before the session was restored: the account arrives by
    // updateAuth, and the tab loads then, once.
    m_authWait = connect(m_collaborators.provider, &PerformanceProvider::authUpdated, this, [this] {
        if (m_collaborators.provider->steamId().isEmpty())
            return;
        disconnect(m_authWait);
        load();
    });
}

} // namespace quorvalis
