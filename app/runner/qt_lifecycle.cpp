#include "runner/qt_lifecycle.h"

#include "core/services/window_focus/app_lifecycle.h"

#include <QGuiApplication>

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
    return AppLifecycleState::inactive;
}
} // namespace

QtLifecycle::QtLifecycle(AppLifecycle &lifecycle, QObject *parent) : QObject(parent), m_lifecycle(lifecycle)
{
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { m_lifecycle.dispatch(stateOf(state)); });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_lifecycle.dispatch(AppLifecycleState::detached); });
}

} // namespace quorvalis
