/*
 * Draws the trend chart from a geometry computed ahead of painting. A new chart, controller or
 * margin, a resize, and each step of the motion end in relayout(), which rebuilds m_geometry,
 * hands its dots to the controller and schedules a repaint. paint() then reads that geometry and
 * adds only a cache of blurred glow pictures that it fills itself. When a new data set has other
 * spots, the old ones are kept in m_from and m_t starts again from 0.
 */
#include "trend_chart_item.h"

#include "core/theme/blurred_path.h"
#include "presentation/widgets/charts/chart_motion.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvalis {

namespace {

// ARGB: white at alpha 0x14, which is 20 of 255 or about 8 %. It has to go through
// QColor::fromRgba, as QColor's QRgb constructor ignores the alpha.
constexpr QRgb kGridColour = 0x14FFFFFF;

QPen dashedPen(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    // QPen's default square cap adds half the pen's width to each end of a dash: at width 3 a 4 px
    // gap would shrink to 1 px.
    pen.setCapStyle(Qt::FlatCap);
    // Dash lengths are in pen widths: 4 px on, 4 px off at any width.
    pen.setDashPattern({ 4 / width, 4 / width });
    return pen;
}

// Centred on (0, 0), so that the origin of its blurred picture is an offset from the dot's centre.
QPainterPath circle(qreal radius)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), radius, radius);
    return path;
}

} // namespace

TrendChartItem::TrendChartItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setUpChartMotion(m_motion, kMotionMs, this, [this](qreal t) {
        m_t = t;
        relayout();
    });
}

void TrendChartItem::setChart(const TrendChartData &chart)
{
    if (chart == m_chart)
        return;
    // Compared before m_chart is overwritten. A chart without input never counts as the same; a
    // change of rings alone does, and leaves a running motion alone.
    const bool sameSpots = m_chart.input && chart.input && m_chart.input->samePlot(*chart.input);
    m_chart = chart;
    if (!sameSpots) {
        m_motion.stop();
        // Taken before relayout() below replaces the geometry.
        m_from = m_geometry.spots;
        // Without anything to move from, or where motion is not wanted, the
        // chart stands at the new set at once.
        if (m_from.isEmpty() || !MotionEnvironment::instance().animate()) {
            m_t = 1;
        } else {
            // Set before the layout below, so that the first one starts from the old spots.
            m_t = 0;
            m_motion.start();
        }
    }
    relayout();
    Q_EMIT chartChanged();
}

void TrendChartItem::setController(TrendAnalysisChartController *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    relayout();
    Q_EMIT controllerChanged();
}

void TrendChartItem::setMargin(qreal margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    relayout();
    Q_EMIT marginChanged();
}

void TrendChartItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void TrendChartItem::relayout()
{
    // With the margin at 24, an item of 400 by 200 gives a box of 352 by 152; one narrower than 48
    // gives width 0, not a negative one.
    const QSizeF box(std::max<qreal>(0, width() - 2 * m_margin), std::max<qreal>(0, height() - 2 * m_margin));
    m_geometry = m_chart.input ? trendChartGeometry(*m_chart.input, box, { m_from, m_t }) : TrendChartGeometry();
    if (m_controller && box.width() > 0 && box.height() > 0)
        m_controller->reportDots(m_geometry.dots);
    update();
}

const TrendChartItem::Sprite &TrendChartItem::glowSprite(const QColor &glow, qreal radius)
{
    // The colour fills the upper 32 bits, the radius in sixteenths of a pixel the lower: radius 4
    // gives 64. Radii that round to the same sixteenth share a picture.
    const quint64 key = (quint64(glow.rgba()) << 32) | quint32(qRound(radius * 16));
    auto found = m_sprites.find(key);
    if (found != m_sprites.end())
        return *found;
    // The wide faint halo and the close bright one, blurred once into one
    // picture centred on the dot.
    const qreal alpha = glow.alphaF();
    QColor wide = glow;
    wide.setAlphaF(0.03 * alpha);
    QColor close = glow;
    close.setAlphaF(0.2 * alpha);
    QPointF wideOrigin, closeOrigin;
    const QImage wideImage = BlurredPath::render(circle(radius + 20), wide, 25, 0, &wideOrigin);
    const QImage closeImage = BlurredPath::render(circle(radius + 8), close, 10, 0, &closeOrigin);
    Sprite sprite;
    sprite.origin = wideOrigin;
    sprite.image = QImage(wideImage.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the sprite is moved into the cache.
        QPainter p(&sprite.image);
        p.drawImage(QPointF(0, 0), wideImage);
        p.drawImage(closeOrigin - wideOrigin, closeImage);
    }
    return *m_sprites.insert(key, std::move(sprite));
}

void TrendChartItem::paint(QPainter *painter)
{
    m_paintCount.fetch_add(1);
    const TrendChartGeometry &g = m_geometry;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(m_margin, m_margin);
    const qreal w = std::max<qreal>(0, width() - 2 * m_margin);
    const qreal h = std::max<qreal>(0, height() - 2 * m_margin);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(dashedPen(QColor::fromRgba(kGridColour), 1));
    for (const qreal y : g.gridY)
        painter->drawLine(QPointF(0, y), QPointF(w, y));
    for (const qreal x : g.gridX)
        painter->drawLine(QPointF(x, 0), QPointF(x, h));

    for (const TrendSeries &series : g.series) {
        QPen pen = series.dashed ? dashedPen(series.colour, series.width) : QPen(series.colour, series.width);
        pen.setJoinStyle(Qt::RoundJoin);
        if (!series.dashed)
            pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawPath(series.path);
    }

    for (const TrendDot &dot : g.dots) {
        if (dot.glow.isValid() && dot.glow.alpha() > 0) {
            // The reference holds only until the next insert into the hash, so it is used at once.
            const Sprite &sprite = glowSprite(dot.glow, dot.radius);
            painter->drawImage(dot.centre + sprite.origin, sprite.image);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot.fill);
        painter->drawEllipse(dot.centre, dot.radius, dot.radius);
        if (dot.ring) {
            QColor white(Qt::white);
            white.setAlphaF(0.95);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(white, 2));
            // The 2 px pen straddles its path: for radius 4 the ring covers 3.4 to 5.4 px from the
            // centre, overlapping the fill's edge.
            painter->drawEllipse(dot.centre, dot.radius + 0.4, dot.radius + 0.4);
        }
    }

    painter->setBrush(Qt::NoBrush);
    // A solid pen: the geometry has already cut the frame into its dashes.
    QPen frame(QColor::fromRgba(kGridColour), 1);
    frame.setCapStyle(Qt::FlatCap);
    painter->setPen(frame);
    for (const QLineF &dash : g.frame)
        painter->drawLine(dash);
}

} // namespace quorvalis
