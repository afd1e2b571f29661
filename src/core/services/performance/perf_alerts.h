#pragma once

// The monitor's once-per-session alerts: the rules that turn a figure into an
// alert, the coach facts an alert carries, and the hand-off to the sink that
// start-up points at error reporting.

#include "core/services/performance/perf_events.h"
#include "core/services/performance/perf_phase.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

namespace quorvalis {

enum class PerfAlertKind {
    animationLeak,
    mainIsolateStall,
    memoryHigh,
    freezeFrame,
    coachMemoryHigh,
    coachCpuIdleHigh,
};

// "animation_leak", "main_isolate_stall", ...
QString perfAlertWireName(PerfAlertKind kind);

struct PerfAlert
{
    PerfAlertKind kind = PerfAlertKind::memoryHigh;
    QString route;
    PerfPhase phase = PerfPhase::focused;
    QString message;
    double value = 0;
    // An object; empty unless the rule adds facts.
    Json context = Json::object();
};

using PerfAlertSink = std::function<void(const PerfAlert &)>;

class PerfAlertPolicy
{
public:
    static constexpr double kRssHighMb = 1500;
    static constexpr double kStallMs = 2000;
    static constexpr double kFreezeFrameMs = 1000;
    static constexpr double kCoachRssHighMb = 3000;
    static constexpr int kCoachIdleSamples = 24;
    static constexpr double kCoachIdleOneCorePct = 50;
    // The interval of the samples the idle count counts.
    static constexpr int kProcessSampleMs = 5000;
    static constexpr int kUnfocusedFrames = 300;

    std::optional<PerfAlert> onRss(PerfPhase phase, const QString &route, double rssMb);
    std::optional<PerfAlert> onStall(PerfPhase phase, const QString &route, double stallMs);
    std::optional<PerfAlert> onFreezeFrame(PerfPhase phase, const QString &route, double spanMs);
    // A process pass over one statistics key; only a coach process alerts.
    // Memory first, each alert with `coachContext` added.
    QList<PerfAlert> onProcess(const QString &nameKey, const Json &coachContext, int cores,
        std::optional<double> idleAvgPct, int idleSamples, bool isCoach, PerfPhase phase, const QString &route,
        std::optional<double> rssMb);
    // `attribution` is asked only when the alert is about to fire.
    std::optional<PerfAlert> onUnfocusedFrames(
        int count, const std::function<Json()> &attribution, PerfPhase phase, const QString &route);

    // A new alert, or none when the kind was raised this session.
    std::optional<PerfAlert> once(
        PerfAlertKind kind, const QString &message, PerfPhase phase, const QString &route, double value);
    bool wasRaised(PerfAlertKind kind) const { return m_raised.count(kind) > 0; }
    void reset() { m_raised.clear(); }

private:
    std::set<PerfAlertKind> m_raised;
};

// What the monitor knows of the coach when an alert fires.
struct CoachAlertFacts
{
    std::optional<QString> gameState;
    bool ready = false;
    std::optional<QString> lifecycle;
    std::optional<QString> version;
};

// "coach_state", "coach_ready", then "coach_lifecycle" and "coach_version"
// when known.
Json coachAlertContext(const CoachAlertFacts &facts);

// The alert with " (coach state: <state>)" appended to its message when the
// context names one, and the context's entries added to its own (the
// context's values win). An empty context leaves it unchanged.
PerfAlert withCoachContext(const PerfAlert &alert, const Json &coachContext);

// Lists the alert's wire name, logs it as an event on its route and hands it
// to the sink; a throwing sink is caught. None does nothing.
void raisePerfAlert(const std::optional<PerfAlert> &alert, QStringList &alerts, PerfEventLog &events, qint64 nowMs,
    const PerfAlertSink &sink);

// Where the monitor's swallowed errors go: the debug console of development
// builds only.
void perfReportFailure(const char *operation, const char *what);

} // namespace quorvalis
