#pragma once

// The panel's small painted marks and its window-wide tap watch.

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The locked role's padlock. It paints from its size alone, so only a
// resize repaints it.
class RiLockPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RiLockPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// The small arrow after a benchmark link.
class RiOutwardArrow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RiOutwardArrow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// Watches every click of its window before it is delivered and reports the
// taps (press and release within the drag distance) that should unpin: any
// tap outside this item, and a tap inside that no control within it takes
// (no item or tap handler inside holds the press; a flickable that only
// scrolls does not count). It takes no input itself.
class RiTapWatch : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RiTapWatch(QQuickItem *parent = nullptr);
    ~RiTapWatch() override;

Q_SIGNALS:
    void unpinTap();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takenInside(QObject *grabber) const;
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
    QPointF m_pressAt;
    bool m_pressed = false;
};

} // namespace quorvalis
