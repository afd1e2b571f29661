#include "core/services/app_update/restart_after_update.h"

#include "core/services/coach/coach_lifecycle_log.h"
#include "core/services/coach/quorvalis_backend_service.h"
#include "core/utils/detached_task.h"
#include "native/relaunch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <future>

namespace quorvalis {

namespace {

// The quit steps are coroutines on this thread: the wait between two looks
// at a step's completion lets the event loop run them.
class EventLoopPollClock final : public native::PollClock
{
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override
    {
        QDeadlineTimer deadline(duration);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(deadline.remainingTime()));
            if (!deadline.hasExpired())
                QThread::msleep(1);
        }
    }
};

ProductionQuitParts &quitParts()
{
    static ProductionQuitParts parts;
    return parts;
}

QCoro::Task<> fulfil(std::function<QCoro::Task<>()> work, std::shared_ptr<std::promise<void>> done)
{
    try {
        co_await work();
        done->set_value();
    } catch (...) {
        done->set_exception(std::current_exception());
    }
}

// A coroutine step as the native sequence takes it; a missing step is done.
native::QuitAction quitAction(std::function<QCoro::Task<>()> work)
{
    return [work = std::move(work)]() -> std::shared_future<void> {
        auto done = std::make_shared<std::promise<void>>();
        std::shared_future<void> completion = done->get_future().share();
        if (!work) {
            done->set_value();
            return completion;
        }
        // fulfil hands every failure to the sequence, which logs it.
        runDetached(fulfil(work, done), QStringLiteral("quit step"));
        return completion;
    };
}

QCoro::Task<> stopProcessCoach()
{
    if (QuorvalisBackendService *backend = QuorvalisBackendService::instance())
        co_await backend->stopBackend();
}

QCoro::Task<> flushLifecycleLog()
{
    co_await CoachLifecycleLog::instance().flush();
}

} // namespace

native::PollClock &eventLoopPollClock()
{
    static EventLoopPollClock clock;
    return clock;
}

RelaunchTarget currentRelaunchTarget()
{
    RelaunchTarget target;
#if defined(Q_OS_WIN)
    target.platform = native::RelaunchPlatform::windows;
#else
    target.platform = native::RelaunchPlatform::linux;
#endif
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    target.executable = resolved.isEmpty() ? path : resolved;
    return target;
}

void relaunchLog(const QString &line)
{
    try {
        CoachLifecycleLog::instance().record(line, QStringLiteral("quit"));
    } catch (...) { }
    try {
        if (QuorvalisBackendService *backend = QuorvalisBackendService::instance())
            backend->log(line);
    } catch (...) { }
}

void setProductionQuitParts(ProductionQuitParts parts)
{
    quitParts() = std::move(parts);
}

QCoro::Task<> unregisterProductionHotkeys()
{
    // A copy: start-up may replace the parts while this runs.
    const std::function<QCoro::Task<>()> unregister = quitParts().unregisterHotkeys;
    if (unregister)
        co_await unregister();
}

native::QuitSequence::Collaborators productionQuitSteps(ProductionQuitOptions options)
{
    native::QuitSequence::Collaborators steps;
    if (options.scheduleRelaunch)
        steps.scheduleRelaunch = quitAction(*options.scheduleRelaunch);
    steps.stopCoach = quitAction(options.stopCoach ? options.stopCoach : &stopProcessCoach);
    steps.stopCoachBudget = options.stopCoachBudget;
    steps.unregisterHotkeys = quitAction(&unregisterProductionHotkeys);
    steps.hideWindow = [] {
        const std::function<void()> hide = quitParts().hideWindow;
        if (hide)
            hide();
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    };
    steps.flushLifecycleLog = quitAction(&flushLifecycleLog);
    steps.log = [](const std::string &line) { relaunchLog(QString::fromStdString(line)); };
    steps.hardExit = [](int exitCode) { native::hardExitProcess(exitCode); };
    steps.relaunchBudget = std::chrono::seconds(5);
    steps.stepBudget = std::chrono::seconds(2);
    return steps;
}

native::QuitSequence productionQuitSequence(ProductionQuitOptions options)
{
    return native::QuitSequence(productionQuitSteps(std::move(options)), eventLoopPollClock());
}

namespace {

// The relaunch of this executable once the process has gone, its helper's
// lines into the quit log under `tag`.
ProductionQuitOptions relaunchingQuit(const QString &tag)
{
    const RelaunchTarget target = currentRelaunchTarget();
    ProductionQuitOptions options;
    options.scheduleRelaunch = [target, tag]() -> QCoro::Task<> {
        // Captured by value into the frame before the first suspension.
        const QString prefix = tag;
        const std::string executable = target.executable.toStdString();
        native::scheduleRelaunchAfterExit(
            [prefix](const std::string &line) { relaunchLog(prefix + u' ' + QString::fromStdString(line)); },
            std::uint32_t(QCoreApplication::applicationPid()), executable);
        co_return;
    };
    return options;
}

} // namespace

QCoro::Task<> relaunchAfterExitAndQuit()
{
    const QString tag = QStringLiteral("[CodePushUpdateChecker]");
    productionQuitSequence(relaunchingQuit(tag)).run(tag.toStdString());
    std::exit(0);
    co_return;
}

void quitAfterInstallerStarted()
{
#ifdef Q_OS_WIN
    // The installer replaces the files and starts the new version itself.
    productionQuitSequence().run("[BinaryUpdateService]");
#else
    // The package manager has installed the new version by now: it starts
    // once this process has gone.
    productionQuitSequence(relaunchingQuit(QStringLiteral("[BinaryUpdateService]"))).run("[BinaryUpdateService]");
#endif
    std::exit(0);
}

} // namespace quorvalis
