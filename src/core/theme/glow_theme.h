#pragma once

#include "core/theme/box_shadow.h"

namespace quorvalis {

// How strong every glow shadow is drawn (0 none .. 1 as designed).
struct GlowTheme
{
    qreal intensity = 1.0;

    // The shadows with their alpha multiplied by the intensity; none at 0 or
    // less, the very list at 1 or more.
    BoxShadows scale(const BoxShadows &shadows) const;
    // Interpolated intensity, clamped to 0..1.
    GlowTheme lerp(const GlowTheme &other, qreal t) const;

    friend bool operator==(const GlowTheme &, const GlowTheme &) = default;
};

} // namespace quorvalis
