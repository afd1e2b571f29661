#pragma once

// The tick marks beside the trend chart's box: 1 px lines across the 8 px
// strip at each tick of the Y axis (yAxis) or at each labelled match of the
// X axis. Repaints only when its ticks or size change.

#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class TrendTicksItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool yAxis READ yAxis WRITE setYAxis NOTIFY ticksChanged)
    // Y axis: the top and the tick values.
    Q_PROPERTY(qreal maxY READ maxY WRITE setMaxY NOTIFY ticksChanged)
    Q_PROPERTY(QList<qreal> ticks READ ticks WRITE setTicks NOTIFY ticksChanged)
    // X axis: the window and the label stride.
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY ticksChanged)
    Q_PROPERTY(int stride READ stride WRITE setStride NOTIFY ticksChanged)

public:
    explicit TrendTicksItem(QQuickItem *parent = nullptr);

    bool yAxis() const { return m_yAxis; }
    void setYAxis(bool yAxis);
    qreal maxY() const { return m_maxY; }
    void setMaxY(qreal maxY);
    QList<qreal> ticks() const { return m_ticks; }
    void setTicks(const QList<qreal> &ticks);
    int count() const { return m_count; }
    void setCount(int count);
    int stride() const { return m_stride; }
    void setStride(int stride);

    // Along the strip, in the item's pixels.
    QList<qreal> offsets() const;
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void ticksChanged();

private:
    bool m_yAxis = true;
    qreal m_maxY = 0;
    QList<qreal> m_ticks;
    int m_count = 0;
    int m_stride = 1;
    std::atomic<int> m_paintCount { 0 };
};

} // namespace quorvalis
