/*
 * Builds the lesson banner's drawing data from an item size. The size is cleaned first, then the
 * design-space points are scaled by it, the curves are flattened to a polyline and that polyline
 * is cut into dashes. Scaling comes before cutting, so dash lengths are in item pixels and do not
 * stretch with the banner. The functions keep no state, and each public one that takes a size
 * cleans it itself, so they can be called alone and in any order.
 */
#include "presentation/widgets/pga_v3/pga_lesson_route.h"

#include "core/theme/app_colors.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quorvalis::PgaLessonRoute {

namespace {

// Pieces per cubic; fine enough that the flattened length is within a
// fraction of a pixel of the curve's at banner sizes.
constexpr int kCurveSteps = 48;

// Far wider than any screen, and it bounds the dash walk.
constexpr qreal kMaxSide = 100000;

// Tests for finite before capping, so an infinite side becomes 0 and not kMaxSide; NaN and
// negative values become 0 too.
qreal saneLength(qreal value)
{
    return std::isfinite(value) && value > 0 ? std::min(value, kMaxSide) : 0;
}

// The cubic Bezier through a and d, with b and c as its control points. The four weights add up to
// 1, so t = 0 gives a and t = 1 gives d.
QPointF cubicAt(QPointF a, QPointF b, QPointF c, QPointF d, qreal t)
{
    const qreal u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

QSizeF saneSize(QSizeF size)
{
    return { saneLength(size.width()), saneLength(size.height()) };
}

QList<QPolygonF> contours(QSizeF size)
{
    const QSizeF sane = saneSize(size);
    const qreal sx = sane.width() / kDesignWidth;
    const qreal sy = sane.height() / kDesignHeight;
    const auto at = [&](qreal x, qreal y) { return QPointF(x * sx, y * sy); };
    // The second cubic starts where the first ends. The control points on both sides of (840, 170)
    // lie 100 across and 50 up or down from it on one straight line, so the route has no kink
    // there; move them together.
    const QPointF segments[2][4] = {
        { at(520, 290), at(640, 230), at(740, 220), at(840, 170) },
        { at(840, 170), at(940, 120), at(1040, 80), at(1160, 56) },
    };
    // The start point is added once and each cubic begins at step 1, so the shared joint is not
    // doubled. Two cubics of 48 steps give 97 points.
    QPolygonF route { segments[0][0] };
    for (const auto &cubic : segments) {
        for (int step = 1; step <= kCurveSteps; ++step)
            route << cubicAt(cubic[0], cubic[1], cubic[2], cubic[3], qreal(step) / kCurveSteps);
    }
    return { route };
}

QList<QPolygonF> dashes(const QList<QPolygonF> &contours, qreal on, qreal period)
{
    QList<QPolygonF> pieces;
    // Written as negated comparisons so that NaN is turned away as well. A period of 0 would never
    // move dashStart on, and the walk below would not end.
    if (!(on > 0) || !(period > 0) || !std::isfinite(on) || !std::isfinite(period))
        return pieces;
    for (const QPolygonF &contour : contours) {
        // Distance along the contour at the start of each of its segments.
        qreal walked = 0;
        // Distance at which the current dash begins. It is kept across segments, so the pattern
        // runs on through the polyline's corners; it starts again at 0 for each contour.
        qreal dashStart = 0;
        QPolygonF piece;
        for (qsizetype i = 1; i < contour.size(); ++i) {
            const QLineF segment(contour[i - 1], contour[i]);
            const qreal length = segment.length();
            // Repeated points give a zero length, which pointAt below would divide by.
            if (!(length > 0))
                continue;
            const qreal end = walked + length;
            // Every dash that overlaps this segment.
            while (dashStart < end) {
                // The dash clipped to this segment. With 7 on and 13 period over segments 5 long,
                // the first gives 0 to 5 and the second 5 to 7, so the piece gets points at 0, 5
                // and 7, and the next dash starts at 13.
                const qreal from = std::max(dashStart, walked);
                const qreal to = std::min(dashStart + on, end);
                if (from < to) {
                    // The start point is added only for a new piece; a dash carried over from the
                    // last segment already ends at this corner.
                    if (piece.isEmpty())
                        piece << segment.pointAt((from - walked) / length);
                    piece << segment.pointAt((to - walked) / length);
                }
                // The dash runs past this segment, so the piece stays open and dashStart stays put
                // for the next segment to go on with.
                if (dashStart + on > end)
                    break;
                if (!piece.isEmpty())
                    pieces << piece;
                piece.clear();
                dashStart += period;
            }
            walked = end;
        }
        // A dash still open at the contour's end is kept at its shortened length.
        if (piece.size() > 1)
            pieces << piece;
    }
    return pieces;
}

PgaLessonRouteGeometry geometry(QSizeF size)
{
    const QSizeF sane = saneSize(size);
    const qreal sx = sane.width() / kDesignWidth;
    const qreal sy = sane.height() / kDesignHeight;
    const auto at = [&](qreal x, qreal y) { return QPointF(x * sx, y * sy); };
    const QColor blue = AppColors::textPrimary;
    const QColor red = AppColors::negative;
    PgaLessonRouteGeometry geometry;
    geometry.dashes = dashes(contours(sane));
    geometry.routeColour = blue;
    // Only centres scale with the item; radii and stroke widths are pixels. The painter draws in
    // list order, so later circles lie over earlier ones. The first, second and fourth centres
    // repeat the route's start, joint and end from contours() and must move with them.
    geometry.circles = {
        { at(520, 290), 6, blue, true, 1 },
        { at(840, 170), 8, red, false, 2 },
        { at(840, 170), 20, withAlpha(red, 0.40), false, 1 },
        { at(1160, 56), 6, blue, true, 1 },
        { at(680, 110), 26, withAlpha(red, 0.10), true, 1 },
        { at(680, 110), 28, withAlpha(red, 0.45), false, 1 },
        { at(1000, 250), 6, blue, true, 1 },
    };
    return geometry;
}

// Any index other than 0 gives the second position. For a 700 x 180 item, index 0 gives (380, 70)
// and index 1 gives (505, 131).
QPointF momentTagPosition(int index, QSizeF size)
{
    const QSizeF sane = saneSize(size);
    return index == 0 ? QPointF(sane.width() * 760 / kDesignWidth, sane.height() * 140 / kDesignHeight)
                      : QPointF(sane.width() * 1010 / kDesignWidth, sane.height() * 262 / kDesignHeight);
}

} // namespace quorvalis::PgaLessonRoute
