/*
 * Builds each shared easing curve once, on first use, and returns a reference to it.
 */
#include "core/theme/motion_curves.h"

#include <QPointF>

namespace quorvalis {
namespace {

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

const QEasingCurve &MotionCurves::enter()
{
    static const QEasingCurve curve = cubic(0.22, 1.0, 0.36, 1.0);
    return curve;
}

const QEasingCurve &MotionCurves::exit()
{
    static const QEasingCurve curve = cubic(0.3, 0.0, 1.0, 1.0);
    return curve;
}

const QEasingCurve &MotionCurves::exitReverse()
{
    // The control points of exit() mirrored and swapped: (1, 1) becomes (0, 0) and (0.3, 0)
    // becomes (0.7, 1).
    static const QEasingCurve curve = cubic(0.0, 0.0, 0.7, 1.0);
    return curve;
}

} // namespace quorvalis
