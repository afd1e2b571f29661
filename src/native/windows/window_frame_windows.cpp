/*
 * Gives a window without a visible caption the sizing, shadow and hit testing of a normal one.
 * restoreSizingFrame() puts the styles back and asks Windows to recompute the frame; the resulting
 * WM_NCCALCSIZE is to be answered by handleFrameMessage(), which hides that frame again.
 * handleNativeFrameMessage() filters a raw MSG down to one window first. The compositor functions
 * come through dwm() and may be missing.
 */
#include "native/native_binding.h"
#include "native/window_frame.h"

#include <windows.h>

// After windows.h, which declares what it uses.
#include <uxtheme.h>

namespace quorvalis::native {

namespace {

struct DwmTable
{
    HRESULT(WINAPI *setWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = nullptr;
    HRESULT(WINAPI *extendFrameIntoClientArea)(HWND, const void *) = nullptr;
};

const DwmTable *dwm()
{
    static LazyNativeBinding<DwmTable> binding("dwmapi.dll", [](const NativeLookup &lookup) {
        DwmTable table;
        table.setWindowAttribute = exportAs<decltype(table.setWindowAttribute)>(lookup("DwmSetWindowAttribute"));
        // This export is fetched as optional, so callers test the pointer they need and not just
        // the table.
        table.extendFrameIntoClientArea = exportAs<decltype(table.extendFrameIntoClientArea)>(
            optionalExport(lookup, "DwmExtendFrameIntoClientArea"));
        return std::optional<DwmTable>(table);
    });
    return binding.value();
}

HWND toHwnd(std::uintptr_t window)
{
    return reinterpret_cast<HWND>(window);
}

// The frame a maximised window hangs off the monitor with, on each side.
POINT maximisedOverhang(HWND hwnd)
{
    // The padding is a separate metric on top of the frame: with a frame of 4 and a padding of 4,
    // the window reaches 8 pixels past the monitor on that side.
    const int padding = GetSystemMetrics(SM_CXPADDEDBORDER);
    (void)hwnd;
    return POINT { GetSystemMetrics(SM_CXFRAME) + padding, GetSystemMetrics(SM_CYFRAME) + padding };
}

} // namespace

long setDwmWindowDword(std::uintptr_t window, std::uint32_t attribute, std::uint32_t value)
{
    const DwmTable *table = dwm();
    if (!table || !table->setWindowAttribute)
        return kDwmUnavailable;
    // The call reads the value during the call only; a local is enough.
    const DWORD data = value;
    return static_cast<long>(table->setWindowAttribute(toHwnd(window), attribute, &data, sizeof(data)));
}

void restoreSizingFrame(std::uintptr_t window)
{
    HWND hwnd = toHwnd(window);
    if (!IsWindow(hwnd))
        return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    SetWindowLongPtrW(
        hwnd, GWL_STYLE, style | WS_THICKFRAME | WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU);
    if (const DwmTable *table = dwm(); table && table->extendFrameIntoClientArea) {
        // One pixel of frame inside the client area makes the compositor
        // draw the window's shadow.
        const MARGINS margins { 0, 0, 1, 0 };
        table->extendFrameIntoClientArea(hwnd, &margins);
    }
    // A style change alone leaves the cached frame in place; SWP_FRAMECHANGED makes Windows send
    // WM_NCCALCSIZE, while the other flags keep position, size, order and activation.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool handleFrameMessage(std::uintptr_t window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
    const FrameLayout &layout, std::intptr_t *result)
{
    HWND hwnd = toHwnd(window);
    if (message == WM_NCCALCSIZE && wParam) {
        // The proposed window rectangle becomes the client rectangle: no
        // caption, no visible frame; the sizing frame stays in the style.
        auto *params = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam);
        if (IsZoomed(hwnd)) {
            // Without this inset a maximised client area would be cut off at the monitor's edges.
            const POINT overhang = maximisedOverhang(hwnd);
            params->rgrc[0].left += overhang.x;
            params->rgrc[0].right -= overhang.x;
            params->rgrc[0].top += overhang.y;
            params->rgrc[0].bottom -= overhang.y;
        }
        *result = 0;
        return true;
    }
    if (message == WM_NCHITTEST) {
        // Screen coordinates are signed: on a monitor left of the primary one the low word 0xFFF6
        // means -10, and without the cast to short it would read 65526.
        POINT point { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        if (!ScreenToClient(hwnd, &point))
            return false;
        RECT client {};
        GetClientRect(hwnd, &client);
        // The caller's size and maximised flag are replaced by the window's live ones; the other
        // layout fields pass through.
        FrameLayout current = layout;
        current.width = client.right - client.left;
        current.height = client.bottom - client.top;
        current.maximized = IsZoomed(hwnd) != FALSE;
        *result = hitTestCode(frameHitTest(current, point.x, point.y));
        return true;
    }
    return false;
}

bool handleNativeFrameMessage(
    const void *message, std::uintptr_t window, const FrameLayout &layout, std::intptr_t *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (!msg || reinterpret_cast<std::uintptr_t>(msg->hwnd) != window)
        return false;
    return handleFrameMessage(window, msg->message, msg->wParam, msg->lParam, layout, result);
}

} // namespace quorvalis::native
