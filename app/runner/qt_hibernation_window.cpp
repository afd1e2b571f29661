/*
 * Wraps a QQuickWindow for state changes and frame waits, and skips the window calls when there is
 * none. Each swapped frame is queued to this object's thread, where it sets the flag
 * readyToProduceFrames reads and emits the signal pumpFrame awaits.
 */
#include "runner/qt_hibernation_window.h"

#include <qcorosignal.h>

namespace quorvalis {

QtHibernationWindow::QtHibernationWindow(QQuickWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (!window)
        return;
    // frameSwapped comes from the render thread under the threaded loop.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            m_firstFrameSwapped = true;
            Q_EMIT frameEnded();
        },
        Qt::QueuedConnection);
}

void QtHibernationWindow::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QtHibernationWindow::restore()
{
    // Clears just the minimized bit, so a maximized window comes back maximized.
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
}

void QtHibernationWindow::show()
{
    if (m_window)
        m_window->show();
}

bool QtHibernationWindow::isMinimized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMinimized);
}

void QtHibernationWindow::setAlwaysOnTop(bool on)
{
    if (m_window)
        m_window->setFlag(Qt::WindowStaysOnTopHint, on);
}

bool QtHibernationWindow::readyToProduceFrames() const
{
    return m_window && m_firstFrameSwapped && m_window->isVisible();
}

QCoro::Task<> QtHibernationWindow::pumpFrame()
{
    if (!m_window)
        co_return;
    // An idle scene may swap no frame by itself, so one is requested before the wait.
    m_window->update();
    co_await qCoro(this, &QtHibernationWindow::frameEnded);
}

std::optional<QSizeF> QtHibernationWindow::physicalSize() const
{
    if (!m_window)
        return std::nullopt;
    // Logical 1280 by 720 at ratio 1.5 gives 1920 by 1080.
    return QSizeF(m_window->size()) * m_window->devicePixelRatio();
}

void QtHibernationWindow::setRendererCacheBytes(qint64 bytes)
{
    // Compared before the new value is stored; a raised or repeated limit releases nothing.
    const bool lowered = bytes < m_cacheBytes;
    m_cacheBytes = bytes;
    if (lowered && m_window)
        m_window->releaseResources();
}

} // namespace quorvalis
