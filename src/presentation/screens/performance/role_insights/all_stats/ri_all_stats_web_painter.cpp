/*
 * Draws one layer of the stats wheel as a Qt Quick item: either the wheel itself or the player's
 * polygon and dots. A setter returns early when its value is unchanged and otherwise calls
 * rebuild, which refreshes the plain drawing values and asks for a repaint; paint then reads those
 * values. Tips and sector nodes are refreshed by rebuild too, so QML can read them before any
 * paint has happened. The polygon's blurred glow is the exception, as it is rendered during
 * painting and cached there.
 */
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_web_painter.h"

#include "core/theme/blurred_path.h"
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_qml.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalis {

namespace {

qreal finiteOrZero(qreal value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The stage never makes a wheel wider than 680; anything far beyond would
// only ask for glow images no memory holds.
constexpr qreal kMaxWebSize = 4096;

QColor withOpacity(QRgb rgba, qreal opacity)
{
    QColor colour = QColor::fromRgba(rgba);
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The closed polygon as separate edges. Round caps where edges meet look
// the same as round joins, and each edge is rasterised on its own: one path
// of thousands of round joins takes the rasteriser seconds.
QList<QLineF> edgesOf(const QPolygonF &polygon)
{
    QList<QLineF> edges;
    const qsizetype n = polygon.size();
    // A lone point becomes an edge of zero length, which a round-capped pen shows as a dot.
    if (n == 1)
        edges.append(QLineF(polygon[0], polygon[0]));
    // The modulo closes the outline: three corners give the edges 0-1, 1-2 and 2-0.
    for (qsizetype i = 0; n > 1 && i < n; ++i)
        edges.append(QLineF(polygon[i], polygon[(i + 1) % n]));
    return edges;
}

QPen roundPen(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

RiAllStatsWebPainter::RiAllStatsWebPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Fills the derived values from the defaults, so the getters and paint agree before a property
    // is set. This already counts as the first node build.
    rebuild(true, true);
}

void RiAllStatsWebPainter::setStats(const RiStatList &stats)
{
    if (stats == m_stats)
        return;
    m_stats = stats;
    rebuild(true, true);
    Q_EMIT statsChanged();
}

void RiAllStatsWebPainter::setStatsValue(const QVariant &stats)
{
    setStats(RiAllStatsQml::statsOf(stats));
}

void RiAllStatsWebPainter::setWebSize(qreal size)
{
    // The comparison comes after clamping, so going from 5000 to 6000 does nothing, as both are
    // held at 4096. NaN has to be replaced first: it equals nothing, itself included, and would
    // cause a rebuild on each call.
    size = std::clamp<qreal>(finiteOrZero(size), 0, kMaxWebSize);
    if (size == m_size)
        return;
    m_size = size;
    rebuild(true, true);
    Q_EMIT webSizeChanged();
}

void RiAllStatsWebPainter::setWebScale(qreal scale)
{
    scale = std::max<qreal>(0, finiteOrZero(scale));
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Score points depend on the stats and the size but not on the scale, so geometry and tips are
    // kept. The sector nodes are placed using the scale and must follow it.
    rebuild(false, true);
    Q_EMIT webScaleChanged();
}

void RiAllStatsWebPainter::setFocusKey(const QString &key)
{
    if (key == m_focusKey)
        return;
    m_focusKey = key;
    // Focus changes what is dimmed, never the accessibility nodes.
    rebuild(false, false);
    Q_EMIT focusKeyChanged();
}

void RiAllStatsWebPainter::setWebLayer(Layer layer)
{
    if (layer == m_layer)
        return;
    m_layer = layer;
    rebuild(false, true);
    Q_EMIT webLayerChanged();
}

void RiAllStatsWebPainter::rebuild(bool geometryChanged, bool nodesChanged)
{
    const RiStatVector &stats = m_stats.stats();
    // An empty key has to become no focus at all: the radar builders treat any present key as a
    // focus and would dim each stat that does not match it.
    const std::optional<QString> focus = m_focusKey.isEmpty() ? std::nullopt : std::optional(m_focusKey);
    if (geometryChanged) {
        m_geometry = riAllStatsGeometry(stats, m_size);
        m_tips.clear();
        const std::vector<QPointF> tips = riRadarTips(stats, m_geometry);
        for (size_t i = 0; i < tips.size(); ++i) {
            m_tips.append(QVariantMap { { QStringLiteral("x"), tips[i].x() }, { QStringLiteral("y"), tips[i].y() },
                { QStringLiteral("key"), stats[i].key } });
        }
        Q_EMIT tipsChanged();
    }
    // The geometry must be current by now, as both builders use it. The layer that is not shown is
    // reset, so it holds no stale values.
    if (m_layer == Layer::Wheel) {
        m_wheel = riRadarWheel(stats, m_geometry, m_scale, focus);
        m_player = {};
    } else {
        m_player = riRadarPlayer(stats, m_geometry, m_scale, focus);
        m_wheel = {};
    }
    if (nodesChanged) {
        m_sectorNodes.clear();
        if (m_layer == Layer::Wheel) {
            for (const RiRadarSectorNode &node : riRadarSectorNodes(stats, m_geometry, m_scale)) {
                m_sectorNodes.append(QVariantMap { { QStringLiteral("key"), node.key },
                    { QStringLiteral("label"), node.label }, { QStringLiteral("x"), node.rect.x() },
                    { QStringLiteral("y"), node.rect.y() }, { QStringLiteral("size"), node.rect.width() } });
            }
        }
        // The count and the signal also run for the player layer, where the list has just been
        // emptied, so switching away from the wheel removes its nodes.
        ++m_nodeBuilds;
        Q_EMIT sectorNodesChanged();
    }
    update();
}

void RiAllStatsWebPainter::paint(QPainter *painter)
{
    // Counts each call, even one with nothing to draw. Qt may call paint on the render thread, so
    // counters touched here and read elsewhere have to be atomic.
    m_paintCount.fetch_add(1);
    if (m_stats.stats().empty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_layer == Layer::Wheel)
        paintWheel(*painter);
    else
        paintPlayer(*painter);
}

// Paint order matters: the fills lie lowest, the grid lines go over them, then rims and names. The
// dark cuts wait until all rims are drawn, so that each one slices both neighbouring sectors. Stat
// labels go last and stay on top.
void RiAllStatsWebPainter::paintWheel(QPainter &painter) const
{
    const RiRadarWheel &wheel = m_wheel;
    const QPointF c = wheel.centre;
    const qreal scale = wheel.scale;

    painter.setPen(Qt::NoPen);
    for (const RiRadarSector &sector : wheel.sectors) {
        QColor fill = sector.color;
        fill.setAlphaF(float(RiRadar::fillOpacity));
        painter.setBrush(fill);
        painter.drawPath(sector.fill);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(RiRadar::gridColor), 1));
    painter.drawLines(wheel.spokes.data(), int(wheel.spokes.size()));

    for (const RiRadarRing &ring : wheel.rings) {
        if (ring.dashed) {
            QPen dashed(QColor::fromRgba(RiRadar::dashedRingColor), scale);
            dashed.setCapStyle(Qt::FlatCap);
            riWebDashedCircle(painter, c, dashed, ring.radius, 2 * scale, 4 * scale);
        } else {
            painter.setPen(QPen(QColor::fromRgba(RiRadar::gridColor), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(c, ring.radius, ring.radius);
        }
    }

    for (const RiRadarSector &sector : wheel.sectors) {
        if (sector.rimWidth > 0) {
            QPen rim(sector.color, sector.rimWidth);
            rim.setCapStyle(Qt::FlatCap);
            painter.setPen(rim);
            painter.setBrush(Qt::NoBrush);
            const qreal r = sector.rimRadius;
            // A sector from pi / 2 to pi starts at -90 * 16 = -1440 and spans another -1440; both
            // are negated because the wheel's angles grow clockwise.
            const qreal toDegrees = 180.0 / std::numbers::pi;
            // drawArc takes sixteenths of a degree, counter-clockwise.
            painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r),
                int(std::lround(-sector.startAngle * toDegrees * 16)),
                int(std::lround(-(sector.endAngle - sector.startAngle) * toDegrees * 16)));
        }
        if (!sector.name.isEmpty()) {
            riWebArcText(painter, sector.name, c, sector.nameFont, sector.nameSpacing, sector.color, sector.nameRadius,
                sector.middleAngle());
        }
    }

    for (const RiRadarSector &sector : wheel.sectors) {
        if (sector.separatorWidth <= 0)
            continue;
        QPen cut(QColor::fromRgba(RiRadar::backgroundColor), sector.separatorWidth);
        cut.setCapStyle(Qt::FlatCap);
        painter.setPen(cut);
        painter.drawLine(sector.separator);
    }

    painter.setFont(wheel.labelFont);
    for (const RiRadarLabel &label : wheel.labels) {
        painter.setOpacity(label.opacity);
        painter.setPen(label.color);
        painter.drawText(label.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label.text);
    }
    painter.setOpacity(1);
}

void RiAllStatsWebPainter::paintPlayer(QPainter &painter)
{
    const RiRadarPlayer &player = m_player;

    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(RiRadar::playerColor, RiRadar::polygonFillOpacity));
    painter.drawPolygon(player.polygon);

    if (player.strokeWidth > 0) {
        const QList<QLineF> edges = edgesOf(player.polygon);
        const QPen line = roundPen(QColor::fromRgba(RiRadar::playerColor), player.strokeWidth);
        // The glow depends on stats, size and scale, so a change of focus reuses the image. The
        // cache starts with a size and scale of -1, which the setters never store, so the first
        // paint that gets here renders it.
        const void *identity = m_stats.shared().get();
        if (m_glow.stats != identity || m_glow.size != m_size || m_glow.scale != m_scale) {
            // The blur spreads past the line, so the box grows by half the stroke plus the blur's
            // reach; otherwise the glow would be clipped at the image edge. toAlignedRect then
            // rounds outwards to whole pixels.
            const qreal reach = player.strokeWidth / 2 + BlurredPath::reach(RiRadar::glowSigma);
            const QRect box = player.polygon.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
            m_glow.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            m_glow.image.fill(Qt::transparent);
            {
                // Scoped so that this painter has ended before the blur changes the image's
                // pixels.
                QPainter glow(&m_glow.image);
                glow.setRenderHint(QPainter::Antialiasing);
                // Maps wheel coordinates into the image: with a box starting at (-12, 30), that
                // point lands on the image's (0, 0).
                glow.translate(-box.topLeft());
                glow.setPen(line);
                glow.drawLines(edges);
            }
            BlurredPath::blur(m_glow.image, RiRadar::glowSigma);
            m_glow.origin = box.topLeft();
            m_glow.stats = identity;
            m_glow.size = m_size;
            m_glow.scale = m_scale;
            m_glowRenders.fetch_add(1);
        }
        painter.setOpacity(RiRadar::glowOpacity);
        painter.drawImage(m_glow.origin, m_glow.image);
        painter.setOpacity(1);
        painter.setPen(line);
        painter.drawLines(edges);
    }

    const QColor dotColour = QColor::fromRgba(RiRadar::playerColor);
    for (const RiRadarDot &dot : player.dots) {
        painter.setOpacity(dot.opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColour);
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
        if (dot.ringRadius) {
            painter.setOpacity(RiRadar::glowOpacity);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(dotColour, player.ringWidth));
            painter.drawEllipse(dot.centre, *dot.ringRadius, *dot.ringRadius);
        }
    }
    painter.setOpacity(1);
}

} // namespace quorvalis
