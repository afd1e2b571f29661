#pragma once

// The title bar's status and the app bar's controller over the running
// services: which service feeds which icon, and what each button calls.

#include <QObject>

#include <functional>
#include <memory>

class QQuickWindow;

namespace quorvalis {

class AnalyticsService;
class AppBarController;
class AppProviders;
class Clock;
class QuorvalisBackendService;
class Router;
class TitleBarStatus;

// Reads the supervisor's lifecycle, the coach updater and the application
// updaters; refreshes whenever one of them notifies. A service that is not
// running reports stopped (coach) or idle (updaters).
std::unique_ptr<TitleBarStatus> createTitleBarStatus(QuorvalisBackendService *coach, Clock &clock);

// `coach`: the supervisor whose lifecycle the bar's health chip follows;
// none: no chip.
std::unique_ptr<AppBarController> createAppBarController(AppProviders &providers, Router &router,
    AnalyticsService *analytics, QQuickWindow *window, QuorvalisBackendService *coach);

} // namespace quorvalis
