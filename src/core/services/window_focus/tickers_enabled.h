#pragma once

// The app-wide switch that tells animation tickers whether to run. Leaving
// the foreground mutes them after a 500 ms grace (a focus flicker while the
// window stays visible costs nothing); hiding the window mutes them at once.

#include "core/services/window_focus/app_lifecycle.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class WindowFocusNotifier;

class TickersEnabled : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    static constexpr std::chrono::milliseconds kMuteDelay { 500 };

    enum class Decision { run, muteNow, muteAfterDelay };

    // `focus` may be null: the lifecycle state alone then decides.
    TickersEnabled(AppLifecycle &lifecycle, WindowFocusNotifier *focus, Clock &clock, QObject *parent = nullptr);
    ~TickersEnabled() override;

    // The process-wide switch; `appValue` reads it without creating it.
    static TickersEnabled *app();
    static void setApp(TickersEnabled *tickers);
    static std::optional<bool> appValue();

    bool value() const { return m_value; }
    void dispose();

    static Decision decide(LifecycleState state, std::optional<bool> focus);

Q_SIGNALS:
    void valueChanged();

private:
    void reevaluate();
    void setValue(bool value);
    std::optional<bool> focusValue() const;

    AppLifecycle &m_lifecycle;
    QPointer<WindowFocusNotifier> m_focus;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_muteTimer;
    bool m_value = true;
    bool m_disposed = false;
};

} // namespace quorvalis
