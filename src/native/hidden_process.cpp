/*
 * Runs a child process to its end without a console: start it, poll until it exits or the limit
 * passes, then finish the run to collect a result. Only when nothing started does the preferring
 * variant go on to the ordinary run. Failures of the hidden path go to a process-wide sink guarded
 * by a mutex, while a per-thread depth counter checks that blocking is allowed. The check, the
 * violation handler and the sink are global, so they should be set before the first run.
 */
#include "native/hidden_process.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <set>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace quorvalis::native {

namespace {

struct FailureLog
{
    std::mutex mutex;
    std::set<std::string> reportedKinds;
    HiddenProcessFailureSink sink;
};

FailureLog &failureLog()
{
    // Created on first use, which C++ makes safe even when several threads arrive together.
    static FailureLog log;
    return log;
}

long currentProcessId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

#if defined(_WIN32)
constexpr const char *kErrorCodeWord = "win32 error ";
#else
constexpr const char *kErrorCodeWord = "errno ";
#endif

std::atomic<MayBlockCheck> mayBlockCheck { nullptr };

void defaultBlockingViolation([[maybe_unused]] const char *operation)
{
    // A negated string literal is false, so the assertion fails and shows the text.
    assert(!"a blocking process run was started on a thread that must not block");
}

std::atomic<BlockingViolationHandler> blockingViolation { &defaultBlockingViolation };

} // namespace

void setMayBlockCheck(MayBlockCheck check)
{
    mayBlockCheck.store(check);
}

void setBlockingViolationHandler(BlockingViolationHandler handler)
{
    // Null restores the default, so BlockingScope can call the stored pointer without testing it.
    blockingViolation.store(handler ? handler : &defaultBlockingViolation);
}

std::optional<HiddenProcessResult> runHiddenWindows(const std::string &executable,
    const std::vector<std::string> &arguments, std::chrono::milliseconds timeout,
    const std::optional<std::string> &workingDir, PollClock &clock)
{
    const detail::BlockingScope blocking("runHiddenWindows");
    const std::unique_ptr<StartedHiddenRun> run = startHiddenRun(executable, arguments, workingDir);
    if (!run) {
        return std::nullopt;
    }
    StartedHiddenRun::Exit last = StartedHiddenRun::Exit::failed;
    try {
        last = detail::pollUntil([&] { return run->checkExit(); }, timeout, clock);
    } catch (const std::exception &error) {
        // The child is left to finish's time-out path, which kills it.
        HiddenProcessResult failed = run->finish(StartedHiddenRun::Exit::running, clock);
        // Only the captured texts are taken from the killed run. Its timedOut flag is left behind,
        // so the caller sees an error and not a time-out.
        HiddenProcessResult result = detail::failedAfterStart(executable, error.what());
        result.stdoutText = std::move(failed.stdoutText);
        result.stderrText = std::move(failed.stderrText);
        return result;
    }
    return run->finish(last, clock);
}

HiddenProcessResult StartedHiddenRun::finish(Exit lastCheck, PollClock &clock)
{
    if (m_finished) {
        HiddenProcessResult result;
        result.error = "hidden run already finished";
        return result;
    }
    // Set before the work starts, so that a finishOnce that throws cannot be entered a second
    // time.
    m_finished = true;
    return finishOnce(lastCheck, clock);
}

std::string HiddenProcessResult::toString() const
{
    std::string text
        = "HiddenProcessResult(exitCode: " + std::to_string(exitCode) + ", timedOut: " + (timedOut ? "true" : "false");
    if (error) {
        text += ", error: " + *error;
    }
    return text + ")";
}

void setHiddenProcessFailureSink(HiddenProcessFailureSink sink)
{
    auto &log = failureLog();
    std::lock_guard lock(log.mutex);
    log.sink = std::move(sink);
}

