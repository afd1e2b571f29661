/*
 * Turns loosely typed JSON into a RoleInsightsData and gathers the inputs such a read starts from.
 * parseInputs builds two JSON objects from the inputs and hands them to parse, which runs
 * parseData and answers an exception with defaults. parseData fills the role sheets first, because
 * a role without a readable game count in the distribution borrows the one of its sheet; the
 * summaries, totals and coaching follow. The small readers at the top return none for a value of
 * the wrong kind, so the caller decides which default applies. Nothing is kept between calls but
 * two constant empty JSON values.
 */
#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"

#include "core/utils/number_text.h"
#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace quorvalis {

namespace {

// An integer of the document: a JSON integer as it is, a real toward zero.
// Beyond 64 bits a figure means nothing, so it counts as absent and the
// field's default applies, the same as a text or a missing value.
std::optional<qint64> intOf(const Json &value)
{
    // Unsigned comes first because is_number_integer is true for it as well, and reading 2^63 or
    // more as qint64 there would turn it negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 itself does not fit, -2^63 does.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        // The range is already checked, so this only drops the fraction: 7.9 gives 7 and -7.9
        // gives -7.
        return truncateSaturated(d);
    }
    return std::nullopt;
}

// Takes integers as well as reals, so a score written as 7 reads as 7.0. A number held in a text
// is none.
std::optional<double> realOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    return std::nullopt;
}

std::optional<QString> textOf(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return std::nullopt;
}

// Static, so that mapOf can return a reference that stays valid after the call.
const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

const Json &emptyArray()
{
    static const Json empty = Json::array();
    return empty;
}

// A member that is not an object (or an array) reads as an empty one.
const Json &mapOf(const Json &object, std::string_view key)
{
    const Json &value = jsonAt(object, key);
    return value.is_object() ? value : emptyObject();
}

const Json &listOf(const Json &object, std::string_view key)
{
    const Json &value = jsonAt(object, key);
    return value.is_array() ? value : emptyArray();
}

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Returns none only when the value is not an object. An object that fails the test on its source
// or sample still gives a stat, marked as having no data, so it keeps its place in the sheet.
std::optional<RiStat> parseStat(const QString &key, const Json &value, RiCategory category, qint64 minGames)
{
    if (!value.is_object())
        return std::nullopt;
    // The document's label is read only for a key without a row of its own, and the key itself
    // stands in when that label is missing.
    const QString label = riStatHasRow(key) ? riStatLabel(key) : textOf(jsonAt(value, "label")).value_or(key);
    const QString shortLabel = riStatShortLabel(key);
    const std::optional<RiVerdict> verdict = RiVerdictX::fromKey(textOf(jsonAt(value, "verdict")).value_or(QString()));
    const qint64 n = intOf(jsonAt(value, "n")).value_or(0);

    const Json &source = jsonAt(value, "source");
    const bool tagged = source.is_string() && source.get_ref<const std::string &>() == "qzv992_tagged";
    // A verdict outweighs a small sample, but not a missing tag. With minGames 5, a tagged stat
    // with n = 3 is kept if it has a verdict and becomes a placeholder if it has none; at n = 5 it
    // is kept either way.
    if (!tagged || (!verdict && n < minGames))
        return RiStat::noData(category, key, label, shortLabel);

    RiStat stat;
    stat.key = key;
    stat.label = label;
    stat.shortLabel = shortLabel;
    stat.category = category;
    stat.score = realOf(jsonAt(value, "score")).value_or(0.0);
    stat.verdict = verdict;
    stat.n = n;
    stat.goodPct = intOf(jsonAt(value, "good_pct")).value_or(0);
    stat.badPct = intOf(jsonAt(value, "bad_pct")).value_or(0);
    const Json &tags = mapOf(value, "tags");
    stat.tags.standout = intOf(jsonAt(tags, "standout")).value_or(0);
    stat.tags.solid = intOf(jsonAt(tags, "solid")).value_or(0);
    stat.tags.opportunity = intOf(jsonAt(tags, "opportunity")).value_or(0);
    stat.tags.critical = intOf(jsonAt(tags, "critical")).value_or(0);
    stat.hasData = true;
    return stat;
}

