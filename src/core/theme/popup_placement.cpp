/*
 * Computes a popup's top-left corner from plain numbers, with no state kept between calls. The
 * vertical side is settled first and the horizontal alignment after it, independently, and both
 * results pass through the same clamp.
 */
#include "core/theme/popup_placement.h"

#include <algorithm>

namespace quorvalis::popup_placement {
namespace {

// Keeps [value, value + length] inside [low, high]; the start wins when the
// length does not fit.
qreal keepInside(qreal value, qreal length, qreal low, qreal high)
{
    // With low 4 and high 596, a length of 700 makes the inner min at most -104, and the outer max
    // then returns 4.
    return std::max(low, std::min(value, high - length));
}

} // namespace

QPointF place(const Request &request)
{
    const QRectF &anchor = request.anchor;
    const qreal w = request.size.width();
    const qreal h = request.size.height();
    const qreal top = request.margin;
    const qreal bottom = request.bounds.height() - request.margin;
    const qreal left = request.margin;
    const qreal right = request.bounds.width() - request.margin;

    const qreal belowY = anchor.bottom() + request.gap;
    const qreal aboveY = anchor.top() - request.gap - h;
    const bool fitsBelow = belowY + h <= bottom;
    const bool fitsAbove = aboveY >= top;
    bool below = request.side == Side::below;
    // In bounds 600 high with margin and gap 4, a box of 100 under an anchor from 500 to 520 would
    // end at 624, past 596; above it starts at 396, so it flips.
    if (below && !fitsBelow)
        below = fitsAbove ? false : (bottom - belowY) >= (aboveY + h - top);
    else if (!below && !fitsAbove)
        below = fitsBelow ? true : (bottom - belowY) >= (aboveY + h - top);
    const qreal y = keepInside(below ? belowY : aboveY, h, top, bottom);

    qreal x = anchor.left();
    if (request.align == Align::centre)
        x = anchor.center().x() - w / 2;
    else if (request.align == Align::end)
        x = anchor.right() - w;
    return { keepInside(x, w, left, right), y };
}

} // namespace quorvalis::popup_placement
