#pragma once

#include "native/poll_clock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvalis::native::test {

// Virtual time: sleepFor moves now() by exactly the asked duration and
// returns at once, after running onSleep (which may wait for real events).
class ManualPollClock final : public PollClock
{
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }
    void sleepFor(std::chrono::milliseconds duration) override;

    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    }
    int sleeps() const { return m_sleeps; }

    std::function<void()> onSleep;

private:
    std::chrono::steady_clock::time_point m_start { std::chrono::hours(1000) };
    std::chrono::steady_clock::time_point m_now { m_start };
    int m_sleeps = 0;
};

// A fresh folder under the system temporary folder, removed with everything
// in it when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string file(const std::string &name) const { return (m_path / name).string(); }
    std::vector<std::string> entries() const;

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::string name, const std::string &value);
    ~ScopedEnvironment();

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The child program beside the running test executable.
std::string testChildPath();
// The folder of the running test executable.
std::filesystem::path testBinaryFolder();

std::uint32_t currentPid();

// A child started by a test: by default its own process group on Linux, so
// that a job can take it. Ended by its id when the object goes.
class TestProcess
{
public:
    TestProcess(const std::string &executable, const std::vector<std::string> &arguments, bool ownGroup = true);
    ~TestProcess();
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    std::uint32_t pid() const { return m_pid; }
    // The exit code once the child has ended within limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    void kill();

private:
    std::uint32_t m_pid = 0;
    std::intptr_t m_handle = 0;
    bool m_reaped = false;
};

// The whitespace-separated numbers of a file the child writes once ready;
// empty when it has not appeared within limit.
std::vector<std::uint32_t> waitForNumbers(
    const std::string &path, std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

bool isProcessAlive(std::uint32_t pid);
// Polls until the process is gone (a zombie counts as gone).
bool waitUntilGone(std::uint32_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Ends a process that the test did not start directly (a grandchild, a
// detached child), by its id.
void killProcessById(std::uint32_t pid);

// Wine answers for Windows here; some behaviours differ from Windows itself.
bool runningUnderWine();

} // namespace quorvalis::native::test
