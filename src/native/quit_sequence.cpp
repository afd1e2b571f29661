/*
 * Runs the shutdown steps in a fixed order on the calling thread, then ends the process. Each step
 * goes through waitWithin, which starts the action and polls its future against a budget; step()
 * logs an overrun or failure and lets the sequence go on. Log errors are swallowed so that they
 * cannot stop it either.
 */
#include "native/quit_sequence.h"

namespace quorvalis::native {

namespace {

constexpr std::chrono::milliseconds kWaitSlice { 10 };

// Rethrowing is the way to reach the exception behind the pointer; types outside std::exception
// carry no readable text.
std::string describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

QuitSequence::QuitSequence(Collaborators collaborators, PollClock &clock)
    : m_collaborators(std::move(collaborators)), m_clock(clock)
{ }

void QuitSequence::run(const std::string &reason)
{
    const auto &c = m_collaborators;
    log(reason + " quit sequence start (relaunch: " + (c.scheduleRelaunch ? "scheduled first" : "none") + ")");
    // A relaunch is arranged before anything is stopped, so a later step that hangs or fails
    // cannot prevent it.
    if (c.scheduleRelaunch) {
        step(reason, "schedule relaunch", *c.scheduleRelaunch, c.relaunchBudget);
    }
    step(reason, "stop coach", c.stopCoach, c.stopCoachBudget);
    step(reason, "unregister hotkeys", c.unregisterHotkeys, c.stepBudget);
    step(reason, "hide window", c.hideWindow, c.stepBudget);
    log(reason + " quit sequence done, ending process");
    std::string ignored;
    // Called directly rather than through step(): the outcome is dropped, as a line logged now
    // would come after the flush was requested.
    waitWithin(c.flushLifecycleLog, c.stepBudget, ignored);
    if (c.hardExit) {
        c.hardExit(0);
    } else {
        hardExitProcess(0);
    }
}

void QuitSequence::step(
    const std::string &reason, const std::string &name, const QuitAction &action, std::chrono::milliseconds budget)
{
    std::string error;
    switch (waitWithin(action, budget, error)) {
    case WaitOutcome::done:
        break;
    case WaitOutcome::timedOut:
        log(reason + " " + name + " timed out after " + std::to_string(budget.count()) + " ms, continuing");
        break;
    case WaitOutcome::failed:
        log(reason + " " + name + " failed: " + error + ", continuing");
        break;
    }
}

QuitSequence::WaitOutcome QuitSequence::waitWithin(
    const QuitAction &action, std::chrono::milliseconds budget, std::string &error)
{
    try {
        if (!action) {
            // An action that is not set, or one that returns an invalid future, counts as
            // finished.
            return WaitOutcome::done;
        }
        // The call runs before the clock starts, so the budget covers only the wait on the future;
        // an action must return promptly.
        const std::shared_future<void> pending = action();
        if (!pending.valid()) {
            return WaitOutcome::done;
        }
        const auto start = m_clock.now();
        for (;;) {
            // Checked before the budget, so a finished future counts as done even with a budget of
            // zero. A deferred future never reports ready and would time out.
            if (pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                // Rethrows an error stored in the future, which the catch below turns into failed.
                pending.get();
                return WaitOutcome::done;
            }
            const auto elapsed = m_clock.now() - start;
            if (elapsed >= budget) {
                return WaitOutcome::timedOut;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget - elapsed);
            // Sleeps at most 10 ms and not far past the budget: with 4.6 ms left it sleeps 4, and
            // with 0.4 ms left the cast gives 0, raised to 1 to avoid spinning.
            m_clock.sleepFor(std::max(std::chrono::milliseconds(1), std::min(kWaitSlice, left)));
        }
    } catch (...) {
        error = describe(std::current_exception());
        return WaitOutcome::failed;
    }
}

void QuitSequence::log(const std::string &line)
{
    try {
        if (m_collaborators.log) {
            m_collaborators.log(line);
        }
    } catch (...) {
        // The quit lines are best effort; the process ends either way.
    }
}

} // namespace quorvalis::native
