/*
 * Waits by running Qt events on the calling thread until a deadline.
 */
#include "runner/event_pumping_poll_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace quorvalis {

std::chrono::steady_clock::time_point EventPumpingPollClock::now() const
{
    return std::chrono::steady_clock::now();
}

void EventPumpingPollClock::sleepFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
        // processEvents returns early once nothing is queued; the short sleep keeps an idle wait
        // from spinning.
        if (!deadline.hasExpired())
            QThread::msleep(1);
    }
}

} // namespace quorvalis
