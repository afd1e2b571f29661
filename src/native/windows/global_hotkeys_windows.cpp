/*
 * Registers system-wide hotkeys against a message-only window and passes each press on as the id
 * it was registered with. The thread's message loop hands WM_HOTKEY to windowProc, which finds the
 * object through the window's user data and calls firePressed. Windows ties the window and its
 * hotkeys to the creating thread, so construction, registration, removal and destruction belong on
 * one thread, and that thread must run a message loop.
 */
#include "native/global_hotkeys.h"

#include <windows.h>

#include <string>
#include <vector>

namespace quorvalis::native {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorvalisGlobalHotkeys";

class WindowsGlobalHotkeys final : public GlobalHotkeys
{
public:
    WindowsGlobalHotkeys()
    {
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &WindowsGlobalHotkeys::windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass); // fails harmlessly when already registered
        // A message-only window: never shown, never in the task bar, but it
        // receives WM_HOTKEY through the thread's message loop.
        m_window = CreateWindowExW(
            0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
        // windowProc gets only a window handle, so the object's address travels with the window.
        // The object must therefore stay in place while the window lives.
        if (m_window)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~WindowsGlobalHotkeys() override
    {
        // Done before the window goes, since UnregisterHotKey needs its handle.
        unregisterAll();
        if (m_window)
            DestroyWindow(m_window);
    }

    bool isAvailable() const override { return m_window != nullptr; }

    // Returns nullopt on success, otherwise the reason as text.
    std::optional<std::string> registerHotkey(const HotkeyRequest &request) override
    {
        if (!m_window)
            return "no hotkey window";
        // MOD_NOREPEAT makes holding the keys down a single press. Control with Shift, for
        // instance, gives 0x4000 | 0x2 | 0x4 = 0x4006.
        UINT modifiers = MOD_NOREPEAT;
        if (request.modifiers & kHotkeyControl)
            modifiers |= MOD_CONTROL;
        if (request.modifiers & kHotkeyShift)
            modifiers |= MOD_SHIFT;
        if (request.modifiers & kHotkeyAlt)
            modifiers |= MOD_ALT;
        if (request.modifiers & kHotkeyMeta)
            modifiers |= MOD_WIN;
        if (!RegisterHotKey(m_window, request.id, modifiers, request.windowsVirtualKey)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HOTKEY_ALREADY_REGISTERED)
                return "another program holds this combination (error 1409)";
            return "RegisterHotKey failed (error " + std::to_string(code) + ")";
        }
        // Only ids that Windows accepted are kept, so unregisterAll releases exactly those.
        m_ids.push_back(request.id);
        return std::nullopt;
    }

    void unregisterAll() override
    {
        for (const int id : m_ids)
            UnregisterHotKey(m_window, id);
        m_ids.clear();
    }

    // WM_HOTKEY is dispatched to the window's own procedure by the thread's
    // message loop; seeing it here as well would fire every press twice.
    bool handleNativeEvent(const void *) override { return false; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_HOTKEY) {
            auto *self = reinterpret_cast<WindowsGlobalHotkeys *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self)
                self->firePressed(static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    std::vector<int> m_ids;
};

} // namespace

std::unique_ptr<GlobalHotkeys> createGlobalHotkeys(void *, std::uint32_t)
{
    return std::make_unique<WindowsGlobalHotkeys>();
}

} // namespace quorvalis::native
