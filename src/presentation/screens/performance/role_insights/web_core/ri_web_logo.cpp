/*
 * Renders an SVG into a bitmap and measures which part of it can be seen. load() checks the size,
 * paints the picture and passes the finished image to riWebVisibleBounds(), while shared() keeps
 * the outcome of a single load() for later callers. Failures in load() end in a logged warning and
 * a null pointer, so a caller has only the pointer to test.
 */
#include "presentation/screens/performance/role_insights/web_core/ri_web_logo.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <exception>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcWebCore, "quorvalis.roleinsights.webcore")

// Far beyond any logo: a hostile picture's size allocates nothing huge.
constexpr int kMaxRasterSide = 4096;

} // namespace

std::optional<QRect> riWebVisibleBounds(const QImage &image, int threshold)
{
    if (image.isNull())
        return std::nullopt;
    // Both accepted formats are 32 bits a pixel with alpha where qAlpha reads it, so the rows
    // below can be walked as QRgb without a copy.
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (argb.isNull())
        return std::nullopt;
    // The box starts inside out, so the first visible pixel sets all four sides, and right stays
    // -1 when no pixel passes.
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    // These corners are inclusive: visible columns 3 to 5 give a width of 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::shared_ptr<const RiWebLogo> RiWebLogo::load(const QString &path)
{
    try {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) {
            qCWarning(lcWebCore) << "web core: the logo" << path << "could not be read; the core draws no mark";
            return nullptr;
        }
        const QSizeF intrinsic = renderer.defaultSize();
        // Rounded up so that a fraction is not cut off: a width of 24.25 scales to 242.5 and takes
        // 243 pixels. The rendering below keeps the unrounded 242.5.
        const double w = std::ceil(kRasterScale * intrinsic.width());
        const double h = std::ceil(kRasterScale * intrinsic.height());
        // The negated tests also refuse NaN, and the upper limit keeps the int casts in range. A
        // width of 400 gives 4000 and passes; 410 gives 4100 and is refused.
        if (!(w > 0) || !(h > 0) || w > kMaxRasterSide || h > kMaxRasterSide) {
            qCWarning(lcWebCore) << "web core: the logo" << path << "has no usable size" << intrinsic
                                 << "; the core draws no mark";
            return nullptr;
        }
        auto logo = std::make_shared<RiWebLogo>();
        logo->image = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
        if (logo->image.isNull()) {
            qCWarning(lcWebCore) << "web core: no memory to rasterise the logo; the core draws no mark";
            return nullptr;
        }
        // A new QImage holds uninitialised pixels, which would show through and spoil the bounds.
        logo->image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is scanned.
            QPainter painter(&logo->image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(
                &painter, QRectF(0, 0, kRasterScale * intrinsic.width(), kRasterScale * intrinsic.height()));
        }
        logo->bounds = riWebVisibleBounds(logo->image, kVisibleAlpha);
        return logo;
    } catch (const std::exception &error) {
        qCWarning(lcWebCore) << "web core: the logo" << path << "failed to rasterise:" << error.what()
                             << "; the core draws no mark";
    } catch (...) {
        qCWarning(lcWebCore) << "web core: the logo" << path << "failed to rasterise; the core draws no mark";
    }
    return nullptr;
}

std::shared_ptr<const RiWebLogo> RiWebLogo::shared()
{
    // A null result is kept as well, so a failed load is not tried again.
    static const std::shared_ptr<const RiWebLogo> logo = load(QString::fromLatin1(kAssetPath));
    return logo;
}

} // namespace quorvalis
