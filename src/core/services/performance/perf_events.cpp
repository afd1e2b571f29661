/*
 * Builds the texts that events carry, names phases and event kinds, and stores events in a ring.
 * PerfMarks::mark() feeds both its own short list and the event log. Phase changes reuse the
 * route-change wording, so both read "from → to".
 */
#include "core/services/performance/perf_events.h"

#include <cmath>

namespace quorvalis {

QString perfPhaseText(PerfPhase phase)
{
    switch (phase) {
    case PerfPhase::focused:
        return QStringLiteral("focused");
    case PerfPhase::unfocusedVisible:
        return QStringLiteral("unfocused");
    case PerfPhase::hidden:
        return QStringLiteral("hidden");
    }
    return QStringLiteral("focused");
}

QString perfEventKindName(PerfEventKind kind)
{
    switch (kind) {
    case PerfEventKind::stall:
        return QStringLiteral("stall");
    case PerfEventKind::freeze:
        return QStringLiteral("freeze");
    case PerfEventKind::phase:
        return QStringLiteral("phase");
    case PerfEventKind::route:
        return QStringLiteral("route");
    case PerfEventKind::sleepGap:
        return QStringLiteral("sleepGap");
    case PerfEventKind::operation:
        return QStringLiteral("operation");
    case PerfEventKind::mark:
        return QStringLiteral("mark");
    case PerfEventKind::alert:
        return QStringLiteral("alert");
    }
    return QStringLiteral("mark");
}

void PerfEventLog::add(PerfEventKind kind, QString message, QString route, qint64 tMs, std::optional<double> valueMs)
{
    // The braces follow PerfEvent's member order, with the route before the message, while the
    // parameters have them the other way round. Both are strings, so a swap would still compile.
    m_events.add(PerfEvent { tMs, kind, std::move(route), std::move(message), valueMs });
}

void PerfMarks::mark(const QString &name, qint64 nowMs, const QString &route, PerfEventLog &events)
{
    // A full list ignores later marks, so it keeps the earliest ones, unlike the event ring, which
    // keeps the latest.
    if (m_marks.size() < kCapacity)
        m_marks.append(PerfMark { name, nowMs });
    events.add(PerfEventKind::mark, name, route, nowMs, double(nowMs));
}

QString perfWholeNumber(double value)
{
    // NaN and the infinities have no integer value, and converting them below would be undefined.
    if (!std::isfinite(value))
        return QString::number(value);
    // Going through an integer prints 1234567 in full, where QString::number(double) would give
    // 1.23457e+06. Halves move away from zero: 2.5 reads 3 and -2.5 reads -3.
    return QString::number(qint64(std::round(value)));
}

QString perfRouteChangeText(const QString &from, const QString &to)
{
    return from + QStringLiteral(" \u2192 ") + to;
}

QString perfPhaseChangeText(PerfPhase from, PerfPhase to)
{
    return perfRouteChangeText(perfPhaseText(from), perfPhaseText(to));
}

QString perfCoachLiveText(bool live, const QString &gameState)
{
    return live ? QStringLiteral("coach live: ") + gameState : QStringLiteral("coach idle");
}

QString perfCoachReadyText(bool ready)
{
    return ready ? QStringLiteral("coach ready") : QStringLiteral("coach starting");
}

QString perfHibernationText(bool hibernating)
{
    return hibernating ? QStringLiteral("hibernating") : QStringLiteral("awake from hibernation");
}

QString perfStallText(double latenessMs, PerfPhase phase)
{
    return QStringLiteral("main isolate blocked %1 ms (%2)").arg(perfWholeNumber(latenessMs), perfPhaseText(phase));
}

QString perfFreezeText(double workMs, double spanMs)
{
    return QStringLiteral("frame work %1 ms, span %2 ms").arg(perfWholeNumber(workMs), perfWholeNumber(spanMs));
}

QString perfSleepGapText(double gapMs)
{
    // The gap arrives in milliseconds and is shown in whole seconds, so 90400 reads 90 s.
    return QStringLiteral("sleep_gap %1 s (machine asleep or process frozen)").arg(perfWholeNumber(gapMs / 1000.0));
}

QString perfOperationText(const QString &name, bool failed)
{
    return failed ? name + QStringLiteral(" (failed)") : name;
}

} // namespace quorvalis
