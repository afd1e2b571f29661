#pragma once

// The start-up steps over the real services: the composition root of the
// application. Services this build does not have yet are called through
// their interfaces and do nothing.

#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/json.h"
#include "presentation/providers/app_providers.h"
#include "startup/app_error_log.h"
#include "startup/startup_steps.h"

#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QQmlApplicationEngine;

namespace quorvalis {

class HotkeyManagerService;
class LessonWebEnvironment;
class WebRuntime;

class AnalyticsService;
class AppBarController;
class AppProviders;
class AuthProvider;
class BootForensicsService;
class CoachPatchService;
class DiagnosticsReport;
class Clock;
class CoachFailureReporter;
struct ProductionCoachUpdater;
class DeepLinkChannel;
class GameMonitor;
class HibernationService;
class HttpCodePushPlatform;
class CodePushQmlOverlay;
class QtHibernationWindow;
class InstanceHandover;
class MainLayoutController;
class MyApp;
struct ProductionWebhooks;
struct ProductionCoachSupervisor;
class QtLifecycle;
class QtMachineFacts;
class SentryNetworkFailureSink;
class SentryService;
class SignInServices;
class StorageKeyValueCache;
class TelemetryService;
class TitleBarStatus;
class QtWindowChannel;
class QtWindowFocusSource;
class StorageBoxAdapter;
class StorageService;
class TickersEnabled;
class UiScaleKeyFilter;
struct UpdateViewsWiring;
class WindowBorder;
class WindowFocusNotifier;
class WindowForegroundChannel;

class ProductionStartupSteps final : public StartupSteps
{
public:
    // Names one grouped initialisation that then fails as a real failure
    // would (logged, app_errors.log, reported, that service degraded), so
    // the degraded path can be seen from outside the process.
    static constexpr auto kFailInitForTesting = "QUORVALIS_FAIL_INIT_FOR_TESTING";
    // Names a location the router opens once the window shows, so that a
    // screen no built page leads to yet can be seen from outside the process.
    static constexpr auto kOpenLocationForTesting = "QUORVALIS_OPEN_LOCATION_FOR_TESTING";
    // "1": one coach patch check once the coach is first ready, as the
    // settings page's button asks for it (the real-binary tests).
    static constexpr auto kCoachPatchCheckForTesting = "QUORVALIS_COACH_PATCH_CHECK_FOR_TESTING";
    static constexpr auto kOutboxFolder = "error_report_outbox";

    // `folder` is the application-support folder the store opens in.
    ProductionStartupSteps(QQmlApplicationEngine &engine, const QString &folder, DeepLinkChannel &deepLinks,
        InstanceHandover &handover, Clock &clock);
    ~ProductionStartupSteps() override;

    AppLifecycle &lifecycle() { return m_lifecycle; }
    StorageService &storage() { return *m_storage; }
    TelemetryService &telemetry() { return *m_telemetry; }
    SentryService &sentry() { return *m_sentry; }
    AnalyticsService *analytics() { return m_analytics.get(); }
    // Where the error hooks write (app_errors.log).
    void setErrorLog(const AppErrorLog *errorLog) { m_errorLog = errorLog; }
    // The port the webhook server is bound to, none while it does not run;
    // read by the diagnostics report at each collection.
    void setWebhookPortSource(std::function<std::optional<quint16>()> source) { m_webhookPort = std::move(source); }
    // The embedded web engine the lesson viewer opens pages in, and its
    // runtime; none leaves the viewer on its runtime panel.
    void setLessonWebEngine(WebRuntime *runtime, LessonWebEnvironment *web)
    {
        m_webRuntime = runtime;
        m_lessonWeb = web;
    }

