/*
 * Turns a list of judged stats into the texts, colours and numbers of the all-stats view. The rail
 * side groups the list by category and tones its chips, and a hovered or pinned key is then
 * resolved to one position in the list. With a stat in focus, statDetail, shareBar and tickStrip
 * describe it; roleSummary instead describes the whole list. The functions keep no state, so a
 * position is good only for the very list it was computed from.
 */
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats.h"

#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_radar.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvalis::RiAllStats {

QColor railToneOf(const RiStat &stat)
{
    // The wheel's label colours, with a lighter grey for a stat with data.
    if (stat.verdict)
        return RiRadar::verdictColor(stat.verdict);
    // Both literals are read as alpha, red, green, blue, so the leading FF makes the two greys
    // opaque.
    return QColor::fromRgba(stat.hasData ? 0xFF8FA6C4 : 0xFF7088A8);
}

// Data makes no difference here: an unjudged stat is neutral with or without it, while railToneOf
// splits that case into two greys.
PerfTone verdictTone(const RiStat &stat)
{
    if (!stat.verdict)
        return PerfTone::neutral;
    switch (*stat.verdict) {
    case RiVerdict::strength:
        return PerfTone::radiant;
    case RiVerdict::areaToImprove:
        return PerfTone::dire;
    case RiVerdict::inconsistent:
        return PerfTone::warn;
    }
    // Reached only by a value outside the three verdicts. With no default case above, a compiler
    // that checks enum switches can still point here when a verdict is added.
    return PerfTone::neutral;
}

std::vector<RiCategory> presentCategories(const RiStatVector &stats)
{
    // One flag per category, indexed by the enum's own value, so those values must stay within 0
    // and the size of kRiCategories less one. Stats of categories 2, 0 and 2 set flags 0 and 2,
    // and the second loop then reports each of them once.
    std::array<bool, kRiCategories.size()> seen {};
    for (const RiStat &stat : stats)
        seen[size_t(stat.category)] = true;
    std::vector<RiCategory> present;
    for (const RiCategory category : kRiCategories) {
        if (seen[size_t(category)])
            present.push_back(category);
    }
    return present;
}

std::vector<int> statsIn(const RiStatVector &stats, RiCategory category)
{
    std::vector<int> indices;
    for (int i = 0; i < int(stats.size()); ++i) {
        if (stats[size_t(i)].category == category)
            indices.push_back(i);
    }
    return indices;
}

int focusIndex(const RiStatVector &stats, const QString &hoveredKey, const QString &pinnedKey)
{
    const QString &key = hoveredKey.isEmpty() ? pinnedKey : hoveredKey;
    // Leaves before the search, so a stat whose own key is empty is not picked when nothing is
    // hovered or pinned.
    if (key.isEmpty())
        return -1;
    const auto found = std::find_if(stats.begin(), stats.end(), [&key](const RiStat &s) { return s.key == key; });
    return found == stats.end() ? -1 : int(found - stats.begin());
}

