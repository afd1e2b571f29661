// The descendant probe: the walk over a process table, the entries of a
// made-up proc folder written the way a damaged or hostile system could write
// them, and real children and grandchildren on both systems.
#include "native/process_probe.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#if defined(_WIN32)
#include "native/windows/process_probe_windows.h"

#include <windows.h>
#else
#include "native/linux/proc_stat.h"

#include <unistd.h>
#endif

namespace quorvalis::native {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;
using test::TestProcess;

std::map<std::uint32_t, ProcessInfoSample> byPid(const std::vector<ProcessInfoSample> &samples)
{
    std::map<std::uint32_t, ProcessInfoSample> map;
    for (const auto &sample : samples) {
        map[sample.pid] = sample;
    }
    return map;
}

std::vector<std::uint32_t> pidsOf(const std::vector<ProcessEntry> &rows)
{
    std::vector<std::uint32_t> pids;
    for (const auto &row : rows) {
        pids.push_back(row.pid);
    }
    return pids;
}

TEST(DescendantWalk, BreadthFirstInTableOrderAndSafeAgainstCyclesAndSelfParents)
{
    struct Case
    {
        const char *what;
        std::vector<ProcessEntry> rows;
        std::vector<std::uint32_t> expected;
    };
    const auto row = [](std::uint32_t pid, std::uint32_t parent) { return ProcessEntry { "p", parent, pid, 1 }; };
    const std::vector<Case> cases {
        { "no children", { row(1, 0), row(7, 1) }, {} },
        { "levels in table order", { row(30, 20), row(20, 10), row(21, 10), row(31, 21), row(5, 1) },
            { 20, 21, 30, 31 } },
        // 10 -> 20 -> 21 -> 10: the root is not its own descendant.
        { "cycle through the root", { row(10, 21), row(20, 10), row(21, 20) }, { 20, 21 } },
        // A reused pid may claim itself as its parent; it and its children drop out.
        { "self parent", { row(20, 20), row(30, 20), row(21, 10) }, { 21 } },
        { "duplicate rows", { row(20, 10), row(20, 10), row(30, 20) }, { 20, 30 } },
    };
    for (const auto &c : cases) {
        const auto found = descendantsWhere(
            10, c.rows, [](const ProcessEntry &r) { return r.pid; }, [](const ProcessEntry &r) { return r.parentPid; });
        EXPECT_EQ(pidsOf(found), c.expected) << c.what;
    }
}

TEST(ProcessNames, ControlCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(printableProcessName("a) (b\nc\t\x7f"), "a) (b?c??");
    EXPECT_EQ(printableProcessName("Quorvalis Coach.exe"), "Quorvalis Coach.exe");
    EXPECT_EQ(printableProcessName("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9"); // UTF-8 stays
}

TEST(OwnFigures, CpuTimeGrowsWithWorkAndProcessorsAreCounted)
{
    const auto before = ProcessProbe::processCpuTime();
    ASSERT_TRUE(before.has_value());
    volatile double sink = 0;
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) {
        sink = sink + 0.5;
    }
    const auto after = ProcessProbe::processCpuTime();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(*after - *before, 50ms);
    EXPECT_GE(ProcessProbe::logicalProcessorCount(), 1);
    EXPECT_EQ(ProcessProbe::currentProcessId(), test::currentPid());
}

// A child that starts a grandchild: both are listed with their figures, the
// grandchild under the child.
TEST(LiveProbe, ChildAndGrandchildAreListedWithTheirFigures)
{
    TempFolder folder;
    const std::string pidFile = folder.file("tree.pids");
    TestProcess child(test::testChildPath(), { "tree", pidFile, "60000", "60000" });
    const auto tree = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(tree.size(), 2u);
    ProcessProbe probe(ProcessProbe::Options { .tableMaxAge = 0ms });
    const auto samples = probe.snapshotDescendantProcesses();
    ASSERT_TRUE(samples.has_value());
    const auto found = byPid(*samples);
    ASSERT_TRUE(found.count(tree[0])) << "child " << tree[0];
    ASSERT_TRUE(found.count(tree[1])) << "grandchild " << tree[1];
    const auto childIndex
        = std::find_if(samples->begin(), samples->end(), [&](const auto &s) { return s.pid == tree[0]; });
    const auto grandIndex
        = std::find_if(samples->begin(), samples->end(), [&](const auto &s) { return s.pid == tree[1]; });
    EXPECT_LT(childIndex, grandIndex);
    EXPECT_EQ(found.at(tree[0]).parentPid, test::currentPid());
    EXPECT_EQ(found.at(tree[1]).parentPid, tree[0]);
    for (const auto pid : tree) {
        const auto &sample = found.at(pid);
        EXPECT_NE(sample.name.find("native_test_child"), std::string::npos) << sample.name;
        EXPECT_GE(sample.threads, 1u);
        ASSERT_TRUE(sample.cpuTime.has_value()) << pid;
        EXPECT_GE(sample.cpuTime->count(), 0);
        ASSERT_TRUE(sample.rssMb.has_value()) << pid;
        EXPECT_GT(*sample.rssMb, 0.1);
        EXPECT_LT(*sample.rssMb, 1024.0);
#if !defined(_WIN32)
        // Wine answers the handle count with whatever it keeps; Linux counts
        // descriptors, and every process here holds at least one.
        ASSERT_TRUE(sample.handles.has_value()) << pid;
        EXPECT_GE(*sample.handles, 1u);
#endif
    }

    // With the child gone, the grandchild belongs to whoever adopts orphans,
    // which is not this process, so it leaves the walk.
    child.kill(); // and reaped
    bool grandchildLeft = false;
    for (int i = 0; i < 100 && !grandchildLeft; ++i) {
        const auto again = probe.snapshotDescendantProcesses();
        ASSERT_TRUE(again.has_value());
        grandchildLeft = !byPid(*again).count(tree[1]);
        if (!grandchildLeft) {
            std::this_thread::sleep_for(50ms);
        }
    }
#if defined(_WIN32)
    // Windows keeps the dead parent's id in the table, so the orphan may
    // still be listed; only its being alive matters there.
    EXPECT_TRUE(test::isProcessAlive(tree[1]));
#else
    EXPECT_TRUE(grandchildLeft);
#endif
    test::killProcessById(tree[1]);
}

#if defined(_WIN32)

// A kernel32 table whose answers the test chooses.
struct FakeKernel32
{
    static inline int opens = 0;
    static inline int closes = 0;
    static inline bool memoryWorks = true;

