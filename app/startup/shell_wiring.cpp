/*
 * Builds the objects the main window's QML talks to and puts them on the window as named
 * properties. The router is observed first, so moves made during the rest of the wiring are
 * logged. The objects made here belong to the returned ShellWiring while the window holds plain
 * pointers to them, so the caller must keep that value for as long as the window uses them. The
 * router, UI scale, history, responsive helper and coach patch objects come from elsewhere and are
 * not owned by it.
 */
#include "startup/shell_wiring.h"

#include "core/config/app_config.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/network/client_identity.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/responsive.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"
#include "root/ui_scale_key_filter.h"
#include "startup/shell_bar_wiring.h"
#include "startup/startup_parts.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSysInfo>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "quorvalis.main")

void observeRouter(Router &router, SentryService *sentry)
{
    // Without Sentry a move is still logged; only the breadcrumb is skipped.
    router.setObserver([sentry](const QString &from, const QString &to) {
        qCInfo(lcStartup).noquote() << QStringLiteral("[Router] location: ") + to;
        if (sentry)
            sentry->breadcrumb(QStringLiteral("navigation"), QStringLiteral("navigation"),
                { { QStringLiteral("from"), from }, { QStringLiteral("to"), to } });
    });
    // Logs the location the router already has, in the observer's format; this line leaves no
    // breadcrumb.
    qCInfo(lcStartup).noquote() << QStringLiteral("[Router] location: ") + router.location();
}

std::unique_ptr<MainLayoutController> createMainLayout(const StartupParts &parts, const ShellInputs &inputs)
{
    AppProviders &providers = inputs.providers;
    MainLayoutController::Collaborators layout;
    layout.router = &inputs.router;
    layout.goalSetting = providers.goalSettingProvider();
    layout.profile = providers.profileProvider();
    layout.updater = &providers.coachUpdaterService();
    layout.maybeStartTour = [tour = providers.tourProvider()] { return tour->maybeStart(); };
    layout.tour = providers.tourProvider();
    layout.clock = &parts.clock;
    StorageService *storage = &parts.storage;
    layout.isTelemetrySelected = [storage] { return storage->isTelemetrySelected(); };
    // A pull reloads the tab's data whatever is held.
    layout.refreshPerformanceScreen
        = [performance = QPointer(providers.performanceProvider()), goalSetting = QPointer(layout.goalSetting)] {
              if (performance)
                  loadPerformanceProfile(*performance, goalSetting, true);
          };
    // The id is read from the provider at each refresh, not at wiring, so a change of player is
    // followed.
    layout.refreshGameAnalysisScreen = [history = QPointer(providers.gameAnalysisProvider())] {
        if (history)
            runDetached(history->loadGameAnalysis(history->steamId()), QStringLiteral("match history load"));
    };
    return std::make_unique<MainLayoutController>(std::move(layout));
}

std::unique_ptr<DiagnosticsReport> createDiagnosticsReport(const StartupParts &parts, const ShellInputs &inputs)
{
    DiagnosticsReport::Dependencies d;
    StorageService *storage = &parts.storage;
    // The closure reads its sources when a report is asked for, so the snapshot shows that moment.
    // The captures are copied out of the inputs, which need not outlive the wiring.
    d.snapshot = [storage, auth = inputs.auth, coach = inputs.coach, webhookPort = inputs.webhookPort] {
        DiagnosticsSnapshot s;
        s.platform = ClientIdentity::current().os;
        s.osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelVersion() + u')';
        // Signed out, the id is empty and the token flag false, whatever the provider still holds.
        // Signed in with an empty token, the id is given but the flag is false. Only whether a
        // token exists goes into the snapshot, not the token.
        const bool signedIn = auth && auth->isSignedIn();
        s.steamId = signedIn ? auth->steamId().value_or(QString()) : QString();
        s.hasAuthToken = signedIn && !auth->token().value_or(QString()).isEmpty();
        s.gsiConfigured = storage->isGsiConfigured();
        s.dotaInstallPath = storage->getDotaInstallPath();
        s.gsiConfigPath = storage->getGsiConfigPath();
        s.gsiSetupDate = storage->getGsiSetupDate();
        // Only the ready state counts: a missing supervisor, or one in another state, reads as not
        // ready.
        s.backendReady = coach && coach->lifecycle() == CoachLifecycle::ready;
        s.supportDirectory = storage->folder();
        // The port query is itself optional and may also answer none; both read as no port.
        s.webhookPort = webhookPort ? webhookPort() : std::nullopt;
        return s;
    };
    // Keeps the host name alone, without scheme, port or path.
    d.apiHost = QUrl(AppConfig::mainApiBaseUrl()).host();
    d.heroName = [](qint64 heroId) -> std::optional<QString> {
        const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId);
        return hero ? asString(jsonAt(*hero, "hero_name")) : std::nullopt;
    };
    d.clock = &parts.clock;
    return std::make_unique<DiagnosticsReport>(std::move(d));
}

// Taking a plain QObject pointer makes the variant hold that type, whatever the real class is. If
// the window declares no property of that name, setProperty makes a dynamic one, which QML
// bindings do not see, so the names must match the QML.
void setWindowObject(QQuickWindow &window, const char *name, QObject *object)
{
    window.setProperty(name, QVariant::fromValue(object));
}

} // namespace

// These are defined here, where the members' classes are complete, because destroying a unique_ptr
// needs the full type. Moving hands over ownership but leaves the objects where they are, so the
// pointers on the window stay valid.
ShellWiring::ShellWiring() = default;
ShellWiring::ShellWiring(ShellWiring &&) noexcept = default;
ShellWiring &ShellWiring::operator=(ShellWiring &&) noexcept = default;
ShellWiring::~ShellWiring() = default;

ShellWiring wireShell(const StartupParts &parts, const ShellInputs &inputs)
{
    ShellWiring shell;
    QQuickWindow &window = inputs.window;
    observeRouter(inputs.router, parts.sentry);
    shell.mainLayout = createMainLayout(parts, inputs);
    shell.keyFilter = std::make_unique<UiScaleKeyFilter>(UiScaleController::instance());
    // The window does not own its event filter; Qt drops the filter by itself when the filter
    // object is destroyed.
    window.installEventFilter(shell.keyFilter.get());
    setWindowObject(window, "router", &inputs.router);
    setWindowObject(window, "uiScale", &UiScaleController::instance());
    setWindowObject(window, "history", &NavigationHistory::instance());
    setWindowObject(window, "responsive", &ResponsiveUtil::instance());
    setWindowObject(window, "mainLayout", shell.mainLayout.get());
    shell.titleBarStatus = createTitleBarStatus(inputs.coach, parts.clock);
    shell.appBar = createAppBarController(inputs.providers, inputs.router, parts.analytics, &window, inputs.coach);
    setWindowObject(window, "titleBarStatus", shell.titleBarStatus.get());
    setWindowObject(window, "appBar", shell.appBar.get());
    shell.diagnostics = createDiagnosticsReport(parts, inputs);
    setWindowObject(window, "diagnostics", shell.diagnostics.get());
    setWindowObject(window, "coachPatch", inputs.coachPatch);
    return shell;
}

} // namespace quorvalis