QString scoreText(double score)
{
    // Not finite counts as 0, and so does -0.
    if (!std::isfinite(score) || score == 0)
        return QStringLiteral("0.0");
    QString text = QString::number(score, 'g', QLocale::FloatingPointShortest);
    // A whole score such as 10 is written "10" and becomes "10.0", while 7.2 already has its
    // point. Text in exponent form is left alone, because ".0" after an exponent would no longer
    // read as a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// The figure is printed unclamped, unlike in shareBar: 104 reads "104%" here but counts as 100 in
// the bar.
Share share(qint64 percent, const QString &word)
{
    return { QString::number(percent) + u'%', word };
}

GradeInfo gradeInfo(const QString &note)
{
    return { QStringLiteral("HOW THIS IS GRADED"), note };
}

StatDetail statDetail(const RiStat &stat, const std::optional<RiRubric> &rubric)
{
    StatDetail detail;
    // A verdict decides the tag even when hasData is false; that flag only separates the two tags
    // of an unjudged stat.
    if (stat.verdict)
        detail.tag = RiVerdictX::dockName(*stat.verdict);
    else
        detail.tag = stat.hasData ? QStringLiteral("Unjudged") : QStringLiteral("No data");
    detail.tone = verdictTone(stat);
    detail.category = RiCategoryX::label(stat.category);
    detail.score = scoreText(stat.score);
    detail.title = stat.label;
    // The grading mark needs both a rubric and a judging note. A rubric without the note still
    // supplies its description below.
    if (rubric && rubric->judging)
        detail.grading = gradeInfo(*rubric->judging);
    detail.description = rubric ? rubric->description : QStringLiteral("Judged stat from your recent games.");
    detail.hasData = stat.hasData;
    // Filled whatever hasData says, in the order strong, neutral, problem; leaving them out for a
    // stat without data is up to the caller.
    detail.shares = { share(stat.goodPct, QStringLiteral("strong")),
        share(stat.neutralPct(), QStringLiteral("neutral")), share(stat.badPct, QStringLiteral("problem")) };
    return detail;
}

// Unjudged stats enter the total but none of the three tallies, so the tallies may add up to less.
// Of 12 stats, 5 strengths, 3 to improve and 2 inconsistent leave 2 unjudged.
RoleSummary roleSummary(const RiStatVector &stats, const QString &roleLabel)
{
    qint64 strengths = 0;
    qint64 toImprove = 0;
    qint64 swings = 0;
    for (const RiStat &stat : stats) {
        if (!stat.verdict)
            continue;
        switch (*stat.verdict) {
        case RiVerdict::strength:
            ++strengths;
            break;
        case RiVerdict::areaToImprove:
            ++toImprove;
            break;
        case RiVerdict::inconsistent:
            ++swings;
            break;
        }
    }
    RoleSummary summary;
    summary.eyebrow = QStringLiteral("All signals live");
    summary.title = QStringLiteral("Your full ") + roleLabel + QStringLiteral(" footprint");
    summary.count = qint64(stats.size());
    summary.countWord = QStringLiteral("stats");
    // Each arg() fills the lowest marker still open, so the order of the three calls must match
    // %1, %2 and %3.
    summary.body = QStringLiteral("Every point is one stat: %1 strengths, %2 to improve, %3 swings. Hover a chip or a "
                                  "point, and click a chip to pin it.")
                       .arg(strengths)
                       .arg(toImprove)
                       .arg(swings);
    return summary;
}

std::vector<ShareSegment> shareBar(const RiStat &stat)
{
    // Clamping comes before the sum, so the fractions are taken of what is drawn and add up to 1.
    // Shares of 60, 0 and 20 total 80 and give two segments, 0.75 and 0.25.
    const auto clampShare = [](qint64 share) { return double(std::clamp<qint64>(share, 0, 100)); };
    const std::array<std::pair<double, QRgb>, 3> parts { {
        { clampShare(stat.goodPct), 0xFF44D37A },
        { clampShare(stat.neutralPct()), 0x29FFFFFF },
        { clampShare(stat.badPct), 0xFFFF4D4D },
    } };
    double total = 0;
    for (const auto &part : parts)
        total += part.first;
    std::vector<ShareSegment> segments;
    for (const auto &[part, rgba] : parts) {
        // Also guards the division: the total is 0 only when all three parts are, and then no
        // segment is made and the result is empty.
        if (part > 0)
            segments.push_back({ part / total, QColor::fromRgba(rgba) });
    }
    return segments;
}

QColor tickColor(RiTag tag)
{
    switch (tag) {
    case RiTag::standout:
        return QColor::fromRgba(0xFF44D37A);
    case RiTag::solid:
        return QColor::fromRgba(0xFF7088A8);
    case RiTag::opportunity:
        return QColor::fromRgba(0xFFF5C542);
    case RiTag::critical:
        return QColor::fromRgba(0xFFFF4D4D);
    }
    // A value outside the four tags gets an invalid colour, which is what a default QColor is.
    return {};
}

// The ticks follow the order of timeline(), while the figures in the line are read from the stat's
// stored tags and n, not counted from the ticks.
TickStrip tickStrip(const RiStat &stat)
{
    TickStrip strip;
    for (const RiTag tag : stat.timeline())
        strip.ticks.push_back(tickColor(tag));
    const auto number = [](qint64 value) { return TickPart { QString::number(value), true }; };
    const auto words = [](const char *text) { return TickPart { QString::fromLatin1(text), false }; };
    // Numbers and words alternate so that each can be styled apart, and all the spacing lives in
    // the words. Joined, the parts read like "4 standout   6 solid   2 opportunity   1 critical,
    // of 13 games".
    strip.line = {
        number(stat.tags.standout),
        words(" standout   "),
        number(stat.tags.solid),
        words(" solid   "),
        number(stat.tags.opportunity),
        words(" opportunity   "),
        number(stat.tags.critical),
        words(" critical, of "),
        number(stat.n),
        words(" games"),
    };
    return strip;
}

} // namespace quorvalis::RiAllStats
