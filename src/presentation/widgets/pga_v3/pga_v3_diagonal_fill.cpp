/*
 * Paints the item through a single scene-graph node: a four-vertex triangle strip with one end
 * colour at the top-left, the other at the bottom-right and their average at the remaining
 * corners. The setters and a change of size only ask for a repaint with update(); the work happens
 * when the scene graph next calls updatePaintNode. That call keeps its node between repaints and
 * rewrites just the vertices.
 */
#include "presentation/widgets/pga_v3/pga_v3_diagonal_fill.h"

#include "presentation/widgets/pga_v3/pga_v3_finite.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

namespace quorvalis {

namespace {

// The vertex colour material takes premultiplied colours.
void setVertex(QSGGeometry::ColoredPoint2D &v, float x, float y, const QColor &c)
{
    // Colour channels are scaled by alpha and truncated: red 200 at alpha 128 is stored as 100.
    // Alpha itself goes in unscaled.
    const QColor p = c.toRgb();
    const float a = float(p.alphaF());
    v.set(x, y, uchar(p.red() * a), uchar(p.green() * a), uchar(p.blue() * a), uchar(p.alpha()));
}

QColor mix(const QColor &a, const QColor &b)
{
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2,
        (a.alphaF() + b.alphaF()) / 2);
}

} // namespace

PgaV3DiagonalFill::PgaV3DiagonalFill(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

void PgaV3DiagonalFill::setFrom(const QColor &colour)
{
    if (colour == m_from)
        return;
    m_from = colour;
    Q_EMIT fromChanged();
    update();
}

void PgaV3DiagonalFill::setTo(const QColor &colour)
{
    if (colour == m_to)
        return;
    m_to = colour;
    Q_EMIT toChanged();
    update();
}

void PgaV3DiagonalFill::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices are in the item's own coordinates, so a plain move leaves them valid.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *PgaV3DiagonalFill::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const float w = float(std::max<qreal>(0.0, finiteOrZero(width())));
    const float h = float(std::max<qreal>(0.0, finiteOrZero(height())));
    // An item without area, or with a NaN size read as 0, drops its node; the next non-empty size
    // starts again with a null `old`.
    if (w <= 0 || h <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 4);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        // The two ownership flags let `delete old` free the geometry and the material as well.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // The two other corners stand halfway along the diagonal, so each of
    // the strip's two triangles shades linearly from corner to corner.
    const QColor middle = mix(m_from, m_to);
    QSGGeometry::ColoredPoint2D *v = node->geometry()->vertexDataAsColoredPoint2D();
    setVertex(v[0], 0, 0, m_from);
    setVertex(v[1], w, 0, middle);
    setVertex(v[2], 0, h, middle);
    setVertex(v[3], w, h, m_to);
    // The vertices were written in place, so the renderer must be told that they changed.
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

} // namespace quorvalis
