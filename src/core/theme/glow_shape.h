#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// A glow around a cut-corner box: the blurred outline is rendered once per
// size and look and cached, so animating a glow only changes the item's
// opacity and never repaints. Place it with anchors.fill on the box and
// anchors.margins: -reach; the box itself sits at reach inside the item.
class GlowShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cutWidth READ cutWidth WRITE setCutWidth NOTIFY glowChanged)
    Q_PROPERTY(qreal cutHeight READ cutHeight WRITE setCutHeight NOTIFY glowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY glowChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY glowChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY glowChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY glowChanged)
    // How far the glow reaches beyond the box on every side.
    Q_PROPERTY(qreal reach READ reach NOTIFY glowChanged)

public:
    explicit GlowShape(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal cutWidth() const { return m_cutWidth; }
    void setCutWidth(qreal v) { change(m_cutWidth, v); }
    qreal cutHeight() const { return m_cutHeight; }
    void setCutHeight(qreal v) { change(m_cutHeight, v); }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { change(m_color, v); }
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal v) { change(m_blurRadius, v); }
    qreal spread() const { return m_spread; }
    void setSpread(qreal v) { change(m_spread, v); }
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal v) { change(m_offsetY, v); }
    qreal reach() const;

    // How many times the blur has been computed (a cache that works keeps
    // this at one while only the opacity animates).
    int renderCount() const { return m_renderCount; }

Q_SIGNALS:
    void glowChanged();

private:
    template<typename T>
    void change(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        m_cache = {};
        Q_EMIT glowChanged();
        update();
    }

    qreal m_cutWidth = 6;
    qreal m_cutHeight = 11;
    QColor m_color = Qt::transparent;
    qreal m_blurRadius = 12;
    qreal m_spread = 0;
    qreal m_offsetY = 0;
    QImage m_cache;
    QSizeF m_cacheSize;
    QPointF m_cacheOrigin;
    int m_renderCount = 0;
};

} // namespace quorvalis
