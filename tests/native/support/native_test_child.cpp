// A child program with scripted behaviour for the native tests:
//   sleep <ms>                  sleeps, then exits 0
//   exit <code>                 exits with a 32-bit code
//   print <stdout> <stderr>     writes both texts, exits 0
//   args <a>...                 writes each argument on a line of its own
//   tree <file> <ms> <grand ms> [go]
//                               (after <file>.go exists, when asked) starts a
//                               grandchild that sleeps <grand ms>, writes
//                               "<own pid> <grandchild pid>" to file, sleeps
//   detach <file> [go]          (after <file>.go exists, when asked) starts a
//                               detached sleeper, writes
//                               "<own pid> <sleeper pid>" to file, sleeps
//   write-handle <value>        (Windows) writes "leak" to the handle of that
//                               value, which exists only if it was inherited
//   quit                        runs a quit sequence with a hung and a failing
//                               step and a thread that never ends
#include "native/quit_sequence.h"
#include "native/relaunch.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "native/console_text.h"
#include "native/text_encoding.h"

#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace quorvalis::native;

std::string selfPath()
{
#if defined(_WIN32)
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return fromWide(std::wstring_view(path, n));
#else
    return std::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

unsigned long ownPid()
{
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

void writeNumbers(const std::string &path, unsigned long a, unsigned long b)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial);
        out << a << " " << b << "\n";
    }
    std::filesystem::rename(partial, path);
}

// A grandchild in this process's group (Linux) or job (Windows).
unsigned long startSleeper(const std::string &milliseconds)
{
    const std::string self = selfPath();
#if defined(_WIN32)
    std::wstring line = toWide(buildWindowsCommandLine(self, { "sleep", milliseconds }));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    if (!CreateProcessW(toWide(self).c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
            &startup, &info)) {
        std::exit(20);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
#else
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(self.c_str(), self.c_str(), "sleep", milliseconds.c_str(), static_cast<char *>(nullptr));
        ::_exit(20);
    }
    return static_cast<unsigned long>(pid);
#endif
}

void sleepMs(const std::string &milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(milliseconds)));
}

// Waits until the test has placed the child where it wants it (a job).
bool waitForGo(const std::string &file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(file + ".go")) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int runQuit()
{
    static std::promise<void> never;
    static const std::shared_future<void> hung = never.get_future().share();
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }).detach();
    // A joinable thread would make an ordinary return from main abort.
    static auto *blocker = new std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    });
    (void)blocker;
    QuitSequence::Collaborators steps;
    steps.stopCoach = [] { return hung; };
    steps.unregisterHotkeys = []() -> std::shared_future<void> { throw std::runtime_error("no hotkeys"); };
    steps.hideWindow = [] {
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    };
    steps.flushLifecycleLog = steps.stopCoach;
    steps.log = [](const std::string &line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    steps.hardExit = [](int code) { hardExitProcess(code); };
    steps.stopCoachBudget = std::chrono::milliseconds(300);
    steps.stepBudget = std::chrono::milliseconds(200);
    QuitSequence(std::move(steps)).run("[Test]");
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "sleep" && args.size() == 2) {
        sleepMs(args[1]);
        return 0;
    }
    if (mode == "exit" && args.size() == 2) {
        const auto code = static_cast<std::uint32_t>(std::stoull(args[1]));
#if defined(_WIN32)
        ExitProcess(code);
#else
        std::exit(static_cast<int>(code));
#endif
    }
    if (mode == "print" && args.size() == 3) {
        std::fwrite(args[1].data(), 1, args[1].size(), stdout);
        std::fwrite(args[2].data(), 1, args[2].size(), stderr);
        return 0;
    }
    if (mode == "args") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::printf("[%s]\n", args[i].c_str());
        }
        return 0;
    }
    if (mode == "tree" && (args.size() == 4 || args.size() == 5)) {
        if (args.size() == 5 && !waitForGo(args[1])) {
            return 21;
        }
        writeNumbers(args[1], ownPid(), startSleeper(args[3]));
        sleepMs(args[2]);
        return 0;
    }
    if (mode == "detach" && (args.size() == 2 || args.size() == 3)) {
        if (args.size() == 3 && !waitForGo(args[1])) {
            return 21;
        }
        const auto sleeper = startDetachedHiddenWindows(selfPath(), { "sleep", "60000" });
        writeNumbers(args[1], ownPid(), sleeper);
        sleepMs("60000");
        return 0;
    }
#if defined(_WIN32)
    if (mode == "write-handle" && args.size() == 2) {
        const auto handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::stoll(args[1])));
        DWORD written = 0;
        return WriteFile(handle, "leak", 4, &written, nullptr) ? 0 : 1;
    }
#endif
    if (mode == "quit") {
        return runQuit();
    }
    std::fprintf(stderr, "native_test_child: unknown mode\n");
    return 2;
}
