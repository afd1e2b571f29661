/*
 * Turns a stat list into plain drawing values for the radar wheel, with no painter involved.
 * riAllStatsGeometry comes first, since the other builders take its result and expect it to belong
 * to the same stats. spansOf gives each category run its arc for both the drawn sectors and their
 * accessibility nodes, so the two agree. Score points come from riRadarTips, which also feeds the
 * polygon and dots. Nothing is kept between calls, and a size or scale that is negative or not
 * finite counts as 0.
 */
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_radar.h"

#include "presentation/screens/performance/role_insights/web/ri_text.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalis {

namespace {

namespace M = RiWebWheelMetrics;

// NaN fails every comparison, so std::clamp would hand it back unchanged. Infinity becomes 0 as
// well, not the upper bound.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

struct Span
{
    RiCategoryGroup group;
    RiWebSpan arc;
};

std::vector<Span> spansOf(const RiStatVector &stats, const RiRadarGeometry &geometry)
{
    const std::vector<RiCategoryGroup> groups = riGroupsOf(stats);
    std::vector<int> sizes;
    // A group's end is its last index, not one past it, so a run over stats 3 to 5 has size 5 - 3
    // + 1 = 3.
    sizes.reserve(groups.size());
    for (const RiCategoryGroup &group : groups)
        sizes.push_back(group.end - group.start + 1);
    const std::vector<RiWebSpan> arcs = riWebGroupSpans(geometry, sizes);
    std::vector<Span> spans;
    spans.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        spans.push_back({ groups[i], arcs[i] });
    return spans;
}

// Screen y grows downwards, so a growing angle turns clockwise: angle 0 lies right of the centre
// and pi / 2 below it.
QPointF polar(QPointF centre, double radius, double angle)
{
    return centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

bool focusSet(const std::optional<QString> &focusKey)
{
    return focusKey.has_value();
}

bool isFocus(const std::optional<QString> &focusKey, const RiStat &stat)
{
    return focusKey && *focusKey == stat.key;
}

} // namespace

namespace RiRadar {

QColor categoryColor(RiCategory category)
{
    switch (category) {
    case RiCategory::economy:
        return QColor::fromRgba(0xFFD9AD4A);
    case RiCategory::heroImpact:
        return QColor::fromRgba(0xFF3FBFD6);
    case RiCategory::objectiveImpact:
    case RiCategory::supportContribution:
        return QColor::fromRgba(0xFF5ABF85);
    case RiCategory::survival:
        return QColor::fromRgba(0xFF8F82D9);
    case RiCategory::otherStats:
        return QColor::fromRgba(0xFF7088A8);
    }
    return QColor::fromRgba(0xFF7088A8);
}

QString sectorKey(RiCategory category)
{
    // Indexed by the enum's numeric value, so the order here must match the declaration of
    // RiCategory, and a new category needs its own entry.
    static const char *const names[]
        = { "economy", "heroImpact", "objectiveImpact", "survival", "supportContribution", "otherStats" };
    return QStringLiteral("web-sector-") + QString::fromLatin1(names[size_t(category)]);
}

QColor verdictColor(const std::optional<RiVerdict> &verdict)
{
    if (!verdict)
        return QColor::fromRgba(0xFF7088A8);
    switch (*verdict) {
    case RiVerdict::strength:
        return QColor::fromRgba(0xFF44D37A);
    case RiVerdict::areaToImprove:
        return QColor::fromRgba(0xFFFF4D4D);
    case RiVerdict::inconsistent:
        return QColor::fromRgba(0xFFF5C542);
    }
    return QColor::fromRgba(0xFF7088A8);
}

double clampedScore(double score)
{
    return std::clamp(finiteOrZero(score), 0.0, 10.0);
}

QPainterPath ringSector(QPointF centre, double inner, double outer, double startAngle, double endAngle)
{
    // Qt's arcs run counter-clockwise on screen; screen angles run clockwise.
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    // For a sector from 0 to pi / 2 the sweep is 90: the inner arc starts at 0 and turns by -90 to
    // the bottom, a line steps out to the outer circle, and the outer arc starts at -90 and turns
    // by +90 back to the right. Tracing the arcs in opposite directions gives one closed ring
    // piece.
    const double sweep = degrees(endAngle - startAngle);
    QPainterPath path;
    path.moveTo(polar(centre, inner, startAngle));
    path.arcTo(innerBox, -degrees(startAngle), -sweep);
    path.lineTo(polar(centre, outer, endAngle));
    path.arcTo(outerBox, -degrees(endAngle), sweep);
    path.closeSubpath();
    return path;
}

} // namespace RiRadar

RiRadarGeometry riAllStatsGeometry(const RiStatVector &stats, double size)
{
    const std::vector<RiCategoryGroup> groups = riGroupsOf(stats);
    // The size of the first category's run, such as 3 for stats 0 to 2. With no stats it is 1, so
    // the geometry is not given an empty first group.
    const int firstGroup = groups.empty() ? 1 : groups.front().end - groups.front().start + 1;
    return riWebGeometry(int(stats.size()), firstGroup, std::max(0.0, finiteOrZero(size)));
}

RiRadarWheel riRadarWheel(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale, const std::optional<QString> &focusKey)
{
    RiRadarWheel wheel;
    if (stats.empty())
        return wheel;
    scale = std::max(0.0, finiteOrZero(scale));
    const QPointF c = geometry.center();
    const double r = geometry.radius();
    const double rim = M::sectorRim * r;
    wheel.centre = c;
    wheel.scale = scale;
    // A font needs a size above zero, so the scale is floored at 0.01 for fonts. At scale 0 the
    // names and labels that would use them are left out below.
    wheel.labelFont = M::labelStyle(std::max(scale, 0.01)).font();

    const TextStyle nameStyle = RiText::label(Qt::white, M::labelFontSize * std::max(scale, 0.01), 0.18);
    for (const Span &span : spansOf(stats, geometry)) {
        RiRadarSector sector;
        sector.category = span.group.category;
        sector.color = RiRadar::categoryColor(span.group.category);
        sector.startAngle = span.arc.start;
        sector.endAngle = span.arc.end;
        sector.fill = RiRadar::ringSector(c, M::hubRing * r, rim, span.arc.start, span.arc.end);
        sector.rimRadius = rim;
        sector.rimWidth = 5 * scale;
        sector.nameRadius = riWebSectorNameRadius(geometry, scale);
        sector.nameFont = nameStyle.font();
        sector.nameSpacing = 0.18 * M::labelFontSize * scale;
        if (scale > 0) {
            sector.name = riWebSectorName(RiCategoryX::label(span.group.category), sector.nameFont, sector.nameSpacing,
                span.arc.start, span.arc.end, sector.nameRadius);
        }
        // The rim stroke is centred on the rim circle, so at scale 2 it is 10 wide and reaches 5
        // beyond that circle. The cut ends 2.5 * 2 + 1 = 6 beyond it and so crosses the whole rim.
        sector.separator
            = QLineF(polar(c, M::hubRing * r, span.arc.start), polar(c, rim + 2.5 * scale + 1, span.arc.start));
        sector.separatorWidth = 5 * scale;
        wheel.sectors.push_back(std::move(sector));
    }

    for (int i = 0; i < int(stats.size()); ++i)
        wheel.spokes.emplace_back(geometry.point(i, M::hubRing), geometry.point(i, M::outerScoreRing));

    // Rings are spread evenly over 0.7 of the radius beyond the hub. j starts at 1, so no ring
    // falls on the hub ring and the last one lies at hubRing + 0.7.
    for (int j = 1; j <= M::scoreRings; ++j)
        wheel.rings.push_back({ (M::hubRing + 0.7 * j / M::scoreRings) * r, j == M::dashedRing });

    if (scale > 0) {
        for (int i = 0; i < int(stats.size()); ++i) {
            const RiStat &stat = stats[size_t(i)];
            const double opacity = focusSet(focusKey) && !isFocus(focusKey, stat) ? RiRadar::dimmedOpacity : 1.0;
            wheel.labels.push_back({ stat.shortLabel, perfBandLabelRect(geometry, i, stat.shortLabel, scale),
                RiRadar::verdictColor(stat.verdict), opacity });
        }
    }
    return wheel;
}

std::vector<QPointF> riRadarTips(const RiStatVector &stats, const RiRadarGeometry &geometry)
{
    std::vector<QPointF> tips;
    tips.reserve(stats.size());
    for (int i = 0; i < int(stats.size()); ++i) {
        // Works on a copy, so the caller's stat keeps its raw score while the point stays on the
        // scale: a score of 12 is placed as 10 and NaN as 0.
        RiStat held = stats[size_t(i)];
        held.score = RiRadar::clampedScore(held.score);
        tips.push_back(perfTip(geometry, i, held));
    }
    return tips;
}

RiRadarPlayer riRadarPlayer(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale, const std::optional<QString> &focusKey)
{
    RiRadarPlayer player;
    if (stats.empty())
        return player;
    scale = std::max(0.0, finiteOrZero(scale));
    player.strokeWidth = 2.2 * scale;
    player.ringWidth = 1.5 * scale;
    const std::vector<QPointF> tips = riRadarTips(stats, geometry);
    player.polygon = QPolygonF(QList<QPointF>(tips.begin(), tips.end()));
    for (int i = 0; i < int(stats.size()); ++i) {
        const RiStat &stat = stats[size_t(i)];
        const bool focused = isFocus(focusKey, stat);
        RiRadarDot dot;
        dot.centre = tips[size_t(i)];
        // At scale 1 a focused dot has radius 3.2 * 1.4 = 4.48 and a ring at 4.48 + 3.5 = 7.98;
        // other dots stay at 3.2 without a ring.
        dot.radius = 3.2 * scale * (focused ? 1.4 : 1.0);
        dot.opacity = focusSet(focusKey) && !focused ? RiRadar::dimmedOpacity : 1.0;
        if (focused)
            dot.ringRadius = dot.radius + 3.5 * scale;
        player.dots.push_back(dot);
    }
    return player;
}

std::vector<RiRadarSectorNode> riRadarSectorNodes(
    const RiStatVector &stats, const RiRadarGeometry &geometry, double scale)
{
    std::vector<RiRadarSectorNode> nodes;
    for (const Span &span : spansOf(stats, geometry)) {
        nodes.push_back({ RiRadar::sectorKey(span.group.category), RiCategoryX::label(span.group.category),
            riWebSectorTarget(geometry, span.arc, std::max(0.0, finiteOrZero(scale))) });
    }
    return nodes;
}

} // namespace quorvalis
