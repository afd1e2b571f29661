/*
 * Builds the focus and ticker services for the root window, connects them to the motion kit and
 * the design scale, then sizes and shows the window. wireWindow makes the services in dependency
 * order, since later ones take pointers or references to earlier ones. Signals then carry changes
 * on: lifecycle and focus into the motion foreground, the ticker switch into the motion kit, the
 * window size into AppScale. The show itself waits for the event loop. attachWindowBorder is a
 * separate step on the finished wiring.
 */
#include "startup/window_wiring.h"

#include "core/services/ui_scale/ui_scale.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "core/services/window_frame/first_window_size.h"
#include "core/services/window_frame/window_border.h"
#include "core/theme/app_scale.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/reduced_motion_watcher.h"
#include "runner/monitor_query.h"
#include "runner/qt_window_channel.h"
#include "runner/qt_window_focus_source.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace quorvalis {

namespace {

void centre(QWindow &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // In a free area of 1920x1040 at the origin, QRect's centre is (959, 519), so a 1280x720
    // window goes to (319, 159).
    window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

// The motion kit follows the one foreground rule and the ticker switch; the
// design factors follow the window's design-base size.
void feedMotionAndScale(
    QQuickWindow &window, AppLifecycle &lifecycle, WindowFocusNotifier &focus, TickersEnabled &tickers)
{
    MotionEnvironment &motion = MotionEnvironment::instance();
    auto foreground = [&motion, &focus, &lifecycle] {
        motion.setForeground(lifecycleIsForeground(lifecycle.state(), focus.value()));
    };
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &motion, foreground);
    QObject::connect(&focus, &WindowFocusNotifier::valueChanged, &motion, foreground);
    // The signals report later changes; this call supplies the starting value.
    foreground();
    // The desktop's disable-animations setting, read now and on focus regain.
    auto *reducedMotion = new ReducedMotionWatcher(motion, ReducedMotionWatcher::platformReader(), &window);
    reducedMotion->watchWindow(&window);
    reducedMotion->start();
    ForegroundGateDiagnostics::setLifecycle(&lifecycle);
    auto tickersValue = [&motion, &tickers] { motion.setTickersEnabled(tickers.value()); };
    QObject::connect(&tickers, &TickersEnabled::valueChanged, &motion, tickersValue);
    tickersValue();

    QQuickWindow *scaled = &window;
    auto designSize
        = [scaled] { AppScale::instance().setWindowSize(UiScale::designBaseSizeFor(QSizeF(scaled->size()))); };
    QObject::connect(scaled, &QWindow::widthChanged, &AppScale::instance(), designSize);
    QObject::connect(scaled, &QWindow::heightChanged, &AppScale::instance(), designSize);
    designSize();
}

void sizeAndShow(QQuickWindow &window)
{
    // Set before the early return, so a window already showing gets the minimum too.
    window.setMinimumSize(window_size::kMinimumSize);
    if (window.isVisible())
        return;
    QSize size = window_size::kDesignSize;
    // Without monitor information the design size stands and the display default is left alone.
    if (const std::optional<MonitorInfo> monitor = currentMonitorInfo()) {
        UiScaleController::instance().setDisplayDefault(1.0);
        size = firstWindowSizeFor(monitor->workArea).value_or(window_size::kDesignSize);
    }
    window.resize(size);
    // After the resize, because the position is worked out from the window's width and height.
    centre(window);
    // Once the window is ready (not awaited): a window the platform made
    // smaller than the minimum opens at the design size instead.
    QPointer<QQuickWindow> shown = &window;
    // A zero timeout runs on a later pass of the event loop, and with the window as context it is
    // dropped if the window is destroyed first.
    QTimer::singleShot(0, &window, [shown] {
        if (!shown)
            return;
        // One side short is enough; the new size moves the centre, so the window is placed again.
        if (shown->width() < window_size::kMinimumSize.width()
            || shown->height() < window_size::kMinimumSize.height()) {
            shown->resize(window_size::kDesignSize);
            centre(*shown);
        }
        shown->show();
        shown->requestActivate();
    });
}

} // namespace

WindowWiring::WindowWiring() = default;
WindowWiring::WindowWiring(WindowWiring &&) noexcept = default;
WindowWiring &WindowWiring::operator=(WindowWiring &&) noexcept = default;

// Members go in reverse order of declaration, so the tickers are destroyed before the focus
// notifier, and that before the focus source and channels beneath it.
WindowWiring::~WindowWiring() = default;

WindowWiring wireWindow(QQuickWindow &window, AppLifecycle &lifecycle, Clock &clock)
{
    WindowWiring wiring;
    wiring.window = &window;
    wiring.channel = std::make_unique<QtWindowChannel>(&window);
    wiring.foreground = std::make_unique<WindowForegroundChannel>(wiring.channel.get());
    wiring.focusSource = std::make_unique<QtWindowFocusSource>(&window);
    wiring.focus
        = std::make_unique<WindowFocusNotifier>(*wiring.foreground, lifecycle, wiring.focusSource.get(), clock);
    // The installed pointers refer to heap objects, so they survive the move of `wiring` to the
    // caller.
    WindowFocusNotifier::setPlatformInstance(wiring.focus.get());
    wiring.tickers = std::make_unique<TickersEnabled>(lifecycle, wiring.focus.get(), clock);
    TickersEnabled::setApp(wiring.tickers.get());
    // Fed first, so the resize in sizeAndShow already reaches AppScale through these connections.
    feedMotionAndScale(window, lifecycle, *wiring.focus, *wiring.tickers);
    sizeAndShow(window);
    return wiring;
}

WindowBorder &attachWindowBorder(WindowWiring &wiring)
{
    QPointer<QQuickWindow> window = wiring.window;
    // The closure holds its own weak pointer and not `wiring`, which may move; a window that is
    // gone gives handle 0.
    wiring.border
        = std::make_unique<WindowBorder>(WindowBorder::platformSetter(), [window]() -> QCoro::Task<std::uintptr_t> {
              co_return window ? static_cast<std::uintptr_t>(window->winId()) : 0;
          });
    if (window) {
        WindowBorder *border = wiring.border.get();
        // With the border as receiver, the connections end when it is destroyed or replaced.
        QObject::connect(window, &QWindow::activeChanged, border, &WindowBorder::onWindowEvent);
        QObject::connect(window, &QWindow::windowStateChanged, border, &WindowBorder::onWindowEvent);
    }
    return *wiring.border;
}

} // namespace quorvalis
