/*
 * Builds the fixed-size text styles from a family, size, weight, line multiple, spacing and
 * colour. Line multiples are written as line height over font size, so 20.0 / 13 gives a line of
 * 20 at size 13. Each call returns a new value that the caller may alter.
 */
#include "core/theme/ds_type.h"

#include "core/theme/app_colors.h"

namespace quorvalis {
namespace {

TextStyle fixed(FontFamily family, qreal size, int weight, qreal lineMultiple, std::optional<qreal> spacing,
    const QColor &colour, bool tabular = false)
{
    return TextStyle::make(family, size, weight, lineMultiple, spacing, colour, tabular);
}

// Shared by both score styles: a glow with no offset, blur radius 12 and no spread.
BoxShadows scoreGlow()
{
    return { { AppColors::accentGlow, { 0, 0 }, 12, 0 } };
}

} // namespace

TextStyle DsType::small()
{
    return fixed(FontFamily::Geist, 11, 400, 16.0 / 11, std::nullopt, AppColors::textBody);
}

TextStyle DsType::smallTabular()
{
    // Derived from small(), so the two styles can differ only in the tabular flag.
    TextStyle s = small();
    s.tabular = true;
    return s;
}

TextStyle DsType::body()
{
    return fixed(FontFamily::Geist, 13, 400, 20.0 / 13, std::nullopt, AppColors::textBody);
}

TextStyle DsType::eyebrow(std::optional<QColor> colour)
{
    return fixed(FontFamily::Rajdhani, 11, 600, 15.0 / 11, 1.54, colour.value_or(AppColors::textMuted));
}

TextStyle DsType::title()
{
    return fixed(FontFamily::Rajdhani, 19, 600, 23.0 / 19, std::nullopt, AppColors::textPrimary);
}

TextStyle DsType::numberLg()
{
    // The spacing of 0 is a set value, unlike std::nullopt, which passes no spacing at all.
    return fixed(FontFamily::Rajdhani, 23, 600, 27.0 / 23, 0, AppColors::textPrimary, true);
}

TextStyle DsType::headline()
{
    return fixed(FontFamily::Rajdhani, 27, 700, 29.0 / 27, std::nullopt, AppColors::textPrimary);
}

TextStyle DsType::score()
{
    TextStyle s = fixed(FontFamily::Rajdhani, 43, 700, 1.0, std::nullopt, AppColors::textPrimary, true);
    s.shadows = scoreGlow();
    return s;
}

TextStyle DsType::scoreDisplay()
{
    TextStyle s = fixed(FontFamily::Rajdhani, 63, 700, 59.0 / 63, std::nullopt, AppColors::textPrimary, true);
    s.shadows = scoreGlow();
    return s;
}

} // namespace quorvalis