// None when the role has no "categories" object, so the role gets no sheet. An empty object does
// give a sheet, filled with placeholders for the allowlisted keys.
std::optional<RiRoleSheet> parseRoleSheet(const Json &entry, RiRole role, qint64 minGames)
{
    const Json &categories = jsonAt(entry, "categories");
    if (!categories.is_object())
        return std::nullopt;

    const QStringList &allowlist = riRoleStatAllowlist(role);
    std::unordered_set<QString> seen;
    RiStatVector stats;
    for (const auto &[categoryName, category] : categories.items()) {
        for (const auto &[statKey, value] : mapOf(category, "stats").items()) {
            const QString key = toQString(statKey);
            // The first occurrence of a key wins, across categories too.
            if (!allowlist.contains(key) || !seen.insert(key).second)
                continue;
            // The category comes from riStatCategory, not from the document's group the stat was
            // found under. The key is already in `seen` here, so a value that is no object leaves
            // neither a stat nor a placeholder.
            if (std::optional<RiStat> stat = parseStat(key, value, riStatCategory(key), minGames))
                stats.push_back(std::move(*stat));
        }
    }

    for (const QString &key : allowlist) {
        // An alias and its long key share one placeholder, under the alias. If either was seen,
        // none is added; if neither was, the long key is skipped here and the alias gets it.
        if (riIsAliasTarget(key) || seen.contains(key))
            continue;
        if (const std::optional<QString> target = riStatAliasTarget(key); target && seen.contains(*target))
            continue;
        stats.push_back(RiStat::noData(riStatCategory(key), key, riStatLabel(key), riStatShortLabel(key)));
    }

    // Stable: within a category the document's stats stay first, in their
    // order, then the placeholders in allowlist order.
    std::stable_sort(
        stats.begin(), stats.end(), [](const RiStat &a, const RiStat &b) { return int(a.category) < int(b.category); });

    // Flattens the groups into one list in sector order. It has to happen before `stats` is moved
    // into the sheet below.
    RiStatVector perf;
    for (auto &[group, members] : riPerfGroupedStats(role, stats))
        perf.insert(perf.end(), members.begin(), members.end());

    RiRoleSheet sheet;
    sheet.gamesInWindow = intOf(jsonAt(entry, "games_in_window")).value_or(0);
    sheet.perfStats = std::make_shared<const RiStatVector>(std::move(perf));
    sheet.allStats = std::make_shared<const RiStatVector>(std::move(stats));
    return sheet;
}

RiCoachingBullet parseBullet(const Json &bullet)
{
    // Trimmed and lower-cased before matching, so " Hero Impact " is still found. An unknown
    // category leaves the field as RiCoachingBullet initialises it, and the bullet is kept.
    const QString category = textOf(jsonAt(bullet, "category")).value_or(QString()).trimmed().toLower();
    RiCoachingBullet parsed;
    parsed.headline = textOf(jsonAt(bullet, "headline")).value_or(QString());
    parsed.explanation = textOf(jsonAt(bullet, "explanation")).value_or(QString());
    if (category == u"economy")
        parsed.category = RiCategory::economy;
    else if (category == u"hero impact")
        parsed.category = RiCategory::heroImpact;
    else if (category == u"objective impact")
        parsed.category = RiCategory::objectiveImpact;
    else if (category == u"survival")
        parsed.category = RiCategory::survival;
    else if (category == u"utility")
        parsed.category = RiCategory::supportContribution;
    return parsed;
}

RiRoleCoaching parseRoleCoaching(const Json &entry)
{
    const auto bullets = [&entry](std::string_view key) {
        std::vector<RiCoachingBullet> list;
        for (const Json &element : listOf(entry, key)) {
            if (element.is_object())
                list.push_back(parseBullet(element));
        }
        return list;
    };
    // The three lists bind by position, so their order has to follow RiRoleCoaching.
    return { bullets("strengths"), bullets("areas_to_improve"), bullets("inconsistent") };
}

