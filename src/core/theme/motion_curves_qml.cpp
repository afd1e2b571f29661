/*
 * Flattens the shared easing curves into number lists for QML animations.
 */
#include "core/theme/motion_curves_qml.h"

#include "core/theme/motion_curves.h"

#include <QPointF>

namespace quorvalis {
namespace {

// Easing.bezierCurve wants the points after the implicit (0, 0) start.
QVariantList controlPoints(const QEasingCurve &curve)
{
    QVariantList list;
    // One cubic segment yields three points, so enter() becomes 0.22, 1, 0.36, 1, 1, 1, with the
    // end point included.
    for (const QPointF &p : curve.toCubicSpline())
        list << p.x() << p.y();
    return list;
}

} // namespace

QVariantList MotionCurvesQml::enter()
{
    return controlPoints(MotionCurves::enter());
}

QVariantList MotionCurvesQml::exit()
{
    return controlPoints(MotionCurves::exit());
}

QVariantList MotionCurvesQml::exitReverse()
{
    return controlPoints(MotionCurves::exitReverse());
}

} // namespace quorvalis
