/*
 * Draws a legend's sample line in code. The setters ignore an unchanged value, otherwise store it,
 * schedule a repaint and then emit, and paint() turns the stored dash count and the current width
 * into strokes.
 */
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_legend_line_painter.h"

#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_rules.h"

#include <QPainter>

namespace quorvalis {

namespace {
constexpr qreal kStroke = 2.5;
}

RiLegendLinePainter::RiLegendLinePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RiLegendLinePainter::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void RiLegendLinePainter::setDashes(int dashes)
{
    if (m_dashes == dashes)
        return;
    m_dashes = dashes;
    update();
    Q_EMIT dashesChanged();
}

void RiLegendLinePainter::paint(QPainter *painter)
{
    QPen pen(m_color, kStroke);
    // Each cap reaches half the stroke, 1.25, past its end of the span, so a gap between dashes
    // looks 2.5 narrower than the spans leave it.
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    const qreal y = height() / 2;
    for (const auto &[start, end] : riLegendDashSpans(m_dashes, width()))
        painter->drawLine(QPointF(start, y), QPointF(end, y));
}

} // namespace quorvalis
