/*
 * Sizes and places tooltip children around an anchor, repeating the layout whenever something it
 * depends on changes. New bounds, a new anchor width, an added child and a child's changed
 * implicit size all lead to relayout(), which does nothing until the component is complete. Each
 * pass builds a fresh layout value and applies it to every child.
 */
#include "presentation/widgets/pga_v3/pga_v3_item_tip.h"

#include "presentation/widgets/pga_v3/pga_v3_item_tip_layout.h"

#include <algorithm>

namespace quorvalis {

PgaV3ItemTip::PgaV3ItemTip(QQuickItem *parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void PgaV3ItemTip::setBounds(const QRectF &bounds)
{
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    Q_EMIT boundsChanged();
    relayout();
}

void PgaV3ItemTip::setAnchorWidth(qreal width)
{
    if (width == m_anchorWidth)
        return;
    m_anchorWidth = width;
    Q_EMIT anchorWidthChanged();
    relayout();
}

void PgaV3ItemTip::componentComplete()
{
    // The base call comes first because it marks the item complete; before that relayout() returns
    // early, so initial property values are laid out once, here.
    QQuickItem::componentComplete();
    relayout();
}

void PgaV3ItemTip::itemChange(ItemChange change, const ItemChangeData &value)
{
    // UniqueConnection keeps one connection per signal even if the same child is added again.
    if (change == ItemChildAddedChange && value.item) {
        // A child that grows or shrinks moves with its new size.
        connect(value.item, &QQuickItem::implicitWidthChanged, this, &PgaV3ItemTip::relayout, Qt::UniqueConnection);
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &PgaV3ItemTip::relayout, Qt::UniqueConnection);
        relayout();
    } else if (change == ItemChildRemovedChange && value.item) {
        // A child that has left must no longer trigger layouts here.
        disconnect(value.item, nullptr, this, nullptr);
    }
    QQuickItem::itemChange(change, value);
}

void PgaV3ItemTip::relayout()
{
    // Narrowing a child may change its implicit height, which lands here
    // again; the outer pass places it with the settled size.
    if (m_laying || !isComponentComplete())
        return;
    m_laying = true;
    const PgaV3ItemTipLayout layout(m_bounds.isNull() ? std::nullopt : std::optional<QRectF>(m_bounds), m_anchorWidth);
    for (QQuickItem *child : childItems()) {
        // Width is set before the implicit height is read, since wrapped text grows taller when
        // narrowed. The position comes last because it depends on the final size.
        const qreal width = std::min(std::max<qreal>(0.0, child->implicitWidth()), layout.maxTipWidth());
        child->setWidth(width);
        child->setHeight(std::max<qreal>(0.0, child->implicitHeight()));
        child->setPosition(layout.tipPosition(child->size()));
    }
    m_laying = false;
}

} // namespace quorvalis
