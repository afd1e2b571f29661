#pragma once

// The all-stats wheel as plain values: every stat a spoke, runs of one
// category a coloured sector, the score rings, the stat labels and the
// player's polygon and dots. The painter only draws what these say, so the
// whole wheel is checked here without a canvas.

#include "presentation/screens/performance/role_insights/records/ri_records.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace quorvalis {

namespace RiRadar {
inline constexpr double fillOpacity = 0.07;
inline constexpr double dimmedOpacity = 0.3;
inline constexpr QRgb gridColor = 0x14FFFFFF;
inline constexpr QRgb dashedRingColor = 0xFF7088A8;
inline constexpr QRgb backgroundColor = 0xFF04080E;
inline constexpr QRgb playerColor = 0xFFE6F1FF;
inline constexpr double polygonFillOpacity = 0.1;
inline constexpr double glowOpacity = 0.8;
// The sigma of an 8 px blur radius.
inline constexpr double glowSigma = 5.1188;

QColor categoryColor(RiCategory category);
// "web-sector-" and the category's own name ("web-sector-heroImpact").
QString sectorKey(RiCategory category);
QColor verdictColor(const std::optional<RiVerdict> &verdict);
// Non-finite counts as 0; a score outside 0..10 is held at its end.
double clampedScore(double score);
// The area between two circles about `centre` from `startAngle` to
// `endAngle` (screen radians, clockwise).
QPainterPath ringSector(QPointF centre, double inner, double outer, double startAngle, double endAngle);
} // namespace RiRadar

// The wheel for these stats at this size: the first category run's spokes
// set where spoke 0 sits.
RiRadarGeometry riAllStatsGeometry(const RiStatVector &stats, double size);

struct RiRadarSector
{
    RiCategory category = RiCategory::otherStats;
    QColor color;
    double startAngle = 0.0;
    double endAngle = 0.0;
    QPainterPath fill;
    // The rim arc and its name along the circle just outside it.
    double rimRadius = 0.0;
    double rimWidth = 0.0;
    QString name;
    double nameRadius = 0.0;
    QFont nameFont;
    double nameSpacing = 0.0;
    // The dark cut at the sector's start.
    QLineF separator;
    double separatorWidth = 0.0;

    double middleAngle() const { return (startAngle + endAngle) / 2; }
};

struct RiRadarRing
{
    double radius = 0.0;
    bool dashed = false;
};

struct RiRadarLabel
{
    QString text;
    QRectF rect;
    QColor color;
    double opacity = 1.0;
};

struct RiRadarWheel
{
    QPointF centre;
    double scale = 0.0;
    QFont labelFont;
    std::vector<RiRadarSector> sectors;
    std::vector<QLineF> spokes;
    std::vector<RiRadarRing> rings;
    std::vector<RiRadarLabel> labels;
};

struct RiRadarDot
{
    QPointF centre;
    double radius = 0.0;
    double opacity = 1.0;
    // Only the focused stat's dot is ringed.
    std::optional<double> ringRadius;
};

struct RiRadarPlayer
{
    QPolygonF polygon;
    double strokeWidth = 0.0;
    double ringWidth = 0.0;
    std::vector<RiRadarDot> dots;
};

struct RiRadarSectorNode
{
    QString key;
    QString label;
    QRectF rect;
};

// A focus key that matches no stat dims every label and dot.
RiRadarWheel riRadarWheel(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale, const std::optional<QString> &focusKey);
RiRadarPlayer riRadarPlayer(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale, const std::optional<QString> &focusKey);
// Where each score sits (hover targets centre on these).
std::vector<QPointF> riRadarTips(const RiStatVector &stats, const RiRadarGeometry &geometry);
// One node per category run, a square just outside its name.
std::vector<RiRadarSectorNode> riRadarSectorNodes(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale);

} // namespace quorvalis
