#pragma once

// The two judgements that decide a running coach must be killed and
// respawned: the heartbeat monitor's liveness classification and the HTTP
// watchdog's evaluation of one "/ready" probe. Both are pure, so their
// boundaries are tested as tables.

#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

enum class CoachLivenessFailure { none, stall, stuckInit };

struct CoachLivenessVerdict
{
    CoachLivenessFailure failure = CoachLivenessFailure::none;
    QString reason;
    // Stall only, one decimal.
    double heartbeatAgeSec = 0;
    // The heartbeat's state, or "startup" for a stuck start-up without one.
    std::optional<QString> coachState;
    // Stall only.
    std::optional<QString> matchId;
};

namespace liveness {
// A tick this long after the previous one judges nothing (a sleep, a
// blocked loop).
inline constexpr std::chrono::milliseconds kTickGap { 30'000 };
inline constexpr std::chrono::milliseconds kStallAfter { 90'000 };
inline constexpr std::chrono::milliseconds kStartupCap { 480'000 };
inline constexpr std::chrono::milliseconds kStartupNoProgress { 120'000 };
inline constexpr std::chrono::milliseconds kSentinelStale { 30'000 };
} // namespace liveness

// `pid` is the child's, 0 when unknown; times are wall times.
CoachLivenessVerdict classifyLiveness(qint64 pid, bool firstHeartbeatSeen,
    const std::optional<CoachHeartbeat> &heartbeat, const QDateTime &lastProgress,
    const std::optional<QDateTime> &previousTick, const QDateTime &now, const QDateTime &spawnedAt);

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

// The 5-second heartbeat tick of one coach run, from spawn to exit: reads
// heartbeat.json, feeds the performance monitor and the webhook gate, checks
// the runtime-directory handshake and the sentinel once per launch, and
// kills a coach that froze in a match or never got through its start-up.
class CoachHeartbeatMonitor : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        Clock *clock = nullptr;
        std::function<CoachRuntimeDir()> runtimeDir;
        // False once a stop was requested or the process is gone.
        std::function<bool()> active;
        std::function<qint64()> pid;
        std::function<bool()> lifecycleReady;
        std::function<void(const std::optional<QString> &state, const std::optional<QString> &matchId)> perfCoachState;
        std::function<bool()> webhooksDeferred;
        std::function<void(const QString &trigger)> reevaluateWebhooks;
        std::function<bool(qint64 pid)> pidAlive;
        CoachSupervisionReports *reports = nullptr;
        std::function<void(const QString &)> log;
        // The kill for recovery.
        std::function<void(CoachRecoveryCause)> kill;
        std::chrono::milliseconds interval { 5000 };
    };

    explicit CoachHeartbeatMonitor(Collaborators collaborators, QObject *parent = nullptr);
    ~CoachHeartbeatMonitor() override;

    // A new process: fresh marks, and the periodic tick starts.
    void start();
    void stop();
    bool running() const { return m_timer != nullptr; }
    // Wall time of the last start().
    const QDateTime &spawnedAt() const { return m_spawnedAt; }
    // Coach output counts as start-up progress.
    void noteOutput();
    // Wall time of the newest heartbeat of this run in a live-match state.
    std::optional<QDateTime> lastLiveHeartbeat() const { return m_lastLiveHeartbeat; }
    void tick();

private:
    void log(const QString &line) const;
    void checkHandshake(const CoachPersistedState &state);
    void checkSentinel(
        const CoachPersistedState &state, const std::optional<CoachHeartbeat> &heartbeat, const QDateTime &now);

    Collaborators m_c;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QDateTime m_spawnedAt;
    std::optional<QDateTime> m_previousTick;
    std::optional<QDateTime> m_lastOutput;
    QDateTime m_lastProgress;
    std::optional<QDateTime> m_lastLiveHeartbeat;
    bool m_firstHeartbeatSeen = false;
    bool m_latch = false;
    bool m_sentinelSeen = false;
    bool m_sentinelDeathReported = false;
    bool m_handshakeChecked = false;
};

} // namespace quorvalis
