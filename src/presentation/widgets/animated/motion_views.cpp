/*
 * Holds the arithmetic for shake and scroll motion; the animations themselves run elsewhere.
 * WheelAccumulator remembers the target of a running scroll, so its user must report the end
 * through finished().
 */
#include "presentation/widgets/animated/motion_views.h"

#include <QPointF>
#include <QtMath>

#include <limits>

namespace quorvalis {

qreal shakeOffset(qreal t, qreal distance)
{
    // Written as a negated range so that NaN also gives 0.
    if (!(t > 0 && t < 1))
        return 0;
    return (1 - t) * distance * qSin(6 * M_PI * t);
}

qreal scrollMoreTarget(qreal offset, qreal viewportHeight, qreal maxOffset)
{
    return std::clamp(offset + 0.85 * viewportHeight, 0.0, std::max(0.0, maxOffset));
}

std::optional<qreal> WheelAccumulator::step(qreal current, qreal delta, qreal minOffset, qreal maxOffset, bool animate)
{
    if (delta == 0)
        return std::nullopt;
    // Steps build on the pending target: current 40, pending 100 and delta 120 give 220, not 160.
    const qreal target = std::clamp(m_pending.value_or(current) + delta, minOffset, std::max(minOffset, maxOffset));
    if (target == current && !m_pending)
        return std::nullopt;
    if (animate)
        m_pending = target;
    else
        m_pending.reset();
    return target;
}

void WheelAccumulator::finished(qreal target)
{
    // The end of a scroll that a later step has replaced must not clear the newer target.
    if (m_pending && *m_pending == target)
        m_pending.reset();
}

bool MotionViews::isMouseWheel(QPointF pixelDelta, QPointF angleDelta)
{
    if (!pixelDelta.isNull())
        return false;
    const int y = qRound(angleDelta.y());
    return y != 0 && y % 120 == 0;
}

qreal SmoothWheelState::step(qreal current, qreal delta, qreal minOffset, qreal maxOffset, bool animate)
{
    // NaN stands for the empty optional, which QML can't receive.
    return m_accumulator.step(current, delta, minOffset, maxOffset, animate)
        .value_or(std::numeric_limits<qreal>::quiet_NaN());
}

} // namespace quorvalis
