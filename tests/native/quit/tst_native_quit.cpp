// The quit sequence in virtual time, the hard exit of a real process, and the
// relaunch helper's command.
#include "native/console_text.h"
#include "native/hidden_process.h"
#include "native/quit_sequence.h"
#include "native/relaunch.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace quorvalis::native {
namespace {

using namespace std::chrono_literals;
using test::ManualPollClock;

// Stands for work that has already finished. The shared state lives on in the returned future
// after the promise is gone.
std::shared_future<void> done()
{
    std::promise<void> promise;
    promise.set_value();
    return promise.get_future().share();
}

// A step whose work never completes; the promise outlives the sequence.
struct Hung
{
    // If the promise were destroyed early, the future would become ready with a broken-promise
    // error, and the step would count as failed instead of hung.
    std::shared_ptr<std::promise<void>> promise = std::make_shared<std::promise<void>>();
    // Built from the member above, so the order of these two declarations matters.
    std::shared_future<void> future = promise->get_future().share();
};

// Notes what a sequence does, in order. The functions it hands out capture this object's address,
// so it must outlive the sequence and must not be moved once they exist.
struct Recorder
{
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    std::vector<int> exitCodes;

    // The name is noted when the step starts, not when it ends, so a step that hangs or fails
    // later still appears in calls.
    QuitAction action(const std::string &name, std::shared_future<void> outcome)
    {
        return [this, name, outcome] {
            calls.push_back(name);
            return outcome;
        };
    }

    // Gives a set in which every step succeeds at once. There is no relaunch step and no budget is
    // set, so a test changes just the part it is about.
    QuitSequence::Collaborators collaborators()
    {
        QuitSequence::Collaborators c;
        c.stopCoach = action("stopCoach", done());
        c.unregisterHotkeys = action("unregisterHotkeys", done());
        c.hideWindow = action("hideWindow", done());
        c.flushLifecycleLog = action("flush", done());
        c.log = [this](const std::string &line) { lines.push_back(line); };
        // Only records the code. Unlike a real hard exit it returns, which lets run() come back to
        // the test.
        c.hardExit = [this](int code) {
            calls.push_back("hardExit");
            exitCodes.push_back(code);
        };
        return c;
    }
};

TEST(QuitSequence, RunsEveryStepInOrderAndExitsWithZero)
{
    Recorder recorder;
    auto c = recorder.collaborators();
    // The relaunch has to be arranged while the process is still whole, so this step is expected
    // ahead of all the stopping.
    c.scheduleRelaunch = recorder.action("scheduleRelaunch", done());
    ManualPollClock clock;
    QuitSequence(c, clock).run("[Update]");
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string> {
            "scheduleRelaunch", "stopCoach", "unregisterHotkeys", "hideWindow", "flush", "hardExit" }));
    // Steps that succeed write nothing, so a clean run has just its first and last line.
    EXPECT_EQ(recorder.lines,
        (std::vector<std::string> { "[Update] quit sequence start (relaunch: scheduled first)",
            "[Update] quit sequence done, ending process" }));
    EXPECT_EQ(recorder.exitCodes, std::vector<int> { 0 });
    // Futures that are ready cost no waiting, not even one poll.
    EXPECT_EQ(clock.elapsed(), 0ms);
}

TEST(QuitSequence, WithoutRelaunchNoLineNamesIt)
{
    Recorder recorder;
    ManualPollClock clock;
    QuitSequence(recorder.collaborators(), clock).run("[WindowClose]");
    // front() on an empty vector is undefined, so the test must stop here when nothing was logged.
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines.front(), "[WindowClose] quit sequence start (relaunch: none)");
    // Looks for the step's own label in every line, since a step that is absent must not be
    // reported as skipped or failed either.
    for (const auto &line : recorder.lines) {
        EXPECT_EQ(line.find("schedule relaunch"), std::string::npos) << line;
    }
}

// The budget goes into the sequence and the cost is what the clock must show afterwards. The test
// sets the budget for every row, 8000 ms included.
struct HungStepCase
{
    const char *name;
    std::chrono::milliseconds stopCoachBudget;
    std::chrono::milliseconds expectedCost;
};

class HungStopCoach : public ::testing::TestWithParam<HungStepCase>
{
};

