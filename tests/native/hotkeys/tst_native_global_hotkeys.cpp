// The Windows hotkey window: a second registration of a held combination is
// refused with the system's own error, and a key press sent through the
// input queue arrives as a press of the registered id.

#include "native/global_hotkeys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

using namespace quorvalis::native;

namespace {

constexpr std::uint32_t kF9 = 0x78; // VK_F9

void sendCombination(WORD key)
{
    INPUT inputs[6] {};
    const WORD keys[3] = { VK_CONTROL, VK_SHIFT, key };
    for (int i = 0; i < 3; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[5 - i].type = INPUT_KEYBOARD;
        inputs[5 - i].ki.wVk = keys[i];
        inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, inputs, sizeof(INPUT));
}

// Pumps this thread's messages until `done` or two seconds pass.
template<typename Done>
bool pumpUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

TEST(NativeGlobalHotkeys, HeldCombinationIsRefusedWithTheSystemError)
{
    auto first = createGlobalHotkeys(nullptr, 0);
    auto second = createGlobalHotkeys(nullptr, 0);
    ASSERT_TRUE(first->isAvailable());
    const HotkeyRequest request { 3, 0, kF9, kHotkeyControl | kHotkeyShift };
    EXPECT_FALSE(first->registerHotkey(request).has_value());
    const auto refused = second->registerHotkey(request);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("1409"), std::string::npos) << *refused;
    first->unregisterAll();
    EXPECT_FALSE(second->registerHotkey(request).has_value());
}

TEST(NativeGlobalHotkeys, SentInputArrivesAsThePress)
{
    auto hotkeys = createGlobalHotkeys(nullptr, 0);
    int pressed = 0;
    hotkeys->setPressedHandler([&pressed](int id) { pressed = id; });
    ASSERT_FALSE(hotkeys->registerHotkey({ 4, 0, kF9, kHotkeyControl | kHotkeyShift }).has_value());
    sendCombination(kF9);
    EXPECT_TRUE(pumpUntil([&] { return pressed != 0; }));
    EXPECT_EQ(pressed, 4);
    pressed = 0;
    hotkeys->unregisterAll();
    sendCombination(kF9);
    pumpUntil([] { return false; });
    EXPECT_EQ(pressed, 0);
}
