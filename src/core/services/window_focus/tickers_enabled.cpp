/*
 * Derives one run-or-mute value from the lifecycle state and the window focus. Every change of
 * either input leads to reevaluate(), which asks decide() and then sets the value at once or
 * starts the mute timer. After dispose() the value stays as it was last set.
 */
#include "core/services/window_focus/tickers_enabled.h"

#include "core/services/window_focus/window_focus_notifier.h"
#include "core/utils/clock.h"

namespace quorvalis {

namespace {
QPointer<TickersEnabled> g_app;
}

TickersEnabled::TickersEnabled(AppLifecycle &lifecycle, WindowFocusNotifier *focus, Clock &clock, QObject *parent)
    : QObject(parent), m_lifecycle(lifecycle), m_focus(focus), m_clock(clock)
{
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &TickersEnabled::reevaluate);
    if (focus)
        connect(focus, &WindowFocusNotifier::valueChanged, this, &TickersEnabled::reevaluate);
    // The value starts as true, so a window that opens unfocused but not hidden still gets the
    // full delay before it is muted.
    reevaluate();
}

TickersEnabled::~TickersEnabled()
{
    dispose();
}

TickersEnabled *TickersEnabled::app()
{
    // The guarded pointer turns null when the switch is destroyed, so appValue() then gives no
    // value.
    return g_app;
}

void TickersEnabled::setApp(TickersEnabled *tickers)
{
    g_app = tickers;
}

std::optional<bool> TickersEnabled::appValue()
{
    if (!g_app)
        return std::nullopt;
    return g_app->value();
}

TickersEnabled::Decision TickersEnabled::decide(LifecycleState state, std::optional<bool> focus)
{
    if (lifecycleIsForeground(state, focus))
        return Decision::run;
    // Not foreground, yet perhaps still visible: resumed with focus false, for example, or
    // inactive with focus unknown. Hidden, paused and detached fall through to the immediate mute.
    if (!state || state == AppLifecycleState::resumed || state == AppLifecycleState::inactive)
        return Decision::muteAfterDelay;
    return Decision::muteNow;
}

std::optional<bool> TickersEnabled::focusValue() const
{
    // If the notifier is destroyed, focus becomes unknown and the lifecycle state alone decides.
    return m_focus ? m_focus->value() : std::nullopt;
}

void TickersEnabled::reevaluate()
{
    if (m_disposed)
        return;
    switch (decide(m_lifecycle.state(), focusValue())) {
    case Decision::run:
        if (m_muteTimer)
            m_muteTimer->stop();
        setValue(true);
        break;
    case Decision::muteNow:
        if (m_muteTimer)
            m_muteTimer->stop();
        setValue(false);
        break;
    // A pending timer is left running, so further changes do not extend the delay: focus lost at 0
    // ms with another change at 300 ms still mutes at 500 ms.
    case Decision::muteAfterDelay:
        // A fired single-shot timer is no longer pending (inactive).
        if (m_value && !(m_muteTimer && m_muteTimer->isActive())) {
            m_muteTimer = m_clock.singleShot(kMuteDelay);
            connect(m_muteTimer.get(), &ClockTimer::timeout, this, [this] {
                // Decided afresh from the inputs at the timeout, not from those that started the
                // timer.
                if (!m_disposed && decide(m_lifecycle.state(), focusValue()) != Decision::run)
                    setValue(false);
            });
        }
        break;
    }
}

void TickersEnabled::setValue(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

void TickersEnabled::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_muteTimer)
        m_muteTimer->stop();
    disconnect(&m_lifecycle, nullptr, this, nullptr);
    if (m_focus)
        disconnect(m_focus, nullptr, this, nullptr);
}

} // namespace quorvalis
