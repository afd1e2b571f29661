/*
 * Draws the glow of a cut-corner box from a cached image, rendering it again only when the cache
 * was cleared or the box size changed. The item exceeds the box by reach() on every side.
 */
#include "core/theme/glow_shape.h"

#include "core/theme/blurred_path.h"
#include "core/theme/cut_shape_border.h"

#include <QPainter>

namespace quorvalis {

GlowShape::GlowShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

qreal GlowShape::reach() const
{
    // The margin is equal on all sides, so the offset counts without its sign: spread 2 and offset
    // -3 add 2 + 3 + 1 to the blur's own reach.
    return BlurredPath::reach(BlurredPath::sigmaForRadius(m_blurRadius)) + m_spread + std::abs(m_offsetY) + 1;
}

void GlowShape::paint(QPainter *painter)
{
    if (m_color.alpha() == 0)
        return;
    const qreal r = reach();
    const QRectF box(r, r + m_offsetY, width() - 2 * r, height() - 2 * r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    if (m_cache.isNull() || m_cacheSize != box.size()) {
        const QPainterPath path
            = CutShapeBorder::pathFor(QRectF(QPointF(0, 0), box.size()), { m_cutWidth, m_cutHeight });
        m_cache
            = BlurredPath::render(path, m_color, BlurredPath::sigmaForRadius(m_blurRadius), m_spread, &m_cacheOrigin);
        m_cacheSize = box.size();
        ++m_renderCount;
    }
    painter->drawImage(box.topLeft() + m_cacheOrigin, m_cache);
}

} // namespace quorvalis