ProcessResult runProcessPreferHidden(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell, std::chrono::milliseconds timeout, const std::optional<std::string> &workingDir)
{
    const detail::BlockingScope blocking("runProcessPreferHidden");
    const auto hidden = runHiddenWindows(executable, arguments, timeout, workingDir);
    if (!hidden) {
        return runProcessOrdinary(executable, arguments, runInShell, timeout, workingDir);
    }
    // Neither a time-out nor an error falls back to the ordinary run: the child had already
    // started, and its command could take effect twice. A result with both set counts as a
    // time-out.
    if (hidden->timedOut) {
        throw ProcessTimeoutException(executable + " timed out (hidden run)", timeout);
    }
    if (hidden->error) {
        throw ProcessException(executable, arguments, *hidden->error);
    }
    return ProcessResult { hidden->exitCode, hidden->stdoutText, hidden->stderrText };
}

namespace detail {

void reportHiddenFailure(const std::string &kind, const std::string &executable, const std::string &consequence,
    const std::optional<std::string> &detail, std::optional<std::int64_t> errorCode)
{
    HiddenProcessFailureSink sink;
    {
        auto &log = failureLog();
        std::lock_guard lock(log.mutex);
        // The kind is recorded even while no sink is set, so a sink installed later does not
        // receive it. The executable is not part of the key: the same kind for another program is
        // also dropped.
        if (!log.reportedKinds.insert(kind).second) {
            return;
        }
        // Copied under the lock but called after it is released, so a sink that reports a failure
        // itself or replaces the sink does not deadlock on the mutex.
        sink = log.sink;
    }
    if (!sink) {
        return;
    }
    std::string line = "[HiddenProcess] " + kind + " running " + executable;
    if (errorCode) {
        line += " (" + std::string(kErrorCodeWord) + std::to_string(*errorCode) + ")";
    }
    if (detail) {
        line += ": " + *detail;
    }
    line += " \u2014 " + consequence;
    try {
        sink(line);
    } catch (...) {
        // A failing log must not turn into a failing command run.
    }
}

std::string nextHiddenRunName()
{
    static std::atomic<unsigned long long> counter { 0 };
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    // The counter separates names made within the same microsecond.
    return std::to_string(currentProcessId()) + "_" + std::to_string(micros) + "_" + std::to_string(counter++);
}

Exit pollUntil(const std::function<Exit()> &check, std::chrono::milliseconds limit, PollClock &clock)
{
    Exit outcome = check();
    if (outcome != Exit::running) {
        return outcome;
    }
    const auto start = clock.now();
    for (;;) {
        clock.sleepFor(kHiddenRunPollInterval);
        outcome = check();
        // The limit is tested after the check, so an exit seen late still counts as an exit. With
        // a limit of 120 ms and 50 ms sleeps, the checks fall at about 0, 50, 100 and 150 ms, and
        // the last one ends the wait. Even a zero limit gets a second check.
        if (outcome != Exit::running || clock.now() - start >= limit) {
            return outcome;
        }
    }
}

namespace {
// Per thread, because permission to block depends on the calling thread.
thread_local int blockingDepth = 0;
} // namespace

BlockingScope::BlockingScope(const char *operation)
{
    // Only the outermost scope asks. runProcessPreferHidden raises the depth from 0 to 1, so the
    // scope inside runHiddenWindows finds 1 and stays quiet.
    if (blockingDepth++ == 0) {
        const MayBlockCheck check = mayBlockCheck.load();
        if (check && !check()) {
            blockingViolation.load()(operation);
        }
    }
}

BlockingScope::~BlockingScope()
{
    --blockingDepth;
}

// The exit code keeps its default of -1, and the failure is also reported through the sink.
HiddenProcessResult failedAfterStart(const std::string &executable, const std::string &what)
{
    reportHiddenFailure("failed after start", executable, "result is an error; the command is not re-run", what);
    HiddenProcessResult result;
    result.error = "hidden run failed after the child started: " + what;
    return result;
}

} // namespace detail

} // namespace quorvalis::native
