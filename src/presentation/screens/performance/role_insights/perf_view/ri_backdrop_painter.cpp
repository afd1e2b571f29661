#include "presentation/screens/performance/role_insights/perf_view/ri_backdrop_painter.h"

#include <QPainter>

#include <algorithm>

namespace quorvalis {

QRadialGradient riBackdropGradient(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // The shader's box: 1.6 w by 0.8 h about (w / 2, 0.12 h); the glow's
    // centre sits at 0.76 of its half height above the box's middle.
    const QRectF box(w / 2 - 0.8 * w, 0.12 * h - 0.4 * h, 1.6 * w, 0.8 * h);
    const QPointF centre(box.center().x(), box.center().y() - 0.76 * box.height() / 2);
    QRadialGradient gradient(centre, 0.8 * std::min(box.width(), box.height()));
    QColor blue = QColor::fromRgba(0xFF3D8BFF);
    blue.setAlphaF(0.14f);
    gradient.setColorAt(0, blue);
    blue.setAlphaF(0);
    gradient.setColorAt(0.6, blue);
    return gradient;
}

RiBackdropPainter::RiBackdropPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void RiBackdropPainter::paint(QPainter *painter)
{
    m_paintCount.fetch_add(1);
    const QSizeF box = size();
    if (box.isEmpty())
        return;
    painter->fillRect(QRectF(QPointF(0, 0), box), riBackdropGradient(box));
}

} // namespace quorvalis
