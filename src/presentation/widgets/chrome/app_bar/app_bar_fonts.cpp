/*
 * Takes a font of the wanted family and weight from the registry and gives it a pixel size.
 */
#include "presentation/widgets/chrome/app_bar/app_bar_fonts.h"

#include "core/theme/font_registry.h"

namespace quorvalis {

namespace {
QFont sized(QFont font, qreal pixelSize)
{
    // QFont needs a whole pixel size above zero: 13.6 becomes 14, and 0.2 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}
} // namespace

QFont AppBarFonts::rajdhani(qreal pixelSize, int weight)
{
    return sized(FontRegistry::fontFor(FontFamily::Rajdhani, weight), pixelSize);
}

QFont AppBarFonts::geist(qreal pixelSize, int weight)
{
    return sized(FontRegistry::fontFor(FontFamily::Geist, weight), pixelSize);
}

} // namespace quorvalis
