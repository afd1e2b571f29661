#pragma once

// The monitor's bounded record of notable events, its start-up marks and the
// texts its events carry.

#include "core/services/performance/perf_phase.h"
#include "core/services/performance/ring_buffer.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvalis {

enum class PerfEventKind {
    stall,
    freeze,
    phase,
    route,
    sleepGap,
    operation,
    mark,
    alert,
};

// The kind's member name, as written into JSON ("sleepGap").
QString perfEventKindName(PerfEventKind kind);

struct PerfEvent
{
    qint64 tMs = 0;
    PerfEventKind kind = PerfEventKind::mark;
    QString route;
    QString message;
    std::optional<double> valueMs;
};

struct PerfMark
{
    QString name;
    qint64 tMs = 0;
};

// The event ring: the latest 200 events, the oldest overwritten first.
class PerfEventLog
{
public:
    static constexpr int kCapacity = 200;

    void add(
        PerfEventKind kind, QString message, QString route, qint64 tMs, std::optional<double> valueMs = std::nullopt);
    const RingBuffer<PerfEvent> &events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    RingBuffer<PerfEvent> m_events { kCapacity };
};

// The first 64 marks; every mark, listed or not, is also an event.
class PerfMarks
{
public:
    static constexpr int kCapacity = 64;

    void mark(const QString &name, qint64 nowMs, const QString &route, PerfEventLog &events);
    const QList<PerfMark> &marks() const { return m_marks; }
    void clear() { m_marks.clear(); }

private:
    QList<PerfMark> m_marks;
};

// A number inside an event or alert text: rounded half away from zero.
QString perfWholeNumber(double value);

// The texts of the monitor's events.
QString perfRouteChangeText(const QString &from, const QString &to);
QString perfPhaseChangeText(PerfPhase from, PerfPhase to);
// "coach live: <game state>" or "coach idle".
QString perfCoachLiveText(bool live, const QString &gameState);
// "coach ready" or "coach starting".
QString perfCoachReadyText(bool ready);
// "hibernating" or "awake from hibernation".
QString perfHibernationText(bool hibernating);
QString perfStallText(double latenessMs, PerfPhase phase);
QString perfFreezeText(double workMs, double spanMs);
QString perfSleepGapText(double gapMs);
QString perfOperationText(const QString &name, bool failed);

} // namespace quorvalis
