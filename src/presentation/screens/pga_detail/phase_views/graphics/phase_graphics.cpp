/*
 * Turns sizes, shares and times into spans, lines, paths and label places without drawing or
 * keeping state. Widths, percentages and fractions first pass through finite or length, so NaN,
 * infinities and negative sizes are settled before any arithmetic. buybackTrack is the entry for
 * the timeline: it places the markers, has buybackLabelLanes assign the lanes, then stacks upper
 * labels, track and lower labels by height. Both take a label's left edge from buybackLabelLeft,
 * so the overlap test and the final layout agree.
 */
#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphics.h"

#include "core/theme/cut_shape_border.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvalis::PhaseGraphics {

namespace {

// Past this a coordinate means nothing on any screen, and it stays far from
// what a painter's integers hold.
constexpr qreal kMaxCoordinate = 1 << 20;

qreal finite(qreal value)
{
    // Has to run before std::clamp, which would let a NaN through unchanged.
    return std::isfinite(value) ? value : 0.0;
}

qreal length(qreal value)
{
    // An infinite length becomes 0, not the maximum, because finite runs first.
    return std::clamp(finite(value), 0.0, kMaxCoordinate);
}

constexpr qint64 kMaxSpan = qint64(1) << 30;

} // namespace

QList<Span> visionSegments(const QList<qreal> &shares, qreal width)
{
    QList<Span> spans;
    if (shares.isEmpty())
        return spans;
    QList<qreal> weights;
    weights.reserve(shares.size());
    // The cap of 2^40 keeps the sum, and the product with the free width, finite.
    for (qreal share : shares)
        weights.append(std::clamp(finite(share), 0.0, kMaxCoordinate * kMaxCoordinate));
    const qreal total = std::accumulate(weights.cbegin(), weights.cend(), 0.0);
    // Width 100 with shares 1, 1, 2 loses 4 to gaps; the 96 left gives widths 24, 24, 48 at 0, 26,
    // 52.
    const qreal free = std::max(length(width) - kVisionGap * qreal(shares.size() - 1), 0.0);
    qreal x = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        if (i > 0)
            x += kVisionGap;
        // Without the test, shares that are all 0 would divide 0 by 0.
        const qreal w = total > 0 ? free * weights.at(i) / total : 0.0;
        spans.append({ x, w });
        x += w;
    }
    return spans;
}

QList<QLineF> hatchStripes(qreal width, qreal height)
{
    QList<QLineF> lines;
    const qreal w = length(width);
    const qreal h = length(height);
    if (w <= 0 || h <= 0)
        return lines;
    // Starting at -h covers the upper left corner; a 10 by 10 area gets stripes at -10, -5, 0 and
    // 5.
    for (qreal x = -h; x < w; x += kHatchStep)
        lines.append(QLineF(x, h, x + h, 0));
    return lines;
}

RingGeometry ring(qreal width, qreal height, qreal percent, qreal stroke)
{
    const qreal w = length(width);
    const qreal h = length(height);
    const qreal turns = std::clamp(finite(percent), -100.0, 100.0) / 100.0;
    // A stroke lies half outside its radius: width 40 and stroke 4 give 18, so the outer edge is
    // at 20.
    return { QPointF(w / 2, h / 2), std::max((w - length(stroke)) / 2, 0.0), turns * 360.0 };
}

Span diffFill(qreal width, qreal fraction)
{
    const qreal half = length(width) / 2;
    const qreal fr = std::clamp(finite(fraction), -1.0, 1.0);
    const qreal len = std::abs(fr) * half;
    if (len <= 0)
        return { half, 0 };
    // Width 200 and fraction -0.25 give a fill from 75 to 100.
    return { fr > 0 ? half : half - len, len };
}

qreal diffCentreLine(qreal width)
{
    return length(width) / 2 - 0.5;
}

qreal markerExtent(BuybackDeathState state, qreal size, bool outlined)
{
    const bool used = state == BuybackDeathState::used;
    const qreal pad = outlined || used ? 2 : 0;
    // For size 10: plain 10, outlined 14, used 17 whether outlined or not.
    return length(size) + 2 * pad + (used ? 3 : 0);
}

