#pragma once

// The application's lifecycle state as every consumer sees it. The platform
// adapter reports what the windowing system says; the focus notifier may
// post a synthetic state when that report does not follow the window's real
// focus. Consumers observe this object, never the platform directly, so a
// posted state reaches all of them exactly like a reported one.

#include <QObject>

#include <optional>

namespace quorvalis {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Nothing: the engine has not reported a state yet.
using LifecycleState = std::optional<AppLifecycleState>;

const char *lifecycleStateName(AppLifecycleState state);

class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    LifecycleState state() const { return m_state; }

    // A state reported by the platform, or a posted one; notifies on a change.
    void dispatch(AppLifecycleState state);

Q_SIGNALS:
    void stateChanged(quorvalis::AppLifecycleState state);

private:
    LifecycleState m_state;
};

// The one foreground rule. Hidden, paused and detached are never
// foreground; otherwise a known window focus decides; without one, resumed
// (or not yet reported) counts as foreground and inactive does not.
bool lifecycleIsForeground(LifecycleState state, std::optional<bool> windowFocused = std::nullopt);

// Hands `target` to the lifecycle dispatch as if the platform had reported
// it. False when the state already was `target`. Never throws.
bool postLifecycleIfChanged(AppLifecycle &lifecycle, AppLifecycleState target);

} // namespace quorvalis
