/*
 * Turns spoke counts, sizes and layout widths into the points, rectangles, angles and colours of a
 * role web, keeping no state between calls. riWebGeometry settles the margin and start angle once;
 * tips, labels, spans and sector places are then derived from that value, so they line up when
 * they are given the same geometry. The stage half runs from a height budget to a radar side, and
 * from that to the columns beside it. Measurements that are not finite mostly become 0 before any
 * arithmetic. The QML class at the end forwards to these functions and uses NaN where C++ has an
 * empty optional.
 */
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QFontMetricsF>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorvalis {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sizes reach the painters from layout and documents; anything that is not
// a number draws as nothing rather than as a point at infinity.
double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// std::clamp with a NaN is undefined; a NaN takes the low end.
double clampTo(double value, double low, double high)
{
    // Written as a negated >= because any comparison with NaN is false; value < low would let a
    // NaN through both tests.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

} // namespace

QPointF RiRadarGeometry::center() const
{
    return { size / 2.0, size / 2.0 };
}

double RiRadarGeometry::radius() const
{
    // With riWebGeometry's margin of a sixth, this is a third of the size: 600 gives a margin of
    // 100 and a radius of 200, leaving room outside for labels and sector names.
    return size / 2.0 - margin;
}

double RiRadarGeometry::step() const
{
    // The floor of 1 keeps a hand-filled geometry with no spokes from dividing by zero.
    return kTwoPi / double(std::max(1, count));
}

double RiRadarGeometry::angle(int spoke) const
{
    return startAngle + double(spoke) * step();
}

QPointF RiRadarGeometry::point(int spoke, double t) const
{
    // t is a fraction of the radius and may exceed 1, as the label anchor does. Screen y grows
    // downwards, so adding the sine makes angles run clockwise.
    const double theta = angle(spoke);
    const double r = finiteOr0(t) * radius();
    return center() + QPointF(r * std::cos(theta), r * std::sin(theta));
}

TextStyle RiWebWheelMetrics::labelStyle(double scale, std::optional<QColor> color)
{
    const double s = finiteOr0(scale);
    return TextStyle::make(FontFamily::Rajdhani, labelFontSize * s, 700, 1.1, s, color);
}

RiRadarGeometry riWebGeometry(int count, int firstGroupCount, double size)
{
    RiRadarGeometry geometry;
    geometry.size = finiteOr0(size);
    geometry.count = std::max(1, count);
    geometry.margin = geometry.size * RiWebWheelMetrics::marginFraction;
    // Puts straight up midway between spokes firstGroupCount and firstGroupCount + 1. With 12
    // spokes of 30 degrees and a first group of 3, the start is -90 - 3.5 x 30 = -195 degrees, so
    // spoke 3 lies at -105 and spoke 4 at -75.
    geometry.startAngle = -std::numbers::pi / 2.0 - (double(firstGroupCount) + 0.5) * kTwoPi / double(geometry.count);
    return geometry;
}

QPointF perfTip(const RiRadarGeometry &geometry, int spoke, const RiStat &stat)
{
    // A document's score may be anything; the tip stays between the hub and
    // the outer ring.
    const double score = clampTo(finiteOr0(stat.score), 0.0, 10.0);
    // A score of 5 lands at 0.3 + 0.35 = 0.65 of the radius. The 0.7 is what the hub ring leaves
    // up to the outer ring, so the two must change together. An infinite score has already become
    // 0, not 10.
    return geometry.point(spoke, RiWebWheelMetrics::hubRing + 0.7 * score / 10.0);
}

QRectF perfBandLabelRect(const RiRadarGeometry &geometry, int spoke, const QString &text, double scale)
{
    const TextStyle style = RiWebWheelMetrics::labelStyle(scale);
    const QFontMetricsF metrics(style.font());
    const QSizeF size(metrics.horizontalAdvance(text), style.lineHeightPixels());
    const QPointF p = geometry.point(spoke, RiWebWheelMetrics::labelAnchor);
    const double theta = geometry.angle(spoke);
    const double c = std::cos(theta);
    QPointF topLeft;
    // The text grows away from the wheel: rightwards from its anchor on the right, leftwards on
    // the left. Within about 20 degrees of vertical it is centred on the anchor instead, below it
    // in the lower half and above it in the upper.
    if (c > 0.35) {
        topLeft = { p.x(), p.y() - size.height() / 2.0 };
    } else if (c < -0.35) {
        topLeft = { p.x() - size.width(), p.y() - size.height() / 2.0 };
    } else {
        const double top = std::sin(theta) >= 0 ? p.y() : p.y() - size.height();
        topLeft = { p.x() - size.width() / 2.0, top };
    }
    return { topLeft, size };
}

std::vector<RiWebSpan> riWebGroupSpans(const RiRadarGeometry &geometry, const std::vector<int> &groupSizes)
{
    std::vector<RiWebSpan> spans;
    spans.reserve(groupSizes.size());
    const double step = geometry.step();
    int before = 0;
    for (const int size : groupSizes) {
        const int d = std::max(0, size);
        const double a1 = geometry.startAngle + double(before) * step;
        const double a2 = geometry.startAngle + double(before + d - 1) * step;
        // Half a step on both sides makes neighbouring groups meet without a gap. With 30-degree
        // steps and sizes 3 and 2, the spans run from -15 to 75 and from 75 to 135 degrees past
        // the start angle. One span is pushed per entry, so results match groupSizes by index.
        spans.push_back({ std::min(a1, a2) - step / 2.0, std::max(a1, a2) + step / 2.0 });
        before += d;
    }
    return spans;
}

double riWebSectorNameRadius(const RiRadarGeometry &geometry, double scale)
{
    const double s = finiteOr0(scale);
    return RiWebWheelMetrics::sectorRim * geometry.radius() + 2.5 * s + RiWebWheelMetrics::sectorNameGap * s;
}

QRectF riWebSectorTarget(const RiRadarGeometry &geometry, const RiWebSpan &span, double scale)
{
    const double s = finiteOr0(scale);
    // The centre lies 11 units beyond the rim and the square is 28 wide, so for a sector facing
    // right it reaches from 3 units inside the rim to 25 outside.
    const double r = RiWebWheelMetrics::sectorRim * geometry.radius() + 11.0 * s;
    const double mid = span.middle();
    const QPointF centre = geometry.center() + QPointF(r * std::cos(mid), r * std::sin(mid));
    const double side = 28.0 * s;
    return { centre.x() - side / 2.0, centre.y() - side / 2.0, side, side };
}

bool riPerfCardOnLeft(const RiRadarGeometry &geometry, int spoke)
{
    return std::cos(geometry.angle(spoke)) < 0;
}

double riPerfCardTop(const RiRadarGeometry &geometry, int spoke, const QString &shortLabel, double radar, double scale)
{
    const double labelMiddle = perfBandLabelRect(geometry, spoke, shortLabel, scale).center().y();
    // The inner max keeps the upper limit from falling below the lower one when the radar is under
    // 250. For a radar of 600, a label middle of 400 gives 314, while 500 would give 414 and is
    // held at 350.
    return clampTo(labelMiddle - 86.0, 0.0, std::max(0.0, finiteOr0(radar) - 250.0));
}

double riPerfSoloCardLeft(double inner, double radar, bool onLeft)
{
    // The wheel is centred, so a is the free width on either side of it. With inner 1100 and radar
    // 500, a is 300: the left card starts at 14 + 300 - 24 - 244 = 46, the right one at 14 + 300 +
    // 500 + 24 = 838.
    const double a = (finiteOr0(inner) - finiteOr0(radar)) / 2.0;
    return 14.0 + (onLeft ? a - 24.0 - kRiPerfHoverCardWidth : a + finiteOr0(radar) + 24.0);
}

double riGraphBudget(std::optional<double> graphHeight, std::optional<double> viewportHeight, double windowHeight)
{
    if (graphHeight && std::isfinite(*graphHeight) && *graphHeight > 0)
        return *graphHeight;
    // The result can be negative, as a 300 high viewport gives -20. The radar functions below put
    // their own minimum on it.
    if (viewportHeight && std::isfinite(*viewportHeight))
        return *viewportHeight - 320.0;
    return finiteOr0(windowHeight) - 320.0;
}

double riLabelScaleFor(double radar)
{
    // Makes the 12-unit label font 2.6% of the radar: 500 gives 13 / 12, about 1.08. The limits
    // take hold below a radar of about 392 and above about 785.
    return clampTo(finiteOr0(radar) * 0.026 / 12.0, 0.85, 1.7);
}

double riSoloRadarFor(double innerWidth, double budget)
{
    // 536 is twice the hover card's 244 plus its gap of 24, so above the 330 minimum a card fits
    // on either side. An inner width of 1000 allows 464; a budget of 400 then lowers that to 376.
    // The minimum wins even over a smaller budget.
    const double w = clampTo(finiteOr0(innerWidth) - 536.0, 330.0, 648.0);
    return std::max(330.0, std::min(w, finiteOr0(budget) - 24.0));
}

RiWebStageLayout riWebStageLayout(double budget, double maxWidth, double sideWidth, double textScale)
{
    // These are framePad's left and right margins below; change them together.
    const double inner = finiteOr0(maxWidth) - 14.0 - 22.0;
    const double preferredSide = std::max(0.0, finiteOr0(sideWidth));
    const double widest = std::max(330.0, inner - preferredSide - 32.0);
    const double available = finiteOr0(budget) - 20.0 - 16.0 - 4.0;
    // The legend wraps by the width it gets, which is the radar's: one
    // correction pass with the first guess's width.
    const double r1
        = std::min(widest, clampTo(available - riWebLegendHeight(std::min(widest, 680.0), textScale), 440.0, 680.0));
    const double r2 = std::min(widest, clampTo(available - riWebLegendHeight(r1, textScale), 440.0, 680.0));
    // Taking the smaller pass means the correction can shrink the radar but not enlarge it.
    const double radar = std::min(r1, r2);
    // The side column gives way once the radar is at its minimum: inner 700 with a preferred side
    // of 400 leaves a radar of 330 and a side of 338.
    const double side = std::max(0.0, std::min(preferredSide, inner - radar - 32.0));
    // Spare width is split between the left edge and the column gap. Inner 1200, side 400 and
    // radar 600 leave 168, so leftPad is 84 and columnGap 116.
    const double slack = std::max(0.0, inner - side - 32.0 - radar);

    RiWebStageLayout layout;
    layout.leftPad = slack / 2.0;
    layout.columnGap = 32.0 + slack / 2.0;
    layout.radar = radar;
    layout.sideWidth = side;
    layout.labelScale = riLabelScaleFor(radar);
    layout.framePad = QMarginsF(14.0, 20.0, 22.0, 24.0);
    return layout;
}

QColor riWebSectorHue(const RiPerfGroup &group)
{
    static const std::pair<QStringView, QRgb> hues[] = {
        { u"Hero Impact", 0xFF3FBFD6 },
        { u"Survival", 0xFF8F82D9 },
        { u"Support Contribution", 0xFF5ABF85 },
        { u"Economy", 0xFFD9AD4A },
        { u"Objective\nImpact", 0xFF5ABF85 },
        { u"Map Presence", 0xFF6B8FD6 },
        { u"Lane Impact", 0xFF6B8FD6 },
    };
    for (const auto &[name, rgb] : hues) {
        // The match is exact, including the line break inside the objective name; a group without
        // a row keeps its own colour.
        if (group.name == name)
            return QColor::fromRgba(rgb);
    }
    return group.color;
}

QColor riPerfAxisTone(const RiStat &stat, const QColor &groupColor)
{
    // Missing data is tested first, so such a stat stays grey even if it carries a verdict.
    if (!stat.hasData)
        return QColor::fromRgba(0xFF3D4C63);
    if (!stat.verdict)
        return groupColor;
    switch (*stat.verdict) {
    case RiVerdict::strength:
        return QColor::fromRgba(0xFF44D37A);
    case RiVerdict::areaToImprove:
        return QColor::fromRgba(0xFFFF4D4D);
    case RiVerdict::inconsistent:
        return QColor::fromRgba(0xFFF5C542);
    }
    return groupColor;
}

std::optional<double> riViewportHeight(const QQuickItem *item)
{
    // The search starts at the parent, so a Flickable passed as the item itself does not count.
    // The class is matched by name because Qt keeps its header private.
    for (const QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        // A ScrollView's own content is a Flickable: the nearest one wins.
        if (!p->inherits("QQuickFlickable"))
            continue;
        // A nearest Flickable without a usable height ends the search; going further out would
        // measure the wrong viewport.
        const double height = p->height();
        if (!std::isfinite(height) || height <= 0)
            return std::nullopt;
        return height;
    }
    return std::nullopt;
}

double RiWebGeometryQml::viewportHeight(QQuickItem *item) const
{
    return riViewportHeight(item).value_or(std::numeric_limits<double>::quiet_NaN());
}

double RiWebGeometryQml::graphBudget(double graphHeight, QQuickItem *item) const
{
    // graphHeight always arrives as a set optional, so a NaN from QML is what makes riGraphBudget
    // move on to the viewport.
    const double window = item && item->window() ? item->window()->height() : 0.0;
    return riGraphBudget(graphHeight, riViewportHeight(item), window);
}

QVariantMap RiWebGeometryQml::stageLayout(double budget, double maxWidth, double sideWidth, double textScale) const
{
    // QML reads these entries by name, so a renamed key becomes undefined there without a compile
    // error.
    const RiWebStageLayout layout = riWebStageLayout(budget, maxWidth, sideWidth, textScale);
    return {
        { QStringLiteral("leftPad"), layout.leftPad },
        { QStringLiteral("columnGap"), layout.columnGap },
        { QStringLiteral("radar"), layout.radar },
        { QStringLiteral("sideWidth"), layout.sideWidth },
        { QStringLiteral("labelScale"), layout.labelScale },
        { QStringLiteral("padLeft"), layout.framePad.left() },
        { QStringLiteral("padTop"), layout.framePad.top() },
        { QStringLiteral("padRight"), layout.framePad.right() },
        { QStringLiteral("padBottom"), layout.framePad.bottom() },
    };
}

} // namespace quorvalis
