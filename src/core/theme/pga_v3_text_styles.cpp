/*
 * Builds text styles whose font size is multiplied by the factor f, while line multiple and
 * spacing are passed on unscaled. Line height still follows the text, being a multiple of its
 * size: the label at f = 2 has size 22 and a line of 30.
 */
#include "core/theme/pga_v3_text_styles.h"

#include "core/theme/app_colors.h"

namespace quorvalis {
TextStyle PgaV3TextStyles::label(qreal f)
{
    return TextStyle::make(FontFamily::Rajdhani, 11 * f, 600, 15.0 / 11, 1.54, AppColors::textMuted, false);
}

TextStyle PgaV3TextStyles::body(qreal f)
{
    return TextStyle::make(FontFamily::Geist, 12 * f, 400, 1.55, std::nullopt, AppColors::textBody, false);
}

TextStyle PgaV3TextStyles::pill(qreal f, const QColor &colour)
{
    // Passes no line multiple, unlike the other styles here.
    return TextStyle::make(FontFamily::Rajdhani, 10 * f, 600, std::nullopt, 0.8, colour, false);
}

TextStyle PgaV3TextStyles::number(qreal f, std::optional<QColor> colour, qreal size)
{
    return TextStyle::make(
        FontFamily::GeistMono, size * f, 500, 17.0 / 12, std::nullopt, colour.value_or(AppColors::textPrimary), true);
}

TextStyle PgaV3TextStyles::numberMd(qreal f, std::optional<QColor> colour)
{
    return TextStyle::make(
        FontFamily::Rajdhani, 17 * f, 600, 21.0 / 17, 0, colour.value_or(AppColors::textPrimary), true);
}

TextStyle PgaV3TextStyles::numberLg(qreal f, std::optional<QColor> colour, qreal size)
{
    // The ratio stays the same for any size: 23 gives a line of 27, and 46 gives 54, at f = 1.
    return TextStyle::make(
        FontFamily::Rajdhani, size * f, 600, 27.0 / 23, 0, colour.value_or(AppColors::textPrimary), true);
}

TextStyle PgaV3TextStyles::numberXl(qreal f, std::optional<QColor> colour)
{
    return TextStyle::make(
        FontFamily::Rajdhani, 31 * f, 600, 35.0 / 31, 0, colour.value_or(AppColors::textPrimary), true);
}

} // namespace quorvalis
