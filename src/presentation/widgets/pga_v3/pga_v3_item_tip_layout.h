#pragma once

// Where a small anchor's tooltip goes: centred 8 px above the anchor, and,
// when the visible area is known, kept 4 px inside it; a tooltip that cannot
// stay above without leaving the area overlaps its anchor instead. Pure
// arithmetic in the anchor's own coordinates, shared by every tooltip that
// hangs over a small mark (item tiles, timeline markers).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quorvalis {

class PgaV3ItemTipLayout
{
public:
    static constexpr qreal kGap = 8.0;
    static constexpr qreal kInset = 4.0;

    // `bounds` is the visible area in the anchor's coordinates, or none when
    // it is unknown. Non-finite numbers count as 0.
    PgaV3ItemTipLayout(std::optional<QRectF> bounds, qreal anchorWidth);

    const std::optional<QRectF> &bounds() const { return m_bounds; }
    qreal anchorWidth() const { return m_anchorWidth; }

    // The widest tooltip the area takes (never below 0); infinity without
    // bounds.
    qreal maxTipWidth() const;
    // The tooltip's top-left corner for a tooltip of the given size.
    QPointF tipPosition(QSizeF tip) const;

    // Equal layouts place every tooltip alike, so an equal one needs no
    // relayout.
    bool operator==(const PgaV3ItemTipLayout &) const = default;

private:
    std::optional<QRectF> m_bounds;
    qreal m_anchorWidth = 0;
};

} // namespace quorvalis
