/*
 * Merges lifecycle state and window focus into one foreground flag and acts when that flag flips.
 * Input changes that leave the flag as it was are ignored.
 */
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include "core/services/window_focus/window_focus_notifier.h"

namespace quorvalis {

ForegroundAnimationGate::ForegroundAnimationGate(AppLifecycle &lifecycle, WindowFocusNotifier *focus,
    Controllers gatedControllers, std::function<void()> restartGatedAnimations, QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_focus(focus)
    , m_controllers(std::move(gatedControllers))
    , m_restart(std::move(restartGatedAnimations))
{
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &ForegroundAnimationGate::onForegroundInputChanged);
    if (focus)
        connect(focus, &WindowFocusNotifier::valueChanged, this, &ForegroundAnimationGate::onForegroundInputChanged);
    // Recorded without calling the restart callback, so the view starts its own first loops.
    m_recorded = appIsForeground();
}

bool ForegroundAnimationGate::appIsForeground() const
{
    return lifecycleIsForeground(m_lifecycle.state(), m_focus ? m_focus->value() : std::nullopt);
}

void ForegroundAnimationGate::onForegroundInputChanged()
{
    const bool foreground = appIsForeground();
    if (foreground == m_recorded)
        return;
    // Stored before the callbacks run, so code they call already reads the new value.
    m_recorded = foreground;
    if (foreground) {
        if (m_restart)
            m_restart();
        return;
    }
    if (!m_controllers)
        return;
    // Asked for at each loss, so controllers created since the last one are included. stop is
    // invoked by name and needs no common base class.
    const QList<QObject *> controllers = m_controllers();
    for (QObject *controller : controllers) {
        // A cancelling stop: the value stays where it is.
        if (controller)
            QMetaObject::invokeMethod(controller, "stop");
    }
    // Where assertions are enabled this calls the provider again, so it must return the same
    // objects in the same order.
    Q_ASSERT_X(m_controllers() == controllers, "ForegroundAnimationGate", "gated controllers changed during the stop");
}

} // namespace quorvalis
