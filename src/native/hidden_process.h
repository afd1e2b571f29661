#pragma once

#include "native/poll_clock.h"
#include "native/process_result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvalis::native {

// How a console-less run ended.
struct HiddenProcessResult
{
    // Read as a signed 32-bit value; -1 when there is none (time-out, failed
    // wait, failure after start).
    int exitCode = -1;
    std::string stdoutText;
    std::string stderrText;
    // Only when the time-out expired and the child tree was killed.
    bool timedOut = false;
    // Why the result is an error although the child started.
    std::optional<std::string> error;

    std::string toString() const;
};

// Receives each hidden-run failure line; unset (silent) by default. Each kind
// of failure is passed on once per process.
using HiddenProcessFailureSink = std::function<void(const std::string &line)>;
void setHiddenProcessFailureSink(HiddenProcessFailureSink sink);

inline constexpr std::chrono::milliseconds kHiddenRunPollInterval { 50 };
inline constexpr std::chrono::milliseconds kHiddenRunKillGrace { 2000 };
inline constexpr std::chrono::milliseconds kDefaultProcessTimeout { 30000 };

// Whether the calling thread may block on a child. The layer that knows which
// thread is the UI thread sets it once at start-up; unset, every thread may.
using MayBlockCheck = bool (*)();
void setMayBlockCheck(MayBlockCheck check);
// What a blocking run does on a thread that may not block: by default it
// stops a debug build with an assertion and lets a release build go on.
using BlockingViolationHandler = void (*)(const char *operation);
void setBlockingViolationHandler(BlockingViolationHandler handler);

// A hidden run whose child has started: the child, its kill-on-close job and
// its output files. One owner at a time; the steps may run on different
// threads one after the other, never at once.
class StartedHiddenRun
{
public:
    enum class Exit { exited, running, failed };

    virtual ~StartedHiddenRun() = default;
    // What becomes ready when the child ends, for an event loop to wait on.
    // Linux: a pidfd (readable), or -1 when the kernel has none and the owner
    // has to poll checkExit. Windows: the process handle (signalled). Owned by
    // the run; valid until finish returns.
    virtual std::intptr_t exitWaitPrimitive() const noexcept = 0;
    // Never blocks. Once it has answered exited, the exit code is kept.
    virtual Exit checkExit() = 0;
    // Ends the run once the wait is over. running means the time-out passed:
    // the tree is killed and waited for at most kHiddenRunKillGrace through
    // clock. Reads and deletes the output, releases the job and the handles.
    // Blocks on file reads, so keep it off the UI thread. A second call
    // answers an error and does nothing.
    HiddenProcessResult finish(Exit lastCheck, PollClock &clock);
    bool finished() const noexcept { return m_finished; }

protected:
    virtual HiddenProcessResult finishOnce(Exit lastCheck, PollClock &clock) = 0;
    // A run whose spawn failed has nothing left to finish.
    void markFinished() noexcept { m_finished = true; }

private:
    bool m_finished = false;
};

// The spawn step on its own: starts the child hidden, in its job, with its
// output files. Empty when nothing ran hidden (the failure has been
// reported); the caller may then run the command another way. On Linux the
// child's parent-death signal follows the starting thread: start on a thread
// that lives as long as the application, or wait on the same one.
std::unique_ptr<StartedHiddenRun> startHiddenRun(const std::string &executable,
    const std::vector<std::string> &arguments, const std::optional<std::string> &workingDir = std::nullopt);

// Runs a command with no console window (Windows) or terminal (Linux), stdin
// from the null device, output captured into private temporary files that are
// always deleted, and the child in a kill-on-close job so that a time-out
// kills everything it started. After a normal exit the processes it started
// keep running. Empty means nothing ran, and the caller may run the command
// another way; once a child has started every outcome is a result.
//
// Blocks the calling thread while the child runs, polling through clock, so
// callers keep it off the UI thread. On Linux the child's parent-death signal
// follows the thread that started it: start and wait on one thread, as this
// function does.
std::optional<HiddenProcessResult> runHiddenWindows(const std::string &executable,
    const std::vector<std::string> &arguments, std::chrono::milliseconds timeout,
    const std::optional<std::string> &workingDir = std::nullopt, PollClock &clock = PollClock::system());

// The ordinary run: no job, a console may appear on Windows. A time-out kills
// the process (and on Linux its process group) before throwing
// ProcessTimeoutException; a start failure throws ProcessException.
ProcessResult runProcessOrdinary(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell, std::chrono::milliseconds timeout, const std::optional<std::string> &workingDir = std::nullopt);

// The hidden run first, the ordinary run when nothing ran hidden. Throws
// ProcessTimeoutException on a time-out and ProcessException for a result that
// is an error.
ProcessResult runProcessPreferHidden(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell = false, std::chrono::milliseconds timeout = kDefaultProcessTimeout,
    const std::optional<std::string> &workingDir = std::nullopt);

namespace detail {

// Logs a failure kind once per process through the sink.
void reportHiddenFailure(const std::string &kind, const std::string &executable, const std::string &consequence,
    const std::optional<std::string> &detail = std::nullopt, std::optional<std::int64_t> errorCode = std::nullopt);

// "<pid>_<microseconds since the epoch>_<counter>", unique within the process.
std::string nextHiddenRunName();

// The exit poll: one check at once, then one every 50 ms until the child is
// gone or limit has passed. Answers the last check.
using Exit = StartedHiddenRun::Exit;
Exit pollUntil(const std::function<Exit()> &check, std::chrono::milliseconds limit, PollClock &clock);

// Asks the injected check before a run that blocks the calling thread; a
// blocking run inside another one (the fallback) is not asked again.
class BlockingScope
{
public:
    explicit BlockingScope(const char *operation);
    ~BlockingScope();
    BlockingScope(const BlockingScope &) = delete;
    BlockingScope &operator=(const BlockingScope &) = delete;
};

// The result of a run that failed after its child had started.
HiddenProcessResult failedAfterStart(const std::string &executable, const std::string &what);

inline constexpr const char *kFallbackConsequence
    = "falling back to runProcessOrdinary, which may flash a console window";

} // namespace detail

} // namespace quorvalis::native
