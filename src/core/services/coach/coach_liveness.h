#pragma once

// The two judgements that decide a running coach must be killed and
// respawned: the heartbeat monitor's liveness classification and the HTTP
// watchdog's evaluation of one "/ready" probe. Both are pure, so their
// boundaries are tested as tables.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quorvalis {

// How one "/ready" probe ended.
enum class CoachProbeOutcome {
    // 200 and a JSON object whose "ready" is true.
    ready,
    // Any other HTTP reply.
    answered,
    // No reply within the time-out, or a transport error.
    noAnswer,
};

struct CoachWatchdogConfig
{
    std::chrono::milliseconds probeInterval { 20'000 };
    int probesToKill = 3;
    std::chrono::milliseconds silenceToKill { 90'000 };
    // A live-match heartbeat this recent excuses an unanswered probe.
    std::chrono::milliseconds liveHeartbeatExcuse { 30'000 };
    // Added to the interval when deciding that a tick came late (a sleep).
    std::chrono::milliseconds lateTickSlack { 30'000 };
    std::chrono::milliseconds probeTimeout { 5'000 };
};

enum class WatchdogAction { none, count, kill };

struct WatchdogDecision
{
    WatchdogAction action = WatchdogAction::none;
    // The new count of consecutive unanswered probes.
    int failedProbes = 0;
    std::optional<QString> note;
};

// All instants share one time base; `lastLiveHeartbeat` is the newest
// live-match heartbeat in that base, if any.
WatchdogDecision evaluateWatchdogProbe(int failedProbes, std::optional<std::chrono::milliseconds> lastLiveHeartbeat,
    std::chrono::milliseconds now, CoachProbeOutcome outcome, bool processAlive, std::chrono::milliseconds silenceStart,
    const CoachWatchdogConfig &config = {});

// The failure reports the supervisor and its heartbeat monitor send (the
// coach failure reporter in the running app). Never throws; not awaited.
class CoachSupervisionReports
{
public:
    virtual ~CoachSupervisionReports() = default;
    virtual void reportWontLaunch(const QString &executable, const QString &error) = 0;
    virtual void reportWontStart(const std::optional<QString> &coachState, const QString &reason) = 0;
    virtual void reportHung(
        const std::optional<QString> &coachState, double heartbeatAgeSec, const std::optional<QString> &matchId)
        = 0;
    virtual void reportSentinelDead() = 0;
    virtual void reportObservabilityMisconfig(
        const QString &appRuntimeDir, const std::optional<QString> &coachRuntimeDir, const QStringList &problems)
        = 0;
};

} // namespace quorvalis