    static HANDLE WINAPI openProcess(DWORD access, BOOL inherit, DWORD pid)
    {
        if (access != 0x1000 || inherit || pid != 10) {
            return nullptr;
        }
        ++opens;
        return reinterpret_cast<HANDLE>(std::intptr_t(0x40));
    }
    static BOOL WINAPI closeHandle(HANDLE) { return ++closes, TRUE; }
    static HANDLE WINAPI currentProcess() { return reinterpret_cast<HANDLE>(std::intptr_t(-1)); }
    static BOOL WINAPI processTimes(HANDLE, LPFILETIME, LPFILETIME, LPFILETIME kernel, LPFILETIME user)
    {
        kernel->dwLowDateTime = 30'000'000; // 3 s in 100 ns
        user->dwLowDateTime = 10'000'000;
        return TRUE;
    }
    static BOOL WINAPI memoryInfo(HANDLE, PPROCESS_MEMORY_COUNTERS counters, DWORD size)
    {
        if (!memoryWorks || size != 72 || counters->cb != 72) {
            return FALSE;
        }
        counters->WorkingSetSize = 3 * 1024 * 1024 + 512 * 1024;
        return TRUE;
    }
    static BOOL WINAPI handleCount(HANDLE, PDWORD count) { return *count = 77, TRUE; }

