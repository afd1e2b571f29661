#pragma once

// The decisions of the two goal-setting modes, kept apart from their views:
// which roles the suggested mode picks and what it asks the provider for,
// how the custom mode's role grid is built and picked, and how the mode
// chips answer keys and the tour.

#include "data/models/player_stats/player_stats_models.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvalis {

// ---- suggested goal setting ----

struct SuggestedRole
{
    QString key;
    int position = 0;
    double percentage = 0.0;
    std::vector<RoleHeroStatsModel> heroes;
};

// The roles the distribution holds, most played first; equal shares keep
// the order carry, mid, offlane, soft support, hard support. At most two.
QList<SuggestedRole> topTwoRolesByPercentage(const RoleDistributionModel &distribution);

// What the suggested mode knows when it decides what to fetch.
struct SuggestedFetchInputs
{
    // Absent without player statistics.
    std::optional<RoleDistributionModel> distribution;
    std::optional<qint64> rank;
    // Positions whose meta the provider holds.
    QSet<int> metaHeld;
    // Role keys with areas to focus, none when the provider holds no answer.
    std::optional<QSet<QString>> areasHeld;
    QString lastSignature;
};

struct SuggestedFetchRequests
{
    // Meta to fetch, by position, with `rank`.
    QList<int> metaPositions;
    std::optional<qint64> rank;
    // Areas to focus to ask for, in ranking order; none asks nothing.
    std::optional<QStringList> areasFor;
    // The signature to remember (the last one when unchanged).
    QString signature;

    bool isEmpty() const { return metaPositions.isEmpty() && !areasFor; }
};

SuggestedFetchRequests suggestedFetchRequests(const SuggestedFetchInputs &inputs);

// Card titles and icons of the five roles; an unknown key has neither.
QString roleCardTitle(const QString &roleKey);
QString roleIconPath(const QString &roleKey);
// 1 to 5; 0 for an unknown key.
int rolePosition(const QString &roleKey);

// The locked preview's focus areas, in order.
const QStringList &lockedPreviewFocusAreas();

// ---- custom goal setting ----

class InvalidRoleIndexError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr int kRoleGridSize = 5;
inline constexpr int kMaxPickedRoles = 2;

// Grid order carry, offlane, mid, soft support, hard support; throw
// InvalidRoleIndexError "Invalid role index: <index>" outside 0..4.
int mapUiIndexToApiPosition(int index);
QString mapUiIndexToRoleKey(int index);

struct RoleModel
{
    QString displayName;
    QString roleKey;
    QString iconPath;
    qint64 winRate = 0;
    qint64 games = 0;
    std::vector<RoleHeroStatsModel> heroes;
};

// Always the five boxes; a role the distribution lacks has 0 games and 0 %.
QList<RoleModel> buildRoleListFromDistribution(const std::optional<RoleDistributionModel> &distribution);
// "34G  52%".
QString roleBoxStats(const RoleModel &role);
// The display name with its first letter upper-cased.
QString capitalizedRoleName(const QString &name);

struct RolePickChange
{
    QList<int> picks;
    // Indexes picked by this toggle (whose meta is fetched).
    QList<int> added;
};

// Unpicks a picked index; otherwise picks it, dropping the oldest pick when
// two are picked already.
RolePickChange toggleRolePick(const QList<int> &picks, int index);

// ---- mode chips ----

// The mode a tour stop needs: 0 at stops 8 and 9, 1 at 10 to 13, none else.
std::optional<int> goalTabForTourStop(int stop);
// "tab_sgset_gsetting" or "tab_cgset_gsetting".
QString goalTabEvent(int index);

} // namespace quorvalis
