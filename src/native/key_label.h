#pragma once

// The printable name of the key a key event came from, as the role hotkeys
// store it: the key's unshifted meaning, lower case ("1" for Shift+1, "f5",
// "enter", "meta" for the Super/Windows key). The keyboard layout decides it,
// so each platform reads its own tables; the pure parts below are shared.

#include <cstdint>
#include <span>
#include <string>

namespace quorvalis::native {

// X11: the name of a keysym; empty for a keysym without one. Printable
// ASCII gives itself (lower case), so the space bar gives " ".
std::string keyLabelForKeysym(std::uint32_t keysym);

// X11: column 0 (the unshifted keysym) of `keycode` in a core keyboard
// mapping that starts at `minKeycode` with `perCode` keysyms per keycode;
// 0 when the keycode is outside the table.
std::uint32_t unshiftedKeysym(
    std::span<const std::uint32_t> keysyms, int perCode, std::uint32_t minKeycode, std::uint32_t keycode);

// Windows: the name of a virtual key, where `layoutChar` is what the layout
// gives the key unshifted (MapVirtualKeyW's MAPVK_VK_TO_CHAR, 0 for none).
std::string keyLabelForVirtualKey(std::uint32_t virtualKey, std::uint32_t layoutChar);

// The platform's answer for one key event: X11 reads the keycode (the
// event's native scan code) through `x11Connection` (an xcb_connection_t*);
// Windows reads the virtual key. Empty when the platform cannot tell.
std::string nativeKeyLabel(void *x11Connection, std::uint32_t nativeScanCode, std::uint32_t nativeVirtualKey);

} // namespace quorvalis::native
