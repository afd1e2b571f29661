/*
 * Paints two small vector marks and turns raw mouse events of a window into a tap signal. The
 * painters take their outlines from the panel rules at the item's current size and only choose the
 * pen. The tap watch follows its item from window to window as an event filter, remembers a left
 * press and judges it at the release. The filter only observes: its results are all false, so the
 * window still handles each event.
 */
#include "presentation/screens/performance/role_insights/panel/ri_panel_items.h"

#include "presentation/screens/performance/role_insights/panel/ri_panel_rules.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QStyleHints>

namespace quorvalis {

namespace {

const QColor kLockColour = QColor::fromRgba(0xFF7088A8);
const QColor kLinkColour = QColor::fromRgba(0xFF3D8BFF);

} // namespace

RiLockPainter::RiLockPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RiLockPainter::paint(QPainter *painter)
{
    const QSizeF box = size();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    // The pen uses the same width / 48 unit as riLockPath, so the stroke scales with the outline:
    // 2 at a width of 48, 1 at 24.
    painter->setPen(QPen(kLockColour, 2 * box.width() / 48, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPath(riLockPath(box));
}

RiOutwardArrow::RiOutwardArrow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RiOutwardArrow::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(kLinkColour, 1.25, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->drawPath(riOutwardArrowPath(size()));
}

RiTapWatch::RiTapWatch(QQuickItem *parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

RiTapWatch::~RiTapWatch()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void RiTapWatch::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The scene change carries the new window, or null when the item leaves its scene, and watch()
    // handles both.
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

void RiTapWatch::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // A press seen in the old window must not pair with a release in the new one.
    m_pressed = false;
    if (m_window)
        m_window->installEventFilter(this);
}

bool RiTapWatch::takenInside(QObject *grabber) const
{
    QQuickItem *item = qobject_cast<QQuickItem *>(grabber);
    // A pointer handler is no item itself, so the item it is attached to stands in for it.
    if (!item && grabber && grabber->inherits("QQuickPointerHandler"))
        item = qobject_cast<QQuickItem *>(grabber->parent());
    if (!item || item->inherits("QQuickFlickable"))
        return false;
    // The item is within the watched one's parent, the panel.
    const QQuickItem *panel = parentItem();
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (at == panel)
            return true;
    return false;
}

bool RiTapWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Any other button's press clears the flag, so a right press during a left hold cancels
        // the tap.
        m_pressed = mouse->button() == Qt::LeftButton;
        m_pressAt = mouse->scenePosition();
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease || !m_pressed)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    m_pressed = false;
    const QPointF at = mouse->scenePosition();
    // The distance is the sum of both axes: 6 across and 5 down counts as 11, which is no tap when
    // the drag distance is 10.
    if ((at - m_pressAt).manhattanLength() > QGuiApplication::styleHints()->startDragDistance())
        return false;
    const QQuickItem *panel = parentItem();
    const bool inside = panel && panel->contains(panel->mapFromScene(at));
    // The grabbers matter only for a tap inside the panel. They can be read here because the
    // filter runs before the window delivers the release, while the press is still held.
    if (inside && !mouse->points().isEmpty()) {
        const QEventPoint &point = mouse->points().first();
        if (takenInside(mouse->exclusiveGrabber(point)))
            return false;
        // Tap handlers can hold a press passively, without the exclusive grab. Other kinds of
        // passive grabber do not stop the signal.
        for (const QPointer<QObject> &passive : mouse->passiveGrabbers(point))
            if (passive && passive->inherits("QQuickTapHandler") && takenInside(passive))
                return false;
    }
    emit unpinTap();
    return false;
}

} // namespace quorvalis
