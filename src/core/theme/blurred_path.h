#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace quorvalis {

// Soft shadows painted on the CPU, so glows look the same on every scene
// graph backend (the software renderer draws no shader effects).
struct BlurredPath
{
    // The sigma of the Gaussian that a design blur radius means.
    static qreal sigmaForRadius(qreal blurRadius) { return blurRadius > 0 ? 0.57735 * blurRadius + 0.5 : 0; }
    // How far the blur reaches beyond the path.
    static int reach(qreal sigma) { return int(std::ceil(sigma * 3)); }

    // The path filled with colour, grown by spread and blurred with sigma,
    // in an image that covers the path's bounds plus the blur's reach on
    // every side. origin receives where the image's (0, 0) lies in the
    // path's coordinates.
    static QImage render(const QPainterPath &path, const QColor &colour, qreal sigma, qreal spread, QPointF *origin);

    // A separable Gaussian over every channel of a premultiplied image.
    static void blur(QImage &image, qreal sigma);
};

} // namespace quorvalis
