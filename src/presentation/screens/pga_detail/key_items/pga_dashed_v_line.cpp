/*
 * Paints a dashed vertical line one pixel wide, with the dash spans worked out anew from the
 * item's height at each paint.
 */
#include "presentation/screens/pga_detail/key_items/pga_dashed_v_line.h"

#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_rules.h"

#include <QPainter>

namespace quorvalis {

PgaDashedVLine::PgaDashedVLine(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitWidth(1);
}

void PgaDashedVLine::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void PgaDashedVLine::paint(QPainter *painter)
{
    QPen pen(m_color, 1.0);
    pen.setCapStyle(Qt::SquareCap);
    painter->setPen(pen);
    // An x of 0.5 is the middle of the first pixel column, so the 1 px pen covers 0 to 1.
    for (const auto &[top, bottom] : PgaKeyItemTimelineRules::dashes(height()))
        painter->drawLine(QPointF(0.5, top), QPointF(0.5, bottom));
}

} // namespace quorvalis
