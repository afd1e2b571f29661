#pragma once

// The subprocesses card's rows and the coach's last hour: what the card
// draws of the snapshot's processes and per-process samples.

#include "core/services/performance/process/process_sample.h"
#include "presentation/screens/performance_monitor/perf_view_texts.h"

#include <QList>

namespace quorvalis {

// Coach processes first, then the others; each group by peak RSS, largest first.
QList<ProcessSnapshot> orderProcesses(QList<ProcessSnapshot> processes);

// One table row; every cell but the restarts cell bold for a coach.
PerfRowView perfProcessRow(const ProcessSnapshot &process, int cores);
QList<PerfRowView> perfProcessRows(const QList<ProcessSnapshot> &processes, int cores);

// The coach's CPU and RSS over the hour before its newest sample, each
// point flagged when a match was live. The two series are independent: a
// sample adds to each only the figure it has.
struct CoachTrend
{
    static constexpr qint64 kWindowMs = 3'600'000;

    QList<double> cpu;
    QList<bool> cpuInMatch;
    QList<double> rss;
    QList<bool> rssInMatch;

    bool isEmpty() const { return cpu.isEmpty() && rss.isEmpty(); }
    // Coach processes sampled at one instant count as one coach.
    static CoachTrend from(const QList<ProcessSample> &samples);

    bool operator==(const CoachTrend &) const = default;
};

} // namespace quorvalis
