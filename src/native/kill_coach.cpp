/*
 * Ends processes found by image name: a snapshot of the process table is filtered by name, the
 * calling process is skipped, and each match goes to a kill callback. The table reader, the killer
 * and the fallback are passed in as functions, and killCoachByName supplies the real ones. An
 * unreadable table leads to the fallback instead of the loop; for the coach that is taskkill on
 * Windows and nothing elsewhere.
 */
#include "native/kill_coach.h"

#include "native/hidden_process.h"
#include "native/process_table.h"

#include <chrono>

#if defined(_WIN32)
#include "native/windows/kernel32_tables.h"
#include "native/windows/win_handle.h"
#else
#include <unistd.h>

#include <csignal>
#endif

namespace quorvalis::native {

namespace {

std::uint32_t ownPid()
{
#if defined(_WIN32)
    return static_cast<std::uint32_t>(::GetCurrentProcessId());
#else
    return static_cast<std::uint32_t>(::getpid());
#endif
}

void taskkillCoachImage()
{
#if defined(_WIN32)
    runHiddenWindows("taskkill", { "/F", "/IM", kCoachImageName }, std::chrono::seconds(5));
#endif
}

} // namespace

bool killProcessNow(std::uint32_t pid)
{
    // On POSIX, kill with pid 0 signals the caller's whole process group, so 0 must not get that
    // far.
    if (pid == 0) {
        return false;
    }
#if defined(_WIN32)
    const auto *k = windows_detail::ProcessKillKernel32::instance();
    if (!k) {
        return false;
    }
    const windows_detail::OwnedHandle process(k->openProcess(PROCESS_TERMINATE, FALSE, pid), k->closeHandle);
    return process.valid() && k->terminateProcess(process.get(), 1);
#else
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
#endif
}

int killProcessesByImageName(std::string_view imageName, const ProcessTableSnapshot &table, const ProcessKill &kill,
    const std::function<void()> &whenUnreadable)
{
    const auto processes = table();
    if (!processes) {
        if (whenUnreadable) {
            whenUnreadable();
        }
        return 0;
    }
    const std::uint32_t self = ownPid();
    int kills = 0;
    for (const auto &[pid, name] : *processes) {
        if (pid == self || !sameImageName(name, imageName)) {
            continue;
        }
        try {
            // Counts the kills that report success: of three matches, one that throws and one that
            // answers false leave a result of 1.
            kills += kill(pid) ? 1 : 0;
        } catch (...) {
            // One process that cannot be ended must not spare the rest.
        }
    }
    return kills;
}

void killCoachByName()
{
    try {
        killProcessesByImageName(
            kCoachImageName, [] { return snapshotProcesses(); }, killProcessNow, taskkillCoachImage);
    } catch (...) { }
}

} // namespace quorvalis::native
