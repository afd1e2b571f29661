/*
 * Turns a text style into a QFont and makes altered copies of styles. The copying methods leave
 * the original untouched, so a shared style can serve as the base for variants.
 */
#include "core/theme/text_style.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quorvalis {

QFont TextStyle::font() const
{
    QFont f = FontRegistry::fontFor(familyId, weight);
    const qreal rounded = std::round(pixelSize);
    if (std::abs(pixelSize - rounded) < 1e-6 || !QGuiApplication::primaryScreen()) {
        // Also taken when there is no primary screen to give a DPI; a fractional size is then
        // rounded. The floor of 1 is there because QFont does not accept a pixel size of 0.
        f.setPixelSize(std::max(1, int(rounded)));
    } else {
        // Text layout converts points with the primary screen's rounded
        // logical DPI, so this lands on the exact pixel size.
        const qreal dpi = std::round(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        // At 96 DPI, 13.5 pixels become 10.125 points, which convert back to 13.5.
        f.setPointSizeF(pixelSize * 72.0 / dpi);
    }
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return f;
}

TextStyle TextStyle::make(FontFamily family, qreal pixelSize, int weight, std::optional<qreal> lineHeight,
    std::optional<qreal> letterSpacing, std::optional<QColor> colour, bool tabular)
{
    TextStyle s;
    s.familyId = family;
    s.pixelSize = pixelSize;
    s.weight = weight;
    s.lineHeight = lineHeight;
    s.letterSpacing = letterSpacing;
    s.color = colour;
    s.tabular = tabular;
    return s;
}

TextStyle TextStyle::withColor(const QColor &colour) const
{
    TextStyle copy = *this;
    copy.color = colour;
    return copy;
}

// Letter spacing and shadows are stored in pixels and stay as they are, while the line height
// follows the new size because it is a multiple.
TextStyle TextStyle::withPixelSize(qreal size) const
{
    TextStyle copy = *this;
    copy.pixelSize = size;
    return copy;
}

} // namespace quorvalis
