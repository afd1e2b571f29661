/*
 * Replaces real time with counters that move only on request. Timers enter the clock's pending
 * list on start and leave it on stop or after a single shot; advance goes from one due time to the
 * next, moving wall, monotonic and boot time together before each timeout. The clock keeps plain
 * pointers to timers it does not own, so each timer signs off when destroyed, and the clock
 * detaches those that outlive it.
 */
#include "support/manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace quorvalis::test {

class ManualClockTimer final : public ClockTimer
{
public:
    explicit ManualClockTimer(ManualClock *clock) : m_clock(clock) { }
    ~ManualClockTimer() override
    {
        // Null once the clock has been destroyed, and then there is no list left to leave.
        if (m_clock)
            m_clock->forget(this);
    }

    void start(std::chrono::milliseconds interval) override
    {
        if (!m_clock)
            return;
        // A negative interval counts as zero, so a due time is never set before the present.
        m_interval = std::max(interval, std::chrono::milliseconds(0));
        m_due = m_clock->monotonic() + m_interval;
        m_active = true;
        m_clock->schedule(this);
    }
    void stop() override
    {
        m_active = false;
        if (m_clock)
            m_clock->unschedule(this);
    }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    bool isSingleShot() const override { return m_singleShot; }
    std::chrono::milliseconds interval() const override { return m_interval; }

    ManualClock *m_clock;
    std::chrono::milliseconds m_interval { 0 };
    std::chrono::milliseconds m_due { 0 };
    quint64 m_sequence = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

ManualClock::ManualClock(QDateTime start) : m_wall(std::move(start))
{ }

ManualClock::~ManualClock()
{
    // Every timer it made, stopped ones too: a timer deleted later (often by
    // deleteLater after the test's clock is gone) must not reach back.
    for (ManualClockTimer *timer : std::as_const(m_created))
        timer->m_clock = nullptr;
}

QDateTime ManualClock::now() const
{
    return m_wall;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer()
{
    auto timer = std::make_unique<ManualClockTimer>(this);
    m_created.append(timer.get());
    return timer;
}

// For a timer being destroyed: it leaves both lists, while unschedule takes it off the pending one
// only.
void ManualClock::forget(ManualClockTimer *timer)
{
    m_timers.removeAll(timer);
    m_created.removeAll(timer);
}

void ManualClock::schedule(ManualClockTimer *timer)
{
    // Starting a waiting timer again must not list it twice. The new sequence number puts it
    // behind timers already due at the same moment.
    m_timers.removeAll(timer);
    timer->m_sequence = ++m_sequence;
    m_timers.append(timer);
}

void ManualClock::unschedule(ManualClockTimer *timer)
{
    m_timers.removeAll(timer);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const auto target = m_monotonic + step;
    // Lets work that is already queued start its timers before the first due time is chosen.
    QCoreApplication::processEvents();
    for (;;) {
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](auto *a, auto *b) {
            return a->m_due != b->m_due ? a->m_due < b->m_due : a->m_sequence < b->m_sequence;
        });
        if (next == m_timers.end() || (*next)->m_due > target)
            break;
        ManualClockTimer *timer = *next;
        const auto delta = timer->m_due - m_monotonic;
        m_monotonic = timer->m_due;
        m_boot += delta;
        m_wall = m_wall.addMSecs(delta.count());
        if (timer->m_singleShot) {
            timer->m_active = false;
            m_timers.removeAll(timer);
        } else {
            // A zero interval would fire forever inside one step.
            timer->m_due += std::max(timer->m_interval, std::chrono::milliseconds(1));
            timer->m_sequence = ++m_sequence;
        }
        // The timer's state and the clock are settled before this, and the timer is not touched
        // afterwards, so a handler may stop, restart or delete it. The next timer is looked up
        // afresh each round.
        Q_EMIT timer->timeout();
        QCoreApplication::processEvents();
    }
    // Covers what is left after the last firing: a repeating 30 ms timer in a 100 ms step fires at
    // 30, 60 and 90, and the last 10 ms pass here.
    const auto delta = target - m_monotonic;
    m_monotonic = target;
    m_boot += delta;
    m_wall = m_wall.addMSecs(delta.count());
    QCoreApplication::processEvents();
}

void ManualClock::suspend(std::chrono::milliseconds duration)
{
    // Due times are measured in monotonic time, so leaving that alone keeps each timer's remaining
    // wait as it was.
    m_boot += duration;
    m_wall = m_wall.addMSecs(duration.count());
}

int ManualClock::activeTimerCount() const
{
    return static_cast<int>(m_timers.size());
}

std::optional<std::chrono::milliseconds> ManualClock::nextDueIn() const
{
    if (m_timers.isEmpty())
        return std::nullopt;
    auto next
        = std::min_element(m_timers.begin(), m_timers.end(), [](auto *a, auto *b) { return a->m_due < b->m_due; });
    return (*next)->m_due - m_monotonic;
}

} // namespace quorvalis::test
