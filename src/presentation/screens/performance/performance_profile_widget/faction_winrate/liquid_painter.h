#pragma once

// The liquid inside the faction sphere: where its surface lies for a win
// rate, a wave phase and a bob, and the two painted layers of the ball. The
// liquid repaints on every tick of the sphere's loops, so it is an item (a
// texture) of its own; the glass over it is painted once per size.

#include "presentation/widgets/common/painted_property.h"

#include <QColor>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// A win rate as the sphere shows it: 0..100, anything not finite as 0.
double liquidPercentage(double percentage);
// A bob as the painter takes it: -1..1, anything not finite as 0.
double liquidBob(double bob);
// The wave's height above and below the level, for a box h high.
qreal liquidAmplitude(qreal h);
// The level y0 of the surface, down from the top of a box h high: empty at
// the bottom, full at the top, moved by up to 0.4 amplitude with the bob.
qreal liquidLevel(double percentage, double bob, qreal h);
// The surface at x of a box w x h: one sine period across the width, turned
// by the phase (radians).
qreal liquidWaveY(qreal x, qreal w, qreal h, double percentage, double phase, double bob);
// The crest's points: x = 0, every whole x from 1 while x < w, then x = w.
QPolygonF liquidCrest(qreal w, qreal h, double percentage, double phase, double bob);

// The sphere's figure: the shown win rate rounded half away from zero, "%".
QString liquidFigureText(double percentage);

// The looping values of the sphere: the wave turns once per loop, and the bob
// runs there and back (0 to 1 to 0) over its loop. Offsets carry a loop that
// was stopped into the next run, so it resumes where it stood.
double liquidWavePhase(double offset, double progress);
double liquidBobAt(double offset, double progress);

// The liquid, clipped to the ball's oval.
class LiquidPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double percentage READ percentage WRITE setPercentage NOTIFY liquidChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY liquidChanged)
    Q_PROPERTY(double bob READ bob WRITE setBob NOTIFY liquidChanged)
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY liquidChanged)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY liquidChanged)

public:
    explicit LiquidPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    double percentage() const { return m_percentage; }
    void setPercentage(double v)
    {
        setPaintedProperty(this, m_percentage, liquidPercentage(v), &LiquidPainter::liquidChanged);
    }
    double phase() const { return m_phase; }
    void setPhase(double v);
    double bob() const { return m_bob; }
    void setBob(double v) { setPaintedProperty(this, m_bob, liquidBob(v), &LiquidPainter::liquidChanged); }
    QColor topColor() const { return m_topColor; }
    void setTopColor(const QColor &v) { setPaintedProperty(this, m_topColor, v, &LiquidPainter::liquidChanged); }
    QColor bottomColor() const { return m_bottomColor; }
    void setBottomColor(const QColor &v) { setPaintedProperty(this, m_bottomColor, v, &LiquidPainter::liquidChanged); }
    // Paints since creation: a still sphere must cost none.
    int paintCount() const { return m_paintCount; }

Q_SIGNALS:
    void liquidChanged();

private:
    double m_percentage = 0;
    double m_phase = 0;
    double m_bob = 0;
    QColor m_topColor = Qt::white;
    QColor m_bottomColor = Qt::white;
    int m_paintCount = 0;
};

// The shade, sheen and highlight of the glass, over the liquid.
class LiquidGlassPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The whole ball's size, of which the highlight takes its share.
    Q_PROPERTY(qreal sphereSize READ sphereSize WRITE setSphereSize NOTIFY sphereSizeChanged)

public:
    explicit LiquidGlassPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal sphereSize() const { return m_sphereSize; }
    void setSphereSize(qreal v);

Q_SIGNALS:
    void sphereSizeChanged();

private:
    qreal m_sphereSize = 0;
};

} // namespace quorvalis
