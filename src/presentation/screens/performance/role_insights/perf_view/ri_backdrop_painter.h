#pragma once

// The role insights panel's backdrop: a faint blue glow from above its top
// edge. Its picture depends on nothing but its size, so it paints once per
// size and never asks to repaint.

#include <QQuickPaintedItem>
#include <QRadialGradient>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace quorvalis {

// The gradient over a box of `size`.
QRadialGradient riBackdropGradient(QSizeF size);

class RiBackdropPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiBackdrop)

public:
    explicit RiBackdropPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }

private:
    std::atomic_int m_paintCount { 0 };
};

} // namespace quorvalis
