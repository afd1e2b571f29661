/*
 * Supplies the start-up steps with real services and keeps what they make as members for later
 * steps. The constructor creates and publishes the store, consent and error-report services;
 * openStorage then makes the store usable, and the steps for analytics, sign-in and the window
 * fill in more. runRoot joins them into the running app. The wiring functions get their shared
 * services through parts(), a set of references and pointers rebuilt on each call. At the end the
 * destructor withdraws global pointers and hooks before the members go.
 */
#include "startup/production_startup_steps.h"

#include "core/config/app_config.h"
#include "core/config/environment_file.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/delivery/coach_updater_setup.h"
#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/hotkeys/hotkey_manager_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/storage/storage_key_value_cache.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/sentry_network_failure_sink.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/initial_focus_seed.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_frame/semantics_guard.h"
#include "core/services/window_frame/window_border.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_services.h"
#include "presentation/screens/shell/semantics_exclusion.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "root/my_app.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "runner/qt_lifecycle.h"
#include "runner/qt_machine_facts.h"
#include "runner/qt_window_focus_source.h"
#include "startup/grouped_initialisations.h"
#include "startup/perf_wiring.h"
#include "startup/provider_sources.h"
#include "startup/quit_wiring.h"
#include "startup/root_views.h"
#include "startup/perf_monitor_screen_wiring.h"
#include "startup/screens_wiring.h"
#include "startup/session_wiring.h"
#include "startup/sign_in_wiring.h"
#include "startup/storage_box_adapter.h"
#include "startup/telemetry_wiring.h"
#include "startup/terminate_handler.h"
#include "startup/update_views_wiring.h"
#include "startup/update_wiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPixmapCache>
#include <QQmlApplicationEngine>

#include <stdexcept>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcPerfMarks, "quorvalis.perf")
Q_LOGGING_CATEGORY(lcWindowClose, "quorvalis.windowclose")

constexpr auto kEnvFileOverride = "QUORVALIS_ENV_FILE";

// Tags arrive as variants but are sent as text, so a number 12 becomes "12"; a value with no text
// form becomes an empty string and is still kept.
QMap<QString, QString> textTags(const QVariantMap &tags)
{
    QMap<QString, QString> out;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

} // namespace

// The consent flag and the error-report service exist from the start so
// that the store gets its reporter; neither reads, captures or sends
// anything until its own start-up step has run.
ProductionStartupSteps::ProductionStartupSteps(QQmlApplicationEngine &engine, const QString &folder,
    DeepLinkChannel &deepLinks, InstanceHandover &handover, Clock &clock)
    : m_engine(engine)
    , m_deepLinks(deepLinks)
    , m_handover(handover)
    , m_clock(clock)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_telemetry(std::make_unique<TelemetryService>([this] { return m_storage->isTelemetrySelected(); }))
    , m_sentry(std::make_unique<SentryService>(sentryDependencies(
          m_telemetry.get(), clock, m_network.get(), folder + u'/' + QString::fromLatin1(kOutboxFolder))))
    , m_storage(std::make_unique<StorageService>(folder, clock, m_sentry.get()))
    , m_guard(clock,
          RestartLoopGuard::Collaborators { [] { return UpdateService::instance().currentPatchNumber(); },
              [this](QString message, QString patchTag, Json context) {
                  return reportLoopWarning(message, patchTag, context);
              } })
{
    // Before any backend client or focus-gated timer exists.
    installPerfHooks();
    // The coach lifecycle log shares app_errors.log with start-up's entries.
    CoachLifecycleLog::useFolder(folder);
    // Published only after the whole member list is built. The consent callback given to
    // m_telemetry reads m_storage when it is called, which is why telemetry can be made before the
    // store; it must not be called during construction.
    StorageService::setInstance(m_storage.get());
    TelemetryService::setInstance(m_telemetry.get());
    SentryService::setInstance(m_sentry.get());
    m_qtLifecycle = std::make_unique<QtLifecycle>(m_lifecycle);
}

