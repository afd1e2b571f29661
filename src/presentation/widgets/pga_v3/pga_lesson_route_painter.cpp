/*
 * Paints the route illustration into a texture sized for the screen's pixel ratio. A new ratio or
 * item size leads to resizeTexture(), which sets the texture size and asks for a repaint; paint()
 * then builds the geometry afresh in logical pixels and draws the dashes first and the circles
 * over them.
 */
#include "presentation/widgets/pga_v3/pga_lesson_route_painter.h"

#include "presentation/widgets/pga_v3/pga_lesson_route.h"

#include <QPainter>

#include <cmath>

namespace quorvalis {

namespace {

// Texture sides are kept to what a GPU takes.
constexpr qreal kMaxTextureSide = 8192;

// Rounds up so that a fractional size is still covered: 1001 at a ratio of 1.25 is 1251.25 and
// gives 1252. The cap comes last, so it holds for any ratio.
qreal textureSide(qreal logical, qreal ratio)
{
    const qreal side = std::ceil(PgaLessonRoute::saneSize({ logical, 0 }).width() * ratio);
    return std::min(side, kMaxTextureSide);
}

} // namespace

PgaLessonRoutePainter::PgaLessonRoutePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PgaLessonRoutePainter::setRatio(qreal ratio)
{
    // An unusable ratio falls back to 1 and is not refused, so m_ratio stays above 0, which the
    // relative comparison below needs.
    if (!std::isfinite(ratio) || ratio <= 0 || ratio > 16)
        ratio = 1;
    if (qFuzzyCompare(ratio, m_ratio))
        return;
    m_ratio = ratio;
    Q_EMIT ratioChanged();
    resizeTexture();
}

void PgaLessonRoutePainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move without a change of size needs no new texture and no repaint.
    if (newGeometry.size() != oldGeometry.size())
        resizeTexture();
}

void PgaLessonRoutePainter::resizeTexture()
{
    setTextureSize(QSize(int(textureSide(width(), m_ratio)), int(textureSide(height(), m_ratio))));
    update();
}

void PgaLessonRoutePainter::paint(QPainter *painter)
{
    // Counted before the early return, so a paint that draws nothing counts too.
    ++m_paints;
    const QSizeF size = PgaLessonRoute::saneSize(this->size());
    if (size.isEmpty() || textureSize().isEmpty())
        return;
    // The item scales the painter from its size to the texture's.
    painter->setRenderHint(QPainter::Antialiasing);
    const PgaLessonRouteGeometry geometry = PgaLessonRoute::geometry(size);

    QPen dash(geometry.routeColour, PgaLessonRoute::kStrokeWidth);
    // Qt's default square cap would add half the stroke width, 1 px, at both ends, turning a 7 px
    // dash with a 6 px gap into 9 and 4.
    dash.setCapStyle(Qt::FlatCap);
    painter->setPen(dash);
    painter->setBrush(Qt::NoBrush);
    for (const QPolygonF &piece : geometry.dashes)
        painter->drawPolyline(piece);

    for (const PgaLessonRouteCircle &circle : geometry.circles) {
        // Pen and brush are both set for each circle, as the painter keeps what the previous one
        // left.
        if (circle.filled) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(circle.colour);
        } else {
            painter->setPen(QPen(circle.colour, circle.strokeWidth));
            painter->setBrush(Qt::NoBrush);
        }
        painter->drawEllipse(circle.centre, circle.radius, circle.radius);
    }
}

} // namespace quorvalis
