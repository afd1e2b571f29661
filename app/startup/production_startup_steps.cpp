#include "startup/production_startup_steps.h"

#include "core/config/app_config.h"
#include "core/config/environment_file.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/network/backend_http_client.h"
#include "core/network/client_identity.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/code_push_update_checker.h"
#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/delivery/coach_updater_setup.h"
#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"
#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/link/webhook_setup.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/coach/supervision/supervisor_log.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/game/game_monitor.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/hotkeys/hotkey_manager_service.h"
#include "core/services/process/hidden_process_task.h"
#include "core/services/storage/storage_key_value_cache.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/app_version.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/error_reporter.h"
#include "core/services/telemetry/sentry_network_failure_sink.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/services/ui_scale/ui_scale.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/initial_focus_seed.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "core/services/window_frame/first_window_size.h"
#include "core/services/window_frame/semantics_guard.h"
#include "core/services/window_frame/window_border.h"
#include "core/theme/app_scale.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/responsive.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/consent_service.h"
#include "data/repositories/goal_settings_repository_impl.h"
#include "data/repositories/public_account_check_repository.h"
#include "data/repositories/settings_repository.h"
#include "native/link_scheme.h"
#include "native/quit_sequence.h"
#include "presentation/code_push_qml.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/sign_in_services.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/providers/ui_build_phase.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"
#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/screens/shell/semantics_exclusion.h"
#include "presentation/screens/storage_locked/storage_locked_texts.h"
#include "presentation/widgets/common/app_bar/app_bar_controller.h"
#include "presentation/widgets/common/title_bar/title_bar_status.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/reduced_motion_watcher.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "root/my_app.h"
#include "root/ui_scale_key_filter.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "runner/monitor_query.h"
#include "runner/qt_hibernation_window.h"
#include "runner/qt_lifecycle.h"
#include "runner/qt_machine_facts.h"
#include "runner/qt_window_channel.h"
#include "runner/qt_window_focus_source.h"
#include "startup/shell_bar_wiring.h"
#include "startup/storage_box_adapter.h"
#include "startup/terminate_handler.h"
#include "startup/update_views_wiring.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPixmapCache>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <future>
#include <stdexcept>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "quorvalis.main")
Q_LOGGING_CATEGORY(lcPerfMarks, "quorvalis.perf")
Q_LOGGING_CATEGORY(lcWindowClose, "quorvalis.windowclose")

constexpr auto kModuleRoot = "qrc:/qt/qml/Quorvalis/Ui/";
constexpr auto kEnvFileOverride = "QUORVALIS_ENV_FILE";

QCoro::Task<> done()
{
    co_return;
}

QMap<QString, QString> textTags(const QVariantMap &tags)
{
    QMap<QString, QString> out;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

SentryService::Dependencies sentryDependencies(
    TelemetryService *telemetry, Clock &clock, QNetworkAccessManager *manager, const QString &folder)
{
    SentryService::Dependencies deps;
    deps.telemetry = telemetry;
    deps.clock = &clock;
    deps.packageInfo = [] {
        return std::optional<SentryService::PackageInfo>(SentryService::PackageInfo {
            QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER) });
    };
    deps.displayInfo = []() -> std::optional<SentryService::DisplayInfo> {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const qreal ratio = screen->devicePixelRatio();
        return SentryService::DisplayInfo { screen->size().width() * ratio, screen->size().height() * ratio, ratio,
            screen->refreshRate() };
    };
    deps.manager = manager;
    deps.offlineQueueDir = folder + u'/' + QString::fromLatin1(ProductionStartupSteps::kOutboxFolder);
    return deps;
}

QCoro::Task<> runThenFail(QString name, Initialisation init)
{
    QCoro::Task<> run = init();
    co_await run;
    throw std::runtime_error((name + QStringLiteral(" failed on request (")
        + QString::fromLatin1(ProductionStartupSteps::kFailInitForTesting) + u')')
                                 .toStdString());
}

// The named step fails as a real one would, after its own work ran.
GroupedInitialisation failingOnRequest(QString name, Initialisation init)
{
    if (qEnvironmentVariable(ProductionStartupSteps::kFailInitForTesting) != name)
        return { name, std::move(init) };
    return { name, [name, init] { return runThenFail(name, init); } };
}

void centre(QWindow &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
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
    , m_sentry(std::make_unique<SentryService>(sentryDependencies(m_telemetry.get(), clock, m_network.get(), folder)))
    , m_storage(std::make_unique<StorageService>(folder, clock, m_sentry.get()))
    , m_guard(clock,
          RestartLoopGuard::Collaborators { [] { return UpdateService::instance().currentPatchNumber(); },
              [this](QString message, QString patchTag, Json context) {
                  return reportLoopWarning(message, patchTag, context);
              } })
{
    // The coach lifecycle log shares app_errors.log with start-up's entries.
    CoachLifecycleLog::useFolder(folder);
    StorageService::setInstance(m_storage.get());
    TelemetryService::setInstance(m_telemetry.get());
    SentryService::setInstance(m_sentry.get());
    m_qtLifecycle = std::make_unique<QtLifecycle>(m_lifecycle);
}

ProductionStartupSteps::~ProductionStartupSteps()
{
    WindowFocusNotifier::setPlatformInstance(nullptr);
    TickersEnabled::setApp(nullptr);
    removeTerminateHandler();
    setOrderlyQuitNote({});
    setDetachedFailureHandler({});
    setNetworkFailureSink(nullptr);
    if (m_analytics)
        AnalyticsService::setInstance(nullptr);
    BootForensicsService::setInstance(nullptr);
    CoachFailureReporter::setInstance(nullptr);
    SentryService::setInstance(nullptr);
    TelemetryService::setInstance(nullptr);
}

void ProductionStartupSteps::mark(const QString &name)
{
    // The performance monitor records marks once it is built; until then
    // they go to the debug log.
    qCDebug(lcPerfMarks).noquote() << "mark" << name;
}

void ProductionStartupSteps::initClientIdentity()
{
    runDetached(ClientIdentity::initialize(
                    []() -> QCoro::Task<std::optional<QString>> { co_return QCoreApplication::applicationVersion(); },
                    []() -> QCoro::Task<std::optional<qint64>> {
                        const Json metadata = co_await UpdateService::instance().readPatchMetadata();
                        const Json &patch = jsonAt(metadata, "patch_number");
                        if (patch.is_number_integer())
                            co_return patch.get<qint64>();
                        co_return std::nullopt;
                    }),
        QStringLiteral("client identity"));
}

QCoro::Task<> ProductionStartupSteps::unregisterAllHotkeys()
{
    if (m_hotkeys) {
        QCoro::Task<> release = m_hotkeys->unregisterAll();
        co_await release;
    }
}

void ProductionStartupSteps::installErrorHooks()
{
    // From here on nothing fails unseen: a dying process writes
    // app_errors.log, and un-awaited work logs its failure. Both report too
    // once the error-report client runs.
    installFailureHandlers();

    // The view toolkit's errors: shown in the log, then kept in
    // app_errors.log with an empty stack.
    const AppErrorLog *errorLog = m_errorLog;
    QObject::connect(&m_engine, &QQmlEngine::warnings, &m_engine, [errorLog](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            qCWarning(lcStartup).noquote() << warning.toString();
            if (errorLog)
                errorLog->write(warning.toString());
        }
    });
}

