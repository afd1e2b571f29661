#pragma once

// The foreground as the desktop reports it, and the few calls that let the
// application's window come back without taking the focus from another
// program: show it inactive, make its taskbar entry ask for attention, and
// ask for the foreground when nobody else holds it.
//
// `connection` is the X11 connection (an xcb_connection_t*) and is unused on
// Windows; `window` is the X11 window id or the HWND.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalis::native {

enum class ForegroundKind {
    // Nothing holds the foreground.
    none,
    // The desktop, a dock or the taskbar (X11: window types desktop and dock;
    // Windows reports the shell's own process instead).
    desktop,
    application,
};

struct ForegroundWindow
{
    ForegroundKind kind = ForegroundKind::none;
    // 0 when the window does not tell.
    std::uint32_t pid = 0;
    // The executable's file name without its folder ("dota2.exe").
    std::optional<std::string> exe;
};

// None when the desktop cannot be asked (no display, a broken connection).
std::optional<ForegroundWindow> foregroundWindow(void *connection);

// Windows: ShowWindow with SW_SHOWNOACTIVATE. X11: false, as the toolkit
// shows a window that does not take the focus itself.
bool showWithoutActivating(void *connection, std::uintptr_t window);

// Windows: FlashWindowEx until the window comes to the foreground, or
// FLASHW_STOP. X11: _NET_WM_STATE_DEMANDS_ATTENTION added or removed.
bool setDemandsAttention(void *connection, std::uintptr_t window, bool on);

// Windows: SetForegroundWindow. X11: _NET_ACTIVE_WINDOW as a pager asks it,
// which window managers honour without their focus-stealing checks.
bool requestForeground(void *connection, std::uintptr_t window);

// The last path component, after '/' or '\\'.
std::string_view imageBaseName(std::string_view path);

} // namespace quorvalis::native
