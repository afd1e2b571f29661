#pragma once

// The root view's state: it owns the router for the life of the process,
// reacts to the application's lifecycle, and turns the window's close
// button into the one orderly quit (the close never closes the window
// directly; the quit sequence ends the process).

#include "core/services/window_focus/app_lifecycle.h"
#include "presentation/router_config.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvalis {

class AppProviders;
class Clock;
class ClockTimer;
class Router;

class MyApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *router READ routerObject CONSTANT)
    Q_PROPERTY(bool closing READ isClosing NOTIFY closingChanged)

public:
    static constexpr std::chrono::milliseconds kCancelSignInDelay { 2000 };
    static constexpr std::chrono::milliseconds kSessionOpenDelay { 300 };
    static constexpr std::chrono::milliseconds kPerfFlushLimit { 2000 };
    static constexpr std::chrono::milliseconds kWindowCloseCoachBudget { 15'000 };

    using Action = std::function<QCoro::Task<>()>;

    struct Collaborators
    {
        AppProviders *providers = nullptr;
        AppLifecycle *lifecycle = nullptr;
        Clock *clock = nullptr;
        RouterConfig::StoreReads store;
        // Analytics: sends one event ("app_start", "app_quit").
        std::function<QCoro::Task<>(QString event)> logEvent;
        // The production quit sequence with this coach stop and its budget;
        // it ends the process.
        std::function<QCoro::Task<>(Action stopCoach, std::chrono::milliseconds budget)> runQuitSequence;
        // The performance monitor's final flush.
        Action stopPerfMonitor;
        // Clears "cache_box" but keeps the analytics id, the voice volume
        // and the tour flags.
        Action clearCacheKeepingKept;
        // The application's snack bar for a ready session summary, whose
        // "View" goes to the given action.
        std::function<void(std::function<void()> view)> showSessionReadySnackBar;
        // The hibernation service's external restore.
        std::function<void()> noteWindowRestored;
        // The role hotkeys' release (detached shutdown).
        Action disposeHotkeys;
    };

    explicit MyApp(Collaborators collaborators, QObject *parent = nullptr);
    ~MyApp() override;

    Router *router() const { return m_router.get(); }
    bool isClosing() const { return m_closing; }

public Q_SLOTS:
    void onWindowClose();

public:
    Q_INVOKABLE void onWindowRestore();
    void didChangeAppLifecycleState(AppLifecycleState state);

Q_SIGNALS:
    void closingChanged();

private:
    QObject *routerObject() const;
    QCoro::Task<> windowClose();
    Action windowCloseCoachStop();
    QCoro::Task<> logAppQuitSafely();
    QCoro::Task<> shutdownPerfThenBackend(Action stop);
    QCoro::Task<> stopBackendSafely();
    void onGoalSettingChanged();
    void openSessionSummary();
    void after(std::chrono::milliseconds delay, std::function<void()> action);

    Collaborators m_c;
    std::unique_ptr<Router> m_router;
    std::vector<std::unique_ptr<ClockTimer>> m_timers;
    bool m_closing = false;
    bool m_quitLogged = false;
};

} // namespace quorvalis
