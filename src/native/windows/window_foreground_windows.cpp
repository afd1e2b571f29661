/*
 * Reads which application is in the foreground and shows, flashes or raises a window given as an
 * integer. The three functions that take a window check IsWindow() first and answer false for a
 * handle that names none. The unnamed pointer parameter is unused.
 */
#include "native/text_encoding.h"
#include "native/window_foreground.h"

#include <windows.h>

#include <iterator>

namespace quorvalis::native {

namespace {

HWND handleOf(std::uintptr_t window)
{
    return reinterpret_cast<HWND>(window);
}

// The image's file name, or none when the process cannot be opened (a
// process of a higher integrity level, say).
std::optional<std::string> imageOf(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::nullopt;
    wchar_t path[MAX_PATH * 4];
    DWORD size = DWORD(std::size(path));
    // size goes in as the buffer's capacity of 1040 characters and comes back as the path's length
    // without the terminator; a longer path fails the call and gives no name.
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok || size == 0)
        return std::nullopt;
    const std::string utf8 = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(path), size));
    return std::string(imageBaseName(utf8));
}

} // namespace

std::optional<ForegroundWindow> foregroundWindow(void *)
{
    ForegroundWindow answer;
    const HWND window = GetForegroundWindow();
    // No foreground window is still an answer: the default ForegroundWindow, not an empty
    // optional.
    if (!window)
        return answer;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    answer.kind = ForegroundKind::application;
    answer.pid = pid;
    if (pid != 0)
        answer.exe = imageOf(pid);
    return answer;
}

bool showWithoutActivating(void *, std::uintptr_t window)
{
    if (!IsWindow(handleOf(window)))
        return false;
    ShowWindow(handleOf(window), SW_SHOWNOACTIVATE);
    return true;
}

bool setDemandsAttention(void *, std::uintptr_t window, bool on)
{
    if (!IsWindow(handleOf(window)))
        return false;
    FLASHWINFO info {};
    info.cbSize = sizeof(info);
    info.hwnd = handleOf(window);
    // Caption and taskbar button until the window comes to the foreground.
    info.dwFlags = on ? (FLASHW_ALL | FLASHW_TIMERNOFG) : FLASHW_STOP;
    info.uCount = 0;
    info.dwTimeout = 0;
    FlashWindowEx(&info);
    return true;
}

bool requestForeground(void *, std::uintptr_t window)
{
    // Windows may refuse the switch for a live window, and that also answers false.
    return IsWindow(handleOf(window)) && SetForegroundWindow(handleOf(window)) != FALSE;
}

} // namespace quorvalis::native
