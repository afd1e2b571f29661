/*
 * Computes a tooltip's width limit and position from an anchor width and optional bounds. Inputs
 * are made finite first, so the later comparisons never meet NaN.
 */
#include "presentation/widgets/pga_v3/pga_v3_item_tip_layout.h"

#include "presentation/widgets/pga_v3/pga_v3_finite.h"

#include <algorithm>
#include <limits>

namespace quorvalis {

PgaV3ItemTipLayout::PgaV3ItemTipLayout(std::optional<QRectF> bounds, qreal anchorWidth)
    : m_anchorWidth(finiteOrZero(anchorWidth))
{
    if (bounds)
        m_bounds = finiteOrZero(*bounds);
}

qreal PgaV3ItemTipLayout::maxTipWidth() const
{
    if (!m_bounds)
        return std::numeric_limits<qreal>::infinity();
    // The inset is taken from both sides, so an area narrower than 8 gives 0.
    return std::max<qreal>(0.0, m_bounds->width() - 2 * kInset);
}

QPointF PgaV3ItemTipLayout::tipPosition(QSizeF tip) const
{
    const qreal tw = finiteOrZero(tip.width());
    const qreal th = finiteOrZero(tip.height());
    qreal x = m_anchorWidth / 2 - tw / 2;
    qreal y = -kGap - th;
    if (m_bounds) {
        const qreal lo = m_bounds->left() + kInset;
        const qreal hi = m_bounds->right() - kInset - tw;
        // A tooltip too wide for the area makes hi smaller than lo, which std::clamp does not
        // allow; it is then pinned to the left inset.
        x = hi >= lo ? std::clamp(x, lo, hi) : lo;
        // A tip 30 high wants y = -38; with the area's top at -20 it moves down to -16 and covers
        // part of the anchor.
        y = std::max(y, m_bounds->top() + kInset);
    }
    return { x, y };
}

} // namespace quorvalis
