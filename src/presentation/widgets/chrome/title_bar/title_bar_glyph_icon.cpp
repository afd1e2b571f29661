/*
 * Draws one glyph into an image of physical pixels and shows it as a scene-graph texture. A setter
 * that changes something, or a resize, only marks the picture dirty and asks for an update;
 * updatePaintNode does the drawing later, when the scene graph synchronises. render works from its
 * arguments alone, so it can also be called without an item.
 */
#include "title_bar_glyph_icon.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace quorvalis {

TitleBarGlyphIcon::TitleBarGlyphIcon(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents);
}

void TitleBarGlyphIcon::setGlyph(int glyph)
{
    // QML passes a plain int, so values outside the enumeration are ignored. The range test relies
    // on back being declared first and clock last.
    if (glyph < int(TitleBarGlyph::back) || glyph > int(TitleBarGlyph::clock) || glyph == int(m_glyph))
        return;
    m_glyph = TitleBarGlyph(glyph);
    Q_EMIT glyphChanged();
    invalidate();
}

void TitleBarGlyphIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    invalidate();
}

void TitleBarGlyphIcon::setRatio(qreal ratio)
{
    ratio = title_bar::usableRatio(ratio);
    // Both values are above zero here, which the relative comparison needs to be meaningful.
    if (qFuzzyCompare(ratio, m_ratio))
        return;
    m_ratio = ratio;
    Q_EMIT ratioChanged();
    invalidate();
}

void TitleBarGlyphIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the existing texture.
    if (newGeometry.size() != oldGeometry.size())
        invalidate();
}

void TitleBarGlyphIcon::invalidate()
{
    m_dirty = true;
    update();
}

QImage TitleBarGlyphIcon::render(TitleBarGlyph glyph, QSizeF size, const QColor &color, qreal ratio)
{
    const qreal r = title_bar::usableRatio(ratio);
    // The small subtraction absorbs floating-point error, so a product a hair above 24 stays 24
    // pixels instead of becoming 25.
    const QSize pixels(int(std::ceil(size.width() * r - 1e-6)), int(std::ceil(size.height() * r - 1e-6)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const title_bar::GlyphDrawing drawing = title_bar::glyphDrawing(glyph, std::min(size.width(), size.height()), r);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Path and pen width are both logical, so this scale restores the pixel width: at ratio 2 a
    // width of 1.5 paints 3 pixels.
    painter.scale(r, r);
    QPen pen(color, drawing.strokeWidth);
    pen.setCapStyle(drawing.round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(drawing.round ? Qt::RoundJoin : Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawing.path);
    return image;
}

QSGNode *TitleBarGlyphIcon::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // One texel is one screen pixel: nothing to interpolate.
        node->setFiltering(QSGTexture::Nearest);
        // A new node has no texture, and the size is read from the texture below, so a picture
        // must be made now.
        m_dirty = true;
    }
    if (m_dirty) {
        const QImage image = render(m_glyph, size(), m_color, m_ratio);
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        node->setTexture(window()->createTextureFromImage(image));
        m_dirty = false;
    }
    const QSize pixels = node->texture()->textureSize();
    // The rectangle follows the texture, not the item: 10 logical at ratio 1.25 needs 13 pixels,
    // so the node is 10.4 wide and texels are not squeezed.
    node->setRect(QRectF(0, 0, pixels.width() / m_ratio, pixels.height() / m_ratio));
    return node;
}

} // namespace quorvalis
