#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The shared curves for QML animations:
//   easing { type: Easing.BezierSpline; bezierCurve: MotionCurves.enter }
// The control points are the ones of core/theme/motion_curves.h.
class MotionCurvesQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MotionCurves)
    QML_SINGLETON
    Q_PROPERTY(QVariantList enter READ enter CONSTANT)
    Q_PROPERTY(QVariantList exit READ exit CONSTANT)
    Q_PROPERTY(QVariantList exitReverse READ exitReverse CONSTANT)

public:
    using QObject::QObject;

    static QVariantList enter();
    static QVariantList exit();
    static QVariantList exitReverse();
};

} // namespace quorvalis
