#pragma once

#include "core/services/window_focus/app_lifecycle.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace quorvalis {

class WindowFocusNotifier;

// Stops a view's animation controllers when the application leaves the
// foreground and asks the view to restart them when it returns. Make it a
// child of the view's state: its lifetime is the view's "mounted".
class ForegroundAnimationGate : public QObject
{
    Q_OBJECT

public:
    // Objects with a stop() slot (QML animations, entrance controllers); the
    // list must not change while the gate walks it.
    using Controllers = std::function<QList<QObject *>()>;

    ForegroundAnimationGate(AppLifecycle &lifecycle, WindowFocusNotifier *focus, Controllers gatedControllers,
        std::function<void()> restartGatedAnimations, QObject *parent = nullptr);

    // The foreground rule on the current lifecycle state and window focus.
    bool appIsForeground() const;
    // The value the gate last acted on; a view starts its loops only when true.
    bool recordedForeground() const { return m_recorded; }

private:
    void onForegroundInputChanged();

    AppLifecycle &m_lifecycle;
    QPointer<WindowFocusNotifier> m_focus;
    Controllers m_controllers;
    std::function<void()> m_restart;
    bool m_recorded = false;
};

} // namespace quorvalis
