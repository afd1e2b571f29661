/*
 * Computes the timeline's texts, tile positions, marker centres and dash spans from plain numbers,
 * without any state. The track width acts as the gate: placement and markers both start from it
 * and return nothing when it is 0. Tiles are first scaled from match time, then spread by one pass
 * from each end.
 */
#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_rules.h"

#include "presentation/widgets/pga_v3/pga_v3_finite.h"

#include <algorithm>

namespace quorvalis {

QString PgaKeyItemTimelineRules::_fmt(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = ((seconds % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString PgaKeyItemTimelineRules::_summary(std::vector<PgaV3KeyItem> items)
{
    if (items.empty())
        return {};
    std::stable_sort(
        items.begin(), items.end(), [](const PgaV3KeyItem &a, const PgaV3KeyItem &b) { return a.time < b.time; });
    return QStringLiteral("FIRST @ ") + _fmt(items.front().time) + QStringLiteral(" · LAST @ ")
        + _fmt(items.back().time);
}

double PgaKeyItemTimelineRules::trackWidth(qint64 durationSeconds, double availableWidth)
{
    const double width = finiteOrZero(availableWidth);
    if (durationSeconds < 1 || width <= kTileWidth)
        return 0.0;
    return width - kTileWidth;
}

std::vector<double> PgaKeyItemTimelineRules::placement(
    const std::vector<qint64> &sortedTimes, qint64 durationSeconds, double availableWidth)
{
    const double w = trackWidth(durationSeconds, availableWidth);
    if (w <= 0.0 || sortedTimes.empty())
        return {};
    const double duration = double(durationSeconds);
    std::vector<double> x;
    x.reserve(sortedTimes.size());
    // Times before the start or past the end of the match stick to the ends of the track.
    for (const qint64 time : sortedTimes)
        x.push_back(std::clamp(double(time), 0.0, duration) / duration * w);
    // Pushes each tile right of its predecessor. On a track of 200, lefts of 0, 180 and 190 become
    // 0, 180 and 234.
    for (std::size_t i = 1; i < x.size(); ++i)
        x[i] = std::max(x[i], x[i - 1] + kStep);
    // Pulls the last tile back onto the track and the others left to keep the step: 0, 180, 234
    // ends as 0, 146, 200. When the tiles cannot all fit, the floor of 0 wins and the first ones
    // overlap at the left edge.
    x.back() = std::min(x.back(), w);
    for (std::size_t i = x.size() - 1; i-- > 0;)
        x[i] = std::max(0.0, std::min(x[i], x[i + 1] - kStep));
    return x;
}

std::vector<double> PgaKeyItemTimelineRules::markers(qint64 durationSeconds, double availableWidth)
{
    const double w = trackWidth(durationSeconds, availableWidth);
    if (w <= 0.0)
        return {};
    std::vector<double> centres;
    for (const qint64 boundary : { 600, 1800 }) {
        // A match of exactly 600 seconds gets no marker. Half a tile turns a left edge into a
        // centre: 600 of 2400 seconds on a track of 400 gives 100 + 24 = 124.
        if (durationSeconds > boundary)
            centres.push_back(double(boundary) / double(durationSeconds) * w + kTileWidth / 2);
    }
    return centres;
}

std::vector<std::pair<double, double>> PgaKeyItemTimelineRules::dashes(double height)
{
    const double h = std::min(std::max(finiteOrZero(height), 0.0), kMaxDashHeight);
    std::vector<std::pair<double, double>> spans;
    // The last dash is cut at the height: 8 gives (0, 3) and (6, 8), and a height of 0 gives none.
    for (double y = 0; y < h; y += kDashPeriod)
        spans.emplace_back(y, std::min(y + kDashOn, h));
    return spans;
}

} // namespace quorvalis
