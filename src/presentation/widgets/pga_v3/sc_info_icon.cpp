/*
 * Draws the mark in one colour, centred in the item's shorter side, and asks for a repaint when
 * setColor brings a different colour.
 */
#include "presentation/widgets/pga_v3/sc_info_icon.h"

#include <QPainter>

namespace quorvalis {

ScInfoIcon::ScInfoIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ScInfoIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void ScInfoIcon::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    const QPointF centre(side / 2, side / 2);

    painter->setOpacity(0.7);
    painter->setPen(QPen(m_color, 1.0));
    painter->setBrush(Qt::NoBrush);
    // Half the pen's width comes off so the stroke stays inside the square: a side of 14 gives
    // radius 6.5 and an outer edge at 7.
    const qreal radius = side / 2 - 0.5;
    painter->drawEllipse(centre, radius, radius);

    painter->setOpacity(0.85);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    // Positions follow the side, but the dot's radius and the bar's width stay fixed.
    painter->drawEllipse(QPointF(side / 2, side * 0.31), 0.7, 0.7);
    const qreal barWidth = 1.2;
    painter->drawRoundedRect(QRectF(side / 2 - barWidth / 2, side * 0.45, barWidth, side * (0.77 - 0.45)), 2.0, 2.0);
}

} // namespace quorvalis