QPainterPath markerShape(MarkerCut cut, const QRectF &area, qreal size)
{
    const qreal side = length(size);
    const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    switch (cut) {
    case MarkerCut::fill:
        return CutShapeBorder::pathFor(square, CutShapeBorder::fromRun(2).cut());
    case MarkerCut::outline:
        return CutShapeBorder::pathFor(square.adjusted(-2, -2, 2, 2), CutShapeBorder::fromRun(2.6).cut());
    case MarkerCut::ring:
        break;
    }
    return CutShapeBorder::pathFor(square.adjusted(-2.75, -2.75, 2.75, 2.75), CutShapeBorder::fromRun(3.2).cut());
}

qreal buybackLabelLeft(qreal x, qreal w, qreal total)
{
    // The inner max keeps the clamp's bounds in order; a label wider than the total starts at 0
    // and runs over on the right.
    return std::clamp(finite(x) - finite(w) / 2, 0.0, std::max(finite(total) - finite(w), 0.0));
}

QList<std::optional<int>> buybackLabelLanes(const QList<qreal> &xs, const QList<qreal> &widths, qreal total)
{
    const qsizetype n = xs.size();
    QList<std::optional<int>> lanes(n);
    if (n == 0)
        return lanes;
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&xs](qsizetype a, qsizetype b) { return xs.at(a) < xs.at(b); });

    // widths.value gives 0 for a missing width, so a short list is allowed.
    const auto left = [&](qsizetype i) { return buybackLabelLeft(xs.at(i), widths.value(i), total); };
    const auto right = [&](qsizetype i) { return left(i) + finite(widths.value(i)); };
    QList<std::pair<qreal, qreal>> occupied[2];
    const auto put = [&](int lane, qsizetype i) {
        lanes[i] = lane;
        occupied[lane].append({ left(i), right(i) });
    };
    const auto fits = [&](int lane, qsizetype i) {
        const qreal l = left(i), r = right(i);
        return std::all_of(occupied[lane].cbegin(), occupied[lane].cend(),
            [l, r](const std::pair<qreal, qreal> &span) { return r + 6 <= span.first || l >= span.second + 6; });
    };

    // The outer labels claim their places before the others, so a label between them is the one to
    // change lane or be hidden.
    put(0, order.first());
    if (n >= 2)
        put(fits(0, order.last()) ? 0 : 1, order.last());
    // Left to right, each label tries lane 0, then lane 1, and otherwise keeps its empty lane.
    // Lefts 0, 10, 80 with width 20 put the middle one in lane 1.
    for (qsizetype k = 1; k + 1 < n; ++k) {
        const qsizetype i = order.at(k);
        if (fits(0, i))
            put(0, i);
        else if (fits(1, i))
            put(1, i);
    }
    return lanes;
}

TimelineLayout buybackTrack(const QList<qint64> &deathTimes, qint64 startSeconds, qint64 endSeconds, qreal width,
    const QList<qreal> &labelWidths, qreal labelHeight)
{
    // Computed in reals: the difference of two int64s may not fit one.
    const qreal span = std::clamp(std::abs(qreal(endSeconds) - qreal(startSeconds)), 1.0, qreal(kMaxSpan));
    const qreal w = length(width);
    QList<qreal> xs;
    xs.reserve(deathTimes.size());
    // On an axis from 1800 to 3600, a death at 2700 lands at half the width; times outside are
    // held at the ends.
    for (qint64 time : deathTimes)
        xs.append(std::clamp((qreal(time) - qreal(startSeconds)) / span, 0.0, 1.0) * w);
    QList<qreal> widths;
    widths.reserve(xs.size());
    for (qsizetype i = 0; i < xs.size(); ++i)
        widths.append(length(labelWidths.value(i)));
    const QList<std::optional<int>> lanes = buybackLabelLanes(xs, widths, w);

    const qreal maxH = deathTimes.isEmpty() ? 0.0 : length(labelHeight);
    const bool upper = std::any_of(lanes.cbegin(), lanes.cend(), [](const std::optional<int> &l) { return l == 1; });
    TimelineLayout layout;
    // With labels 12 high and an upper lane, the track moves down 14, lower labels start at 34 and
    // the height is 46.
    layout.laneOffset = upper ? maxH + 2 : 0;
    layout.trackCentre = layout.laneOffset + 9;
    layout.height = maxH + layout.laneOffset + 20;
    layout.labels.reserve(xs.size());
    for (qsizetype i = 0; i < xs.size(); ++i) {
        const std::optional<int> lane = lanes.at(i);
        layout.labels.append(
            { xs.at(i), lane, buybackLabelLeft(xs.at(i), widths.at(i), w), lane == 1 ? 0.0 : layout.laneOffset + 20 });
    }
    return layout;
}

} // namespace quorvalis::PhaseGraphics
