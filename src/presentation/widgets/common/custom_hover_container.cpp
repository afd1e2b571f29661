/*
 * Decides where a hover tooltip stands and paints its arrow. HoverTooltip::place turns the raw
 * sizes from QML into an optional overlay, leaves the arithmetic to hover_tooltip::place and
 * copies the result into a value QML can read. The arrow painter shares only constants with that
 * path; its direction is set from outside.
 */
#include "presentation/widgets/common/custom_hover_container.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvalis {

namespace hover_tooltip {

TooltipPlacement place(const QRectF &target, std::optional<QSizeF> overlay, qreal width, qreal height)
{
    const qreal centre = target.x() + target.width() / 2;
    TooltipPlacement p;
    // In an overlay 600 high, a target ending at 400 leaves 200, so the tooltip goes below at 410;
    // one ending at 450 leaves 150 and sends it above.
    if (!overlay || overlay->height() - target.bottom() >= roomBelow) {
        // Nothing keeps a tooltip below the target inside the window.
        p.below = true;
        p.left = centre - width / 2;
        p.top = target.bottom() + gap;
        return p;
    }
    p.below = false;
    // The inner max keeps the upper bound from dropping under 0, which std::clamp does not allow;
    // a tooltip wider than the overlay starts at 0.
    p.left = std::clamp(centre - width / 2, qreal(0), std::max(qreal(0), overlay->width() - width));
    // Overlay height 600, target top 420 and tooltip height 80 give a bottomOffset of 190 and a
    // top of 330, so the tooltip ends at 410, the gap above the target.
    p.bottomOffset = overlay->height() - target.y() + gap;
    p.top = overlay->height() - p.bottomOffset - height;
    return p;
}

} // namespace hover_tooltip

TooltipPlacementValue HoverTooltip::place(
    const QRectF &target, qreal overlayWidth, qreal overlayHeight, qreal width, qreal height)
{
    const std::optional<QSizeF> overlay = overlayWidth > 0 && overlayHeight > 0
        ? std::optional<QSizeF>(QSizeF(overlayWidth, overlayHeight))
        : std::nullopt;
    const TooltipPlacement p = hover_tooltip::place(target, overlay, width, height);
    TooltipPlacementValue value;
    value.below = p.below;
    value.left = p.left;
    value.top = p.top;
    value.bottomOffset = p.bottomOffset;
    return value;
}

HoverTooltipArrowPainter::HoverTooltipArrowPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitWidth(hover_tooltip::arrowWidth);
    setImplicitHeight(hover_tooltip::arrowHeight);
}

void HoverTooltipArrowPainter::setPointingDown(bool down)
{
    if (m_down == down)
        return;
    m_down = down;
    Q_EMIT pointingDownChanged();
    update();
}

void HoverTooltipArrowPainter::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    QPainterPath triangle;
    if (m_down) {
        triangle.moveTo(0, 0);
        triangle.lineTo(w, 0);
        triangle.lineTo(w / 2, h);
    } else {
        triangle.moveTo(w / 2, 0);
        triangle.lineTo(w, h);
        triangle.lineTo(0, h);
    }
    // Without closing, the fill would look the same but the outline would lack its third side.
    triangle.closeSubpath();
    painter->fillPath(triangle, hover_tooltip::fill);
    painter->setPen(QPen(hover_tooltip::border, 1));
    painter->drawPath(triangle);
}

} // namespace quorvalis
