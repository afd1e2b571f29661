#include "native/key_label.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace quorvalis::native {

std::string nativeKeyLabel(void *x11Connection, std::uint32_t nativeScanCode, std::uint32_t)
{
    auto *connection = static_cast<xcb_connection_t *>(x11Connection);
    if (!connection || xcb_connection_has_error(connection) || nativeScanCode == 0 || nativeScanCode > 255)
        return {};
    // The X keycode's own row of the keyboard mapping, the one the global
    // grabs read: its column 0 is the key without Shift.
    const auto keycode = static_cast<xcb_keycode_t>(nativeScanCode);
    xcb_get_keyboard_mapping_reply_t *reply
        = xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
    if (!reply)
        return {};
    const std::span<const std::uint32_t> keysyms(
        xcb_get_keyboard_mapping_keysyms(reply), std::size_t(xcb_get_keyboard_mapping_keysyms_length(reply)));
    const std::uint32_t keysym = unshiftedKeysym(keysyms, reply->keysyms_per_keycode, keycode, keycode);
    std::free(reply);
    return keysym ? keyLabelForKeysym(keysym) : std::string();
}

} // namespace quorvalis::native
