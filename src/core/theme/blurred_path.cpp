#include "core/theme/blurred_path.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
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

// Output pixels summed side by side: their sums stay in registers over all
// the taps.
constexpr int kBlock = 8;

// One channel of one line: out[i] = sum over j of in[i + j] * k[j], the taps
// added in order, for `length` outputs of an input padded by the reach.
void convolve(const float *in, const std::vector<float> &k, float *out, int length)
{
    const int taps = int(k.size());
    int i = 0;
    for (; i + kBlock <= length; i += kBlock) {
        float sum[kBlock] = {};
        for (int j = 0; j < taps; ++j) {
            const float weight = k[size_t(j)];
            const float *tap = in + i + j;
            for (int b = 0; b < kBlock; ++b)
                sum[b] += tap[b] * weight;
        }
        std::copy(sum, sum + kBlock, out + i);
    }
    for (; i < length; ++i) {
        float sum = 0;
        for (int j = 0; j < taps; ++j)
            sum += in[i + j] * k[size_t(j)];
        out[i] = sum;
    }
}

// One pass along rows (horizontal) or columns, clamped at the edges. Each
// line is copied out channel by channel with the edge pixels repeated over
// the reach on either side, so the taps run without bounds checks; every
// sum still adds its taps in the same order, so the result is the plain
// clamped convolution's to the bit. The first screens blur dozens of glows
// before their first frame.
void pass(QImage &image, const std::vector<float> &k, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int r = int(k.size() / 2);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int padded = length + 2 * r;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Planar: alpha, red, green, blue.
    std::vector<float> in(size_t(padded) * 4);
    std::vector<float> out(size_t(length) * 4);
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb * {
            return horizontal ? reinterpret_cast<QRgb *>(bits + l * stride) + i
                              : reinterpret_cast<QRgb *>(bits + i * stride) + l;
        };
        for (int i = 0; i < padded; ++i) {
            const QRgb p = *pixel(std::clamp(i - r, 0, length - 1));
            in[size_t(i)] = float(qAlpha(p));
            in[size_t(padded + i)] = float(qRed(p));
            in[size_t(2 * padded + i)] = float(qGreen(p));
            in[size_t(3 * padded + i)] = float(qBlue(p));
        }
        for (int c = 0; c < 4; ++c)
            convolve(in.data() + size_t(c) * size_t(padded), k, out.data() + size_t(c) * size_t(length), length);
        auto channel = [&](int c, int i) {
            return std::clamp(int(std::lround(out[size_t(c) * size_t(length) + size_t(i)])), 0, 255);
        };
        for (int i = 0; i < length; ++i)
            *pixel(i) = qRgba(channel(1, i), channel(2, i), channel(3, i), channel(0, i));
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
