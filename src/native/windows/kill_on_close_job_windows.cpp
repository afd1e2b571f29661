/*
 * Wraps a Windows job object, normally one set to kill its processes when the last handle to it
 * closes. A job is made by create or taken over by adopt, processes are put in with assign, and
 * destroying the object closes the handle, which is what ends them. To let them live on, detach
 * lifts the limit before it closes. A null handle in the state means closed, and operations check
 * for that first. Failures in create, assign and terminate come back as a JobResult.
 */
#include "native/kill_on_close_job.h"
#include "native/native_binding.h"
#include "native/windows/kernel32_tables.h"
#include "native/windows/win_handle.h"

#include <mutex>
#include <vector>

namespace quorvalis::native {

using windows_detail::JobApi;

// The handle is owned by this state's KillOnCloseJob, while api points to the shared table and is
// not released.
struct KillOnCloseJob::State
{
    const JobApi *api = nullptr;
    HANDLE handle = nullptr;
    // A detach that failed leaves the limit in force; the handle is then kept
    // until the application exits rather than closed with this object.
    bool detachFailed = false;
};

namespace {

constexpr DWORD kStillActive = 259;
// Assigning a process to a job needs the terminate and set-quota rights; the query right is there
// for the exit code read in isAlive.
constexpr DWORD kAssignAccess = PROCESS_TERMINATE | PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION;

// Handles of jobs whose limit could not be lifted: held for the life of the
// process, so their processes die only when the application ends.
void keepUntilExit(HANDLE handle)
{
    static std::mutex mutex;
    static auto *kept = new std::vector<HANDLE>();
    // Jobs may be disposed on several threads, so the shared list is changed only under the lock.
    std::lock_guard lock(mutex);
    kept->push_back(handle);
}

// Answers true whenever the state cannot be found out, be it for lack of memory or a failed query,
// so assign reports an early exit only when an exit code proves it. A process that really exited
// with code 259 also counts as alive.
bool isAlive(const JobApi &api, HANDLE process)
{
    void *buffer = nativeMalloc(4);
    if (!buffer) {
        return true;
    }
    *static_cast<DWORD *>(buffer) = 0;
    const bool alive = !api.getExitCodeProcess(process, static_cast<LPDWORD>(buffer))
        || *static_cast<DWORD *>(buffer) == kStillActive;
    nativeFree(buffer);
    return alive;
}

// Sets the extended limits to KILL_ON_JOB_CLOSE, or clears them all.
bool setKillOnClose(const JobApi &api, HANDLE job, bool kill)
{
    NativeBuffer block = makeNativeBuffer(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION));
    auto *limits = static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION *>(block.get());
    // Nothing is written to the block when kill is false, so clearing the limits depends on
    // makeNativeBuffer delivering zeroed memory.
    if (kill) {
        limits->BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    }
    return api.setInformationJobObject(
               job, JobObjectExtendedLimitInformation, limits, sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))
        != 0;
}

} // namespace

KillOnCloseJob::Created KillOnCloseJob::create()
{
    const JobApi *api = JobApi::instance();
    if (!api) {
        return Created { std::nullopt, JobResult::fail(JobFailure::unavailable) };
    }
    HANDLE job = nullptr;
    try {
        job = api->createJobObjectW(nullptr, nullptr);
        if (!job) {
            return Created { std::nullopt, JobResult::fail(JobFailure::createFailed, api->getLastError()) };
        }
        if (!setKillOnClose(*api, job, true)) {
            // The error is read before closeHandle, which could overwrite it.
            const DWORD error = api->getLastError();
            api->closeHandle(job);
            return Created { std::nullopt, JobResult::fail(JobFailure::setLimitFailed, error) };
        }
        auto state = std::make_unique<State>();
        state->api = api;
        state->handle = job;
        return Created { KillOnCloseJob(std::move(state)), JobResult::success() };
    } catch (const std::exception &error) {
        // Allocating the state can throw after the job exists; at that point no object owns the
        // handle, so it is closed here.
        if (job) {
            api->closeHandle(job);
        }
        return Created { std::nullopt, JobResult::fail(JobFailure::exception, std::nullopt, error.what()) };
    }
}

// Takes ownership of the handle as it stands: its limits are neither read nor set, and this object
// closes it later.
std::optional<KillOnCloseJob> KillOnCloseJob::adopt(std::intptr_t jobHandle)
{
    const JobApi *api = JobApi::instance();
    if (!api || jobHandle == 0) {
        return std::nullopt;
    }
    auto state = std::make_unique<State>();
    state->api = api;
    state->handle = windows_detail::fromInteger(jobHandle);
    return KillOnCloseJob(std::move(state));
}

