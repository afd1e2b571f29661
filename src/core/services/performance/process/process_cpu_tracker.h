#pragma once

// The last CPU time read for each pid, turned into CPU percent at the next
// read. A pid whose program changed (a reused pid) starts afresh, so its first
// figure under the new name is never the old program's time.

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace quorvalis {

class ProcessCpuTracker
{
public:
    // CPU percent of all cores since this pid's last reading, or none on
    // first sight, after a change of name, or without a CPU time (which also
    // forgets the pid).
    std::optional<double> sample(
        int cores, std::optional<std::chrono::microseconds> cpuTime, const QString &name, int pid, qint64 wallMs);
    // Forgets the pids not in alive.
    void prune(const std::set<int> &alive);
    void clear() { m_readings.clear(); }
    int size() const { return int(m_readings.size()); }

private:
    struct Reading
    {
        QString name;
        std::chrono::microseconds cpuTime { 0 };
    };
    std::map<int, Reading> m_readings;
};

} // namespace quorvalis
