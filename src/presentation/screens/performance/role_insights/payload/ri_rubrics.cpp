/*
 * Holds the fixed stat knowledge of the roles: which stat keys a role admits, how its performance
 * stats are grouped, and the text that describes and judges a stat. The tables are function-local
 * statics, built on first use and then shared by const reference. Roles start from a common base
 * and differ by added keys, by their choice of groups and by a small rubric override. Grouping
 * joins a role's groups with a given list of stats, while the rubric lookups put the override
 * ahead of the base text.
 */
#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"

#include <unordered_map>

namespace quorvalis {

namespace {

// These keys come first in the allowlist of every role. Wards appear under two spellings, such as
// "obs_placed" and "observer_wards_placed", so a plain search of the list accepts either one.
QStringList commonKeys()
{
    return { QStringLiteral("net_worth"), QStringLiteral("last_hits"), QStringLiteral("denies"),
        QStringLiteral("denies_at_10"), QStringLiteral("kills"), QStringLiteral("assists"),
        QStringLiteral("hero_damage"), QStringLiteral("kill_participation"), QStringLiteral("kda"),
        QStringLiteral("xpm"), QStringLiteral("building_damage_10_30"), QStringLiteral("building_damage"),
        QStringLiteral("deaths"), QStringLiteral("death_type"), QStringLiteral("death_participation"),
        QStringLiteral("obs_placed"), QStringLiteral("observer_wards_placed"), QStringLiteral("sen_placed"),
        QStringLiteral("sentry_wards_placed"), QStringLiteral("total_dewards"), QStringLiteral("smoke_used"),
        QStringLiteral("shrine_of_wisdom_pct"), QStringLiteral("total_camps_stacked") };
}

// The keys a role has beyond the common ones. The two lists are simply joined and duplicates are
// not removed, so a key already in commonKeys() must not be repeated here.
QStringList addedKeys(RiRole role)
{
    switch (role) {
    case RiRole::carry:
        return { QStringLiteral("last_hits_at_10"), QStringLiteral("lane_farm_efficiency"),
            QStringLiteral("net_worth_at_10"), QStringLiteral("first_item_timing"),
            QStringLiteral("net_worth_difference_at_10"), QStringLiteral("gpm_efficiency") };
    case RiRole::mid:
        return { QStringLiteral("last_hits_at_10"), QStringLiteral("net_worth_at_10"),
            QStringLiteral("tower_take_down_time"), QStringLiteral("runes_secured_pct"),
            QStringLiteral("net_worth_difference_at_10"), QStringLiteral("gpm_efficiency") };
    case RiRole::offlane:
        return { QStringLiteral("last_hits_at_10"), QStringLiteral("net_worth_at_10"),
            QStringLiteral("tower_take_down_time"), QStringLiteral("enemy_carry_cs_at_10"),
            QStringLiteral("first_item_timing"), QStringLiteral("gpm_efficiency") };
    case RiRole::softSupport:
    case RiRole::hardSupport:
        return { QStringLiteral("runes_secured_pct"), QStringLiteral("support_contribution"),
            QStringLiteral("watchers_captured") };
    }
    return {};
}

// The building blocks that riPerfGroupsOf() combines per role. The order of keys within a group is
// the order in which its stats come out of riPerfGroupedStats(). Colours are 0xAARRGGBB and
// fromRgba() keeps the alpha byte, so the leading FF is needed for an opaque colour.
struct PerfGroups
{
    RiPerfGroup economy { QStringLiteral("Economy"), QColor::fromRgba(0xFF8BC34A),
        { QStringLiteral("net_worth"), QStringLiteral("last_hits") } };
    RiPerfGroup heroImpact { QStringLiteral("Hero Impact"), QColor::fromRgba(0xFF42A5F5),
        { QStringLiteral("kills"), QStringLiteral("assists"), QStringLiteral("hero_damage"),
            QStringLiteral("kill_participation"), QStringLiteral("xpm") } };
    // The line break is part of the group's name, so code that compares names has to include it.
    RiPerfGroup objectiveImpact { QStringLiteral("Objective\nImpact"), QColor::fromRgba(0xFFF5A623),
        { QStringLiteral("building_damage") } };
    RiPerfGroup survival { QStringLiteral("Survival"), QColor::fromRgba(0xFF8E5CF7),
        { QStringLiteral("deaths"), QStringLiteral("death_type") } };
    RiPerfGroup supportContribution { QStringLiteral("Support Contribution"), QColor::fromRgba(0xFFE0C341),
        { QStringLiteral("obs_placed"), QStringLiteral("sen_placed"), QStringLiteral("total_dewards"),
            QStringLiteral("smoke_used"), QStringLiteral("support_contribution") } };
    // Some of these keys, such as "denies_at_10", also stand in the lane groups. A role gets
    // either this group or one lane group, so no stat is listed twice for it.
    RiPerfGroup mapPresence { QStringLiteral("Map Presence"), QColor::fromRgba(0xFF26C6DA),
        { QStringLiteral("shrine_of_wisdom_pct"), QStringLiteral("total_camps_stacked"),
            QStringLiteral("watchers_captured"), QStringLiteral("denies_at_10"),
            QStringLiteral("runes_secured_pct") } };
    // The three lane groups share a name and a colour and differ only in their keys and key order,
    // so the name alone does not tell which role a group belongs to.
    RiPerfGroup carryLane { QStringLiteral("Lane Impact"), QColor::fromRgba(0xFFEC5F87),
        { QStringLiteral("first_item_timing"), QStringLiteral("net_worth_difference_at_10"),
            QStringLiteral("last_hits_at_10"), QStringLiteral("denies_at_10"), QStringLiteral("net_worth_at_10"),
            QStringLiteral("lane_farm_efficiency"), QStringLiteral("gpm_efficiency") } };
    RiPerfGroup midLane { QStringLiteral("Lane Impact"), QColor::fromRgba(0xFFEC5F87),
        { QStringLiteral("runes_secured_pct"), QStringLiteral("net_worth_difference_at_10"),
            QStringLiteral("gpm_efficiency"), QStringLiteral("last_hits_at_10"), QStringLiteral("net_worth_at_10"),
            QStringLiteral("denies_at_10"), QStringLiteral("tower_take_down_time") } };
    RiPerfGroup offlaneLane { QStringLiteral("Lane Impact"), QColor::fromRgba(0xFFEC5F87),
        { QStringLiteral("gpm_efficiency"), QStringLiteral("net_worth_at_10"), QStringLiteral("last_hits_at_10"),
            QStringLiteral("denies_at_10"), QStringLiteral("enemy_carry_cs_at_10"), QStringLiteral("first_item_timing"),
            QStringLiteral("tower_take_down_time") } };
};

// Built on the first call, since its strings and colours need construction at run time.
// Initialisation of a local static is thread-safe and does not depend on the order in which other
// files' globals are set up.
const PerfGroups &perfGroups()
{
    static const PerfGroups groups;
    return groups;
}

const QString &standardJudging()
{
    static const QString text = QStringLiteral("Judged against the benchmark median for your hero, position and rank.");
    return text;
}

// For stats graded in the usual way; a stat with its own thresholds or counting rule goes through
// judged() instead.
RiRubric standard(const char16_t *description)
{
    return { QString::fromUtf16(description), standardJudging() };
}

RiRubric judged(const char16_t *description, const char16_t *judging)
{
    return { QString::fromUtf16(description), QString::fromUtf16(judging) };
}

// The texts that hold unless overrideFor() replaces them. Every key in the role allowlists has a
// row here, so an allowed stat always finds a rubric; a key added to an allowlist needs a row as
// well, or riRubricFor() returns nothing for it.
const RiRubricMap &baseRubrics()
{
    // clang-format off
    static const RiRubricMap rubrics {
        { QStringLiteral("net_worth"), standard(u"Total economic value at the end of the match - your current gold in hand + total purchase cost of all items in your inventory and on your courier") },
        { QStringLiteral("last_hits"), standard(u"Creeps you last-hit across the whole match.") },
        { QStringLiteral("denies"), standard(u"Allied creeps you denied to starve the enemy lane of gold and XP.") },
        { QStringLiteral("kills"), standard(u"Enemy heroes you directly killed during the match.") },
        { QStringLiteral("assists"), standard(u"Enemy hero kills you contributed to without getting the final killing blow.") },
        { QStringLiteral("hero_damage"), standard(u"Total damage you dealt to enemy heroes over the whole match.") },
        { QStringLiteral("kill_participation"), standard(u"Share of your team's total kills you were part of") },
        { QStringLiteral("deaths"), judged(u"The number of times your hero was killed.", u"Fewer is better; a good death trades for kills, objectives or space.") },
        { QStringLiteral("obs_placed"), standard(u"The total number of Observer Wards you placed on the map during the match to provide vision for your team.") },
        { QStringLiteral("sen_placed"), standard(u"The total number of Sentry Wards you placed on the map during the match to provide True Sight") },
        { QStringLiteral("total_dewards"), judged(u"The total number of enemy Observer and Sentry Wards you successfully destroyed during the match", u"Counted from wards killed whose placer was not you.") },
        { QStringLiteral("smoke_used"), judged(u"Smokes of Deceit you bought for ganks and rotations.", u"Counted from the purchase log.") },
        { QStringLiteral("shrine_of_wisdom_pct"), judged(u"The percentage of Shrines of Wisdom secured by you out of the total Shrines available during the match.", u"Good above 60% pick rate; bad below 30%.") },
        { QStringLiteral("total_camps_stacked"), judged(u"The total number of neutral creep camps you successfully stacked during the match.", u"Bad under 2 stacks, ok 2\u20135, good above 5.") },
        { QStringLiteral("xpm"), standard(u"The average amount of experience your hero gained per minute throughout the match.") },
        { QStringLiteral("gpm_efficiency"), standard(u"The percentage of your actual Gold Per Minute (GPM) compared to the benchmark GPM for your hero, role and rank.") },
        { QStringLiteral("kda"), standard(u"A statistical measure of a player's combat participation and survival") },
        { QStringLiteral("death_participation"), judged(u"The percentage of your team's total deaths that were your own deaths.", u"Lower is better \u2014 dying less than your share of the team.") },
        { QStringLiteral("tower_damage"), standard(u"Damage you dealt to towers and other buildings combined.") },
        { QStringLiteral("building_damage"), standard(u"Total damage you dealt to enemy towers and buildings.") },
        { QStringLiteral("building_damage_10_30"), standard(u"Damage to enemy buildings between minutes 10 and 30") },
        { QStringLiteral("enemy_carry_cs_at_10"), standard(u"The enemy Carry's last hits at 10 minutes, used to measure how effectively your lane pressure limited their farm during the laning phase.") },
        { QStringLiteral("denies_at_10"), judged(u"Allied creeps you denied to starve the enemy lane of gold and XP by minute 10.", u"Graded vs rank-agnostic laning thresholds.") },
        { QStringLiteral("last_hits_at_10"), judged(u"Creeps you last-hit by minute 10.", u"Graded vs rank-agnostic laning thresholds.") },
        { QStringLiteral("net_worth_at_10"), standard(u"Total economic value at minute 10 - your current gold in hand + total purchase cost of all items in your inventory and on your courier") },
        { QStringLiteral("net_worth_difference_at_10"), judged(u"The difference between your net worth and the enemy laning opponent's net worth at 10 minutes.", u"Positive means you won the lane economically.") },
        { QStringLiteral("first_item_timing"), standard(u"The game time at which you completed your first core item") },
        { QStringLiteral("lane_farm_efficiency"), standard(u"The percentage of available lane creeps that you successfully secured as last hits during the laning phase.") },
        { QStringLiteral("runes_secured_pct"), standard(u"Share of contestable power runes that you secured.") },
        { QStringLiteral("tower_take_down_time"), standard(u"How quickly the enemy tower in your lane was destroyed") },
        { QStringLiteral("death_type"), judged(u"The quality of your deaths, with each death judged as Good, OK, or Bad based on the context and circumstances in which it happened.", u"More good/ok deaths, fewer bad ones.") },
        { QStringLiteral("watchers_captured"), standard(u"Watchers you captured for map information.") },
        { QStringLiteral("support_contribution"), standard(u"The total gold spent on team-utility items such as Observer Wards, Sentry Wards, Dust of Appearance, Gem of True Sight, and Smoke of Deceit.") },
        { QStringLiteral("observer_wards_placed"), standard(u"The total number of Observer Wards you placed on the map during the match to provide vision for your team.") },
        { QStringLiteral("sentry_wards_placed"), standard(u"The total number of Sentry Wards you placed on the map during the match to provide True Sight") },
    };
    // clang-format on
    return rubrics;
}

// Only "runes_secured_pct" differs by role.
std::optional<RiRubric> overrideFor(RiRole role, const QString &key)
{
    if (key != u"runes_secured_pct")
        return std::nullopt;
    switch (role) {
    case RiRole::mid:
        // The base text speaks of a share of the contestable runes, whereas for mid the stat is
        // described as a count of runes picked up.
        return standard(u"Number of power runes personally picked up by the player.");
    case RiRole::softSupport:
    case RiRole::hardSupport:
        return standard(u"The number of Power Runes secured for your Mid hero by the 10-minute mark.");
    // These roles keep the base text. Naming them instead of using a default lets a compiler that
    // checks enum switches point out a newly added role.
    case RiRole::carry:
    case RiRole::offlane:
        break;
    }
    return std::nullopt;
}

} // namespace

const QStringList &riRoleStatAllowlist(RiRole role)
{
    // The lambda runs once, on the first call for any role, and fills the lists of all roles
    // together. Later calls only index the array.
    static const std::array<QStringList, kRiRoles.size()> allowlists = [] {
        std::array<QStringList, kRiRoles.size()> lists;
        // Common keys first, then the role's own: carry gets 23 + 6 = 29 keys and each support 23
        // + 3 = 26. The enum value is the array index, so the values in kRiRoles must run from 0
        // without gaps.
        for (const RiRole each : kRiRoles)
            lists[size_t(each)] = commonKeys() + addedKeys(each);
        return lists;
    }();
    // The role is used as an index without a range check, so it must be a real enumerator; a
    // number from outside has to be checked before it is cast to RiRole. The reference stays valid
    // for the rest of the program.
    return allowlists[size_t(role)];
}

// The order of the groups here is the order in which riPerfGroupedStats() returns them.
const std::vector<RiPerfGroup> &riPerfGroupsOf(RiRole role)
{
    static const std::array<std::vector<RiPerfGroup>, kRiRoles.size()> groups = [] {
        const PerfGroups &g = perfGroups();
        // A role that is not assigned below keeps an empty vector, which means no groups and so no
        // grouped stats, with no error to show for it.
        std::array<std::vector<RiPerfGroup>, kRiRoles.size()> byRole;
        byRole[size_t(RiRole::carry)] = { g.economy, g.heroImpact, g.objectiveImpact, g.survival, g.carryLane };
        byRole[size_t(RiRole::mid)] = { g.economy, g.heroImpact, g.objectiveImpact, g.survival, g.midLane };
        byRole[size_t(RiRole::offlane)] = { g.economy, g.heroImpact, g.objectiveImpact, g.survival, g.offlaneLane };
        // Supports have no objective impact group, so "building_damage" is in their allowlist but
        // is left out of their grouped stats. Both support roles get a copy of this one vector.
        const std::vector<RiPerfGroup> support { g.economy, g.heroImpact, g.survival, g.supportContribution,
            g.mapPresence };
        byRole[size_t(RiRole::softSupport)] = support;
        byRole[size_t(RiRole::hardSupport)] = support;
        return byRole;
    }();
    return groups[size_t(role)];
}

// Sorts the stats into the role's groups. The result follows the order of the groups and their
// keys, not the order of the input, and a stat that no group key leads to is dropped. Stats are
// copied into the result, so it does not depend on the input staying alive.
RiPerfGroupedStats riPerfGroupedStats(RiRole role, const RiStatVector &stats)
{
    // Later stats of the same key replace earlier ones.
    std::unordered_map<QString, const RiStat *> byKey;
    // The map holds pointers into the caller's vector, which is neither changed nor outlived here,
    // so they stay valid until the function returns.
    for (const RiStat &stat : stats)
        byKey[stat.key] = &stat;
    // An exact key wins over an alias, so the alias target is tried only when the stats lack the
    // key itself. The target is looked up once and is not resolved through a further alias.
    const auto find = [&byKey](const QString &key) -> const RiStat * {
        if (const auto it = byKey.find(key); it != byKey.end())
            return it->second;
        if (const std::optional<QString> target = riStatAliasTarget(key)) {
            if (const auto it = byKey.find(*target); it != byKey.end())
                return it->second;
        }
        return nullptr;
    };

    RiPerfGroupedStats grouped;
    // With only "deaths" and "net_worth" given for carry, in that order and with no alias
    // applying, the result is Economy holding net worth, then Survival holding deaths.
    for (const RiPerfGroup &group : riPerfGroupsOf(role)) {
        RiStatVector found;
        for (const QString &key : group.keys) {
            if (const RiStat *stat = find(key))
                found.push_back(*stat);
        }
        // A group without a single stat is left out, so callers never get a heading with nothing
        // under it. An empty input therefore gives an empty result.
        if (!found.empty())
            grouped.emplace_back(group, std::move(found));
    }
    return grouped;
}

// The override has to be asked first, because the base table also has a row for the overridden key
// and would hide it. For "runes_secured_pct", mid gets the text on runes picked up, while offlane
// falls through to the share text.
std::optional<RiRubric> riRubricFor(RiRole role, const QString &key)
{
    if (std::optional<RiRubric> rubric = overrideFor(role, key))
        return rubric;
    // Keys are compared exactly and aliases are not followed, unlike in riPerfGroupedStats(), so
    // the ward rows under both spellings are needed.
    for (const auto &[each, rubric] : baseRubrics()) {
        if (each == key)
            return rubric;
    }
    // An unknown key is an ordinary outcome, so callers must handle an empty result.
    return std::nullopt;
}

RiRubricMap riRubricsFor(RiRole role)
{
    // A copy, so that one role's overrides do not reach the shared table that serves the other
    // roles.
    RiRubricMap rubrics = baseRubrics();
    for (auto &[key, rubric] : rubrics) {
        // This only replaces rows the base already has. An override for a key without a base row
        // would be found by riRubricFor() but would be missing from this map, so such a key needs
        // a base row too.
        if (std::optional<RiRubric> replaced = overrideFor(role, key))
            rubric = std::move(*replaced);
    }
    return rubrics;
}

} // namespace quorvalis
