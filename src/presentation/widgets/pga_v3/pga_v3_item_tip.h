#pragma once

// A tooltip holder over a small anchor: it sits on the anchor's box and
// places each child as PgaV3ItemTipLayout says, narrowing it to the visible
// area's width. Children draw the tooltip; the holder takes no pointer
// events.
//
//   PgaV3ItemTip { anchorWidth: 48; bounds: tile.tipBounds; Rectangle { ... } }

#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaV3ItemTip : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The visible area in the anchor's coordinates; a null rectangle when
    // it is unknown (the tooltip is then only centred above the anchor).
    Q_PROPERTY(QRectF bounds READ bounds WRITE setBounds NOTIFY boundsChanged)
    Q_PROPERTY(qreal anchorWidth READ anchorWidth WRITE setAnchorWidth NOTIFY anchorWidthChanged)

public:
    explicit PgaV3ItemTip(QQuickItem *parent = nullptr);

    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds);
    qreal anchorWidth() const { return m_anchorWidth; }
    void setAnchorWidth(qreal width);

Q_SIGNALS:
    void boundsChanged();
    void anchorWidthChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;

private:
    void relayout();

    QRectF m_bounds;
    qreal m_anchorWidth = 0;
    bool m_laying = false;
};

} // namespace quorvalis
