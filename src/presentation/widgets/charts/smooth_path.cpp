/*
 * Builds the curve in one pass, placing each segment's control points one tangent after its start
 * and one before its end. The tangent arriving at a point is reused for leaving it.
 */
#include "presentation/widgets/charts/smooth_path.h"

#include <algorithm>

namespace quorvalis {

QPainterPath smoothPath(const QList<QPointF> &points, qreal smoothness, bool noOvershoot)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    const qsizetype n = points.size();
    const auto tangent = [&](qsizetype i) {
        // Indices stop at the ends. For (0,0), (10,10), (20,0) and smoothness 0.2, the first
        // tangent is (2,2) and the middle one (4,0).
        const QPointF &previous = points[std::max<qsizetype>(0, i - 1)];
        const QPointF &next = points[std::min(n - 1, i + 1)];
        return (next - previous) * smoothness;
    };
    QPointF leaving = tangent(0);
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF &from = points[i - 1];
        const QPointF &to = points[i];
        const QPointF arriving = tangent(i);
        QPointF c1 = from + leaving;
        QPointF c2 = to - arriving;
        if (noOvershoot) {
            // For y values 0, 0, 100 and smoothness 0.2, c2 of the first segment would dip to -20;
            // it is held at 0.
            const qreal low = std::min(from.y(), to.y());
            const qreal high = std::max(from.y(), to.y());
            c1.setY(std::clamp(c1.y(), low, high));
            c2.setY(std::clamp(c2.y(), low, high));
        }
        path.cubicTo(c1, c2, to);
        leaving = arriving;
    }
    return path;
}

} // namespace quorvalis
