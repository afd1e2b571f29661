/*
 * Brings the application up by running the injected steps in order and deciding whether a failure
 * is passed over, ends start-up or shows an error. run() is the outer guard: what escapes
 * runSteps() leads to the start-up error root. Storage opens before telemetry, telemetry before
 * error reporting, and the restart-loop check ends before the grouped services start. The auth
 * provider built for the session restore stays in m_auth, where the deep-link handler picks it up
 * before the root runs.
 */
#include "startup/startup_sequence.h"

#include "core/errors/exception_text.h"
#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/storage/key_value_box.h"
#include "core/services/storage/storage_lock_exception.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"
#include "presentation/providers/auth_provider.h"
#include "startup/deep_link_handler.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

// GCC 12 mishandles class temporaries inside a co_await expression, so every
// awaited task below is first held in a local.

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcMain, "quorvalis.main")
Q_LOGGING_CATEGORY(lcSentryTags, "quorvalis.sentry")

QString timeoutText(std::chrono::milliseconds limit)
{
    // Whole seconds, rounded down: 30000 ms gives "timed out after 30s", and 1500 ms would give
    // 1s.
    return QStringLiteral("timed out after %1s").arg(limit.count() / 1000);
}

void logLine(const QString &line)
{
    qCInfo(lcMain).noquote() << line;
}

QCoro::Task<> handleCallback(QPointer<AuthProvider> auth, QUrl uri)
{
    // The provider is checked when the callback runs, not when the handler is made; without one
    // the link is dropped. `uri` lives in this frame for the whole wait.
    if (auth)
        co_await auth->handleAuthCallback(uri);
}

QVariantMap stepTag(const QString &step)
{
    return { { QStringLiteral("startup_init_failure"), step } };
}
} // namespace

StartupSequence::StartupSequence(StartupSteps &steps, AppErrorLog &errorLog, Clock &clock)
    : m_steps(steps), m_errorLog(errorLog), m_clock(clock)
{ }

// The shared tail of a caught failure: the prefix goes to the log alone, the bare error to the
// error file too. A null reportStep leaves out the report, as for the steps that run before error
// reporting is up.
void StartupSequence::failed(const QString &logLine_, const QString &error, const char *reportStep)
{
    logLine(logLine_ + error);
    m_errorLog.write(error);
    if (reportStep)
        m_steps.reportException(error, QString(), stepTag(QString::fromLatin1(reportStep)));
}

