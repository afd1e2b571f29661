#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace quorvalis::popup_placement {

// Which side of its anchor a menu, tooltip or popover prefers.
enum class Side { below, above };
// How it lines up with the anchor across: start edges, centres, end edges.
enum class Align { start, centre, end };

struct Request
{
    QRectF anchor;
    QSizeF size;
    // The area it must stay in (the window, from its top-left corner).
    QSizeF bounds;
    Side side = Side::below;
    Align align = Align::start;
    qreal gap = 4;
    // Kept free between the box and the bounds' edges.
    qreal margin = 4;
};

// The box's top-left corner: on the preferred side when it fits there, else
// flipped to the other side when that fits, else on whichever side has more
// room, pushed inside the bounds; across, lined up as asked and shifted back
// inside the bounds at either edge. A box larger than the bounds starts at
// the near edge (its start stays visible).
QPointF place(const Request &request);

} // namespace quorvalis::popup_placement
