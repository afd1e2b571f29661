#pragma once

// The painting kit both role webs call: letters set along a circle, the
// sector name that fits its arc, the dashed ring, the legend's height, and
// the sizing rule and breath curve of the breathing core on the hub.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace quorvalis {

struct RiRadarGeometry;

// The height RiWebLegend takes at a width, its text scaled by `textScale`.
// One answer is kept process-wide: asking again at the same width and
// scale lays out no text.
double riWebLegendHeight(double width, double textScale = 1.0);
// The upper-cased name to print along a sector from `startAngle` to
// `endAngle` (radians) at `radius`. A label that does not fit 90 % of the
// arc gives its first word, even when that word overflows the arc too.
QString riWebSectorName(
    const QString &label, const QFont &font, double letterSpacing, double startAngle, double endAngle, double radius);
// `text` along the circle of `radius` about `centre`, centred on `angle`.
void riWebArcText(QPainter &painter, const QString &text, QPointF centre, const QFont &font, double letterSpacing,
    const QColor &color, double radius, double angle);
void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double dash, double gap);

// One user-perceived character of an arc text: drawn in a box of `size`
// whose top-left is `topLeft` after translating to `position` and rotating
// by `rotation` (radians).
struct RiArcGlyph
{
    QString text;
    QPointF position;
    double rotation = 0.0;
    QPointF topLeft;
    QSizeF size;
};

// Where riWebArcText puts each grapheme: on the lower half of the circle
// (sin(angle) > 0) the text runs anticlockwise so that it reads left to
// right on screen, and every character stands on the circle's outer side.
QList<RiArcGlyph> riWebArcGlyphs(
    const QString &text, QPointF centre, const QFont &font, double letterSpacing, double radius, double angle);

// One dash of riWebDashedCircle, in screen radians (clockwise from 3 o'clock).
struct RiDashArc
{
    double start = 0.0;
    double sweep = 0.0;
};

// The whole dash periods that fit the circumference; none for a radius or a
// period that is not positive and finite. A hostile radius is capped at
// kRiMaxDashes dashes.
inline constexpr int kRiMaxDashes = 4096;
QList<RiDashArc> riWebDashArcs(double radius, double dash, double gap);

// The breath: 1800 ms each way, back and forth, breath = 0.15 + 0.85 x
// easeInOutSine(t). Reduced motion holds it at 0.8.
inline constexpr int kRiBreathMs = 1800;
inline constexpr double kRiStillBreath = 0.8;
// The cubic (0.445, 0.05) (0.55, 0.95); 0 and 1 map to themselves.
double riWebEaseInOutSine(double t);
double riWebBreathAt(double t);
// The controller value whose breath is 0.8, by 40 rounds of bisection over
// riWebEaseInOutSine; about 0.6644.
double riWebBreathStillT();

// A point of the back-and-forth run: the controller value and whether it is
// rising.
struct RiBreathPhase
{
    double t = 0.0;
    bool forward = true;

    friend bool operator==(const RiBreathPhase &, const RiBreathPhase &) = default;
};
// Where the run stands `elapsedMs` after `from`; a non-finite or negative
// time leaves it where it is.
RiBreathPhase riWebBreathAdvance(RiBreathPhase from, double elapsedMs);

// 0.01 for a non-finite x, else x clamped to 0.01 .. 64.
double riWebSigma(double x);
// Finite and not empty (left < right and top < bottom).
bool riWebUsableRect(const QRectF &rect);

// The breathing core's sizes for one frame; u = R / 112, R the web's
// outer radius.
struct PerfCoreMetrics
{
    QPointF center;
    double unit = 0.0;
    double breath = 0.0;
    // The breath's progress through 0.15 .. 1 and the swell it gives.
    double progress = 0.0;
    double swell = 1.0;
    double glow = 0.0;
    double hubRadius = 0.0;
    double coreRadius = 0.0;
    double ringRadius = 0.0;
    double haloWidth = 0.0;
    double haloSigma = 0.0;
    double innerGlowWidth = 0.0;
    double innerGlowSigma = 0.0;
    double ringWidth = 0.0;
    double bloomRadius = 0.0;
    std::optional<QRectF> markRect;
    double markGlowSigma = 0.0;
    std::optional<QRectF> markGlowRect;
    double markShadowDy = 0.0;
    double markShadowOpacity = 0.6;
    std::optional<QRectF> markLightRect;

    // Nothing (draw no core) for a degenerate paint size, radius or unit.
    // `logoSource` is the logo's visible rectangle in image pixels.
    static std::optional<PerfCoreMetrics> resolve(const RiRadarGeometry &geometry,
        const std::optional<QRectF> &logoSource, QSizeF paintSize, bool still, double breath);
};

namespace detail {
// How many times riWebLegendHeight has laid out its texts (its cache's
// misses).
int riWebLegendLayouts();
} // namespace detail

} // namespace quorvalis
