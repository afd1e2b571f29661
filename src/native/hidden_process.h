#pragma once

#include "native/poll_clock.h"
#include "native/process_result.h"

#include <chrono>
#include <cstdint>
#include <functional>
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
// gone or limit has passed. check answers true once the child has ended.
enum class PollOutcome { exited, timedOut, failed };
PollOutcome pollUntil(const std::function<PollOutcome()> &check, std::chrono::milliseconds limit, PollClock &clock);

inline constexpr const char *kFallbackConsequence
    = "falling back to runProcessOrdinary, which may flash a console window";

} // namespace detail

} // namespace quorvalis::native
