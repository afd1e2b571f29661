/*
 * Defines the goals tab's text styles as fixed values, built anew on each call.
 */
#include "presentation/screens/goals/skin/goal_type.h"

namespace quorvalis {

TextStyle GoalTypeStyles::eyebrow()
{
    // The ratio is written as target over size, so 11 times 15/11 comes out at 15. fromRgba reads
    // the colour as ARGB, so the leading FF makes it opaque.
    return TextStyle::make(FontFamily::Rajdhani, 11, 600, 15.0 / 11.0, 1.54, QColor::fromRgba(0xFF7088A8));
}

TextStyle GoalTypeStyles::control()
{
    return TextStyle::make(FontFamily::Rajdhani, 16, 600, 19.0 / 16.0, std::nullopt, QColor::fromRgba(0xFF04080E));
}

TextStyle GoalTypeStyles::bodyStrong()
{
    return TextStyle::make(FontFamily::Geist, 13, 600, 20.0 / 13.0, std::nullopt, QColor::fromRgba(0xFFC5DCFF));
}

TextStyle GoalTypeStyles::number()
{
    return TextStyle::make(
        FontFamily::GeistMono, 12, 500, 17.0 / 12.0, std::nullopt, QColor::fromRgba(0xFF8FA6C4), true);
}

TextStyle GoalTypeStyles::tag()
{
    return TextStyle::make(FontFamily::Rajdhani, 10, 600, 1.4, 0.6, QColor::fromRgba(0xFF8FA6C4));
}

TextStyle GoalTypeStyles::tagNumber()
{
    return TextStyle::make(FontFamily::GeistMono, 10, 500, 1.4, std::nullopt, QColor::fromRgba(0xFF8FA6C4), true);
}

} // namespace quorvalis
