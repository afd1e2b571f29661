#pragma once

// The running figures of one process name (or of "(other)" once sixteen
// names are taken): last and peak memory, and CPU averages overall and by
// what the coach was doing when the sample was taken.

#include "core/services/performance/process/process_sample.h"

#include <QString>

#include <optional>
#include <set>

namespace quorvalis {

struct ChildProcessStats
{
    QString name;
    std::optional<int> pid;
    // Times every pid under this name was replaced by new ones.
    int restarts = 0;
    int samples = 0;
    std::optional<double> lastRssMb;
    double rssMaxMb = 0.0;
    double rssSumMb = 0.0;
    int rssCount = 0;
    std::optional<double> lastCpuPct;
    double cpuSum = 0.0;
    int cpuCount = 0;
    // The coach ready and in a live match.
    double liveCpuSum = 0.0;
    int liveCount = 0;
    // The coach ready, no live match.
    double idleCpuSum = 0.0;
    int idleCount = 0;
    // The coach not ready yet.
    double startupCpuSum = 0.0;
    int startupCount = 0;
    std::optional<int> threads;
    std::optional<int> handles;
    std::set<int> pids;

    // sample is the name's aggregated sample of one pass; pids are the pids it
    // was aggregated from.
    void add(const ProcessSample &sample, const std::set<int> &newPids);
    std::optional<double> idleCpuAverage() const;
    ProcessSnapshot toSnapshot() const;
};

} // namespace quorvalis
