#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvalis::native {

struct RelaunchCommand
{
    std::string executable;
    std::vector<std::string> arguments;

    // The executable, a blank, and the arguments joined with blanks.
    std::string toString() const;
};

enum class RelaunchPlatform { windows, linux };

using Environment = std::map<std::string, std::string>;

// Starts a process with no console window that belongs to none of this
// application's jobs, so it survives the application. Windows: CreateProcessW
// breaking away from the job, again without breakaway when the job forbids it.
// Linux: double fork and setsid. Answers the process id; throws
// ProcessException when the process cannot be created.
std::uint32_t startDetachedHiddenWindows(const std::string &executable, const std::vector<std::string> &arguments);

// The direct relaunch: the executable with no arguments, started detached and
// not waited for.
std::uint32_t startDetachedProcess(const std::string &executable, const std::vector<std::string> &arguments);

inline constexpr int kRelaunchWaitSeconds = 60;

std::string powerShellSingleQuote(const std::string &text);
std::string windowsPowerShellPath(const Environment &environment);
std::string windowsRelaunchScript(const std::string &executablePath, std::uint32_t processId);
RelaunchCommand windowsRelaunchCommand(
    const Environment &environment, const std::string &executablePath, std::uint32_t processId);
// /bin/sh waits until the process is gone or 60 s have passed, then execs the
// executable; both are passed as positional parameters, never as script text.
RelaunchCommand linuxRelaunchCommand(const std::string &executablePath, std::uint32_t processId);
RelaunchCommand directRelaunchCommand(const std::string &executablePath);

// The helper command of the platform this build runs on.
RelaunchCommand relaunchCommand(
    const Environment &environment, const std::string &executablePath, std::uint32_t processId);

Environment currentEnvironment();

struct RelaunchStarters
{
    std::function<std::uint32_t(const std::string &, const std::vector<std::string> &)> helper
        = startDetachedHiddenWindows;
    std::function<std::uint32_t(const std::string &, const std::vector<std::string> &)> direct = startDetachedProcess;
};

// Starts the helper that relaunches the executable once this process has
// exited; falls back to starting the executable directly. True when either
// started. Every line goes to log with "[Relaunch] " in front; never throws.
bool scheduleRelaunchAfterExit(const std::function<void(const std::string &)> &log, std::uint32_t processId,
    const std::string &executablePath, const RelaunchStarters &starters = {});

} // namespace quorvalis::native
