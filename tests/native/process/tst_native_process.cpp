// Console-less runs, kill-on-close jobs and detached starts with real child
// processes. Every process a test starts is ended by its id.
#include "native/hidden_process.h"
#include "native/kill_coach.h"
#include "native/kill_on_close_job.h"
#include "native/local_peer.h"
#include "native/process_group.h"
#include "native/process_table.h"
#include "native/relaunch.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#if defined(_WIN32)
#include "native/text_encoding.h"
#include "native/user_pipe_server.h"
#include "native/windows/kernel32_tables.h"

#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorvalis::native {
namespace {

using namespace std::chrono_literals;
using test::ManualPollClock;
using test::TempFolder;
using test::TestProcess;

// Drops every '\r' in the text, so output that a Windows child writes with "\r\n" line ends
// compares equal to an expected text built with "\n". The argument is a copy, so the caller's
// string keeps its bytes.
std::string withoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The stream is a temporary that is destroyed at the end of the statement, which flushes and
// closes the file before the function returns. Tests use it for the ".go" file that releases a
// child started with the "go" argument.
void touch(const std::string &path)
{
    std::ofstream(path) << "go";
}

// Points the system temporary folder of both systems at folder.
struct TemporaryFolderOverride
{
    // All three names are set whichever system runs: POSIX programs look at TMPDIR, while Windows
    // looks at TMP and then TEMP. The environment belongs to the whole process, so an object of
    // this type should live just around the run it is meant for.
    explicit TemporaryFolderOverride(const std::string &folder)
        : tmpdir("TMPDIR", folder), tmp("TMP", folder), temp("TEMP", folder)
    { }
    test::ScopedEnvironment tmpdir;
    test::ScopedEnvironment tmp;
    test::ScopedEnvironment temp;
};

TEST(HiddenRun, CapturesBothStreamsAndTheExitCode)
{
    const auto result = runHiddenWindows(test::testChildPath(), { "print", "to stdout", "to stderr" }, 20s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stdoutText, "to stdout");
    EXPECT_EQ(result->stderrText, "to stderr");
    EXPECT_FALSE(result->timedOut);
    EXPECT_FALSE(result->error.has_value());
    EXPECT_EQ(result->toString(), "HiddenProcessResult(exitCode: 0, timedOut: false)");

    // Empty output has to come back as a result holding two empty strings, not as an absent
    // result, which would mean that there was no hidden run to report on.
    const auto silent = runHiddenWindows(test::testChildPath(), { "print", "", "" }, 20s);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(silent->stdoutText, "");
    EXPECT_EQ(silent->stderrText, "");
}

TEST(HiddenRun, ChildReceivesExactlyTheArgumentList)
{
    // Each entry stresses one quoting rule. The path with spaces needs quotes on a Windows command
    // line, and its last backslash then stands right before the closing quote, where it would
    // escape that quote unless doubled. A backslash before an inner quote needs the same care,
    // while the double backslash in the last entry has no quote after it and must stay two. The
    // empty entry would vanish if it were not quoted.
    const std::vector<std::string> arguments { "plain", "two words", "", R"(quote " inside)", R"(C:\dir with space\)",
        R"(a\"b)", R"(back\\slashes)" };
    // The first word selects what the test child does and is not echoed, so the expected text is
    // built from the other list alone.
    std::vector<std::string> command { "args" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = runProcessPreferHidden(test::testChildPath(), command, false, 20s);
    std::string expected;
    for (const auto &argument : arguments) {
        // The brackets make argument borders visible: an empty argument shows as "[]", and one
        // split at its blank would show as two lines instead of "[two words]".
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(withoutCarriageReturns(result.stdoutText), expected);
}

TEST(HiddenRun, ZeroTimeoutKillsTheWholeTreeAndDeletesItsFiles)
{
    TempFolder pids;
    // The run's own temporary files go to a folder apart from the one with the id file. The check
    // that this folder ends up empty would otherwise trip over the file that the child itself
    // writes.
    TempFolder temporary;
    const std::string pidFile = pids.file("tree.pids");
    std::vector<std::uint32_t> tree;
    ManualPollClock clock;
    // The first 50 ms tick waits (in real time) until the child has started
    // its grandchild, so the kill meets the whole tree.
    clock.onSleep = [&] {
        // Once the ids are known, later ticks skip the wait. The vector is captured by reference,
        // so the ids read inside the run are there for the checks after it.
        if (tree.empty()) {
            tree = test::waitForNumbers(pidFile, 2);
        }
    };
    // Declared outside the block so that it outlives the environment override, which ends as soon
    // as the run has returned.
    std::optional<HiddenProcessResult> result;
    {
        TemporaryFolderOverride override(temporary.path().string());
        result
            = runHiddenWindows(test::testChildPath(), { "tree", pidFile, "60000", "60000" }, 0ms, std::nullopt, clock);
    }
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->timedOut);
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_FALSE(result->error.has_value());
    // Time on the manual clock passes in steps of 50 ms. Since 0 % 50 is also 0, the next line is
    // needed to show that even a zero limit lets at least one step go by before the run counts as
    // timed out.
    EXPECT_EQ(clock.elapsed().count() % 50, 0);
    EXPECT_GE(clock.elapsed(), 50ms);
    EXPECT_TRUE(test::waitUntilGone(tree[0])) << "child " << tree[0];
    EXPECT_TRUE(test::waitUntilGone(tree[1])) << "grandchild " << tree[1];
    EXPECT_TRUE(temporary.entries().empty());
    // This matters when an expectation above has failed: EXPECT lets the test continue to here,
    // and a surviving child or grandchild is then ended instead of sleeping on for a minute.
    for (const auto pid : tree) {
        test::killProcessById(pid);
    }
}

TEST(HiddenRun, GrandchildOutlivesANormalExit)
{
    TempFolder pids;
    const std::string pidFile = pids.file("tree.pids");
    // The child lives for 100 ms and its grandchild for 60 s. The limit of 20 s lies between them,
    // so exit code 0 instead of the -1 of a time-out shows that the run ends with the child and
    // does not wait for the grandchild.
    const auto result = runHiddenWindows(test::testChildPath(), { "tree", pidFile, "100", "60000" }, 20s);
    const auto tree = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    // Killing the tree belongs to the time-out path. After a normal exit the grandchild must be
    // left running, which is why the test has to end it by its id.
    EXPECT_TRUE(test::isProcessAlive(tree[1]));
    test::killProcessById(tree[1]);
}

TEST(HiddenRun, ExitCodeWithTheHighBitSetIsNegative)
{
#if defined(_WIN32)
    // The exit code is an unsigned 32-bit value on Windows and is reported as a signed int.
    // 3221225477 is above 2^31, so it wraps to 3221225477 - 4294967296 = -1073741819.
    const auto result = runHiddenWindows(test::testChildPath(), { "exit", "3221225477" }, 20s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1073741819);
#else
    GTEST_SKIP() << "exit statuses are 8 bits on Linux; a status of 2^31 or more cannot occur";
#endif
}

TEST(HiddenRun, SignalledChildReportsShellStyleCode)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no signals";
#else
    // In the script $$ is the shell's own process id, so the shell ends by SIGTERM and has no exit
    // status of its own. The run then reports 128 plus the signal number, 128 + 15 = 143, as
    // shells do.
    const auto result = runHiddenWindows("/bin/sh", { "-c", "kill -TERM $$" }, 20s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 128 + 15);
#endif
}