    static windows_detail::WinKernel32 table()
    {
        return { &currentProcess, &openProcess, &processTimes, &closeHandle, &memoryInfo, &handleCount };
    }
};

TEST(KernelQueries, OpenedProcessesGetTheirFiguresAndEveryHandleIsClosed)
{
    const auto kernel32 = FakeKernel32::table();
    std::vector<ProcessInfoSample> samples { { 10, 1, "a.exe", {}, {}, 3, {} },
        { 11, 1, "closed.exe", {}, {}, 2, {} } };
    FakeKernel32::memoryWorks = true;
    windows_detail::completeProcessSamples(&kernel32, samples);
    ASSERT_TRUE(samples[0].cpuTime.has_value());
    EXPECT_EQ(*samples[0].cpuTime, 4s);
    EXPECT_DOUBLE_EQ(samples[0].rssMb.value_or(-1), 3.5);
    EXPECT_EQ(samples[0].handles, 77u);
    EXPECT_EQ(samples[0].threads, 3u);
    // Not openable: only what the table said.
    EXPECT_FALSE(samples[1].cpuTime || samples[1].rssMb || samples[1].handles);
    EXPECT_EQ(samples[1].name, "closed.exe");

    // A failed memory query leaves out only the memory.
    std::vector<ProcessInfoSample> again { { 10, 1, "a.exe", {}, {}, 3, {} } };
    FakeKernel32::memoryWorks = false;
    windows_detail::completeProcessSamples(&kernel32, again);
    EXPECT_TRUE(again[0].cpuTime.has_value());
    EXPECT_FALSE(again[0].rssMb.has_value());
    EXPECT_EQ(again[0].handles, 77u);

    // Without the optional queries.
    auto bare = kernel32;
    bare.k32GetProcessMemoryInfo = nullptr;
    bare.getProcessHandleCount = nullptr;
    std::vector<ProcessInfoSample> third { { 10, 1, "a.exe", {}, {}, 3, {} } };
    windows_detail::completeProcessSamples(&bare, third);
    EXPECT_TRUE(third[0].cpuTime.has_value());
    EXPECT_FALSE(third[0].rssMb || third[0].handles);

    EXPECT_EQ(FakeKernel32::opens, 3);
    EXPECT_EQ(FakeKernel32::closes, FakeKernel32::opens);

    // No table at all: nothing changes.
    std::vector<ProcessInfoSample> untouched { { 10, 1, "a.exe", {}, {}, 3, {} } };
    windows_detail::completeProcessSamples(nullptr, untouched);
    EXPECT_FALSE(untouched[0].cpuTime.has_value());
}

#else

// A proc folder of our own: one folder per pid with the entries the probe
// reads, written as given.
class FakeProc
{
public:
    FakeProc() { std::filesystem::create_directory(m_folder.path() / "self"); }

    std::string root() const { return m_folder.path().string(); }

    void process(std::uint32_t pid, const std::string &stat, const std::string &statm = "", int descriptors = -1)
    {
        const auto folder = m_folder.path() / std::to_string(pid);
        std::filesystem::create_directories(folder);
        write(folder / "stat", stat);
        if (!statm.empty()) {
            write(folder / "statm", statm);
        }
        if (descriptors >= 0) {
            std::filesystem::create_directories(folder / "fd");
            for (int i = 0; i < descriptors; ++i) {
                write(folder / "fd" / std::to_string(i), "");
            }
        }
    }
    void exeLink(std::uint32_t pid, const std::string &target)
    {
        std::filesystem::create_symlink(target, m_folder.path() / std::to_string(pid) / "exe");
    }
    void file(std::uint32_t pid, const std::string &name, const std::string &text)
    {
        write(m_folder.path() / std::to_string(pid) / name, text);
    }
    void remove(std::uint32_t pid) { std::filesystem::remove_all(m_folder.path() / std::to_string(pid)); }
    void selfStat() { write(m_folder.path() / "self" / "stat", statLine(100, "app", 1, 0, 0)); }

