/*
 * Keeps the latest requested hover state in m_pending and settles it in one callback after a
 * frame.
 */
#include "presentation/widgets/motion/hover_intent.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace quorvalis {

HoverIntent::HoverIntent(QObject *parent) : QObject(parent)
{ }

void HoverIntent::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
}

void HoverIntent::setHovered(bool value)
{
    if ((value == m_hovered && !m_pending) || (m_pending && *m_pending == value))
        return;
    // One callback serves all requests made before it runs: true then false just overwrites
    // m_pending, and afterFrame finds nothing to change.
    const bool waiting = m_pending.has_value();
    m_pending = value;
    if (!waiting)
        scheduleFrame();
}

void HoverIntent::scheduleFrame()
{
    QPointer<HoverIntent> self = this;
    auto done = [self] {
        if (self)
            self->afterFrame();
    };
    if (m_scheduler) {
        m_scheduler(done);
        return;
    }
    QQuickWindow *window = m_item ? m_item->window() : nullptr;
    if (!window) {
        QTimer::singleShot(0, this, done);
        return;
    }
    // The handler needs its own connection to fire once, and that handle exists only after connect
    // returns, so both share it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [connection, done] {
        QObject::disconnect(*connection);
        done();
    });
    // An idle window may swap no frame, which would leave the request waiting.
    window->update();
}

void HoverIntent::afterFrame()
{
    const std::optional<bool> taken = m_pending;
    // Cleared before the signal, so a handler calling setHovered schedules a new frame.
    m_pending.reset();
    if (!taken || *taken == m_hovered)
        return;
    m_hovered = *taken;
    Q_EMIT hoveredChanged();
}

} // namespace quorvalis