TEST(PreferHidden, TimeoutThrowsWithTheHiddenRunMessage)
{
    const std::string child = test::testChildPath();
    // A try block instead of EXPECT_THROW, because both the message and the duration carried by
    // the exception are checked. The ending "(hidden run)" shows that the time-out came from the
    // hidden path and not from the ordinary fallback.
    try {
        runProcessPreferHidden(child, { "sleep", "60000" }, false, 200ms);
        FAIL() << "no time-out";
    } catch (const ProcessTimeoutException &timeout) {
        EXPECT_EQ(std::string(timeout.what()), child + " timed out (hidden run)");
        EXPECT_EQ(timeout.duration(), 200ms);
    }
}

TEST(PreferHidden, MissingExecutableFailsBothWaysAndLogsOnce)
{
    std::vector<std::string> lines;
    // The first failure has to be written to the sink, and the second, identical one has to throw
    // again without adding a line. Both calls throw because the ordinary run tried after the
    // hidden one cannot start a missing program either.
    setHiddenProcessFailureSink([&](const std::string &line) { lines.push_back(line); });
    TempFolder folder;
    const std::string missing = folder.file("no-such-program.exe");
    EXPECT_THROW(runProcessPreferHidden(missing, {}, false, 5s), ProcessException);
    EXPECT_THROW(runProcessPreferHidden(missing, {}, false, 5s), ProcessException);
    // The sink refers to the local vector, so it is removed before the vector goes away. This
    // comes ahead of the first ASSERT, since a failing ASSERT leaves the test at once and would
    // skip it.
    setHiddenProcessFailureSink({});
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match at the start of the line alone, so this is a
    // prefix test.
    EXPECT_EQ(lines[0].rfind("[HiddenProcess] ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" running " + missing), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("falling back to runProcessOrdinary, which may flash a console window"), std::string::npos)
        << lines[0];
}

TEST(OrdinaryRun, TimeoutKillsTheProcessInsteadOfLeavingItRunning)
{
    TempFolder pids;
    const std::string pidFile = pids.file("tree.pids");
    EXPECT_THROW(runProcessOrdinary(test::testChildPath(), { "tree", pidFile, "60000", "60000" }, false, 1500ms),
        ProcessTimeoutException);
    // The run has already been killed here, so both ids must have been written within its 1500 ms.
    // This wait just reads the file, and a short limit is enough.
    const auto tree = test::waitForNumbers(pidFile, 2, 1s);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(test::waitUntilGone(tree[0]));
#if !defined(_WIN32)
    // Its process group goes with it.
    EXPECT_TRUE(test::waitUntilGone(tree[1]));
#endif
    // On Windows nothing above asks that the grandchild be gone, so it has to be ended here.
    // Elsewhere this is a backstop for a failed expectation.
    test::killProcessById(tree[1]);
}

TEST(OrdinaryRun, ReturnsOutputAndRunsThroughTheShellWhenAsked)
{
    // The third argument asks for a run through the shell. "a b" holds a blank on purpose: without
    // quoting, the shell would split it and the child would print "a" and "b" instead of "a b" and
    // "c".
    const auto result = runProcessOrdinary(test::testChildPath(), { "print", "a b", "c" }, true, 20s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutText, "a b");
    EXPECT_EQ(result.stderrText, "c");
}

TEST(StartedHiddenRun, ExitWaitPrimitiveBecomesReadyWhenTheChildEnds)
{
    auto run = startHiddenRun(test::testChildPath(), { "print", "out", "err" });
    ASSERT_NE(run, nullptr);
    // The primitive lets a caller wait in its own event loop instead of blocking in the run. It is
    // a process handle on Windows, where 0 means none, and a pidfd on Linux, where a negative
    // value means none. The test does not close it, as it belongs to the run.
    const std::intptr_t primitive = run->exitWaitPrimitive();
#if defined(_WIN32)
    ASSERT_NE(primitive, 0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(primitive), 10000), WAIT_OBJECT_0);
#else
    ASSERT_GE(primitive, 0) << "no pidfd on this kernel";
    // A pidfd polls as readable once its process has ended, so one ready descriptor within 10 s
    // means that the child is done.
    pollfd ready { static_cast<int>(primitive), POLLIN, 0 };
    EXPECT_EQ(::poll(&ready, 1, 10000), 1);
#endif
    EXPECT_EQ(run->checkExit(), StartedHiddenRun::Exit::exited);
    // The caller passes in the outcome it has found: with exited the run collects the output and
    // the exit code, while with running it treats the run as timed out and ends the tree, as the
    // second half of the test shows.
    const HiddenProcessResult result = run->finish(StartedHiddenRun::Exit::exited, PollClock::system());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutText, "out");
    EXPECT_EQ(result.stderrText, "err");
    EXPECT_FALSE(result.timedOut);

    // Not ready while the child runs; finishing after a time-out kills it.
    TempFolder pids;
    const std::string pidFile = pids.file("tree.pids");
    auto hung = startHiddenRun(test::testChildPath(), { "tree", pidFile, "60000", "60000" });
    ASSERT_NE(hung, nullptr);
    // Waiting for both ids makes sure that the child is up before the probes below, and that the
    // kill in finish meets the grandchild too.
    const auto tree = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(tree.size(), 2u);
#if defined(_WIN32)
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(hung->exitWaitPrimitive()), 0), WAIT_TIMEOUT);
#else
    // A time-out of 0 makes this a probe that returns at once. The answer 0 means that no
    // descriptor is ready, so the child is still running.
    pollfd running { static_cast<int>(hung->exitWaitPrimitive()), POLLIN, 0 };
    EXPECT_EQ(::poll(&running, 1, 0), 0);