    // A stat line as the kernel writes it, 52 fields.
    static std::string statLine(std::uint32_t pid, const std::string &comm, std::uint32_t parent,
        const std::string &utime, const std::string &stime, char state = 'S', const std::string &threads = "2")
    {
        std::string line = std::to_string(pid) + " (" + comm + ") " + state + " " + std::to_string(parent)
            + " 100 100 0 -1 4194304 10 0 0 0 " + utime + " " + stime + " 0 0 20 0 " + threads + " 0 12345";
        for (int i = 0; i < 30; ++i) {
            line += " 0";
        }
        return line + "\n";
    }
    static std::string statLine(std::uint32_t pid, const std::string &comm, std::uint32_t parent,
        unsigned long long utime, unsigned long long stime)
    {
        return statLine(pid, comm, parent, std::to_string(utime), std::to_string(stime));
    }

private:
    static void write(const std::filesystem::path &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    TempFolder m_folder;
};

TEST(ProcStatLine, FieldsAreCountedFromTheLastParenthesis)
{
    const std::string hostile = FakeProc::statLine(42, "a) (b\n7 (x", 41, 150, 50);
    const auto stat = linux_detail::parseProcStat(hostile);
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->pid, 42);
    EXPECT_EQ(stat->comm, "a) (b\n7 (x");
    EXPECT_EQ(stat->parentPid, 41);
    EXPECT_EQ(stat->threads, 2);
    EXPECT_EQ(stat->userTicks, 150u);
    EXPECT_EQ(stat->systemTicks, 50u);

