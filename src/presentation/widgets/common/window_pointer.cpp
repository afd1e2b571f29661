/*
 * Watches a window's enter, leave, move and press events and turns them into one inside flag,
 * which attached objects pass on to QML. The tracker is a child of its window and is found again
 * by object name, so the attached objects of one window share it. When an item changes window, its
 * attached object lets go of the old tracker and binds to the new one.
 */
#include "presentation/widgets/common/window_pointer.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorvalis {

WindowPointerPresence::WindowPointerPresence(QQuickWindow *window) : QObject(window)
{
    setObjectName(QStringLiteral("windowPointerPresence"));
    window->installEventFilter(this);
}

WindowPointerPresence *WindowPointerPresence::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *presence = window->findChild<WindowPointerPresence *>(
        QStringLiteral("windowPointerPresence"), Qt::FindDirectChildrenOnly);
    return presence ? presence : new WindowPointerPresence(window);
}

bool WindowPointerPresence::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        setInside(false);
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        // A move or press counts as much as an Enter, so an outside state corrects itself even if
        // no Enter arrives.
        setInside(true);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPointerPresence::setInside(bool inside)
{
    if (m_inside == inside)
        return;
    m_inside = inside;
    Q_EMIT insideChanged();
}

WindowPointerAttached::WindowPointerAttached(QObject *parent) : QObject(parent)
{
    if (auto *item = qobject_cast<QQuickItem *>(parent)) {
        connect(item, &QQuickItem::windowChanged, this, &WindowPointerAttached::follow);
        follow(item->window());
    }
}

WindowPointerAttached *WindowPointerAttached::qmlAttachedProperties(QObject *object)
{
    return new WindowPointerAttached(object);
}

bool WindowPointerAttached::inside() const
{
    // With no window to ask, the pointer counts as inside.
    return !m_presence || m_presence->inside();
}

void WindowPointerAttached::follow(QQuickWindow *window)
{
    // Read before the switch, so moving between windows with the same answer emits nothing.
    const bool before = inside();
    if (m_presence)
        disconnect(m_presence, nullptr, this, nullptr);
    m_presence = WindowPointerPresence::of(window);
    if (m_presence)
        connect(m_presence, &WindowPointerPresence::insideChanged, this, &WindowPointerAttached::insideChanged);
    if (inside() != before)
        Q_EMIT insideChanged();
}

} // namespace quorvalis
