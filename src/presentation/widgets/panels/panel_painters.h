#pragma once

#include "core/theme/app_gradient.h"
#include "presentation/widgets/common/painted_property.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The glow along a panel's inner edge: a blurred ring just outside the box,
// clipped to the box, so the blur spills inwards. Rendered once per size.
class InnerShadowItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    // Used as the Gaussian's sigma itself, as the design does.
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)

public:
    explicit InnerShadowItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
    // The shadow of a box of that size, for tests and the painter.
    static QImage render(QSizeF size, qreal radius, const QColor &colour, qreal blurRadius);

    qreal radius() const { return m_radius; }
    void setRadius(qreal v) { change(m_radius, v); }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { change(m_color, v); }
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal v) { change(m_blurRadius, v); }

Q_SIGNALS:
    void shadowChanged();

private:
    template<typename T>
    void change(T &field, const T &value)
    {
        if (setPaintedProperty(this, field, value, &InnerShadowItem::shadowChanged))
            m_cache = {};
    }

    qreal m_radius = 2;
    QColor m_color = Qt::transparent;
    qreal m_blurRadius = 13.2;
    QImage m_cache;
};

// A rounded rectangle stroked with a linear gradient from top-left to
// bottom-right (the framed profile picture), or filled with an alignment
// gradient (badges and panels).
class GradientRectItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::AppGradient gradient READ gradient WRITE setGradient NOTIFY rectChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY rectChanged)
    // 0 fills; above 0 strokes a line of that width inset by half of it.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY rectChanged)

public:
    explicit GradientRectItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    // A two-colour gradient between two alignments.
    Q_INVOKABLE static quorvalis::AppGradient linear(QPointF begin, QPointF end, const QColor &from, const QColor &to);
    // The framed profile picture's border.
    Q_INVOKABLE static quorvalis::AppGradient profileBorderGradient();

    AppGradient gradient() const { return m_gradient; }
    void setGradient(const AppGradient &v) { change(m_gradient, v); }
    qreal radius() const { return m_radius; }
    void setRadius(qreal v) { change(m_radius, v); }
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal v) { change(m_strokeWidth, v); }

Q_SIGNALS:
    void rectChanged();

private:
    template<typename T>
    void change(T &field, const T &value)
    {
        setPaintedProperty(this, field, value, &GradientRectItem::rectChanged);
    }

    AppGradient m_gradient;
    qreal m_radius = 2;
    qreal m_strokeWidth = 0;
};

} // namespace quorvalis
