/*
 * Builds the shared wheel from a role's grouped stats and answers lookups on it, up to the texts
 * of the hover card. of() groups the stats and hands them to ofGroups(), which drops empty groups
 * and fills groups, groupSizes and spokes in one order. The lookups depend on that order: a
 * spoke's index leads to its group through the running total of the sizes.
 */
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_wheel.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace quorvalis {

namespace {

// Some roles read a stat differently from its table label.
QString titleFor(RiRole role, const RiStat &stat)
{
    if (role == RiRole::carry && stat.key == u"first_item_timing")
        return QStringLiteral("First key item timing");
    if (stat.key == u"runes_secured_pct") {
        if (role == RiRole::mid)
            return QStringLiteral("Power runes secured %");
        if (role == RiRole::softSupport || role == RiRole::hardSupport)
            return QStringLiteral("Runes contested %");
    }
    return stat.label;
}

// The mean score of the stats with data. A score that isn't finite adds 0 but still counts, so 80,
// NaN and a stat without data give 80 / 2 = 40.
std::optional<double> groupAverage(const RiStatVector &stats)
{
    double sum = 0.0;
    int counted = 0;
    for (const RiStat &stat : stats) {
        if (!stat.hasData)
            continue;
        sum += std::isfinite(stat.score) ? stat.score : 0.0;
        ++counted;
    }
    if (counted == 0)
        return std::nullopt;
    return sum / counted;
}

QString oneDecimal(std::optional<double> value)
{
    return value ? formatFixed(*value, 1) : kMissingFigure.toString();
}

} // namespace

std::shared_ptr<const RiPerfWheel> RiPerfWheel::of(RiRole role, const RiStatVector &stats)
{
    return ofGroups(role, riPerfGroupedStats(role, stats));
}

std::shared_ptr<const RiPerfWheel> RiPerfWheel::ofGroups(RiRole role, RiPerfGroupedStats groups)
{
    auto wheel = std::make_shared<RiPerfWheel>();
    wheel->role = role;
    for (auto &[group, stats] : groups) {
        if (stats.empty())
            continue;
        // The size and the copies for the spokes must be taken before `stats` is moved into
        // groups.
        wheel->groupSizes.push_back(int(stats.size()));
        wheel->spokes.insert(wheel->spokes.end(), stats.begin(), stats.end());
        wheel->groups.emplace_back(std::move(group), std::move(stats));
    }
    return wheel;
}

RiRadarGeometry RiPerfWheel::geometry(double size) const
{
    return riWebGeometry(int(spokes.size()), firstGroupCount(), size);
}

int RiPerfWheel::spokeIndexOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < spokes.size(); ++i) {
        if (spokes[i].key == key)
            return int(i);
    }
    return -1;
}

// Adds up sizes until the total passes the index: with sizes 3, 2 and 4, index 4 stops at 5 and
// gives group 1, while index 9 passes no total and gives -1.
int RiPerfWheel::groupIndexOfSpoke(int index) const
{
    if (index < 0)
        return -1;
    int before = 0;
    for (size_t g = 0; g < groupSizes.size(); ++g) {
        before += groupSizes[g];
        if (index < before)
            return int(g);
    }
    return -1;
}

QColor RiPerfWheel::groupColorOf(const QString &key) const
{
    for (const auto &[group, stats] : groups) {
        for (const RiStat &stat : stats) {
            if (stat.key == key)
                return riWebSectorHue(group);
        }
    }
    return QColor::fromRgba(0xFF277CFF);
}

std::optional<RiPerfCard> riPerfCardFor(const RiPerfWheel &wheel, int index, const QString &pinnedKey)
{
    // This check covers the spoke access too: the sizes add up to the number of spokes, so an
    // index with a group is also a valid spoke.
    const int groupIndex = wheel.groupIndexOfSpoke(index);
    if (groupIndex < 0)
        return std::nullopt;
    const auto &[group, groupStats] = wheel.groups[size_t(groupIndex)];
    const RiStat &stat = wheel.spokes[size_t(index)];

    RiPerfCard card;
    card.groupName = QString(group.name).replace(u'\n', u' ').toUpper();
    card.groupColor = group.color;
    card.groupAverage = oneDecimal(groupAverage(groupStats));
    card.title = titleFor(wheel.role, stat).toUpper();
    // hasData decides, not the score: a stat without data shows the missing figure whatever its
    // score field holds.
    card.score = oneDecimal(stat.hasData ? std::optional(stat.score) : std::nullopt);
    card.scoreColor = stat.tone();
    const std::optional<RiRubric> rubric = riRubricFor(wheel.role, stat.key);
    card.description = rubric ? rubric->description : QStringLiteral("No description for this metric yet.");
    card.judging = rubric ? rubric->judging.value_or(QString()) : QString();
    card.footer = stat.hasData ? QString::number(stat.n) + QStringLiteral(" GAMES JUDGED")
                               : QStringLiteral("NOT JUDGED IN THIS WINDOW");
    // An empty pinned key means no pin, so it must not match a stat whose own key is empty.
    card.pinned = !pinnedKey.isEmpty() && pinnedKey == stat.key;
    return card;
}

} // namespace quorvalis
