/*
 * Sorts a client point into a part of the custom frame, then maps that part to the number
 * WM_NCHITTEST expects. Where zones overlap, the order of the tests decides: resize edges, then
 * buttons, then the drag area.
 */
#include "native/window_frame.h"

namespace quorvalis::native {

FrameHit frameHitTest(const FrameLayout &layout, int x, int y)
{
    if (x < 0 || y < 0 || x >= layout.width || y >= layout.height)
        return FrameHit::nowhere;
    if (!layout.maximized && layout.edge > 0) {
        const bool left = x < layout.edge;
        // With a width of 800 and an edge of 6, x from 0 to 5 is left and 794 to 799 is right.
        const bool right = x >= layout.width - layout.edge;
        const bool top = y < layout.edge;
        const bool bottom = y >= layout.height - layout.edge;
        // Corners come first, as a corner point also satisfies both single-side tests below.
        if (top && left)
            return FrameHit::topLeft;
        if (top && right)
            return FrameHit::topRight;
        if (bottom && left)
            return FrameHit::bottomLeft;
        if (bottom && right)
            return FrameHit::bottomRight;
        if (left)
            return FrameHit::left;
        if (right)
            return FrameHit::right;
        if (top)
            return FrameHit::top;
        if (bottom)
            return FrameHit::bottom;
    }
    // Tested before the drag area, so a button lying inside that rectangle still gets its clicks.
    for (const FrameBox &button : layout.buttons) {
        if (button.contains(x, y))
            return FrameHit::client;
    }
    return layout.drag.contains(x, y) ? FrameHit::caption : FrameHit::client;
}

int hitTestCode(FrameHit hit)
{
    // The values of the Windows HT* constants.
    switch (hit) {
    case FrameHit::nowhere:
        return 0;
    case FrameHit::client:
        return 1;
    case FrameHit::caption:
        return 2;
    case FrameHit::left:
        return 10;
    case FrameHit::right:
        return 11;
    case FrameHit::top:
        return 12;
    case FrameHit::topLeft:
        return 13;
    case FrameHit::topRight:
        return 14;
    case FrameHit::bottom:
        return 15;
    case FrameHit::bottomLeft:
        return 16;
    case FrameHit::bottomRight:
        return 17;
    }
    return 1;
}

} // namespace quorvalis::native
