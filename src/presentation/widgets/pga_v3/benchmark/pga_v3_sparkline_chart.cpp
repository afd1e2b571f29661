/*
 * Paints the sparkline chart and the legend's swatch as Qt Quick items whose textures follow their
 * size in the window. The setters hand each new value to setPaintedProperty together with its
 * change signal. The chart's paint then computes the geometry afresh from the series, size and
 * hover index and lays down the fill, benchmark dashes, player line and hover marks in that order.
 * Chart and swatch draw their dashes through the same PgaV3BenchmarkDash calls, so the two match.
 */
#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline_chart.h"

#include "core/theme/app_colors.h"
#include "presentation/widgets/common/painted_property.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_dash.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quorvalis {

QString PgaV3SparklineData::playerTextAt(int index) const
{
    // count() is 0 without a series, so this range check also guards the pointer used below.
    if (index < 0 || index >= count())
        return {};
    return PgaV3Format::fmtK(series->series[size_t(index)]);
}

QString PgaV3SparklineData::benchTextAt(int index) const
{
    // The benchmark may be shorter than the player's series, so the index is checked against its
    // own size, and only after the pointer.
    if (!series || index < 0 || size_t(index) >= series->benchmark.size() || !series->benchmark[size_t(index)])
        return {};
    return PgaV3Format::fmtK(*series->benchmark[size_t(index)]);
}

PgaV3OnScreenPainted::PgaV3OnScreenPainted(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QSize PgaV3OnScreenPainted::onScreenSize(QSizeF size, qreal sceneScale)
{
    // An unusable scale counts as 1. A 14 x 2 item at scale 1.25 needs 17.5 x 2.5 pixels and gets
    // 18 x 3; the caps on scale and side bound the texture's memory.
    const qreal scale = std::isfinite(sceneScale) && sceneScale > 0 ? std::min<qreal>(sceneScale, 8) : 1;
    auto side = [scale](qreal v) {
        const qreal pixels = std::isfinite(v) ? v * scale : 0;
        return int(std::clamp<qreal>(std::ceil(pixels), 1, 16384));
    };
    return QSize(side(size.width()), side(size.height()));
}

void PgaV3OnScreenPainted::followScreen()
{
    // Maps two points one unit apart, so the item's position cancels out and the scale remains. It
    // is measured along x and used for both sides; a mirrored item gives a negative value, hence
    // std::abs below.
    const qreal scale = mapToScene(QPointF(1, 0)).x() - mapToScene(QPointF(0, 0)).x();
    const QSize texture = onScreenSize(size(), std::abs(scale));
    if (texture != textureSize())
        setTextureSize(texture);
}

void PgaV3OnScreenPainted::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    followScreen();
}

void PgaV3OnScreenPainted::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The mapping to the window can differ after these changes while the item's own size stays the
    // same, which geometryChange would not notice.
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        followScreen();
}

PgaV3SparklineChart::PgaV3SparklineChart(QQuickItem *parent) : PgaV3OnScreenPainted(parent)
{ }

void PgaV3SparklineChart::setSeries(const PgaV3SparklineData &series)
{
    setPaintedProperty(this, m_series, series, &PgaV3SparklineChart::seriesChanged);
}

void PgaV3SparklineChart::setHoverIndex(int index)
{
    // Every negative index is stored as -1, so there is just one state for no hover.
    setPaintedProperty(this, m_hoverIndex, std::max(index, -1), &PgaV3SparklineChart::hoverIndexChanged);
}

void PgaV3SparklineChart::paint(QPainter *painter)
{
    // Counted before the empty check, so a paint that draws nothing counts too.
    m_paintCount.fetch_add(1);
    if (!m_series.series || m_series.series->series.empty())
        return;
    const QSizeF box = size();
    const PgaV3SparklineGeometry g = PgaV3Sparkline::geometry(*m_series.series, box, m_hoverIndex);
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor blue = AppColors::accent;
    const QColor grey = AppColors::textMuted;

    QLinearGradient gradient(0, 0, 0, box.height());
    QColor top = blue;
    top.setAlphaF(0.18);
    QColor bottom = blue;
    bottom.setAlphaF(0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter->fillPath(g.fill, gradient);

    if (!g.benchmark.empty()) {
        // drawPath also fills with the current brush, which would close the open line into a
        // shape.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(PgaV3BenchmarkDash::paint());
        // Each dash is already a piece of its own, so the pen stays solid. A lone benchmark point
        // makes an empty polyline and draws nothing.
        painter->drawPath(PgaV3BenchmarkDash::dashPath(PgaV3BenchmarkDash::polyline(g.benchmark)));
    }

    QPen line(blue, 2);
    line.setJoinStyle(Qt::RoundJoin);
    painter->setPen(line);
    painter->drawPath(g.playerPath);

    // Unset when the index is -1 or past the end, as can happen when a shorter series arrives
    // under an old index.
    if (!g.hoverPlayer)
        return;
    const QPointF p = *g.hoverPlayer;
    painter->setPen(QPen(AppColors::outline, 1));
    painter->drawLine(QPointF(p.x(), 0), QPointF(p.x(), box.height()));
    painter->setPen(Qt::NoPen);
    painter->setBrush(blue);
    painter->drawEllipse(p, 3.2, 3.2);
    painter->setBrush(Qt::NoBrush);
    // The ring is centred on the disc's edge, so it reaches 3.2 + 0.75 = 3.95 px from the sample.
    painter->setPen(QPen(AppColors::textPrimary, 1.5));
    painter->drawEllipse(p, 3.2, 3.2);
    if (g.hoverBenchmark) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(grey);
        painter->drawEllipse(*g.hoverBenchmark, 2.6, 2.6);
    }
}

PgaV3LegendSwatch::PgaV3LegendSwatch(QQuickItem *parent) : PgaV3OnScreenPainted(parent)
{
    setImplicitSize(14, 2);
}

void PgaV3LegendSwatch::setColor(const QColor &color)
{
    setPaintedProperty(this, m_color, color, &PgaV3LegendSwatch::swatchChanged);
}

void PgaV3LegendSwatch::setDashed(bool dashed)
{
    setPaintedProperty(this, m_dashed, dashed, &PgaV3LegendSwatch::swatchChanged);
}

void PgaV3LegendSwatch::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // At the implicit width of 14 this shows two dashes, 0-4 and 8-12. The color property has no
    // effect here.
    if (m_dashed) {
        QPainterPath line;
        line.moveTo(0, h / 2);
        line.lineTo(w, h / 2);
        painter->setPen(PgaV3BenchmarkDash::paint());
        painter->drawPath(PgaV3BenchmarkDash::dashPath(line));
        return;
    }
    painter->setPen(Qt::NoPen);
    // A default QColor is invalid, so a swatch whose color was never set uses the accent.
    painter->setBrush(m_color.isValid() ? m_color : AppColors::accent);
    painter->drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
}

} // namespace quorvalis
