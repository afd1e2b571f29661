/*
 * Paints a radar wheel in one of two layers: the wheel with its sectors, rings, names and labels,
 * or the player's polygon with its glow and dots. A setter that gets a new value stores it, asks
 * for a repaint and then emits its signal; an equal value does nothing. Painting goes through
 * paintInto, which draws nothing without spokes or a positive size and then picks the layer. Both
 * layers take their geometry from the wheel and the size, so two items with the same values line
 * up when stacked. Only the blurred glow is kept between paints, with the values it was made for.
 */
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_radar_painter.h"

#include "core/theme/blurred_path.h"
#include "presentation/screens/performance/role_insights/web/ri_text.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace quorvalis {

namespace {

// Colours are 0xAARRGGBB: 0x14 is 20 of 255, so these lines are white at about 8 percent.
constexpr QRgb kLine = 0x14FFFFFF;
constexpr QRgb kDashedRing = 0xFF7088A8;
constexpr QRgb kBackground = 0xFF04080E;
constexpr QRgb kPlayer = 0xFFE6F1FF;
constexpr QRgb kNoData = 0xFF3D4C63;
// Opacity of the labels and dots outside the focus while a focus key is set.
constexpr double kDimmed = 0.35;

// NaN has to be caught before it is stored: it compares false with everything, so it would pass
// the m_size <= 0 test in paintInto.
double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// Angles are in radians from the right-hand side. As y grows downwards, a growing angle runs
// clockwise.
QPointF polar(QPointF centre, double radius, double angle)
{
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

QRectF circle(QPointF centre, double radius)
{
    return { centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius };
}

// QPainterPath angles run anticlockwise on screen; ours clockwise.
void arcTo(QPainterPath &path, QPointF centre, double radius, double from, double to)
{
    // Start and sweep are both negated. From 0 to pi/2 this starts at 0 and sweeps -90 degrees,
    // from the right down to the bottom. A `to` below `from` runs the arc backwards.
    path.arcTo(circle(centre, radius), -degrees(from), -degrees(to - from));
}

// Scales the alpha the colour already has rather than replacing it.
QColor withOpacity(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace

RiPerfRadarPainter::RiPerfRadarPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RiPerfRadarPainter::setWheel(const RiPerfWheelHandle &wheel)
{
    if (m_wheel == wheel)
        return;
    m_wheel = wheel;
    update();
    emit wheelChanged();
}

void RiPerfRadarPainter::setFocusKey(const QString &key)
{
    if (m_focusKey == key)
        return;
    m_focusKey = key;
    update();
    emit focusKeyChanged();
}

void RiPerfRadarPainter::setLayer(Layer layer)
{
    if (m_layer == layer)
        return;
    m_layer = layer;
    update();
    emit layerChanged();
}

void RiPerfRadarPainter::setSize(qreal size)
{
    size = finiteOr0(size);
    // qFuzzyCompare is relative and so of no use near zero; adding 1 to both sides lets 0 and a
    // tiny value count as equal.
    if (qFuzzyCompare(m_size + 1, size + 1))
        return;
    m_size = size;
    update();
    emit sizeChanged();
}

void RiPerfRadarPainter::setLabelScale(qreal scale)
{
    scale = finiteOr0(scale);
    if (qFuzzyCompare(m_scale + 1, scale + 1))
        return;
    m_scale = scale;
    update();
    emit labelScaleChanged();
}

void RiPerfRadarPainter::paint(QPainter *painter)
{
    // The scene graph may paint outside the GUI thread, hence the atomic counter.
    m_paintCount.fetch_add(1);
    paintInto(*painter);
}

void RiPerfRadarPainter::paintInto(QPainter &painter)
{
    // This shared pointer keeps the wheel alive for the whole paint.
    const std::shared_ptr<const RiPerfWheel> wheel = m_wheel.wheel();
    if (!wheel || wheel->spokes.empty() || m_size <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_layer == Layer::Wheel)
        paintWheel(painter, *wheel);
    else
        paintPlayer(painter, wheel);
}

void RiPerfRadarPainter::paintWheel(QPainter &painter, const RiPerfWheel &wheel) const
{
    const RiRadarGeometry g = wheel.geometry(m_size);
    const QPointF c = g.center();
    const double r = g.radius();
    const double s = m_scale;
    const double hub = RiWebWheelMetrics::hubRing * r;
    const double rim = RiWebWheelMetrics::sectorRim * r;
    // The spans also index wheel.groups below, so groupSizes has to follow the groups' order and
    // number.
    const std::vector<RiWebSpan> spans = riWebGroupSpans(g, wheel.groupSizes);

    // Sector fills between the hub ring and the rim.
    painter.setPen(Qt::NoPen);
    for (size_t k = 0; k < spans.size(); ++k) {
        // One closed ring segment: along the hub from start to end, out to the rim, then back
        // along the rim from end to start.
        QPainterPath sector;
        sector.moveTo(polar(c, hub, spans[k].start));
        arcTo(sector, c, hub, spans[k].start, spans[k].end);
        sector.lineTo(polar(c, rim, spans[k].end));
        arcTo(sector, c, rim, spans[k].end, spans[k].start);
        sector.closeSubpath();
        QColor fill = riWebSectorHue(wheel.groups[k].first);
        fill.setAlphaF(0.07f);
        painter.setBrush(fill);
        painter.drawPath(sector);
    }
    painter.setBrush(Qt::NoBrush);

    const QPen hairline(QColor::fromRgba(kLine), 1.0);
    painter.setPen(hairline);
    for (int i = 0; i < int(wheel.spokes.size()); ++i)
        painter.drawLine(g.point(i, RiWebWheelMetrics::hubRing), g.point(i, RiWebWheelMetrics::outerScoreRing));

    for (int j = 1; j <= RiWebWheelMetrics::scoreRings; ++j) {
        // Scores 0 to 10 map to 0.3 to 1.0 of the radius: ring 5 lies at 0.65 r and ring 10 at r.
        // Score 0 gets no ring.
        const double radius = (double(j) / 10.0 * 0.7 + 0.3) * r;
        if (j == RiWebWheelMetrics::dashedRing) {
            riWebDashedCircle(painter, c, QPen(QColor::fromRgba(kDashedRing), s), radius, 2 * s, 4 * s);
        } else {
            // Set for each ring, so that nothing depends on the pen the dashed circle leaves
            // behind.
            painter.setPen(hairline);
            painter.drawEllipse(c, radius, radius);
        }
    }

    const TextStyle nameStyle = RiText::label(Qt::white, 12 * s, 0.18);
    const QFont nameFont = nameStyle.font();
    const double nameSpacing = nameStyle.letterSpacing.value_or(0);
    const double nameRadius = riWebSectorNameRadius(g, s);
    for (size_t k = 0; k < spans.size(); ++k) {
        const QColor hue = riWebSectorHue(wheel.groups[k].first);
        QPen rimPen(hue, 5 * s);
        // Flat ends stop exactly at the span's angles; round or square ones would reach into the
        // next sector.
        rimPen.setCapStyle(Qt::FlatCap);
        painter.setPen(rimPen);
        QPainterPath arc;
        // Without this the path would begin at the origin and arcTo would draw a line from there
        // to the arc.
        arc.moveTo(polar(c, rim, spans[k].start));
        arcTo(arc, c, rim, spans[k].start, spans[k].end);
        painter.drawPath(arc);

        const QString name = riWebSectorName(
            wheel.groups[k].first.name, nameFont, nameSpacing, spans[k].start, spans[k].end, nameRadius);
        if (!name.isEmpty())
            riWebArcText(painter, name, c, nameFont, nameSpacing, hue, nameRadius, spans[k].middle());
    }

    // Cut fills and rims apart between groups.
    QPen separator(QColor::fromRgba(kBackground), 5 * s);
    separator.setCapStyle(Qt::FlatCap);
    painter.setPen(separator);
    // Comes after the fills and rims it cuts and before the labels, which it must not cover. The
    // rim stroke reaches 2.5 s beyond its radius, and one more unit makes sure the cut goes
    // through its edge.
    for (const RiWebSpan &span : spans)
        painter.drawLine(polar(c, hub, span.start), polar(c, rim + 2.5 * s + 1, span.start));

    // A focus key that matches no spoke dims all labels, as none of them is then the focus.
    const bool focused = !m_focusKey.isEmpty();
    const QFont labelFont = RiWebWheelMetrics::labelStyle(s).font();
    painter.setFont(labelFont);
    for (int i = 0; i < int(wheel.spokes.size()); ++i) {
        const RiStat &stat = wheel.spokes[size_t(i)];
        const bool isFocus = focused && stat.key == m_focusKey;
        const QRectF rect = perfBandLabelRect(g, i, stat.shortLabel, s);
        const QColor tone = isFocus ? QColor(Qt::white) : riPerfAxisTone(stat, wheel.groupColorOf(stat.key));
        painter.setOpacity(focused && !isFocus ? kDimmed : 1.0);
        painter.setPen(tone);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stat.shortLabel);
    }
    painter.setOpacity(1.0);
}

// The returned reference is to the one cached glow, which the next render overwrites. The polygon
// is not part of the key, so it has to be built from the same wheel and the current size.
const RiPerfRadarPainter::Glow &RiPerfRadarPainter::glowFor(
    const std::shared_ptr<const RiPerfWheel> &wheel, const QPainterPath &polygon)
{
    // Wheels are compared by pointer. The cache holds its wheel, so a new one can't turn up at the
    // same address and pass for it.
    if (m_glow.wheel == wheel && m_glow.focusKey == m_focusKey && m_glow.scale == m_scale && m_glow.size == m_size)
        return m_glow;
    QPainterPathStroker stroker;
    // As wide as the line paintPlayer draws, so the glow spreads evenly from under it.
    stroker.setWidth(2.2 * m_scale);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    m_glow.image = BlurredPath::render(
        stroker.createStroke(polygon), withOpacity(kPlayer, 0.8), BlurredPath::sigmaForRadius(8), 0, &m_glow.origin);
    m_glow.wheel = wheel;
    m_glow.focusKey = m_focusKey;
    m_glow.scale = m_scale;
    m_glow.size = m_size;
    m_glowRenders.fetch_add(1);
    return m_glow;
}

void RiPerfRadarPainter::paintPlayer(QPainter &painter, const std::shared_ptr<const RiPerfWheel> &shared)
{
    const RiPerfWheel &wheel = *shared;
    const RiRadarGeometry g = wheel.geometry(m_size);
    const double s = m_scale;
    const int count = int(wheel.spokes.size());

    QPainterPath polygon;
    // front() relies on paintInto having turned away a wheel without spokes.
    polygon.moveTo(perfTip(g, 0, wheel.spokes.front()));
    for (int i = 1; i < count; ++i)
        polygon.lineTo(perfTip(g, i, wheel.spokes[size_t(i)]));
    polygon.closeSubpath();

    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(kPlayer, 0.1));
    painter.drawPath(polygon);

    // Drawn over the fill but before the line, which stays sharp on top.
    const Glow &glow = glowFor(shared, polygon);
    painter.drawImage(glow.origin, glow.image);

    QPen line(QColor::fromRgba(kPlayer), 2.2 * s);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(polygon);

    const bool focused = !m_focusKey.isEmpty();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const RiStat &stat = wheel.spokes[size_t(i)];
        const bool isFocus = focused && stat.key == m_focusKey;
        const QPointF tip = perfTip(g, i, stat);
        // At scale 1 a dot has radius 3.2; the focused one has 4.48, with a ring around it at
        // 7.98.
        const double radius = 3.2 * s * (isFocus ? 1.4 : 1.0);
        painter.setOpacity(focused && !isFocus ? kDimmed : 1.0);
        // A stat without data keeps its corner in the polygon and is told apart by the muted dot.
        painter.setBrush(QColor::fromRgba(stat.hasData ? kPlayer : kNoData));
        painter.drawEllipse(tip, radius, radius);
        if (isFocus) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withOpacity(kPlayer, 0.8), 1.5 * s));
            painter.drawEllipse(tip, radius + 3.5 * s, radius + 3.5 * s);
            // Otherwise the dots after the focused one would get an outline. The brush needs no
            // reset, as each dot sets its own.
            painter.setPen(Qt::NoPen);
        }
    }
    painter.setOpacity(1.0);
}

} // namespace quorvalis
