/*
 * Turns a percentage, a wave phase and a bob into a sine-shaped surface, fills the body below it
 * inside an oval, and paints the gradients of the glass in a second item. The free functions build
 * on one another: liquidLevel gives the mean height, liquidWaveY adds the sine to it, and
 * liquidCrest samples that curve for LiquidPainter. NaN and infinite percentages, phases and bobs
 * become 0, both in the setters and in the functions. liquidWavePhase and liquidBobAt turn loop
 * progress into the values the phase and bob properties take. The two painters share no state.
 */
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_painter.h"

#include "core/utils/number_text.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalis {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0;
}

// The fractional part in [0, 1), for loop positions.
double loopPosition(double offset, double progress)
{
    // floor rather than truncation makes negative sums wrap upwards: -0.25 becomes 0.75.
    const double u = finiteOrZero(offset) + finiteOrZero(progress);
    const double f = u - std::floor(u);
    // A tiny negative sum such as -1e-20 rounds to exactly 1 after the subtraction, so it is
    // folded to 0 to keep the range half open.
    return f >= 1 ? 0 : f;
}

QPainterPath ovalOf(const QRectF &box)
{
    QPainterPath oval;
    oval.addEllipse(box);
    return oval;
}

// A point of the box at an alignment, (-1, -1) top left to (1, 1) bottom right.
QPointF aligned(const QRectF &box, qreal ax, qreal ay)
{
    return { box.center().x() + ax * box.width() / 2, box.center().y() + ay * box.height() / 2 };
}

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

double liquidPercentage(double percentage)
{
    return std::clamp(finiteOrZero(percentage), 0.0, 100.0);
}

double liquidBob(double bob)
{
    return std::clamp(finiteOrZero(bob), -1.0, 1.0);
}

qreal liquidAmplitude(qreal h)
{
    return 0.035 * h;
}

qreal liquidLevel(double percentage, double bob, qreal h)
{
    // y grows downwards, so a fuller ball has a smaller level and a positive bob lowers the
    // surface. With h 200, 75 percent gives 50, and a bob of 1 adds 0.4 * 7 for 52.8.
    return (1 - liquidPercentage(percentage) / 100) * h + liquidBob(bob) * 0.4 * liquidAmplitude(h);
}

qreal liquidWaveY(qreal x, qreal w, qreal h, double percentage, double phase, double bob)
{
    const qreal turn = w > 0 ? x / w * kTwoPi : 0;
    return std::sin(turn + finiteOrZero(phase)) * liquidAmplitude(h) + liquidLevel(percentage, bob, h);
}

QPolygonF liquidCrest(qreal w, qreal h, double percentage, double phase, double bob)
{
    QPolygonF points;
    if (!(w > 0))
        return points;
    // The exact count of points: a width of 10.5 gives 0, the whole numbers 1 to 10, and 10.5,
    // which is 11 + 1.
    points.reserve(int(std::ceil(w)) + 1);
    points << QPointF(0, liquidWaveY(0, w, h, percentage, phase, bob));
    for (int x = 1; x < w; ++x)
        points << QPointF(x, liquidWaveY(x, w, h, percentage, phase, bob));
    points << QPointF(w, liquidWaveY(w, w, h, percentage, phase, bob));
    return points;
}

QString liquidFigureText(double percentage)
{
    return QString::number(roundSaturated(liquidPercentage(percentage))) + u'%';
}

double liquidWavePhase(double offset, double progress)
{
    return loopPosition(offset, progress) * kTwoPi;
}

double liquidBobAt(double offset, double progress)
{
    const double u = loopPosition(offset, progress);
    // A triangle wave, stretched below from 0..1 to -1..1: u 0 gives -1, 0.25 gives 0 and 0.5
    // gives 1.
    const double value = u < 0.5 ? 2 * u : 2 - 2 * u;
    return (value - 0.5) * 2;
}

LiquidPainter::LiquidPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LiquidPainter::setPhase(double v)
{
    // The phase needs no range limit, since the sine repeats after each full turn.
    setPaintedProperty(this, m_phase, finiteOrZero(v), &LiquidPainter::liquidChanged);
}

void LiquidPainter::paint(QPainter *painter)
{
    // Counted before the size check, so a paint of an empty item counts too.
    ++m_paintCount;
    const qreal w = width();
    const qreal h = height();
    if (!(w > 0) || !(h > 0))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(ovalOf(QRectF(0, 0, w, h)));

    const QPolygonF crest = liquidCrest(w, h, m_percentage, m_phase, m_bob);
    QPainterPath body;
    // The crest runs left to right, so the outline must go on to the bottom right corner before
    // the bottom left, or it would cross itself.
    body.addPolygon(crest);
    body.lineTo(w, h);
    body.lineTo(0, h);
    body.closeSubpath();
    const qreal level = liquidLevel(m_percentage, m_bob, h);
    // The gradient starts at the mean level; wave tops above it keep the plain top colour.
    QLinearGradient fill(0, level, 0, h);
    fill.setColorAt(0, m_topColor);
    fill.setColorAt(1, m_bottomColor);
    painter->setPen(Qt::NoPen);
    painter->fillPath(body, fill);

    QPen pen(white(0.28), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(crest);
}

LiquidGlassPainter::LiquidGlassPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LiquidGlassPainter::setSphereSize(qreal v)
{
    // A size that is not finite leaves the previous one in place.
    if (qFuzzyCompare(m_sphereSize, v) || !std::isfinite(v))
        return;
    m_sphereSize = v;
    Q_EMIT sphereSizeChanged();
    update();
}

void LiquidGlassPainter::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(ovalOf(box));
    painter->setPen(Qt::NoPen);
    const qreal shorter = std::min(box.width(), box.height());

    QRadialGradient shade(aligned(box, 0.35, 0.45), 0.95 * shorter);
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(0.55, Qt::transparent);
    shade.setColorAt(1.0, QColor(0, 0, 0, qRound(0.45 * 255)));
    painter->fillRect(box, shade);

    QRadialGradient sheen(aligned(box, -0.45, -0.55), 0.7 * shorter);
    sheen.setColorAt(0, white(0.28));
    sheen.setColorAt(0.35, white(0.08));
    sheen.setColorAt(0.75, white(0));
    painter->fillRect(box, sheen);

    // The highlight box stands at its alignment inside the ball's box.
    const QSizeF spot(0.22 * m_sphereSize, 0.12 * m_sphereSize);
    // Half the free space is scaled, so the whole spot stays inside the box. With box and sphere
    // both 100, the 22 x 12 spot lands at x 39 * 0.55 = 21.45 and y 44 * 0.4 = 17.6.
    const QRectF highlight(
        QPointF((box.width() - spot.width()) / 2 * (1 - 0.45), (box.height() - spot.height()) / 2 * (1 - 0.6)), spot);
    // Holds while the sphere size is still 0; shade and sheen are painted by then.
    if (highlight.isEmpty())
        return;
    QRadialGradient glint(highlight.center(), 0.5 * std::min(highlight.width(), highlight.height()));
    glint.setColorAt(0, white(0.55));
    glint.setColorAt(1, white(0));
    painter->setBrush(glint);
    painter->drawEllipse(highlight);
}

} // namespace quorvalis
