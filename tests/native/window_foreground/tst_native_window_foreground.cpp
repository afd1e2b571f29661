/*
 * Checks how a program name is cut from a path, and how windows are brought forward, shown quietly
 * and flagged for attention. The path table and the refusals for a missing window run on both
 * systems; the rest needs real windows and runs on Windows alone. There a test creates its
 * windows, shows them, requests the foreground and drains the message queue before it looks at the
 * result.
 */
#include "native/window_foreground.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quorvalis::native;

TEST(WindowForeground, ImageBaseName)
{
    // Both separators count on both systems, and the last of either kind decides, so a mixed path
    // ending in win64\dota2.exe gives dota2.exe. A path that ends in a separator has an empty
    // name.
    const struct
    {
        std::string_view path;
        std::string_view name;
    } rows[] = {
        { "C:\\Windows\\explorer.exe", "explorer.exe" },
        { "/usr/games/dota 2/dota2", "dota2" },
        { "D:/Steam\\steamapps/common/dota 2 beta/game/bin/win64\\dota2.exe", "dota2.exe" },
        { "dota2.exe", "dota2.exe" },
        { "C:\\folder\\", "" },
        { "", "" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(imageBaseName(row.path), row.name) << row.path;
}

TEST(WindowForeground, NoWindowIsRefused)
{
    // An id of 0 means no window.
    EXPECT_FALSE(setDemandsAttention(nullptr, 0, true));
    EXPECT_FALSE(requestForeground(nullptr, 0));
    EXPECT_FALSE(showWithoutActivating(nullptr, 0));
}

#ifndef _WIN32
TEST(WindowForeground, NoDisplayTellsNothing)
{
    EXPECT_FALSE(foregroundWindow(nullptr).has_value());
}
#else

namespace {

struct TopWindow
{
    HWND hwnd = nullptr;

    explicit TopWindow(const wchar_t *title)
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvalisForegroundTest";
        // The result is not checked: a second window in the same process registers the same name
        // again, which fails but leaves the class usable.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
            wc.hInstance, nullptr);
    }
    ~TopWindow() { DestroyWindow(hwnd); }
    std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(hwnd); }
};

// Wine's X11 driver activates a window it maps when no window manager runs
// (the Wine run's bare Xvfb); Windows itself leaves the foreground alone.
bool underWine()
{
    // GetModuleHandleW takes no reference, so there is nothing to release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void pump()
{
    MSG msg;
    // PeekMessageW does not wait, so the loop ends as soon as the queue is empty.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

TEST(WindowForeground, OwnWindowInFrontNamesThisProcess)
{
    TopWindow window(L"front");
    ASSERT_TRUE(window.hwnd);
    ShowWindow(window.hwnd, SW_SHOWNORMAL);
    EXPECT_TRUE(requestForeground(nullptr, window.id()));
    pump();
    const auto foreground = foregroundWindow(nullptr);
    ASSERT_TRUE(foreground.has_value());
    EXPECT_EQ(foreground->kind, ForegroundKind::application);
    EXPECT_EQ(foreground->pid, GetCurrentProcessId());
    ASSERT_TRUE(foreground->exe.has_value());
    // Tied to the name of the test executable; renaming the target means changing this too.
    EXPECT_EQ(*foreground->exe, "tst_native_window_foreground.exe");
}

TEST(WindowForeground, ShownWithoutActivatingLeavesTheForeground)
{
    TopWindow front(L"front");
    TopWindow back(L"back");
    ASSERT_TRUE(front.hwnd && back.hwnd);
    // SW_SHOWMINIMIZED activates the window it minimises, so back goes first and front takes the
    // foreground afterwards.
    ShowWindow(back.hwnd, SW_SHOWMINIMIZED);
    ShowWindow(front.hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(requestForeground(nullptr, front.id()));
    pump();
    // Without this starting point the later comparison would prove nothing.
    ASSERT_EQ(GetForegroundWindow(), front.hwnd);

    EXPECT_TRUE(showWithoutActivating(nullptr, back.id()));
    pump();
    EXPECT_FALSE(IsIconic(back.hwnd));
    EXPECT_TRUE(IsWindowVisible(back.hwnd));
    if (!underWine())
        EXPECT_EQ(GetForegroundWindow(), front.hwnd);
    EXPECT_TRUE(setDemandsAttention(nullptr, back.id(), true));
    // Turns the request off again and checks that clearing succeeds as well.
    EXPECT_TRUE(setDemandsAttention(nullptr, back.id(), false));
}
#endif
