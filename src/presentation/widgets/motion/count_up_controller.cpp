/*
 * Turns the guard's linear progress into a formatted number. The guard's signals are forwarded as
 * this object's own, and text() applies the easing curve when it is read, so no counted value is
 * stored.
 */
#include "presentation/widgets/motion/count_up_controller.h"

#include "core/theme/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/page_entrance.h"

namespace quorvalis {

CountUpController::CountUpController(QObject *parent) : QObject(parent), m_guard(MotionEnvironment::instance())
{
    m_guard.setDuration(600);
    connect(&m_guard, &EntranceFocusGuard::valueChanged, this, &CountUpController::textChanged);
    connect(&m_guard, &EntranceFocusGuard::runningChanged, this, &CountUpController::runningChanged);
}

void CountUpController::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

void CountUpController::setValue(qreal value)
{
    // qFuzzyCompare is relative and unusable around 0, so both sides are shifted by 1.
    if (qFuzzyCompare(1 + value, 1 + m_value))
        return;
    m_value = value;
    Q_EMIT textChanged();
}

void CountUpController::setDecimals(int decimals)
{
    decimals = std::clamp(decimals, 0, 12);
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    Q_EMIT textChanged();
}

void CountUpController::setDuration(int ms)
{
    if (ms == m_guard.duration())
        return;
    // The guard reads the duration when a run starts, so a run already playing keeps its length.
    m_guard.setDuration(ms);
    Q_EMIT durationChanged();
}

void CountUpController::setPrefix(const QString &prefix)
{
    if (prefix == m_prefix)
        return;
    m_prefix = prefix;
    Q_EMIT textChanged();
}

void CountUpController::setSuffix(const QString &suffix)
{
    if (suffix == m_suffix)
        return;
    m_suffix = suffix;
    Q_EMIT textChanged();
}

QString CountUpController::format(qreal value) const
{
    return m_prefix + QString::number(value, 'f', m_decimals) + m_suffix;
}

QString CountUpController::text() const
{
    const qreal t = m_guard.value();
    // The finished text bypasses the curve and shows the exact value. Before that, a value of 80
    // with the curve at 0.5 gives 40.
    if (t >= 1)
        return format(m_value);
    return format(m_value * MotionCurves::enter().valueForProgress(t));
}

void CountUpController::componentComplete()
{
    // The target is handed to the page watch here and nowhere else, so it must be set by now.
    m_page.attach(m_target, this, [this] { replay(); });
    if (MotionEnvironment::instance().reduced())
        m_guard.setValue(1);
    else
        m_guard.runEntrance();
    Q_EMIT textChanged();
}

void CountUpController::replay()
{
    // Reduced motion is looked up at each replay, so a setting changed since creation counts.
    m_guard.replayEntrance(MotionEnvironment::instance().reduced());
}

} // namespace quorvalis