#endif
    EXPECT_EQ(hung->checkExit(), StartedHiddenRun::Exit::running);
    const HiddenProcessResult killed = hung->finish(StartedHiddenRun::Exit::running, PollClock::system());
    EXPECT_TRUE(killed.timedOut);
    EXPECT_TRUE(test::waitUntilGone(tree[0]));
    EXPECT_TRUE(test::waitUntilGone(tree[1]));
    for (const auto pid : tree) {
        test::killProcessById(pid);
    }
}

// The handler in the test captures nothing, so what it is told is kept at namespace scope. The
// pointer is stored without copying the text, and the test compares the contents, not the address.
const char *lastViolation = nullptr;
int violations = 0;

TEST(BlockingRuns, AskTheInjectedCheckBeforeBlocking)
{
    setBlockingViolationHandler([](const char *operation) {
        lastViolation = operation;
        ++violations;
    });
    // From here on the check answers that this thread may not block. Each blocking run must then
    // report exactly one violation under its own name, which takes the count to 1 and then to 2.
    setMayBlockCheck([] { return false; });
    (void)runHiddenWindows(test::testChildPath(), { "exit", "0" }, 20s);
    EXPECT_EQ(violations, 1);
    EXPECT_STREQ(lastViolation, "runHiddenWindows");
    (void)runProcessOrdinary(test::testChildPath(), { "exit", "0" }, false, 20s);
    EXPECT_EQ(violations, 2);
    EXPECT_STREQ(lastViolation, "runProcessOrdinary");
    // The split run is the non-blocking path and asks nothing.
    auto run = startHiddenRun(test::testChildPath(), { "exit", "0" });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(violations, 2);
    // pollUntil asks for the exit within 20 s and finish takes the answer. The check still says no
    // during both, and the count is compared again further down, so these two steps are also shown
    // to report nothing.
    run->finish(detail::pollUntil([&] { return run->checkExit(); }, 20s, PollClock::system()), PollClock::system());

    setMayBlockCheck([] { return true; });
    (void)runHiddenWindows(test::testChildPath(), { "exit", "0" }, 20s);
    EXPECT_EQ(violations, 2);
    // Both hooks are global to the process, so they are removed here; otherwise blocking runs in
    // later tests would still go through them.
    setMayBlockCheck(nullptr);
    setBlockingViolationHandler(nullptr);
}

#if !defined(_WIN32)
// The parent and state fields of /proc/<pid>/stat; empty once the process
// is gone entirely.
std::optional<std::pair<char, pid_t>> stateAndParent(pid_t pid)
{
    // For a process that no longer exists the file does not open, the text stays empty and the
    // search below finds nothing, which gives the empty answer.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold blanks and
    // parentheses, so the search is for the last one. In "42 (a) b) S 7" it finds the one after b;
    // skipping it and the blank leaves "S 7", read as state S and parent 7.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return std::pair(state, parent);
}

std::vector<pid_t> zombieChildrenOfThisProcess()
{
    std::vector<pid_t> zombies;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; the names made up of digits alone
        // are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process can end between the listing and this read. Its answer is then empty and it is
        // passed over, so the scan needs no lock or retry.
        const auto info = stateAndParent(std::stoi(name));
        if (info && info->first == 'Z' && info->second == ::getpid()) {
            zombies.push_back(std::stoi(name));
        }
    }
    return zombies;
}

