/*
 * Draws the tick marks of one axis. The setters pass their fields to setPaintedProperty with one
 * shared signal, and paint() asks offsets() for the positions each time, so none are stored that
 * could go stale.
 */
#include "trend_ticks_item.h"

#include "presentation/widgets/common/painted_property.h"
#include "trend_chart_geometry.h"

#include <QPainter>

namespace quorvalis {

TrendTicksItem::TrendTicksItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{ }

void TrendTicksItem::setYAxis(bool yAxis)
{
    setPaintedProperty(this, m_yAxis, yAxis, &TrendTicksItem::ticksChanged);
}
void TrendTicksItem::setMaxY(qreal maxY)
{
    setPaintedProperty(this, m_maxY, maxY, &TrendTicksItem::ticksChanged);
}
void TrendTicksItem::setTicks(const QList<qreal> &ticks)
{
    setPaintedProperty(this, m_ticks, ticks, &TrendTicksItem::ticksChanged);
}
void TrendTicksItem::setCount(int count)
{
    setPaintedProperty(this, m_count, count, &TrendTicksItem::ticksChanged);
}
void TrendTicksItem::setStride(int stride)
{
    // Zero and negative strides are stored as 1.
    setPaintedProperty(this, m_stride, std::max(1, stride), &TrendTicksItem::ticksChanged);
}

QList<qreal> TrendTicksItem::offsets() const
{
    if (m_yAxis) {
        // Only the top and the ticks are filled in; the plan's step keeps its default.
        TrendAxisPlan axis;
        axis.maxY = m_maxY;
        axis.ticks = m_ticks;
        return trendYTickOffsets(axis, height());
    }
    return trendXTickOffsets(m_count, m_stride, width());
}

void TrendTicksItem::paint(QPainter *painter)
{
    m_paintCount.fetch_add(1);
    QPen pen(QColor::fromRgba(0xFF7088A8), 1);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    // Lines 1 px wide on the pixel grid, the last one inside the strip.
    for (const qreal offset : offsets()) {
        if (m_yAxis) {
            // In a strip 100 px high, offset 0 moves to 0.5 and 100 to 99.5. The inner max keeps
            // the upper bound from falling below the lower one in a strip under 1 px, which
            // std::clamp requires.
            const qreal y = std::clamp(offset, 0.5, std::max(0.5, height() - 0.5));
            painter->drawLine(QPointF(0, y), QPointF(width(), y));
        } else {
            const qreal x = std::clamp(offset, 0.5, std::max(0.5, width() - 0.5));
            painter->drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }
}

} // namespace quorvalis
