#pragma once

// The start-up steps over the real services: the composition root of the
// application. It owns the shared parts (storage, clock, reporters, the
// window) and what each capability's wiring returns; the wirings
// themselves live in one file each beside this one.

#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/json.h"
#include "startup/app_error_log.h"
#include "startup/coach_wiring.h"
#include "startup/game_wiring.h"
#include "startup/perf_wiring.h"
#include "startup/shell_wiring.h"
#include "startup/startup_parts.h"
#include "startup/startup_steps.h"
#include "startup/update_wiring.h"
#include "startup/window_wiring.h"

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QQmlApplicationEngine;

namespace quorvalis {

class AnalyticsService;
class AppProviders;
class AuthProvider;
class BootForensicsService;
class Clock;
class CoachFailureReporter;
class DeepLinkChannel;
class InstanceHandover;
class LessonWebEnvironment;
class MyApp;
class QtLifecycle;
class QtMachineFacts;
class SentryNetworkFailureSink;
class SentryService;
class SignInServices;
class StorageBoxAdapter;
class StorageKeyValueCache;
class StorageService;
class TelemetryService;
class WebRuntime;
struct ProductionCoachUpdater;
struct UpdateViewsWiring;

class ProductionStartupSteps final : public StartupSteps
{
public:
    // Names a location the router opens once the window shows, so that a
    // screen no built page leads to yet can be seen from outside the process.
    static constexpr auto kOpenLocationForTesting = "QUORVALIS_OPEN_LOCATION_FOR_TESTING";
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
    QCoro::Task<bool> setErrorReportTags(QVariantMap tags) override;
    void listenToUpdateStateReady(std::function<void()> onReady) override;
    void runRoot() override;
    // The running performance monitor, for its screen; null before the root
    // view exists and with PERF_MONITOR off.
    PerfMonitorAccess *perfMonitor() const { return m_perf.access(); }
    // The code-push platform, its pack booted when the storage opened; none
    // before that.
    HttpCodePushPlatform *codePushPlatform() const { return m_codePush.platform.get(); }
    void runStartupErrorRoot(const QString &error, const QString &errorLogPath) override;
    // A termination signal (SIGTERM and the like): the window close's quit,
    // coach stop included; before the root view exists, the quit sequence
    // with the default coach stop.
    void quitOnSignal(const QString &signalName);
    void reportException(const QString &error, const QString &stackTrace, QVariantMap tags) override;
    void reportWarning(const QString &message, QVariantMap tags) override;

private:
    StartupParts parts();
    QCoro::Task<> reportLoopWarning(QString message, QString patchTag, Json context);
    QCoro::Task<> logEvent(QString name);
    void prepareWindow();
    std::unique_ptr<MyApp> createApp();
    void watchFirstFrame();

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
    CodePushBoot m_codePush;
    std::unique_ptr<UpdateViewsWiring> m_updateViews;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<AppProviders> m_providers;
    WebRuntime *m_webRuntime = nullptr;
    LessonWebEnvironment *m_lessonWeb = nullptr;
    std::unique_ptr<ProductionCoachUpdater> m_coachUpdater;
    std::unique_ptr<CoachFailureReporter> m_coachFailures;
    std::unique_ptr<BootForensicsService> m_bootForensics;
    // What runRoot composes, in its order: each goes after what it reads,
    // so it is torn down first.
    WindowWiring m_window;
    GameWiring m_game;
    CoachWiring m_coach;
    std::unique_ptr<MyApp> m_app;
    // What the sign-in and consent screens reach; installed with the root view.
    std::unique_ptr<SignInServices> m_signIn;
    ShellWiring m_shell;
    PerfWiring m_perf;
    bool m_quitOnSignal = false;
};

} // namespace quorvalis