// In the sh command the word after the script becomes $0, here the test child, and $! is the id of
// the backgrounded process, which echo leaves as the run's output. The redirection keeps that
// grandchild off the streams being captured. Both grandchildren sleep for 300 ms and then end by
// themselves.
TEST(Orphans, BackgroundedAndDetachedGrandchildrenLeaveNoZombieBehind)
{
    // A command that backgrounds a grandchild and exits at once, and a
    // detached start (double fork): both grandchildren lose their parent
    // while they run. Once they end, none may stay a zombie of this process.
    const auto backgrounded = runHiddenWindows(
        "/bin/sh", { "-c", "\"$0\" sleep 300 >/dev/null 2>&1 & echo $!", test::testChildPath() }, 20s);
    ASSERT_TRUE(backgrounded.has_value());
    ASSERT_EQ(backgrounded->exitCode, 0);
    const pid_t grandchild = std::stoi(backgrounded->stdoutText);
    const auto detached = static_cast<pid_t>(startDetachedHiddenWindows(test::testChildPath(), { "sleep", "300" }));

    for (const pid_t pid : { grandchild, detached }) {
        // Ended, whether reaped by now or still a zombie.
        EXPECT_TRUE(test::waitUntilGone(static_cast<std::uint32_t>(pid), 10s)) << pid;
        // Reaping may lag behind the exit, so an ended child gets up to 3 s. The loop stops early
        // once the process is gone or has another parent; an orphan adopted elsewhere is not this
        // process's to reap, and just a zombie under this parent fails the check.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        std::optional<std::pair<char, pid_t>> info;
        while (
            (info = stateAndParent(pid)) && info->second == ::getpid() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_FALSE(info && info->first == 'Z' && info->second == ::getpid()) << pid << " is a zombie of this process";
    }
    EXPECT_TRUE(zombieChildrenOfThisProcess().empty());
    test::killProcessById(static_cast<std::uint32_t>(grandchild));
    test::killProcessById(static_cast<std::uint32_t>(detached));
}
#endif

#if defined(_WIN32)
TEST(OrdinaryRun, InheritsOnlyItsOwnStreamsLikeTheHiddenRun)
{
    // An inheritable pipe elsewhere in the application: a child that got it
    // could write into it (or keep it open and hang its reader).
    for (const bool hidden : { true, false }) {
        // The TRUE makes both pipe ends inheritable, so a child started with plain handle
        // inheritance would receive them. The runs under test must pass on nothing but their own
        // streams.
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
        // An inherited handle keeps its numeric value in the child, so passing the number is
        // enough for the child to try writing to it.
        const std::string value = std::to_string(reinterpret_cast<std::intptr_t>(writeEnd));
        int exitCode = -1;
        if (hidden) {
            const auto result = runHiddenWindows(test::testChildPath(), { "write-handle", value }, 20s);
            ASSERT_TRUE(result.has_value());
            exitCode = result->exitCode;
        } else {
            exitCode = runProcessOrdinary(test::testChildPath(), { "write-handle", value }, false, 20s).exitCode;
        }
        // The write end must be closed before the read. While a writer exists, reading an empty
        // pipe blocks; with none left the read fails at once, which is the expected outcome.
        CloseHandle(writeEnd);
        char buffer[8] = {};
        DWORD got = 0;
        const BOOL read = ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr);
        CloseHandle(readEnd);
        // The value may name some other handle of the child; only the pipe
        // itself tells whether it was inherited.
        EXPECT_FALSE(read && got > 0) << (hidden ? "hidden" : "ordinary") << " run inherited the pipe";
        // A time-out gives -1 and exit codes with the high bit set come back negative, so this
        // asks that the child came to an ordinary end, whatever its write attempt returned.
        EXPECT_GE(exitCode, 0);
    }
}
#endif

