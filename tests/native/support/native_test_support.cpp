/*
 * Gives the native tests real processes, folders and environment variables to work with, and
 * undoes them when the owning object goes out of scope. TestProcess owns a direct child:
 * waitForExit and kill share m_reaped, so a child whose end was already collected is not signalled
 * again. Descendants are known only by number: waitForNumbers reads their pids from a file, and
 * isProcessAlive, waitUntilGone and killProcessById then act on those pids. Waiting is bounded by
 * polling against a steady clock or by a system timeout, except for the final wait after SIGKILL.
 */
#include "native_test_support.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#if defined(_WIN32)
#include "native/console_text.h"
#include "native/text_encoding.h"

#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
extern char **environ;
#endif

namespace quorvalis::native::test {

namespace fs = std::filesystem;

// Moves the clock forward without real waiting. The hook runs before the time is added, so it
// still sees the moment at which the sleep began.
void ManualPollClock::sleepFor(std::chrono::milliseconds duration)
{
    ++m_sleeps;
    if (onSleep) {
        onSleep();
    }
    m_now += duration;
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter { 0 };
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The pid separates test programs running side by side, the counter separates folders
        // within one program, and the random part helps against leftovers from an earlier program
        // with the same pid.
        const fs::path candidate = fs::temp_directory_path()
            / ("quorvalis_native_test_" + std::to_string(currentPid()) + "_" + std::to_string(counter++) + "_"
                + std::to_string(random() % 100000));
        std::error_code error;
        // create_directory returns false for a folder that already exists, so only a newly made
        // one is adopted. That matters because the destructor deletes the whole tree.
        if (fs::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // The error_code form keeps a failed removal, such as a file still open on Windows, from
    // throwing out of the destructor.
    fs::remove_all(m_path, error);
}

// Lists the top level only, in no particular order; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> TempFolder::entries() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(m_path, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string &value) : m_name(std::move(name))
{
    // The old value is saved before the overwrite, as the pointer from getenv may not survive it.
    // An unset variable leaves m_previous empty, which the destructor turns into a removal.
    if (const char *previous = std::getenv(m_name.c_str())) {
        m_previous = previous;
    }
#if defined(_WIN32)
    // The C runtime keeps its own copy of the environment for getenv, so both copies are set. The
    // wide call comes second so that the process environment ends up with the text converted by
    // toWide.
    _putenv_s(m_name.c_str(), value.c_str());
    SetEnvironmentVariableW(toWide(m_name).c_str(), toWide(value).c_str());
#else
    ::setenv(m_name.c_str(), value.c_str(), 1);
#endif
}

ScopedEnvironment::~ScopedEnvironment()
{
#if defined(_WIN32)
    // An empty value makes _putenv_s remove the variable, while SetEnvironmentVariableW needs a
    // null pointer for that.
    _putenv_s(m_name.c_str(), m_previous ? m_previous->c_str() : "");
    SetEnvironmentVariableW(toWide(m_name).c_str(), m_previous ? toWide(*m_previous).c_str() : nullptr);
#else
    if (m_previous) {
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
#endif
}

fs::path testBinaryFolder()
{
#if defined(_WIN32)
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return fs::path(std::wstring(path, n)).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

// The child program is expected in the same folder as the running test binary, whatever the
// working directory is.
std::string testChildPath()
{
#if defined(_WIN32)
    return (testBinaryFolder() / "native_test_child.exe").string();
#else
    return (testBinaryFolder() / "native_test_child").string();
#endif
}

std::uint32_t currentPid()
{
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<std::uint32_t>(::getpid());
#endif
}

// Throws if the program cannot be started; the destructor does not run then, so no half-made
// process is left to end.
TestProcess::TestProcess(const std::string &executable, const std::vector<std::string> &arguments, bool ownGroup)
{
#if defined(_WIN32)
    (void)ownGroup; // process groups are a Linux notion
    // CreateProcessW may write into the command line, so it gets a modifiable string of its own.
    std::wstring line = toWide(buildWindowsCommandLine(executable, arguments));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    if (!CreateProcessW(toWide(executable).c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
            nullptr, &startup, &info)) {
        throw std::runtime_error("CreateProcessW failed for " + executable);
    }
    CloseHandle(info.hThread);
    // The process handle is kept for waiting, ending and reading the exit code. While it is open,
    // Windows does not give the pid to another process.
    m_handle = reinterpret_cast<std::intptr_t>(info.hProcess);
    m_pid = info.dwProcessId;
#else
    // The first entry is the program itself and a null pointer must end the list. The pointers
    // borrow from the parameters, which outlive the spawn call.
    std::vector<char *> argv { const_cast<char *>(executable.c_str()) };
    for (const auto &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, ownGroup ? POSIX_SPAWN_SETPGROUP : 0);
    // Group 0 means a new group whose id is the child's own pid. The value has no effect unless
    // the flag above was set.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number directly and does not report it through errno.
    if (error != 0) {
        throw std::runtime_error("posix_spawn failed for " + executable);
    }
    m_pid = static_cast<std::uint32_t>(pid);
#endif
}

TestProcess::~TestProcess()
{
    // Must come before the handle is closed, because ending the process on Windows goes through
    // that handle.
    kill();
#if defined(_WIN32)
    if (m_handle) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
#endif
}

std::optional<int> TestProcess::waitForExit(std::chrono::milliseconds limit)
{
#if defined(_WIN32)
    const auto handle = reinterpret_cast<HANDLE>(m_handle);
    if (WaitForSingleObject(handle, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(handle, &code);
    m_reaped = true;
    // Codes above the int range turn negative: 0xC0000005 comes back as -1073741819.
    return static_cast<int>(code);
#else
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
        // With WNOHANG, waitpid answers 0 while the child is running and its pid once it has
        // ended, which also reaps it. A child ended by a signal is reported the shell's way:
        // SIGKILL, number 9, gives 137.
        if (got == static_cast<pid_t>(m_pid)) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // A negative answer means there is no such child to wait for, for instance because it was
        // already reaped, so polling on would be pointless.
        if (got < 0 || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
#endif
}

void TestProcess::kill()
{
    // Once a child has been reaped its pid can be given to an unrelated process, which a late
    // signal would hit.
    if (m_reaped || m_pid == 0) {
        return;
    }
#if defined(_WIN32)
    TerminateProcess(reinterpret_cast<HANDLE>(m_handle), 1);
    WaitForSingleObject(reinterpret_cast<HANDLE>(m_handle), 5000);
#else
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    // The blocking wait collects the killed child; otherwise it would stay behind as a zombie
    // holding its pid.
    int status = 0;
    ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
#endif
    m_reaped = true;
}

std::vector<std::uint32_t> waitForNumbers(const std::string &path, std::size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The file is opened afresh in each round, so one that does not exist yet just yields no
        // numbers. With "120 121" and a count of 2 the result is {120, 121}; if the limit passes
        // first, the result is empty and not a partial list.
        std::ifstream in(path);
        std::vector<std::uint32_t> numbers;
        std::uint32_t value = 0;
        while (in >> value) {
            numbers.push_back(value);
        }
        if (numbers.size() >= count) {
            return numbers;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool isProcessAlive(std::uint32_t pid)
{
#if defined(_WIN32)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        return false;
    }
    // A process handle becomes signalled when the process ends, so a zero wait that times out
    // means it is still running. Opening the pid alone proves little, as an ended process can be
    // opened while somebody holds a handle to it.
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
#else
    // Signal 0 only tests for existence. An error other than ESRCH, such as a lack of permission,
    // still means the process exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or brackets, so the
    // last one is searched for. In "77 (a) b) Z 1" the state letter is two characters after it; Z
    // marks a zombie, which counts as gone. A text too short to hold a state counts as alive.
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
#endif
}

bool waitUntilGone(std::uint32_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The check comes before the deadline, so even a limit of zero looks once.
    while (isProcessAlive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void killProcessById(std::uint32_t pid)
{
    // On Linux, signalling pid 0 would hit the caller's whole process group, the test program
    // included.
    if (pid == 0) {
        return;
    }
#if defined(_WIN32)
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
#else
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // The process need not be a child of this one, so waitpid may not apply and its end is polled
    // for instead.
    waitUntilGone(pid, std::chrono::seconds(5));
#endif
}

bool runningUnderWine()
{
#if defined(_WIN32)
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this extra name and the one in Windows does not, so finding it is
    // enough and it is not called.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace quorvalis::native::test
