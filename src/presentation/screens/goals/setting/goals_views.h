#pragma once

// What the goal-setting views made by QML read and call: the providers, the
// tour, analytics and the try-next file loader. Start-up installs them once;
// tests hand their own to each controller.

#include "core/network/static_data/shared_data_models.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

class GoalSettingProvider;
class PerformanceProvider;
class ProfileProvider;
class TourProvider;

struct GoalsViewsCollaborators
{
    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;
    using TryNextLoader = std::function<QCoro::Task<SimilarHeroesFile>(QString role)>;

    QPointer<GoalSettingProvider> goalSetting;
    QPointer<PerformanceProvider> performance;
    QPointer<ProfileProvider> profile;
    QPointer<TourProvider> tour;
    // Nothing is logged when unset.
    LogEvent logEvent;
    // The player's statistics; the performance provider's when unset (its
    // `changed` is followed either way).
    std::function<std::shared_ptr<const PlayerStatsResponseModel>()> playerStats;
    // The role's similar-heroes file; the static shared data when unset.
    TryNextLoader tryNextLoader;

    static const GoalsViewsCollaborators &installed();
    static void install(GoalsViewsCollaborators collaborators);

    void log(const QString &name, const QVariantMap &parameters = {}) const
    {
        if (logEvent)
            logEvent(name, parameters);
    }
};

// Hero statistics as the views pass them on: [{heroId, gamesPlayed, winRate}].
QVariantList heroStatsToVariant(const std::vector<RoleHeroStatsModel> &heroes);
std::vector<RoleHeroStatsModel> heroStatsFromVariant(const QVariantList &heroes);

// The player's statistics, none before they load.
std::shared_ptr<const PlayerStatsResponseModel> goalsPlayerStats(const GoalsViewsCollaborators &c);

struct GoalCardInputs
{
    QString roleKey;
    QString title;
    QString iconPath;
    int position = 0;
    std::vector<RoleHeroStatsModel> heroes;
    // Leaves out the focus areas the provider holds (the locked preview).
    std::optional<QStringList> fixedFocusAreas;
    bool fixedTotals = false;
    QString comfortAnchor;
    QString metaAnchor;
    QString areasAnchor;
};

// One goal card's data as the card view takes it, from the providers:
// {roleKey, title, iconPath, heroes, metaLoaded, metaByRole (role key to hero
// ids as text), focusAreas,
// areasLoading, totalMatchesAvailable, comfortAnchor, metaAnchor, areasAnchor}.
QVariantMap goalCardData(const GoalsViewsCollaborators &c, const GoalCardInputs &inputs);

} // namespace quorvalis
