#pragma once

// The zoom maths of the scaled layout: every screen is laid out in design
// pixels of a 1440 x 900 design and the whole layout is stretched to the
// window by one uniform zoom.

#include <QSizeF>

#include <optional>

namespace quorvalis {

class UiScale
{
public:
    static inline const QSizeF kDesignSize { 1440, 900 };
    static inline const QSizeF kMinimumLogicalSize { 960, 600 };

    static double zoomFor(const QSizeF &size);
    static double effectiveZoomFor(const QSizeF &size, std::optional<QSizeF> minimumSize, double factor);
    static QSizeF logicalSizeFor(const QSizeF &size);
    static QSizeF designBaseSizeFor(const QSizeF &size);
    static bool rescaleNeeded(const QSizeF &oldSize, const QSizeF &newSize);
};

} // namespace quorvalis
