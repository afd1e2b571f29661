/*
 * Provides global hotkeys on X11 by grabbing keys on the root window. Registration finds the
 * keycode for a keysym, grabs it once for each combination of Caps Lock and NumLock, and records
 * the grabs in m_grabs; the event handler compares a key press with that list and fires the
 * matching id. A request succeeds as a whole or leaves no grab behind. The connection is borrowed
 * and must outlive the object, whose destructor still ungrabs through it.
 */
#include "native/global_hotkeys.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace quorvalis::native {

namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;

// One grab as the server holds it; a hotkey owns two or four of these, all with the same id.
struct Grab
{
    int id;
    xcb_keycode_t keycode;
    std::uint16_t modifiers;
};

class X11GlobalHotkeys final : public GlobalHotkeys
{
public:
    X11GlobalHotkeys(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root) { }
    ~X11GlobalHotkeys() override { unregisterAll(); }

    bool isAvailable() const override { return m_connection && m_root && !xcb_connection_has_error(m_connection); }

    std::optional<std::string> registerHotkey(const HotkeyRequest &request) override
    {
        if (!isAvailable())
            return "no X11 display";
        const std::optional<xcb_keycode_t> keycode = keycodeFor(request.x11Keysym);
        if (!keycode)
            return "the key is not on this keyboard";
        const std::uint16_t modifiers = x11Modifiers(request.modifiers);
        // The grab only matches the exact modifier state, so it is repeated
        // with each lock key on.
        const std::uint16_t numLock = numLockMask();
        // With NumLock on Mod2, Control+Shift gives the masks 0x05, 0x07, 0x15 and 0x17; without a
        // NumLock bit, just the first two.
        std::vector<std::uint16_t> variants { 0, XCB_MOD_MASK_LOCK };
        if (numLock != 0)
            variants.insert(variants.end(), { numLock, static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK) });
        std::vector<Grab> made;
        for (const std::uint16_t extra : variants) {
            const auto mask = static_cast<std::uint16_t>(modifiers | extra);
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                m_connection, 1, m_root, mask, *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Waits for the server's answer, so a refusal is known before the next variant is
            // tried. The error is allocated by xcb and must be freed here.
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                const int code = error->error_code;
                std::free(error);
                // Undoes the variants already grabbed, as a hotkey that works in some lock states
                // and not in others would be worse than none.
                for (const Grab &grab : made)
                    xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
                xcb_flush(m_connection);
                return code == XCB_ACCESS ? std::string("another program holds this combination")
                                          : "the X server refused the grab (error " + std::to_string(code) + ")";
            }
            made.push_back({ request.id, *keycode, mask });
        }
        // Recorded after all variants succeeded, so the event handler cannot match a half-made
        // hotkey.
        m_grabs.insert(m_grabs.end(), made.begin(), made.end());
        xcb_flush(m_connection);
        return std::nullopt;
    }

    void unregisterAll() override
    {
        // A broken connection takes no more requests, so the list is just forgotten.
        if (m_grabs.empty() || !isAvailable()) {
            m_grabs.clear();
            return;
        }
        for (const Grab &grab : m_grabs)
            xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
        m_grabs.clear();
        xcb_flush(m_connection);
    }

    bool handleNativeEvent(const void *event) override
    {
        const auto *generic = static_cast<const xcb_generic_event_t *>(event);
        // The top bit of response_type marks events made with SendEvent; masking it leaves the
        // event type.
        if (!generic || (generic->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto *press = static_cast<const xcb_key_press_event_t *>(event);
        // The state also carries the mouse buttons. Without the mask, 0x0105 (button 1 held with
        // Control+Shift) would not match the grab for 0x05.
        const auto state = static_cast<std::uint16_t>(press->state & kModifierBits);
        for (const Grab &grab : m_grabs) {
            if (grab.keycode == press->detail && grab.modifiers == state) {
                firePressed(grab.id);
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::uint16_t kModifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL
        | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

    // Alt is taken as Mod1 and Meta as Mod4 by convention; unlike NumLock, they are not looked up
    // on the server.
    static std::uint16_t x11Modifiers(std::uint32_t modifiers)
    {
        std::uint16_t mask = 0;
        if (modifiers & kHotkeyControl)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & kHotkeyShift)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & kHotkeyAlt)
            mask |= XCB_MOD_MASK_1;
        if (modifiers & kHotkeyMeta)
            mask |= XCB_MOD_MASK_4;
        return mask;
    }

    // Every keycode bound to `keysym` at any level; the first one.
    std::optional<xcb_keycode_t> keycodeFor(std::uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const xcb_keycode_t first = setup->min_keycode;
        // Both ends are included: keycodes 8 to 255 give 248, which fits the request's one-byte
        // count.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, first, static_cast<std::uint8_t>(count)), nullptr);
        if (!reply)
            return std::nullopt;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
        std::optional<xcb_keycode_t> found;
        // The test of perCode keeps an empty mapping from dividing by zero.
        for (int i = 0; i < total && perCode > 0; ++i) {
            if (syms[i] == keysym) {
                // The table is flat, perCode keysyms to a keycode: with first 8 and perCode 7,
                // index 72 belongs to keycode 8 + 10 = 18.
                found = static_cast<xcb_keycode_t>(first + i / perCode);
                break;
            }
        }
        // syms points into the reply, so it is freed after the search.
        std::free(reply);
        return found;
    }

    // The modifier bit the server gives NumLock (usually Mod2), 0 when none.
    std::uint16_t numLockMask()
    {
        const std::optional<xcb_keycode_t> numLock = keycodeFor(kNumLockKeysym);
        if (!numLock)
            return 0;
        xcb_get_modifier_mapping_reply_t *reply
            = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        if (!reply)
            return 0;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        std::uint16_t mask = 0;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int j = 0; j < perModifier; ++j) {
                // The mapping has eight rows of perModifier keycodes, from Shift, Lock and Control
                // to Mod1 through Mod5. A match in row 4 gives 1 << 4, the Mod2 bit.
                if (codes[modifier * perModifier + j] == *numLock) {
                    mask = static_cast<std::uint16_t>(1u << modifier);
                    break;
                }
            }
        }
        std::free(reply);
        return mask;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::vector<Grab> m_grabs;
};

} // namespace

std::unique_ptr<GlobalHotkeys> createGlobalHotkeys(void *connection, std::uint32_t rootWindow)
{
    auto *xcb = static_cast<xcb_connection_t *>(connection);
    // Without a given root window, the first screen's root is used. A null or broken connection
    // still yields an object, which then reports itself unavailable.
    if (xcb && rootWindow == 0 && !xcb_connection_has_error(xcb)) {
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
        if (screens.rem > 0)
            rootWindow = screens.data->root;
    }
    return std::make_unique<X11GlobalHotkeys>(xcb, rootWindow);
}

} // namespace quorvalis::native
