// A window of the application's kind, composed as start-up composes the
// window's services: the runner's window channel over the X11 desktop, the
// focus notifier, the lifecycle, the animation switch and window
// hibernation. A rotating square runs while the tickers are on. It prints
// "ready <window id>" once it has drawn, then answers one line per command
// on standard input:
//   hibernate | wake | wake defer   "done <ms>" when the sequence ends
//   state                           "<state> <lifecycle> flashing=<0|1> active=<0|1> ticking=<0|1>"

#include "core/services/hibernation/hibernation_service.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "runner/qt_hibernation_window.h"
#include "runner/qt_lifecycle.h"
#include "runner/qt_window_channel.h"
#include "runner/qt_window_focus_source.h"
#include "support/stdin_lines.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace quorvalis;
using quorvalis::test::readStdinLines;
using quorvalis::test::replyLine;

namespace {

// Builds one QML window, wires the focus, lifecycle and hibernation services around it, and lets a
// parent process steer it through standard input. Commands start hibernate and wake sequences as
// detached coroutines, and timed() answers when each has ended; a state query is answered at once
// from the services' current values. The scene's ticking property is the visible end of the chain:
// lifecycle and focus feed the tickers, whose value is copied into it.
constexpr auto kScene = R"(
import QtQuick
Window {
    width: 800; height: 600; visible: true
    title: "Quorvalis"
    property bool ticking: true
    color: "#101418"
    Rectangle {
        anchors.centerIn: parent; width: 200; height: 200; color: "#3fa7d6"
        RotationAnimation on rotation { from: 0; to: 360; duration: 2000; loops: Animation.Infinite; running: ticking }
    }
}
)";

// Takes the task by value so that the coroutine frame owns it while suspended. The reply follows
// the co_await, so a reader that sees "done" knows the sequence has finished.
QCoro::Task<> timed(QCoro::Task<> sequence)
{
    QElapsedTimer timer;
    timer.start();
    co_await sequence;
    replyLine(QStringLiteral("done %1").arg(timer.elapsed()));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(kScene);
    // The list is empty when the QML fails to load, and the cast gives null when the root is not a
    // window. Both exit with 2 before "ready" is printed.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects()[0]);
    if (!window)
        return 2;

    // Each object below takes references or pointers to earlier ones, so the order of declaration
    // matters: destruction runs backwards, and the hibernation service goes before everything it
    // uses.
    Clock &clock = Clock::system();
    AppLifecycle lifecycle;
    QtLifecycle qtLifecycle(lifecycle);
    QtWindowChannel channel(window);
    WindowForegroundChannel foreground(&channel);
    QtWindowFocusSource focusSource(window);
    WindowFocusNotifier focus(foreground, lifecycle, &focusSource, clock);
    WindowFocusNotifier::setPlatformInstance(&focus);
    TickersEnabled tickers(lifecycle, &focus, clock);
    // The name must match the property declared in kScene. With another name setProperty() would
    // only create a dynamic property, and the square would go on turning.
    QObject::connect(&tickers, &TickersEnabled::valueChanged, window,
        [window, &tickers] { window->setProperty("ticking", tickers.value()); });

    QtHibernationWindow hibernationWindow(window);
    HibernationService::Collaborators c;
    c.window = &hibernationWindow;
    c.foreground = &foreground;
    c.lifecycle = &lifecycle;
    c.clock = &clock;
    // Captures locals by reference, which holds because they are declared before the service and
    // outlive it. The focus is queried at each call, not once here.
    c.readFocus = [&] { return WindowFocusNotifier::queryFocusedFresh(&focus, focusSource, clock); };
    HibernationService hibernation(std::move(c));
    // The root view's window listener.
    QObject::connect(window, &QWindow::windowStateChanged, &hibernation, [&hibernation](Qt::WindowState s) {
        // Only a change to the normal state counts as a restore; the change to minimised is passed
        // over.
        if (s == Qt::WindowNoState)
            runDetached(hibernation.noteWindowRestoredExternally(), QStringLiteral("restored by hand"));
    });

    // frameSwapped can be emitted from the render thread. The queued connection with app as
    // context moves the lambda to the main thread, so the static flag needs no lock and the reply
    // is not written from two threads.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [window] {
            static bool announced = false;
            if (!announced) {
                announced = true;
                replyLine(QStringLiteral("ready 0x%1").arg(window->winId(), 0, 16));
            }
        },
        Qt::QueuedConnection);

    readStdinLines(
        &app,
        [&](const QByteArray &line) {
            if (line == "hibernate") {
                // Detached, so the handler returns at once and a state query can be answered while
                // the sequence is still running.
                runDetached(
                    timed(hibernation.hibernate(QStringLiteral("match_started webhook"))), QStringLiteral("hibernate"));
            } else if (line.startsWith("wake")) {
                // "wake" passes false and "wake defer" passes true.
                runDetached(timed(hibernation.wake(QStringLiteral("match_ended webhook"), line.endsWith("defer"))),
                    QStringLiteral("wake"));
            } else if (line == "state") {
                // The lifecycle state is optional and is reported as "none" while it has no value.
                const LifecycleState state = lifecycle.state();
                replyLine(QStringLiteral("%1 %2 flashing=%3 active=%4 ticking=%5")
                              .arg(hibernation.state() == HibernationState::hibernating ? "hibernating" : "awake")
                              .arg(state ? lifecycleStateName(*state) : "none")
                              .arg(int(hibernation.isFlashing()))
                              .arg(int(window->isActive()))
                              .arg(int(tickers.value())));
            } else {
                replyLine(QStringLiteral("unknown"));
            }
        },
        [&app] { app.quit(); });
    const int code = app.exec();
    // The static pointer refers to a local of main, so it is cleared while the notifier still
    // exists.
    WindowFocusNotifier::setPlatformInstance(nullptr);
    return code;
}