TEST_P(HungStopCoach, CostsExactlyItsBudgetAndTheRestStillRuns)
{
    Recorder recorder;
    Hung hung;
    auto c = recorder.collaborators();
    // The call is still recorded, but its future does not become ready, so only the budget can end
    // the wait.
    c.stopCoach = recorder.action("stopCoach", hung.future);
    c.stopCoachBudget = GetParam().stopCoachBudget;
    ManualPollClock clock;
    QuitSequence(c, clock).run("[WindowClose]");
    // Virtual time makes an exact comparison possible. With 1234 ms a wait that runs on to the
    // next round 100 ms would show as 1300.
    EXPECT_EQ(clock.elapsed(), GetParam().expectedCost);
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string> { "stopCoach", "unregisterHotkeys", "hideWindow", "flush", "hardExit" }));
    // The start, the timeout and the end. The check must stop the test on failure because the
    // second line is read next.
    ASSERT_EQ(recorder.lines.size(), 3u);
    EXPECT_EQ(recorder.lines[1],
        "[WindowClose] stop coach timed out after " + std::to_string(GetParam().expectedCost.count())
            + " ms, continuing");
    EXPECT_EQ(recorder.exitCodes, std::vector<int> { 0 });
}

INSTANTIATE_TEST_SUITE_P(Budgets, HungStopCoach,
    ::testing::Values(HungStepCase { "defaultBudget", 8000ms, 8000ms },
        HungStepCase { "windowClose", 15000ms, 15000ms }, HungStepCase { "oddBudget", 1234ms, 1234ms }),
    [](const auto &info) { return std::string(info.param.name); });

// Three kinds of failure at once: a step that throws when called, one whose future holds an error,
// and a log that throws on every line. None of them may stop the later steps or change the exit
// code.
TEST(QuitSequence, FailingStepsAreLoggedAndSkipped)
{
    Recorder recorder;
    auto c = recorder.collaborators();
    c.unregisterHotkeys = [&]() -> std::shared_future<void> {
        // Recorded before the throw, otherwise the order check below could not see that the step
        // was tried.
        recorder.calls.push_back("unregisterHotkeys");
        throw std::runtime_error("hotkey service gone");
    };
    std::promise<void> failed;
    // The call itself succeeds here; the error comes out only when the sequence reads the future.
    failed.set_exception(std::make_exception_ptr(std::runtime_error("coach refused")));
    c.stopCoach = recorder.action("stopCoach", failed.get_future().share());
    c.log = [&](const std::string &line) {
        // The line is kept before the throw, so all four lines can be checked although each log
        // call failed.
        recorder.lines.push_back(line);
        throw std::runtime_error("log full");
    };
    ManualPollClock clock;
    QuitSequence(c, clock).run("[WindowClose]");
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string> { "stopCoach", "unregisterHotkeys", "hideWindow", "flush", "hardExit" }));
    EXPECT_EQ(recorder.lines,
        (std::vector<std::string> { "[WindowClose] quit sequence start (relaunch: none)",
            "[WindowClose] stop coach failed: coach refused, continuing",
            "[WindowClose] unregister hotkeys failed: hotkey service gone, continuing",
            "[WindowClose] quit sequence done, ending process" }));
    EXPECT_EQ(recorder.exitCodes, std::vector<int> { 0 });
}

TEST(QuitSequence, LifecycleLogThatNeverFlushesCostsTheStepBudgetSilently)
{
    Recorder recorder;
    Hung hung;
    auto c = recorder.collaborators();
    c.flushLifecycleLog = recorder.action("flush", hung.future);
    ManualPollClock clock;
    QuitSequence(c, clock).run("[WindowClose]");
    // This test sets no budget, so 2000 ms is the default for the flush step.
    EXPECT_EQ(clock.elapsed(), 2000ms);
    // Just the start and the end line: unlike the stop step, a flush that times out is not
    // reported.
    EXPECT_EQ(recorder.lines.size(), 2u);
    EXPECT_EQ(recorder.exitCodes, std::vector<int> { 0 });
}

// Runs in real time with a real child. The limit of 30 s is far above the child's 300 ms stop
// budget, so a slow machine does not fail the test.
TEST(QuitSequence, HardExitEndsARealProcessWithZeroDespiteHungWork)
{
    // The child's stop step never finishes, a step throws, its log flush
    // hangs and a thread never ends: it still exits with 0.
    const auto result = runProcessPreferHidden(test::testChildPath(), { "quit" }, false, 30s);
    EXPECT_EQ(result.exitCode, 0);
    // The lines are found in the captured output, so they must have left the process before the
    // hard exit cut it off.
    EXPECT_NE(result.stdoutText.find("[Test] stop coach timed out after 300 ms, continuing"), std::string::npos)
        << result.stdoutText;
    EXPECT_NE(result.stdoutText.find("[Test] unregister hotkeys failed: no hotkeys, continuing"), std::string::npos);
    EXPECT_NE(result.stdoutText.find("[Test] quit sequence done, ending process"), std::string::npos);
}