    struct Case
    {
        const char *what;
        std::string line;
        bool parses;
    };
    const std::vector<Case> cases {
        { "short line ending in a line break", "1 (a) S 0 1 1\n", false },
        { "no closing parenthesis", "1 (a S 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", false },
        { "parent not a number", FakeProc::statLine(1, "a", 0, 1, 1).replace(8, 1, "x"), false },
        { "empty", "", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(linux_detail::parseProcStat(c.line).has_value(), c.parses) << c.what;
    }
    // A damaged CPU field costs only the CPU figure.
    const auto noCpu = linux_detail::parseProcStat(FakeProc::statLine(1, "a", 0, "x", "5"));
    ASSERT_TRUE(noCpu.has_value());
    EXPECT_FALSE(noCpu->userTicks.has_value());
    EXPECT_EQ(noCpu->systemTicks, 5u);
}

TEST(FakeProcProbe, HostileEntriesCostOnlyTheirOwnFigures)
{
    const long tick = ::sysconf(_SC_CLK_TCK);
    const double pageMb = double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    FakeProc proc;
    proc.selfStat();
    proc.process(100, FakeProc::statLine(100, "app", 1, 0, 0)); // 100 is the root
    // The coach: a name from exe, 150 + 50 ticks, 256 resident pages, 3 descriptors.
    proc.process(200, FakeProc::statLine(200, "Quorvalis Coach", 100, 150, 50), "1000 256 10 1 0 300 0\n", 3);
    proc.exeLink(200, "/opt/q/Quorvalis Coach (deleted)");
    // Its child: no exe, no command line; the kernel's name with a line break in it.
    proc.process(201, FakeProc::statLine(201, "a) (b\nc", 200, 1, 1), "10 5\n", 0);
    // Damaged figures: CPU that does not fit, resident pages not a number, no fd folder.
    proc.process(202, FakeProc::statLine(202, "big", 100, 18446744073709551615ull, 1), "1 x\n");
    proc.file(202, "cmdline", std::string("/usr/lib/helper\0--flag", 22));
    // Resident pages whose byte count overflows.
    proc.process(203, FakeProc::statLine(203, "huge", 100, 0, 0), "1 18446744073709551615\n", 1);
    // A stat line past any the kernel writes: listed, figures not trusted.
    proc.process(206, FakeProc::statLine(206, std::string(5000, 'x'), 100, 1, 1));
    // Not listed: a zombie, a stat with a missing parent, an unrelated process,
    // a self-parented pid and its child.
    proc.process(204, FakeProc::statLine(204, "dead", 100, "1", "1", 'Z'));
    proc.process(205, "205 (gap) S\n");
    proc.process(500, FakeProc::statLine(500, "other", 1, 1, 1));
    proc.process(400, FakeProc::statLine(400, "loop", 400, 1, 1));
    proc.process(401, FakeProc::statLine(401, "loop child", 400, 1, 1));

    ProcessProbe probe(ProcessProbe::Options { .root = proc.root(), .selfPid = 100 });
    const auto samples = probe.snapshotDescendantProcesses();
    ASSERT_TRUE(samples.has_value());
    const auto found = byPid(*samples);
    std::vector<std::uint32_t> pids;
    for (const auto &[pid, sample] : found) {
        pids.push_back(pid);
    }
    EXPECT_EQ(pids, (std::vector<std::uint32_t> { 200, 201, 202, 203, 206 }));

    const auto &coach = found.at(200);
    EXPECT_EQ(coach.name, "Quorvalis Coach");
    EXPECT_EQ(coach.parentPid, 100u);
    EXPECT_EQ(coach.threads, 2u);
    ASSERT_TRUE(coach.cpuTime.has_value());
    EXPECT_EQ(coach.cpuTime->count(), 200LL * 1'000'000 / tick);
    EXPECT_DOUBLE_EQ(coach.rssMb.value_or(-1), 256 * pageMb);
    EXPECT_EQ(coach.handles, 3u);

    const auto &nameless = found.at(201);
    EXPECT_EQ(nameless.name, "a) (b?c");
    EXPECT_EQ(nameless.parentPid, 200u);
    EXPECT_EQ(nameless.handles, 0u);

    const auto &damaged = found.at(202);
    EXPECT_EQ(damaged.name, "helper");
    EXPECT_FALSE(damaged.cpuTime.has_value());
    EXPECT_FALSE(damaged.rssMb.has_value());
    EXPECT_FALSE(damaged.handles.has_value());

    EXPECT_FALSE(found.at(203).rssMb.has_value());
    EXPECT_TRUE(found.at(203).cpuTime.has_value());
    EXPECT_FALSE(found.at(206).cpuTime || found.at(206).rssMb || found.at(206).handles);

    // The table is kept for seconds: a pid gone since keeps only what the table said.
    proc.remove(200);
    const auto later = probe.snapshotDescendantProcesses();
    ASSERT_TRUE(later.has_value());
    const auto gone = byPid(*later).at(200);
    EXPECT_EQ(gone.name, "Quorvalis Coach");
    EXPECT_EQ(gone.threads, 2u);
    EXPECT_FALSE(gone.cpuTime || gone.rssMb || gone.handles);
}

TEST(FakeProcProbe, ParentCycleEndsAndAnUnreadableTableGivesNone)
{
    FakeProc proc;
    proc.selfStat();
    proc.process(100, FakeProc::statLine(100, "app", 301, 0, 0));
    proc.process(300, FakeProc::statLine(300, "a", 100, 0, 0));
    proc.process(301, FakeProc::statLine(301, "b", 300, 0, 0));
    ProcessProbe probe(ProcessProbe::Options { .root = proc.root(), .selfPid = 100 });
    const auto samples = probe.snapshotDescendantProcesses();
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 2u);
    EXPECT_EQ((*samples)[0].pid, 300u);
    EXPECT_EQ((*samples)[1].pid, 301u);

    FakeProc empty; // no self/stat: not a proc file system
    ProcessProbe none(ProcessProbe::Options { .root = empty.root(), .selfPid = 100 });
    EXPECT_FALSE(none.snapshotDescendantProcesses().has_value());

    FakeProc childless;
    childless.selfStat();
    childless.process(100, FakeProc::statLine(100, "app", 1, 0, 0));
    ProcessProbe alone(ProcessProbe::Options { .root = childless.root(), .selfPid = 100 });
    const auto noChildren = alone.snapshotDescendantProcesses();
    ASSERT_TRUE(noChildren.has_value());
    EXPECT_TRUE(noChildren->empty());
}

#endif

} // namespace
} // namespace quorvalis::native
