#pragma once

#include "core/utils/clock.h"

#include <QList>
#include <QPointer>

#include <chrono>

namespace quorvalis::test {

class ManualClockTimer;

// Virtual time for tests. Nothing moves until advance() is called; advance()
// then fires every timer that falls due inside the step, in order of due
// time (ties in order of starting), with now() set to each timer's due time
// as it fires. Timers started by a handler fire too when they fall inside
// the step. Queued events are processed between firings, so coroutines
// resumed by one timer run before the next fires.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override { return m_monotonic; }
    std::chrono::milliseconds bootTime() const override { return m_boot; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(std::chrono::milliseconds step);
    // The machine slept: boot time moves, monotonic time and timers do not.
    void suspend(std::chrono::milliseconds duration);

    int activeTimerCount() const;
    // The due time of the next timer, if any, relative to now.
    std::optional<std::chrono::milliseconds> nextDueIn() const;

private:
    friend class ManualClockTimer;
    void schedule(ManualClockTimer *timer);
    void unschedule(ManualClockTimer *timer);
    void forget(ManualClockTimer *timer);

    QDateTime m_wall;
    std::chrono::milliseconds m_monotonic { 1'000'000 };
    std::chrono::milliseconds m_boot { 1'000'000 };
    QList<ManualClockTimer *> m_timers;
    QList<ManualClockTimer *> m_created;
    quint64 m_sequence = 0;
};

} // namespace quorvalis::test
