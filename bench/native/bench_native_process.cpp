// Prints what the frequent native questions cost: a fresh process-table walk
// against an answer from the cache, a listener-owner lookup, and one hidden
// run of a trivial command, waited for the way the UI thread waits (on the
// exit primitive) and the blocking way, beside a bare spawn and wait.
#include "native/hidden_process.h"
#include "native/process_table.h"
#include "native/system_queries.h"

#include <chrono>
#include <cstdio>
#include <functional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
extern char **environ;
#endif

namespace {

using Clock = std::chrono::steady_clock;

double report(const char *name, int rounds, const std::function<void()> &work)
{
    work(); // warm up
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        work();
    }
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
    std::printf("%-40s %10.1f us per call (%d calls)\n", name, micros, rounds);
    return micros;
}

// What the awaitable run does, without the event loop: spawn, wait on the
// exit primitive, read the output.
void hiddenRunOnExitPrimitive(const std::string &executable, const std::vector<std::string> &arguments)
{
    using namespace quorvalis::native;
    auto run = startHiddenRun(executable, arguments);
    if (!run) {
        return;
    }
#if defined(_WIN32)
    WaitForSingleObject(reinterpret_cast<HANDLE>(run->exitWaitPrimitive()), 10000);
#else
    pollfd ready { static_cast<int>(run->exitWaitPrimitive()), POLLIN, 0 };
    if (ready.fd >= 0) {
        ::poll(&ready, 1, 10000);
    }
#endif
    const auto last
        = detail::pollUntil([&] { return run->checkExit(); }, std::chrono::seconds(10), PollClock::system());
    (void)run->finish(last, PollClock::system());
}

} // namespace

int main()
{
    using namespace quorvalis::native;
    using namespace std::chrono_literals;
    std::size_t processes = 0;
    report("process table walk (maxAge 0)", 50, [&] { processes = ProcessTableCache::instance().get(0ms)->size(); });
    report("process table from cache (5 s)", 100000, [] { (void)ProcessTableCache::instance().get(); });
    report("isProcessRunning from cache", 100000, [] { (void)isProcessRunning("dota2.exe"); });
    report("tcpListenerPid (no listener)", 50, [] { (void)tcpListenerPid(1); });
#if defined(_WIN32)
    const std::string program = "cmd.exe";
    const std::vector<std::string> arguments { "/c", "exit", "0" };
    const double bare = report("CreateProcessW + WaitForSingleObject", 10, [&] {
        std::wstring line = L"cmd.exe /c exit 0";
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info {};
        if (CreateProcessW(
                nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
            WaitForSingleObject(info.hProcess, 10000);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    });
#else
    const std::string program = "/bin/true";
    const std::vector<std::string> arguments;
    const double bare = report("posix_spawn + waitpid: /bin/true", 200, [] {
        pid_t pid = 0;
        char *argv[] = { const_cast<char *>("/bin/true"), nullptr };
        if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
    });
#endif
    const double awaited
        = report("hidden run, woken by the child's exit", 100, [&] { hiddenRunOnExitPrimitive(program, arguments); });
    const double blocking
        = report("hidden run, blocking 50 ms poll", 10, [&] { (void)runHiddenWindows(program, arguments, 10s); });
    std::printf("hidden run / bare spawn and wait: %.2f (blocking poll: %.2f)\n", awaited / bare, blocking / bare);
    std::printf("processes in the table: %zu\n", processes);
    return 0;
}
