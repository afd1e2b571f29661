#pragma once

// The root window's wiring: the one foreground rule (focus, lifecycle and
// tickers) that animations, polling and hibernation read, the window's
// first size, and its border.

#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace quorvalis {

class AppLifecycle;
class Clock;
class QtWindowChannel;
class QtWindowFocusSource;
class TickersEnabled;
class WindowBorder;
class WindowFocusNotifier;
class WindowForegroundChannel;

struct WindowWiring
{
    WindowWiring();
    WindowWiring(WindowWiring &&) noexcept;
    WindowWiring &operator=(WindowWiring &&) noexcept;
    // The owner clears the platform instances wireWindow installs before
    // this goes.
    ~WindowWiring();

    QPointer<QQuickWindow> window;
    std::unique_ptr<QtWindowChannel> channel;
    std::unique_ptr<WindowForegroundChannel> foreground;
    std::unique_ptr<QtWindowFocusSource> focusSource;
    std::unique_ptr<WindowFocusNotifier> focus;
    std::unique_ptr<TickersEnabled> tickers;
    // Made by attachWindowBorder.
    std::unique_ptr<WindowBorder> border;
};

// The focus and ticker services over `window`, fed to the motion kit and
// the design scale; then the first size and the show, unless the window
// already shows.
WindowWiring wireWindow(QQuickWindow &window, AppLifecycle &lifecycle, Clock &clock);

// The border follows the window's activation and state from here on.
WindowBorder &attachWindowBorder(WindowWiring &wiring);

} // namespace quorvalis
