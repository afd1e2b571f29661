/*
 * Shows notices one at a time from a first-in, first-out queue. Every change of notice goes
 * through next(), which drops the current timer, clears the elapsed flag, takes the following
 * entry and arms a timer for it. An entry with leavesAfter advances the queue when its time is up;
 * one without it only raises the elapsed flag and waits for triggerAction(), dismiss() or
 * replaceAll().
 */
#include "presentation/widgets/common/snack_bar_queue.h"

#include "core/utils/clock.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvalis {

SnackBarQueue::SnackBarQueue(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{ }

SnackBarQueue::~SnackBarQueue() = default;

SnackBarQueue &SnackBarQueue::instance()
{
    // Created on first use and never deleted, so it stays valid through shutdown.
    static SnackBarQueue *queue = new SnackBarQueue(Clock::system(), nullptr);
    return *queue;
}

SnackBarQueue *SnackBarQueue::create(QQmlEngine *, QJSEngine *)
{
    SnackBarQueue *queue = &instance();
    // Without this the QML engine could delete an object that C++ callers still reach through
    // instance().
    QJSEngine::setObjectOwnership(queue, QJSEngine::CppOwnership);
    return queue;
}

SnackBarEntry SnackBarQueue::sessionSummaryReady(std::function<void()> onView)
{
    return { tr("Your session summary is ready."), tr("View"), QColor::fromRgba(0xFF3D8BFF), std::move(onView) };
}

TextStyle SnackBarQueue::textStyle()
{
    return TextStyle::make(FontFamily::Geist, 13, 400, 19.0 / 13.0, std::nullopt, QColor::fromRgba(0xFFC5DCFF));
}

void SnackBarQueue::show(SnackBarEntry entry)
{
    m_queue.enqueue(std::move(entry));
    // With a notice already on screen only the pending count changes, and currentChanged is its
    // notify signal too.
    if (!m_current)
        next();
    else
        Q_EMIT currentChanged();
}

void SnackBarQueue::replaceAll(SnackBarEntry entry)
{
    m_queue.clear();
    m_queue.enqueue(std::move(entry));
    // The replaced notice is dropped without running its action.
    next();
}

void SnackBarQueue::showSessionSummary(const QJSValue &onView)
{
    show(sessionSummaryReady([onView]() mutable {
        // An undefined onView makes the action do nothing, while the notice still leaves.
        if (onView.isCallable())
            onView.call();
    }));
}

void SnackBarQueue::triggerAction()
{
    if (!m_current)
        return;
    // The notice leaves before its action runs, so an action that shows a
    // notice of its own is queued behind nothing.
    std::function<void()> action = std::move(m_current->onAction);
    next();
    if (action)
        action();
}

void SnackBarQueue::dismiss()
{
    if (m_current)
        next();
}

void SnackBarQueue::next()
{
    m_timer.reset();
    if (m_elapsed) {
        m_elapsed = false;
        Q_EMIT displayTimeElapsedChanged();
    }
    if (m_queue.isEmpty()) {
        m_current.reset();
        Q_EMIT currentChanged();
        return;
    }
    m_current = std::make_unique<SnackBarEntry>(m_queue.dequeue());
    ++m_shown;
    if (m_current->leavesAfter) {
        m_timer = m_clock.singleShot(*m_current->leavesAfter);
        // After the timer's own signal: next() deletes the timer.
        connect(m_timer.get(), &ClockTimer::timeout, this, [this, shown = m_shown] {
            // The queued call may arrive after the user has moved on. If notice 3 timed out but
            // notice 4 is already showing, shown is 3 and m_shown is 4, so notice 4 stays.
            QMetaObject::invokeMethod(this, [this, shown] {
                if (m_current && m_shown == shown)
                    next();
            }, Qt::QueuedConnection);
        });
        Q_EMIT currentChanged();
        return;
    }
    m_timer = m_clock.singleShot(kDisplayTime);
    // Persistent: the display time running out keeps the notice on screen.
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
        m_elapsed = true;
        Q_EMIT displayTimeElapsedChanged();
    });
    Q_EMIT currentChanged();
}

} // namespace quorvalis