ProductionStartupSteps::~ProductionStartupSteps()
{
    // This body runs before the members are destroyed, so code that looks up one of these globals
    // during teardown finds null or no hook instead of a half-destroyed object.
    WindowFocusNotifier::setPlatformInstance(nullptr);
    TickersEnabled::setApp(nullptr);
    removeTerminateHandler();
    setOrderlyQuitNote({});
    setDetachedFailureHandler({});
    setNetworkFailureSink(nullptr);
    // Analytics is published only by initAnalytics; if start-up ended before that, there is
    // nothing of this object's to withdraw.
    if (m_analytics)
        AnalyticsService::setInstance(nullptr);
    BootForensicsService::setInstance(nullptr);
    CoachFailureReporter::setInstance(nullptr);
    SentryService::setInstance(nullptr);
    TelemetryService::setInstance(nullptr);
}

void ProductionStartupSteps::mark(const QString &name)
{
    PerfMonitor::instance().mark(name);
    // Start-up timings are also read from outside (the first-screen suite,
    // the start-up benchmark) off this debug line.
    qCDebug(lcPerfMarks).noquote() << "mark" << name;
}

void ProductionStartupSteps::initClientIdentity()
{
    // The namespace qualifier picks the free function; without it the name means this method,
    // which would call itself without end.
    quorvalis::initClientIdentity();
}

QCoro::Task<> ProductionStartupSteps::unregisterAllHotkeys()
{
    // The hotkeys are made in runRoot; a call before that, as after a start that failed early,
    // finishes at once.
    if (m_game.hotkeys) {
        QCoro::Task<> release = m_game.hotkeys->unregisterAll();
        co_await release;
    }
}

void ProductionStartupSteps::installErrorHooks()
{
    quorvalis::installErrorHooks(m_engine, m_errorLog, m_sentry.get());
}

void ProductionStartupSteps::limitImageCache(qint64 bytes, int images)
{
    Q_UNUSED(images); // Qt's pixmap cache is limited by size only.
    // Qt takes this limit in kilobytes, so 104857600 bytes become 102400; a remainder under 1024
    // bytes is dropped.
    QPixmapCache::setCacheLimit(static_cast<int>(bytes / 1024));
}

QCoro::Task<> ProductionStartupSteps::loadEnvironmentFile()
{
    // An override in the environment wins over the file beside the executable; set but empty
    // counts as not set.
    QString path = qEnvironmentVariable(kEnvFileOverride);
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(EnvironmentFile::kFileName));
    QCoro::Task<> load = EnvironmentFile::load(path);
    co_await load;
}

QCoro::Task<> ProductionStartupSteps::loadTourCopy()
{
    return TourCopy::load();
}

QCoro::Task<QString> ProductionStartupSteps::applicationSupportFolder()
{
    co_return m_storage->folder();
}

QCoro::Task<> ProductionStartupSteps::openStorage()
{
    // The order matters: the guard's box and the code push come after the store has opened, and if
    // opening throws, none of the lines below run, so this copy does not start listening for
    // links.
    QCoro::Task<> init = m_storage->initialize();
    co_await init;
    m_updateGuardBox = std::make_unique<StorageBoxAdapter>(m_storage->updateGuardBox());
    m_codePush = bootCodePush(parts(), m_engine, m_guard);
    // This copy holds the lock now: sign-in links of later copies come here.
    QObject::connect(&m_handover, &InstanceHandover::linkReceived, &m_deepLinks, &DeepLinkChannel::deliverLink);
    // Listening starts after the connection is made, so the first link received already has
    // somewhere to go.
    m_handover.listen();
}

void ProductionStartupSteps::runStorageLockedApp(const QString &lockFileName)
{
    loadStorageLockedView(m_engine, lockFileName);
}

void ProductionStartupSteps::runStartupErrorRoot(const QString &error, const QString &errorLogPath)
{
    loadStartupErrorView(m_engine, error, errorLogPath);
}

