#pragma once

// The geometry both role webs share: the wheel's spokes and score rings,
// the label rectangles around it, and the stage that sets a web beside its
// side column. Pure functions of plain values.

#include "core/theme/text_style.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QColor>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quorvalis {

struct RiPerfGroup;

// Screen angles: 0 points right, angles grow clockwise, -pi/2 is up.
struct RiRadarGeometry
{
    double size = 0.0;
    int count = 1;
    double margin = 0.0;
    double startAngle = 0.0;

    QPointF center() const;
    // size / 2 - margin.
    double radius() const;
    double step() const;
    double angle(int spoke) const;
    QPointF point(int spoke, double t) const;
};

namespace RiWebWheelMetrics {
inline constexpr double hubRing = 0.3;
inline constexpr double labelAnchor = 1.075;
inline constexpr double sectorRim = 1.38;
inline constexpr double sectorNameGap = 6.0;
inline constexpr double marginFraction = 1.0 / 6.0;
inline constexpr double labelFontSize = 12.0;
inline constexpr double outerScoreRing = 1.0;
inline constexpr int scoreRings = 10;
inline constexpr int dashedRing = 5;

// The stat labels around a wheel: Rajdhani 700 at 12 x scale, tracked by
// scale, line height 1.1.
TextStyle labelStyle(double scale, std::optional<QColor> color = std::nullopt);
} // namespace RiWebWheelMetrics

RiRadarGeometry riWebGeometry(int count, int firstGroupCount, double size);
// Score 0 on the hub ring, 10 on the outer score ring.
QPointF perfTip(const RiRadarGeometry &geometry, int spoke, const RiStat &stat);
// The rectangle of a stat's short label, placed by the spoke's direction.
QRectF perfBandLabelRect(const RiRadarGeometry &geometry, int spoke, const QString &text, double scale);

// The arc a group of spokes covers, half a step beyond its outer spokes on
// each side.
struct RiWebSpan
{
    double start = 0.0;
    double end = 0.0;

    double middle() const { return (start + end) / 2.0; }
};

// One span per group, the groups' spoke counts given in wheel order.
std::vector<RiWebSpan> riWebGroupSpans(const RiRadarGeometry &geometry, const std::vector<int> &groupSizes);
// Where a sector's name runs: beyond the rim by half its stroke and the gap.
double riWebSectorNameRadius(const RiRadarGeometry &geometry, double scale);
// The square an assistive tool finds a sector by, just outside its rim.
QRectF riWebSectorTarget(const RiRadarGeometry &geometry, const RiWebSpan &span, double scale);

// The hover card beside a solo wheel: left of it for a spoke pointing into
// the left half; its top near the stat's label, kept inside the wheel.
inline constexpr double kRiPerfHoverCardWidth = 244.0;
bool riPerfCardOnLeft(const RiRadarGeometry &geometry, int spoke);
double riPerfCardTop(const RiRadarGeometry &geometry, int spoke, const QString &shortLabel, double radar, double scale);
// The card's left edge in the solo stage, whose inner width is `inner`.
double riPerfSoloCardLeft(double inner, double radar, bool onLeft);

struct RiWebStageLayout
{
    double columnGap = 0.0;
    QMarginsF framePad;
    double labelScale = 1.0;
    double leftPad = 0.0;
    double radar = 0.0;
    double sideWidth = 0.0;
};

// graphHeight when set, finite and positive; else the viewport's height (or
// the window's without one) minus 320.
double riGraphBudget(std::optional<double> graphHeight, std::optional<double> viewportHeight, double windowHeight);
double riLabelScaleFor(double radar);
double riSoloRadarFor(double innerWidth, double budget);
// `budget` is riGraphBudget's; `textScale` is what the legend's text is
// scaled by.
RiWebStageLayout riWebStageLayout(double budget, double maxWidth, double sideWidth, double textScale = 1.0);

QColor riWebSectorHue(const RiPerfGroup &group);
QColor riPerfAxisTone(const RiStat &stat, const QColor &groupColor);

// The height of the nearest Flickable (a ScrollView's included) around
// `item`; none without one or before it has a height.
std::optional<double> riViewportHeight(const QQuickItem *item);

// The stage and budget rules for QML. Heights are NaN for "not measured".
class RiWebGeometryQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiWebGeometry)
    QML_SINGLETON

public:
    using QObject::QObject;

    // NaN without a viewport.
    Q_INVOKABLE double viewportHeight(QQuickItem *item) const;
    // The budget for a web inside `item` (its viewport, else its window).
    Q_INVOKABLE double graphBudget(double graphHeight, QQuickItem *item) const;
    // leftPad, columnGap, radar, sideWidth, labelScale, and framePad's
    // padLeft, padTop, padRight, padBottom.
    Q_INVOKABLE QVariantMap stageLayout(double budget, double maxWidth, double sideWidth, double textScale) const;
    Q_INVOKABLE double soloRadar(double innerWidth, double budget) const { return riSoloRadarFor(innerWidth, budget); }
    Q_INVOKABLE double labelScale(double radar) const { return riLabelScaleFor(radar); }
};

} // namespace quorvalis
