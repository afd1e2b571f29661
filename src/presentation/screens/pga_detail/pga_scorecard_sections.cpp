/*
 * Builds the two upper scorecard sections from an analysis document. overview() picks stat keys by
 * role, reads each one's raw value and benchmark from the session screen, and makes a toned card
 * of them. generalStats() fills three fixed cards from the hero figures and adds the level timings
 * to the first. Both take their texts from optional JSON metadata, with defaults where it is
 * absent, through lookups that accept missing nodes.
 */
#include "presentation/screens/pga_detail/pga_scorecard_sections.h"

#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <algorithm>

namespace quorvalis {

namespace {

// Null in gives null out, so lookups can be chained without a check at each step. The result
// points into the node and must not outlive it.
const Json *member(const Json *node, const char *key)
{
    if (!node || !node->is_object())
        return nullptr;
    const auto found = node->find(key);
    return found == node->end() ? nullptr : &*found;
}

// A text member of a map; none when absent or not a text.
std::optional<QString> textMember(const Json *node, const char *key)
{
    const Json *value = member(node, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return toQString(value->get<std::string>());
}

// Graded against the key alone, with no benchmark; the text is fixed to two decimals while the
// verdict gets the unrounded value.
ScKvData gradedRow(const QString &label, const QString &key, double value, std::optional<QString> tip)
{
    return ScKvData {
        .label = label,
        .value = formatFixed(value, 2),
        .tip = tip.value_or(QString()),
        .verdict = ScVerdictEngine::forScoreKey(key, value),
        .scoreKey = key,
    };
}

} // namespace

QStringList PgaScorecardSections::overviewKeysFor(const QString &normalizedRole)
{
    QStringList keys { QStringLiteral("denies"), QStringLiteral("kills"), QStringLiteral("deaths"),
        QStringLiteral("assists") };
    // Ward counts join the four common stats only for the two support roles. A key added here also
    // needs a branch in _statForKey, or it reads as an empty stat.
    if (normalizedRole == u"soft_support" || normalizedRole == u"hard_support")
        keys << QStringLiteral("observer_wards_placed") << QStringLiteral("sentry_wards_placed");
    return keys;
}

BenchmarkStat PgaScorecardSections::_statForKey(const SessionScreen &screen, const QString &key)
{
    if (key == u"denies")
        return screen.denies;
    if (key == u"kills")
        return screen.kills;
    if (key == u"deaths")
        return screen.deaths;
    if (key == u"assists")
        return screen.assists;
    if (key == u"observer_wards_placed")
        return screen.observer_wards_placed;
    if (key == u"sentry_wards_placed")
        return screen.sentry_wards_placed;
    return BenchmarkStat {};
}

ScOverviewSection PgaScorecardSections::overview(const PGADetailsModel &document)
{
    const SessionScreen &screen = document.session_screen;
    const Json *meta = screen.metadata ? &*screen.metadata : nullptr;
    const QString role = PgaV3Format::normalizeRole(document.hero_specific_info.position);

    ScOverviewSection section;
    for (const QString &key : overviewKeysFor(role)) {
        const BenchmarkStat stat = _statForKey(screen, key);
        const double raw = _toDouble(stat.raw);
        const double benchmark = _toDouble(stat.benchmark);
        // Skipped only when both sides are zero: 0 denies against a benchmark of 3 still gets a
        // card, 0 against 0 does not.
        if (raw == 0.0 && benchmark == 0.0)
            continue;
        const std::string utf8Key = toStdString(key);
        const Json *keyMeta = member(meta, utf8Key.c_str());
        // A present name wins even when empty; only an absent one is made up.
        const QString label = textMember(keyMeta, "display_name").value_or(_humanise(key));
        // The same direction goes to the tone and to the card, so that the colour and the rest of
        // the card agree on whether more is better.
        const bool higher = PgaV3Format::higherIsBetter(key);
        section.cards.push_back(scStatCard(label, raw, benchmark, PgaV3Format::tone(raw, benchmark, higher), higher,
            textMember(keyMeta, "tool_tip").value_or(QString()), scCaption(key)));
    }

    const QString rank
        = RankIconHelper::getRankNameFromRankInfo(document.general_match_info.comparison_rank).value_or(QString());
    // The metadata's own description comes first, even an empty one. Without it the sentence names
    // the comparison rank, or says "your rank" when the rank info gives no name.
    section.description = textMember(meta, "_description")
                              .value_or(rank.isEmpty() ? QStringLiteral("Match summary benchmarked against your rank")
                                                       : QStringLiteral("Match summary benchmarked against ") + rank);
    return section;
}

ScGeneralStatsSection PgaScorecardSections::generalStats(const PGADetailsModel &document)
{
    const HeroSpecificInfo &hero = document.hero_specific_info;
    const Json &meta = document.universal_metrics.metadata;

    ScCardData economy { .title = QStringLiteral("Economic Efficiency") };
    // The grading key and the metadata key differ in case, "GPM_efficiency" against
    // "gpm_efficiency"; each lookup needs its own spelling. The XPM row follows the same pattern.
    economy.rows.push_back(gradedRow(QStringLiteral("GPM Efficiency"), QStringLiteral("GPM_efficiency"),
        hero.GPM_efficiency, tipFromMeta(meta, { "economic_efficiency", "gpm_efficiency" })));
    economy.rows.push_back(gradedRow(QStringLiteral("XPM Efficiency"), QStringLiteral("XPM_efficiency"),
        hero.XPM_efficiency, tipFromMeta(meta, { "economic_efficiency", "xpm_efficiency" })));
    economy.levels = levelTimings(document.level_progress);

    ScCardData combat { .title = QStringLiteral("Combat Effectiveness") };
    combat.rows.push_back(
        gradedRow(QStringLiteral("Damage output efficiency"), QStringLiteral("damage_output_efficiency_score"),
            hero.damage_output_efficiency_score, tipFromMeta(meta, { "combat_effectiveness" })));
    // The text shows the fraction as a percentage; the verdict grades the
    // fraction itself, which the engine scales the same way.
    const QString teamfightKey = QStringLiteral("teamfight_participation");
    // A fraction of 0.5 is shown as "50%" while 0.5 itself goes to the verdict. This row sets no
    // tip, unlike the others.
    combat.rows.push_back(ScKvData {
        .label = QStringLiteral("Teamfight participation"),
        .value = formatFixed(100.0 * hero.teamfight_participation, 0) + u'%',
        .verdict = ScVerdictEngine::forScoreKey(teamfightKey, hero.teamfight_participation),
        .scoreKey = teamfightKey,
    });

    ScCardData strategy { .title = QStringLiteral("Strategic Decision Making") };
    strategy.rows.push_back(gradedRow(QStringLiteral("Objective participation"), QStringLiteral("objective_score"),
        hero.objective_score, tipFromMeta(meta, { "strategic_decision_making" })));

    return ScGeneralStatsSection {
        .description = textMember(&meta, "_description").value_or(QStringLiteral("Universal metrics across all roles")),
        .cards = { std::move(economy), std::move(combat), std::move(strategy) },
    };
}

// Walks one key per level and then reads "tool_tip" from the node it reached. The path
// economic_efficiency, gpm_efficiency finds the tip of the inner entry, while a single key finds
// the tip of the category itself. A missing step or a non-text tip gives none.
std::optional<QString> PgaScorecardSections::tipFromMeta(const Json &meta, std::initializer_list<const char *> path)
{
    const Json *node = &meta;
    for (const char *key : path) {
        node = member(node, key);
        if (!node)
            return std::nullopt;
    }
    return textMember(node, "tool_tip");
}

// Orders the timings by the number in the level text, since comparing as text would put "10"
// before "6". Trimming affects only the sort number; the level is passed on as written.
std::vector<ScLevelTiming> PgaScorecardSections::levelTimings(const pga::OrderedMap<QString> &progress)
{
    std::vector<std::pair<qint64, ScLevelTiming>> keyed;
    keyed.reserve(progress.size());
    for (const auto &[level, time] : progress) {
        bool ok = false;
        const qint64 number = level.trimmed().toLongLong(&ok);
        // A level that is not a number sorts as 0, ahead of the positive ones: "10", "x", "6" come
        // out as "x", "6", "10".
        keyed.push_back({ ok ? number : 0, { level, time } });
    }
    // Stable, so levels with equal numbers, including several unreadable ones, keep the order they
    // had in the document.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ScLevelTiming> sorted;
    sorted.reserve(keyed.size());
    for (auto &entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

} // namespace quorvalis
