/*
 * Paints the tour's dimmed backdrop, glow and arrow with QPainter, and blurs the mask behind the
 * glow. The setters ignore an unchanged value; otherwise they store it, emit their signal and
 * request a repaint. The glow keeps its finished image between paints, so its setters must also
 * drop that image, while the other two items draw from their properties each time.
 */
#include "tour_spotlight_items.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvalis {

namespace {

constexpr double kHoleRadius = 2;

// Box widths whose three passes approximate a gaussian of `sigma`.
std::array<int, 3> boxesFor(double sigma)
{
    // For sigma 8 the ideal width is about 16.03, so the odd neighbours are 15 and 17. Widths must
    // be odd for a window to have a centre sample.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // The number of passes that use the smaller box. For sigma 8 this is -96 / -64 = 1.5, rounded
    // to 2, so the boxes are 15, 15 and 17.
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4 * lower - 4));
    std::array<int, 3> sizes {};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// Averages one row or column, with the strides saying how far apart its samples lie. The input and
// output must not overlap, because samples are read again when they leave the window, after
// earlier outputs were written. With radius 1, the samples 0, 90, 0 become 30, 30, 30.
void boxPass(const uchar *in, qsizetype inStride, uchar *out, qsizetype outStride, int count, int radius)
{
    // A running sum over the window; past the edges counts as transparent.
    int sum = 0;
    const int width = 2 * radius + 1;
    // Only the first `radius` samples are summed here; the loop adds the one at i + radius before
    // it writes, which completes the window for i = 0.
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += in[i * inStride];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count)
            sum += in[(i + radius) * inStride];
        if (i - radius - 1 >= 0)
            sum -= in[(i - radius - 1) * inStride];
        out[i * outStride] = uchar(sum / width);
    }
}

} // namespace

// Blurs in place by going through a scratch buffer: rows into it, columns back out, once for each
// box. A null mask or a sigma of zero or less leaves the mask unchanged.
void blurAlphaMask(QImage &mask, double sigma)
{
    if (sigma <= 0 || mask.isNull())
        return;
    Q_ASSERT(mask.format() == QImage::Format_Alpha8);
    const int w = mask.width();
    const int h = mask.height();
    // Image lines may be padded, so steps in the image use this stride, while the scratch buffer
    // is packed at w bytes a row.
    const qsizetype line = mask.bytesPerLine();
    std::vector<uchar> scratch(size_t(w) * size_t(h));
    uchar *bits = mask.bits();
    for (int box : boxesFor(sigma)) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxPass(bits + y * line, 1, scratch.data() + qsizetype(y) * w, 1, w, radius);
        for (int x = 0; x < w; ++x)
            boxPass(scratch.data() + x, w, bits + x, line, h, radius);
    }
}

TourSpotlightBackdrop::TourSpotlightBackdrop(QQuickItem *parent) : QQuickPaintedItem(parent)
{ }

void TourSpotlightBackdrop::setHoles(const QVariantList &holes)
{
    if (holes == m_holes)
        return;
    m_holes = holes;
    Q_EMIT holesChanged();
    update();
}

void TourSpotlightBackdrop::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TourSpotlightBackdrop::paint(QPainter *painter)
{
    QPainterPath path;
    // With the even-odd rule a point inside the outer rectangle and one hole is left unpainted.
    // Where two holes overlap, the point lies in three shapes and is painted again.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(0, 0, width(), height()));
    for (const QVariant &value : std::as_const(m_holes)) {
        const QRectF hole = value.toRectF();
        // Holes clamped down to nothing at the overlay's edge end here.
        if (hole.isEmpty() || hole.left() > hole.right() || hole.top() > hole.bottom())
            continue;
        path.addRoundedRect(hole, kHoleRadius, kHoleRadius);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, m_color);
}

TourGlowLayer::TourGlowLayer(QQuickItem *parent) : QQuickPaintedItem(parent)
{ }

void TourGlowLayer::setSigma(double sigma)
{
    if (qFuzzyCompare(sigma, m_sigma))
        return;
    m_sigma = sigma;
    // Paint compares only the cached size, so a new sigma, margin or colour shows only if the
    // image is dropped.
    m_cache = {};
    Q_EMIT sigmaChanged();
    update();
}

void TourGlowLayer::setMargin(double margin)
{
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    m_cache = {};
    Q_EMIT marginChanged();
    update();
}

void TourGlowLayer::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_cache = {};
    Q_EMIT colorChanged();
    update();
}

void TourGlowLayer::paint(QPainter *painter)
{
    // Rounded up so that a fractional item is fully covered: a width of 240.4 gives 241 pixels.
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    if (size.isEmpty())
        return;
    if (m_cache.isNull() || m_cacheSize != size) {
        // An item 300 wide with a margin of 100 has its hole from 100 to 200.
        const QRectF hole(m_margin, m_margin, width() - 2 * m_margin, height() - 2 * m_margin);
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            // The inner scope ends this painter before the blur writes to the same image.
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(hole, kHoleRadius, kHoleRadius);
        }
        blurAlphaMask(mask, m_sigma);
        ++m_blurCount;
        QImage glow(size, QImage::Format_ARGB32_Premultiplied);
        glow.fill(m_color);
        {
            QPainter p(&glow);
            // Keeps the filled colour in proportion to the mask's alpha, so a mask value of 128
            // leaves about half of it.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
            // The glow shows only outside the hole.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(hole, kHoleRadius, kHoleRadius);
        }
        m_cache = std::move(glow);
        m_cacheSize = size;
    }
    painter->drawImage(0, 0, m_cache);
}

TourArrow::TourArrow(QQuickItem *parent) : QQuickPaintedItem(parent)
{ }

void TourArrow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TourArrow::setDirection(int direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    Q_EMIT directionChanged();
    update();
}

void TourArrow::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();
    QPolygonF triangle;
    // The triangle fills the whole item, its tip in the middle of the side it points to. A value
    // other than 1, 2 or 3 points up.
    switch (m_direction) {
    case 1:
        triangle << QPointF(0, 0) << QPointF(w, 0) << QPointF(w / 2, h);
        break;
    case 2:
        triangle << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h / 2);
        break;
    case 3:
        triangle << QPointF(0, 0) << QPointF(0, h) << QPointF(w, h / 2);
        break;
    default:
        triangle << QPointF(w / 2, 0) << QPointF(w, h) << QPointF(0, h);
        break;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPolygon(triangle);
}

} // namespace quorvalis
