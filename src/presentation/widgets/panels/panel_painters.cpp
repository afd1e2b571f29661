/*
 * Paints two panel decorations with QPainter. For the inner shadow, render() draws a ring around
 * the box on an enlarged canvas, blurs it and copies it back clipped to the rounded box; paint()
 * reuses that image until a size or property change empties the cache. The gradient rectangle
 * keeps no image and fits its gradient to the current box at each paint, as a fill or as a stroke.
 */
#include "presentation/widgets/panels/panel_painters.h"

#include "core/theme/blurred_path.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvalis {

InnerShadowItem::InnerShadowItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // An empty image is what makes paint() render again, now at the new size.
    connect(this, &QQuickItem::widthChanged, this, [this] { m_cache = {}; });
    connect(this, &QQuickItem::heightChanged, this, [this] { m_cache = {}; });
}

QImage InnerShadowItem::render(QSizeF size, qreal radius, const QColor &colour, qreal blurRadius)
{
    const QSize pixels = size.toSize();
    if (pixels.isEmpty() || colour.alpha() == 0)
        return {};
    // The ring reaches blurRadius outside the box; the blur spreads it about
    // three sigmas further, of which only what falls inside the box is kept.
    const int margin = BlurredPath::reach(blurRadius) + int(std::ceil(blurRadius));
    // The margin is added on both sides: a 100 by 50 box with a margin of 40 gets a canvas of 180
    // by 130.
    QImage canvas(pixels + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur changes the canvas pixels underneath
        // it.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(margin, margin, size.width(), size.height());
        QPainterPath ring;
        // The box lies inside both outlines, so odd-even filling leaves it empty and colours just
        // the ring between them.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(
            box.adjusted(-blurRadius, -blurRadius, blurRadius, blurRadius), radius + blurRadius, radius + blurRadius);
        ring.addRoundedRect(box, radius, radius);
        p.fillPath(ring, colour);
    }
    BlurredPath::blur(canvas, blurRadius);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    p.setClipPath(clip);
    // Moves the box corner from (margin, margin) on the canvas to the origin of the output, so the
    // surplus falls outside the image.
    p.drawImage(QPointF(-margin, -margin), canvas);
    return out;
}

void InnerShadowItem::paint(QPainter *painter)
{
    // An empty size or a fully transparent colour also yields a null image; nothing is drawn then,
    // and the next paint asks render() again, which returns early.
    if (m_cache.isNull())
        m_cache = render(size(), m_radius, m_color, m_blurRadius);
    if (!m_cache.isNull())
        painter->drawImage(QPointF(0, 0), m_cache);
}

GradientRectItem::GradientRectItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

AppGradient GradientRectItem::linear(QPointF begin, QPointF end, const QColor &from, const QColor &to)
{
    AppGradient g;
    g.begin = begin;
    g.end = end;
    g.stops = { { 0.0, from }, { 1.0, to } };
    return g;
}

AppGradient GradientRectItem::profileBorderGradient()
{
    AppGradient g;
    g.begin = QPointF(-1, -1);
    g.end = QPointF(1, 1);
    // fromRgba takes alpha from the top byte, so the stops are translucent: 0x4D is 77 of 255,
    // about 30 percent, and 0x33 is 20 percent.
    g.stops = { { 0.0, QColor::fromRgba(0x4D277CFF) }, { 0.5, QColor::fromRgba(0x4DECF0EF) },
        { 1.0, QColor::fromRgba(0x33E8EAED) } };
    return g;
}

void GradientRectItem::paint(QPainter *painter)
{
    if (!m_gradient.isValid())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    const QBrush brush(m_gradient.toLinearGradient(box));
    if (m_strokeWidth <= 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawRoundedRect(box, m_radius, m_radius);
        return;
    }
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // within the box. Width 2 and radius 8 give a path 1 pixel in with radius 7, whose outer edge
    // follows the box at radius 8. A radius smaller than half the width is held at 0.
    const qreal half = m_strokeWidth / 2;
    painter->setPen(QPen(brush, m_strokeWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal inner = std::max(0.0, m_radius - half);
    painter->drawRoundedRect(box.adjusted(half, half, -half, -half), inner, inner);
}

} // namespace quorvalis
