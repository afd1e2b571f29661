#pragma once

#include "presentation/widgets/common/painted_property.h"

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// Where the score dial draws, for a square of width w. Angles in degrees,
// clockwise from the positive x axis (the painter's own convention).
struct CircularMeterGeometry
{
    QPointF centre;
    qreal radius = 0;
    qreal startAngle = 135;
    qreal trackSweep = 270;
    qreal trackWidth = 0;
    // No progress arc and no knob for a value that is not above 0.
    bool hasProgress = false;
    // Not clamped: a value above the maximum sweeps past the track's end.
    qreal progressSweep = 0;
    qreal progressWidth = 0;
    QPointF knobCentre;
    qreal knobRadius = 0;
    qreal dotRadius = 0;
};

// The meter's full scale is fixed at 10 in the design.
CircularMeterGeometry circularMeterGeometry(qreal width, qreal value, qreal knobSize, bool tablet);
// Tablet-sized windows (600 to below 1200 logical px) draw a smaller knob.
inline bool circularMeterIsTablet(qreal windowWidth)
{
    return windowWidth >= 600 && windowWidth < 1200;
}

// The painted dial of CustomCircularMeter.
class CircularMeterDial : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY dialChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY dialChanged)
    Q_PROPERTY(qreal knobSize READ knobSize WRITE setKnobSize NOTIFY dialChanged)
    Q_PROPERTY(bool tablet READ tablet WRITE setTablet NOTIFY dialChanged)

public:
    static constexpr QRgb kTrackColour = 0xFF2A3A4D;

    explicit CircularMeterDial(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal value() const { return m_value; }
    void setValue(qreal v) { setPaintedProperty(this, m_value, v, &CircularMeterDial::dialChanged); }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &v) { setPaintedProperty(this, m_fillColor, v, &CircularMeterDial::dialChanged); }
    qreal knobSize() const { return m_knobSize; }
    void setKnobSize(qreal v) { setPaintedProperty(this, m_knobSize, v, &CircularMeterDial::dialChanged); }
    bool tablet() const { return m_tablet; }
    void setTablet(bool v) { setPaintedProperty(this, m_tablet, v, &CircularMeterDial::dialChanged); }

    Q_INVOKABLE bool isTabletWidth(qreal windowWidth) const { return circularMeterIsTablet(windowWidth); }

Q_SIGNALS:
    void dialChanged();

private:
    qreal m_value = 0;
    QColor m_fillColor = Qt::white;
    qreal m_knobSize = 24;
    bool m_tablet = false;
};

} // namespace quorvalis
