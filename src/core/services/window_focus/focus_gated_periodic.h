#pragma once

// A periodic timer that runs only while the application is in the
// foreground. Paused, it holds no timer at all; on return it ticks once at
// once and the period starts afresh from that moment.

#include "core/services/window_focus/app_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvalis {

class Clock;
class ClockTimer;
class WindowFocusNotifier;

class FocusGatedPeriodic : public QObject
{
    Q_OBJECT

public:
    // Told the name of every tick (the performance monitor attributes
    // background work to it).
    using FrameSourceNote = std::function<void(const QString &name)>;

    FocusGatedPeriodic(QString name, std::chrono::milliseconds period, std::function<void()> onTick,
        AppLifecycle &lifecycle, WindowFocusNotifier *focus, Clock &clock, FrameSourceNote noteFrameSource = {},
        QObject *parent = nullptr);
    ~FocusGatedPeriodic() override;

    // The note of every timer made without one of its own; the composition
    // root points it at the performance monitor.
    static void setDefaultFrameSourceNote(FrameSourceNote note);

    void start();
    void stop();

    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    bool holdsTimer() const { return m_timer != nullptr; }

private:
    bool isForeground() const;
    void arm();
    void tick();
    void onForegroundInputChanged();

    QString m_name;
    std::chrono::milliseconds m_period;
    std::function<void()> m_onTick;
    AppLifecycle &m_lifecycle;
    QPointer<WindowFocusNotifier> m_focus;
    Clock &m_clock;
    FrameSourceNote m_noteFrameSource;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_running = false;
    bool m_paused = false;
};

} // namespace quorvalis
