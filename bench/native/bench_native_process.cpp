// Prints what the frequent native questions cost: a fresh process-table walk
// against an answer from the cache, a listener-owner lookup, and one hidden
// run of a trivial command.
#include "native/hidden_process.h"
#include "native/process_table.h"
#include "native/system_queries.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char *name, int rounds, const std::function<void()> &work)
{
    work(); // warm up
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        work();
    }
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
    std::printf("%-34s %10.1f us per call (%d calls)\n", name, micros, rounds);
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
    report("hidden run: cmd /c exit 0", 10, [] { (void)runHiddenWindows("cmd.exe", { "/c", "exit", "0" }, 10s); });
#else
    report("hidden run: /bin/true", 20, [] { (void)runHiddenWindows("/bin/true", {}, 10s); });
#endif
    std::printf("processes in the table: %zu\n", processes);
    return 0;
}
