#pragma once

// What the frame benchmarks measure with: the frames a window presents,
// counted and stamped on the render thread, the time from a change to the
// frame that shows it, and the percentiles they print.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quorvalis::test {

class FrameProbe
{
public:
    // A change that draws no frame within `frameLimitMs` counts as missed.
    // The render thread stamps a state it shares: a frame swapped after the
    // probe is gone writes nowhere that is freed. The connection ends with
    // the probe.
    FrameProbe(QQuickWindow *window, int frameLimitMs) : m_frameLimitMs(frameLimitMs)
    {
        m_state->clock.start();
        m_connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [state = m_state] {
                state->lastNs.store(state->clock.nsecsElapsed());
                state->frames.fetch_add(1);
            },
            Qt::DirectConnection);
    }
    ~FrameProbe() { QObject::disconnect(m_connection); }
    FrameProbe(const FrameProbe &) = delete;
    FrameProbe &operator=(const FrameProbe &) = delete;

    int frames() const { return m_state->frames.load(); }

    // Runs `change`, then waits for the frame after it; the time from the
    // change to that frame, in ms, or -1 when none came.
    double timeToFrame(const std::function<void()> &change)
    {
        const int before = m_state->frames.load();
        const qint64 start = m_state->clock.nsecsElapsed();
        change();
        QElapsedTimer limit;
        limit.start();
        while (m_state->frames.load() == before && limit.elapsed() < m_frameLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (m_state->frames.load() == before)
            return -1;
        return double(m_state->lastNs.load() - start) / 1e6;
    }

    // Runs `change`, then waits until `shown` holds and for the frame after
    // that: the time until the change is on screen, for changes that apply
    // a frame late (hover); -1 when it never is.
    double timeToShownFrame(const std::function<void()> &change, const std::function<bool()> &shown)
    {
        const qint64 start = m_state->clock.nsecsElapsed();
        change();
        QElapsedTimer limit;
        limit.start();
        while (!shown() && limit.elapsed() < m_frameLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const int before = m_state->frames.load();
        while (m_state->frames.load() == before && limit.elapsed() < m_frameLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!shown() || m_state->frames.load() == before)
            return -1;
        return double(m_state->lastNs.load() - start) / 1e6;
    }

    static void settle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    struct State
    {
        QElapsedTimer clock;
        std::atomic<qint64> lastNs { 0 };
        std::atomic<int> frames { 0 };
    };

    int m_frameLimitMs;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QMetaObject::Connection m_connection;
};

// The value at `p` (0 to 1) of the sorted values, the nearest rank; 0 for
// none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

} // namespace quorvalis::test