std::intptr_t KillOnCloseJob::nativeHandle() const noexcept
{
    return isOpen() ? windows_detail::toInteger(m_state->handle) : 0;
}

KillOnCloseJob::KillOnCloseJob(std::unique_ptr<State> state) : m_state(std::move(state))
{ }

KillOnCloseJob::KillOnCloseJob(KillOnCloseJob &&other) noexcept = default;

KillOnCloseJob &KillOnCloseJob::operator=(KillOnCloseJob &&other) noexcept
{
    // Without this test, assigning an object to itself would dispose of its own job.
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

// Used by the destructor and by move assignment. It differs from close only after a failed detach,
// when the handle is parked instead of closed.
void KillOnCloseJob::dispose() noexcept
{
    if (m_state && m_state->handle && m_state->detachFailed) {
        // Closing would kill what runs in it (a game started through the
        // job), so the limit stays in force until the application exits.
        keepUntilExit(m_state->handle);
        m_state->handle = nullptr;
        return;
    }
    close();
}

bool KillOnCloseJob::isOpen() const noexcept
{
    return m_state && m_state->handle;
}

JobResult KillOnCloseJob::assign(std::int64_t processId)
{
    if (!isOpen()) {
        return JobResult::fail(JobFailure::closed);
    }
    const JobApi &api = *m_state->api;
    HANDLE process = nullptr;
    try {
        process = api.openProcess(kAssignAccess, FALSE, static_cast<DWORD>(processId));
        if (!process) {
            const DWORD error = api.getLastError();
            // OpenProcess reports an invalid parameter for an id that no longer names a process,
            // so that error is taken as an early exit.
            return JobResult::fail(
                error == ERROR_INVALID_PARAMETER ? JobFailure::exitedBeforeAssignment : JobFailure::openProcessFailed,
                error);
        }
        JobResult result = JobResult::success();
        if (!api.assignProcessToJobObject(m_state->handle, process)) {
            // Saved first, because the exit code query in isAlive may replace the last error.
            const DWORD error = api.getLastError();
            if (!isAlive(api, process)) {
                result = JobResult::fail(JobFailure::exitedBeforeAssignment, error);
            } else {
                result = JobResult::fail(
                    error == ERROR_ACCESS_DENIED ? JobFailure::cannotNest : JobFailure::assignFailed, error);
            }
        }
        // Membership in the job does not depend on this handle, so it is closed whether or not the
        // assignment worked.
        api.closeHandle(process);
        return result;
    } catch (const std::exception &error) {
        if (process) {
            api.closeHandle(process);
        }
        return JobResult::fail(JobFailure::exception, std::nullopt, error.what());
    }
}

JobResult KillOnCloseJob::terminate()
{
    if (!isOpen()) {
        return JobResult::fail(JobFailure::closed);
    }
    const JobApi &api = *m_state->api;
    try {
        // Each process in the job ends with exit code 1; the job handle itself stays open.
        if (api.terminateJobObject(m_state->handle, 1)) {
            return JobResult::success();
        }
        return JobResult::fail(JobFailure::terminateFailed, api.getLastError());
    } catch (const std::exception &error) {
        return JobResult::fail(JobFailure::exception, std::nullopt, error.what());
    }
}

// The limit has to be lifted before the handle is closed, or closing would kill the processes. If
// lifting fails, the job stays open and dispose later reads the flag.
void KillOnCloseJob::detach()
{
    if (!isOpen()) {
        return;
    }
    const JobApi &api = *m_state->api;
    bool lifted = false;
    try {
        lifted = setKillOnClose(api, m_state->handle, false);
    } catch (...) {
        lifted = false;
    }
    if (!lifted) {
        m_state->detachFailed = true;
        return;
    }
    HANDLE handle = m_state->handle;
    m_state->handle = nullptr;
    api.closeHandle(handle);
}

// Unlike dispose, this closes the handle even after a failed detach, so with the limit still in
// force the processes end.
void KillOnCloseJob::close()
{
    if (!isOpen()) {
        return;
    }
    HANDLE handle = m_state->handle;
    m_state->handle = nullptr;
    m_state->detachFailed = false;
    m_state->api->closeHandle(handle);
}

} // namespace quorvalis::native
