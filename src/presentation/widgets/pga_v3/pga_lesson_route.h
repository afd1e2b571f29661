#pragma once

// The lesson banner's route illustration: a dashed lane route with its
// start, end, a fight and a danger zone, drawn in a 1400 x 360 design space
// stretched to the item (x and y apart; radii stay in pixels). Plain
// geometry, so the dash walk and placements are checked without a window.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

namespace quorvalis {

struct PgaLessonRouteCircle
{
    QPointF centre;
    qreal radius = 0;
    QColor colour;
    bool filled = true;
    qreal strokeWidth = 1;

    bool operator==(const PgaLessonRouteCircle &) const = default;
};

struct PgaLessonRouteGeometry
{
    // Each dash as the polyline it covers.
    QList<QPolygonF> dashes;
    QColor routeColour;
    QList<PgaLessonRouteCircle> circles;
};

namespace PgaLessonRoute {

inline constexpr qreal kDesignWidth = 1400;
inline constexpr qreal kDesignHeight = 360;
inline constexpr qreal kDashOn = 7;
inline constexpr qreal kDashPeriod = 13;
inline constexpr qreal kStrokeWidth = 2;

// A side that is not finite or is negative counts as 0; sides are kept to
// 100,000 px.
QSizeF saneSize(QSizeF size);
// The route's contours flattened to polylines, in item pixels.
QList<QPolygonF> contours(QSizeF size);
// Along each contour, a piece `on` long every `period`, starting at 0; the
// last piece is cut at the contour's end.
QList<QPolygonF> dashes(const QList<QPolygonF> &contours, qreal on = kDashOn, qreal period = kDashPeriod);
PgaLessonRouteGeometry geometry(QSizeF size);
// The top-left corner of moment tag 0 or 1.
QPointF momentTagPosition(int index, QSizeF size);

} // namespace PgaLessonRoute

} // namespace quorvalis
