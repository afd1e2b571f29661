#include "core/theme/app_gradient.h"

namespace quorvalis {

QPointF AppGradient::pointAt(const QRectF &rect, QPointF alignment)
{
    const QPointF centre = rect.center();
    return { centre.x() + alignment.x() * rect.width() / 2, centre.y() + alignment.y() * rect.height() / 2 };
}

QLinearGradient AppGradient::toLinearGradient(const QRectF &rect) const
{
    QLinearGradient gradient(startIn(rect), finalIn(rect));
    gradient.setStops(stops);
    // Beyond its end points a gradient holds its end colours.
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

} // namespace quorvalis