void ProductionStartupSteps::limitImageCache(qint64 bytes, int images)
{
    Q_UNUSED(images); // Qt's pixmap cache is limited by size only.
    QPixmapCache::setCacheLimit(static_cast<int>(bytes / 1024));
}

QCoro::Task<> ProductionStartupSteps::loadEnvironmentFile()
{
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
    QCoro::Task<> init = m_storage->initialize();
    co_await init;
    m_updateGuardBox = std::make_unique<StorageBoxAdapter>(m_storage->updateGuardBox());
    bootCodePushPatch();
    // This copy holds the lock now: sign-in links of later copies come here.
    QObject::connect(&m_handover, &InstanceHandover::linkReceived, &m_deepLinks, &DeepLinkChannel::deliverLink);
    m_handover.listen();
}

// Before any view loads: the booted pack's QML files must be the ones the
// engine reads, and the guard's mark keeps the pack for later starts.
void ProductionStartupSteps::bootCodePushPatch()
{
    m_codePush = std::make_unique<HttpCodePushPlatform>(
        HttpCodePushSettings::fromConfig(m_storage->folder(),
            formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER))),
        *m_network, m_clock);
    const HttpCodePushPlatform::Boot boot = m_codePush->boot();
    if (!boot.resourceRoot.isEmpty())
        m_codePushQml = std::make_unique<CodePushQmlOverlay>(m_engine, boot.resourceRoot);
    HttpCodePushPlatform *platform = m_codePush.get();
    QObject::connect(
        &m_guard, &RestartLoopGuard::bootStableMarked, &m_guard, [platform] { platform->markBootStable(); });
}

QObject *ProductionStartupSteps::loadRoot(const QString &file, const QVariantMap &initialProperties)
{
    m_engine.setInitialProperties(initialProperties);
    const int before = m_engine.rootObjects().size();
    {
        // Providers hold their notifications until the view is built.
        UiBuildPhase::Scope building;
        m_engine.load(QUrl(QString::fromLatin1(kModuleRoot) + file));
    }
    m_engine.setInitialProperties({});
    if (m_engine.rootObjects().size() == before)
        throw std::runtime_error(("the view " + file + " did not load").toStdString());
    return m_engine.rootObjects().last();
}

void ProductionStartupSteps::runStorageLockedApp(const QString &lockFileName)
{
    const StorageLockedTexts texts = StorageLockedTexts::forPlatform(StorageLockedTexts::currentPlatform());
    const QVariantMap textMap = {
        { QStringLiteral("headline"), texts.headline },
        { QStringLiteral("explanation"), texts.explanation },
        { QStringLiteral("whatToTry"), texts.whatToTry },
        { QStringLiteral("steps"), texts.steps },
        { QStringLiteral("boxLabel"), StorageLockedTexts::boxLabel(lockFileName) },
    };
    loadRoot(QStringLiteral("presentation/screens/storage_locked/QuorvalisStorageLockedApp.qml"),
        { { QStringLiteral("lockFileName"), lockFileName }, { QStringLiteral("texts"), textMap } });
}

void ProductionStartupSteps::runStartupErrorRoot(const QString &error, const QString &errorLogPath)
{
    try {
        loadRoot(QStringLiteral("presentation/screens/startup_error/StartupErrorApp.qml"),
            { { QStringLiteral("errorText"), error }, { QStringLiteral("errorLogPath"), errorLogPath } });
    } catch (const std::exception &e) {
        qCCritical(lcStartup).noquote() << "[main] the start-up error view did not load: " << e.what();
        QCoreApplication::exit(1);
    }
}

QCoro::Task<> ProductionStartupSteps::initTelemetry()
{
    QCoro::Task<> init = m_telemetry->initialize();
    co_await init;
}

QString ProductionStartupSteps::releaseName()
{
    return SentryService::kReleasePrefix + u'@'
        + formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER));
}

QCoro::Task<> ProductionStartupSteps::initErrorReporting(QString release)
{
    // The consent read just before decides whether the client runs at all.
    QCoro::Task<> init = m_sentry->initializeClient(AppConfig::sentryDsn(), release);
    co_await init;
    m_networkFailureSink = std::make_unique<SentryNetworkFailureSink>(*m_sentry);
    setNetworkFailureSink(m_networkFailureSink.get());
}

void ProductionStartupSteps::installFailureHandlers()
{
    SentryService *sentry = m_sentry.get();
    const AppErrorLog *errorLog = m_errorLog;
    setDetachedFailureHandler([sentry](const QString &what, const QString &error) {
        runDetached(sentry->captureException(error, QString(), { { QStringLiteral("detached_task"), what } }),
            QStringLiteral("error report"), DetachedReport::logOnly);
    });
    installTerminateHandler(errorLog, sentry);
}

void ProductionStartupSteps::startCoachFailureRelay()
{
    // Both read the coach's files on workers; neither is awaited.
    m_coachFailures
        = std::make_unique<CoachFailureReporter>(CoachFailureReporter::Dependencies { m_sentry.get(), &m_clock });
    CoachFailureReporter::setInstance(m_coachFailures.get());
    runDetached(m_coachFailures->reportAbnormalPriorExitIfAny(),
        QStringLiteral("CoachFailureReporter.reportAbnormalPriorExitIfAny"), DetachedReport::logOnly);
    runDetached(m_coachFailures->relaySpoolAndForensics(),
        QStringLiteral("CoachFailureReporter.relaySpoolAndForensics"), DetachedReport::logOnly);
}

