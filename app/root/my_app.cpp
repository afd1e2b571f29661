#include "root/my_app.h"

#include "core/errors/exception_text.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"

#include <QLoggingCategory>

#include <exception>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcApp, "quorvalis.app")

QCoro::Task<> runAction(MyApp::Action action)
{
    if (action)
        co_await action();
}
} // namespace

MyApp::MyApp(Collaborators collaborators, QObject *parent) : QObject(parent), m_c(std::move(collaborators))
{
    Q_ASSERT(m_c.providers && m_c.lifecycle && m_c.clock);
    connect(m_c.lifecycle, &AppLifecycle::stateChanged, this, &MyApp::didChangeAppLifecycleState);

    AuthProvider *auth = m_c.providers->authProvider();
    GoalSettingProvider *goalSetting = m_c.providers->goalSettingProvider();
    QPointer<GsiSetupProvider> gsiSetup = m_c.providers->gsiSetupProvider();
    m_router = RouterConfig::router(
        auth, goalSetting,
        [gsiSetup] { return gsiSetup && gsiSetup->state() == GsiSetupProvider::GsiSetupState::success; }, m_c.store);
    NavigationHistory::instance().attach(m_router.get());
    if (m_c.logEvent)
        runDetached(m_c.logEvent(QStringLiteral("app_start")), QStringLiteral("app_start event"));
    connect(goalSetting, &GoalSettingProvider::changed, this, &MyApp::onGoalSettingChanged);
}

MyApp::~MyApp() = default;

QObject *MyApp::routerObject() const
{
    return m_router.get();
}

void MyApp::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    std::unique_ptr<ClockTimer> timer = m_c.clock->singleShot(delay);
    connect(timer.get(), &ClockTimer::timeout, this, std::move(action));
    m_timers.push_back(std::move(timer));
}

void MyApp::didChangeAppLifecycleState(AppLifecycleState state)
{
    GoalSettingProvider *goalSetting = m_c.providers->goalSettingProvider();
    if (state == AppLifecycleState::detached) {
        // The host tears the view down without a close click: a lighter
        // shutdown, nothing awaited, no cache clearing, no hard exit. After
        // a close click the quit sequence already runs these steps.
        if (m_closing)
            return;
        runDetached(logAppQuitSafely(), QStringLiteral("app_quit event"));
        runDetached(runAction(m_c.disposeHotkeys), QStringLiteral("hotkey release"));
        QPointer<GoalSettingProvider> provider(goalSetting);
        runDetached(shutdownPerfThenBackend([provider]() -> QCoro::Task<> {
            if (provider)
                co_await provider->stopBackend();
            // The coach is down: nothing of the session may answer it now.
            if (provider)
                provider->dispose();
        }),
            QStringLiteral("detach shutdown"));
        return;
    }
    if (state != AppLifecycleState::resumed)
        return;
    AuthProvider *auth = m_c.providers->authProvider();
    // A sign-in waiting for its copied link stays pending: the player comes
    // back from pasting it into the browser.
    if (auth->isLoading() && !auth->isAwaitingCopiedLink()) {
        QPointer<AuthProvider> guard(auth);
        after(kCancelSignInDelay, [guard] {
            if (guard)
                guard->cancelSteamLogin();
        });
    }
    runDetached(m_c.providers->gameAnalysisProvider()->silentRefresh(), QStringLiteral("game analysis refresh"));
    if (goalSetting->hasPendingSessionNavigation()) {
        goalSetting->clearPendingNavigation();
        after(kSessionOpenDelay, [this] { openSessionSummary(); });
    }
}

void MyApp::onGoalSettingChanged()
{
    GoalSettingProvider *goalSetting = m_c.providers->goalSettingProvider();
    if (!goalSetting->hasPendingSessionNavigation())
        return;
    goalSetting->clearPendingNavigation();
    QMetaObject::invokeMethod(this, &MyApp::openSessionSummary, Qt::QueuedConnection);
}

void MyApp::openSessionSummary()
{
    if (m_router->path().contains(QLatin1String("/diagnostics"))) {
        qCInfo(lcApp).noquote() << "[App] On diagnostics screen - showing notification";
        if (m_c.showSessionReadySnackBar) {
            QPointer<Router> router(m_router.get());
            m_c.showSessionReadySnackBar([router] {
                if (router)
                    router->go(QStringLiteral("/session"));
            });
        }
        return;
    }
    qCInfo(lcApp).noquote() << "[App] Navigating to session summary...";
    m_router->go(QStringLiteral("/session"));
}

void MyApp::onWindowClose()
{
    if (m_closing)
        return;
    m_closing = true;
    Q_EMIT closingChanged();
    runDetached(windowClose(), QStringLiteral("window close"));
}

QCoro::Task<> MyApp::windowClose()
{
    QCoro::Task<> quitEvent = logAppQuitSafely();
    co_await quitEvent;
    if (!m_c.runQuitSequence)
        co_return;
    QCoro::Task<> quit = m_c.runQuitSequence(windowCloseCoachStop(), kWindowCloseCoachBudget);
    co_await quit;
}

// Built outside any coroutine body: GCC 12 destroys class-type captures of
// a lambda made inside a coroutine twice.
MyApp::Action MyApp::windowCloseCoachStop()
{
    QPointer<MyApp> self(this);
    return [self]() -> QCoro::Task<> {
        if (!self)
            return runAction({});
        return self->shutdownPerfThenBackend([self]() -> QCoro::Task<> {
            if (!self)
                return runAction({});
            return self->stopBackendSafely();
        });
    };
}

QCoro::Task<> MyApp::logAppQuitSafely()
{
    if (m_quitLogged || !m_c.logEvent)
        co_return;
    // Set before the attempt: a failed attempt is not repeated.
    m_quitLogged = true;
    try {
        QCoro::Task<> send = m_c.logEvent(QStringLiteral("app_quit"));
        co_await send;
    } catch (...) {
        qCInfo(lcApp).noquote() << QStringLiteral("[App] app_quit logging failed: ")
                + exceptionText(std::current_exception());
    }
}

QCoro::Task<> MyApp::shutdownPerfThenBackend(Action stop)
{
    // The coach stop runs from now on, beside the monitor's flush.
    QCoro::Task<> stopping = runAction(stop);
    try {
        QCoro::Task<bool> flush = withTimeout(runAction(m_c.stopPerfMonitor), kPerfFlushLimit, *m_c.clock);
        co_await flush;
    } catch (...) { }
    co_await stopping;
}

QCoro::Task<> MyApp::stopBackendSafely()
{
    QPointer<GoalSettingProvider> provider(m_c.providers->goalSettingProvider());
    try {
        QCoro::Task<> stop = provider->stopBackend();
        co_await stop;
        // The coach is down: nothing of the session may answer it now.
        if (provider)
            provider->dispose();
        QCoro::Task<> clear = runAction(m_c.clearCacheKeepingKept);
        co_await clear;
    } catch (...) {
        qCInfo(lcApp).noquote() << QStringLiteral("[App] stopBackend on close failed: ")
                + exceptionText(std::current_exception());
    }
}

void MyApp::onWindowRestore()
{
    if (m_c.noteWindowRestored)
        m_c.noteWindowRestored();
}

} // namespace quorvalis