RiRoleSummary parseSummary(const Json &entry)
{
    RiRoleSummary summary;
    summary.games = intOf(jsonAt(entry, "games")).value_or(0);
    // Stays optional, so a missing rate can be told from a real 0. The heroes' rates below fall
    // back to 0.0 instead.
    summary.reportedWinRate = realOf(jsonAt(entry, "win_rate"));
    for (const Json &hero : listOf(entry, "heroes")) {
        if (!hero.is_object())
            continue;
        RiHeroTally tally;
        tally.heroId = intOf(jsonAt(hero, "hero_id")).value_or(0);
        tally.gamesPlayed = intOf(jsonAt(hero, "games_played")).value_or(0);
        tally.winRate = realOf(jsonAt(hero, "win_rate")).value_or(0.0);
        // Also drops heroes whose id or game count was missing or unreadable, as both default to
        // 0.
        if (tally.heroId >= 1 && tally.gamesPlayed >= 1)
            summary.heroes.push_back(tally);
    }
    // Most played first; heroes with equal games keep the document's order.
    std::stable_sort(summary.heroes.begin(), summary.heroes.end(),
        [](const RiHeroTally &a, const RiHeroTally &b) { return a.gamesPlayed > b.gamesPlayed; });
    return summary;
}

// The distribution's entry of each role: keys lower-cased with blanks as
// "_", the later of two spellings winning. Only the five roles are kept,
// which is all the parse reads of the normalised copy.
std::array<const Json *, kRiRoles.size()> distributionEntries(const Json &distribution)
{
    // Indexed by the role's enum value, so the values have to run from 0 without gaps. A role that
    // isn't found stays null. The pointers lead into `distribution` and hold only as long as it
    // lives.
    std::array<const Json *, kRiRoles.size()> entries {};
    for (const auto &[name, entry] : distribution.items()) {
        const QString key = toQString(name).toLower().replace(u' ', u'_');
        if (const std::optional<RiRole> role = RiRoleX::fromKey(key))
            entries[size_t(*role)] = &entry;
    }
    return entries;
}

RoleInsightsData parseData(const Json &profile, const Json &insights)
{
    RoleInsightsData data;
    const Json &classification = mapOf(profile, "stat_classification");
    data.window = intOf(jsonAt(classification, "window")).value_or(50);
    data.minGames = intOf(jsonAt(classification, "min_games")).value_or(5);

    // A role without a usable entry is left out of the map rather than given an empty sheet.
    for (const RiRole role : kRiRoles) {
        const Json &entry = jsonAt(classification, toStdString(RiRoleX::key(role)));
        if (!entry.is_object())
            continue;
        if (std::optional<RiRoleSheet> sheet = parseRoleSheet(entry, role, data.minGames))
            data.sheets.emplace(role, std::move(*sheet));
    }

    const auto entries = distributionEntries(mapOf(profile, "role_distribution"));
    qint64 summedGames = 0;
    for (const RiRole role : kRiRoles) {
        const Json *entry = entries[size_t(role)];
        const bool isMap = entry && entry->is_object();
        std::optional<qint64> games = isMap ? intOf(jsonAt(*entry, "games")) : std::nullopt;
        // Needs the sheets from the loop above. If an entry has "games" as the text "12", the
        // count is unreadable, so the role takes gamesInWindow from its sheet, or 0 without one,
        // while its summary still shows 0 games.
        if (!games) {
            const RiRoleSheet *sheet = data.sheetFor(role);
            games = sheet ? sheet->gamesInWindow : 0;
        }
        data.gamesByRole[role] = *games;
        if (isMap) {
            RiRoleSummary summary = parseSummary(*entry);
            // Adds up the distribution's own counts only; games borrowed from a sheet are not part
            // of the sum.
            summedGames = saturatedAdd(summedGames, summary.games);
            data.summaries.emplace(role, std::move(summary));
        }
    }

    const std::optional<qint64> total = intOf(jsonAt(mapOf(profile, "overview_summary"), "total_matches_analyzed"));
    // A total below 1 counts as unknown, which is how the 0 that parseInputs writes for a missing
    // total is caught. With 0 and two roles of 12 and 8 games the result is 20.
    data.totalMatchesAnalyzed = total && *total >= 1 ? *total : summedGames;

    const Json &coaching = mapOf(mapOf(insights, "ai_insights"), "insights_v2");
    for (const RiRole role : kRiRoles) {
        const Json &entry = jsonAt(coaching, toStdString(RiRoleX::key(role)));
        if (entry.is_object())
            data.coaching.emplace(role, parseRoleCoaching(entry));
    }

    const QString rank = textOf(jsonAt(profile, "rank_name")).value_or(QString());
    // Raises the first letter only and leaves the rest as written, so "gold II" becomes "Gold II".
    data.rankName = rank.isEmpty() ? rank : rank.left(1).toUpper() + rank.mid(1);
    data.playerName = textOf(jsonAt(profile, "player_name")).value_or(QStringLiteral("Player"));
    return data;
}

} // namespace

