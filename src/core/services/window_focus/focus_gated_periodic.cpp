/*
 * Runs a callback at a fixed period while the application counts as foreground. start() subscribes
 * to lifecycle and focus changes; a change that crosses the foreground rule either drops the timer
 * or makes a new one. Timeouts and the return to the foreground both go through tick().
 */
#include "core/services/window_focus/focus_gated_periodic.h"

#include "core/services/window_focus/window_focus_notifier.h"
#include "core/utils/clock.h"

namespace quorvalis {

namespace {

FocusGatedPeriodic::FrameSourceNote &defaultFrameSourceNote()
{
    static FocusGatedPeriodic::FrameSourceNote note;
    return note;
}

} // namespace

void FocusGatedPeriodic::setDefaultFrameSourceNote(FrameSourceNote note)
{
    defaultFrameSourceNote() = std::move(note);
}

FocusGatedPeriodic::FocusGatedPeriodic(QString name, std::chrono::milliseconds period, std::function<void()> onTick,
    AppLifecycle &lifecycle, WindowFocusNotifier *focus, Clock &clock, FrameSourceNote noteFrameSource, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_period(period)
    , m_onTick(std::move(onTick))
    , m_lifecycle(lifecycle)
    , m_focus(focus)
    , m_clock(clock)
    , m_noteFrameSource(std::move(noteFrameSource))
{ }

FocusGatedPeriodic::~FocusGatedPeriodic()
{
    stop();
}

bool FocusGatedPeriodic::isForeground() const
{
    return lifecycleIsForeground(m_lifecycle.state(), m_focus ? m_focus->value() : std::nullopt);
}

void FocusGatedPeriodic::start()
{
    if (m_running)
        return;
    m_running = true;
    connect(&m_lifecycle, &AppLifecycle::stateChanged, this, &FocusGatedPeriodic::onForegroundInputChanged);
    if (m_focus)
        connect(m_focus, &WindowFocusNotifier::valueChanged, this, &FocusGatedPeriodic::onForegroundInputChanged);
    // No tick happens here: started in the foreground, the first comes one period later. Started
    // in the background, the paused flag makes the first return to the foreground arm the timer.
    if (isForeground())
        arm();
    else
        m_paused = true;
}

void FocusGatedPeriodic::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_paused = false;
    m_timer.reset();
    disconnect(&m_lifecycle, nullptr, this, nullptr);
    if (m_focus)
        disconnect(m_focus, nullptr, this, nullptr);
}

void FocusGatedPeriodic::arm()
{
    m_timer = m_clock.createTimer();
    m_timer->setSingleShot(false);
    connect(m_timer.get(), &ClockTimer::timeout, this, &FocusGatedPeriodic::tick);
    m_timer->start(m_period);
}

void FocusGatedPeriodic::tick()
{
    if (!m_running)
        return;
    // A timer's own note replaces the default instead of adding to it.
    if (m_noteFrameSource)
        m_noteFrameSource(m_name);
    else if (const FrameSourceNote &note = defaultFrameSourceNote())
        note(m_name);
    if (m_onTick)
        m_onTick();
}

void FocusGatedPeriodic::onForegroundInputChanged()
{
    if (!m_running)
        return;
    const bool foreground = isForeground();
    // The paused flag lets repeated foreground reports pass without restarting the period or
    // ticking again.
    if (foreground && m_paused) {
        m_paused = false;
        // Armed before the tick: if the callback calls stop(), the new timer is dropped with it.
        // The other way round, a timer would be armed after the stop.
        arm();
        tick();
    } else if (!foreground && !m_paused) {
        m_paused = true;
        m_timer.reset();
    }
}

} // namespace quorvalis
