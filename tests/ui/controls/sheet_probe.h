#pragma once

// Finding items and reading pixels in a grabbed sheet.
#include <QColor>
#include <QImage>
#include <QQuickItem>

namespace sheet_probe {

// Repeater delegates have a visual parent but no QObject parent, so the
// sheet is searched through the item tree.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

inline QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline int brightness(const QColor &c)
{
    return c.red() + c.green() + c.blue();
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QColor at(const QImage &image, QPointF p)
{
    return image.pixelColor(int(p.x()), int(p.y()));
}

// Pixels of `colour` (within `tolerance`) inside a scene rectangle.
inline int pixelsNear(const QImage &image, const QRectF &area, const QColor &colour, int tolerance)
{
    const QRect r = area.toAlignedRect().intersected(image.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

} // namespace sheet_probe
