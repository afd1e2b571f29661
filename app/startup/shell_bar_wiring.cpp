/*
 * Builds the title bar's status and the app bar's controller on top of the running services. Both
 * take a struct of closures. For the title bar, service signals bring no values along: they only
 * call refresh, and the values come from the source closures, which read the services anew at each
 * call. For the app bar, logging, log-out and coach retry start detached tasks, so the caller does
 * not wait for them.
 */
#include "startup/shell_bar_wiring.h"

#include "core/navigation/navigation_history.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/supervision/coach_health.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"
#include "presentation/widgets/update/update_view_models.h"

#include <QPointer>
#include <QQuickWindow>

namespace quorvalis {

std::unique_ptr<TitleBarStatus> createTitleBarStatus(QuorvalisBackendService *coach, Clock &clock)
{
    // The guard lets the closure outlive the supervisor; a null or destroyed one leaves the inputs
    // at their defaults.
    QPointer<QuorvalisBackendService> backend(coach);
    TitleBarStatus::Sources sources;
    // The supervisor tells its lifecycle; it reports no recovery cause,
    // warm-up or retry offer yet, so those read as none.
    sources.coach = [backend] {
        title_bar::CoachInputs in;
        if (backend)
            in.lifecycle = backend->lifecycle();
        return in;
    };
    sources.updater = [] {
        const CoachUpdaterService &updater = CoachUpdaterService::instance();
        title_bar::UpdaterInputs in;
        in.state = updater.state();
        in.progress = updater.progress();
        in.installedVersion = updater.installedVersion();
        in.lastError = updater.lastError();
        // An empty version means no offer, so the field stays unset instead of holding empty text.
        if (const QString offered = updater.availableVersion(); !offered.isEmpty())
            in.offeredVersion = offered;
        return in;
    };
    // "Install Coach update now" and "Install on next app launch".
    sources.tryAutoInstall = [](bool force) {
        runDetached(CoachUpdaterService::instance().tryAutoInstall(force),
            QStringLiteral("coach install from title bar"), DetachedReport::logOnly);
    };
    sources.deferToNextLaunch = [] { CoachUpdaterService::instance().deferToNextLaunch(); };
    // The full release as the update views read it, once start-up has
    // installed their models.
    sources.appUpdate = [] {
        title_bar::AppUpdateInputs in;
        in.codePushReady = UpdateService::instance().state() == UpdateService::UpdateState::ready;
        // The model is missing until start-up installs it. Until then the full release reads as
        // the defaults, and the installed signal connected below brings a refresh once it is
        // there.
        if (const BinaryUpdateViewModel *binary = UpdateViews::instance().binary()) {
            in.binaryReady = binary->ready();
            in.binaryTargetVersion = binary->snapshot().offerVersion.value_or(QString());
        }
        return in;
    };
    auto status = std::make_unique<TitleBarStatus>(std::move(sources), clock);
    // The bare pointer stays good after the unique_ptr goes to the caller, since moving it does
    // not move the object. The status is the receiver of the connections below, so they end when
    // it is destroyed, even though the services live on.
    TitleBarStatus *target = status.get();
    if (coach)
        QObject::connect(coach, &QuorvalisBackendService::lifecycleChanged, target, &TitleBarStatus::refresh);
    QObject::connect(&CoachUpdaterService::instance(), &CoachUpdaterService::changed, target, &TitleBarStatus::refresh);
    QObject::connect(&UpdateService::instance(), &UpdateService::stateChanged, target, &TitleBarStatus::refresh);
    QObject::connect(&UpdateViews::instance(), &UpdateViews::installed, target, &TitleBarStatus::refresh);
    QObject::connect(&UpdateViews::instance(), &UpdateViews::updateIconShownChanged, target, &TitleBarStatus::refresh);
    return status;
}

std::unique_ptr<AppBarController> createAppBarController(AppProviders &providers, Router &router,
    AnalyticsService *analytics, QQuickWindow *window, QuorvalisBackendService *coach)
{
    AppBarController::Collaborators c;
    if (coach) {
        // Only an unavailable coach: the title bar's coach icon covers a restart.
        QPointer<QuorvalisBackendService> backend(coach);
        c.coachHealth = new CoachHealthIndicatorModel(
            coach->lifecycleNotifier(), [backend] { return backend && backend->canRetryCoach(); },
            [backend] {
                if (backend)
                    runDetached(backend->retryCoach(), QStringLiteral("coach retry"));
            },
            false);
    }
    c.router = &router;
    c.history = &NavigationHistory::instance();
    c.performance = providers.performanceProvider();
    c.profile = providers.profileProvider();
    c.auth = providers.authProvider();
    c.tour = providers.tourProvider();
    c.cue = &CoachedSessionCue::instance();
    // Analytics is a bare pointer: null drops the events, and otherwise it must outlive the
    // controller.
    c.logEvent = [analytics](const QString &event) {
        if (analytics)
            runDetached(analytics->logEvent(event), QStringLiteral("app bar event"));
    };
    c.logScreenView = [analytics](const QString &screen) {
        if (analytics)
            runDetached(analytics->logScreenView(screen), QStringLiteral("screen view"));
    };
    QPointer<AuthProvider> auth = providers.authProvider();
    c.logout = [auth] {
        if (auth)
            runDetached(auth->logout(), QStringLiteral("log out"));
    };
    QPointer<QQuickWindow> guardedWindow = window;
    c.afterFrame = [guardedWindow](std::function<void()> action) {
        // With the window gone no frame will come, so the action runs at once, inside the call,
        // rather than never.
        if (!guardedWindow) {
            action();
            return;
        }
        // frameSwapped comes from the render thread; the action runs on
        // the window's thread once, after the next frame.
        auto connection = std::make_shared<QMetaObject::Connection>();
        // Several frames can be swapped before the window's thread handles the first, and a call
        // already queued still arrives after the disconnect. With two queued, the first
        // disconnects, sets the flag and runs the action; the second finds the flag set and
        // returns. Both values are shared because the slot outlives this call.
        auto fired = std::make_shared<bool>(false);
        *connection = QObject::connect(
            guardedWindow, &QQuickWindow::frameSwapped, guardedWindow,
            [connection, fired, action] {
                QObject::disconnect(*connection);
                if (*fired)
                    return;
                *fired = true;
                // The action comes last, after the disconnect and the flag, so one that runs an
                // event loop cannot be started again by a queued frame.
                action();
            },
            Qt::QueuedConnection);
        // Asks for a frame: an idle window may draw none, and the action would then keep waiting.
        guardedWindow->update();
    };
    return std::make_unique<AppBarController>(std::move(c));
}

} // namespace quorvalis
