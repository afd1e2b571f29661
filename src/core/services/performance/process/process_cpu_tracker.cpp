/*
 * Keeps the last CPU time of each pid and hands it with the new one to cpuPercent; prune drops the
 * pids that are gone.
 */
#include "core/services/performance/process/process_cpu_tracker.h"

#include "core/services/performance/perf_math.h"

namespace quorvalis {

std::optional<double> ProcessCpuTracker::sample(
    int cores, std::optional<std::chrono::microseconds> cpuTime, const QString &name, int pid, qint64 wallMs)
{
    const auto previous = m_readings.find(pid);
    if (!cpuTime) {
        if (previous != m_readings.end()) {
            m_readings.erase(previous);
        }
        return std::nullopt;
    }
    std::optional<double> pct;
    if (previous != m_readings.end() && previous->second.name == name) {
        pct = cpuPercent(cores, cpuTime, previous->second.cpuTime, wallMs);
    }
    // Stored only after the comparison, and also after a name change, so the next call has a
    // baseline under the new name.
    m_readings[pid] = Reading { name, *cpuTime };
    return pct;
}

void ProcessCpuTracker::prune(const std::set<int> &alive)
{
    std::erase_if(m_readings, [&](const auto &entry) { return !alive.contains(entry.first); });
}

} // namespace quorvalis
