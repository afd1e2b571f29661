#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalis::native {

struct ProcessEntry
{
    // The executable's file name, such as "dota2.exe". On Linux the basename
    // of /proc/<pid>/exe (never comm, which is cut at 15 bytes).
    std::string name;
    std::uint32_t parentPid = 0;
    std::uint32_t pid = 0;
    std::uint32_t threads = 0;
};

using ProcessList = std::shared_ptr<const std::vector<ProcessEntry>>;

// Whether two executable names are the same without regard to ASCII case, as
// Windows compares image names.
bool sameImageName(std::string_view a, std::string_view b);

// A fresh read of the process list (Toolhelp snapshot, or /proc); empty when
// it cannot be read.
std::optional<std::vector<ProcessEntry>> walkProcessTable();

// The last process list, kept for a few seconds so that frequent questions
// cost one walk. A failed walk keeps the earlier list.
class ProcessTableCache
{
public:
    using Walk = std::function<std::optional<std::vector<ProcessEntry>>()>;
    // Monotonic time in whole milliseconds.
    using Stopwatch = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds kDefaultMaxAge { 5000 };

    explicit ProcessTableCache(Walk walk = walkProcessTable, Stopwatch stopwatch = {});

    // The process-wide cache used by the free functions below.
    static ProcessTableCache &instance();

    // The cached list when it is younger than maxAge, otherwise a new walk;
    // maxAge zero always walks.
    ProcessList get(std::chrono::milliseconds maxAge = kDefaultMaxAge);

    std::optional<bool> isProcessRunning(std::string_view imageName, std::chrono::milliseconds maxAge);
    ProcessList snapshotProcessEntries();
    std::optional<std::map<std::uint32_t, std::string>> snapshotProcesses();
    std::optional<bool> isPidAlive(std::uint32_t pid);

private:
    ProcessList walk();

    Walk m_walk;
    Stopwatch m_stopwatch;
    std::mutex m_mutex;
    ProcessList m_cached;
    std::chrono::milliseconds m_walkedAt { 0 };
};

// Whether a process of that executable name runs, without regard to case;
// empty when the list cannot be read.
std::optional<bool> isProcessRunning(
    std::string_view imageName, std::chrono::milliseconds maxAge = ProcessTableCache::kDefaultMaxAge);
ProcessList snapshotProcessEntries();
std::optional<std::map<std::uint32_t, std::string>> snapshotProcesses();
std::optional<bool> isPidAlive(std::uint32_t pid);

} // namespace quorvalis::native
