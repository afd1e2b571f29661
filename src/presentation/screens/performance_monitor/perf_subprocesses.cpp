/*
 * Prepares the process table and the coach's trend from the monitor's process figures. For the
 * table, processes are ordered and each becomes a row of formatted, toned cells. For the trend,
 * samples of coach processes are merged by timestamp, cut to a window ending at the newest one,
 * and split into CPU and RSS series with matching flags. A missing figure is kept apart from zero
 * throughout: the table shows a dash and the trend leaves the point out.
 */
#include "presentation/screens/performance_monitor/perf_subprocesses.h"

#include "core/services/performance/perf_format.h"

#include <QMap>

#include <algorithm>

namespace quorvalis {

namespace {

// Adds what is known: a missing operand does not erase the other, and the result is empty only
// when both are.
std::optional<double> sum(std::optional<double> a, std::optional<double> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *a + *b;
}

} // namespace

QList<ProcessSnapshot> orderProcesses(QList<ProcessSnapshot> processes)
{
    // The sort is stable, so processes of the same group with equal peaks keep their incoming
    // order and their rows don't swap between refreshes on that account.
    std::stable_sort(processes.begin(), processes.end(), [](const ProcessSnapshot &a, const ProcessSnapshot &b) {
        if (a.isCoach() != b.isCoach())
            return a.isCoach();
        return a.rssMaxMb > b.rssMaxMb;
    });
    return processes;
}

PerfRowView perfProcessRow(const ProcessSnapshot &p, int cores)
{
    const bool coach = p.isCoach();
    const auto cell = [coach](QString text, MonitorTone tone = MonitorTone::none) {
        PerfCellView c;
        c.text = std::move(text);
        c.tone = tone;
        c.bold = coach;
        return c;
    };
    PerfCellView name = cell(p.name);
    name.selectable = true;
    // Multiplying by the core count turns a share of the whole machine into a share of one core:
    // on 8 cores 6.25 becomes 50 and warns, while 6 becomes 48 and does not.
    const bool idleBusy = p.cpuIdlePct && *p.cpuIdlePct * cores >= 50.0;
    // The peak alone is enough, so the cell stays critical after the current RSS has dropped, and
    // also when the current RSS is unknown.
    const bool heavy = (p.rssMb && *p.rssMb >= 3000.0) || p.rssMaxMb >= 3000.0;
    PerfCellView restarts;
    if (p.restarts == 0) {
        restarts.text = QStringLiteral("0");
    } else {
        restarts.text = QString::number(p.restarts) + QStringLiteral(" restarted");
        restarts.tone = MonitorTone::warning;
        restarts.icon = QStringLiteral("warning");
        restarts.iconLabel = QStringLiteral("restarted");
    }
    return { name, cell(p.pid ? QString::number(*p.pid) : QStringLiteral("—")), cell(fmtPctValue(p.cpuPct)),
        cell(fmtPctValue(p.cpuLivePct)),
        cell(fmtPctValue(p.cpuIdlePct), idleBusy ? MonitorTone::warning : MonitorTone::none),
        cell((p.rssMb ? fmtMb(*p.rssMb) : QStringLiteral("—")) + QStringLiteral(" / ") + fmtMb(p.rssMaxMb),
            heavy ? MonitorTone::critical : MonitorTone::none),
        cell(p.threads ? QString::number(*p.threads) : QStringLiteral("—")), restarts };
}

QList<PerfRowView> perfProcessRows(const QList<ProcessSnapshot> &processes, int cores)
{
    QList<PerfRowView> rows;
    for (const ProcessSnapshot &p : orderProcesses(processes))
        rows.append(perfProcessRow(p, cores));
    return rows;
}

CoachTrend CoachTrend::from(const QList<ProcessSample> &samples)
{
    // By time, oldest first; the first sample of an instant stands for it.
    QMap<qint64, ProcessSample> merged;
    for (const ProcessSample &sample : samples) {
        if (!ProcessSnapshot::isCoachName(sample.name))
            continue;
        auto at = merged.find(sample.tMs);
        // The first sample of an instant is stored whole; later ones add their figures to it. Two
        // coach processes at 10% and 15% CPU in the same instant become one point of 25, flagged
        // live if either was.
        if (at == merged.end()) {
            merged.insert(sample.tMs, sample);
            continue;
        }
        at->cpuPct = sum(at->cpuPct, sample.cpuPct);
        at->rssMb = sum(at->rssMb, sample.rssMb);
        at->coachLive = at->coachLive || sample.coachLive;
    }
    CoachTrend trend;
    if (merged.isEmpty())
        return trend;
    // lastKey needs a non-empty map, hence the return above. The window ends at the newest sample,
    // not at the present time, and includes its lower bound: with the newest at 5,000,000 ms, a
    // sample at exactly 1,400,000 is kept.
    const qint64 from = merged.lastKey() - kWindowMs;
    for (auto it = merged.lowerBound(from); it != merged.end(); ++it) {
        // Value and flag are appended together, so each series stays the same length as its flags
        // even when a sample lacks the other figure.
        if (it->cpuPct) {
            trend.cpu.append(*it->cpuPct);
            trend.cpuInMatch.append(it->coachLive);
        }
        if (it->rssMb) {
            trend.rss.append(*it->rssMb);
            trend.rssInMatch.append(it->coachLive);
        }
    }
    return trend;
}

} // namespace quorvalis
