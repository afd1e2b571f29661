/*
 * Derives a fade and a rise from one value that the guard runs from 0 to 1. componentComplete()
 * acts once QML has set the properties: it either rests at the end or starts the run, and it
 * attaches to the page above, whose new generations call replay(). The delay is part of the
 * guard's duration, so curved() has to cut it off again before applying the curve.
 */
#include "presentation/widgets/motion/reveal_controller.h"

#include "core/theme/motion_curves.h"
#include "presentation/widgets/motion/entrance.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/page_entrance.h"

namespace quorvalis {

RevealController::RevealController(QObject *parent) : QObject(parent), m_guard(MotionEnvironment::instance())
{
    connect(&m_guard, &EntranceFocusGuard::valueChanged, this, &RevealController::progressChanged);
    connect(&m_guard, &EntranceFocusGuard::runningChanged, this, &RevealController::runningChanged);
}

void RevealController::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

void RevealController::setRise(qreal rise)
{
    if (qFuzzyCompare(rise, m_rise))
        return;
    m_rise = rise;
    Q_EMIT configChanged();
    Q_EMIT progressChanged();
}

void RevealController::configure(bool reduced)
{
    const int length = reduced ? kReducedMs : m_duration;
    // A delay of 80 with a duration of 320 gives a total of 400 and an interval start of 0.2, so
    // the content waits for the first fifth of the run.
    const int total = std::max(0, m_delay) + std::max(0, length);
    m_guard.setDuration(total);
    m_intervalStart = total > 0 ? qreal(std::max(0, m_delay)) / total : 0;
    m_reducedConfig = reduced;
    m_useController = false;
}

qreal RevealController::curved() const
{
    const qreal t = m_guard.value();
    if (t >= 1)
        return 1;
    if (t <= m_intervalStart)
        return 0;
    // With a start of 0.2, a guard value of 0.6 becomes 0.5. A start of 1 would divide by zero,
    // but the two checks above have returned by then.
    const qreal local = (t - m_intervalStart) / (1 - m_intervalStart);
    return m_reducedConfig ? local : MotionCurves::enter().valueForProgress(local);
}

qreal RevealController::contentOpacity() const
{
    return m_useController ? m_guard.value() : curved();
}

qreal RevealController::offset() const
{
    // Under reduced motion the content fades in place.
    const qreal progress = m_useController ? m_guard.value() : (m_reducedConfig ? 1.0 : curved());
    return m_rise * (1 - progress);
}

void RevealController::componentComplete()
{
    m_completed = true;
    // The key is recorded even when the entrance is off.
    const bool seenBefore = !m_seenKey.isEmpty() && Entrance::seen(m_seenKey);
    m_atRest = seenBefore || !m_animate;
    Q_EMIT atRestChanged();

    // Attached whichever way the start goes, so a reveal that begins at rest can still replay for
    // a new generation.
    m_page.attach(m_target, this, [this] { replay(); });

    if (m_atRest) {
        // The getters now read the guard directly, which gives full opacity and no offset without
        // configure() having run.
        m_useController = true;
        m_guard.setValue(1);
    } else {
        configure(MotionEnvironment::instance().reduced());
        m_guard.runEntrance();
    }
    Q_EMIT progressChanged();
}

void RevealController::replay()
{
    if (!m_replayOnEntrance)
        return;
    const bool reduced = MotionEnvironment::instance().reduced();
    // Rebuilding the configuration picks up the current delay and duration and returns the getters
    // to the curve.
    if (!reduced)
        configure(false);
    m_guard.replayEntrance(reduced);
    Q_EMIT progressChanged();
}

} // namespace quorvalis
