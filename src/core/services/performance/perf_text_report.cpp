/*
 * Builds the performance report as plain text. toText creates one Lines object and passes it with
 * the snapshot to the section helpers, each of which appends its finished lines, so the call order
 * in toText is the order on the page. The helpers share no other state and leave the snapshot
 * unchanged. The duration, route percentage and operation order come from functions that code
 * outside the report can call too.
 */
#include "core/services/performance/perf_text_report.h"

#include "core/services/performance/perf_format.h"
#include "core/services/performance/perf_json.h"

#include <algorithm>

namespace quorvalis {

namespace {

// The early return keeps a negative count from the QString constructor when the text is wider than
// the column.
QString padRight(const QString &text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString padLeft(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

// A dash stands for an absent figure, so it can't be mistaken for a measured zero.
QString oneDecimalPct(std::optional<double> pct)
{
    return pct ? perfFixed(*pct, 1) + u'%' : QStringLiteral("-");
}

QString count(qint64 value)
{
    return QString::number(value);
}

// Lines joined by line feeds, the last one included.
class Lines
{
public:
    // An empty argument still adds the line feed, which is how add({}) puts the blank line between
    // sections.
    void add(const QString &line) { m_text += line + u'\n'; }
    QString text() const { return m_text; }

private:
    QString m_text;
};

void addFrames(Lines &out, const PerfSnapshot &s)
{
    out.add(QStringLiteral("FRAMES"));
    // overBudget() already contains the severe and freeze counts shown after it, so they must not
    // be added on top. The ratio is a fraction: 45 of 1800 frames is 0.025, scaled to 2.5 for the
    // percent sign.
    out.add(QStringLiteral("  total ") + count(s.totalFrames) + QStringLiteral("  over-budget ") + count(s.overBudget())
        + QStringLiteral(" (") + perfFixed(s.jankRatio() * 100.0, 1) + QStringLiteral("%)  severe ") + count(s.severe)
        + QStringLiteral("  freeze ") + count(s.freeze));
    out.add(QStringLiteral("  recent: ") + perfFixed(s.recentFps, 1) + QStringLiteral(" fps  p50 ")
        + perfFixed(s.recentP50Ms, 1) + QStringLiteral(" ms  p95 ") + perfFixed(s.recentP95Ms, 1)
        + QStringLiteral(" ms  (build p95 ") + perfFixed(s.recentBuildP95Ms, 1) + QStringLiteral(" ms, raster p95 ")
        + perfFixed(s.recentRasterP95Ms, 1) + QStringLiteral(" ms)"));
    out.add(QStringLiteral("  rendered while unfocused: ") + count(s.unfocusedFrames)
        + QStringLiteral("  while hidden: ") + count(s.hiddenFrames) + QStringLiteral("  while hibernating: ")
        + count(s.hibernatingFrames) + QStringLiteral("  (budget: 0)"));
    out.add({});
}

void addResources(Lines &out, const PerfSnapshot &s)
{
    out.add(QStringLiteral("RESOURCES"));
    QString rss = QStringLiteral("  rss ") + perfFixed(s.rssMb, 0) + QStringLiteral(" MB  max ")
        + perfFixed(s.rssMaxMb, 0) + QStringLiteral(" MB");
    if (s.cpuPct)
        rss += QStringLiteral("  cpu ") + perfFixed(*s.cpuPct, 1) + QStringLiteral("% of ") + count(s.cores)
            + QStringLiteral(" cores");
    out.add(rss);
    for (const PhaseSnapshot &phase : s.phases) {
        QString line = QStringLiteral("  ") + padRight(perfPhaseText(phase.phase), 10) + u' '
            + padLeft(fmtDuration(phase.wallMs), 9) + QStringLiteral("  ")
            + padLeft(perfFixed(phase.fps(), 1), 6) + QStringLiteral(" fps");
        // Without CPU time or wall time the column is left off; being the last one, it shifts
        // nothing else.
        if (const std::optional<double> share = phase.cpuPct(s.cores))
            line += QStringLiteral("  ") + padLeft(perfFixed(*share, 2), 6) + QStringLiteral("% cpu");
        out.add(line);
    }
    out.add({});
}

void addProcesses(Lines &out, const PerfSnapshot &s)
{
    QString heading = QStringLiteral("SUBPROCESSES (children of this app)");
    if (s.coachLive)
        heading += QStringLiteral("  [coach: live match]");
    if (s.coachVersion)
        heading += QStringLiteral("  coach ") + *s.coachVersion;
    out.add(heading);
    if (s.processes.isEmpty())
        out.add(QStringLiteral("  (none observed)"));
    for (const ProcessSnapshot &p : s.processes) {
        // The live, idle and startup averages come from separate sample groups in
        // ChildProcessStats, so one can be absent while the others have values. An absent startup
        // average gets no dash but is dropped from the line.
        QString line = QStringLiteral("  ") + padRight(p.name, 28) + QStringLiteral(" pid ")
            + padLeft(p.pid ? count(*p.pid) : QStringLiteral("-"), 6) + QStringLiteral("  cpu ")
            + oneDecimalPct(p.cpuPct) + QStringLiteral(" now / ") + oneDecimalPct(p.cpuLivePct)
            + QStringLiteral(" live / ") + oneDecimalPct(p.cpuIdlePct) + QStringLiteral(" idle");
        if (p.cpuStartupPct)
            line += QStringLiteral(" / ") + perfFixed(*p.cpuStartupPct, 1) + QStringLiteral("% startup");
        line += QStringLiteral("  rss ")
            + (p.rssMb ? perfFixed(*p.rssMb, 1) + QStringLiteral(" MB") : QStringLiteral("-"))
            + QStringLiteral(" / max ") + perfFixed(p.rssMaxMb, 1) + QStringLiteral(" MB")
            + QStringLiteral("  threads ") + (p.threads ? count(*p.threads) : QStringLiteral("-"))
            + QStringLiteral("  restarts ") + count(p.restarts);
        out.add(line);
    }
    out.add({});
}

void addRoutes(Lines &out, const PerfSnapshot &s)
{
    out.add(QStringLiteral("WHERE (routes, worst first)"));
    if (s.routes.isEmpty())
        out.add(QStringLiteral("  (no frames recorded)"));
    // Printed in the order the snapshot holds, most severe first; no sort takes place here, so the
    // heading depends on that order.
    for (const RouteSnapshot &r : s.routes) {
        QString line = QStringLiteral("  ") + padRight(r.route, 38) + u' ' + padLeft(fmtDuration(r.timeOnRouteMs), 8)
            + QStringLiteral("  frames ") + padLeft(count(r.frames), 6) + QStringLiteral("  over ")
            + padLeft(perfFixed(perfRouteOverBudgetPct(r), 1) + u'%', 6) + QStringLiteral("  worst work ")
            + padLeft(perfFixed(r.worstWorkMs, 1) + QStringLiteral(" ms"), 10) + QStringLiteral("  span ")
            + perfFixed(r.worstFrameMs, 1) + QStringLiteral(" ms") + QStringLiteral("  stalls ") + count(r.stalls);
        if (r.stalls >= 1)
            line += QStringLiteral(" (worst ") + perfFixed(r.worstStallMs, 1) + QStringLiteral(" ms)");
        out.add(line);
    }
    out.add({});
}

void addOperations(Lines &out, const PerfSnapshot &s)
{
    out.add(QStringLiteral("OPERATIONS (p95, slowest first)"));
    if (s.operations.isEmpty())
        out.add(QStringLiteral("  (none recorded)"));
    // Pads number and unit together so that the units line up: "12.3 ms" gets three leading spaces
    // to fill ten places.
    const auto ms = [](double value) { return padLeft(perfFixed(value, 1) + QStringLiteral(" ms"), 10); };
    for (const OperationSnapshot &o : perfOperationsBySlowest(s.operations)) {
        QString line = QStringLiteral("  ") + padRight(o.name, 44) + QStringLiteral(" n=") + padLeft(count(o.count), 4);
        if (o.failures >= 1)
            line += QStringLiteral(" fail=") + count(o.failures);
        line += QStringLiteral("  p50 ") + ms(o.p50Ms) + QStringLiteral("  p95 ") + ms(o.p95Ms)
            + QStringLiteral("  max ") + ms(o.maxMs);
        out.add(line);
    }
    out.add({});
}

void addEvents(Lines &out, const PerfSnapshot &s)
{
    out.add(QStringLiteral("RECENT EVENTS (newest first)"));
    if (s.events.isEmpty())
        out.add(QStringLiteral("  (none)"));
    // The walk runs backwards from the end of the list. With 55 events stop is 15, so indexes 54
    // down to 15 give 40 events; with 10 events it is 0. An empty list starts at -1 and the loop
    // doesn't run, which needs a signed index.
    const qsizetype stop = std::max<qsizetype>(0, s.events.size() - kPerfTextReportEventLimit);
    for (qsizetype i = s.events.size() - 1; i >= stop; --i) {
        const PerfEvent &e = s.events.at(i);
        out.add(QStringLiteral("  ") + padLeft(fmtDuration(e.tMs), 9) + QStringLiteral("  ")
            + padRight(perfEventKindName(e.kind), 9) + u' ' + padRight(e.route, 30) + u' ' + e.message);
    }
}

} // namespace

// Each step divides the original ms as integers, so the remainder is cut, not rounded: 59999 gives
// 59s, 65400 gives 1m05s and 4035000 gives 1h07m with its 15 seconds dropped. Hours are the
// largest unit, and a negative value leaves by the first branch as plain ms.
QString fmtDuration(qint64 ms)
{
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral("ms");
    const qint64 s = ms / 1000;
    if (s < 60)
        return QString::number(s) + u's';
    const qint64 m = ms / 60'000;
    const auto twoDigits = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    if (m < 60)
        return QString::number(m) + u'm' + twoDigits(s % 60) + u's';
    const qint64 h = ms / 3'600'000;
    return QString::number(h) + u'h' + twoDigits(m % 60) + u'm';
}

// Jank, severe and freeze together over the route's frames: 2, 1 and 0 of 120 give 2.5.
double perfRouteOverBudgetPct(const RouteSnapshot &route)
{
    return route.frames > 0 ? double(route.overBudget()) / double(route.frames) * 100.0 : 0.0;
}

// The list is taken by value, so the sort leaves the caller's order alone; operations with equal
// p95 keep their incoming order because the sort is stable.
QList<OperationSnapshot> perfOperationsBySlowest(QList<OperationSnapshot> operations)
{
    std::stable_sort(operations.begin(), operations.end(),
        [](const OperationSnapshot &a, const OperationSnapshot &b) { return a.p95Ms > b.p95Ms; });
    return operations;
}

QString toText(const PerfSnapshot &s)
{
    Lines out;
    out.add(QStringLiteral("QUORVALIS PERFORMANCE REPORT"));
    out.add(QStringLiteral("taken: ") + perfUtcIsoText(s.takenAt) + QStringLiteral("  uptime: ")
        + fmtDuration(s.uptimeMs) + QStringLiteral("  phase: ") + perfPhaseText(s.phase)
        + (s.hibernating ? QStringLiteral(" (hibernating)") : QString()) + QStringLiteral("  route: ") + s.route);
    out.add({});
    addFrames(out, s);
    out.add(QStringLiteral("MAIN ISOLATE"));
    out.add(QStringLiteral("  stalls ") + count(s.stalls) + QStringLiteral("  worst ") + perfFixed(s.worstStallMs, 1)
        + QStringLiteral(" ms"));
    out.add({});
    addResources(out, s);
    addProcesses(out, s);
    addRoutes(out, s);
    addOperations(out, s);
    // The startup and alerts sections vanish with their headings when empty, while processes,
    // routes, operations and events print a placeholder line.
    if (!s.marks.isEmpty()) {
        out.add(QStringLiteral("STARTUP (ms since main())"));
        for (const PerfMark &mark : s.marks)
            out.add(QStringLiteral("  ") + padRight(mark.name, 24) + u' ' + padLeft(count(mark.tMs), 7));
        out.add({});
    }
    if (!s.alerts.isEmpty()) {
        out.add(QStringLiteral("ALERTS RAISED THIS SESSION: ") + s.alerts.join(QStringLiteral(", ")));
        out.add({});
    }
    // Stays last: addEvents, unlike the other section helpers, adds no closing blank line.
    addEvents(out, s);
    return out.text();
}

} // namespace quorvalis
