/*
 * Turns job failures and job results into text. The enum value is the index into one table that
 * holds both the member name and the description, so the rows must follow the enum's order. A job
 * result appends its error code and message to the description when it has them.
 */
#include "native/kill_on_close_job.h"

#include <iterator>

namespace quorvalis::native {

namespace {

struct FailureText
{
    std::string_view member;
    std::string_view description;
};

// In declared order of JobFailure.
constexpr FailureText kFailureTexts[] = {
    { "notWindows", "not Windows" },
    { "unavailable", "kernel32 job functions unavailable" },
    { "createFailed", "CreateJobObjectW failed" },
    { "setLimitFailed", "SetInformationJobObject(KILL_ON_JOB_CLOSE) failed" },
    { "closed", "job already closed" },
    { "openProcessFailed", "OpenProcess failed" },
    { "exitedBeforeAssignment", "process exited before assignment" },
    { "cannotNest", "process is in a job that cannot nest" },
    { "assignFailed", "AssignProcessToJobObject failed" },
    { "terminateFailed", "TerminateJobObject failed" },
    { "exception", "unexpected error" },
};
// Stops the build when the number of rows and the enum drift apart; this relies on exception
// staying the last member.
static_assert(std::size(kFailureTexts) == static_cast<std::size_t>(JobFailure::exception) + 1);

const FailureText &textOf(JobFailure failure) noexcept
{
    const auto index = static_cast<std::size_t>(failure);
    // A value outside the enum takes the last row, so the lookup stays in bounds.
    return kFailureTexts[index < std::size(kFailureTexts) ? index : std::size(kFailureTexts) - 1];
}

} // namespace

std::string_view describe(JobFailure failure) noexcept
{
    return textOf(failure).description;
}

std::string toString(JobFailure failure)
{
    return "JobFailure." + std::string(textOf(failure).member);
}

std::string JobResult::toString() const
{
    if (ok) {
        return "assigned";
    }
    // On Windows, openProcessFailed with code 5 reads "OpenProcess failed, win32 error 5".
    std::string text(describe(failure.value_or(JobFailure::exception)));
    if (win32Error) {
#if defined(_WIN32)
        text += ", win32 error " + std::to_string(*win32Error);
#else
        text += ", errno " + std::to_string(*win32Error);
#endif
    }
    if (message) {
        text += ", " + *message;
    }
    return text;
}

} // namespace quorvalis::native
