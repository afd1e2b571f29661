#pragma once

// The geometry of the phase panels' graphic blocks as pure arithmetic: the
// vision bar's segments and hatch, the rings' sweep, the difference bar's
// fill, the buyback markers' extents and cut shapes, and the buyback
// timeline's marker places and label lanes. The painters and the QML draw
// what these give; a value that is not a finite number counts as 0, so no
// input reaches a painter as an angle or a coordinate past what it can hold.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace quorvalis::PhaseGraphics {

// Equal, or both NaN: an input that does not change the picture.
inline bool sameReal(qreal a, qreal b)
{
    return a == b || (a != a && b != b);
}

inline constexpr qreal kVisionGap = 2;
inline constexpr qreal kHatchStep = 5;
inline constexpr qreal kHatchWidth = 1.5;

struct Span
{
    qreal x = 0;
    qreal width = 0;

    bool operator==(const Span &) const = default;
};

// One slot per share in order, each as wide as its share of the width left
// after a gap before every slot but the first.
QList<Span> visionSegments(const QList<qreal> &shares, qreal width);

// The diagonal stripes over a w x h area: from (x, h) to (x + h, 0) for x
// from -h in steps of 5 while x < w.
QList<QLineF> hatchStripes(qreal width, qreal height);

struct RingGeometry
{
    QPointF centre;
    qreal radius = 0;
    // Degrees, clockwise from the top; within -360..360.
    qreal sweep = 0;
};

// The ring in a w x h area: centred, its radius from the width alone, the
// sweep `percent` of a turn, capped at one turn either way.
RingGeometry ring(qreal width, qreal height, qreal percent, qreal stroke);

// The difference bar's fill over a bar `width` wide for a fraction in -1..1:
// from the centre rightwards when positive, leftwards to it when negative.
Span diffFill(qreal width, qreal fraction);
// Where the 1-px centre line starts.
qreal diffCentreLine(qreal width);

// The side of the square a marker of that state and size occupies.
qreal markerExtent(BuybackDeathState state, qreal size, bool outlined);

enum class MarkerCut { fill, outline, ring };
// The cut-corner outline of the square of side `size` centred in `area`,
// grown as the cut's layer is (0, 2 or 2.75 px).
QPainterPath markerShape(MarkerCut cut, const QRectF &area, qreal size);

// A label of width w centred on x, kept inside 0..total.
qreal buybackLabelLeft(qreal x, qreal w, qreal total);

// Per label, in the order given: 0 (under the track), 1 (over it) or none
// (hidden). The leftmost and rightmost labels always show.
QList<std::optional<int>> buybackLabelLanes(const QList<qreal> &xs, const QList<qreal> &widths, qreal total);

struct TimelineLabel
{
    qreal markerX = 0;
    std::optional<int> lane;
    qreal labelLeft = 0;
    qreal labelTop = 0;
};

struct TimelineLayout
{
    QList<TimelineLabel> labels;
    // How far the track is moved down to make room for the upper lane.
    qreal laneOffset = 0;
    qreal trackCentre = 9;
    qreal height = 20;
};

// The track area of a timeline `width` wide: marker centres on the axis
// start..end, the label lanes, the track's offset and the area's height.
// `labelHeight` is the tallest label's.
TimelineLayout buybackTrack(const QList<qint64> &deathTimes, qint64 startSeconds, qint64 endSeconds, qreal width,
    const QList<qreal> &labelWidths, qreal labelHeight);

} // namespace quorvalis::PhaseGraphics
