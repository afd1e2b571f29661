/*
 * Derives the scale factors from a window's size and looks up the one for an axis.
 */
#include "core/theme/scale_factors.h"

#include <cmath>

namespace quorvalis {

qreal ScaleFactors::factor(ScaleAxis axis) const
{
    switch (axis) {
    case ScaleAxis::Width:
        return width;
    case ScaleAxis::Height:
        return height;
    case ScaleAxis::Text:
        return text();
    case ScaleAxis::Radius:
        return radius();
    }
    // Reached only by a value outside the enumerators; the size then stays unscaled.
    return 1;
}

ScaleFactors ScaleFactors::forWindow(QSizeF windowSize)
{
    ScaleFactors f;
    // Each side is checked alone: 2880 x 0 gives width 2 and leaves height at 1.
    if (std::isfinite(windowSize.width()) && windowSize.width() > 0)
        f.width = windowSize.width() / designWidth;
    if (std::isfinite(windowSize.height()) && windowSize.height() > 0)
        f.height = windowSize.height() / designHeight;
    return f;
}

} // namespace quorvalis