    void mark(const QString &name) override;
    void initClientIdentity() override;
    QCoro::Task<> unregisterAllHotkeys() override;
    void installErrorHooks() override;
    void limitImageCache(qint64 bytes, int images) override;
    QCoro::Task<> loadEnvironmentFile() override;
    QCoro::Task<> loadTourCopy() override;
    QCoro::Task<QString> applicationSupportFolder() override;
    QCoro::Task<> openStorage() override;
    void runStorageLockedApp(const QString &lockFileName) override;
    QCoro::Task<> initTelemetry() override;
    QString releaseName() override;
    QCoro::Task<> initErrorReporting(QString release) override;
    void startCoachFailureRelay() override;
    void startBootForensics() override;
    RestartLoopGuard &restartLoopGuard() override;
    KeyValueBox *updateGuardBox() override;
    void wireCoachUpdaterHooks() override;
    QList<GroupedInitialisation> groupedInitialisations() override;
    void afterServicesReady() override;
    QCoro::Task<> initAnalytics() override;
    AuthProvider &buildAuthProvider() override;
    QCoro::Task<> restoreManualSession(AuthProvider &auth) override;
    void installDeepLinkHandler(std::function<QCoro::Task<>(QString method, QVariant argument)> handler) override;
    void setUpUiScale() override;
    QCoro::Task<> setUpWindow() override;
    QCoro::Task<> applyWindowBorder() override;
    QCoro::Task<QVariantMap> readPatchMetadata() override;
    AppProviders::Sources providerSources();
    // The coach patch service with its readers of the coach supervisor.
    CoachPatchService &wireCoachPatchService();
    void openLocationWhenSignedIn(const QString &location);
    std::unique_ptr<DiagnosticsReport> createDiagnosticsReport();
    QCoro::Task<bool> setErrorReportTags(QVariantMap tags) override;
    void listenToUpdateStateReady(std::function<void()> onReady) override;
    void runRoot() override;
    // The code-push platform, its pack booted when the storage opened; none
    // before that.
    HttpCodePushPlatform *codePushPlatform() const { return m_codePush.get(); }
    void runStartupErrorRoot(const QString &error, const QString &errorLogPath) override;
    // A termination signal (SIGTERM and the like): the window close's quit,
    // coach stop included; before the root view exists, the quit sequence
    // with the default coach stop.
    void quitOnSignal(const QString &signalName);
    void reportException(const QString &error, const QString &stackTrace, QVariantMap tags) override;
    void reportWarning(const QString &message, QVariantMap tags) override;

private:
    QCoro::Task<> reportLoopWarning(QString message, QString patchTag, Json context);
    void installFailureHandlers();
    QCoro::Task<> logEvent(QString name);
    void installSignInServices();
    QCoro::Task<> runQuitSequence(std::function<QCoro::Task<>()> stopCoach, std::chrono::milliseconds budget);
    QCoro::Task<> clearCacheKeepingKept();
    void prepareWindow();
    void bootCodePushPatch();
    void wireAppUpdaters();
    void createHibernation();
    void feedMotionAndScale();
    void prepareBorder();
    QObject *loadRoot(const QString &file, const QVariantMap &initialProperties);

    QQmlApplicationEngine &m_engine;
    DeepLinkChannel &m_deepLinks;
    InstanceHandover &m_handover;
    Clock &m_clock;
    const AppErrorLog *m_errorLog = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_sentry;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SentryNetworkFailureSink> m_networkFailureSink;
    std::unique_ptr<StorageKeyValueCache> m_analyticsStore;
    std::unique_ptr<QtMachineFacts> m_machine;
    std::unique_ptr<AnalyticsService> m_analytics;
    AppLifecycle m_lifecycle;
    std::unique_ptr<QtLifecycle> m_qtLifecycle;
    RestartLoopGuard m_guard;
    std::unique_ptr<StorageBoxAdapter> m_updateGuardBox;
    std::unique_ptr<HttpCodePushPlatform> m_codePush;
    std::unique_ptr<CodePushQmlOverlay> m_codePushQml;
    std::unique_ptr<UpdateViewsWiring> m_updateViews;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<AppProviders> m_providers;
    std::unique_ptr<DiagnosticsReport> m_diagnostics;
    std::function<std::optional<quint16>()> m_webhookPort;
    WebRuntime *m_webRuntime = nullptr;
    LessonWebEnvironment *m_lessonWeb = nullptr;
    std::unique_ptr<ProductionCoachUpdater> m_coachUpdater;
    std::unique_ptr<ProductionCoachSupervisor> m_coach;
    std::unique_ptr<CoachFailureReporter> m_coachFailures;
    std::unique_ptr<BootForensicsService> m_bootForensics;
    std::unique_ptr<GameMonitor> m_gameMonitor;
    std::unique_ptr<ProductionWebhooks> m_webhooks;
    std::unique_ptr<MyApp> m_app;
    bool m_quitOnSignal = false;
    // Reads the router and the providers, so it goes before them.
    std::unique_ptr<MainLayoutController> m_mainLayout;
    // What the sign-in and consent screens reach; installed with the root view.
    std::unique_ptr<SignInServices> m_signIn;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QtWindowChannel> m_windowChannel;
    std::unique_ptr<QtWindowFocusSource> m_focusSource;
    std::unique_ptr<WindowForegroundChannel> m_foreground;
    std::unique_ptr<WindowFocusNotifier> m_focus;
    std::unique_ptr<TickersEnabled> m_tickers;
    std::unique_ptr<WindowBorder> m_border;
    std::unique_ptr<UiScaleKeyFilter> m_keyFilter;
    std::unique_ptr<HotkeyManagerService> m_hotkeys;
    std::unique_ptr<TitleBarStatus> m_titleBarStatus;
    std::unique_ptr<AppBarController> m_appBar;
    // Drives the window and reads the game monitor, the focus and the
    // lifecycle: it goes before all of them.
    std::unique_ptr<QtHibernationWindow> m_hibernationWindow;
    std::unique_ptr<HibernationService> m_hibernation;
};

} // namespace quorvalis
