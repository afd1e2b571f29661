#pragma once

// The mark on every web core: the app bar logo rasterised once per process
// at ten times its intrinsic size, with the rectangle of its visible
// pixels, so a core of any size draws it sharp from one image.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace quorvalis {

struct RiWebLogo
{
    static constexpr const char *kAssetPath = ":/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo.svg";
    static constexpr int kRasterScale = 10;
    // A pixel counts as visible above this alpha.
    static constexpr int kVisibleAlpha = 8;

    QImage image;
    // Image pixels; none when no pixel is visible.
    std::optional<QRect> bounds;

    // What the mark is drawn from: the visible pixels, else the whole image.
    QRectF source() const { return bounds ? QRectF(*bounds) : QRectF(image.rect()); }

    // Nothing when the picture cannot be read or rasterised; the reason is
    // logged. Never throws.
    static std::shared_ptr<const RiWebLogo> load(const QString &path);
    // The process's logo, loaded on first use; a failure is logged once and
    // every core then draws without its mark.
    static std::shared_ptr<const RiWebLogo> shared();
};

// The smallest rectangle holding every pixel whose alpha is above
// `threshold`; none when there is none.
std::optional<QRect> riWebVisibleBounds(const QImage &image, int threshold);

} // namespace quorvalis
