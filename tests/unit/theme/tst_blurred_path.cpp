// The glow blur against the plain definition it must match to the bit: a
// separable Gaussian, each pass clamped at the image's edges, rounded per
// channel. Images narrower than the blur's reach and single lines are where
// a faster loop goes wrong.

#include "core/theme/blurred_path.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quorvalis;

namespace {

// Builds a plain reference blur and requires BlurredPath::blur to return the same pixels. For each
// size and sigma, noise makes a repeatable image, kernelOf computes normalised weights over 2 *
// reach + 1 samples, and plainPass applies them along the rows and then along the columns. Both
// results start from the same source image. sigma must be above zero, because the weights divide
// by its square.
std::vector<float> kernelOf(qreal sigma)
{
    const int r = BlurredPath::reach(sigma);
    std::vector<float> k(size_t(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        k[size_t(i + r)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += k[size_t(i + r)];
    }
    for (float &v : k)
        v /= sum;
    return k;
}

void plainPass(QImage &image, const std::vector<float> &k, bool horizontal)
{
    // The kernel holds 2r + 1 weights, so integer division gives r back: 7 / 2 = 3.
    const int r = int(k.size() / 2);
    const int lines = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        // The pass writes into the image it reads, so it works from a copy of the line; otherwise
        // later pixels would average neighbours that are already blurred.
        std::vector<QRgb> line(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        for (int i = 0; i < length; ++i) {
            float sum[4] = { 0, 0, 0, 0 };
            for (int j = -r; j <= r; ++j) {
                // Beyond an end the edge pixel repeats: in a line of 3, i = 0 with j = -2 reads
                // pixel 0, and i = 2 with j = 1 reads pixel 2.
                const QRgb p = line[size_t(std::clamp(i + j, 0, length - 1))];
                const float weight = k[size_t(j + r)];
                sum[0] += float(qAlpha(p)) * weight;
                sum[1] += float(qRed(p)) * weight;
                sum[2] += float(qGreen(p)) * weight;
                sum[3] += float(qBlue(p)) * weight;
            }
            // The clamp is needed because rounded float weights can add up to slightly more than
            // 1.
            auto channel = [&](int c) { return std::clamp(int(std::lround(sum[c])), 0, 255); };
            at(i) = qRgba(channel(1), channel(2), channel(3), channel(0));
        }
    }
}

QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A premultiplied channel may not exceed its alpha. bounded() excludes its limit,
            // hence a + 1, and an alpha of 0 forces the colour to 0 too.
            const int a = random.bounded(256);
            row[x] = qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a);
        }
    }
    return image;
}

} // namespace

class TstBlurredPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blurMatchesThePlainConvolution_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("sigma");
        QTest::newRow("glow sized") << QSize(180, 64) << BlurredPath::sigmaForRadius(18);
        QTest::newRow("narrower than the reach") << QSize(3, 40) << 6.0;
        QTest::newRow("one pixel") << QSize(1, 1) << 4.0;
        QTest::newRow("one row") << QSize(57, 1) << 2.5;
        QTest::newRow("small sigma") << QSize(33, 29) << 0.7;
    }
    void blurMatchesThePlainConvolution()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, sigma);
        const QImage source = noise(size, quint32(size.width() * 131 + size.height()));
        QImage expected = source;
        const std::vector<float> k = kernelOf(sigma);
        // Each pass rounds to 8 bits, so the order of the two passes matters in an exact
        // comparison.
        plainPass(expected, k, true);
        plainPass(expected, k, false);
        QImage blurred = source;
        BlurredPath::blur(blurred, sigma);
        QCOMPARE(blurred, expected);
    }
};

QTEST_GUILESS_MAIN(TstBlurredPath)
#include "tst_blurred_path.moc"
