#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"

namespace quorvalis {

QPointF RiRadarGeometry::center() const
{
    return {};
}

double RiRadarGeometry::radius() const
{
    return 0.0;
}

double RiRadarGeometry::step() const
{
    return 0.0;
}

double RiRadarGeometry::angle(int) const
{
    return 0.0;
}

QPointF RiRadarGeometry::point(int, double) const
{
    return {};
}

RiRadarGeometry riWebGeometry(int, int, double size)
{
    RiRadarGeometry geometry;
    geometry.size = size;
    return geometry;
}

QPointF perfTip(const RiRadarGeometry &, int, const RiStat &)
{
    return {};
}

QRectF perfBandLabelRect(const RiRadarGeometry &, int, const QString &, double)
{
    return {};
}

double riGraphBudget(std::optional<double>, std::optional<double>, double windowHeight)
{
    return windowHeight - 320.0;
}

double riLabelScaleFor(double)
{
    return 1.0;
}

double riSoloRadarFor(double, double)
{
    return 330.0;
}

RiWebStageLayout riWebStageLayout(double, double, double sideWidth, double)
{
    RiWebStageLayout layout;
    layout.radar = 440.0;
    layout.sideWidth = sideWidth;
    return layout;
}

QColor riWebSectorHue(const RiPerfGroup &group)
{
    return group.color;
}

QColor riPerfAxisTone(const RiStat &, const QColor &groupColor)
{
    return groupColor;
}

} // namespace quorvalis
