#pragma once

// The game's wiring: the monitor that notices the game running, the window
// that steps aside during a match, the in-game hotkeys and the launcher.

#include <memory>

class QQuickWindow;

namespace quorvalis {

class GameLauncher;
class GameMonitor;
class HibernationService;
class HotkeyManagerService;
class QtHibernationWindow;
class WindowFocusNotifier;
class WindowFocusSource;
class WindowForegroundChannel;
struct StartupParts;

// What the window's wiring made; read, not owned.
struct GameWindowParts
{
    QQuickWindow *window = nullptr;
    WindowForegroundChannel *foreground = nullptr;
    WindowFocusNotifier *focus = nullptr;
    WindowFocusSource *focusSource = nullptr;
};

struct GameWiring
{
    GameWiring();
    GameWiring(GameWiring &&) noexcept;
    GameWiring &operator=(GameWiring &&) noexcept;
    ~GameWiring();

    // Polls from the wiring on: the webhook gate, the launch and the
    // hibernation read it, so it goes first and is gone last.
    std::unique_ptr<GameMonitor> monitor;
    std::shared_ptr<GameLauncher> launcher;
    std::unique_ptr<HotkeyManagerService> hotkeys;
    // Drives the window and reads the monitor, the focus and the lifecycle.
    std::unique_ptr<QtHibernationWindow> hibernationWindow;
    std::unique_ptr<HibernationService> hibernation;
};

// Also makes every quit (window close, either updater's end) release the
// hotkeys and hide the window.
GameWiring wireGame(const StartupParts &parts, const GameWindowParts &window);

} // namespace quorvalis
