#pragma once

// System-wide key combinations that reach this application while another
// program (the game) has the focus. Each platform grabs them its own way; a
// combination that another program already holds is a failure, never a
// silent steal.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvalis::native {

enum HotkeyModifier : std::uint32_t {
    kHotkeyControl = 1u << 0,
    kHotkeyShift = 1u << 1,
    kHotkeyAlt = 1u << 2,
    kHotkeyMeta = 1u << 3,
};

struct HotkeyRequest
{
    int id = 0;
    // The key as an X11 keysym and as a Windows virtual-key code; each
    // platform reads its own.
    std::uint32_t x11Keysym = 0;
    std::uint32_t windowsVirtualKey = 0;
    std::uint32_t modifiers = 0; // HotkeyModifier bits
};

class GlobalHotkeys
{
public:
    using Pressed = std::function<void(int id)>;

    virtual ~GlobalHotkeys() = default;
    // False without a display server that takes global grabs.
    virtual bool isAvailable() const = 0;
    // None on success, else why it failed (another program holds it, say).
    virtual std::optional<std::string> registerHotkey(const HotkeyRequest &request) = 0;
    virtual void unregisterAll() = 0;
    // X11: the caller passes every event of its connection; true when it was
    // one of ours. Windows: WM_HOTKEY reaches the hidden window through the
    // thread's message loop, so this answers false.
    virtual bool handleNativeEvent(const void *event) = 0;

    void setPressedHandler(Pressed pressed) { m_pressed = std::move(pressed); }

protected:
    void firePressed(int id) const
    {
        if (m_pressed)
            m_pressed(id);
    }

private:
    Pressed m_pressed;
};

// X11: grabs on `rootWindow` (0: the first screen's root) of `connection`
// (an xcb_connection_t*).
// Windows: RegisterHotKey on a message-only window (both arguments unused).
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys(void *connection, std::uint32_t rootWindow);

} // namespace quorvalis::native
