/*
 * Turns a window size into a zoom and back into design pixels. The other functions all build on
 * zoomFor, which fits the design by its tighter side and stays at 1 or above.
 */
#include "core/services/ui_scale/ui_scale.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

double UiScale::zoomFor(const QSizeF &size)
{
    // 1920 x 1080 gives min(1.333, 1.2) = 1.2.
    return std::max(1.0, std::min(size.width() / kDesignSize.width(), size.height() / kDesignSize.height()));
}

double UiScale::effectiveZoomFor(const QSizeF &size, std::optional<QSizeF> minimumSize, double factor)
{
    const double base = zoomFor(size);
    if (factor == 1.0 || !std::isfinite(factor) || !(factor > 0))
        return base;
    const double r = base * factor;
    if (factor < 1)
        return r;
    const QSizeF m = minimumSize.value_or(kDesignSize);
    // Growth stops where the layout would fall below the minimum size: 1200 x 750 with minimum 960
    // x 600 and factor 1.35 gives 1.25.
    return std::max(base, std::min(r, std::min(size.width() / m.width(), size.height() / m.height())));
}

QSizeF UiScale::logicalSizeFor(const QSizeF &size)
{
    return size / zoomFor(size);
}

QSizeF UiScale::designBaseSizeFor(const QSizeF &size)
{
    QSizeF l = size / zoomFor(size);
    // Absorbs rounding, so windows that hold the whole design compare equal.
    if (l.width() >= 1439.999999)
        l.setWidth(kDesignSize.width());
    if (l.height() >= 899.999999)
        l.setHeight(kDesignSize.height());
    return l;
}

bool UiScale::rescaleNeeded(const QSizeF &oldSize, const QSizeF &newSize)
{
    return designBaseSizeFor(oldSize) != designBaseSizeFor(newSize);
}

} // namespace quorvalis
