/*
 * Holds the table of stat names and categories, maps role and verdict keys to enums and display
 * texts, and derives figures from the records: shares, timelines, wins, losses, win rates and the
 * order of roles. The label, short label and category of a stat come through rowFor(), with a
 * fallback for a key that has no row. Integer sums and differences of counts saturate at the
 * qint64 limits instead of overflowing. Derived figures are computed anew on each call, so they
 * follow the fields they're read from.
 */
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <limits>

namespace quorvalis {

namespace {

// The texts are UTF-16 literals, so the table can be constexpr and a key can be compared without
// building a QString per row.
struct StatRow
{
    const char16_t *key;
    const char16_t *label;
    const char16_t *shortLabel;
    RiCategory category;
};

// clang-format off
constexpr StatRow kStatRows[] = {
    { u"net_worth", u"Net worth", u"NW", RiCategory::economy },
    { u"last_hits", u"Last hits", u"LH", RiCategory::economy },
    { u"denies", u"Denies", u"DEN", RiCategory::economy },
    { u"kills", u"Kills", u"K", RiCategory::heroImpact },
    { u"assists", u"Assists", u"A", RiCategory::heroImpact },
    { u"hero_damage", u"Hero damage", u"HD", RiCategory::heroImpact },
    { u"kill_participation", u"Kill participation", u"KP", RiCategory::heroImpact },
    { u"deaths", u"Deaths", u"D", RiCategory::survival },
    { u"observer_wards_placed", u"Observer wards", u"OBS", RiCategory::supportContribution },
    { u"sentry_wards_placed", u"Sentry wards", u"SEN", RiCategory::supportContribution },
    { u"obs_placed", u"Observer wards", u"OBS", RiCategory::supportContribution },
    { u"sen_placed", u"Sentry wards", u"SEN", RiCategory::supportContribution },
    { u"total_dewards", u"Dewards (obs + sen)", u"DWRD", RiCategory::supportContribution },
    { u"smoke_used", u"Smoke used", u"SMK", RiCategory::supportContribution },
    { u"shrine_of_wisdom_pct", u"Shrine of wisdom", u"SHRN", RiCategory::supportContribution },
    { u"total_camps_stacked", u"Camps stacked", u"STK", RiCategory::supportContribution },
    { u"xpm", u"XPM", u"XPM", RiCategory::heroImpact },
    { u"kda", u"KDA", u"KDA", RiCategory::heroImpact },
    { u"death_participation", u"Death participation", u"DP", RiCategory::survival },
    { u"tower_damage", u"Tower damage", u"TWR", RiCategory::objectiveImpact },
    { u"building_damage", u"Building damage", u"BLDG", RiCategory::objectiveImpact },
    { u"building_damage_10_30", u"Building damage (10-30 min)", u"BD30", RiCategory::objectiveImpact },
    { u"enemy_carry_cs_at_10", u"Pressure on enemy carry", u"ECS", RiCategory::heroImpact },
    { u"denies_at_10", u"Denies @10", u"DN10", RiCategory::economy },
    { u"last_hits_at_10", u"Last hits @10", u"LH10", RiCategory::economy },
    { u"gpm_efficiency", u"GPM efficiency", u"GPM", RiCategory::otherStats },
    { u"net_worth_at_10", u"Net worth @10", u"NW10", RiCategory::economy },
    { u"net_worth_difference_at_10", u"Net worth diff vs lane", u"\u0394NW10", RiCategory::otherStats },
    { u"first_item_timing", u"First item timing", u"ITEM", RiCategory::otherStats },
    { u"lane_farm_efficiency", u"Lane farm efficiency", u"LANE", RiCategory::economy },
    { u"runes_secured_pct", u"Runes secured %", u"RUNE", RiCategory::otherStats },
    { u"tower_take_down_time", u"Tower takedown time", u"TTD", RiCategory::objectiveImpact },
    { u"death_type", u"Death quality", u"DQ", RiCategory::survival },
    { u"watchers_captured", u"Watchers taken", u"WTCH", RiCategory::supportContribution },
    { u"support_contribution", u"Support contribution (gold)", u"SUP", RiCategory::supportContribution },
};
// clang-format on

const StatRow *rowFor(const QString &key)
{
    // An exact, case-sensitive scan. The result points into static storage and stays valid; it's
    // null for a key without a row.
    for (const StatRow &row : kStatRows) {
        if (key == QStringView(row.key))
            return &row;
    }
    return nullptr;
}

// The FNV-1a scheme over UTF-16 units instead of bytes, with the multiplication wrapping at 32
// bits. It seeds the shuffle in timeline(), so it must depend on the key alone: qHash() may be
// seeded differently per process, and any change here reorders the timelines.
quint32 fnv1a(const QString &key)
{
    quint32 h = 0x811C9DC5u;
    for (const QChar unit : key) {
        h ^= unit.unicode();
        h *= 16777619u;
    }
    return h;
}

// An addition overflows only when both operands have the same sign, so the sign of b picks the
// limit: max + 1 gives max, min + (-1) gives min.
qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// The test on b is the reverse of the one in saturatedAdd(): taking away a negative b can only
// overflow upwards, so 5 - min gives max.
qint64 saturatedSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

} // namespace

namespace RiRoleX {

// fromKey() compares against these texts, so both directions share one list. With no default case,
// a compiler's switch warnings can point out a role added later; a value outside the cases gives a
// null string.
QString key(RiRole role)
{
    switch (role) {
    case RiRole::carry:
        return QStringLiteral("carry");
    case RiRole::mid:
        return QStringLiteral("mid");
    case RiRole::offlane:
        return QStringLiteral("offlane");
    case RiRole::softSupport:
        return QStringLiteral("soft_support");
    case RiRole::hardSupport:
        return QStringLiteral("hard_support");
    }
    return {};
}

QString label(RiRole role)
{
    switch (role) {
    case RiRole::carry:
        return QStringLiteral("Carry");
    case RiRole::mid:
        return QStringLiteral("Mid");
    case RiRole::offlane:
        return QStringLiteral("Offlane");
    case RiRole::softSupport:
        return QStringLiteral("Soft Support");
    case RiRole::hardSupport:
        return QStringLiteral("Hard Support");
    }
    return {};
}

std::optional<RiRole> fromKey(QStringView text)
{
    // Matches exactly, without trimming or case folding: "soft_support" is found, "Soft Support"
    // is not.
    for (const RiRole role : kRiRoles) {
        if (text == key(role))
            return role;
    }
    return std::nullopt;
}

} // namespace RiRoleX

namespace RiVerdictX {

std::optional<RiVerdict> fromKey(QStringView key)
{
    if (key == u"strength")
        return RiVerdict::strength;
    if (key == u"inconsistent")
        return RiVerdict::inconsistent;
    if (key == u"area_to_improve")
        return RiVerdict::areaToImprove;
    return std::nullopt;
}

QColor color(RiVerdict verdict)
{
    switch (verdict) {
    case RiVerdict::strength:
        return QColor::fromRgba(0xFF3DFF7C);
    case RiVerdict::inconsistent:
        return QColor::fromRgba(0xFFFFE03D);
    case RiVerdict::areaToImprove:
        return QColor::fromRgba(0xFFFF6E6E);
    }
    return {};
}

QString dockName(RiVerdict verdict)
{
    switch (verdict) {
    case RiVerdict::strength:
        return QStringLiteral("Consistent strength");
    case RiVerdict::inconsistent:
        return QStringLiteral("Unstable swing");
    case RiVerdict::areaToImprove:
        return QStringLiteral("Area to improve");
    }
    return {};
}

} // namespace RiVerdictX

namespace RiCategoryX {

QString label(RiCategory category)
{
    switch (category) {
    case RiCategory::economy:
        return QStringLiteral("Economy");
    case RiCategory::heroImpact:
        return QStringLiteral("Hero Impact");
    case RiCategory::objectiveImpact:
        return QStringLiteral("Objective Impact");
    case RiCategory::survival:
        return QStringLiteral("Survival");
    case RiCategory::supportContribution:
        // The displayed name differs from the enumerator, so a search for one won't find the
        // other.
        return QStringLiteral("Utility");
    case RiCategory::otherStats:
        return QStringLiteral("Other Stats");
    }
    return {};
}

} // namespace RiCategoryX

// Sets the four describing fields only. The others, hasData and the tag counts among them, keep
// the defaults of RiStat.
RiStat RiStat::noData(RiCategory category, QString key, QString label, QString shortLabel)
{
    RiStat stat;
    stat.key = std::move(key);
    stat.label = std::move(label);
    stat.shortLabel = std::move(shortLabel);
    stat.category = category;
    return stat;
}

// A verdict sets the colour even if hasData is false. Without one, stats with data get a light
// grey and those without a darker one.
QColor RiStat::tone() const
{
    if (verdict)
        return RiVerdictX::color(*verdict);
    return QColor::fromRgba(hasData ? 0xFFCBD5E1 : 0xFF64748B);
}

// What the good and bad shares leave of 100, kept within 0 to 100: 55 and 30 leave 15, 70 and 45
// leave 0, and a sum of zero or less leaves 100.
qint64 RiStat::neutralPct() const
{
    // Shares come from a document: their sum may overflow before the clamp.
    const qint64 used = saturatedAdd(goodPct, badPct);
    if (used >= 100)
        return 0;
    if (used <= 0)
        return 100;
    return 100 - used;
}

// Lists the tags kind by kind, then shuffles them with a generator seeded from the stat's key. The
// order looks mixed, yet the same key and counts give the same ticks on each call.
std::vector<RiTag> RiStat::timeline() const
{
    std::vector<RiTag> ticks;
    const auto append = [&ticks](RiTag tag, qint64 count) {
        // The cap is shared by all four kinds and applied before the shuffle, so the kinds
        // appended last are the first to be cut. It also ends the loop early for a huge count; a
        // negative count adds nothing.
        for (qint64 i = 0; i < count && int(ticks.size()) < kRiMaxTimelineTicks; ++i)
            ticks.push_back(tag);
    };
    append(RiTag::standout, tags.standout);
    append(RiTag::solid, tags.solid);
    append(RiTag::opportunity, tags.opportunity);
    append(RiTag::critical, tags.critical);

    quint32 state = fnv1a(key);
    // A Fisher-Yates shuffle from the back: tick i swaps with one at 0 to i and is then final.
    // Lists of zero or one tick skip the loop.
    for (int i = int(ticks.size()) - 1; i >= 1; --i) {
        // A linear congruential step that relies on unsigned wrap-around as its modulus of 2^32.
        state = state * 1664525u + 1013904223u;
        // Scales the state to [0, 1) and then to 0 to i: with i = 3, a state of 0x80000000 gives
        // 0.5 * 4 = 2. This draws on the high bits, which vary better than the low ones in such a
        // generator.
        const int j = int(double(state) / 4294967296.0 * double(i + 1));
        std::swap(ticks[size_t(i)], ticks[size_t(std::min(j, i))]);
    }
    return ticks;
}

// winRate is a percentage: 50 over 7 games makes 3.5 before rounding.
qint64 RiHeroTally::wins() const
{
    return roundSaturated(winRate / 100.0 * double(gamesPlayed));
}

// Derived from the rounded wins rather than rounded separately, so wins and losses add up to
// gamesPlayed as long as nothing saturates.
qint64 RiHeroTally::losses() const
{
    return saturatedSub(gamesPlayed, wins());
}

// The games of the listed heroes, kept apart from `games`, which wins(), losses() and shareOf()
// use.
qint64 RiRoleSummary::countedGames() const
{
    qint64 sum = 0;
    for (const RiHeroTally &hero : heroes)
        sum = saturatedAdd(sum, hero.gamesPlayed);
    return sum;
}

// Tells a true 0 % from no rate at all, as winRate() returns 0.0 for both.
bool RiRoleSummary::hasWinRate() const
{
    return reportedWinRate.has_value() || countedGames() >= 1;
}

// The reported rate comes first; otherwise the heroes' rates are weighted by their games. 10 games
// at 60 and 30 at 40 make 6 + 12 = 18 wins in 40 games, so 45, where a plain mean would give 50.
double RiRoleSummary::winRate() const
{
    if (reportedWinRate)
        return *reportedWinRate;
    const qint64 counted = countedGames();
    if (counted == 0)
        return 0.0;
    double won = 0.0;
    // Adds unrounded wins, since the rounding in RiHeroTally::wins() would build up over many
    // heroes.
    for (const RiHeroTally &hero : heroes)
        won += double(hero.gamesPlayed) * hero.winRate / 100.0;
    return won / double(counted) * 100.0;
}

// Applies the rate to `games`, not to countedGames(): a rate of 45 over 20 games gives 9 wins.
qint64 RiRoleSummary::wins() const
{
    return roundSaturated(winRate() / 100.0 * double(games));
}

qint64 RiRoleSummary::losses() const
{
    return saturatedSub(games, wins());
}

// A total below 1 gives 0, which avoids a division by zero or a negative share. The clamp covers a
// total smaller than `games`: 12 of 10 gives 1.
double RiRoleSummary::shareOf(qint64 total) const
{
    if (total < 1)
        return 0.0;
    return std::clamp(double(games) / double(total), 0.0, 1.0);
}

std::vector<RiRole> RoleInsightsData::rolesByGames() const
{
    std::vector<RiRole> roles(kRiRoles.begin(), kRiRoles.end());
    const auto games = [this](RiRole role) {
        // A role missing from the map counts as 0 games but keeps its place in the result.
        const auto it = gamesByRole.find(role);
        return it == gamesByRole.end() ? qint64(0) : it->second;
    };
    // Stable, so roles with equal games stay in the order of kRiRoles.
    std::stable_sort(roles.begin(), roles.end(), [&](RiRole a, RiRole b) { return games(a) > games(b); });
    return roles;
}

std::optional<RiRole> RoleInsightsData::mostPlayedRole() const
{
    std::optional<RiRole> best;
    qint64 bestGames = 0;
    for (const auto &[role, summary] : summaries) {
        // Strictly more, starting from 0: a role without games is never chosen, and in a tie the
        // role met first stays.
        if (summary.games > bestGames) {
            best = role;
            bestGames = summary.games;
        }
    }
    return best;
}

// The sheet's count takes precedence; gamesByRole steps in only for a role without a sheet.
qint64 RoleInsightsData::lockGames(RiRole role) const
{
    if (const RiRoleSheet *sheet = sheetFor(role))
        return sheet->gamesInWindow;
    const auto it = gamesByRole.find(role);
    return it == gamesByRole.end() ? 0 : it->second;
}

// Without a sheet the role is locked, however many games lockGames() reports for it. With one,
// exactly minGames is enough to unlock.
bool RoleInsightsData::isLocked(RiRole role) const
{
    const RiRoleSheet *sheet = sheetFor(role);
    return sheet == nullptr || sheet->gamesInWindow < minGames;
}

// The pointer leads into `sheets`, so it's valid only while that entry exists.
const RiRoleSheet *RoleInsightsData::sheetFor(RiRole role) const
{
    const auto it = sheets.find(role);
    return it == sheets.end() ? nullptr : &it->second;
}

QString riStatLabel(const QString &key)
{
    const StatRow *row = rowFor(key);
    return row ? QString::fromUtf16(row->label) : key;
}

QString riStatShortLabel(const QString &key)
{
    if (const StatRow *row = rowFor(key))
        return QString::fromUtf16(row->shortLabel);
    // Without a row, the first four characters in capitals stand in: "camp_rate" gives "CAMP".
    return key.left(4).toUpper();
}

RiCategory riStatCategory(const QString &key)
{
    const StatRow *row = rowFor(key);
    return row ? row->category : RiCategory::otherStats;
}

bool riStatHasRow(const QString &key)
{
    return rowFor(key) != nullptr;
}

// Maps a short key to the long key that has the same texts in the table. The long keys themselves
// have no target, so one lookup is enough.
std::optional<QString> riStatAliasTarget(const QString &key)
{
    if (key == u"obs_placed")
        return QStringLiteral("observer_wards_placed");
    if (key == u"sen_placed")
        return QStringLiteral("sentry_wards_placed");
    return std::nullopt;
}

// Must name the same keys that riStatAliasTarget() returns; a new alias needs a change in both.
bool riIsAliasTarget(const QString &key)
{
    return key == u"observer_wards_placed" || key == u"sentry_wards_placed";
}

// Joins neighbours only, with both ends inclusive: economy, economy, survival, economy gives the
// runs 0-1, 2-2 and 3-3, so a category can appear more than once.
std::vector<RiCategoryGroup> riGroupsOf(const RiStatVector &stats)
{
    std::vector<RiCategoryGroup> runs;
    for (int i = 0; i < int(stats.size()); ++i) {
        if (!runs.empty() && runs.back().category == stats[size_t(i)].category)
            runs.back().end = i;
        else
            runs.push_back({ stats[size_t(i)].category, i, i });
    }
    return runs;
}

const RiStatVector &RiStatList::stats() const
{
    // One shared empty vector lets a list without data return a reference too, which spares
    // callers a null check.
    static const RiStatVector empty;
    return m_stats ? *m_stats : empty;
}

} // namespace quorvalis