QCoro::Task<> ProductionStartupSteps::initTelemetry()
{
    QCoro::Task<> init = m_telemetry->initialize();
    co_await init;
}

QString ProductionStartupSteps::releaseName()
{
    return SentryService::kReleasePrefix + u'@' + appVersionWithBuild();
}

QCoro::Task<> ProductionStartupSteps::initErrorReporting(QString release)
{
    // The consent read just before decides whether the client runs at all.
    QCoro::Task<> init = m_sentry->initializeClient(AppConfig::sentryDsn(), release);
    co_await init;
    // Built after the client's initialisation has finished; if that throws, no sink is installed.
    // The sink is given a reference to m_sentry, so it has to be unset before that member goes.
    m_networkFailureSink = std::make_unique<SentryNetworkFailureSink>(*m_sentry);
    setNetworkFailureSink(m_networkFailureSink.get());
}

void ProductionStartupSteps::startCoachFailureRelay()
{
    m_coachFailures = quorvalis::startCoachFailureRelay(m_sentry.get(), m_clock);
}

void ProductionStartupSteps::startBootForensics()
{
    m_bootForensics = quorvalis::startBootForensics(m_sentry.get(), m_clock);
}

RestartLoopGuard &ProductionStartupSteps::restartLoopGuard()
{
    return m_guard;
}

KeyValueBox *ProductionStartupSteps::updateGuardBox()
{
    return m_updateGuardBox.get();
}

void ProductionStartupSteps::wireCoachUpdaterHooks()
{
    // The backend is looked up when the callback runs, because runRoot assigns m_coach separately;
    // a pointer taken here would miss a supervisor made later.
    m_coachUpdater = wireUpdaters(parts(), m_codePush.platform.get(), [this] { return m_coach.backend(); });
}

QList<GroupedInitialisation> ProductionStartupSteps::groupedInitialisations()
{
    return productionGroupedInitialisations();
}

void ProductionStartupSteps::afterServicesReady()
{
    CoachUpdaterService::instance().retryAutoInstallIfReady();
    followCoachVersionForPerf();
}

QCoro::Task<> ProductionStartupSteps::initAnalytics()
{
    m_analyticsStore = std::make_unique<StorageKeyValueCache>(*m_storage);
    m_machine = std::make_unique<QtMachineFacts>();
    m_analytics = std::make_unique<AnalyticsService>(
        analyticsDependencies(*m_telemetry, *m_analyticsStore, *m_machine, m_clock, *m_network));
    AnalyticsService::setInstance(m_analytics.get());
    QCoro::Task<> init = m_analytics->init(AppConfig::posthogApiKey());
    co_await init;
}

QCoro::Task<> ProductionStartupSteps::logEvent(QString name)
{
    // Before initAnalytics has made the service, events are dropped rather than queued.
    if (!m_analytics)
        co_return;
    QCoro::Task<> send = m_analytics->logEvent(name);
    co_await send;
}

AuthProvider &ProductionStartupSteps::buildAuthProvider()
{
    // The sign-in host and the system keyring; no other credential store exists.
    m_auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(),
        std::make_shared<AuthLocalDataSource>(systemSecureCredentialStore()));
    return *m_auth;
}

QCoro::Task<> ProductionStartupSteps::restoreManualSession(AuthProvider &auth)
{
    return auth.restoreManualSession();
}

void ProductionStartupSteps::installDeepLinkHandler(
    std::function<QCoro::Task<>(QString method, QVariant argument)> handler)
{
    m_deepLinks.setMethodCallHandler(std::move(handler));
    registerLinkSchemeInBackground();
}

void ProductionStartupSteps::setUpUiScale()
{
    UiScaleController &controller = UiScaleController::instance();
    StorageService *storage = m_storage.get();
    controller.setPersistHook([storage](std::optional<double> scale) { return storage->setUiScale(scale); });
    controller.load(m_storage->uiScale());
}

