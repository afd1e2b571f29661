/*
 * Checks which part of a custom window frame a point belongs to, first as plain arithmetic and
 * then through real window messages. The table test feeds barLayout to frameHitTest and passes the
 * answer on to hitTestCode. On Windows, RealWindow routes its messages through frameProc, which
 * reads the shared g_layout, so a test changes that layout and then asks again with hitAt. Those
 * tests also compare window and client rectangles to see how much frame is left.
 */
#include "native/window_frame.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quorvalis::native;

namespace {

// A 1440 x 900 window whose bar is 32 high: back and forward at the left,
// the drag area between them and the three window buttons at the right.
FrameLayout barLayout(bool maximized)
{
    FrameLayout layout;
    layout.width = 1440;
    layout.height = 900;
    layout.edge = 6;
    layout.maximized = maximized;
    // Boxes are left, top, right, bottom, with the right and bottom sides outside the box.
    // Neighbours can therefore share a number: x = 1301 is the drag area and x = 1302 the first
    // window button.
    layout.drag = FrameBox { 80, 0, 1302, 32 };
    layout.buttons = { FrameBox { 0, 0, 40, 32 }, FrameBox { 40, 0, 80, 32 }, FrameBox { 1302, 0, 1348, 32 },
        FrameBox { 1348, 0, 1394, 32 }, FrameBox { 1394, 0, 1440, 32 } };
    return layout;
}

struct HitCase
{
    const char *what;
    int x;
    int y;
    bool maximized;
    FrameHit hit;
    // The number Windows expects as the answer to WM_NCHITTEST, written out so that the table also
    // runs where its headers are absent.
    int code;
};

} // namespace

TEST(WindowFrame, HitTestTable)
{
    // With an edge of 6, rows 0 to 5 are the top zone and rows 894 to 899 the bottom one, so (5,
    // 894) is the innermost pixel of its corner and (6, 6) is already clear of both zones. Zones
    // win over buttons and the drag area: (1420, 2) is top although the close button covers it. A
    // maximised layout has no zones, so (1439, 0) falls through to that button. Row 900 is
    // outside, as the height is 900.
    const HitCase cases[] = {
        { "drag area", 600, 16, false, FrameHit::caption, 2 },
        { "drag area, last row of the bar", 600, 31, false, FrameHit::caption, 2 },
        { "below the bar", 600, 32, false, FrameHit::client, 1 },
        { "page", 700, 500, false, FrameHit::client, 1 },
        { "back button", 20, 16, false, FrameHit::client, 1 },
        { "close button", 1420, 16, false, FrameHit::client, 1 },
        { "minimise button", 1310, 20, false, FrameHit::client, 1 },
        { "top edge over the drag area", 600, 0, false, FrameHit::top, 12 },
        { "top edge, last zone row", 600, 5, false, FrameHit::top, 12 },
        { "top edge over the close button", 1420, 2, false, FrameHit::top, 12 },
        { "left edge", 0, 400, false, FrameHit::left, 10 },
        { "right edge", 1439, 400, false, FrameHit::right, 11 },
        { "bottom edge", 700, 899, false, FrameHit::bottom, 15 },
        { "top-left corner", 3, 3, false, FrameHit::topLeft, 13 },
        { "top-right corner", 1436, 1, false, FrameHit::topRight, 14 },
        { "bottom-left corner", 5, 894, false, FrameHit::bottomLeft, 16 },
        { "bottom-right corner", 1439, 899, false, FrameHit::bottomRight, 17 },
        { "just inside the zones", 6, 6, false, FrameHit::client, 1 },
        { "maximised: top row of the drag area", 600, 0, true, FrameHit::caption, 2 },
        { "maximised: corner is the close button", 1439, 0, true, FrameHit::client, 1 },
        { "maximised: left edge is the page", 0, 400, true, FrameHit::client, 1 },
        { "maximised: bottom-right is the page", 1439, 899, true, FrameHit::client, 1 },
        { "outside, left", -1, 10, false, FrameHit::nowhere, 0 },
        { "outside, below", 10, 900, true, FrameHit::nowhere, 0 },
    };
    for (const HitCase &c : cases) {
        const FrameHit hit = frameHitTest(barLayout(c.maximized), c.x, c.y);
        EXPECT_EQ(hit, c.hit) << c.what;
        EXPECT_EQ(hitTestCode(hit), c.code) << c.what;
    }
}

TEST(WindowFrame, NoDragRectangleMeansNoCaption)
{
    FrameLayout layout = barLayout(false);
    // An empty box contains no point, so (600, 16), a caption hit in the table above, becomes
    // client.
    layout.drag = {};
    EXPECT_EQ(frameHitTest(layout, 600, 16), FrameHit::client);
}

#ifndef _WIN32
TEST(WindowFrame, NoCompositorAttributeOffWindows)
{
    // The value for a call that could not be made at all, as opposed to one the system refused.
    EXPECT_EQ(setDwmWindowDword(1, 34, 0x00211B18), kDwmUnavailable);
}
#endif

