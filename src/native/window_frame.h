#pragma once

// The custom frame of the application's window, in plain types so that the
// rule is tested on every system: which part of the window a pointer is
// over (resize edges, the caption's drag area, the window buttons), and the
// Windows calls that keep a caption-less window sizable, snappable and
// bordered.

#include <cstdint>
#include <vector>

namespace quorvalis::native {

// A rectangle in window client pixels: left and top inside, right and bottom
// outside.
struct FrameBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const FrameBox &) const = default;
};

enum class FrameHit { nowhere, client, caption, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

// What the title bar publishes about itself, in physical client pixels.
struct FrameLayout
{
    int width = 0;
    int height = 0;
    // Thickness of the resize zones along the window's edges.
    int edge = 6;
    bool maximized = false;
    FrameBox drag;
    std::vector<FrameBox> buttons;
};

// The part of the window at client point (x, y): outside the window nowhere;
// the edge and corner zones resize (none while maximised, when there is
// nothing to resize); the window buttons and everything off the drag
// rectangle are the client's; the drag rectangle is the caption.
FrameHit frameHitTest(const FrameLayout &layout, int x, int y);

// The Windows WM_NCHITTEST answer (HTCAPTION, HTLEFT...) for a hit.
int hitTestCode(FrameHit hit);

// Result of the border-colour setter when the compositor call is missing.
inline constexpr long kDwmUnavailable = -1;

// DwmSetWindowAttribute with a 32-bit value, bound once per process; 0 on
// success, the call's HRESULT on failure, kDwmUnavailable where there is no
// such call (other systems, or a Windows without dwmapi).
long setDwmWindowDword(std::uintptr_t window, std::uint32_t attribute, std::uint32_t value);

// Gives a frameless top-level window back its sizing frame (snap, the
// compositor's shadow, minimise and maximise animations) while the caption
// stays dropped by handleFrameMessage. Nothing on other systems.
void restoreSizingFrame(std::uintptr_t window);

// Answers WM_NCCALCSIZE (the client area covers the whole window; a
// maximised window is inset by the frame it hangs off the monitor with) and
// WM_NCHITTEST (frameHitTest of the layout, with the window's own maximised
// state) for the window. Returns false for every other message, which the
// caller then passes on. Always false on other systems.
bool handleFrameMessage(std::uintptr_t window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
    const FrameLayout &layout, std::intptr_t *result);

// The same for a message as the toolkit hands it over (a Windows MSG),
// when it is addressed to the window.
bool handleNativeFrameMessage(
    const void *message, std::uintptr_t window, const FrameLayout &layout, std::intptr_t *result);

} // namespace quorvalis::native