TEST(LocalPeer, SameUserAtTheOtherEndAndNothingElse)
{
#if defined(_WIN32)
    // The process id in the name keeps two test runs at the same time from meeting on one pipe.
    const std::wstring name = L"\\\\.\\pipe\\quorvalis_native_test_" + std::to_wstring(test::currentPid());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 1000, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // The second argument names the end at the other side: whoever holds the client handle asks
    // about the server, and the other way round. Both ends belong to this process, so both answers
    // must be yes.
    EXPECT_TRUE(localPeerIsCurrentUser(reinterpret_cast<std::intptr_t>(client), PeerEnd::server));
    EXPECT_TRUE(localPeerIsCurrentUser(reinterpret_cast<std::intptr_t>(server), PeerEnd::client));
    TempFolder folder;
    HANDLE file = CreateFileW(std::filesystem::path(folder.file("plain")).wstring().c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A plain file has no process at its other end, so the answer must be no, even though the
    // handle is valid and the file belongs to the same user.
    EXPECT_FALSE(localPeerIsCurrentUser(reinterpret_cast<std::intptr_t>(file), PeerEnd::server));
    CloseHandle(file);
    CloseHandle(client);
    CloseHandle(server);
    EXPECT_FALSE(localPeerIsCurrentUser(0, PeerEnd::server));
    EXPECT_FALSE(localPeerIsCurrentUser(-1, PeerEnd::server));
#else
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(localPeerIsCurrentUser(pair[0], PeerEnd::server));
    EXPECT_TRUE(localPeerIsCurrentUser(pair[1], PeerEnd::client));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe is not a socket and has no peer credentials to ask for, so the answer is no although
    // both ends are in this process.
    EXPECT_FALSE(localPeerIsCurrentUser(pipeEnds[0], PeerEnd::server));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_FALSE(localPeerIsCurrentUser(-1, PeerEnd::server));
#endif
}

// Copies of the test child under names no other run uses, so that the sweep
// cannot reach anyone else's processes.
TEST(KillByImageName, KillsEveryMatchInAnyCaseAndSparesAForeignProcess)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    const std::string tag = std::to_string(test::currentPid());
    const std::string targetName = "Qv Kill Target " + tag + ".exe";
    const fs::path target = folder.path() / targetName;
    // The foreign name is the target's name with ".bak" added, so a match by prefix or by
    // substring would wrongly reach it.
    const fs::path foreign = folder.path() / ("Qv Kill Target " + tag + ".exe.bak");
    for (const auto &copy : { target, foreign }) {
        fs::copy_file(test::testChildPath(), copy);
        fs::permissions(copy, fs::perms::owner_all);
    }
    TestProcess first(target.string(), { "sleep", "60000" });
    TestProcess second(target.string(), { "sleep", "60000" });
    TestProcess bystander(foreign.string(), { "sleep", "60000" });

    // The image names are visible once exec has happened.
    const auto visible = [&] {
        // The snapshot may be empty when the table cannot be read, hence the test of the
        // pointer-like value first. The two targets must show their final names, while for the
        // bystander being listed is enough.
        const auto table = snapshotProcesses();
        return table && table->count(first.pid()) && table->at(first.pid()) == targetName && table->count(second.pid())
            && table->at(second.pid()) == targetName && table->count(bystander.pid());
    };
    // Polls for at most 500 times 10 ms, about 5 s. The ASSERT after it takes one last look, so a
    // timeout fails here and not later in the kill count.
    for (int i = 0; i < 500 && !visible(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(visible());

    std::string shouted = targetName;
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char may hold. The shouted name differs from the real one in case alone, so the two
    // kills below need a comparison that ignores case.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(killProcessesByImageName(shouted, [] { return snapshotProcesses(); }), 2);
    EXPECT_TRUE(first.waitForExit(10s).has_value());
    EXPECT_TRUE(second.waitForExit(10s).has_value());
    EXPECT_FALSE(bystander.waitForExit(300ms).has_value());
    EXPECT_TRUE(test::isProcessAlive(bystander.pid()));
}

TEST(KillByImageName, FailedKillsSpareNoOtherAndAnUnreadableTableFallsBack)
{
    const std::uint32_t self = test::currentPid();
    // Ids 11, 12 and 13 match when case is ignored. 14 lacks the extension, 15 has more text after
    // it, and the last entry has a matching name but is this very process, which must be spared.
    const std::map<std::uint32_t, std::string> table { { 11, "quorvalis coach.exe" }, { 12, "QUORVALIS COACH.EXE" },
        { 13, "Quorvalis Coach.exe" }, { 14, "Quorvalis Coach" }, { 15, "Quorvalis Coach.exe.old" },
        { self, "Quorvalis Coach.exe" } };
    std::vector<std::uint32_t> asked;
    int fallbacks = 0;
    // Stands in for the real kill: 11 throws, 12 answers false and 13 succeeds. Neither failure
    // may stop the sweep, so all three are asked in order of id and the count is 1.
    const auto kill = [&](std::uint32_t pid) {
        asked.push_back(pid);
        if (pid == 11) {
            throw std::runtime_error("access denied");
        }
        return pid != 12;
    };
    EXPECT_EQ(killProcessesByImageName(
                  kCoachImageName, [&] { return table; }, kill, [&] { ++fallbacks; }),
        1);
    EXPECT_EQ(asked, (std::vector<std::uint32_t> { 11, 12, 13 }));
    // The fallback is for a table that cannot be read. Kills that fail on a readable table do not
    // call for it.
    EXPECT_EQ(fallbacks, 0);

    asked.clear();
    EXPECT_EQ(killProcessesByImageName(
                  kCoachImageName, [] { return std::optional<std::map<std::uint32_t, std::string>>(); }, kill,
                  [&] { ++fallbacks; }),
        0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(fallbacks, 1);
}

TEST(KillOnCloseJob, CloseKillsChildAndGrandchild)
{
    TempFolder pids;
    const std::string pidFile = pids.file("tree.pids");
    // With "go" the child holds back its grandchild until the ".go" file appears, which gives the
    // test time to assign the child first.
    TestProcess child(test::testChildPath(), { "tree", pidFile, "60000", "60000", "go" });
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value()) << created.result.toString();
    const JobResult assigned = created.job->assign(child.pid());
    ASSERT_TRUE(assigned.ok) << assigned.toString();
    EXPECT_EQ(assigned.toString(), "assigned");
    // The order matters: a process started by a member joins the job at birth, while one started
    // before the assignment would stay outside it on Windows and survive the close.
    touch(pidFile + ".go");
    const auto tree = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(tree.size(), 2u);

    created.job->close();
    EXPECT_TRUE(child.waitForExit(10s).has_value());
    EXPECT_TRUE(test::waitUntilGone(tree[1]));
    EXPECT_FALSE(created.job->isOpen());
    test::killProcessById(tree[1]);
}

TEST(KillOnCloseJob, DestructorClosesAndTerminateKillsNow)
{
    TestProcess first(test::testChildPath(), { "sleep", "60000" });
    TestProcess second(test::testChildPath(), { "sleep", "60000" });
    {
        auto created = KillOnCloseJob::create();
        ASSERT_TRUE(created.job.has_value());
        ASSERT_TRUE(created.job->assign(first.pid()).ok);
        EXPECT_TRUE(created.job->terminate().ok);
        EXPECT_TRUE(first.waitForExit(10s).has_value());
        // The same job takes a second process after terminate, which shows that terminate ends the
        // members but leaves the job open. Leaving the block then destroys the job without an
        // explicit close, and that has to end the second process.
        ASSERT_TRUE(created.job->assign(second.pid()).ok);
    }
    EXPECT_TRUE(second.waitForExit(10s).has_value());
}

TEST(KillOnCloseJob, ClosedJobRefusesAndClosingTwiceDoesNothing)
{
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value());
    created.job->close();
    created.job->close();
    const JobResult terminated = created.job->terminate();
    EXPECT_FALSE(terminated.ok);
    EXPECT_EQ(terminated.failure, JobFailure::closed);
    EXPECT_EQ(terminated.toString(), "job already closed");
    // Using this process's own id is possible because a closed job must refuse before it does
    // anything to the process.
    EXPECT_EQ(created.job->assign(test::currentPid()).failure, JobFailure::closed);
}

TEST(KillOnCloseJob, ProcessThatExitedBeforeAssignment)
{
    TestProcess child(test::testChildPath(), { "exit", "0" });
    // Waiting for the exit first fixes the order. Without it the assignment might reach the child
    // while it still runs, and succeed.
    ASSERT_TRUE(child.waitForExit(10s).has_value());
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value());
    const JobResult result = created.job->assign(child.pid());
    EXPECT_EQ(result.failure, JobFailure::exitedBeforeAssignment) << result.toString();
}

