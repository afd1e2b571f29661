/*
 * Weakens glow shadows through their alpha alone, keeping offset, blur and spread, and blends two
 * intensities.
 */
#include "core/theme/glow_theme.h"

#include "core/theme/app_colors.h"

#include <algorithm>

namespace quorvalis {

BoxShadows GlowTheme::scale(const BoxShadows &shadows) const
{
    if (intensity <= 0)
        return {};
    if (intensity >= 1)
        return shadows;
    BoxShadows scaled;
    scaled.reserve(shadows.size());
    for (const BoxShadow &s : shadows)
        scaled.append({ withAlphaScaled(s.color, intensity), s.offset, s.blurRadius, s.spreadRadius });
    return scaled;
}

GlowTheme GlowTheme::lerp(const GlowTheme &other, qreal t) const
{
    // The clamp matters when t overshoots: 0.5 towards 1 at t = 1.2 gives 1.1, held at 1.
    return { std::clamp(intensity + (other.intensity - intensity) * t, 0.0, 1.0) };
}

} // namespace quorvalis
