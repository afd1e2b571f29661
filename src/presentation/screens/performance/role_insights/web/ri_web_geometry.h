#pragma once

// The geometry both role webs share: the wheel's spokes and score rings,
// the label rectangles around it, and the stage that sets a web beside its
// side column. Pure functions of plain values.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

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
} // namespace RiWebWheelMetrics

RiRadarGeometry riWebGeometry(int count, int firstGroupCount, double size);
// Score 0 on the hub ring, 10 on the outer score ring.
QPointF perfTip(const RiRadarGeometry &geometry, int spoke, const RiStat &stat);
// The rectangle of a stat's short label, placed by the spoke's direction.
QRectF perfBandLabelRect(const RiRadarGeometry &geometry, int spoke, const QString &text, double scale);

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

} // namespace quorvalis
