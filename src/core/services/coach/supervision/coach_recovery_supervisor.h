#pragma once

// Brings the coach back after it crashes, hangs or will not start: a respawn
// after a back-off, two restart budgets that end a crash loop, a paused
// ("degraded") state that only the user leaves, and the HTTP watchdog that
// detects a coach whose process lives but whose server is silent. It starts
// and kills no process itself: the supervisor service hands it callbacks, so
// the policy runs against fakes on a manual clock.

#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/services/coach/supervision/coach_liveness.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

struct CoachRecoveryConfig
{
    int burstBudget = 5;
    std::chrono::milliseconds burstWindow { 300'000 };
    int hourlyBudget = 6;
    std::chrono::milliseconds hourlyWindow { 3'600'000 };
    // The wait before the n-th restart of the hour is entry n-1, clamped.
    std::vector<std::chrono::milliseconds> backoff { std::chrono::seconds(1), std::chrono::seconds(10),
        std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120) };
    CoachWatchdogConfig watchdog;
};

struct CrashBudgetDecision
{
    bool allowed = false;
    // Failures in the current burst window, this one included.
    int count = 0;
    std::chrono::milliseconds windowStart {};
};

struct HourlyCapDecision
{
    bool allowed = false;
    // Restart times inside the last hour, this one included when allowed.
    QList<std::chrono::milliseconds> restarts;
    int count = 0;
};

CrashBudgetDecision evaluateCrashRestartBudget(std::optional<std::chrono::milliseconds> windowStart,
    std::chrono::milliseconds now, int count, const CoachRecoveryConfig &config = {});
HourlyCapDecision evaluateHourlyRestartCap(const QList<std::chrono::milliseconds> &restarts,
    std::chrono::milliseconds now, const CoachRecoveryConfig &config = {});
std::chrono::milliseconds restartBackoff(int count, const CoachRecoveryConfig &config = {});

// Where the supervisor's reports go (the coach failure reporter in the
// running app).
class CoachRecoveryTelemetry
{
public:
    virtual ~CoachRecoveryTelemetry() = default;
    virtual void crashed(int exitCode) = 0;
    virtual void unresponsive(int failedProbes, std::chrono::milliseconds silent) = 0;
    // `cap` is "burst", "hourly" or "plugin_restart".
    virtual void restartPaused(CoachRecoveryCause cause, const QString &cap, int restarts) = 0;
    virtual void recovered(int attempts, CoachRecoveryCause cause, std::chrono::milliseconds downtime) = 0;
};

class CoachFailureReporter;

// Both reporting interfaces over the coach failure reporter; the reporter is
// looked up at every report, so one installed later is used.
class ReporterRecoveryTelemetry final : public CoachRecoveryTelemetry, public CoachSupervisionReports
{
public:
    explicit ReporterRecoveryTelemetry(std::function<CoachFailureReporter &()> reporter);

    void crashed(int exitCode) override;
    void unresponsive(int failedProbes, std::chrono::milliseconds silent) override;
    void restartPaused(CoachRecoveryCause cause, const QString &cap, int restarts) override;
    void recovered(int attempts, CoachRecoveryCause cause, std::chrono::milliseconds downtime) override;

    void reportWontLaunch(const QString &executable, const QString &error) override;
    void reportWontStart(const std::optional<QString> &coachState, const QString &reason) override;
    void reportHung(const std::optional<QString> &coachState, double heartbeatAgeSec,
        const std::optional<QString> &matchId) override;
    void reportSentinelDead() override;
    void reportObservabilityMisconfig(const QString &appRuntimeDir, const std::optional<QString> &coachRuntimeDir,
        const QStringList &problems) override;

private:
    std::function<CoachFailureReporter &()> m_reporter;
};

class CoachRecoverySupervisor : public QObject
{
    Q_OBJECT

public:
    using StatusLine = std::function<void(const QString &)>;

    struct Collaborators
    {
        // Shared with the service, which exposes it.
        CoachLifecycleNotifier *notifier = nullptr;
        CoachRecoveryConfig config;
        // Starts a new coach; catches and logs its own failures.
        std::function<QCoro::Task<>()> relaunch;
        std::function<bool()> isProcessAlive;
        std::function<void()> killProcess;
        // One "/ready" probe; never throws.
        std::function<QCoro::Task<CoachProbeOutcome>()> probe;
        // Unset: never hibernating.
        std::function<bool()> isHibernating;
        // Wall time of the newest heartbeat seen during a live match.
        std::function<std::optional<QDateTime>()> lastLiveHeartbeat;
        CoachRecoveryTelemetry *telemetry = nullptr;
        std::function<void(const QString &)> log;
        Clock *clock = nullptr;
    };

    explicit CoachRecoverySupervisor(Collaborators collaborators, QObject *parent = nullptr);
    ~CoachRecoverySupervisor() override;

    void setStatusSink(StatusLine sink) { m_statusSink = std::move(sink); }

    void onSpawned();
    void onReady();
    // Exit code 42 is the service's own business and never arrives here.
    void onExit(int exitCode, bool stopRequested);
    void onLaunchFailed();
    void onPluginRestartSuppressed();
    void onIntentionalStop();
    void killForRecovery(CoachRecoveryCause cause);
    QCoro::Task<> retry();
    void noteContact();

    void startWatchdog();
    void stopWatchdog();
    QCoro::Task<> watchdogTick();

    bool canRetry() const;
    bool wasReadyOnce() const { return m_wasReadyOnce; }
    bool recoveryUnderWay() const { return m_recoveryCause.has_value(); }
    bool watchdogRunning() const { return m_watchdogTimer != nullptr; }
    bool respawnPending() const { return m_respawnTimer != nullptr; }
    int failedProbes() const { return m_failedProbes; }
    const CoachRecoveryConfig &config() const { return m_c.config; }

private:
    std::chrono::milliseconds now() const { return m_clock.bootTime(); }
    void log(const QString &line) const;
    void status(const QString &text) const;
    void scheduleRecovery(CoachRecoveryCause cause, const QString &reason);
    void pause(CoachRecoveryCause cause, const QString &cap, int restarts);
    void cancelRespawn();
    void clearRecovery();
    QCoro::Task<> runRespawn();
    void resetSilence(std::chrono::milliseconds at);
    std::optional<std::chrono::milliseconds> lastLiveHeartbeatInstant() const;

    Collaborators m_c;
    Clock &m_clock;
    StatusLine m_statusSink;
    bool m_wasReadyOnce = false;
    std::optional<CoachRecoveryCause> m_pendingKillCause;
    std::optional<CoachRecoveryCause> m_recoveryCause;
    std::optional<std::chrono::milliseconds> m_recoveryStartedAt;
    int m_attempts = 0;
    int m_burstCount = 0;
    std::optional<std::chrono::milliseconds> m_burstWindowStart;
    QList<std::chrono::milliseconds> m_hourlyRestarts;
    std::unique_ptr<ClockTimer> m_respawnTimer;

    std::unique_ptr<ClockTimer> m_watchdogTimer;
    int m_failedProbes = 0;
    std::optional<std::chrono::milliseconds> m_lastTick;
    std::optional<std::chrono::milliseconds> m_lastAnswer;
    std::optional<std::chrono::milliseconds> m_lastContact;
    bool m_tickBusy = false;
    quint64 m_watchdogRun = 0;
};

} // namespace quorvalis
