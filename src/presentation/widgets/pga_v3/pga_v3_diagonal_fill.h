#pragma once

// A box filled with a linear gradient from its top-left corner to its
// bottom-right one: four coloured corners, so it needs no clip and costs
// one small node however many tiles stand side by side.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaV3DiagonalFill : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY toChanged)

public:
    explicit PgaV3DiagonalFill(QQuickItem *parent = nullptr);

    QColor from() const { return m_from; }
    void setFrom(const QColor &colour);
    QColor to() const { return m_to; }
    void setTo(const QColor &colour);

Q_SIGNALS:
    void fromChanged();
    void toChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_from;
    QColor m_to;
};

} // namespace quorvalis