void ProductionStartupSteps::startBootForensics()
{
    // The system scan runs on a worker; forensics_done.json keeps it to one
    // classification per boot of the machine.
    m_bootForensics
        = std::make_unique<BootForensicsService>(BootForensicsService::Dependencies { m_sentry.get(), &m_clock });
    BootForensicsService::setInstance(m_bootForensics.get());
    runDetached(m_bootForensics->run(), QStringLiteral("BootForensicsService.run"), DetachedReport::logOnly);
}

RestartLoopGuard &ProductionStartupSteps::restartLoopGuard()
{
    return m_guard;
}

KeyValueBox *ProductionStartupSteps::updateGuardBox()
{
    return m_updateGuardBox.get();
}

namespace {

// Free coroutines, not capturing lambdas: captures would be gone while they
// wait. The supervisor is looked up when a hook runs; it is composed later.
QCoro::Task<> stopCoachForUpdate(QPointer<QuorvalisBackendService> backend)
{
    if (!backend)
        co_return;
    QCoro::Task<> stop = backend->stopBackend();
    co_await stop;
}

QCoro::Task<> startCoachForUpdate(QPointer<QuorvalisBackendService> backend, QString executable)
{
    if (!backend)
        throw std::runtime_error("the coach supervisor is not running");
    backend->setCustomBinaryPath(executable);
    QCoro::Task<> start = backend->startBackend();
    co_await start;
}

} // namespace

void ProductionStartupSteps::wireCoachUpdaterHooks()
{
    CoachUpdaterService &updater = CoachUpdaterService::instance();
    m_coachUpdater = createProductionCoachUpdater(updater, *m_storage, *m_sentry, m_clock,
        formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER)));
    CoachUpdaterService::Hooks hooks;
    hooks.stopCoach = [this] { return stopCoachForUpdate(m_coach ? m_coach->service.get() : nullptr); };
    hooks.startCoach = [this](QString executable) {
        return startCoachForUpdate(m_coach ? m_coach->service.get() : nullptr, std::move(executable));
    };
    hooks.isPlayerBusy = [] { return GameMonitor::isDotaRunning(); };
    hooks.isCoachKnownDead
        = [this] { return m_coach && m_coach->service && m_coach->service->lifecycle() == CoachLifecycle::degraded; };
    updater.setHooks(std::move(hooks));
    wireAppUpdaters();
}

// Both application updaters, before their grouped initialisation: code
// patches from this app's own service (the pack booted when the storage
// opened), and the full release service made now over this process's parts.
// What they reach later (the coach, the hotkeys, the window) is looked up
// when they need it.
void ProductionStartupSteps::wireAppUpdaters()
{
    CodePushUpdateChecker::Hooks hooks;
    StorageService *storage = m_storage.get();
    hooks.track = [storage] { return AppUpdateTrack::read(storage); };
    hooks.relaunch = &relaunchAfterExitAndQuit;
    UpdateService::instance().configure(
        std::make_unique<CodePushUpdateChecker>(m_codePush.get(), std::move(hooks), m_clock), [] {
            return formatAppVersion(
                QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER));
        });
    binaryUpdateService();
}

QList<GroupedInitialisation> ProductionStartupSteps::groupedInitialisations()
{
    return {
        failingOnRequest(QStringLiteral("HeroIconHelper"), &HeroIconHelper::initialize),
        failingOnRequest(QStringLiteral("FacetIconHelper"), &FacetIconHelper::initialize),
        failingOnRequest(QStringLiteral("RoleIconHelper"), &RoleIconHelper::initialize),
        failingOnRequest(QStringLiteral("RankIconHelper"), &RankIconHelper::initialize),
        failingOnRequest(QStringLiteral("KeyItemHelper"), &KeyItemHelper::initialize),
        failingOnRequest(
            QStringLiteral("CoachUpdaterService"), [] { return CoachUpdaterService::instance().initialize(); }),
        failingOnRequest(QStringLiteral("UpdateService"), [] { return UpdateService::instance().initialize(); }),
        failingOnRequest(QStringLiteral("BinaryUpdateService"), &initializeBinaryUpdates),
    };
}

void ProductionStartupSteps::afterServicesReady()
{
    CoachUpdaterService::instance().retryAutoInstallIfReady();
}

namespace {

// The machine-fact fallbacks of analytics, run without blocking the UI thread.
QCoro::Task<std::optional<AnalyticsService::ProcessOutput>> runHiddenForAnalytics(
    QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    std::vector<std::string> args;
    for (const QString &argument : arguments)
        args.push_back(argument.toStdString());
    try {
        QCoro::Task<native::ProcessResult> run = runProcessPreferHiddenTask(program.toStdString(), args, false, limit);
        const native::ProcessResult result = co_await std::move(run);
        co_return AnalyticsService::ProcessOutput { result.exitCode, QString::fromStdString(result.stdoutText) };
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<> ProductionStartupSteps::initAnalytics()
{
    m_analyticsStore = std::make_unique<StorageKeyValueCache>(*m_storage);
    m_machine = std::make_unique<QtMachineFacts>();
    AnalyticsService::Dependencies deps;
    deps.telemetry = m_telemetry.get();
    deps.store = m_analyticsStore.get();
    deps.machine = m_machine.get();
    deps.clock = &m_clock;
    deps.packageInfo = [] {
        return std::optional<AnalyticsService::PackageInfo>(AnalyticsService::PackageInfo {
            QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER) });
    };
    deps.manager = m_network.get();
    deps.runHidden = &runHiddenForAnalytics;
    m_analytics = std::make_unique<AnalyticsService>(std::move(deps));
    AnalyticsService::setInstance(m_analytics.get());
    QCoro::Task<> init = m_analytics->init(AppConfig::posthogApiKey());
    co_await init;
}

QCoro::Task<> ProductionStartupSteps::logEvent(QString name)
{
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
    // The desktop learns where quorvalis:// links go; file writes and a
    // child process, so off the UI thread, and a failure only logged.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    auto registering = QtConcurrent::run([executable] { return native::registerLinkScheme(executable); });
    registering.then(QCoreApplication::instance(), [](const native::LinkSchemeResult &result) {
        if (result.ok)
            qCInfo(lcStartup).noquote() << "[main] quorvalis:// link scheme registered";
        else
            qCWarning(lcStartup).noquote()
                << "[main] quorvalis:// link scheme not registered: " + QString::fromStdString(result.error);
    });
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
    co_return;
}

void ProductionStartupSteps::prepareWindow()
{
    // Set at creation: the window is shown before the rest is handed over,
    // and what it first tells an assistive tool is kept.
    m_window = qobject_cast<QQuickWindow *>(loadRoot(QStringLiteral("presentation/screens/shell/RootWindow.qml"),
        { { QStringLiteral("excludeSemantics"), semanticsExcludedForThisProcess() } }));
    if (!m_window)
        throw std::runtime_error("the root window is not a window");
    installSemanticsExclusion();

    if (m_codePush)
        m_window->setTitle(UpdateService::windowTitle(m_window->title(),
            formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER)),
            m_codePush->readCurrentPatch()));
    m_windowChannel = std::make_unique<QtWindowChannel>(m_window);
    m_foreground = std::make_unique<WindowForegroundChannel>(m_windowChannel.get());
    m_focusSource = std::make_unique<QtWindowFocusSource>(m_window);
    m_focus = std::make_unique<WindowFocusNotifier>(*m_foreground, m_lifecycle, m_focusSource.get(), m_clock);
    WindowFocusNotifier::setPlatformInstance(m_focus.get());
    m_tickers = std::make_unique<TickersEnabled>(m_lifecycle, m_focus.get(), m_clock);
    TickersEnabled::setApp(m_tickers.get());

