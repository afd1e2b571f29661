#pragma once

// The painted parts of the phase panels' graphic blocks: the vision fill
// with its hatch, the participation and XP ring, and the buyback marker.
// Each is fed a few plain values, paints the geometry PhaseGraphics gives,
// repaints only when a value it draws changes, and paints at the pixels it
// covers on screen, so the interface zoom never stretches (and blurs) a
// logical-size picture.

#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphics.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// What the three painters share: the texture kept at on-screen pixels and a
// count of paints, so a test can tell a repaint happened.
class PhaseGraphicPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)

public:
    explicit PhaseGraphicPainter(QQuickItem *parent = nullptr);

    int paintCount() const { return m_paintCount; }
    void paint(QPainter *painter) final;

Q_SIGNALS:
    void painted();

protected:
    virtual void paintShape(QPainter &painter) = 0;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void fitTexture();

    QMetaObject::Connection m_frames;
    int m_paintCount = 0;
};

// A vision segment's fill: its colour over the whole area, with diagonal
// stripes when hatched.
class VisionHatchPainter : public quorvalis::PhaseGraphicPainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool hatched READ hatched WRITE setHatched NOTIFY hatchedChanged)
    // The corner radius of a fill that stands alone (a legend swatch).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    // Primary text at 30 %.
    static QColor stripeColor();

    using PhaseGraphicPainter::PhaseGraphicPainter;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool hatched() const { return m_hatched; }
    void setHatched(bool hatched);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void colorChanged();
    void hatchedChanged();
    void radiusChanged();

protected:
    void paintShape(QPainter &painter) override;

private:
    QColor m_color;
    bool m_hatched = false;
    qreal m_radius = 0;
};

// A faint full track and, from the top, clockwise, the percent's share of a
// turn in the accent colour with round ends; a negative percent sweeps
// anticlockwise, and no sweep goes past one turn.
class PhaseRingPainter : public quorvalis::PhaseGraphicPainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal percent READ percent WRITE setPercent NOTIFY percentChanged)
    Q_PROPERTY(qreal stroke READ stroke WRITE setStroke NOTIFY strokeChanged)
    // The sweep drawn, in degrees clockwise from the top.
    Q_PROPERTY(qreal sweep READ sweep NOTIFY percentChanged)

public:
    using PhaseGraphicPainter::PhaseGraphicPainter;

    qreal percent() const { return m_percent; }
    void setPercent(qreal percent);
    qreal stroke() const { return m_stroke; }
    void setStroke(qreal stroke);
    qreal sweep() const { return PhaseGraphics::ring(width(), height(), m_percent, m_stroke).sweep; }

Q_SIGNALS:
    void percentChanged();
    void strokeChanged();

protected:
    void paintShape(QPainter &painter) override;

private:
    qreal m_percent = 0;
    qreal m_stroke = 7;
};

// A buyback marker: the cut-corner square in its state's colour, on a dark
// halo when outlined, inside an accent ring for a bought-back death.
class PhaseBuybackMarkerPainter : public quorvalis::PhaseGraphicPainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal size READ markerSize WRITE setMarkerSize NOTIFY shapeChanged)
    Q_PROPERTY(bool outlined READ outlined WRITE setOutlined NOTIFY shapeChanged)
    Q_PROPERTY(bool ring READ ring WRITE setRing NOTIFY shapeChanged)

public:
    using PhaseGraphicPainter::PhaseGraphicPainter;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal markerSize() const { return m_size; }
    void setMarkerSize(qreal size);
    bool outlined() const { return m_outlined; }
    void setOutlined(bool outlined);
    bool ring() const { return m_ring; }
    void setRing(bool ring);

Q_SIGNALS:
    void shapeChanged();

protected:
    void paintShape(QPainter &painter) override;

private:
    void changed();

    QColor m_color;
    qreal m_size = 10;
    bool m_outlined = false;
    bool m_ring = false;
};

} // namespace quorvalis
