/*
 * Turns Qt's application state and the watched window's minimised state into one state for
 * AppLifecycle. The application's signal and a change of m_minimised both end in report(), which
 * works the answer out again from current values, so it does not matter which signal comes first.
 * Quitting goes past report() and dispatches detached directly.
 */
#include "runner/qt_lifecycle.h"

#include "core/services/window_focus/app_lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace quorvalis {

namespace {
AppLifecycleState stateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // A value outside the four cases counts as inactive.
    return AppLifecycleState::inactive;
}
} // namespace

QtLifecycle::QtLifecycle(AppLifecycle &lifecycle, QObject *parent) : QObject(parent), m_lifecycle(lifecycle)
{
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::applicationStateChanged, this, &QtLifecycle::report);
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_lifecycle.dispatch(AppLifecycleState::detached); });
}

void QtLifecycle::watchWindow(QWindow &window)
{
    // The earlier window has to be let go first, or its changes would keep calling a slot that
    // reads only the new one.
    if (m_window)
        disconnect(m_window, &QWindow::windowStateChanged, this, &QtLifecycle::onWindowStateChanged);
    m_window = &window;
    // With the flag cleared, the call below reports at once only if the new window is already
    // minimised.
    m_minimised = false;
    connect(&window, &QWindow::windowStateChanged, this, &QtLifecycle::onWindowStateChanged);
    // Qt's own state is reported when Qt reports it, not before.
    onWindowStateChanged();
}

void QtLifecycle::onWindowStateChanged()
{
    // Only minimising and restoring matter: a maximise leaves any state
    // posted over Qt's report alone.
    const bool minimised = m_window && (m_window->windowStates() & Qt::WindowMinimized);
    if (minimised == m_minimised)
        return;
    // Stored before report(), which reads it.
    m_minimised = minimised;
    report();
}

void QtLifecycle::report()
{
    // Minimised outranks Qt's state: with ApplicationInactive the result is hidden, not inactive.
    // A destroyed window leaves m_window null, and Qt's state counts again even if the flag is
    // still set.
    m_lifecycle.dispatch(m_minimised && m_window ? AppLifecycleState::hidden : stateOf(qGuiApp->applicationState()));
}

} // namespace quorvalis
