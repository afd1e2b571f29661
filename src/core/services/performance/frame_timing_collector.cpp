#include "core/services/performance/frame_timing_collector.h"

#include "core/utils/clock.h"

#include <QEvent>
#include <QQuickWindow>

#include <atomic>
#include <mutex>
#include <optional>

namespace quorvalis {

namespace {

qint64 nowUs()
{
    return bootClockMicros().count();
}

} // namespace

// Written by the GUI thread (update request, animation step) and the render
// thread (sync, render, swap); shared with the connections so a swap after
// the collector is gone writes nowhere that is freed.
struct FrameTimingCollector::Shared
{
    std::mutex mutex;
    // The earliest update request not yet taken by a sync.
    std::optional<qint64> requestUs;
    bool animationsPending = false;
    // The frame between its sync and its swap.
    std::optional<CollectedFrame> current;
    QList<CollectedFrame> finished;
    std::atomic<qint64> lastStartUs { -1 };
    // Set once a finished frame waits for a batch; the GUI thread clears it.
    bool batchRequested = false;
    // The collector while it runs; cleared under the mutex before it goes,
    // so a swap on the render thread never posts to a collector being freed.
    FrameTimingCollector *owner = nullptr;

    // A frame has begun: a change from now on belongs to the frames after it.
    void noteStart(qint64 t)
    {
        requestUs = t;
        if (t > lastStartUs.load())
            lastStartUs.store(t);
    }
};

FrameTimingCollector::FrameTimingCollector(
    QQuickWindow *window, std::function<bool()> animationsPending, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_animationsPending(std::move(animationsPending))
    , m_batchTimer(clock.createTimer())
    , m_shared(std::make_shared<Shared>())
{
    m_batchTimer->setSingleShot(true);
    connect(m_batchTimer.get(), &ClockTimer::timeout, this, &FrameTimingCollector::flush);
}

FrameTimingCollector::~FrameTimingCollector()
{
    stop();
}

void FrameTimingCollector::start()
{
    if (m_running || !m_window)
        return;
    m_running = true;
    QQuickWindow *window = m_window;
    window->installEventFilter(this);
    const std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        shared->owner = this;
    }

    m_connections.append(connect(
        window, &QQuickWindow::afterAnimating, this,
        [this, shared] {
            bool pending = false;
            try {
                pending = m_animationsPending && m_animationsPending();
            } catch (...) {
                // An unanswered question counts as nothing animating.
            }
            std::lock_guard lock(shared->mutex);
            shared->animationsPending = pending;
        },
        Qt::DirectConnection));
    // A frame that no update request started (an expose, a resize) starts
    // at its sync.
    m_connections.append(connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [shared] {
            const qint64 t = nowUs();
            std::lock_guard lock(shared->mutex);
            if (!shared->requestUs)
                shared->noteStart(t);
        },
        Qt::DirectConnection));
    m_connections.append(connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [shared] {
            const qint64 t = nowUs();
            std::lock_guard lock(shared->mutex);
            CollectedFrame frame;
            const qint64 start = shared->requestUs.value_or(t);
            frame.timing.vsyncStartUs = start;
            frame.timing.buildStartUs = start;
            frame.timing.buildEndUs = t;
            frame.animationsPending = shared->animationsPending;
            shared->current = frame;
            shared->requestUs.reset();
            shared->animationsPending = false;
        },
        Qt::DirectConnection));
    m_connections.append(connect(
        window, &QQuickWindow::beforeRendering, window,
        [shared] {
            const qint64 t = nowUs();
            std::lock_guard lock(shared->mutex);
            if (shared->current && shared->current->timing.rasterStartUs == 0)
                shared->current->timing.rasterStartUs = t;
        },
        Qt::DirectConnection));
    m_connections.append(connect(
        window, &QQuickWindow::frameSwapped, window,
        [shared] {
            const qint64 t = nowUs();
            std::lock_guard lock(shared->mutex);
            if (!shared->current)
                return;
            CollectedFrame frame = *shared->current;
            shared->current.reset();
            if (frame.timing.rasterStartUs == 0)
                frame.timing.rasterStartUs = frame.timing.buildEndUs;
            frame.timing.rasterEndUs = t;
            if (shared->finished.size() >= kMaxPendingFrames)
                shared->finished.removeFirst();
            shared->finished.append(frame);
            // The swap may come on the render thread: the batch timer is
            // started on the collector's own thread.
            if (!shared->batchRequested && shared->owner) {
                shared->batchRequested = true;
                QMetaObject::invokeMethod(shared->owner, &FrameTimingCollector::scheduleBatch, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection));
}

void FrameTimingCollector::stop()
{
    if (!m_running)
        return;
    m_running = false;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    m_batchTimer->stop();
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->requestUs.reset();
    m_shared->current.reset();
    m_shared->finished.clear();
    m_shared->batchRequested = false;
}

std::optional<qint64> FrameTimingCollector::lastFrameStartUs() const
{
    const qint64 t = m_shared->lastStartUs.load();
    return t < 0 ? std::nullopt : std::optional<qint64>(t);
}

bool FrameTimingCollector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest) {
        const qint64 t = nowUs();
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->requestUs)
            m_shared->noteStart(t);
    }
    return QObject::eventFilter(watched, event);
}

void FrameTimingCollector::scheduleBatch()
{
    if (m_running && !m_batchTimer->isActive())
        m_batchTimer->start(std::chrono::milliseconds(kBatchIntervalMs));
}

void FrameTimingCollector::flush()
{
    QList<CollectedFrame> batch;
    {
        std::lock_guard lock(m_shared->mutex);
        batch.swap(m_shared->finished);
        m_shared->batchRequested = false;
    }
    if (m_running && !batch.isEmpty())
        emit framesCollected(batch);
}

} // namespace quorvalis
