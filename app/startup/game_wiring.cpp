/*
 * Builds the parts that react to a running match and returns them in one movable owner. The
 * monitor comes first because hibernation takes a pointer to it, and the hotkeys come before the
 * quit steps that release them. Callbacks handed out here hold plain or guarded pointers, so the
 * objects behind the plain ones must still exist when a callback runs.
 */
#include "startup/game_wiring.h"

#include "core/services/app_update/restart_after_update.h"
#include "core/services/coach/link/coach_control_api.h"
#include "core/services/game/game_launcher.h"
#include "core/services/game/game_monitor.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/hotkeys/hotkey_manager_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/auth_provider.h"
#include "runner/qt_hibernation_window.h"
#include "startup/startup_parts.h"

#include <QLoggingCategory>
#include <QPixmapCache>
#include <QPointer>
#include <QQuickWindow>

namespace quorvalis {

namespace {

// The window steps aside while a match runs: the game monitor's running
// changes and the coach's match webhooks (through instance()) drive it.
void createHibernation(const StartupParts &parts, const GameWindowParts &window, GameWiring &game)
{
    // With no window both hibernation members stay null, so code that uses GameWiring::hibernation
    // has to allow for that.
    if (!window.window)
        return;
    game.hibernationWindow = std::make_unique<QtHibernationWindow>(window.window);
    HibernationService::Collaborators c;
    c.window = game.hibernationWindow.get();
    c.foreground = window.foreground;
    c.lifecycle = &parts.lifecycle;
    c.clock = &parts.clock;
    c.gameMonitor = game.monitor.get();
    // The callbacks capture the store and the clock by address, not parts: that struct is only a
    // reference parameter here and may be gone when they run.
    StorageService *storage = &parts.storage;
    c.autoHideDuringMatches = [storage] { return storage->autoHideDuringMatches(); };
    c.readFocus = [focus = window.focus, source = window.focusSource, clock = &parts.clock] {
        return WindowFocusNotifier::queryFocusedFresh(focus, *source, *clock);
    };
    c.recordOperation = [](const QString &name, double milliseconds, bool failed) {
        PerfMonitor::instance().recordOperation(name, milliseconds, failed);
    };
    game.hibernation = std::make_unique<HibernationService>(std::move(c));
    // Registered before start(), so the service already has the task when it begins work.
    game.hibernation->registerPurgeTask([]() -> QCoro::Task<> {
        QPixmapCache::clear();
        co_return;
    });
    game.hibernation->start();
}

// Registers nothing until the game runs; without a display that takes
// global grabs it stays empty.
std::unique_ptr<HotkeyManagerService> createHotkeys(AnalyticsService *analytics)
{
    auto hotkeys = std::make_unique<HotkeyManagerService>(HotkeyManagerService::createPlatformBackend());
    hotkeys->setRoleOverride([](QString role) { return CoachControlApi::callRoleOverrideStatic(role); });
    hotkeys->setReporter([](const QString &error, const QString &reason) { ErrorLogger::logError(error, reason); });
    // Sent detached, so a key press does not wait for analytics; without analytics the event is
    // dropped.
    hotkeys->setEventLogger([analytics](const QString &name, const QVariantMap &parameters) {
        if (analytics)
            runDetached(analytics->logEvent(name, parameters), QStringLiteral("hotkey event"));
    });
    return hotkeys;
}

} // namespace

// Defined here, where the types that the header only forward-declares are complete; unique_ptr
// needs that to destroy them.
GameWiring::GameWiring() = default;
GameWiring::GameWiring(GameWiring &&) noexcept = default;
GameWiring &GameWiring::operator=(GameWiring &&) noexcept = default;
GameWiring::~GameWiring() = default;

GameWiring wireGame(const StartupParts &parts, const GameWindowParts &window)
{
    GameWiring game;
    game.monitor = std::make_unique<GameMonitor>(parts.clock);
    game.monitor->start();
    createHibernation(parts, window, game);
    game.hotkeys = createHotkeys(parts.analytics);
    // Returning GameWiring moves the unique_ptr, not the service, so this address stays good for
    // as long as the owner keeps the hotkeys.
    HotkeyManagerService *hotkeys = game.hotkeys.get();
    // The quit steps can outlive the window; the guard turns null when the window is destroyed,
    // and hiding is then skipped.
    QPointer<QQuickWindow> shown = window.window;
    setProductionQuitParts({ [hotkeys] { return hotkeys->unregisterAll(); },
        [shown] {
            if (shown)
                shown->hide();
        } });
    // The Steam link goes through the platform's URL opener, like sign-in's
    // browser page.
    game.launcher = std::make_shared<GameLauncher>(
        GameLauncher::desktopPlatform([opener = AuthProvider::desktopUrlOpener()](QUrl link) {
            return opener(std::move(link), AuthProvider::LaunchMode::externalApplication);
        }));
    return game;
}

} // namespace quorvalis
