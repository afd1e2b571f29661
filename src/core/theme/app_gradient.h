#pragma once

#include <QGradientStops>
#include <QLinearGradient>
#include <QMetaType>
#include <QPointF>
#include <QRectF>

namespace quorvalis {

// A linear gradient whose ends are alignments: (-1, -1) is a box's top-left
// corner, (1, 1) its bottom-right, and values beyond +-1 lie outside the box.
// Rectangle.gradient can only run vertically or horizontally, so painters and
// Shapes take their end points from here.
class AppGradient
{
    Q_GADGET
    Q_PROPERTY(QPointF begin MEMBER begin)
    Q_PROPERTY(QPointF end MEMBER end)

public:
    QPointF begin { -1, 0 };
    QPointF end { 1, 0 };
    QGradientStops stops;

    bool isValid() const { return !stops.isEmpty(); }

    // The point of rect that an alignment names.
    static QPointF pointAt(const QRectF &rect, QPointF alignment);
    // Start and final stop of the gradient over rect, in rect's coordinates.
    Q_INVOKABLE QPointF startIn(const QRectF &rect) const { return pointAt(rect, begin); }
    Q_INVOKABLE QPointF finalIn(const QRectF &rect) const { return pointAt(rect, end); }
    QLinearGradient toLinearGradient(const QRectF &rect) const;

    friend bool operator==(const AppGradient &, const AppGradient &) = default;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::AppGradient)
