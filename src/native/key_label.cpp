#include "native/key_label.h"

#include <array>
#include <utility>

namespace quorvalis::native {

namespace {

std::string lowerAscii(std::uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return std::string(1, static_cast<char>(c));
}

std::string functionKey(std::uint32_t number)
{
    return "f" + std::to_string(number);
}

} // namespace

std::string keyLabelForKeysym(std::uint32_t keysym)
{
    if (keysym >= 0x20 && keysym <= 0x7e)
        return lowerAscii(keysym);
    // F1 to F35.
    if (keysym >= 0xffbe && keysym <= 0xffe0)
        return functionKey(keysym - 0xffbe + 1);
    // The keypad's digits are keys of their own: they get names the hotkey
    // table does not take, never the main row's digit.
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return "numpad" + std::to_string(keysym - 0xffb0);
    static constexpr std::array<std::pair<std::uint32_t, const char *>, 27> kNamed { {
        { 0xff0d, "enter" },
        { 0xff8d, "numpadenter" },
        { 0xff1b, "escape" },
        { 0xff09, "tab" },
        { 0xfe20, "tab" }, // ISO_Left_Tab, what Shift+Tab gives
        { 0xff08, "backspace" },
        { 0xffff, "delete" },
        { 0xff63, "insert" },
        { 0xff50, "home" },
        { 0xff57, "end" },
        { 0xff55, "pageup" },
        { 0xff56, "pagedown" },
        { 0xff52, "arrowup" },
        { 0xff54, "arrowdown" },
        { 0xff51, "arrowleft" },
        { 0xff53, "arrowright" },
        { 0xffe3, "ctrl" },
        { 0xffe4, "ctrl" },
        { 0xffe1, "shift" },
        { 0xffe2, "shift" },
        { 0xffe9, "alt" },
        { 0xffea, "alt" },
        { 0xffe7, "meta" },
        { 0xffe8, "meta" },
        { 0xffeb, "meta" }, // Super_L
        { 0xffec, "meta" }, // Super_R
        { 0xff13, "pause" },
    } };
    for (const auto &[sym, name] : kNamed) {
        if (sym == keysym)
            return name;
    }
    // Other keypad keys (column 0 of a keypad digit is its NumLock-off
    // meaning, KP_End and the like).
    if (keysym >= 0xff80 && keysym <= 0xffbd)
        return "numpad";
    return {};
}

std::uint32_t unshiftedKeysym(
    std::span<const std::uint32_t> keysyms, int perCode, std::uint32_t minKeycode, std::uint32_t keycode)
{
    if (perCode <= 0 || keycode < minKeycode)
        return 0;
    const std::size_t index = std::size_t(keycode - minKeycode) * std::size_t(perCode);
    return index < keysyms.size() ? keysyms[index] : 0;
}

std::string keyLabelForVirtualKey(std::uint32_t virtualKey, std::uint32_t layoutChar)
{
    // VK_F1 to VK_F24.
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return functionKey(virtualKey - 0x70 + 1);
    // VK_NUMPAD0 to VK_NUMPAD9.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return "numpad" + std::to_string(virtualKey - 0x60);
    static constexpr std::array<std::pair<std::uint32_t, const char *>, 22> kNamed { {
        { 0x0d, "enter" },
        { 0x1b, "escape" },
        { 0x09, "tab" },
        { 0x08, "backspace" },
        { 0x2e, "delete" },
        { 0x2d, "insert" },
        { 0x24, "home" },
        { 0x23, "end" },
        { 0x21, "pageup" },
        { 0x22, "pagedown" },
        { 0x26, "arrowup" },
        { 0x28, "arrowdown" },
        { 0x25, "arrowleft" },
        { 0x27, "arrowright" },
        { 0x11, "ctrl" },
        { 0xa2, "ctrl" },
        { 0xa3, "ctrl" },
        { 0x10, "shift" },
        { 0x12, "alt" },
        { 0x5b, "meta" }, // VK_LWIN
        { 0x5c, "meta" }, // VK_RWIN
        { 0x13, "pause" },
    } };
    for (const auto &[vk, name] : kNamed) {
        if (vk == virtualKey)
            return name;
    }
    // Layout keys: what the key types unshifted (MAPVK_VK_TO_CHAR gives
    // letters in upper case, and flags dead keys in the top bit).
    const std::uint32_t c = layoutChar & 0x7fffffffu;
    if (c >= 0x20 && c <= 0x7e)
        return lowerAscii(c);
    return {};
}

} // namespace quorvalis::native