    feedMotionAndScale();

    m_window->setMinimumSize(window_size::kMinimumSize);
    if (m_window->isVisible())
        return;

    QSize size = window_size::kDesignSize;
    if (const std::optional<MonitorInfo> monitor = currentMonitorInfo()) {
        UiScaleController::instance().setDisplayDefault(1.0);
        size = firstWindowSizeFor(monitor->workArea).value_or(window_size::kDesignSize);
    }
    m_window->resize(size);
    centre(*m_window);
    // Once the window is ready (not awaited): a window the platform made
    // smaller than the minimum opens at the design size instead.
    QPointer<QQuickWindow> window = m_window;
    QTimer::singleShot(0, m_window, [window] {
        if (!window)
            return;
        if (window->width() < window_size::kMinimumSize.width()
            || window->height() < window_size::kMinimumSize.height()) {
            window->resize(window_size::kDesignSize);
            centre(*window);
        }
        window->show();
        window->requestActivate();
    });
}

// The motion kit follows the one foreground rule and the ticker switch; the
// design factors follow the window's design-base size.
void ProductionStartupSteps::feedMotionAndScale()
{
    MotionEnvironment &motion = MotionEnvironment::instance();
    WindowFocusNotifier *focus = m_focus.get();
    AppLifecycle *lifecycle = &m_lifecycle;
    auto foreground = [&motion, focus, lifecycle] {
        motion.setForeground(lifecycleIsForeground(lifecycle->state(), focus->value()));
    };
    QObject::connect(lifecycle, &AppLifecycle::stateChanged, &motion, foreground);
    QObject::connect(focus, &WindowFocusNotifier::valueChanged, &motion, foreground);
    foreground();
    // The desktop's disable-animations setting, read now and on focus regain.
    auto *reducedMotion = new ReducedMotionWatcher(motion, ReducedMotionWatcher::platformReader(), m_window);
    reducedMotion->watchWindow(m_window);
    reducedMotion->start();
    ForegroundGateDiagnostics::setLifecycle(lifecycle);
    TickersEnabled *tickers = m_tickers.get();
    auto tickersValue = [&motion, tickers] { motion.setTickersEnabled(tickers->value()); };
    QObject::connect(tickers, &TickersEnabled::valueChanged, &motion, tickersValue);
    tickersValue();

    QQuickWindow *window = m_window;
    auto designSize
        = [window] { AppScale::instance().setWindowSize(UiScale::designBaseSizeFor(QSizeF(window->size()))); };
    QObject::connect(window, &QWindow::widthChanged, &AppScale::instance(), designSize);
    QObject::connect(window, &QWindow::heightChanged, &AppScale::instance(), designSize);
    designSize();
}

QCoro::Task<> ProductionStartupSteps::applyWindowBorder()
{
    prepareBorder();
    QCoro::Task<bool> apply = m_border->apply();
    co_await apply;
}

void ProductionStartupSteps::prepareBorder()
{
    QPointer<QQuickWindow> window = m_window;
    m_border
        = std::make_unique<WindowBorder>(WindowBorder::platformSetter(), [window]() -> QCoro::Task<std::uintptr_t> {
              co_return window ? static_cast<std::uintptr_t>(window->winId()) : 0;
          });
    if (m_window) {
        WindowBorder *border = m_border.get();
        QObject::connect(m_window, &QWindow::activeChanged, border, &WindowBorder::onWindowEvent);
        QObject::connect(m_window, &QWindow::windowStateChanged, border, &WindowBorder::onWindowEvent);
    }
}

QCoro::Task<QVariantMap> ProductionStartupSteps::readPatchMetadata()
{
    QCoro::Task<Json> read = UpdateService::instance().readPatchMetadata();
    const Json metadata = co_await read;
    QVariantMap map;
    const Json &patch = jsonAt(metadata, "patch_number");
    if (patch.is_number_integer())
        map.insert(QStringLiteral("patch_number"), patch.get<qint64>());
    if (const std::optional<QString> track = asString(jsonAt(metadata, "track")))
        map.insert(QStringLiteral("track"), *track);
    co_return map;
}

QCoro::Task<bool> ProductionStartupSteps::setErrorReportTags(QVariantMap tags)
{
    bool set = !tags.isEmpty();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        set = m_sentry->setScopeTag(it.key(), it.value().toString()) && set;
    co_return set;
}

void ProductionStartupSteps::listenToUpdateStateReady(std::function<void()> onReady)
{
    UpdateService &service = UpdateService::instance();
    QObject::connect(&service, &UpdateService::stateChanged, &service, [onReady, &service] {
        if (service.state() == UpdateService::UpdateState::ready)
            onReady();
    });
}

