#pragma once

// The longest time the calling thread's event loop stood still while a
// probe ran: a 1 ms tick, whose longest wait between two ticks is what a
// frame would have waited.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace quorvalis::test {

class UiThreadGapProbe
{
public:
    UiThreadGapProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_longestMs = 0;
        m_sinceTick.start();
        m_tick.start();
    }
    // The longest gap since start(), the stretch up to this call included
    // (work that ends before the first tick is a gap too).
    double stop()
    {
        m_tick.stop();
        return std::max(m_longestMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

} // namespace quorvalis::test