QCoro::Task<> ProductionStartupSteps::setUpWindow()
{
    // Not a coroutine body: GCC 12 destroys class-type captures of lambdas
    // made inside one twice.
    prepareWindow();
    // The window is already built when the task is returned; an exception from prepareWindow is
    // kept in the task and comes out where the caller awaits it.
    co_return;
}

void ProductionStartupSteps::prepareWindow()
{
    // Set at creation: the window is shown before the rest is handed over,
    // and what it first tells an assistive tool is kept.
    auto *window = qobject_cast<QQuickWindow *>(
        loadRootView(m_engine, QStringLiteral("presentation/screens/shell/RootWindow.qml"),
            { { QStringLiteral("excludeSemantics"), semanticsExcludedForThisProcess() } }));
    // The cast gives null both for a missing object and for a QML root of another type. wireWindow
    // below needs a real window, so start-up stops here.
    if (!window)
        throw std::runtime_error("the root window is not a window");
    installSemanticsExclusion();
    // Without a code push platform the title keeps its QML text; otherwise it is rebuilt from that
    // text, the app version and the current patch.
    if (HttpCodePushPlatform *platform = m_codePush.platform.get())
        window->setTitle(
            UpdateService::windowTitle(window->title(), appVersionWithBuild(), platform->readCurrentPatch()));
    m_qtLifecycle->watchWindow(*window);
    m_window = wireWindow(*window, m_lifecycle, m_clock);
}

QCoro::Task<> ProductionStartupSteps::applyWindowBorder()
{
    // The result is awaited but not used, so a border that reports false does not stop start-up.
    WindowBorder &border = attachWindowBorder(m_window);
    QCoro::Task<bool> apply = border.apply();
    co_await apply;
}

QCoro::Task<QVariantMap> ProductionStartupSteps::readPatchMetadata()
{
    return readPatchMetadataTags();
}

QCoro::Task<bool> ProductionStartupSteps::setErrorReportTags(QVariantMap tags)
{
    bool set = !tags.isEmpty();
    // The call stands left of the && so that each tag is tried even after one has failed. With a
    // failing first tag and a good second one, the second is still set and the result is false. An
    // empty map also gives false.
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        set = m_sentry->setScopeTag(it.key(), it.value().toString()) && set;
    co_return set;
}

void ProductionStartupSteps::listenToUpdateStateReady(std::function<void()> onReady)
{
    UpdateService &service = UpdateService::instance();
    // Only changes are heard: if the service is already in ready, onReady waits for the next
    // stateChanged. A further stateChanged in ready calls it again.
    QObject::connect(&service, &UpdateService::stateChanged, &service, [onReady, &service] {
        if (service.state() == UpdateService::UpdateState::ready)
            onReady();
    });
}

StartupParts ProductionStartupSteps::parts()
{
    // The pointers are read at the moment of the call: before initAnalytics the analytics pointer
    // is null, afterwards it is the real one. Code that keeps an earlier result does not see the
    // change.
    return { *m_storage, m_clock, m_lifecycle, *m_network, m_sentry.get(), m_analytics.get() };
}