TEST(RelaunchCommand, PowerShellHelper)
{
    EXPECT_EQ(powerShellSingleQuote(R"(C:\Users\O'Brien\q.exe)"), R"('C:\Users\O''Brien\q.exe')");
    // The trailing backslash of the variable must not lead to a doubled one in the path.
    EXPECT_EQ(windowsPowerShellPath({ { "SystemRoot", R"(C:\Windows\)" } }),
        R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)");
    // Windows treats variable names without regard to case, and so does this lookup.
    EXPECT_EQ(windowsPowerShellPath({ { "SYSTEMROOT", R"(D:\Win)" } }),
        R"(D:\Win\System32\WindowsPowerShell\v1.0\powershell.exe)");
    // Without a usable SystemRoot, unset or empty, the bare name is left for the system to find.
    EXPECT_EQ(windowsPowerShellPath({}), "powershell.exe");
    EXPECT_EQ(windowsPowerShellPath({ { "SystemRoot", "" } }), "powershell.exe");

    const auto command = windowsRelaunchCommand({}, R"(C:\Program Files\Quorvalis\quorvalis.exe)", 4242);
    EXPECT_EQ(command.executable, "powershell.exe");
    // The wait ends when the pid is gone or after 60 seconds. SilentlyContinue covers a process
    // that has already exited, so the start still follows. The single quotes keep the space in the
    // path from splitting it.
    const std::string script = "Wait-Process -Id 4242 -Timeout 60 -ErrorAction SilentlyContinue; "
                               R"(Start-Process -FilePath 'C:\Program Files\Quorvalis\quorvalis.exe')";
    EXPECT_EQ(command.arguments,
        (std::vector<std::string> { "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", script }));
    // Only the script contains spaces, so it alone gets double quotes. Its single quotes mean
    // nothing to the command line and pass through.
    EXPECT_EQ(buildWindowsCommandLine(command.executable, command.arguments),
        "powershell.exe -NoProfile -NonInteractive -WindowStyle Hidden -Command \"" + script + "\"");
    // The text form puts a space after the executable even when no arguments follow.
    EXPECT_EQ(directRelaunchCommand("q.exe").toString(), "q.exe ");
}

TEST(RelaunchCommand, EveryQuoteThatEndsAPowerShellStringIsDoubledInTheScript)
{
    // PowerShell closes a single-quoted string at ' and at U+2018 to U+201B.
    // Left single, a folder such as O\u2019Brien would end the path early and
    // run the rest of the name as commands.
    const std::string prefix = "Wait-Process -Id 7 -Timeout 60 -ErrorAction SilentlyContinue; Start-Process -FilePath ";
    // In UTF-8 the four curly quotes are E2 80 98 to E2 80 9B, and the em dash, E2 80 94, differs
    // from them only in the third byte. The code must look at all three bytes, repeat them as a
    // unit, and not read past the end when the text stops after two. The row with four quotes in a
    // run yields eight.
    const struct
    {
        std::string path;
        std::string quoted;
    } cases[] = {
        { R"(C:\Users\O'Brien\q.exe)", R"('C:\Users\O''Brien\q.exe')" },
        { "C:\\Users\\O\u2018Brien\\q.exe", "'C:\\Users\\O\u2018\u2018Brien\\q.exe'" },
        { "C:\\Users\\O\u2019Brien\\q.exe", "'C:\\Users\\O\u2019\u2019Brien\\q.exe'" },
        { "C:\\Users\\O\u201aBrien\\q.exe", "'C:\\Users\\O\u201a\u201aBrien\\q.exe'" },
        { "C:\\Users\\O\u201bBrien\\q.exe", "'C:\\Users\\O\u201b\u201bBrien\\q.exe'" },
        // An attempt to break out stays one string once doubled.
        { "C:\\x\u2019; Remove-Item C:\\ -Recurse; \u2019\\q.exe",
            "'C:\\x\u2019\u2019; Remove-Item C:\\ -Recurse; \u2019\u2019\\q.exe'" },
        { "C:\\''\u2019'\\q.exe", "'C:\\''''\u2019\u2019''\\q.exe'" },
        // Neighbours that PowerShell does not read as quotes stay as they are:
        // the em dash, the double quotation marks, a cut-off sequence.
        { "C:\\a\u2014b\u201cc\u201d\\q.exe", "'C:\\a\u2014b\u201cc\u201d\\q.exe'" },
        { "C:\\q\xE2\x80", "'C:\\q\xE2\x80'" },
        { "", "''" },
    };
    // Each path is checked alone and at the end of the script for pid 7, so the script builder
    // cannot use a different quoting.
    for (const auto &c : cases) {
        EXPECT_EQ(powerShellSingleQuote(c.path), c.quoted) << c.path;
        EXPECT_EQ(windowsRelaunchScript(c.path, 7), prefix + c.quoted) << c.path;
    }
}

