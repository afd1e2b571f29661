#include "core/theme/blurred_path.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <vector>

namespace quorvalis {
namespace {

std::vector<float> kernel(qreal sigma)
{
    const int r = BlurredPath::reach(sigma);
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        k[i + r] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += k[i + r];
    }
    for (float &v : k)
        v /= sum;
    return k;
}

// One pass along rows (horizontal) or columns, clamped at the edges.
void pass(QImage &image, const std::vector<float> &k, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int r = int(k.size() / 2);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<float> line(size_t(length) * 4);
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb * {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l)) + i
                              : reinterpret_cast<QRgb *>(image.scanLine(i)) + l;
        };
        for (int i = 0; i < length; ++i) {
            const QRgb p = *pixel(i);
            line[i * 4 + 0] = qAlpha(p);
            line[i * 4 + 1] = qRed(p);
            line[i * 4 + 2] = qGreen(p);
            line[i * 4 + 3] = qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            float acc[4] = { 0, 0, 0, 0 };
            for (int j = -r; j <= r; ++j) {
                const int at = std::clamp(i + j, 0, length - 1);
                const float weight = k[j + r];
                for (int c = 0; c < 4; ++c)
                    acc[c] += line[at * 4 + c] * weight;
            }
            auto channel = [&](int c) { return std::clamp(int(std::lround(acc[c])), 0, 255); };
            *pixel(i) = qRgba(channel(1), channel(2), channel(3), channel(0));
        }
    }
}

} // namespace

void BlurredPath::blur(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> k = kernel(sigma);
    pass(image, k, true);
    pass(image, k, false);
}

QImage BlurredPath::render(const QPainterPath &path, const QColor &colour, qreal sigma, qreal spread, QPointF *origin)
{
    QPainterPath shape = path;
    if (spread > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(spread * 2);
        stroker.setJoinStyle(Qt::MiterJoin);
        shape = (path + stroker.createStroke(path)).simplified();
    }
    const int margin = reach(sigma) + 1;
    const QRectF bounds = shape.boundingRect();
    const QPointF topLeft(std::floor(bounds.left()) - margin, std::floor(bounds.top()) - margin);
    const QSize size(
        int(std::ceil(bounds.right() - topLeft.x())) + margin, int(std::ceil(bounds.bottom() - topLeft.y())) + margin);
    if (origin)
        *origin = topLeft;
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-topLeft);
        p.fillPath(shape, colour);
    }
    blur(image, sigma);
    return image;
}

} // namespace quorvalis
