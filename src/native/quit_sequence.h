#pragma once

#include "native/poll_clock.h"

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

namespace quorvalis::native {

// A shutdown step: starts its work and hands back its completion. An error
// may be thrown by the call itself or carried by the future.
using QuitAction = std::function<std::shared_future<void>()>;

// The only way the application ends: fixed steps one after the other, each
// within its budget, any failure or overrun logged and skipped, a short wait
// for the lifecycle log to reach the disk, then the hard exit that no pending
// timer, plugin or native thread can hold up. An overrun step is not
// cancelled and may still finish while later steps run.
class QuitSequence
{
public:
    struct Collaborators
    {
        std::optional<QuitAction> scheduleRelaunch;
        QuitAction stopCoach;
        QuitAction unregisterHotkeys;
        QuitAction hideWindow;
        QuitAction flushLifecycleLog;
        std::function<void(const std::string &line)> log;
        std::function<void(int exitCode)> hardExit;
        std::chrono::milliseconds relaunchBudget { 5000 };
        std::chrono::milliseconds stopCoachBudget { 8000 };
        std::chrono::milliseconds stepBudget { 2000 };
    };

    // clock measures the budgets and paces the waits; with a step that
    // finishes on the calling thread, its sleepFor must let that work run.
    explicit QuitSequence(Collaborators collaborators, PollClock &clock = PollClock::system());

    // Ends with hardExit(0); returns only when that hardExit returns (tests).
    void run(const std::string &reason);

private:
    void step(
        const std::string &reason, const std::string &name, const QuitAction &action, std::chrono::milliseconds budget);
    enum class WaitOutcome { done, timedOut, failed };
    WaitOutcome waitWithin(const QuitAction &action, std::chrono::milliseconds budget, std::string &error);
    void log(const std::string &line);

    Collaborators m_collaborators;
    PollClock &m_clock;
};

// Ends this process now with exitCode: TerminateProcess on itself on Windows
// (then ExitProcess), _exit on Linux.
[[noreturn]] void hardExitProcess(int exitCode = 0);

} // namespace quorvalis::native
