#pragma once

// Resource figures of this process's descendants and of the process itself,
// for the performance monitor. Every call answers "none" instead of failing:
// the monitor samples for the whole session and must never take its caller
// down.

#include "native/process_table.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvalis::native {

// One descendant as one probe saw it. The optional figures are absent when
// the process could not be opened or read (gone, access denied).
struct ProcessInfoSample
{
    std::uint32_t pid = 0;
    std::uint32_t parentPid = 0;
    // The executable's file name as the process table reports it.
    std::string name;
    // Kernel plus user time.
    std::optional<std::chrono::microseconds> cpuTime;
    // Resident memory (Windows: the working set) in MB of 1,048,576 bytes.
    std::optional<double> rssMb;
    std::uint32_t threads = 0;
    // Open handles (Linux: file descriptors).
    std::optional<std::uint32_t> handles;
};

// The rows below root, breadth first, children in table order. A row that
// names itself as its parent is skipped, and a pid is taken once, so a table
// read while pids were being reused, with a parent cycle in it, still ends.
template<class Row, class PidOf, class ParentOf>
std::vector<Row> descendantsWhere(std::uint32_t root, const std::vector<Row> &rows, PidOf pidOf, ParentOf parentOf)
{
    std::map<std::uint32_t, std::vector<const Row *>> children;
    for (const Row &row : rows) {
        const std::uint32_t pid = pidOf(row);
        const std::uint32_t parent = parentOf(row);
        if (pid != parent) {
            children[parent].push_back(&row);
        }
    }
    std::vector<Row> result;
    std::set<std::uint32_t> visited { root };
    std::deque<std::uint32_t> queue { root };
    while (!queue.empty()) {
        const std::uint32_t pid = queue.front();
        queue.pop_front();
        const auto found = children.find(pid);
        if (found == children.end()) {
            continue;
        }
        for (const Row *child : found->second) {
            const std::uint32_t childPid = pidOf(*child);
            if (visited.insert(childPid).second) {
                result.push_back(*child);
                queue.push_back(childPid);
            }
        }
    }
    return result;
}

class ProcessProbe
{
public:
    struct Options
    {
        // Linux: where the proc file system is mounted; tests give a folder
        // of their own. Windows reads the system's tables and ignores it.
        std::string root = "/proc";
        // The process whose descendants are walked; this process by default.
        std::optional<std::uint32_t> selfPid;
        // How old the process table may be.
        std::chrono::milliseconds tableMaxAge = ProcessTableCache::kDefaultMaxAge;
    };

    ProcessProbe();
    explicit ProcessProbe(Options options);
    ~ProcessProbe();
    ProcessProbe(const ProcessProbe &) = delete;
    ProcessProbe &operator=(const ProcessProbe &) = delete;

    // Every descendant with its figures, or none when the process table
    // cannot be read.
    std::optional<std::vector<ProcessInfoSample>> snapshotDescendantProcesses() noexcept;

    // This process's CPU time, kernel plus user; none when it cannot be read.
    static std::optional<std::chrono::microseconds> processCpuTime() noexcept;

    // Logical processors in use by the system; 1 when unreadable.
    static int logicalProcessorCount() noexcept;

    static std::uint32_t currentProcessId() noexcept;

private:
    ProcessTableCache &table();
    // Fills in the CPU time, memory and handles of each sample in place.
    void complete(std::vector<ProcessInfoSample> &samples) const;

    Options m_options;
    std::unique_ptr<ProcessTableCache> m_ownTable;
};

// Control characters in a process name become "?", so that a name cannot
// break the line of a log or report it is written into.
std::string printableProcessName(std::string name);

} // namespace quorvalis::native
