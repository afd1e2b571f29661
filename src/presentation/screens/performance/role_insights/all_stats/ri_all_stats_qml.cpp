/*
 * Carries the all-stats values over to QML: a call unpacks the stats from a variant, lets
 * RiAllStats do the work and packs the result into plain lists and string-keyed maps. For the
 * rail, presentCategories feeds statsIn, whose indices go to chip; for the dock, focusIndex gives
 * the index that dock takes. Category, index and role arrive as bare integers and are
 * range-checked before they index anything. Nothing is kept between calls, so the same stats must
 * be passed along the whole chain.
 */
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_qml.h"

#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats.h"

#include <algorithm>

namespace quorvalis {

namespace {

// The number is a position in kRiRoles. Rubrics and labels both come through this check, so an
// unknown role leaves both empty.
std::optional<RiRole> roleAt(int role)
{
    if (role < 0 || role >= int(kRiRoles.size()))
        return std::nullopt;
    return kRiRoles[size_t(role)];
}

// The pointer leads into the list's own storage, so the caller must keep its list alive while
// using the stat. That is why chip and dock hold the list in a local instead of passing a
// temporary.
const RiStat *statAt(const RiStatList &stats, int index)
{
    const RiStatVector &all = stats.stats();
    return index >= 0 && index < int(all.size()) ? &all[size_t(index)] : nullptr;
}

// Empty for an unknown role as well as for a key without a rubric; statDetail then shows its fixed
// description and no grading.
std::optional<RiRubric> rubricOf(int role, const QString &key)
{
    const std::optional<RiRole> known = roleAt(role);
    if (!known)
        return std::nullopt;
    const RiRubricMap rubrics = riRubricsFor(*known);
    const auto found
        = std::find_if(rubrics.begin(), rubrics.end(), [&key](const auto &entry) { return entry.first == key; });
    // The rubric is copied out, so it does not depend on the local map, which ends with this call.
    return found == rubrics.end() ? std::nullopt : std::optional(found->second);
}

QVariantMap shareMap(const RiAllStats::Share &share)
{
    return { { QStringLiteral("percent"), share.percent }, { QStringLiteral("word"), share.word } };
}

} // namespace

// A variant of another type, such as QML's undefined, becomes a default-made list, so the callers
// need no type check of their own.
RiStatList RiAllStatsQml::statsOf(const QVariant &stats)
{
    return stats.canConvert<RiStatList>() ? stats.value<RiStatList>() : RiStatList();
}

QVariantList RiAllStatsQml::presentCategories(const QVariant &stats)
{
    QVariantList categories;
    // The unpacked list is a temporary, which is enough here because the returned vector holds
    // category values and no references into it.
    for (const RiCategory category : RiAllStats::presentCategories(statsOf(stats).stats()))
        categories.append(int(category));
    return categories;
}

// Reads the number as a position in kRiCategories, whereas presentCategories hands out the enum's
// value. The two must stay equal, or labels and groups would belong to the wrong category.
QString RiAllStatsQml::categoryLabel(int category)
{
    if (category < 0 || category >= int(kRiCategories.size()))
        return {};
    return RiCategoryX::label(kRiCategories[size_t(category)]);
}

QVariantList RiAllStatsQml::statsIn(const QVariant &stats, int category)
{
    QVariantList indices;
    if (category < 0 || category >= int(kRiCategories.size()))
        return indices;
    for (const int index : RiAllStats::statsIn(statsOf(stats).stats(), kRiCategories[size_t(category)]))
        indices.append(index);
    return indices;
}

// An index outside the list gives an empty map. The key in a chip is what focusIndex compares, so
// QML can hand it back as the hovered or pinned key.
QVariantMap RiAllStatsQml::chip(const QVariant &stats, int index)
{
    const RiStatList list = statsOf(stats);
    const RiStat *stat = statAt(list, index);
    if (!stat)
        return {};
    return { { QStringLiteral("key"), stat->key }, { QStringLiteral("label"), stat->label },
        { QStringLiteral("hasData"), stat->hasData }, { QStringLiteral("railTone"), RiAllStats::railToneOf(*stat) } };
}

// The -1 for no focus can go straight to dock, which answers it with the role summary.
int RiAllStatsQml::focusIndex(const QVariant &stats, const QString &hoveredKey, const QString &pinnedKey)
{
    return RiAllStats::focusIndex(statsOf(stats).stats(), hoveredKey, pinnedKey);
}

// The map has two shapes, told apart by "summary": the whole role when the index fits no stat,
// else that one stat. Keys of the other shape are absent, so "summary" has to be read first.
QVariantMap RiAllStatsQml::dock(const QVariant &stats, int index, int role)
{
    const RiStatList list = statsOf(stats);
    const RiStat *stat = statAt(list, index);
    if (!stat) {
        const RiAllStats::RoleSummary summary = RiAllStats::roleSummary(list.stats(), roleLabel(role));
        return { { QStringLiteral("summary"), true }, { QStringLiteral("eyebrow"), summary.eyebrow },
            { QStringLiteral("title"), summary.title }, { QStringLiteral("count"), QString::number(summary.count) },
            { QStringLiteral("countWord"), summary.countWord }, { QStringLiteral("body"), summary.body } };
    }
    const RiAllStats::StatDetail detail = RiAllStats::statDetail(*stat, rubricOf(role, stat->key));
    QVariantMap dock { { QStringLiteral("summary"), false }, { QStringLiteral("key"), stat->key },
        { QStringLiteral("tag"), detail.tag }, { QStringLiteral("tone"), int(detail.tone) },
        { QStringLiteral("category"), detail.category }, { QStringLiteral("score"), detail.score },
        { QStringLiteral("title"), detail.title }, { QStringLiteral("hasGrading"), detail.grading.has_value() },
        { QStringLiteral("description"), detail.description }, { QStringLiteral("hasData"), detail.hasData } };
    // Both keys exist only while "hasGrading" is true.
    if (detail.grading) {
        dock.insert(QStringLiteral("gradeHeading"), detail.grading->heading);
        dock.insert(QStringLiteral("gradeNote"), detail.grading->note);
    }
    // Without data the map ends here, with no "shares", "bar", "ticks" or "line"; "hasData" tells
    // QML not to look for them.
    if (!detail.hasData)
        return dock;
    QVariantList shares;
    for (const RiAllStats::Share &share : detail.shares)
        shares.append(shareMap(share));
    // Can be shorter than the shares, since a zero share keeps its text but gets no segment: 70,
    // 30 and 0 give three texts and two segments, 0.7 and 0.3.
    QVariantList bar;
    for (const RiAllStats::ShareSegment &segment : RiAllStats::shareBar(*stat)) {
        bar.append(QVariantMap {
            { QStringLiteral("fraction"), segment.fraction }, { QStringLiteral("color"), segment.color } });
    }
    const RiAllStats::TickStrip strip = RiAllStats::tickStrip(*stat);
    QVariantList ticks;
    for (const QColor &tick : strip.ticks)
        ticks.append(tick);
    QVariantList line;
    for (const RiAllStats::TickPart &part : strip.line)
        line.append(QVariantMap { { QStringLiteral("text"), part.text }, { QStringLiteral("number"), part.number } });
    dock.insert(QStringLiteral("shares"), shares);
    dock.insert(QStringLiteral("bar"), bar);
    dock.insert(QStringLiteral("ticks"), ticks);
    dock.insert(QStringLiteral("line"), line);
    return dock;
}

// An unknown role gives an empty text, which dock also puts into the summary's title.
QString RiAllStatsQml::roleLabel(int role)
{
    const std::optional<RiRole> known = roleAt(role);
    return known ? RiRoleX::label(*known) : QString();
}

} // namespace quorvalis