TEST(KillOnCloseJob, ProcessThatCannotLeaveItsGroupOrJob)
{
#if defined(_WIN32)
    TestProcess child(test::testChildPath(), { "sleep", "60000" });
    auto outer = KillOnCloseJob::create();
    auto inner = KillOnCloseJob::create();
    ASSERT_TRUE(outer.job.has_value() && inner.job.has_value());
    // The child enters the outer job first, so the second assignment asks for nesting. Where the
    // system allows that, the refusal cannot be provoked and the test is skipped.
    ASSERT_TRUE(outer.job->assign(child.pid()).ok);
    const JobResult nested = inner.job->assign(child.pid());
    if (nested.ok) {
        GTEST_SKIP() << "this system nests jobs (Windows 8 and later, Wine 8), so a refused nesting cannot be shown";
    }
    EXPECT_EQ(nested.failure, JobFailure::cannotNest) << nested.toString();
    EXPECT_EQ(nested.win32Error, 5);
#else
    // A child that shares this process's group after exec cannot be given a
    // group of its own, and killing the shared one would kill the application.
    // posix_spawn returns once the child has run exec.
    TestProcess child(test::testChildPath(), { "sleep", "60000" }, false);
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value());
    const JobResult result = created.job->assign(child.pid());
    EXPECT_EQ(result.failure, JobFailure::cannotNest) << result.toString();
    // Closing a job whose only assignment was refused must not touch that process, since it was
    // never taken in.
    created.job->close();
    EXPECT_TRUE(test::isProcessAlive(child.pid()));
#endif
}

TEST(KillOnCloseJob, DetachLetsItsProcessesLive)
{
    TestProcess child(test::testChildPath(), { "sleep", "60000" });
    {
        auto created = KillOnCloseJob::create();
        ASSERT_TRUE(created.job.has_value());
        ASSERT_TRUE(created.job->assign(child.pid()).ok);
        // After detach the job counts as closed, so terminate is refused, and the destructor at
        // the end of the block has nothing left to kill. The child is checked outside the block
        // for that reason.
        created.job->detach();
        EXPECT_FALSE(created.job->isOpen());
        EXPECT_EQ(created.job->terminate().failure, JobFailure::closed);
    }
    EXPECT_FALSE(child.waitForExit(300ms).has_value());
    EXPECT_TRUE(test::isProcessAlive(child.pid()));
}

#if !defined(_WIN32)
// A recorded group is the application's while its leader runs as recorded,
// and after the leader is gone while its orphans are left; anything that
// differs from the record (another start, executable, session or boot) is
// not.
TEST(LeftoverProcessGroup, LeaderThenItsOrphanAreOursAndKilledTogether)
{
    TempFolder pids;
    const std::string pidFile = pids.file("tree.pids");
    TestProcess leader(test::testChildPath(), { "tree", pidFile, "60000", "60000", "go" });
    touch(pidFile + ".go");
    const auto tree = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(tree.size(), 2u);
    // The record is taken while the leader runs, because the leader's start time and executable
    // are read from the live process. No record is given for this process, nor for the grandchild,
    // which is in the group without leading it.
    const std::optional<ProcessGroupIdentity> recorded = readProcessGroupIdentity(leader.pid());
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->groupId, std::int64_t(leader.pid()));
    EXPECT_FALSE(readProcessGroupIdentity(test::currentPid()).has_value());
    EXPECT_FALSE(readProcessGroupIdentity(tree[1]).has_value());

    // Copies the true record, lets the caller alter one field and classifies the result, so each
    // expectation below shows the effect of that field alone.
    const auto with = [&](auto change) {
        ProcessGroupIdentity altered = *recorded;
        change(altered);
        return classifyLeftoverGroup(altered);
    };
    EXPECT_EQ(classifyLeftoverGroup(*recorded), LeftoverGroup::ours);
    EXPECT_EQ(with([](ProcessGroupIdentity &g) { ++g.startTime; }), LeftoverGroup::foreign);
    EXPECT_EQ(with([](ProcessGroupIdentity &g) { g.executable += "-other"; }), LeftoverGroup::foreign);
    // No process outlives a restart of the system, so a record from another boot is answered with
    // gone and not with foreign, whatever now holds the id.
    EXPECT_EQ(with([](ProcessGroupIdentity &g) { g.bootId = "another-boot"; }), LeftoverGroup::gone);

    // The leader dies as a hard-killed run's coach does; its child lives on
    // in the group.
    leader.kill();
    ASSERT_TRUE(test::isProcessAlive(tree[1]));
    EXPECT_EQ(liveGroupMembers(recorded->groupId), 1);
    EXPECT_EQ(classifyLeftoverGroup(*recorded), LeftoverGroup::ours);
    // With the leader gone there is no executable left to compare, so the orphan's session has to
    // match. The start time still counts: moved far ahead, it would make the orphan older than its
    // own leader.
    EXPECT_EQ(with([](ProcessGroupIdentity &g) { ++g.sessionId; }), LeftoverGroup::foreign);
    EXPECT_EQ(with([](ProcessGroupIdentity &g) { g.startTime += 1'000'000'000; }), LeftoverGroup::foreign);

    // The answer is the state found before the kill, so success reads as ours. Classifying the
    // same record again afterwards gives gone.
    EXPECT_EQ(killLeftoverGroup(*recorded), LeftoverGroup::ours);
    EXPECT_TRUE(test::waitUntilGone(tree[1]));
    EXPECT_EQ(liveGroupMembers(recorded->groupId), 0);
    EXPECT_EQ(classifyLeftoverGroup(*recorded), LeftoverGroup::gone);
    test::killProcessById(tree[1]);
}
#endif

TEST(JobResult, TextForms)
{
    EXPECT_EQ(toString(JobFailure::cannotNest), "JobFailure.cannotNest");
    // The text is made of the failure's description, the error code if there is one, and the
    // detail. Here the code is absent, so it leaves no gap or placeholder.
    EXPECT_EQ(JobResult::fail(JobFailure::exception, std::nullopt, "boom").toString(), "unexpected error, boom");
#if defined(_WIN32)
    EXPECT_EQ(JobResult::fail(JobFailure::openProcessFailed, 5).toString(), "OpenProcess failed, win32 error 5");
#else
    EXPECT_EQ(JobResult::fail(JobFailure::openProcessFailed, 5).toString(), "OpenProcess failed, errno 5");
#endif
}

TEST(DetachedStart, ChildSurvivesItsParent)
{
    TempFolder pids;
    const std::string pidFile = pids.file("detach.pids");
    TestProcess parent(test::testChildPath(), { "detach", pidFile });
#if defined(_WIN32)
    const auto numbers = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(numbers.size(), 2u);
    parent.kill();
#else
    // Killing the parent's whole process group through a job leaves the
    // detached child alone: it runs in a session of its own.
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value());
    ASSERT_TRUE(created.job->assign(parent.pid()).ok);
    const auto numbers = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(numbers.size(), 2u);
    // Asked before the close below, while the parent is still there to be compared. The second
    // number in the file is the detached child, and having a session and a group of its own is
    // what keeps it out of the job's reach.
    EXPECT_NE(::getsid(static_cast<pid_t>(numbers[1])), ::getsid(static_cast<pid_t>(parent.pid())));
    EXPECT_NE(::getpgid(static_cast<pid_t>(numbers[1])), static_cast<pid_t>(parent.pid()));
    created.job->close();
#endif
    EXPECT_TRUE(parent.waitForExit(10s).has_value());
    // The expected answer is false: after 300 ms the child must still not be gone. The pause gives
    // a kill that wrongly reached it time to take effect.
    EXPECT_FALSE(test::waitUntilGone(numbers[1], 300ms));
    EXPECT_TRUE(test::isProcessAlive(numbers[1]));
    test::killProcessById(numbers[1]);
    EXPECT_TRUE(test::waitUntilGone(numbers[1]));
}

TEST(DetachedStart, MissingExecutableThrows)
{
    TempFolder folder;
    // Although the started process is cut loose from its parent, a failure to run the program must
    // still come back to the caller as an exception and not be lost in the detached process.
    EXPECT_THROW(startDetachedHiddenWindows(folder.file("missing.exe"), {}), ProcessException);
}

#if defined(_WIN32)
// A job handle that may not change the job's limits, so that lifting them
// fails while the job itself stays usable.
std::intptr_t handleWithoutSetAttributes(std::intptr_t job)
{
    // The options argument is 0, so the duplicate gets exactly the listed rights and not those of
    // the source handle; the right to set attributes is the one left out. The caller owns the new
    // handle, and 0 means that there is none.
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(job), GetCurrentProcess(), &duplicate,
            JOB_OBJECT_QUERY | JOB_OBJECT_TERMINATE | JOB_OBJECT_ASSIGN_PROCESS, FALSE, 0)) {
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(duplicate);
}

