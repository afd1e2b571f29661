#pragma once

// The console-less run for code on the UI thread: the spawn and the output
// reads run on workers, and the wait for the child is an event of the
// calling thread's loop (the child's pidfd on Linux, its process handle on
// Windows), so neither a sleep nor a poll timer holds that thread.

#include "native/hidden_process.h"

#include <qcorotask.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvalis {

// runHiddenWindows without blocking: empty when nothing ran hidden.
QCoro::Task<std::optional<native::HiddenProcessResult>> runHiddenTask(std::string executable,
    std::vector<std::string> arguments, std::chrono::milliseconds timeout,
    std::optional<std::string> workingDir = std::nullopt);

// How a launcher stands once its wait is over.
struct LaunchOutcome
{
    enum class State {
        // Nothing ran (no such program, or the spawn failed).
        notStarted,
        exited,
        // Still running: a launcher that stays with what it opened.
        running,
    };
    State state = State::notStarted;
    // The exit code once exited; -1 when the wait for it failed.
    int exitCode = -1;
};

// Starts a launcher hidden and waits at most `wait` for it to end. One still
// running then is left to run, never killed, and reaped when it ends.
QCoro::Task<LaunchOutcome> launchHiddenTask(
    std::string executable, std::vector<std::string> arguments, std::chrono::milliseconds wait);

// runProcessPreferHidden without blocking: the ordinary run, when nothing ran
// hidden, waits on a worker. Throws the same exceptions.
QCoro::Task<native::ProcessResult> runProcessPreferHiddenTask(std::string executable,
    std::vector<std::string> arguments, bool runInShell = false,
    std::chrono::milliseconds timeout = native::kDefaultProcessTimeout,
    std::optional<std::string> workingDir = std::nullopt);

// Makes the blocking runs of the native layer refuse the thread of the
// application object (an assertion in debug builds). Called once the
// application object exists.
void installBlockingRunGuard();

} // namespace quorvalis