// Each capability's wiring in the order they read one another; the members
// holding them are torn down in the reverse order.
void ProductionStartupSteps::runRoot()
{
    // buildAuthProvider and setUpWindow must have run: the provider and the window are
    // dereferenced below without a check.
    const StartupParts parts = this->parts();
    m_providers = std::make_unique<AppProviders>(m_auth.get());
    m_providers->setSources(providerSources(parts));
    m_game = wireGame(
        parts, { m_window.window, m_window.foreground.get(), m_window.focus.get(), m_window.focusSource.get() });
    // The coach supervisor starts nothing until sign-in asks for it.
    m_coach = wireCoach(parts, *m_game.monitor);
    wireSession(parts, *m_providers, m_coach, m_game);
    // A coach that start-up rolled back is started and probed once the
    // supervisor is whole, after the signed-in player's own start, which
    // the updater's start then waits for rather than races.
    CoachUpdaterService::instance().finishInterruptedInstall();
    m_app = createApp();
    Router &router = *m_app->router();
    // Before the shell loads: its update views read these models, and the
    // forced-update host tells the full updater of the coach's first ready.
    m_updateViews = wireUpdateViews(
        binaryUpdateService(), UpdateService::instance(), m_guard, m_providers->goalSettingProvider(), &router);
    m_signIn = wireSignIn(parts, *m_auth, router, *m_telemetry,
        [this](const QString &name) { runDetached(logEvent(name), QStringLiteral("analytics event")); });
    installScreenCollaborators(
        parts, { *m_providers, router, m_webRuntime, m_lessonWeb, m_window.focus.get(), &m_guard });

    QQuickWindow *window = m_window.window;
    QuorvalisBackendService *backend = m_coach.backend();
    // The member's address is captured, so the webhook port is read when asked for, not fixed at
    // the value it has during wiring.
    const CoachWiring *coach = &m_coach;
    m_shell = wireShell(parts,
        { *m_providers, router, *window, m_auth.get(), backend, &wireCoachPatchService(parts, backend),
            [coach] { return coach->webhookPort(); } });
    // Comes after the game and coach wiring because it takes plain pointers from both, and before
    // the screen below, which is handed the result. The hibernation pointer may be null.
    m_perf = wirePerfMonitor({ window, &router, &m_lifecycle, &m_clock, backend, m_sentry.get(),
        m_game.hibernation.get(), m_storage->folder() });
    // The screen only reads the monitor; with PERF_MONITOR off it says the
    // monitor did not start.
    installPerformanceMonitorScreen(parts, m_perf.access());
    // Connected by text because the signal is not part of QQuickWindow's C++ type and is looked up
    // on the loaded window at run time; a misspelt name gives a runtime warning, not a compile
    // error.
    QObject::connect(window, SIGNAL(windowCloseRequested()), m_app.get(), SLOT(onWindowClose()));
    if (const QString location = qEnvironmentVariable(kOpenLocationForTesting); !location.isEmpty())
        openLocationWhenSignedIn(router, m_auth.get(), location);
    window->setProperty("contentActive", true);
    // WindowNoState is Qt's normal state, so going from minimised to normal calls onWindowRestore,
    // and so does leaving maximised or full screen; going from minimised straight to maximised
    // does not.
    QObject::connect(window, &QWindow::windowStateChanged, m_app.get(), [app = m_app.get()](Qt::WindowState s) {
        if (s == Qt::WindowNoState)
            app->onWindowRestore();
    });
    watchFirstFrame();
}

std::unique_ptr<MyApp> ProductionStartupSteps::createApp()
{
    // The callbacks below hold plain pointers to this object and its members, so they must not be
    // called once those are gone.
    MyApp::Collaborators c;
    c.providers = m_providers.get();
    c.lifecycle = &m_lifecycle;
    c.clock = &m_clock;
    StorageService *storage = m_storage.get();
    c.store = { [storage](const QString &steamId) { return storage->isEulaAcceptedForSteamId(steamId); },
        [storage] { return storage->isGsiConfigured(); } };
    c.runQuitSequence = [this](MyApp::Action stopCoach, std::chrono::milliseconds budget) {
        // Fetched when the quit runs, then copied into the inner callback, which may be called
        // after this lambda has returned.
        QuorvalisBackendService *backend = m_coach.backend();
        return runWindowCloseQuit([stopCoach, backend] { return stopCoachThenBackend(stopCoach, backend); }, budget);
    };
    c.clearCacheKeepingKept = [storage] { return clearCacheKeepingKept(*storage); };
    // Taken from m_game now, so createApp has to follow wireGame. That function makes the hotkeys
    // in every case, so they need no null check here, while hibernation, made only with a window,
    // has one.
    c.disposeHotkeys = [hotkeys = m_game.hotkeys.get()]() -> QCoro::Task<> { return hotkeys->dispose(); };
    c.noteWindowRestored = [hibernation = m_game.hibernation.get()] {
        if (hibernation)
            runDetached(hibernation->noteWindowRestoredExternally(), QStringLiteral("window restored by hand"));
    };
    c.logEvent = [this](QString name) { return logEvent(name); };
    c.stopPerfMonitor = [] { return stopPerfMonitor(); };
    return std::make_unique<MyApp>(std::move(c));
}

