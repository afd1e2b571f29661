#include "native/kill_on_close_job.h"
#include "native/linux/child_process.h"
#include "native/linux/proc_stat.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>
#include <vector>

namespace quorvalis::native {

struct KillOnCloseJob::State
{
    bool open = true;
    // Process groups in the job, and the processes assigned by id: those are
    // waited for by whoever started them, so the job never reaps them.
    std::set<pid_t> groups;
    std::set<pid_t> assigned;
};

namespace {

// Kills every group and waits, bounded, until its members are gone; SIGKILL
// cannot be refused. Members are reached by group, whoever their parent is
// now: an orphan belongs to init (or the nearest subreaper above this
// process), which reaps it. A member that is still this process's own child
// is reaped here, unless whoever assigned it waits for it.
bool killGroups(const KillOnCloseJob::State &state, int &error)
{
    bool ok = true;
    for (const pid_t group : state.groups) {
        if (::kill(-group, SIGKILL) != 0 && errno != ESRCH) {
            error = errno;
            ok = false;
        }
    }
    const pid_t self = ::getpid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool membersLeft = false;
        for (const pid_t pid : linux_detail::listProcessIds()) {
            const auto stat = linux_detail::readProcStat(pid);
            if (!stat || !state.groups.contains(stat->processGroup) || state.assigned.contains(pid)) {
                continue;
            }
            if (stat->parentPid == self) {
                ::waitpid(pid, nullptr, WNOHANG);
            }
            if (linux_detail::processIsRunning(pid) || stat->parentPid == self) {
                membersLeft = true;
            }
        }
        if (!membersLeft || std::chrono::steady_clock::now() >= deadline) {
            return ok;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

KillOnCloseJob::Created KillOnCloseJob::create()
{
    try {
        return Created { KillOnCloseJob(std::make_unique<State>()), JobResult::success() };
    } catch (const std::exception &error) {
        return Created { std::nullopt, JobResult::fail(JobFailure::exception, std::nullopt, error.what()) };
    }
}

KillOnCloseJob::KillOnCloseJob(std::unique_ptr<State> state) : m_state(std::move(state))
{ }

KillOnCloseJob::KillOnCloseJob(KillOnCloseJob &&other) noexcept = default;

KillOnCloseJob &KillOnCloseJob::operator=(KillOnCloseJob &&other) noexcept
{
    if (this != &other) {
        dispose();
        m_state = std::move(other.m_state);
    }
    return *this;
}

KillOnCloseJob::~KillOnCloseJob()
{
    dispose();
}

// Detaching cannot fail here, so there is never a job to keep.
void KillOnCloseJob::dispose() noexcept
{
    close();
}

bool KillOnCloseJob::isOpen() const noexcept
{
    return m_state && m_state->open;
}

JobResult KillOnCloseJob::assign(std::int64_t processId)
{
    if (!isOpen()) {
        return JobResult::fail(JobFailure::closed);
    }
    try {
        const auto pid = static_cast<pid_t>(processId);
        if (pid <= 0) {
            return JobResult::fail(JobFailure::openProcessFailed, EINVAL);
        }
        const pid_t group = ::getpgid(pid);
        if (group < 0) {
            const int error = errno;
            return JobResult::fail(
                error == ESRCH ? JobFailure::exitedBeforeAssignment : JobFailure::openProcessFailed, error);
        }
        if (!linux_detail::processIsRunning(pid)) {
            return JobResult::fail(JobFailure::exitedBeforeAssignment, ESRCH);
        }
        if (group != pid) {
            // Only a group of its own can be killed without hitting others;
            // a child that has not run exec yet can still be given one.
            if (::setpgid(pid, pid) != 0) {
                const int error = errno;
                return JobResult::fail(group == ::getpgrp() ? JobFailure::cannotNest : JobFailure::assignFailed, error);
            }
        }
        m_state->groups.insert(pid);
        m_state->assigned.insert(pid);
        return JobResult::success();
    } catch (const std::exception &error) {
        return JobResult::fail(JobFailure::exception, std::nullopt, error.what());
    }
}

JobResult KillOnCloseJob::terminate()
{
    if (!isOpen()) {
        return JobResult::fail(JobFailure::closed);
    }
    try {
        int error = 0;
        if (!killGroups(*m_state, error)) {
            return JobResult::fail(JobFailure::terminateFailed, error);
        }
        return JobResult::success();
    } catch (const std::exception &error) {
        return JobResult::fail(JobFailure::exception, std::nullopt, error.what());
    }
}

void KillOnCloseJob::detach()
{
    if (isOpen()) {
        m_state->open = false;
        m_state->groups.clear();
    }
}

void KillOnCloseJob::close()
{
    if (!isOpen()) {
        return;
    }
    m_state->open = false;
    try {
        int error = 0;
        killGroups(*m_state, error);
    } catch (...) { }
    m_state->groups.clear();
}

} // namespace quorvalis::native
