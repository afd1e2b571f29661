/*
 * Prepares what error reporting and analytics need from the application, and connects
 * detached-task failures, termination and QML warnings to their handlers. The two dependency
 * builders store plain pointers, so the services behind them must outlive the reporters, and
 * closures that read the version and the screen when called rather than at wiring time.
 */
#include "startup/telemetry_wiring.h"

#include "core/services/process/hidden_process_task.h"
#include "core/utils/detached_task.h"
#include "startup/app_error_log.h"
#include "startup/perf_wiring.h"
#include "startup/terminate_handler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QScreen>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "quorvalis.main")

// The machine-fact fallbacks of analytics, run without blocking the UI thread.
QCoro::Task<std::optional<AnalyticsService::ProcessOutput>> runHiddenForAnalytics(
    QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    std::vector<std::string> args;
    for (const QString &argument : arguments)
        args.push_back(argument.toStdString());
    // A standard exception becomes nullopt, so analytics gets no output instead of a throw. A
    // non-zero exit code is still a result and is passed on with the text.
    try {
        QCoro::Task<native::ProcessResult> run = runProcessPreferHiddenTask(program.toStdString(), args, false, limit);
        const native::ProcessResult result = co_await std::move(run);
        co_return AnalyticsService::ProcessOutput { result.exitCode, QString::fromStdString(result.stdoutText) };
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

SentryService::Dependencies sentryDependencies(
    TelemetryService *telemetry, Clock &clock, QNetworkAccessManager *manager, const QString &offlineQueueDir)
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
        // Qt gives the screen size in device-independent pixels; times the ratio it becomes
        // physical pixels. A 1280 x 720 screen at ratio 1.5 is reported as 1920 x 1080.
        const qreal ratio = screen->devicePixelRatio();
        return SentryService::DisplayInfo { screen->size().width() * ratio, screen->size().height() * ratio, ratio,
            screen->refreshRate() };
    };
    deps.perfContext = &perfErrorReportContext;
    deps.manager = manager;
    deps.offlineQueueDir = offlineQueueDir;
    return deps;
}

AnalyticsService::Dependencies analyticsDependencies(TelemetryService &telemetry, KeyValueCache &store,
    AnalyticsMachineFacts &machine, Clock &clock, QNetworkAccessManager &manager)
{
    AnalyticsService::Dependencies deps;
    deps.telemetry = &telemetry;
    deps.store = &store;
    deps.machine = &machine;
    deps.clock = &clock;
    deps.packageInfo = [] {
        return std::optional<AnalyticsService::PackageInfo>(AnalyticsService::PackageInfo {
            QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER) });
    };
    deps.manager = &manager;
    deps.runHidden = &runHiddenForAnalytics;
    return deps;
}

void installErrorHooks(QQmlEngine &engine, const AppErrorLog *errorLog, SentryService *sentry)
{
    // logOnly keeps a failed report from coming back to this handler and being reported again
    // without end. `sentry` is used unchecked, so it must be non-null and outlive the handler.
    setDetachedFailureHandler([sentry](const QString &what, const QString &error) {
        runDetached(sentry->captureException(error, QString(), { { QStringLiteral("detached_task"), what } }),
            QStringLiteral("error report"), DetachedReport::logOnly);
    });
    installTerminateHandler(errorLog, sentry);
    // The engine is the context as well as the sender, so the connection ends with it. `errorLog`
    // may be null; otherwise it must live as long as the engine.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [errorLog](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            qCWarning(lcStartup).noquote() << warning.toString();
            if (errorLog)
                errorLog->write(warning.toString());
        }
    });
}

} // namespace quorvalis
