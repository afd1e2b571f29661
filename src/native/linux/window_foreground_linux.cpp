/*
 * Finds out which window is in front and asks the window manager for changes, over an X connection
 * that the caller owns and that is not closed here. A query goes from the root window's property
 * to the window, then to its type, pid and executable name, each step waiting for the server's
 * reply. Changes are requests sent as client messages to the root window, so success means they
 * were delivered, not carried out. The connection arrives as an untyped pointer and passes through
 * usable() before it is used.
 */
#include "native/linux/proc_stat.h"
#include "native/window_foreground.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The EWMH view of the desktop: the root window's _NET_ACTIVE_WINDOW, each
// client's _NET_WM_PID and _NET_WM_WINDOW_TYPE, and the client messages a
// window manager acts on for another client.

namespace quorvalis::native {

namespace {

// xcb allocates replies and errors with malloc and leaves them to the caller, so they need free,
// not delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection that has failed stays failed in xcb, so it is treated like a null one.
xcb_connection_t *usable(void *connection)
{
    auto *c = static_cast<xcb_connection_t *>(connection);
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// The 0 lets the server create a name it does not know yet, so NONE means that the request itself
// failed.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t firstRoot(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The 32-bit values of a property, at most `limit` of them; none when the
// property is missing or of another type.
std::optional<std::vector<std::uint32_t>> cardinals(
    xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t limit)
{
    // The limit counts 32-bit units, as the protocol does: 16 asks for at most 64 bytes.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, limit), nullptr));
    // A missing property still brings a reply, with type NONE, so a non-null reply alone proves
    // nothing.
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    // The length is in bytes, so 64 give 16 values. It can be 0, which makes a present but empty
    // vector; callers test for that before front().
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // Copied, because the values lie inside the reply, which is freed on return.
    return std::vector<std::uint32_t>(values, values + count);
}

bool sendToRoot(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5])
{
    const xcb_window_t root = firstRoot(c);
    if (root == XCB_WINDOW_NONE || type == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // A window manager selects these two masks on the root window, so the event reaches it
    // although it concerns another client's window.
    const xcb_void_cookie_t cookie
        = xcb_send_event_checked(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
    // Flushes the request and waits for the server's verdict, so no separate flush is needed; null
    // means no error.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

// EWMH source indications.
constexpr std::uint32_t kSourceApplication = 1;
// EWMH treats a pager's request as a direct action of the user, which a window manager may grant
// where it would hold back an application's own.
constexpr std::uint32_t kSourcePager = 2;
// Actions for the first word of a _NET_WM_STATE message, not source indications.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;

} // namespace

// Empty means that the foreground cannot be told; an answer left at its defaults means that no
// window holds it.
std::optional<ForegroundWindow> foregroundWindow(void *connection)
{
    xcb_connection_t *c = usable(connection);
    if (!c)
        return std::nullopt;
    const xcb_window_t root = firstRoot(c);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (root == XCB_WINDOW_NONE || active == XCB_ATOM_NONE)
        return std::nullopt;
    const auto activeWindow = cardinals(c, root, active, XCB_ATOM_WINDOW, 1);
    // A window manager without EWMH support says nothing about the foreground.
    if (!activeWindow)
        return std::nullopt;
    ForegroundWindow answer;
    if (activeWindow->empty() || activeWindow->front() == XCB_WINDOW_NONE)
        return answer;
    const xcb_window_t window = activeWindow->front();
    // Some window managers leave the property naming a window that has gone
    // (the game has quit and nothing took the focus): nobody holds it then.
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A window that is gone draws a BadWindow error, which arrives here as a null reply.
    if (!attributes)
        return answer;
    if (const auto types = cardinals(c, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 16)) {
        const xcb_atom_t desktop = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
        const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        // A window may list several types in order of preference; desktop or dock anywhere among
        // them decides. Without the property it counts as an application.
        for (const std::uint32_t type : *types) {
            if (type == desktop || type == dock) {
                answer.kind = ForegroundKind::desktop;
                return answer;
            }
        }
    }
    answer.kind = ForegroundKind::application;
    // Clients set this property themselves and may leave it out. The kind then stays application,
    // with pid and exe not filled in.
    if (const auto pid = cardinals(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1); pid && !pid->empty()) {
        answer.pid = pid->front();
        const std::string name = linux_detail::processImageName(pid_t(answer.pid));
        if (!name.empty())
            answer.exe = name;
    }
    return answer;
}

// Neither argument is used and nothing is shown; false tells the caller so.
bool showWithoutActivating(void *, std::uintptr_t)
{
    return false;
}

bool setDemandsAttention(void *connection, std::uintptr_t window, bool on)
{
    xcb_connection_t *c = usable(connection);
    if (!c || window == 0)
        return false;
    // Action, first state, second state (none), source, unused. If the atom of the message type
    // cannot be had, sendToRoot refuses to send.
    const std::uint32_t data[5]
        = { on ? kStateAdd : kStateRemove, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION"), 0, kSourceApplication, 0 };
    return sendToRoot(c, xcb_window_t(window), atom(c, "_NET_WM_STATE"), data);
}

bool requestForeground(void *connection, std::uintptr_t window)
{
    xcb_connection_t *c = usable(connection);
    if (!c || window == 0)
        return false;
    // Source, timestamp and the requester's own active window, of which none is named.
    const std::uint32_t data[5] = { kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0 };
    return sendToRoot(c, xcb_window_t(window), atom(c, "_NET_ACTIVE_WINDOW"), data);
}

} // namespace quorvalis::native
