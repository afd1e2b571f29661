/*
 * Decides which roles the suggested goal mode shows and fetches data for, and builds and edits the
 * custom mode's role grid, with functions that keep no state between calls. One constant role
 * table supplies keys, positions, titles and icons, so ranking, lookups and grid agree on them.
 * The caller hands the returned signature or pick list back in on the next call, which is how an
 * unchanged ranking or a full pick list is noticed.
 */
#include "presentation/screens/goals/setting/goal_setting_rules.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

struct RoleRow
{
    const char *key;
    int position;
    const char *title;
    const char *icon;
};

// Row order matters twice: it breaks ties in the ranking, and kGridRows refers to rows by index.
// Moving a row without changing kGridRows would put the wrong role in a grid box.
constexpr RoleRow kRoles[] = {
    { "carry", 1, "Carry suggestions", "assets/icons/Carry.svg" },
    { "mid", 2, "Mid suggestions", "assets/icons/mid-white.svg" },
    { "offlane", 3, "Offlane suggestions", "assets/icons/offlane-white.svg" },
    { "soft_support", 4, "Soft support suggestions", "assets/icons/soft-icon.svg" },
    { "hard_support", 5, "Hard support suggestions", "assets/icons/hard-support.svg" },
};

// The grid's order, by role table row.
constexpr int kGridRows[kRoleGridSize] = { 0, 2, 1, 3, 4 };
// Runs parallel to kGridRows: box 1 is row 2, the offlane row, so its name here must be offlane
// too.
constexpr const char *kGridNames[kRoleGridSize] = { "carry", "offlane", "mid", "soft support", "hard support" };

const RoleRow *roleRow(const QString &key)
{
    for (const RoleRow &row : kRoles) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

// Returns a reference into the distribution, which must therefore outlive its use. Positions other
// than 1 to 4 fall to hard support; the callers here pass only table positions.
const std::optional<RoleStatsModel> &roleStats(const RoleDistributionModel &distribution, int position)
{
    switch (position) {
    case 1:
        return distribution.carry;
    case 2:
        return distribution.mid;
    case 3:
        return distribution.offlane;
    case 4:
        return distribution.softSupport;
    default:
        return distribution.hardSupport;
    }
}

void checkIndex(int index)
{
    if (index < 0 || index >= kRoleGridSize)
        throw InvalidRoleIndexError("Invalid role index: " + std::to_string(index));
}

} // namespace

QList<SuggestedRole> topTwoRolesByPercentage(const RoleDistributionModel &distribution)
{
    QList<SuggestedRole> roles;
    for (const RoleRow &row : kRoles) {
        if (const std::optional<RoleStatsModel> &stats = roleStats(distribution, row.position))
            roles.append({ QLatin1String(row.key), row.position, stats->percentage, stats->heroes });
    }
    // Stability is what keeps table order for equal shares: with carry 30, mid 30 and offlane 40
    // the result is offlane, then carry.
    std::stable_sort(roles.begin(), roles.end(),
        [](const SuggestedRole &a, const SuggestedRole &b) { return a.percentage > b.percentage; });
    if (roles.size() > 2)
        roles.resize(2);
    return roles;
}

SuggestedFetchRequests suggestedFetchRequests(const SuggestedFetchInputs &inputs)
{
    SuggestedFetchRequests requests;
    requests.rank = inputs.rank;
    requests.signature = inputs.lastSignature;
    const QList<SuggestedRole> top
        = inputs.distribution ? topTwoRolesByPercentage(*inputs.distribution) : QList<SuggestedRole>();
    // Without ranked roles the fetch falls back to meta for positions 1 and 2, asks for no areas
    // and leaves the remembered signature as it was.
    if (top.isEmpty()) {
        for (const int position : { 1, 2 }) {
            if (!inputs.metaHeld.contains(position))
                requests.metaPositions << position;
        }
        return requests;
    }
    QStringList keys;
    for (const SuggestedRole &role : top)
        keys << role.key;
    // Order is part of the signature, so "carry|mid" turning into "mid|carry" counts as a change.
    const QString signature = keys.join(u'|');
    const bool areasComplete = inputs.areasHeld
        && std::all_of(keys.cbegin(), keys.cend(), [&](const QString &key) { return inputs.areasHeld->contains(key); });
    // An unchanged ranking alone isn't enough: if a role's areas are missing, or no answer is
    // held, the areas are asked for again. When both conditions hold, meta isn't requested either.
    if (signature == inputs.lastSignature && areasComplete)
        return requests;
    requests.signature = signature;
    for (const SuggestedRole &role : top) {
        if (!inputs.metaHeld.contains(role.position))
            requests.metaPositions << role.position;
    }
    requests.areasFor = keys;
    return requests;
}

