#pragma once

// An immutable copy of everything the performance monitor knows at one
// moment: the monitor screen draws it, the text report formats it, the
// summary and the session log write its short form and the export its full
// form. Times in ms are monitor-clock milliseconds unless a field says
// otherwise.

#include "core/services/performance/frame_stats.h"
#include "core/services/performance/perf_events.h"
#include "core/services/performance/perf_phase.h"
#include "core/services/performance/process/process_sample.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

struct PhaseSnapshot
{
    PerfPhase phase = PerfPhase::focused;
    qint64 wallMs = 0;
    int frames = 0;
    std::optional<double> cpuMs;

    // Percent of all cores, clamped to 0..100; absent without CPU time, wall
    // time or cores.
    std::optional<double> cpuPct(int cores) const;
    // Frames per second over the phase's wall time; 0 without wall time.
    double fps() const { return wallMs > 0 ? double(frames) / (double(wallMs) / 1000.0) : 0.0; }
    Json toJson(int cores) const;
};

struct RouteSnapshot
{
    QString route;
    int frames = 0;
    int jank = 0;
    int severe = 0;
    int freeze = 0;
    double worstFrameMs = 0;
    double avgBuildMs = 0;
    double avgRasterMs = 0;
    int stalls = 0;
    double worstStallMs = 0;
    qint64 timeOnRouteMs = 0;
    double worstWorkMs = 0;

    int overBudget() const { return jank + severe + freeze; }
    Json toJson() const;
};

struct OperationSnapshot
{
    QString name;
    qint64 count = 0;
    qint64 failures = 0;
    double avgMs = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double maxMs = 0;
    double lastMs = 0;

    Json toJson() const;
};

struct ResourceSample
{
    qint64 tMs = 0;
    double rssMb = 0;
    PerfPhase phase = PerfPhase::focused;
    std::optional<double> cpuPct;

    Json toJson() const;
};

// The element maps of the records the snapshot shares with other parts.
Json perfEventToJson(const PerfEvent &event);
Json perfMarkToJson(const PerfMark &mark);
Json processSnapshotToJson(const ProcessSnapshot &process);
Json processSampleToJson(const ProcessSample &sample);

struct PerfSnapshot
{
    QDateTime takenAt;
    qint64 uptimeMs = 0;
    PerfPhase phase = PerfPhase::focused;
    bool hibernating = false;
    QString route;
    int cores = 1;
    qint64 totalFrames = 0;
    qint64 jank = 0;
    qint64 severe = 0;
    qint64 freeze = 0;
    qint64 unfocusedFrames = 0;
    qint64 hiddenFrames = 0;
    qint64 hibernatingFrames = 0;
    qint64 unfocusedLastMinute = 0;
    double recentFps = 0;
    double recentP50Ms = 0;
    double recentP95Ms = 0;
    double recentBuildP95Ms = 0;
    double recentRasterP95Ms = 0;
    double recentWorkP95Ms = 0;
    qint64 stalls = 0;
    double worstStallMs = 0;
    double rssMb = 0;
    double rssMaxMb = 0;
    // Percent of all cores over the last resource-sample interval.
    std::optional<double> cpuPct;
    QList<PhaseSnapshot> phases;
    // Most severe first.
    QList<RouteSnapshot> routes;
    // In order of first recording.
    QList<OperationSnapshot> operations;
    QList<PerfMark> marks;
    // The series (events, frames, resource and process samples) are empty
    // in a snapshot taken without them.
    QList<PerfEvent> events;
    QList<FrameSample> frames;
    QList<ResourceSample> resourceSamples;
    // Wire names of the raised alerts, in raise order.
    QStringList alerts;
    QList<ProcessSnapshot> processes;
    QList<ProcessSample> processSamples;
    bool coachLive = false;
    std::optional<QString> coachVersion;

    qint64 overBudget() const { return jank + severe + freeze; }
    double jankRatio() const { return totalFrames > 0 ? double(overBudget()) / double(totalFrames) : 0.0; }

    // The full report ("Export JSON").
    Json toJson() const;
    // The short form of the minute summary and the session log.
    Json toSummaryJson() const;
};

} // namespace quorvalis