// A client of the user-only pipe: connects, checks the server, sends bytes
// and reads until the server closes or limit passes. Answers what it read,
// or empty when the server did not close in time.
std::optional<std::string> talkToPipe(
    const std::wstring &name, const std::string &sent, std::chrono::milliseconds limit)
{
    // Waits up to 5 s for a free instance of the pipe, which covers the moment between two clients
    // when the server is not yet listening again.
    if (!WaitNamedPipeW(name.c_str(), 5000)) {
        return std::nullopt;
    }
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    EXPECT_TRUE(localPeerIsCurrentUser(reinterpret_cast<std::intptr_t>(client), PeerEnd::server));
    DWORD written = 0;
    if (!sent.empty()) {
        WriteFile(client, sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr);
    }
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        DWORD available = 0;
        // Peeking does not block, so the loop can keep watching its deadline; a plain read would
        // hang on a silent server. When the server has closed its end the peek fails, and that is
        // the normal way out for a client that got no answer.
        if (!PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr)) {
            CloseHandle(client);
            return received; // the server closed its end
        }
        if (available > 0) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            if (ReadFile(client, chunk.data(), available, &got, nullptr)) {
                received.append(chunk.data(), got);
            }
            if (received.find('\n') != std::string::npos) {
                CloseHandle(client); // as the real client does once answered
                return received;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(client);
            // An empty optional means that the server was still connected at the limit. It differs
            // from an empty string, which means that the server closed without a reply.
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
}

TEST(UserPipeServer, ServesWholeLinesAndClosesSilentOrOversizedClients)
{
    const std::string name = "\\\\.\\pipe\\quorvalis_handover_test_" + std::to_string(test::currentPid());
    std::vector<std::string> lines;
    UserPipeServer::Options options;
    options.name = name;
    // The valid line used below has 33 characters and fits under the cap, while the run of 100
    // characters exceeds it without containing a newline.
    options.maxLineBytes = 64;
    options.lineLimit = 300ms;
    options.onLine = [&lines](const std::string &line) {
        lines.push_back(line);
        return std::string("ok\n");
    };
    std::string failure;
    auto server = UserPipeServer::start(options, failure);
    ASSERT_NE(server, nullptr) << failure;
    const std::wstring wideName = toWide(name);

    EXPECT_EQ(talkToPipe(wideName, "quorvalis://auth/callback?state=w\n", 5s), std::optional<std::string>("ok\n"));
    // A partial line and nothing at all are closed at the line limit, well
    // before the client's own; a line over the cap at once. None is answered.
    for (const std::string &sent : { std::string("quorvalis://auth/cal"), std::string() }) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(talkToPipe(wideName, sent, 5s), std::optional<std::string>("")) << sent;
        // The lower bound shows that the server waited for the rest of the line and did not close
        // at once. It is set a little under the 300 ms limit to leave room for timer steps.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms) << sent;
    }
    EXPECT_EQ(talkToPipe(wideName, std::string(100, 'x'), 5s), std::optional<std::string>(""));
    // Still serving.
    EXPECT_EQ(talkToPipe(wideName, "second\n", 5s), std::optional<std::string>("ok\n"));
    // The callback returns the reply, so a client that has read "ok" knows its line is already
    // stored. The lines arrive without their newline, and the partial, empty and oversized inputs
    // left no entry.
    EXPECT_EQ(lines, (std::vector<std::string> { "quorvalis://auth/callback?state=w", "second" }));

    // Another process's pipe under the name first: no start, so nobody
    // shares the name with it.
    std::string taken;
    auto second = UserPipeServer::start(options, taken);
    if (second && test::runningUnderWine()) {
        // Wine does not enforce FILE_FLAG_FIRST_PIPE_INSTANCE.
        second.reset();
    } else {
        EXPECT_EQ(second, nullptr);
        EXPECT_FALSE(taken.empty());
    }
    // Once the first server is gone its name is free, so a new start under the same options has to
    // succeed.
    server.reset();
    auto again = UserPipeServer::start(options, failure);
    EXPECT_NE(again, nullptr) << failure;
}

