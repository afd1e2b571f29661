#include "core/services/process/hidden_process_task.h"

#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>
#include <qcorosignal.h>

#if defined(Q_OS_WIN)
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include <exception>
#include <memory>
#include <utility>

namespace quorvalis {

namespace {

using Exit = native::StartedHiddenRun::Exit;
using RunPointer = std::shared_ptr<native::StartedHiddenRun>;

// On Linux a child's parent-death signal fires when the thread that forked
// it ends, so the spawns go to one thread that lives as long as the
// application; a pool thread that expires would take running children with
// it. Left to the end of the process on purpose.
QThreadPool &spawnThread()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

// Waits on the calling thread's event loop until the child has ended or
// timeout has passed; answers the last exit check.
QCoro::Task<Exit> waitForExit(RunPointer run, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::intptr_t primitive = run->exitWaitPrimitive();
#if defined(Q_OS_WIN)
    QWinEventNotifier notifier(reinterpret_cast<Qt::HANDLE>(primitive));
    const auto ready = &QWinEventNotifier::activated;
#else
    if (primitive < 0) {
        // No pidfd: the blocking poll, on a worker.
        QFuture<Exit> polled = QtConcurrent::run([run, timeout] {
            return native::detail::pollUntil([&run] { return run->checkExit(); }, timeout, native::PollClock::system());
        });
        co_return co_await polled;
    }
    QSocketNotifier notifier(static_cast<qintptr>(primitive), QSocketNotifier::Read);
    const auto ready = &QSocketNotifier::activated;
#endif
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        detail::TimeoutRaceSignal race;
        QObject::connect(&notifier, ready, &race, [&race] { race.settle(false); });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &race, [&race] { race.settle(true); });
        limit.start(std::max(left, std::chrono::milliseconds(0)));
        co_await qCoro(&race, &detail::TimeoutRaceSignal::done);
        const Exit check = run->checkExit();
        if (check != Exit::running || race.timedOut || std::chrono::steady_clock::now() >= deadline)
            co_return check;
    }
}

QFuture<RunPointer> spawnHidden(
    std::string executable, std::vector<std::string> arguments, std::optional<std::string> workingDir)
{
    return QtConcurrent::run(&spawnThread(), [executable, arguments, workingDir] {
        QThread::currentThread()->setObjectName(QStringLiteral("runHiddenWindows.spawn"));
        return RunPointer(native::startHiddenRun(executable, arguments, workingDir));
    });
}

// A run left to itself: waits for its end however long it takes, then lets
// it go without a kill. The output files go with it.
QCoro::Task<> reapWhenEnded(RunPointer run)
{
    Exit last = Exit::running;
    while (last == Exit::running) {
        QCoro::Task<Exit> waiting = waitForExit(run, std::chrono::hours(1));
        last = co_await std::move(waiting);
    }
    QFuture<void> finishing = QtConcurrent::run([run, last] { run->finish(last, native::PollClock::system()); });
    co_await finishing;
}

} // namespace

QCoro::Task<LaunchOutcome> launchHiddenTask(
    std::string executable, std::vector<std::string> arguments, std::chrono::milliseconds wait)
{
    const RunPointer run = co_await spawnHidden(executable, arguments, std::nullopt);
    if (!run)
        co_return LaunchOutcome {};
    Exit last = run->checkExit();
    if (last == Exit::running) {
        QCoro::Task<Exit> waiting = waitForExit(run, wait);
        last = co_await std::move(waiting);
    }
    if (last == Exit::running) {
        runDetached(reapWhenEnded(run), QStringLiteral("launcher reap"), DetachedReport::logOnly);
        co_return LaunchOutcome { LaunchOutcome::State::running, -1 };
    }
    QFuture<native::HiddenProcessResult> finishing
        = QtConcurrent::run([run, last] { return run->finish(last, native::PollClock::system()); });
    const native::HiddenProcessResult result = co_await finishing;
    co_return LaunchOutcome { LaunchOutcome::State::exited, result.error ? -1 : result.exitCode };
}

QCoro::Task<std::optional<native::HiddenProcessResult>> runHiddenTask(std::string executable,
    std::vector<std::string> arguments, std::chrono::milliseconds timeout, std::optional<std::string> workingDir)
{
    const RunPointer run = co_await spawnHidden(executable, arguments, workingDir);
    if (!run)
        co_return std::nullopt;

    Exit last = run->checkExit();
    std::optional<std::string> waitError;
    if (last == Exit::running) {
        try {
            QCoro::Task<Exit> waiting = waitForExit(run, timeout);
            last = co_await std::move(waiting);
        } catch (const std::exception &error) {
            // Ended like a time-out below, so nothing it started is left.
            waitError = error.what();
            last = Exit::running;
        }
    }
    // The kill after a time-out waits up to two seconds and the output may be
    // large: both stay off this thread.
    QFuture<native::HiddenProcessResult> finishing
        = QtConcurrent::run([run, last] { return run->finish(last, native::PollClock::system()); });
    native::HiddenProcessResult result = co_await finishing;
    if (waitError) {
        native::HiddenProcessResult failed = native::detail::failedAfterStart(executable, *waitError);
        failed.stdoutText = std::move(result.stdoutText);
        failed.stderrText = std::move(result.stderrText);
        co_return failed;
    }
    co_return result;
}

QCoro::Task<native::ProcessResult> runProcessPreferHiddenTask(std::string executable,
    std::vector<std::string> arguments, bool runInShell, std::chrono::milliseconds timeout,
    std::optional<std::string> workingDir)
{
    QCoro::Task<std::optional<native::HiddenProcessResult>> hiddenRun
        = runHiddenTask(executable, arguments, timeout, workingDir);
    const std::optional<native::HiddenProcessResult> hidden = co_await std::move(hiddenRun);
    if (!hidden) {
        // QtConcurrent would wrap the exceptions; they travel as they are.
        using Outcome = std::pair<std::optional<native::ProcessResult>, std::exception_ptr>;
        QFuture<Outcome> ordinary = QtConcurrent::run([=]() -> Outcome {
            try {
                return { native::runProcessOrdinary(executable, arguments, runInShell, timeout, workingDir), {} };
            } catch (...) {
                return { std::nullopt, std::current_exception() };
            }
        });
        const Outcome outcome = co_await ordinary;
        if (outcome.second)
            std::rethrow_exception(outcome.second);
        co_return *outcome.first;
    }
    if (hidden->timedOut)
        throw native::ProcessTimeoutException(executable + " timed out (hidden run)", timeout);
    if (hidden->error)
        throw native::ProcessException(executable, arguments, *hidden->error);
    co_return native::ProcessResult { hidden->exitCode, hidden->stdoutText, hidden->stderrText };
}

void installBlockingRunGuard()
{
    native::setMayBlockCheck([] {
        const QCoreApplication *app = QCoreApplication::instance();
        return !app || QThread::currentThread() != app->thread();
    });
}

} // namespace quorvalis
