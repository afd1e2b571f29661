/*
 * Folds one process name's samples into running sums and counts, which toSnapshot turns into
 * averages, so no sample is kept. add expects one call per pass, as it also compares the pids with
 * the previous call's.
 */
#include "core/services/performance/process/child_process_stats.h"

#include <algorithm>

namespace quorvalis {

namespace {

std::optional<double> average(double sum, int count)
{
    // An empty group gives no average instead of a division by zero.
    return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
}

} // namespace

void ChildProcessStats::add(const ProcessSample &sample, const std::set<int> &newPids)
{
    // Only a complete change of pids is a restart: a helper coming or going
    // beside a running process is not, and the first pass is not.
    if (!pids.empty() && std::none_of(pids.begin(), pids.end(), [&](int p) { return newPids.contains(p); })) {
        // Pids {10, 11} followed by {12} count one restart; {10} followed by {10, 12} counts none.
        ++restarts;
    }
    pids = newPids;
    pid = sample.pid;
    ++samples;
    if (sample.rssMb) {
        lastRssMb = sample.rssMb;
        rssMaxMb = std::max(rssMaxMb, *sample.rssMb);
        rssSumMb += *sample.rssMb;
        ++rssCount;
    }
    // Overwritten even when absent, while lastRssMb above keeps its last reading.
    lastCpuPct = sample.cpuPct;
    if (sample.cpuPct) {
        const double value = *sample.cpuPct;
        cpuSum += value;
        ++cpuCount;
        // Readiness is tested first, so a sample with coachLive set but the coach not ready counts
        // as startup, and each CPU reading lands in one group only.
        if (!sample.coachReady) {
            startupCpuSum += value;
            ++startupCount;
        } else if (sample.coachLive) {
            liveCpuSum += value;
            ++liveCount;
        } else {
            idleCpuSum += value;
            ++idleCount;
        }
    }
    threads = sample.threads;
    handles = sample.handles;
}

std::optional<double> ChildProcessStats::idleCpuAverage() const
{
    return average(idleCpuSum, idleCount);
}

ProcessSnapshot ChildProcessStats::toSnapshot() const
{
    ProcessSnapshot snapshot;
    snapshot.name = name;
    snapshot.pid = pid;
    snapshot.restarts = restarts;
    snapshot.samples = samples;
    snapshot.rssMb = lastRssMb;
    snapshot.rssMaxMb = rssMaxMb;
    snapshot.rssAvgMb = average(rssSumMb, rssCount);
    snapshot.cpuPct = lastCpuPct;
    snapshot.cpuAvgPct = average(cpuSum, cpuCount);
    snapshot.cpuLivePct = average(liveCpuSum, liveCount);
    snapshot.cpuIdlePct = average(idleCpuSum, idleCount);
    snapshot.cpuStartupPct = average(startupCpuSum, startupCount);
    snapshot.threads = threads;
    snapshot.handles = handles;
    return snapshot;
}

} // namespace quorvalis
