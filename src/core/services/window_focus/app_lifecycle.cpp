/*
 * Keeps the current lifecycle state and signals only real changes. The foreground rule below
 * serves the periodic timers, the ticker switch and the focus seed alike, so changing it changes
 * all three.
 */
#include "core/services/window_focus/app_lifecycle.h"

namespace quorvalis {

const char *lifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        return "resumed";
    case AppLifecycleState::inactive:
        return "inactive";
    case AppLifecycleState::hidden:
        return "hidden";
    case AppLifecycleState::paused:
        return "paused";
    case AppLifecycleState::detached:
        return "detached";
    }
    return "unknown";
}

void AppLifecycle::dispatch(AppLifecycleState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so a slot that reads state() or dispatches again already sees the
    // new value.
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool lifecycleIsForeground(LifecycleState state, std::optional<bool> windowFocused)
{
    if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused
        || state == AppLifecycleState::detached)
        return false;
    if (windowFocused)
        return *windowFocused;
    return state != AppLifecycleState::inactive;
}

bool postLifecycleIfChanged(AppLifecycle &lifecycle, AppLifecycleState target)
{
    if (lifecycle.state() == target)
        return false;
    try {
        lifecycle.dispatch(target);
    } catch (...) {
        return false;
    }
    // Read back because a slot may have dispatched another state during the call; the result is
    // true only if the target still stands.
    return lifecycle.state() == target;
}

} // namespace quorvalis
