#pragma once

// The title bar's sizes and the code-drawn glyphs of its buttons, in
// physical-pixel terms: "ratio" is physical pixels per logical pixel (the
// display's device pixel ratio times the interface zoom).

#include <QPainterPath>
#include <QtGlobal>

namespace quorvalis {

// Declared in the order of the bar's glyph set.
enum class TitleBarGlyph { back, forward, minimize, maximize, restore, close, update, coach, clock };

namespace title_bar {

inline constexpr qreal kBarHeight = 32;

// The bar height in logical pixels: a whole number of physical pixels for a
// usable ratio, else 32.
qreal heightFor(qreal ratio);

// Physical stroke width: round(ratio x 1.3), 1 to 16 pixels.
int strokePixels(qreal ratio);

// Moves a coordinate onto the physical grid: onto a pixel centre for an odd
// stroke, onto a pixel edge for an even one.
qreal snap(qreal value, qreal ratio, int strokePixels);

// A logical length as a whole number of physical pixels (at least one).
qreal wholePixels(qreal logical, qreal ratio);

// A usable ratio: finite and above 0, else 1.
qreal usableRatio(qreal ratio);

struct GlyphDrawing
{
    QPainterPath path;
    // Logical stroke width (strokePixels / ratio).
    qreal strokeWidth = 1;
    // Round caps and joins; otherwise square-cut ends and mitred joins.
    bool round = false;
};

// The glyph in a box of side `side` logical pixels (a 16-unit grid).
GlyphDrawing glyphDrawing(TitleBarGlyph glyph, qreal side, qreal ratio);

} // namespace title_bar
} // namespace quorvalis
