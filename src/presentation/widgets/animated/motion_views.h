#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// The sideways offset of a shake at progress t: three decaying swings.
qreal shakeOffset(qreal t, qreal distance = 8);

// The scroll-down hint shows while more than this is left below.
constexpr qreal kScrollMoreThreshold = 96;
inline bool scrollMoreVisible(qreal offset, qreal maxOffset)
{
    return maxOffset - offset > kScrollMoreThreshold;
}
// Where a tap on the hint scrolls: most of a viewport further, within range.
qreal scrollMoreTarget(qreal offset, qreal viewportHeight, qreal maxOffset);

// Mouse-wheel steps that add up while an animated scroll is still moving.
class WheelAccumulator
{
public:
    // The offset to scroll to after a step of delta, or none when nothing
    // should move. Sets the pending target when it animates.
    std::optional<qreal> step(qreal current, qreal delta, qreal minOffset, qreal maxOffset, bool animate);
    // The animation towards target ended.
    void finished(qreal target);
    std::optional<qreal> pending() const { return m_pending; }

private:
    std::optional<qreal> m_pending;
};

// The QML face of the helpers above.
class MotionViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static qreal shake(qreal t, qreal distance) { return shakeOffset(t, distance); }
    Q_INVOKABLE static bool moreBelow(qreal offset, qreal maxOffset) { return scrollMoreVisible(offset, maxOffset); }
    Q_INVOKABLE static qreal moreTarget(qreal offset, qreal viewportHeight, qreal maxOffset)
    {
        return scrollMoreTarget(offset, viewportHeight, maxOffset);
    }
    // A wheel event from a mouse, not a touchpad: no pixel delta, and the
    // angle in whole notches.
    Q_INVOKABLE static bool isMouseWheel(QPointF pixelDelta, QPointF angleDelta);
};

// The wheel accumulator for one scroll view.
class SmoothWheelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // NaN when nothing should move.
    Q_INVOKABLE qreal step(qreal current, qreal delta, qreal minOffset, qreal maxOffset, bool animate);
    Q_INVOKABLE void finished(qreal target) { m_accumulator.finished(target); }
    Q_INVOKABLE bool hasPending() const { return m_accumulator.pending().has_value(); }

private:
    WheelAccumulator m_accumulator;
};

} // namespace quorvalis