// After the first frame: the boot-stable timer and the focus correction.
// frameSwapped comes from the render thread, so several swaps can be queued
// before the disconnect runs; the flag keeps this to one.
void ProductionStartupSteps::watchFirstFrame()
{
    QQuickWindow *window = m_window.window;
    // The slot has to disconnect itself, but the handle exists only once connect has returned; the
    // shared holder lets the slot read what is assigned afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto fired = std::make_shared<bool>(false);
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, connection, fired] {
        // Disconnecting stops new deliveries, while calls already queued still arrive and leave at
        // the flag: with three swaps queued, the first does the work and the other two return.
        QObject::disconnect(*connection);
        if (*fired)
            return;
        *fired = true;
        mark(QStringLiteral("first_frame"));
        m_guard.notifyFirstFrame();
        // The booted pack has drawn the window: a quit that runs its
        // sequence from here on is the player's, not a failed boot.
        if (HttpCodePushPlatform *platform = m_codePush.platform.get())
            setOrderlyQuitNote([platform] { platform->markQuitBeforeStable(); });
        // The focus query may run after this slot has returned, so it takes copies of the pointers
        // it needs. It dereferences source and clock without a check, so both must outlive the
        // correction.
        WindowFocusNotifier *focus = m_window.focus.get();
        WindowFocusSource *source = m_window.focusSource.get();
        Clock *clock = &m_clock;
        runDetached(InitialFocusSeed::apply(m_lifecycle,
                        [focus, source, clock] { return WindowFocusNotifier::queryFocused(focus, *source, *clock); }),
            QStringLiteral("initial focus correction"));
    });
}

void ProductionStartupSteps::quitOnSignal(const QString &signalName)
{
    qCInfo(lcWindowClose).noquote() << QStringLiteral("[App] %1 received — quitting").arg(signalName);
    // Once the app exists, its own quit path is used; before that only the general sequence below
    // can run.
    if (m_app) {
        // Guarded there against a second run.
        m_app->onWindowClose();
        return;
    }
    // A second signal during an early quit is ignored, so two in a row give one run.
    if (m_quitOnSignal)
        return;
    m_quitOnSignal = true;
    productionQuitSequence().run(QStringLiteral("[%1]").arg(signalName).toStdString());
}

void ProductionStartupSteps::reportException(const QString &error, const QString &stackTrace, QVariantMap tags)
{
    // The report is sent detached, so the caller goes on without waiting for it or learning its
    // outcome.
    runDetached(m_sentry->captureException(error, stackTrace, textTags(tags)), QStringLiteral("start-up error report"),
        DetachedReport::logOnly);
}

void ProductionStartupSteps::reportWarning(const QString &message, QVariantMap tags)
{
    runDetached(m_sentry->captureHandledWarning(message, std::nullopt, textTags(tags)),
        QStringLiteral("start-up warning report"), DetachedReport::logOnly);
}

QCoro::Task<> ProductionStartupSteps::reportLoopWarning(QString message, QString patchTag, Json context)
{
    // The patch number goes out as a tag, while the fuller context is filed under its own name,
    // restart_loop.
    QCoro::Task<> report = m_sentry->captureWarningWithContext(
        message, { { QStringLiteral("codepush_patch_number"), patchTag } }, QStringLiteral("restart_loop"), context);
    co_await report;
}

} // namespace quorvalis