void ProductionStartupSteps::runRoot()
{
    m_providers = std::make_unique<AppProviders>(m_auth.get());
    m_providers->setSources(providerSources());
    // The coach supervisor starts nothing until sign-in asks for it.
    // Its first install reads the manifest of the updater's one check.
    m_coach = createProductionCoachSupervisor(*m_storage, *m_sentry, m_clock,
        formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER)),
        &CoachUpdaterService::instance());
    // The game monitor polls from now on: the webhook gate and, later, the
    // launch and hibernation read it.
    m_gameMonitor = std::make_unique<GameMonitor>(m_clock);
    m_gameMonitor->start();
    createHibernation();
    // The webhook server listens from here on, before any sign-in, so the
    // coach (and a probe) always finds it on the same port.
    ProductionWebhookInputs webhookInputs;
    webhookInputs.supervisor = m_coach->service.get();
    webhookInputs.gameMonitor = m_gameMonitor.get();
    webhookInputs.clock = &m_clock;
    webhookInputs.sendEvent = [this](const QString &name, const QVariantMap &properties) {
        if (m_analytics)
            runDetached(m_analytics->logEvent(name, properties), QStringLiteral("coach_webhook_tokenless event"));
    };
    webhookInputs.setTag = [this](const QString &key, const QString &value) {
        if (m_sentry)
            m_sentry->setScopeTag(key, value);
    };
    webhookInputs.debug = [](const QString &line) { qDebug().noquote() << line; };
    m_webhooks = createProductionWebhooks(std::move(webhookInputs));
    if (m_webhooks && m_webhooks->server) {
        m_coach->webhookGate = &m_webhooks->server->gate();
        WebhookServer *server = m_webhooks->server.get();
        setWebhookPortSource([server]() -> std::optional<quint16> {
            if (!server->isListening())
                return std::nullopt;
            return quint16(server->port());
        });
    }
    // Registers nothing until the game runs; without a display that takes
    // global grabs it stays empty.
    m_hotkeys = std::make_unique<HotkeyManagerService>(HotkeyManagerService::createPlatformBackend());
    m_hotkeys->setRoleOverride([](QString role) { return CoachControlApi::callRoleOverrideStatic(role); });
    m_hotkeys->setReporter([](const QString &error, const QString &reason) { ErrorLogger::logError(error, reason); });
    AnalyticsService *analytics = m_analytics.get();
    m_hotkeys->setEventLogger([analytics](const QString &name, const QVariantMap &parameters) {
        if (analytics)
            runDetached(analytics->logEvent(name, parameters), QStringLiteral("hotkey event"));
    });
    // Every quit (window close, either updater's end) releases these
    // hotkeys and hides this window.
    HotkeyManagerService *hotkeys = m_hotkeys.get();
    QPointer<QQuickWindow> window = m_window;
    setProductionQuitParts({ [hotkeys] { return hotkeys->unregisterAll(); },
        [window] {
            if (window)
                window->hide();
        } });
    GoalSettingProvider::CoachServices coach;
    coach.backend = m_coach->service.get();
    coach.control = m_coach->control ? m_coach->control->control.get() : nullptr;
    coach.registration = m_coach->control ? m_coach->control->registration.get() : nullptr;
    coach.hotkeys = m_hotkeys.get();
    coach.storage = m_storage.get();
    coach.isDotaRunning = [] { return GameMonitor::isDotaRunning(); };
    coach.clock = &m_clock;
    coach.record = [](const QString &line, const QString &tag) { CoachLifecycleLog::instance().record(line, tag); };
    coach.gameMonitor = m_gameMonitor.get();
    // A match steps the window aside; its end and the session's end bring it
    // back.
    HibernationService *hibernation = m_hibernation.get();
    coach.hibernate = [hibernation](const QString &reason) {
        if (hibernation)
            runDetached(hibernation->hibernate(reason), QStringLiteral("hibernate"));
    };
    coach.wake = [hibernation](const QString &reason, bool deferWhileOccluded) {
        if (hibernation)
            runDetached(hibernation->wake(reason, deferWhileOccluded), QStringLiteral("wake"));
    };
    // The Steam link goes through the platform's URL opener, like sign-in's
    // browser page.
    coach.launcher = std::make_shared<GameLauncher>(
        GameLauncher::desktopPlatform([opener = AuthProvider::desktopUrlOpener()](QUrl link) {
            return opener(std::move(link), AuthProvider::LaunchMode::externalApplication);
        }));
    m_providers->setCoachServices(coach);
    // Made now rather than when the goals tab first asks: the coach comes up
    // at the first sign-in of the run, and its handlers take the webhooks.
    GoalSettingProvider *goalSetting = m_providers->goalSettingProvider();
    goalSetting->setGoalSettingsRepositoryFactory(&GoalSettingsRepositoryImpl::forToken);
    // The coach's hardware check waits while the session is in a match.
    m_coach->isMatchInProgress = GoalSettingProvider::matchInProgressQuery(goalSetting);
    if (m_webhooks && m_webhooks->server)
        m_webhooks->server->setHandlers(goalSetting->webhookHandlers());
    // A coach that start-up rolled back is started and probed once the
    // supervisor is whole, after the signed-in player's own start, which
    // the updater's start then waits for rather than races.
    CoachUpdaterService::instance().finishInterruptedInstall();
    MyApp::Collaborators c;
    c.providers = m_providers.get();
    c.lifecycle = &m_lifecycle;
    c.clock = &m_clock;
    StorageService *storage = m_storage.get();
    c.store = { [storage](const QString &steamId) { return storage->isEulaAcceptedForSteamId(steamId); },
        [storage] { return storage->isGsiConfigured(); } };
    c.runQuitSequence = [this](MyApp::Action stopCoach, std::chrono::milliseconds budget) {
        QuorvalisBackendService *backend = m_coach ? m_coach->service.get() : nullptr;
        return runQuitSequence([stopCoach, backend] { return stopCoachThenBackend(stopCoach, backend); }, budget);
    };
    c.clearCacheKeepingKept = [this] { return clearCacheKeepingKept(); };
    c.disposeHotkeys = [hotkeys = m_hotkeys.get()]() -> QCoro::Task<> { return hotkeys->dispose(); };
    c.noteWindowRestored = [hibernation = m_hibernation.get()] {
        if (hibernation)
            runDetached(hibernation->noteWindowRestoredExternally(), QStringLiteral("window restored by hand"));
    };
    c.logEvent = [this](QString name) { return logEvent(name); };
    m_app = std::make_unique<MyApp>(std::move(c));
    // Before the shell loads: its update views read these models, and the
    // forced-update host tells the full updater of the coach's first ready.
    m_updateViews
        = wireUpdateViews(binaryUpdateService(), UpdateService::instance(), m_guard, goalSetting, m_app->router());
    installSignInServices();
    GsiSetupFlow::installCollaborators({ m_providers->gsiSetupProvider(), m_app->router() });
    GoalsScreenController::installCollaborators({ goalSetting, m_providers->tourProvider(), &m_clock });
    LessonViewerController::Collaborators lessonViewer;
    lessonViewer.provider = m_providers->lessonsProvider();
    lessonViewer.router = m_app->router();
    lessonViewer.clock = &m_clock;
    lessonViewer.runtime = m_webRuntime;
    lessonViewer.web = m_lessonWeb;
    // Links to other sites leave the lesson for the player's browser.
    lessonViewer.openExternal = [opener = AuthProvider::desktopUrlOpener()](const QUrl &address) {
        runDetached(
            [](AuthProvider::UrlOpener open, QUrl link) -> QCoro::Task<> {
                co_await open(std::move(link), AuthProvider::LaunchMode::externalApplication);
            }(opener, address),
            QStringLiteral("lesson link"));
    };
    LessonViewerController::installCollaborators(std::move(lessonViewer));
    // The error-report client records every navigation as a breadcrumb,
    // and the log names every location reached.
    SentryService *sentry = m_sentry.get();
    m_app->router()->setObserver([sentry](const QString &from, const QString &to) {
        qCInfo(lcStartup).noquote() << QStringLiteral("[Router] location: ") + to;
        if (sentry)
            sentry->breadcrumb(QStringLiteral("navigation"), QStringLiteral("navigation"),
                { { QStringLiteral("from"), from }, { QStringLiteral("to"), to } });
    });
    qCInfo(lcStartup).noquote() << QStringLiteral("[Router] location: ") + m_app->router()->location();

    MainLayoutController::Collaborators layout;
    layout.router = m_app->router();
    layout.goalSetting = m_providers->goalSettingProvider();
    layout.profile = m_providers->profileProvider();
    layout.updater = &m_providers->coachUpdaterService();
    layout.maybeStartTour = [tour = m_providers->tourProvider()] { return tour->maybeStart(); };
    layout.tour = m_providers->tourProvider();
    layout.clock = &m_clock;
    layout.isTelemetrySelected = [storage] { return storage->isTelemetrySelected(); };
    // The statistics and match-history loads arrive with their data layer;
    // until then a pull on those tabs has nothing to reload.
    m_mainLayout = std::make_unique<MainLayoutController>(std::move(layout));

    m_keyFilter = std::make_unique<UiScaleKeyFilter>(UiScaleController::instance());
    m_window->installEventFilter(m_keyFilter.get());
    QObject::connect(m_window, SIGNAL(windowCloseRequested()), m_app.get(), SLOT(onWindowClose()));
    m_window->setProperty("router", QVariant::fromValue<QObject *>(m_app->router()));
    m_window->setProperty("uiScale", QVariant::fromValue<QObject *>(&UiScaleController::instance()));
    m_window->setProperty("history", QVariant::fromValue<QObject *>(&NavigationHistory::instance()));
    m_window->setProperty("responsive", QVariant::fromValue<QObject *>(&ResponsiveUtil::instance()));
    m_window->setProperty("mainLayout", QVariant::fromValue<QObject *>(m_mainLayout.get()));
    m_titleBarStatus = createTitleBarStatus(m_coach ? m_coach->service.get() : nullptr, m_clock);
    m_appBar = createAppBarController(
        *m_providers, *m_app->router(), m_analytics.get(), m_window, m_coach ? m_coach->service.get() : nullptr);
    m_window->setProperty("titleBarStatus", QVariant::fromValue<QObject *>(m_titleBarStatus.get()));
    m_window->setProperty("appBar", QVariant::fromValue<QObject *>(m_appBar.get()));
    m_diagnostics = createDiagnosticsReport();
    m_window->setProperty("diagnostics", QVariant::fromValue<QObject *>(m_diagnostics.get()));
    m_window->setProperty("coachPatch", QVariant::fromValue<QObject *>(&wireCoachPatchService()));
    if (const QString location = qEnvironmentVariable(kOpenLocationForTesting); !location.isEmpty())
        openLocationWhenSignedIn(location);
    m_window->setProperty("contentActive", true);
    QObject::connect(m_window, &QWindow::windowStateChanged, m_app.get(), [app = m_app.get()](Qt::WindowState s) {
        if (s == Qt::WindowNoState)
            app->onWindowRestore();
    });

    // After the first frame: the boot-stable timer and the focus correction.
    // frameSwapped comes from the render thread, so several swaps can be
    // queued before the disconnect runs; the flag keeps this to one.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto fired = std::make_shared<bool>(false);
    *connection = QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [this, connection, fired] {
        QObject::disconnect(*connection);
        if (*fired)
            return;
        *fired = true;
        mark(QStringLiteral("first_frame"));
        m_guard.notifyFirstFrame();
        // The booted pack has drawn the window: a quit that runs its
        // sequence from here on is the player's, not a failed boot.
        if (HttpCodePushPlatform *platform = m_codePush.get())
            setOrderlyQuitNote([platform] { platform->markQuitBeforeStable(); });
        WindowFocusNotifier *focus = m_focus.get();
        WindowFocusSource *source = m_focusSource.get();
        Clock *clock = &m_clock;
        runDetached(InitialFocusSeed::apply(m_lifecycle,
                        [focus, source, clock] { return WindowFocusNotifier::queryFocused(focus, *source, *clock); }),
            QStringLiteral("initial focus correction"));
    });
}

