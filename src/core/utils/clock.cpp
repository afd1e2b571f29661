/*
 * Gives the application its timers, a coroutine sleep and its wall, monotonic and boot times.
 * singleShot and sleep are built on createTimer, so they follow whatever time the concrete clock's
 * timers keep; for SystemClock that is a QTimer behind the ClockTimer interface. Boot time is
 * asked of the operating system first, with the steady clock as the fallback.
 */
#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcorosignal.h>

#include <ctime>

namespace quorvalis {

namespace {

class QtClockTimer final : public ClockTimer
{
public:
    QtClockTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // Passes the inner signal on as this object's own, so callers can wait on ClockTimer
        // without knowing about QTimer.
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }
    bool isSingleShot() const override { return m_timer.isSingleShot(); }
    std::chrono::milliseconds interval() const override { return m_timer.intervalAsDuration(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ClockTimer> Clock::singleShot(std::chrono::milliseconds delay)
{
    auto timer = createTimer();
    timer->setSingleShot(true);
    timer->start(delay);
    return timer;
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay)
{
    // The coroutine frame owns the timer, which keeps it alive across the wait. Dropping it
    // earlier would destroy the timer before its signal and nothing would resume the sleeper.
    auto timer = singleShot(delay);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

std::chrono::milliseconds SystemClock::monotonic() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::microseconds bootClockMicros()
{
#if defined(CLOCK_BOOTTIME)
    timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) {
        return std::chrono::seconds(ts.tv_sec)
            + std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(ts.tv_nsec));
    }
#endif
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::milliseconds SystemClock::bootTime() const
{
#if defined(CLOCK_BOOTTIME)
    timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) {
        // Nanoseconds are cut down, not rounded: 2 s and 1,999,999 ns give 2001 ms.
        return std::chrono::seconds(ts.tv_sec)
            + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ts.tv_nsec));
    }
#endif
    // Windows' steady clock (QueryPerformanceCounter) already counts through sleep.
    return monotonic();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer()
{
    return std::make_unique<QtClockTimer>();
}

} // namespace quorvalis