QString roleCardTitle(const QString &roleKey)
{
    const RoleRow *row = roleRow(roleKey);
    return row ? QLatin1String(row->title) : QString();
}

QString roleIconPath(const QString &roleKey)
{
    const RoleRow *row = roleRow(roleKey);
    return row ? QLatin1String(row->icon) : QString();
}

int rolePosition(const QString &roleKey)
{
    const RoleRow *row = roleRow(roleKey);
    return row ? row->position : 0;
}

const QStringList &lockedPreviewFocusAreas()
{
    static const QStringList areas { QStringLiteral("Last-hit consistency in lane"),
        QStringLiteral("Hit Tier-1 tower timing by 10:00"), QStringLiteral("Stack camps when ahead of curve"),
        QStringLiteral("Group with team after first item") };
    return areas;
}

// Index 1 reads table row 2 and gives position 3. The check must come first, since the array
// access itself has no bounds check.
int mapUiIndexToApiPosition(int index)
{
    checkIndex(index);
    return kRoles[kGridRows[index]].position;
}

QString mapUiIndexToRoleKey(int index)
{
    checkIndex(index);
    return QLatin1String(kRoles[kGridRows[index]].key);
}

QList<RoleModel> buildRoleListFromDistribution(const std::optional<RoleDistributionModel> &distribution)
{
    QList<RoleModel> boxes;
    for (int index = 0; index < kRoleGridSize; ++index) {
        const RoleRow &row = kRoles[kGridRows[index]];
        RoleModel box { QLatin1String(kGridNames[index]), QLatin1String(row.key), QLatin1String(row.icon), 0, 0, {} };
        if (distribution) {
            if (const std::optional<RoleStatsModel> &stats = roleStats(*distribution, row.position)) {
                box.games = stats->games;
                const double rate = stats->averageWinRate();
                // Converting a non-finite or too large double to an integer is undefined, so such
                // rates become 0. Others round half away from zero: 52.5 becomes 53.
                box.winRate = std::isfinite(rate) && std::abs(rate) < 1e15 ? qint64(std::round(rate)) : 0;
                box.heroes = stats->heroes;
            }
        }
        boxes << box;
    }
    return boxes;
}

QString roleBoxStats(const RoleModel &role)
{
    return QString::number(role.games) + QStringLiteral("G  ") + QString::number(role.winRate) + u'%';
}

QString capitalizedRoleName(const QString &name)
{
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

RolePickChange toggleRolePick(const QList<int> &picks, int index)
{
    RolePickChange change { picks, {} };
    if (change.picks.contains(index)) {
        change.picks.removeAll(index);
        return change;
    }
    // Picks are kept oldest first: {0, 2} with 3 toggled becomes {2, 3} with 3 added, while
    // toggling 0 leaves {2} and nothing added.
    if (change.picks.size() >= kMaxPickedRoles)
        change.picks.removeFirst();
    change.picks.append(index);
    change.added << index;
    return change;
}

std::optional<int> goalTabForTourStop(int stop)
{
    if (stop == 8 || stop == 9)
        return 0;
    if (stop >= 10 && stop <= 13)
        return 1;
    return std::nullopt;
}

QString goalTabEvent(int index)
{
    return index == 0 ? QStringLiteral("tab_sgset_gsetting") : QStringLiteral("tab_cgset_gsetting");
}

} // namespace quorvalis
