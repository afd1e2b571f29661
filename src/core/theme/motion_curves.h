#pragma once

#include <QEasingCurve>

namespace quorvalis {

// The easing curves the motion kit and the screens share.
struct MotionCurves
{
    // Entrances, reveals, sweeps in, content switched in, scroll-to.
    static const QEasingCurve &enter();
    // Exits and departures (the standard accelerate curve).
    static const QEasingCurve &exit();
    // Exits that run as a reverse: 1 - exit(1 - t), itself the cubic
    // (0, 0)-(0.7, 1).
    static const QEasingCurve &exitReverse();
};

} // namespace quorvalis