TEST(RelaunchCommand, LinuxHelperPassesPathAndPidAsParameters)
{
    const auto command = linuxRelaunchCommand("/opt/it's here/quorvalis", 77);
    EXPECT_EQ(command.executable, "/bin/sh");
    ASSERT_EQ(command.arguments.size(), 5u);
    EXPECT_EQ(command.arguments[0], "-c");
    // The path must not appear in the script text, where its apostrophe would open a shell string.
    EXPECT_EQ(command.arguments[1].find("it's"), std::string::npos);
    // With sh -c the argument after the script becomes $0, so the pid arrives as $1 and the path
    // as $2.
    EXPECT_EQ(command.arguments[3], "77");
    EXPECT_EQ(command.arguments[4], "/opt/it's here/quorvalis");
}

TEST(ScheduleRelaunch, FallsBackToADirectStartAndReportsEveryOutcome)
{
    std::vector<std::string> lines;
    const auto log = [&](const std::string &line) { lines.push_back(line); };
    std::vector<std::string> started;
    // Signals a failed start by throwing; the message must turn up in the log.
    const auto fails = [](const std::string &, const std::vector<std::string> &) -> std::uint32_t {
        throw std::runtime_error("CreateProcessW failed");
    };
    const auto works = [&](const std::string &exe, const std::vector<std::string> &) -> std::uint32_t {
        started.push_back(exe);
        return 99;
    };
    // Asks the same function for the helper's name, so the expected text holds on every platform.
    const std::string helper = relaunchCommand(currentEnvironment(), "/app/q", 12).executable;

    // The first function starts the helper and the second is the direct start. Had the second been
    // called here, its error would add a line.
    EXPECT_TRUE(scheduleRelaunchAfterExit(log, 12, "/app/q", { works, fails }));
    EXPECT_EQ(lines,
        (std::vector<std::string> { "[Relaunch] starting helper: relaunch \"/app/q\" after pid 12 exits "
                                    "(timeout 60s) via "
                + helper,
            "[Relaunch] helper started" }));
    EXPECT_EQ(started, std::vector<std::string> { helper });

    lines.clear();
    started.clear();
    // The result is true as long as either start worked. Here the executable itself is started,
    // not the helper.
    EXPECT_TRUE(scheduleRelaunchAfterExit(log, 12, "/app/q", { fails, works }));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(
        lines[1], "[Relaunch] helper failed to start: CreateProcessW failed \u2014 falling back to direct relaunch");
    EXPECT_EQ(lines[2], "[Relaunch] direct relaunch started (may hand off to this exiting instance)");
    EXPECT_EQ(started, std::vector<std::string> { "/app/q" });

    lines.clear();
    // With both starts failing the result is false. The log throws each time as well, yet all
    // three lines are attempted and no exception gets out.
    EXPECT_FALSE(scheduleRelaunchAfterExit(
        [&](const std::string &line) {
            lines.push_back(line);
            throw std::runtime_error("log broken");
        },
        12, "/app/q", { fails, fails }));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "[Relaunch] direct relaunch failed: CreateProcessW failed \u2014 exiting without relaunch");
}

TEST(ScheduleRelaunch, HelperStartsTheExecutableOnceTheOldProcessHasGone)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the helper is a PowerShell command, and Wine ships no PowerShell";
#else
    test::TempFolder folder;
    const std::string marker = folder.file("relaunched");
    // The space in the name checks that the path reaches the helper as one argument.
    const std::string script = folder.file("new instance.sh");
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho started > '" << marker << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The child sleeps for 700 ms and plays the old instance that the helper has to wait for.
    test::TestProcess old(test::testChildPath(), { "sleep", "700" });

    std::vector<std::string> lines;
    // No start functions are passed, so the real ones launch a real helper.
    ASSERT_TRUE(scheduleRelaunchAfterExit([&](const std::string &line) { lines.push_back(line); }, old.pid(), script));
    EXPECT_EQ(lines.back(), "[Relaunch] helper started");
    // Looks after 200 ms, which leaves about 500 ms before the old process ends. A helper that did
    // not wait would have written the marker by now.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "started while the old process still ran";

    // An exited child keeps its pid until its parent collects it, so the old process has to be
    // waited for before its pid can disappear.
    ASSERT_TRUE(old.waitForExit(10s).has_value());
    // Up to 1000 pauses of 10 ms give the helper about ten seconds to notice the exit and run the
    // script.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
#endif
}

} // namespace
} // namespace quorvalis::native
