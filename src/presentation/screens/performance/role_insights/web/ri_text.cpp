/*
 * Fixes family, weight and line height for the panel's text styles; label takes its spacing as a
 * fraction and multiplies it, so size 20 with 0.1 gives 2.
 */
#include "presentation/screens/performance/role_insights/web/ri_text.h"

namespace quorvalis::RiText {

TextStyle label(const QColor &color, qreal size, qreal spacing)
{
    return TextStyle::make(FontFamily::Rajdhani, size, 700, 1.0, spacing * size, color);
}

TextStyle body(const QColor &color, qreal size, qreal height)
{
    return TextStyle::make(FontFamily::Geist, size, 400, height, std::nullopt, color);
}

TextStyle display()
{
    return TextStyle::make(FontFamily::Rajdhani, 33, 700, 1.0, 0.99, QColor::fromRgba(0xFFC5DCFF));
}

} // namespace quorvalis::RiText