// The window steps aside while a match runs: the game monitor's running
// changes and the coach's match webhooks (through instance()) drive it.
void ProductionStartupSteps::createHibernation()
{
    if (!m_window)
        return;
    m_hibernationWindow = std::make_unique<QtHibernationWindow>(m_window);
    HibernationService::Collaborators c;
    c.window = m_hibernationWindow.get();
    c.foreground = m_foreground.get();
    c.lifecycle = &m_lifecycle;
    c.clock = &m_clock;
    c.gameMonitor = m_gameMonitor.get();
    StorageService *storage = m_storage.get();
    c.autoHideDuringMatches = [storage] { return !storage || storage->autoHideDuringMatches(); };
    c.readFocus = [this] { return WindowFocusNotifier::queryFocusedFresh(m_focus.get(), *m_focusSource, m_clock); };
    // The performance monitor records operations once it is built; until
    // then they go to the performance log category.
    c.recordOperation = [](const QString &name, double milliseconds, bool failed) {
        qCDebug(lcPerfMarks).noquote() << "operation" << name << milliseconds << "ms" << (failed ? "failed" : "");
    };
    m_hibernation = std::make_unique<HibernationService>(std::move(c));
    m_hibernation->registerPurgeTask([]() -> QCoro::Task<> {
        QPixmapCache::clear();
        co_return;
    });
    m_hibernation->start();
}