#ifdef _WIN32

namespace {

// Shared by the window procedure and the tests, so it describes one window at a time. A change
// applies from the next message on.
FrameLayout g_layout;

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::intptr_t result = 0;
    // A handled message is answered with result; the others need the default procedure, or the
    // window would lose its ordinary behaviour.
    if (handleFrameMessage(reinterpret_cast<std::uintptr_t>(hwnd), message, wParam, lParam, g_layout, &result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct RealWindow
{
    HWND hwnd = nullptr;

    RealWindow()
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvalisFrameTest";
        RegisterClassW(&wc);
        // Must be set before the window is created, because CreateWindowExW already sends messages
        // to frameProc, which reads it.
        g_layout = barLayout(false);
        hwnd = CreateWindowExW(
            0, wc.lpszClassName, L"frame", WS_POPUP, 100, 100, 640, 400, nullptr, nullptr, wc.hInstance, nullptr);
        // WS_POPUP brings no sizing frame; this call has to add it, and the style checks in the
        // first window test rely on that.
        restoreSizingFrame(reinterpret_cast<std::uintptr_t>(hwnd));
        ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    ~RealWindow() { DestroyWindow(hwnd); }

    LRESULT hitAt(int clientX, int clientY) const
    {
        POINT p { clientX, clientY };
        // WM_NCHITTEST carries screen coordinates, so the client point is converted first.
        ClientToScreen(hwnd, &p);
        return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
};

} // namespace

TEST(WindowFrame, RealWindowHasNoCaptionButKeepsItsSizingFrame)
{
    RealWindow window;
    ASSERT_TRUE(window.hwnd);
    const LONG_PTR style = GetWindowLongPtrW(window.hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);

    // WM_NCCALCSIZE: the client area is the whole window.
    RECT windowRect {}, client {};
    GetWindowRect(window.hwnd, &windowRect);
    GetClientRect(window.hwnd, &client);
    // Sizes are compared, not positions: the window rectangle is in screen coordinates, while the
    // client one starts at 0, 0.
    EXPECT_EQ(client.right - client.left, windowRect.right - windowRect.left);
    EXPECT_EQ(client.bottom - client.top, windowRect.bottom - windowRect.top);

    // WM_NCHITTEST over the real window (640 x 400 client pixels).
    g_layout.drag = FrameBox { 80, 0, 500, 32 };
    // One button fills the bar from 500 to the right side, so x = 600 is client where the layout
    // set at creation would give caption.
    g_layout.buttons = { FrameBox { 500, 0, 640, 32 } };
    EXPECT_EQ(window.hitAt(300, 16), HTCAPTION);
    EXPECT_EQ(window.hitAt(600, 16), HTCLIENT);
    EXPECT_EQ(window.hitAt(300, 200), HTCLIENT);
    EXPECT_EQ(window.hitAt(0, 200), HTLEFT);
    // g_layout still says 1440 x 900, so this is a corner only because the size is taken from the
    // real window.
    EXPECT_EQ(window.hitAt(639, 399), HTBOTTOMRIGHT);
    EXPECT_EQ(window.hitAt(300, 1), HTTOP);
}

TEST(WindowFrame, MaximisedRealWindowHasNoResizeZones)
{
    RealWindow window;
    ASSERT_TRUE(window.hwnd);
    ShowWindow(window.hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window.hwnd));
    RECT windowRect {}, client {};
    GetWindowRect(window.hwnd, &windowRect);
    GetClientRect(window.hwnd, &client);
    // The client area's top-left corner, moved to screen coordinates, can be compared with the
    // window rectangle directly.
    POINT origin { 0, 0 };
    ClientToScreen(window.hwnd, &origin);
    // The frame that hangs off the monitor is cut away, and no caption.
    const int overhang = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    EXPECT_EQ(origin.y - windowRect.top, overhang);
    // The same amount is cut at the top and at the bottom, hence twice the overhang. A caption
    // left in place would make the difference larger.
    EXPECT_EQ(windowRect.bottom - windowRect.top - (client.bottom - client.top), 2 * overhang);

    g_layout.drag = FrameBox { 80, 0, 300, 32 };
    g_layout.buttons = {};
    // g_layout.maximized is still false here, so the missing zones must come from the window's own
    // state: row 0 would otherwise be the top edge and column 0 the left one.
    EXPECT_EQ(window.hitAt(200, 0), HTCAPTION);
    EXPECT_EQ(window.hitAt(0, 200), HTCLIENT);
}

TEST(WindowFrame, BorderSetterReachesTheCompositor)
{
    RealWindow window;
    // Bound from dwmapi; the compositor may still refuse the attribute on
    // an older system, but the call is made.
    EXPECT_NE(setDwmWindowDword(reinterpret_cast<std::uintptr_t>(window.hwnd), 34, 0x00211B18), kDwmUnavailable);
}

#endif