RoleInsightsData RoleInsightsPayload::parse(const Json &profile, const Json &insights)
{
    try {
        return parseData(profile, insights);
    } catch (const std::exception &) {
        // Every read above checks its kind first; this is the promise to the
        // screen, which has no failure to show but the defaults.
        RoleInsightsData data;
        // The normal path sets a count for each role too, so readers find the same keys after a
        // failure.
        for (const RiRole role : kRiRoles)
            data.gamesByRole[role] = 0;
        return data;
    }
}

} // namespace quorvalis

namespace quorvalis {

// Only takes over what the profile holds and parses nothing, so building a key just to compare it
// stays cheap. Without a profile the rank name is the only part set.
RoleInsightsInputs RoleInsightsInputs::of(const PlayerStatsResponseModel *profile, std::optional<QString> rankName)
{
    RoleInsightsInputs inputs;
    inputs.rankName = std::move(rankName);
    if (!profile)
        return inputs;
    inputs.statClassification = profile->statClassification;
    inputs.roleDistribution = profile->roleDistribution;
    if (profile->overviewSummary)
        inputs.totalMatchesAnalyzed = profile->overviewSummary->totalMatchesAnalyzed;
    inputs.playerName = profile->playerName;
    inputs.aiInsightsRaw = profile->aiInsightsRaw;
    return inputs;
}

std::shared_ptr<const RoleInsightsData> RoleInsightsPayload::parseInputs(const RoleInsightsInputs &inputs)
{
    try {
        if (!inputs.statClassification)
            return nullptr;
        std::optional<Json> classification = inputs.statClassification->parse();
        if (!classification)
            return nullptr;

        // The member names have to match those parseData looks up; a misspelt one would silently
        // read as its default.
        Json profile = Json::object();
        profile["stat_classification"] = std::move(*classification);
        profile["role_distribution"] = inputs.roleDistribution ? inputs.roleDistribution->toJson() : Json::object();
        profile["overview_summary"] = Json { { "total_matches_analyzed", inputs.totalMatchesAnalyzed.value_or(0) } };
        profile["player_name"] = toStdString(inputs.playerName.value_or(QString()));
        profile["rank_name"] = toStdString(inputs.rankName.value_or(QString()));

        Json insights = Json::object();
        // Unlike the classification, insights that fail to parse don't end the whole read; they
        // only leave the coaching empty.
        std::optional<Json> raw = inputs.aiInsightsRaw ? inputs.aiInsightsRaw->parse() : std::nullopt;
        insights["ai_insights"] = raw ? std::move(*raw) : Json::object();

        return std::make_shared<const RoleInsightsData>(parse(profile, insights));
    } catch (const std::exception &) {
        // Only an allocation can fail here; the tab shows its unavailable card.
        return nullptr;
    }
}

} // namespace quorvalis