CoachPatchService &ProductionStartupSteps::wireCoachPatchService()
{
    QuorvalisBackendService *backend = m_coach ? m_coach->service.get() : nullptr;
    CoachPatchService::Dependencies deps;
    deps.clock = &m_clock;
    deps.client = backend ? &backend->httpClient() : nullptr;
    deps.lifecycle = [backend]() -> std::optional<CoachLifecycle> {
        if (!backend)
            return std::nullopt;
        return backend->lifecycle();
    };
    deps.coachSpawnedAt = [backend]() -> std::optional<QDateTime> {
        if (!backend || !backend->hasProcess() || !backend->heartbeatMonitor().spawnedAt().isValid())
            return std::nullopt;
        return backend->heartbeatMonitor().spawnedAt();
    };
    deps.stopCoach = [backend]() -> QCoro::Task<> {
        if (backend)
            co_await backend->stopBackend();
    };
    deps.startCoach = [backend]() -> QCoro::Task<> {
        if (backend)
            co_await backend->startBackend();
    };
    deps.log = [backend](const QString &line) {
        if (backend)
            backend->log(line);
    };
    deps.supportDirectory = [folder = m_storage->folder()] { return folder; };
    deps.reportWarning = [sentry = m_sentry.get()](QString message, QStringList fingerprint,
                             QMap<QString, QString> tags, QVariantMap extras) -> QCoro::Task<> {
        const std::optional<QStringList> grouping = fingerprint;
        if (sentry)
            co_await sentry->captureHandledWarning(message, grouping, tags, extras);
    };
    CoachPatchService &service = CoachPatchService::instance();
    service.setDependencies(std::move(deps));
    if (backend && qEnvironmentVariable(kCoachPatchCheckForTesting) == QLatin1String("1")) {
        auto asked = std::make_shared<bool>(false);
        QObject::connect(
            backend, &QuorvalisBackendService::lifecycleChanged, &service, [&service, asked](CoachLifecycle lifecycle) {
                if (lifecycle != CoachLifecycle::ready || *asked)
                    return;
                *asked = true;
                service.requestCheck();
            });
    }
    return service;
}

// After the redirect that the sign-in itself causes, so the location stays.
void ProductionStartupSteps::openLocationWhenSignedIn(const QString &location)
{
    Router *router = m_app->router();
    AuthProvider *auth = m_auth.get();
    const auto open
        = [router, location] { QTimer::singleShot(0, router, [router, location] { router->go(location); }); };
    if (!auth || auth->isSignedIn()) {
        open();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(auth, &AuthProvider::changed, router, [auth, connection, open] {
        if (!auth->isSignedIn())
            return;
        QObject::disconnect(*connection);
        open();
    });
}

AppProviders::Sources ProductionStartupSteps::providerSources()
{
    const QString folder = m_storage->folder();
    QNetworkAccessManager *network = m_network.get();
    Clock *clock = &m_clock;
    AppProviders::Sources sources;
    sources.calloutsRemote = [folder, network, clock] {
        CoachCalloutsRemoteDatasourceImpl::Dependencies d;
        d.coachBase = [] { return CoachHttpClient::coachUrl(QString()).toString(); };
        // Through the coach client, which adds the control token.
        d.coachGet = [](QUrl url, std::chrono::milliseconds limit) -> QCoro::Task<HttpResponse> {
            return [](QUrl url, std::chrono::milliseconds limit) -> QCoro::Task<HttpResponse> {
                CoachHttpClient *client = CoachHttpClient::instance();
                if (!client)
                    throw std::runtime_error("the coach client is not running");
                const CoachReply reply = co_await client->get(url, limit);
                HttpResponse response;
                response.statusCode = reply.status;
                response.headers = reply.headers;
                response.body = reply.body;
                co_return response;
            }(std::move(url), limit);
        };
        d.supportDirectory = folder;
        d.clock = clock;
        d.manager = network;
        return std::make_shared<CoachCalloutsRemoteDatasourceImpl>(std::move(d));
    };
    sources.diagnosticsRepository = [folder, network, clock]() -> std::unique_ptr<SettingsRepository> {
        SettingsRemoteDatasourceImpl::Dependencies d;
        d.supervisorLog = folder + u'/' + QString::fromLatin1(SupervisorLog::kFileName);
        d.coachFolder = CoachBundleLayout(folder).installDirectoryPath();
        d.clock = clock;
        d.manager = network;
        return std::make_unique<SettingsRepositoryImpl>(
            std::make_unique<SettingsRemoteDatasourceImpl>(std::move(d)), NetworkInfo());
    };
    sources.publicCheckRepository = [](const QString &token) -> std::shared_ptr<PublicAccountCheckRepository> {
        return std::make_shared<PublicAccountCheckRepositoryImpl>(
            std::make_unique<PublicAccountCheckRemoteDataSourceImpl>(BackendHttpClient::publicCheckApi(token)),
            NetworkInfo());
    };
    sources.publicCheckUnlockStore = std::make_shared<const BoxPublicCheckUnlockStore>(m_storage.get());
    return sources;
}

std::unique_ptr<DiagnosticsReport> ProductionStartupSteps::createDiagnosticsReport()
{
    DiagnosticsReport::Dependencies d;
    d.snapshot = [this] {
        DiagnosticsSnapshot s;
        s.platform = ClientIdentity::current().os;
        s.osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelVersion() + u')';
        const AuthProvider *auth = m_auth.get();
        const bool signedIn = auth && auth->isSignedIn();
        s.steamId = signedIn ? auth->steamId().value_or(QString()) : QString();
        s.hasAuthToken = signedIn && !auth->token().value_or(QString()).isEmpty();
        s.gsiConfigured = m_storage->isGsiConfigured();
        s.dotaInstallPath = m_storage->getDotaInstallPath();
        s.gsiConfigPath = m_storage->getGsiConfigPath();
        s.gsiSetupDate = m_storage->getGsiSetupDate();
        const QuorvalisBackendService *coach = m_coach ? m_coach->service.get() : nullptr;
        s.backendReady = coach && coach->lifecycle() == CoachLifecycle::ready;
        s.supportDirectory = m_storage->folder();
        s.webhookPort = m_webhookPort ? m_webhookPort() : std::nullopt;
        return s;
    };
    d.apiHost = QUrl(AppConfig::mainApiBaseUrl()).host();
    d.heroName = [](qint64 heroId) -> std::optional<QString> {
        const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId);
        return hero ? asString(jsonAt(*hero, "hero_name")) : std::nullopt;
    };
    d.clock = &m_clock;
    return std::make_unique<DiagnosticsReport>(std::move(d));
}

