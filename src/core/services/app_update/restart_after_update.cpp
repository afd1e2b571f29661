#include "core/services/app_update/restart_after_update.h"

#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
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

std::function<void()> &orderlyQuitNote()
{
    static std::function<void()> note;
    return note;
}

void noteOrderlyQuit()
{
    try {
        if (const std::function<void()> note = orderlyQuitNote())
            note();
    } catch (...) { }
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

void setOrderlyQuitNote(std::function<void()> note)
{
    orderlyQuitNote() = std::move(note);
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
    // Every step has run (or been passed over): this end is an orderly one.
    steps.flushLifecycleLog = [flush = quitAction(&flushLifecycleLog)] {
        noteOrderlyQuit();
        return flush();
    };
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

void relaunchAndQuit(const QString &tag)
{
    const RelaunchTarget target = currentRelaunchTarget();
    ProductionQuitOptions options;
    options.scheduleRelaunch = [target, tag]() -> QCoro::Task<> {
        // Copied into the frame before anything else runs.
        const QString prefix = tag;
        const std::string executable = target.executable.toStdString();
        native::scheduleRelaunchAfterExit(
            [prefix](const std::string &line) { relaunchLog(prefix + u' ' + QString::fromStdString(line)); },
            std::uint32_t(QCoreApplication::applicationPid()), executable);
        co_return;
    };
    productionQuitSequence(std::move(options)).run(tag.toStdString());
}

} // namespace

QCoro::Task<> relaunchAfterExitAndQuit()
{
    relaunchAndQuit(QStringLiteral("[CodePushUpdateChecker]"));
    std::exit(0);
    co_return;
}

void quitAfterInstallerStarted()
{
    const QString tag = QStringLiteral("[BinaryUpdateService]");
#if defined(Q_OS_WIN)
    // The installer is still running and brings the application back itself;
    // a second instance now would hold the files it replaces.
    productionQuitSequence().run(tag.toStdString());
#else
    // The package install has finished by now: the new version starts in
    // this one's place.
    relaunchAndQuit(tag);
#endif
    std::exit(0);
}

} // namespace quorvalis
