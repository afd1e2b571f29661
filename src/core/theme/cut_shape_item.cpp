/*
 * Paints the cut-corner outline from the item's current size and properties, filling first so that
 * the stroke lies on top, and leaves the geometry to the border classes.
 */
#include "core/theme/cut_shape_item.h"

#include "core/theme/cut_shape_border.h"

#include <QPainter>

namespace quorvalis {

CutShape::CutShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The path depends on width and height, so a resize schedules a repaint. The qualified name is
    // needed because the class's own update(field, value) template hides the inherited update().
    connect(this, &QQuickItem::widthChanged, this, [this] { QQuickPaintedItem::update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { QQuickPaintedItem::update(); });
}

void CutShape::paint(QPainter *painter)
{
    const QRectF rect(0, 0, width(), height());
    const QSizeF cut(m_cutWidth, m_cutHeight);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outer = CutShapeBorder::pathFor(rect, cut);
    // A valid gradient wins over the fill colour when both are set.
    if (m_fillGradient.isValid())
        painter->fillPath(outer, m_fillGradient.toLinearGradient(rect));
    else if (m_fillColor.alpha() > 0)
        painter->fillPath(outer, m_fillColor);

    const BorderSide side { m_strokeColor, m_strokeWidth,
        m_strokeColor.alpha() > 0 ? BorderSide::Style::Solid : BorderSide::Style::None, m_strokeAlign };
    if (m_inputBorder)
        CutInputBorder(side, cut).paint(*painter, rect);
    else
        CutShapeBorder(side, cut).paint(*painter, rect);
}

} // namespace quorvalis