TEST(KillOnCloseJob, FailedDetachKeepsTheJobUntilExitInsteadOfClosingOnDestruction)
{
    TestProcess survivor(test::testChildPath(), { "sleep", "60000" });
    TestProcess victim(test::testChildPath(), { "sleep", "60000" });
    {
        auto original = KillOnCloseJob::create();
        ASSERT_TRUE(original.job.has_value());
        ASSERT_TRUE(original.job->assign(survivor.pid()).ok);
        // The adopted handle refers to the same job but may not change its limits, so a later
        // detach through it cannot lift kill-on-close.
        auto kept = KillOnCloseJob::adopt(handleWithoutSetAttributes(original.job->nativeHandle()));
        ASSERT_TRUE(kept.has_value());
        // The adopted handle is now the last one.
        original.job->detach();
        ASSERT_FALSE(original.job->isOpen());
        kept->detach();
        // A job that is still open after detach is the sign that lifting the limit failed. If it
        // has closed, the case under test did not occur and there is nothing to check.
        if (!kept->isOpen()) {
            GTEST_SKIP() << "this system lifted the limit through a handle without JOB_OBJECT_SET_ATTRIBUTES";
        }
    }
    // Destroying the job after its failed detach must not kill its process.
    EXPECT_FALSE(survivor.waitForExit(300ms).has_value());

    auto original = KillOnCloseJob::create();
    ASSERT_TRUE(original.job.has_value());
    ASSERT_TRUE(original.job->assign(victim.pid()).ok);
    auto kept = KillOnCloseJob::adopt(handleWithoutSetAttributes(original.job->nativeHandle()));
    ASSERT_TRUE(kept.has_value());
    original.job->close();
    // Kill-on-close acts when the last handle to the job is closed, so closing the original leaves
    // the process running as long as the adopted one is open.
    EXPECT_FALSE(victim.waitForExit(200ms).has_value()) << "the adopted handle still holds the job";
    kept->detach();
    ASSERT_TRUE(kept->isOpen());
    // An explicit close after the failed detach still kills.
    kept->close();
    EXPECT_TRUE(victim.waitForExit(10s).has_value());
}

TEST(DetachedStart, InsideAJobThatForbidsBreakawayTheChildJoinsThatJob)
{
    TempFolder pids;
    const std::string pidFile = pids.file("detach.pids");
    // The "go" argument holds the child back until it is in the job, so its detached start is
    // certain to be made from inside.
    TestProcess inJob(test::testChildPath(), { "detach", pidFile, "go" });
    auto created = KillOnCloseJob::create();
    ASSERT_TRUE(created.job.has_value());
    ASSERT_TRUE(created.job->assign(inJob.pid()).ok);
    touch(pidFile + ".go");
    const auto numbers = test::waitForNumbers(pidFile, 2);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_TRUE(test::isProcessAlive(numbers[1]));
    created.job->close();
    EXPECT_TRUE(inJob.waitForExit(10s).has_value());
    // The job allows no breakaway, so the second attempt put the sleeper in it.
    EXPECT_TRUE(test::waitUntilGone(numbers[1]));
    test::killProcessById(numbers[1]);
}

TEST(ProcessTimes, CpuTimeOfThisProcessIsReadable)
{
    using windows_detail::WinKernel32;
    const WinKernel32 *kernel32 = WinKernel32::instance();
    ASSERT_NE(kernel32, nullptr);
    // Burns processor time so that there is something to measure, as Windows counts it in coarse
    // steps and a short run may read as 0. The volatile variable keeps the loop from being
    // optimized away.
    volatile double sink = 0;
    for (int i = 0; i < 20'000'000; ++i) {
        sink = sink + i * 0.5;
    }
    const auto own = windows_detail::readProcessTimes(*kernel32, kernel32->getCurrentProcess());
    ASSERT_TRUE(own.has_value());
    EXPECT_GT(own->count(), 0);
    // The reader can work in a buffer supplied by the caller, which then stays the caller's: it is
    // used for two calls here and freed once at the end. The second call shows that a null process
    // handle gives an empty answer even with a valid buffer.
    void *scratch = nativeAllocZeroed(32);
    EXPECT_TRUE(windows_detail::readProcessTimes(*kernel32, kernel32->getCurrentProcess(), scratch).has_value());
    EXPECT_EQ(windows_detail::readProcessTimes(*kernel32, nullptr, scratch), std::nullopt);
    nativeFree(scratch);
    EXPECT_NE(kernel32->k32GetProcessMemoryInfo, nullptr);
}
#endif

} // namespace
} // namespace quorvalis::native
