#pragma once

// What the performance monitor keeps of each descendant process: one sample
// per pid per pass, and the running figures of each process name.

#include "core/services/performance/perf_phase.h"

#include <QString>

#include <optional>

namespace quorvalis {

struct ProcessSample
{
    qint64 tMs = 0;
    int pid = 0;
    QString name;
    // Percent of all cores.
    std::optional<double> cpuPct;
    std::optional<double> rssMb;
    std::optional<int> threads;
    std::optional<int> handles;
    PerfPhase phase = PerfPhase::focused;
    bool coachLive = false;
    bool coachReady = false;

    bool operator==(const ProcessSample &) const = default;
};

struct ProcessSnapshot
{
    QString name;
    std::optional<int> pid;
    int restarts = 0;
    int samples = 0;
    std::optional<double> rssMb;
    double rssMaxMb = 0.0;
    std::optional<double> rssAvgMb;
    std::optional<double> cpuPct;
    std::optional<double> cpuAvgPct;
    std::optional<double> cpuLivePct;
    std::optional<double> cpuIdlePct;
    std::optional<double> cpuStartupPct;
    std::optional<int> threads;
    std::optional<int> handles;

    bool isCoach() const { return isCoachName(name); }
    // The coach's executable is "Quorvalis Coach.exe"; the kernel's short
    // name and renamed builds still contain these words.
    static bool isCoachName(const QString &name);
};

} // namespace quorvalis
