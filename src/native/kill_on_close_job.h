#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalis::native {

enum class JobFailure {
    notWindows,
    unavailable,
    createFailed,
    setLimitFailed,
    closed,
    openProcessFailed,
    exitedBeforeAssignment,
    cannotNest,
    assignFailed,
    terminateFailed,
    exception,
};

std::string_view describe(JobFailure failure) noexcept;
// "JobFailure." followed by the member name.
std::string toString(JobFailure failure);

struct JobResult
{
    bool ok = false;
    std::optional<JobFailure> failure;
    // GetLastError on Windows, errno on Linux, read right after the failing call.
    std::optional<std::int64_t> win32Error;
    std::optional<std::string> message;

    static JobResult success() { return JobResult { true, std::nullopt, std::nullopt, std::nullopt }; }
    static JobResult fail(JobFailure failure, std::optional<std::int64_t> code = std::nullopt,
        std::optional<std::string> message = std::nullopt)
    {
        return JobResult { false, failure, code, std::move(message) };
    }

    // "assigned" when ok; otherwise the failure's description, the error code
    // and the message, joined with ", ".
    std::string toString() const;
};

// Processes that die together when the job is closed, so no child outlives
// the application and a hung command is killed with everything it started.
// Windows: a job object with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE. Linux: a set
// of process groups killed with SIGKILL. A group reaches every member whoever
// its parent is, so an orphaned grandchild stays in reach while init reaps
// it; the application is no subreaper, which would leave every detached or
// backgrounded grandchild a zombie of its own. A grandchild that leaves its
// group (setsid) is out of the job, and only the parent-death signal of the
// direct child covers the application being killed itself.
//
// No operation throws. Destroying an open job closes it, which kills its
// processes; a job whose detach failed is kept open until the application
// exits instead, so that a game started through it is not killed early.
class KillOnCloseJob
{
public:
    struct Created;
    static Created create();

#if defined(_WIN32)
    // Wraps a job handle created elsewhere in this process; empty when the job
    // functions are unavailable or the handle is 0.
    static std::optional<KillOnCloseJob> adopt(std::intptr_t jobHandle);
    std::intptr_t nativeHandle() const noexcept;
#endif

    KillOnCloseJob(KillOnCloseJob &&other) noexcept;
    KillOnCloseJob &operator=(KillOnCloseJob &&other) noexcept;
    ~KillOnCloseJob();

    // Puts a running process into the job. On Linux the process must lead its
    // own process group (or be a child that has not run exec yet).
    JobResult assign(std::int64_t processId);
    // Kills every process in the job now, with exit code 1 on Windows.
    JobResult terminate();
    // Lifts the kill-on-close limit and forgets the job; its processes keep
    // running. When lifting fails the job stays open.
    void detach();
    // Closes the job, killing every process still in it. Idempotent.
    void close();

    bool isOpen() const noexcept;

    struct State;

private:
    explicit KillOnCloseJob(std::unique_ptr<State> state);
    // What destruction does: close, or keep a job whose detach failed.
    void dispose() noexcept;
    std::unique_ptr<State> m_state;
};

struct KillOnCloseJob::Created
{
    std::optional<KillOnCloseJob> job;
    // ok with a job; the failure otherwise.
    JobResult result;
};

} // namespace quorvalis::native
