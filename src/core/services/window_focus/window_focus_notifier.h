#pragma once

// The process-wide observable of the window's real focus. The platform's
// lifecycle state does not always follow the focus (a click on the taskbar,
// an activation that does not hold), so the notifier combines the runner's
// focus query with the window manager's focus events and makes the
// lifecycle follow the committed focus by posting synthetic states.

#include "core/services/window_focus/app_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class WindowForegroundChannel;

// The window manager's view of the focus: a query and focus/blur events.
class WindowFocusSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~WindowFocusSource() override = default;

    virtual QCoro::Task<bool> isFocused() = 0;

Q_SIGNALS:
    void focusGained();
    void focusLost();
};

class WindowFocusNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kConfirmDelay { 300 };
    static constexpr std::chrono::milliseconds kWindowManagerLimit { 1000 };

    WindowFocusNotifier(WindowForegroundChannel &channel, AppLifecycle &lifecycle, WindowFocusSource *windowManager,
        Clock &clock, QObject *parent = nullptr);
    ~WindowFocusNotifier() override;

    // The process-wide notifier; nothing when none was installed (tests, or
    // before the window manager is up), and consumers then follow the
    // lifecycle state alone.
    static WindowFocusNotifier *platformInstance();
    static void setPlatformInstance(WindowFocusNotifier *notifier);

    std::optional<bool> value() const { return m_value; }

    QCoro::Task<std::optional<bool>> refreshFromOs();
    QCoro::Task<std::optional<bool>> readFresh();
    void onAppActivation(bool active);

    // Focus as a bool: the fresh native answer, else the notifier's value,
    // else the window manager's answer. Window-manager failures and its
    // 1-second limit reach the caller as exceptions.
    static QCoro::Task<bool> queryFocused(
        WindowFocusNotifier *notifier, WindowFocusSource &windowManager, Clock &clock);
    static QCoro::Task<bool> queryFocusedFresh(
        WindowFocusNotifier *notifier, WindowFocusSource &windowManager, Clock &clock);

    void dispose();
    bool isDisposed() const { return m_disposed; }
    bool hasPendingConfirmation() const;

Q_SIGNALS:
    void valueChanged();

private:
    QCoro::Task<> seed();
    void apply(bool active);
    QCoro::Task<> confirmActive();
    void commit(bool active);
    void setValue(bool value);
    void onLifecycleChanged();

    WindowForegroundChannel &m_channel;
    AppLifecycle &m_lifecycle;
    QPointer<WindowFocusSource> m_windowManager;
    Clock &m_clock;
    std::optional<bool> m_value;
    std::unique_ptr<ClockTimer> m_confirmTimer;
    bool m_disposed = false;
};

// The window manager's focus query limited to one second; the time-out
// surfaces as an exception.
QCoro::Task<bool> askWindowManager(WindowFocusSource &windowManager, Clock &clock);

} // namespace quorvalis
