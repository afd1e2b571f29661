#pragma once

#include <QSizeF>

#include <algorithm>

namespace quorvalis {

// Which factor scales a design-pixel size.
enum class ScaleAxis { Width, Height, Text, Radius };

// The factors that map the 1440 x 900 design onto the window. Width and
// height differ once the window's aspect ratio does, which is why one
// uniform Item.scale cannot stand in for them.
struct ScaleFactors
{
    static constexpr qreal designWidth = 1440;
    static constexpr qreal designHeight = 900;

    qreal width = 1;
    qreal height = 1;

    // Text follows the width.
    qreal text() const { return width; }
    // Corners keep their look on the narrower axis.
    qreal radius() const { return std::min(width, height); }

    qreal factor(ScaleAxis axis) const;
    qreal scaled(qreal designPixels, ScaleAxis axis) const { return designPixels * factor(axis); }

    // An empty or invalid window keeps the design size rather than collapsing
    // every dimension to zero.
    static ScaleFactors forWindow(QSizeF windowSize);

    friend bool operator==(const ScaleFactors &, const ScaleFactors &) = default;
};

} // namespace quorvalis