QCoro::Task<StartupSequence::Outcome> StartupSequence::run()
{
    // Carries the exception out of the handler, so the error root runs after the catch block has
    // ended.
    std::exception_ptr error;
    try {
        QCoro::Task<Outcome> steps = runSteps();
        co_return co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    // A step without a guard of its own failed: no root ran, so show the
    // error instead of ending with no window.
    const QString text = exceptionText(error);
    logLine(QStringLiteral("[main] start-up failed: ") + text);
    m_errorLog.write(text);
    m_steps.runStartupErrorRoot(text, m_errorLog.path().value_or(QString()));
    co_return Outcome::Failed;
}

QCoro::Task<> StartupSequence::wrapInit(QString name, Initialisation init)
{
    QString error;
    // init() is called inside the try, so a throw before it returns a task is treated like one
    // during the wait. A false result means the limit passed first.
    try {
        QCoro::Task<bool> limited = withTimeout(init(), kInitLimit, m_clock);
        if (!co_await limited)
            error = timeoutText(kInitLimit);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (error.isEmpty())
        co_return;
    logLine(QStringLiteral("[main] ") + name + QStringLiteral(" init failed (degraded): ") + error);
    m_errorLog.write(error);
    m_steps.reportException(error, QString(), stepTag(name));
}

QCoro::Task<StartupSequence::Outcome> StartupSequence::runSteps()
{
    // 1-5
    m_steps.mark(QStringLiteral("main_start"));
    m_steps.initClientIdentity();
    QCoro::Task<> hotkeys = m_steps.unregisterAllHotkeys();
    co_await hotkeys;
    m_steps.installErrorHooks();
    m_steps.limitImageCache(kImageCacheBytes, kImageCacheImages);

    // 6
    try {
        QCoro::Task<> env = m_steps.loadEnvironmentFile();
        co_await env;
    } catch (...) {
        failed(QStringLiteral("[main] .env not loaded (expected in shipped builds): "),
            exceptionText(std::current_exception()));
    }
    try {
        QCoro::Task<> tour = m_steps.loadTourCopy();
        co_await tour;
    } catch (...) {
        failed(QStringLiteral("[main] tour_copy_data load failed (tour disabled): "),
            exceptionText(std::current_exception()));
    }

    // 7-8
    QCoro::Task<QString> folderTask = m_steps.applicationSupportFolder();
    const QString folder = co_await folderTask;
    logLine(QStringLiteral("[main] box store folder: ") + folder);
    // The lock is the one failure handled here: the locked app is shown and no later step runs.
    // Another exception from opening the store leaves runSteps() and ends in run()'s error root.
    try {
        QCoro::Task<> storage = m_steps.openStorage();
        co_await storage;
    } catch (const StorageLockException &locked) {
        logLine(QStringLiteral("[main] StorageLockException — ") + locked.text());
        m_steps.runStorageLockedApp(QString::fromLatin1(kLockFileName));
        co_return Outcome::StorageLocked;
    }
    m_steps.mark(QStringLiteral("storage_ready"));

    // 9-10
    try {
        QCoro::Task<> telemetry = m_steps.initTelemetry();
        co_await telemetry;
    } catch (...) {
        failed(QStringLiteral("[main] TelemetryService init failed (consent defaults off): "),
            exceptionText(std::current_exception()));
    }
    // Error reporting starts even without a release name: a throw from releaseName() leaves it
    // empty.
    QString release;
    try {
        release = m_steps.releaseName();
    } catch (...) {
        release.clear();
    }
    QCoro::Task<> reporting = m_steps.initErrorReporting(release);
    co_await reporting;
    m_steps.mark(QStringLiteral("sentry_ready"));

    // 11
    try {
        // The relay and the forensics are optional: a failure is logged, but goes neither to the
        // error file nor into a report.
        m_steps.startCoachFailureRelay();
    } catch (...) {
        logLine(QStringLiteral("[main] coach failure relay skipped: ") + exceptionText(std::current_exception()));
    }
    try {
        m_steps.startBootForensics();
    } catch (...) {
        logLine(QStringLiteral("[main] boot forensics skipped: ") + exceptionText(std::current_exception()));
    }

    // 12-15
    QCoro::Task<> guard = restartLoopStep();
    co_await guard;
    m_steps.wireCoachUpdaterHooks();
    QCoro::Task<> group = groupedInitialisations();
    co_await group;
    m_steps.mark(QStringLiteral("services_ready"));
    m_steps.afterServicesReady();

    // 16-18
    QCoro::Task<> analytics = analyticsStep();
    co_await analytics;
    QCoro::Task<> restore = restoreStep();
    co_await restore;
    m_steps.mark(QStringLiteral("auth_restored"));

    // 19
    installDeepLinkHandler();

    // 20-24
    m_steps.setUpUiScale();
    QCoro::Task<> window = m_steps.setUpWindow();
    co_await window;
    QCoro::Task<> border = m_steps.applyWindowBorder();
    co_await border;
    // The tags are set once before the root and again on the update-state callback, which reads
    // the metadata anew. That callback holds `this`, so the sequence must outlive it.
    QCoro::Task<> tags = tagErrorReportsWithPatchInfo();
    co_await tags;
    m_steps.listenToUpdateStateReady(
        [this] { runDetached(tagErrorReportsWithPatchInfo(), QStringLiteral("patch tagging")); });
    m_steps.restartLoopGuard().scheduleAutoClear();
    m_steps.restartLoopGuard().scheduleBootStableMark();

    // 25: the root runs inside a guarded zone.
    m_steps.mark(QStringLiteral("run_app"));
    // A throw from the root stops here, so run() does not start the error root as well; the
    // outcome stays AppRunning.
    try {
        m_steps.runRoot();
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        m_errorLog.write(error);
        m_steps.reportException(error, QString(), {});
    }
    co_return Outcome::AppRunning;
}

// Not a coroutine: GCC 12 destroys class-type captures of a lambda made
// inside a coroutine body twice.
void StartupSequence::installDeepLinkHandler()
{
    // restoreStep() must have run first, or m_auth is null and callbacks are dropped. The guarded
    // pointer lets the handler outlive the provider. The shared_ptr keeps the handler alive and
    // makes the lambda below copyable, as std::function requires.
    QPointer<AuthProvider> auth(m_auth);
    auto handler = std::make_shared<DeepLinkHandler>([auth](QUrl uri) { return handleCallback(auth, uri); });
    m_steps.installDeepLinkHandler(
        [handler](QString method, QVariant argument) { return handler->handle(method, argument); });
}

QCoro::Task<> StartupSequence::restartLoopStep()
{
    try {
        // The guard gets its box first, then this launch is recorded before the loop question is
        // asked, so the answer can take it into account. A throw skips the remaining calls.
        RestartLoopGuard &guard = m_steps.restartLoopGuard();
        QCoro::Task<> init = guard.initialize(m_steps.updateGuardBox());
        co_await init;
        guard.recordLaunch();
        if (guard.isLoopDetected()) {
            QCoro::Task<> bad = guard.handleBadPatch();
            co_await bad;
        }
    } catch (...) {
        failed(QStringLiteral("[main] RestartLoopGuard init failed (loop detection disabled): "),
            exceptionText(std::current_exception()), "RestartLoopGuard");
    }
}

QCoro::Task<> StartupSequence::groupedInitialisations()
{
    // Started together (each runs until its first wait), awaited as a group.
    std::vector<QCoro::Task<>> running;
    // wrapInit() takes the name and the function by value, so its frame does not depend on this
    // list, which is gone after the loop.
    for (const GroupedInitialisation &init : m_steps.groupedInitialisations())
        running.push_back(wrapInit(init.name, init.run));
    // Awaiting in turn adds no time: tasks that wait 5 s and 20 s are done after about 20 s, not
    // 25. wrapInit() swallows failures, so one bad service does not leave the next ones unawaited.
    for (QCoro::Task<> &task : running)
        co_await task;
}

QCoro::Task<> StartupSequence::analyticsStep()
{
    QString error;
    // The same pattern as wrapInit(), with a limit of its own and a log line that says what is
    // lost.
    try {
        QCoro::Task<bool> limited = withTimeout(m_steps.initAnalytics(), kAnalyticsLimit, m_clock);
        if (!co_await limited)
            error = timeoutText(kAnalyticsLimit);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!error.isEmpty())
        failed(QStringLiteral("[main] AnalyticsService init failed (analytics off): "), error, "AnalyticsService");
}

QCoro::Task<> StartupSequence::restoreStep()
{
    // Set before the restore and kept whatever its outcome, since deep links need the provider
    // after a failed restore too. The guarded copy is for the read after the wait, when the
    // provider may be gone.
    m_auth = &m_steps.buildAuthProvider();
    QPointer<AuthProvider> auth(m_auth);
    try {
        // True means the restore ended in time. A throw is reported as an exception, while a
        // timeout falls through to a warning that names the step the provider had reached.
        QCoro::Task<bool> limited = withTimeout(m_steps.restoreManualSession(*m_auth), kRestoreLimit, m_clock);
        if (co_await limited)
            co_return;
    } catch (...) {
        failed(QStringLiteral("[main] restoreManualSession failed: "), exceptionText(std::current_exception()),
            "restoreManualSession");
        co_return;
    }
    // The restore is not cancelled and may still finish later.
    const QString step = auth ? auth->restoreStep().value_or(QStringLiteral("unknown")) : QStringLiteral("unknown");
    const QString error = timeoutText(kRestoreLimit);
    logLine(QStringLiteral("[main] restoreManualSession exceeded its 45s budget at step=") + step + QStringLiteral(": ")
        + error);
    m_errorLog.write(error);
    m_steps.reportWarning(QStringLiteral("restoreManualSession exceeded 45s (step: ") + step + u')',
        { { QStringLiteral("startup_init_failure"), QStringLiteral("restoreManualSession") },
            { QStringLiteral("restore_step"), step } });
}

QCoro::Task<> StartupSequence::tagErrorReportsWithPatchInfo()
{
    try {
        QCoro::Task<QVariantMap> read = m_steps.readPatchMetadata();
        const QVariantMap metadata = co_await read;
        const QVariant number = metadata.value(QStringLiteral("patch_number"));
        // An Int or LongLong 7 gives "7"; a missing number, the text "7" or the double 7.0 gives
        // "baseline". A track that is not text becomes "stable".
        const bool isInteger = number.typeId() == QMetaType::Int || number.typeId() == QMetaType::LongLong;
        const QString patch = isInteger ? QString::number(number.toLongLong()) : QStringLiteral("baseline");
        const QVariant trackValue = metadata.value(QStringLiteral("track"));
        const QString track
            = trackValue.typeId() == QMetaType::QString ? trackValue.toString() : QStringLiteral("stable");
        const QVariantMap tags
            = { { QStringLiteral("codepush_patch_number"), patch }, { QStringLiteral("codepush_track"), track } };
        QCoro::Task<bool> set = m_steps.setErrorReportTags(tags);
        if (co_await set)
            qCInfo(lcSentryTags).noquote() << QStringLiteral("[Sentry] patch tags set — codepush_patch_number=%1, "
                                                             "codepush_track=%2")
                                                  .arg(patch, track);
        else
            qCInfo(lcSentryTags).noquote() << "[Sentry] patch tags not set: error reporting is off";
    } catch (...) {
        qCInfo(lcSentryTags).noquote() << QStringLiteral("[Sentry] patch tagging failed (non-fatal): ")
                + exceptionText(std::current_exception());
    }
}

} // namespace quorvalis
