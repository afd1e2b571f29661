#pragma once

// Line charts draw their series as gentle curves: one cubic segment between
// each pair of neighbouring points, its tangents taken from the points on
// either side.

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace quorvalis {

// A path through every point in order. Each point's tangent is the vector
// from its previous to its next neighbour (the point itself at the ends)
// times smoothness; 0 draws straight lines. With noOvershoot the control
// points of each segment keep their y within the y range of that segment's
// two ends, so the curve never swings past a local peak or trough. Fewer
// than two points give a bare move (one point) or an empty path.
QPainterPath smoothPath(const QList<QPointF> &points, qreal smoothness, bool noOvershoot = false);

} // namespace quorvalis
