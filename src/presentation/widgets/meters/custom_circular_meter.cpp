/*
 * Works out the dial's geometry from width and value in a free function, then paints from it in
 * paint(). The order is track, progress arc, knob, dot, since each shape covers part of the one
 * before.
 */
#include "presentation/widgets/meters/custom_circular_meter.h"

#include <QPainter>
#include <QtMath>

namespace quorvalis {

namespace {

constexpr qreal kMaxValue = 10;

void strokeArc(QPainter &painter, const CircularMeterGeometry &g, qreal sweep, qreal width, const QColor &colour)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    // QPainter counts angles counter-clockwise in 1/16 degrees; ours run clockwise.
    painter.drawArc(box, qRound(-g.startAngle * 16), qRound(-sweep * 16));
}

} // namespace

CircularMeterGeometry circularMeterGeometry(qreal width, qreal value, qreal knobSize, bool tablet)
{
    CircularMeterGeometry g;
    g.centre = QPointF(width / 2, width / 2);
    g.radius = 0.42 * width;
    g.trackWidth = 0.06 * width;
    // Written as a negation so that NaN takes this path too.
    if (!(value > 0))
        return g;
    g.hasProgress = true;
    // A value of 5 sweeps 5 / 10 * 270 = 135 degrees, so the arc ends at 135 + 135 = 270, the top
    // of the dial.
    g.progressSweep = value / kMaxValue * g.trackSweep;
    g.progressWidth = 0.08 * width;
    const qreal end = qDegreesToRadians(g.startAngle + g.progressSweep);
    // Item coordinates grow downwards, so cosine and sine of a clockwise angle give the offset
    // without a sign change.
    g.knobCentre = g.centre + g.radius * QPointF(qCos(end), qSin(end));
    g.knobRadius = knobSize * (tablet ? 0.25 : 0.5);
    g.dotRadius = 0.04 * width * (tablet ? 0.7 : 1.0);
    return g;
}

CircularMeterDial::CircularMeterDial(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircularMeterDial::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const CircularMeterGeometry g = circularMeterGeometry(width(), m_value, m_knobSize, m_tablet);
    strokeArc(*painter, g, g.trackSweep, g.trackWidth, QColor::fromRgba(kTrackColour));
    if (!g.hasProgress)
        return;
    // Its outer edge lies at 0.42 + 0.04 = 0.46 of the width, inside the half width of 0.5.
    strokeArc(*painter, g, g.progressSweep, g.progressWidth, m_fillColor);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fillColor);
    painter->drawEllipse(g.knobCentre, g.knobRadius, g.knobRadius);
    painter->setBrush(Qt::white);
    painter->drawEllipse(g.knobCentre, g.dotRadius, g.dotRadius);
}

} // namespace quorvalis
