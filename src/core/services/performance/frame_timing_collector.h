#pragma once

// Frame timings of a Qt Quick window, in boot-clock microseconds: a frame
// starts at the window's update request (the GUI thread), its build runs to
// the end of the scene-graph sync, its raster from the start of rendering to
// the swap. The render thread's stamps go into one mutex-guarded buffer;
// finished frames reach the GUI thread in batches at most every 100 ms, and
// a window that draws nothing costs no wake-ups.

#include "core/services/performance/frame_stats.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQuickWindow;

namespace quorvalis {

class Clock;
class ClockTimer;

// A finished frame, and whether an animation already waited for the next
// frame when this one was animated.
struct CollectedFrame
{
    FrameTiming timing;
    bool animationsPending = false;
};

class FrameTimingCollector : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchIntervalMs = 100;
    // Frames held while the GUI thread does not take them (a stalled loop).
    static constexpr int kMaxPendingFrames = 600;

    // `animationsPending` is asked on the GUI thread after each animation
    // step; none counts every frame as rebuild-driven.
    FrameTimingCollector(
        QQuickWindow *window, std::function<bool()> animationsPending, Clock &clock, QObject *parent = nullptr);
    ~FrameTimingCollector() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // The start of the latest frame begun (finished or not), boot-clock µs;
    // none before one. A change stamped with it belongs to later frames.
    std::optional<qint64> lastFrameStartUs() const;

    // Delivers the frames finished so far now rather than at the next batch.
    void flush();

Q_SIGNALS:
    // On the GUI thread, oldest first.
    void framesCollected(const QList<quorvalis::CollectedFrame> &frames);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shared;

    void scheduleBatch();

    QPointer<QQuickWindow> m_window;
    std::function<bool()> m_animationsPending;
    std::unique_ptr<ClockTimer> m_batchTimer;
    std::shared_ptr<Shared> m_shared;
    QList<QMetaObject::Connection> m_connections;
    bool m_running = false;
};

} // namespace quorvalis