namespace {

QCoro::Task<> recordConsentRemotely(QString steamId, bool telemetry)
{
    QCoro::Task<QString> record = ConsentService::instance().recordConsent(steamId, telemetry);
    co_await record;
}

} // namespace

void ProductionStartupSteps::installSignInServices()
{
    StorageService *storage = m_storage.get();
    TelemetryService *telemetry = m_telemetry.get();
    SignInServices::Collaborators s;
    s.auth = m_auth.get();
    s.router = m_app->router();
    s.isEulaAcceptedForSteamId
        = [storage](const QString &steamId) { return storage->isEulaAcceptedForSteamId(steamId); };
    s.isGsiConfigured = [storage] { return storage->isGsiConfigured(); };
    s.logEvent = [this](const QString &name) { runDetached(logEvent(name), QStringLiteral("analytics event")); };
    s.openExternal = [](const QUrl &address) { QDesktopServices::openUrl(address); };
    s.setClipboardText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    s.consentSnapshot = [](QString steamId) { return ConsentService::instance().getConsentSnapshot(steamId); };
    s.recordConsent = [](QString steamId, bool choice) { return recordConsentRemotely(steamId, choice); };
    s.storeTelemetryChoice = [storage](bool choice) { return storage->setTelemetrySelected(choice); };
    s.clearTelemetryChoice = [storage] { return storage->clearTelemetrySelected(); };
    s.setTelemetryEnabled = [telemetry](bool enabled) { telemetry->setEnabled(enabled); };
    s.acceptEula = [storage](QString steamId) { return storage->acceptEulaForSteamId(steamId); };
    s.termsOfUseUrl = QUrl(AppConfig::termsOfUseUrl());
    s.privacyPolicyUrl = QUrl(AppConfig::privacyPolicyUrl());
    s.steamJoinUrl = QUrl(AppConfig::steamJoinUrl());
    m_signIn = std::make_unique<SignInServices>(std::move(s));
    SignInServices::setInstance(m_signIn.get());
}

QCoro::Task<> ProductionStartupSteps::runQuitSequence(
    std::function<QCoro::Task<>()> stopCoach, std::chrono::milliseconds budget)
{
    qCInfo(lcWindowClose).noquote() << "[WindowClose] quit sequence started";
    // The same steps and log as the updaters' ends, with this close's own
    // coach stop and budget.
    ProductionQuitOptions options;
    options.stopCoach = std::move(stopCoach);
    options.stopCoachBudget = budget;
    native::QuitSequence::Collaborators steps = productionQuitSteps(std::move(options));
    // A close is also told on the app's own output, as every start-up line is.
    steps.log = [quitLog = std::move(steps.log)](const std::string &line) {
        qCInfo(lcWindowClose).noquote() << QString::fromStdString(line);
        quitLog(line);
    };
    native::QuitSequence(std::move(steps), eventLoopPollClock()).run("[WindowClose]");
    // Not reached: the sequence ends the process. Kept a plain function (no
    // coroutine body) so the lambdas above are not made inside one.
    return done();
}

void ProductionStartupSteps::quitOnSignal(const QString &signalName)
{
    qCInfo(lcWindowClose).noquote() << QStringLiteral("[App] %1 received — quitting").arg(signalName);
    if (m_app) {
        // Guarded there against a second run.
        m_app->onWindowClose();
        return;
    }
    if (m_quitOnSignal)
        return;
    m_quitOnSignal = true;
    productionQuitSequence().run(QStringLiteral("[%1]").arg(signalName).toStdString());
}

QCoro::Task<> ProductionStartupSteps::clearCacheKeepingKept()
{
    const std::optional<QString> distinctId = m_storage->getCachedString(QStringLiteral("posthog_distinct_id"));
    const std::optional<QString> volume = m_storage->getCachedString(QStringLiteral("mentor_volume"));
    const bool tourCompleted = m_storage->isWelcomeTourCompleted();
    const bool sessionEndSeen = m_storage->isWelcomeTourSessionEndSeen();
    const bool pausedAtSessionEnd = m_storage->isWelcomeTourPausedAtSessionEnd();
    QCoro::Task<> clear = m_storage->clearCache();
    co_await clear;
    if (distinctId && !distinctId->isEmpty()) {
        QCoro::Task<> write = m_storage->cacheString(QStringLiteral("posthog_distinct_id"), *distinctId);
        co_await write;
    }
    if (volume && !volume->isEmpty()) {
        QCoro::Task<> write = m_storage->cacheString(QStringLiteral("mentor_volume"), *volume);
        co_await write;
    }
    if (tourCompleted) {
        QCoro::Task<> write = m_storage->setWelcomeTourCompleted(true);
        co_await write;
    }
    if (sessionEndSeen) {
        QCoro::Task<> write = m_storage->setWelcomeTourSessionEndSeen(true);
        co_await write;
    }
    if (pausedAtSessionEnd) {
        QCoro::Task<> write = m_storage->setWelcomeTourPausedAtSessionEnd(true);
        co_await write;
    }
}

void ProductionStartupSteps::reportException(const QString &error, const QString &stackTrace, QVariantMap tags)
{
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
    QCoro::Task<> report = m_sentry->captureWarningWithContext(
        message, { { QStringLiteral("codepush_patch_number"), patchTag } }, QStringLiteral("restart_loop"), context);
    co_await report;
}

} // namespace quorvalis
