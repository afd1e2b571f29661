/*
 * Starts an executable again once a given process has ended, by leaving the wait to a separate
 * helper process. scheduleRelaunchAfterExit reads the environment, gets the platform's helper
 * command from relaunchCommand and passes it to the helper starter; when that throws a
 * std::exception, the direct starter gets the executable alone. The Windows helper is PowerShell,
 * with the path quoted into the script text; the other is /bin/sh, with the path as an argument.
 * Both waits end after kRelaunchWaitSeconds.
 */
#include "native/relaunch.h"

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <unistd.h>
extern char **environ;
#endif

namespace quorvalis::native {

std::string RelaunchCommand::toString() const
{
    // Nothing is quoted, so a path or argument with blanks cannot be split back out of this text.
    std::string text = executable + " ";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        text += (i ? " " : "") + arguments[i];
    }
    return text;
}

// Wraps the text so that PowerShell reads it literally: C:\it's becomes 'C:\it''s'.
std::string powerShellSingleQuote(const std::string &text)
{
    // PowerShell ends a single-quoted string at U+2018 to U+201B as well as at
    // the ASCII quote, so each of them is doubled too. In UTF-8 they are
    // E2 80 98 to E2 80 9B.
    std::string quoted = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            quoted += "''";
        } else if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size()
            && static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) >= 0x98
            && static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
            // The three bytes are doubled as one unit, since doubling them singly would break the
            // UTF-8.
            const std::string mark = text.substr(i, 3);
            quoted += mark + mark;
            // The loop's own ++i steps over the third byte.
            i += 2;
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "'";
}

std::string windowsPowerShellPath(const Environment &environment)
{
    auto root = environment.find("SystemRoot");
    if (root == environment.end()) {
        // The map compares names by case, while Windows does not, so a second spelling is tried.
        root = environment.find("SYSTEMROOT");
    }
    if (root == environment.end() || root->second.empty()) {
        // A bare name leaves finding the program to the starter.
        return "powershell.exe";
    }
    std::string folder = root->second;
    // "C:\Windows\" and "C:\Windows" must give the same path, without a doubled backslash.
    if (folder.back() == '\\') {
        folder.pop_back();
    }
    return folder + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
}

std::string windowsRelaunchScript(const std::string &executablePath, std::uint32_t processId)
{
    // Wait-Process reports an error when the process has already gone or the time runs out.
    // SilentlyContinue hides both, and Start-Process runs in either case.
    return "Wait-Process -Id " + std::to_string(processId) + " -Timeout " + std::to_string(kRelaunchWaitSeconds)
        + " -ErrorAction SilentlyContinue; Start-Process -FilePath " + powerShellSingleQuote(executablePath);
}

RelaunchCommand windowsRelaunchCommand(
    const Environment &environment, const std::string &executablePath, std::uint32_t processId)
{
    // The script must stay last, because PowerShell takes everything after -Command as command
    // text.
    return RelaunchCommand { windowsPowerShellPath(environment),
        { "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command",
            windowsRelaunchScript(executablePath, processId) } };
}

// kill -0 sends no signal and only tests whether the process can be signalled. The final exec
// replaces the shell, so no helper stays behind.
RelaunchCommand linuxRelaunchCommand(const std::string &executablePath, std::uint32_t processId)
{
    // Ten checks a second for at most 60 s, then the new instance; it starts
    // whether or not the old process has gone, as on Windows.
    const std::string script = "i=0; while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt "
        + std::to_string(kRelaunchWaitSeconds * 10) + " ]; do sleep 0.1; i=$((i+1)); done; exec \"$2\"";
    // With -c, the first argument after the script becomes $0; the name fills that place so that
    // the process id is $1 and the path $2.
    return RelaunchCommand { "/bin/sh",
        { "-c", script, "quorvalis-relaunch", std::to_string(processId), executablePath } };
}

RelaunchCommand directRelaunchCommand(const std::string &executablePath)
{
    return RelaunchCommand { executablePath, {} };
}

RelaunchCommand relaunchCommand(
    const Environment &environment, const std::string &executablePath, std::uint32_t processId)
{
#if defined(_WIN32)
    return windowsRelaunchCommand(environment, executablePath, processId);
#else
    (void)environment;
    return linuxRelaunchCommand(executablePath, processId);
#endif
}

Environment currentEnvironment()
{
    Environment environment;
#if defined(_WIN32)
    char **entries = _environ;
#else
    char **entries = environ;
#endif
    for (char **entry = entries; entry && *entry; ++entry) {
        const std::string text(*entry);
        // Searching from index 1 splits "=C:=C:\dir" into "=C:" and "C:\dir". Later equals signs
        // stay in the value.
        const auto equals = text.find('=', 1); // Windows keeps "=C:" entries
        if (equals != std::string::npos) {
            // emplace keeps the first entry when a name occurs twice.
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

bool scheduleRelaunchAfterExit(const std::function<void(const std::string &)> &log, std::uint32_t processId,
    const std::string &executablePath, const RelaunchStarters &starters)
{
    // Exceptions from log are swallowed here. Otherwise one thrown while logging "helper started"
    // would reach the fallback and launch the executable a second time.
    const auto write = [&log](const std::string &line) {
        try {
            if (log) {
                log("[Relaunch] " + line);
            }
        } catch (...) { }
    };
    try {
        const RelaunchCommand helper = relaunchCommand(currentEnvironment(), executablePath, processId);
        write("starting helper: relaunch \"" + executablePath + "\" after pid " + std::to_string(processId)
            + " exits (timeout " + std::to_string(kRelaunchWaitSeconds) + "s) via " + helper.executable);
        try {
            starters.helper(helper.executable, helper.arguments);
            write("helper started");
            return true;
        } catch (const std::exception &error) {
            write(std::string("helper failed to start: ") + error.what() + " \u2014 falling back to direct relaunch");
        }
        const RelaunchCommand direct = directRelaunchCommand(executablePath);
        try {
            starters.direct(direct.executable, direct.arguments);
            write("direct relaunch started (may hand off to this exiting instance)");
            return true;
        } catch (const std::exception &error) {
            write(std::string("direct relaunch failed: ") + error.what() + " \u2014 exiting without relaunch");
        }
    } catch (...) { }
    return false;
}

} // namespace quorvalis::native
