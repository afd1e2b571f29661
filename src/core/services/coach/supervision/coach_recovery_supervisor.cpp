/*
 * Decides when a coach that ended or fell silent is started again and when to give up. onExit and
 * onLaunchFailed lead to scheduleRecovery, which checks a burst budget and an hourly cap, then
 * either arms a delayed respawn or pauses in the degraded state. onReady closes the recovery and
 * starts the watchdog; a watchdog kill comes back through onExit with its cause remembered in
 * m_pendingKillCause. The recovery cause, start time and attempt count span one recovery, from the
 * first failure until the coach is ready, paused or stopped on purpose. Launching, killing and
 * probing are callbacks supplied by the owner.
 */
#include "core/services/coach/supervision/coach_recovery_supervisor.h"

#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/supervision/coach_install.h"
#include "core/utils/detached_task.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace quorvalis {

namespace {

using std::chrono::milliseconds;

// Cuts off fractions: 1999 ms gives 1.
qint64 wholeSeconds(milliseconds duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

// Log lines name a cause the way the coach's own tools print it.
QString qualified(CoachRecoveryCause cause)
{
    return QStringLiteral("CoachRecoveryCause.") + coachRecoveryCauseName(cause);
}

// A timer must not be destroyed inside its own timeout signal.
void dropTimer(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->disconnect();
    // release() leaves the pointer null at once while the object lives on until the event loop
    // deletes it. Code that tests the pointer therefore sees the timer as gone immediately.
    timer.release()->deleteLater();
}

} // namespace

// The window is fixed at its first crash and does not slide; a crash exactly `burstWindow` later
// still belongs to it. With a budget of 3, crashes one to three are allowed and the fourth returns
// count 4 and a refusal. The caller must store the returned start and count for the next call.
CrashBudgetDecision evaluateCrashRestartBudget(
    std::optional<milliseconds> windowStart, milliseconds now, int count, const CoachRecoveryConfig &config)
{
    if (!windowStart || now - *windowStart > config.burstWindow) {
        windowStart = now;
        count = 0;
    }
    ++count;
    return { count <= config.burstBudget, count, *windowStart };
}

// Unlike the burst window, this one slides: each restart drops out once it is `hourlyWindow` old.
// The current restart is added only when allowed, so a refusal uses up no slot. With a budget of 5
// and five recent restarts, the result is a refusal with count 5.
HourlyCapDecision evaluateHourlyRestartCap(
    const QList<milliseconds> &restarts, milliseconds now, const CoachRecoveryConfig &config)
{
    HourlyCapDecision decision;
    for (const milliseconds at : restarts) {
        if (now - at < config.hourlyWindow)
            decision.restarts << at;
    }
    if (decision.restarts.size() < config.hourlyBudget) {
        decision.restarts << now;
        decision.allowed = true;
    }
    decision.count = int(decision.restarts.size());
    return decision;
}

milliseconds restartBackoff(int count, const CoachRecoveryConfig &config)
{
    if (config.backoff.empty())
        return milliseconds(0);
    const int last = int(config.backoff.size()) - 1;
    // The count starts at 1 and the last entry repeats. With three entries, count 1 takes index 0,
    // count 2 index 1 and count 7 index 2; a count of 0 is clamped to index 0.
    return config.backoff[size_t(std::clamp(count - 1, 0, last))];
}

// Holds a function instead of a reporter, so the reporter is fetched anew for each report. The
// reports run detached and their callers do not wait for them.
ReporterRecoveryTelemetry::ReporterRecoveryTelemetry(std::function<CoachFailureReporter &()> reporter)
    : m_reporter(std::move(reporter))
{ }

void ReporterRecoveryTelemetry::crashed(int exitCode)
{
    runDetached(m_reporter().reportCrashed(exitCode), QStringLiteral("coach crash report"));
}

void ReporterRecoveryTelemetry::unresponsive(int failedProbes, milliseconds silent)
{
    runDetached(m_reporter().reportHung(CoachFailureReporter::httpWatchdogHang(wholeSeconds(silent), failedProbes)),
        QStringLiteral("coach hang report"));
}

void ReporterRecoveryTelemetry::restartPaused(CoachRecoveryCause cause, const QString &cap, int restarts)
{
    runDetached(m_reporter().reportRestartPaused(coachRecoveryCauseName(cause), cap, restarts),
        QStringLiteral("coach restart-paused report"));
}

void ReporterRecoveryTelemetry::recovered(int attempts, CoachRecoveryCause cause, milliseconds downtime)
{
    runDetached(m_reporter().reportRecovered(attempts, coachRecoveryCauseName(cause), downtime),
        QStringLiteral("coach recovered report"));
}

void ReporterRecoveryTelemetry::reportWontLaunch(const QString &executable, const QString &error)
{
    runDetached(m_reporter().reportWontLaunch(executable, error), QStringLiteral("coach won't-launch report"));
}

void ReporterRecoveryTelemetry::reportWontStart(const std::optional<QString> &coachState, const QString &reason)
{
    runDetached(m_reporter().reportWontStart(coachState, reason), QStringLiteral("coach won't-start report"));
}

// Carries coach state, heartbeat age and match, whereas unresponsive() describes a hang by silence
// and failed probes; both end in the reporter's reportHung.
void ReporterRecoveryTelemetry::reportHung(
    const std::optional<QString> &coachState, double heartbeatAgeSec, const std::optional<QString> &matchId)
{
    CoachFailureReporter::HungDetails details;
    details.coachState = coachState;
    details.heartbeatAgeSec = heartbeatAgeSec;
    details.matchId = matchId;
    runDetached(m_reporter().reportHung(std::move(details)), QStringLiteral("coach hang report"));
}

void ReporterRecoveryTelemetry::reportSentinelDead()
{
    runDetached(m_reporter().reportSentinelDead(), QStringLiteral("coach sentinel report"));
}

void ReporterRecoveryTelemetry::reportObservabilityMisconfig(
    const QString &appRuntimeDir, const std::optional<QString> &coachRuntimeDir, const QStringList &problems)
{
    runDetached(m_reporter().reportObservabilityMisconfig(appRuntimeDir, coachRuntimeDir, problems),
        QStringLiteral("coach observability report"));
}

// The clock is taken from m_c because the parameter has already been moved from, so m_c must be
// initialised before m_clock.
CoachRecoverySupervisor::CoachRecoverySupervisor(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_clock(m_c.clock ? *m_c.clock : Clock::system())
{
    // The notifier is used without a test throughout, while the other collaborators may be empty
    // and are checked before use.
    Q_ASSERT(m_c.notifier);
}

CoachRecoverySupervisor::~CoachRecoverySupervisor() = default;

void CoachRecoverySupervisor::log(const QString &line) const
{
    if (m_c.log)
        m_c.log(line);
}

void CoachRecoverySupervisor::status(const QString &text) const
{
    if (m_statusSink)
        m_statusSink(QStringLiteral("INFO - ") + text);
}

bool CoachRecoverySupervisor::canRetry() const
{
    // A coach that has never been ready in this supervisor's lifetime offers no retry, even when
    // degraded.
    return m_c.notifier->value() == CoachLifecycle::degraded && m_wasReadyOnce;
}

void CoachRecoverySupervisor::cancelRespawn()
{
    dropTimer(m_respawnTimer);
}

// Leaves the burst count and the hourly list alone, so a pause does not refill the restart
// budgets.
void CoachRecoverySupervisor::clearRecovery()
{
    m_recoveryCause.reset();
    m_recoveryStartedAt.reset();
    m_attempts = 0;
}

void CoachRecoverySupervisor::onSpawned()
{
    // An open recovery tells a respawn from a first start, which is shown as starting.
    if (m_recoveryCause)
        m_c.notifier->set(CoachLifecycle::reconnecting, m_recoveryCause);
    else
        m_c.notifier->set(CoachLifecycle::starting);
}

void CoachRecoverySupervisor::onReady()
{
    if (m_recoveryCause) {
        // The downtime and attempts must be read before clearRecovery() below wipes them.
        const milliseconds down = m_recoveryStartedAt ? now() - *m_recoveryStartedAt : milliseconds(0);
        log(QStringLiteral("Coach recovered after %1 (%2 attempt(s), %3s down)")
                .arg(qualified(*m_recoveryCause))
                .arg(m_attempts)
                .arg(wholeSeconds(down)));
        if (m_c.telemetry)
            m_c.telemetry->recovered(m_attempts, *m_recoveryCause, down);
    }
    clearRecovery();
    m_pendingKillCause.reset();
    // Becoming ready forgives the burst but not the hourly list. A coach that gets ready and
    // crashes again each time is therefore still stopped by the hourly cap.
    m_burstCount = 0;
    m_burstWindowStart.reset();
    m_wasReadyOnce = true;
    m_c.notifier->set(CoachLifecycle::ready);
    startWatchdog();
}

void CoachRecoverySupervisor::onExit(int exitCode, bool stopRequested)
{
    // Taken and cleared in one step, so the cause explains this exit only and cannot be blamed for
    // a later one.
    const std::optional<CoachRecoveryCause> killCause = std::exchange(m_pendingKillCause, std::nullopt);
    stopWatchdog();
    // Exit code 42 is treated like a requested stop: no crash report and no respawn.
    if (exitCode == 42 || stopRequested) {
        m_c.notifier->set(CoachLifecycle::stopped);
        return;
    }
    // A kill made by the supervisor is not a crash; the watchdog has already reported its own as
    // unresponsive.
    if (!killCause && m_c.telemetry)
        m_c.telemetry->crashed(exitCode);
    scheduleRecovery(killCause.value_or(CoachRecoveryCause::crashed), QStringLiteral("exit code %1").arg(exitCode));
}

void CoachRecoverySupervisor::onLaunchFailed()
{
    // A first launch that fails goes straight to degraded without a retry. Only a failed relaunch
    // inside a recovery returns to the budgets and the backoff.
    if (!m_recoveryCause) {
        m_c.notifier->set(CoachLifecycle::degraded, CoachRecoveryCause::wontLaunch);
        return;
    }
    scheduleRecovery(CoachRecoveryCause::wontLaunch, QStringLiteral("launch failed"));
}

void CoachRecoverySupervisor::onPluginRestartSuppressed()
{
    stopWatchdog();
    // The coach's restart budgets are not consulted here, hence the count of 0.
    pause(CoachRecoveryCause::pluginLoop, QStringLiteral("plugin_restart"), 0);
}

void CoachRecoverySupervisor::onIntentionalStop()
{
    // An armed timer would otherwise bring the coach back after the stop. A timeout already being
    // handled is covered too, because runRespawn() does nothing once the cause is cleared.
    cancelRespawn();
    stopWatchdog();
    m_pendingKillCause.reset();
    clearRecovery();
    m_c.notifier->set(CoachLifecycle::stopped);
}

void CoachRecoverySupervisor::killForRecovery(CoachRecoveryCause cause)
{
    // One kill at a time: a second request is dropped until onExit has consumed the first. Without
    // a live process, or a callback to ask about it, no exit would follow.
    if (m_pendingKillCause || !(m_c.isProcessAlive && m_c.isProcessAlive()))
        return;
    // Must be set before killProcess(), since the exit may be reported during that call and onExit
    // reads the cause.
    m_pendingKillCause = cause;
    if (!m_recoveryCause)
        m_recoveryCause = cause;
    if (!m_recoveryStartedAt)
        m_recoveryStartedAt = now();
    stopWatchdog();
    status(cause == CoachRecoveryCause::hung ? QStringLiteral("Coach not responding — restarting…")
                                             : QStringLiteral("Coach restarting…"));
    m_c.notifier->set(CoachLifecycle::reconnecting, cause);
    if (m_c.killProcess)
        m_c.killProcess();
}

void CoachRecoverySupervisor::scheduleRecovery(CoachRecoveryCause cause, const QString &reason)
{
    // The first cause and start time are kept through repeated failures, so onReady reports the
    // whole outage. The notifier below shows the latest cause instead.
    if (!m_recoveryCause)
        m_recoveryCause = cause;
    if (!m_recoveryStartedAt)
        m_recoveryStartedAt = now();
    m_c.notifier->set(CoachLifecycle::reconnecting, cause);

    // The burst budget comes first, so a restart it refuses takes no hourly slot.
    const CrashBudgetDecision burst = evaluateCrashRestartBudget(m_burstWindowStart, now(), m_burstCount, m_c.config);
    m_burstWindowStart = burst.windowStart;
    m_burstCount = burst.count;
    if (!burst.allowed) {
        pause(cause, QStringLiteral("burst"), burst.count);
        return;
    }
    const HourlyCapDecision hourly = evaluateHourlyRestartCap(m_hourlyRestarts, now(), m_c.config);
    m_hourlyRestarts = hourly.restarts;
    if (!hourly.allowed) {
        pause(cause, QStringLiteral("hourly"), hourly.count);
        return;
    }
    // The delay follows the hourly count, not the burst count, so it keeps growing even when the
    // coach becomes ready between crashes.
    const milliseconds delay = restartBackoff(hourly.count, m_c.config);
    ++m_attempts;
    log(QStringLiteral("Coach gone (%1, %2) — respawning in %3s (%4/%5 this hour, %6/%7 burst)")
            .arg(reason, qualified(cause))
            .arg(wholeSeconds(delay))
            .arg(hourly.count)
            .arg(m_c.config.hourlyBudget)
            .arg(burst.count)
            .arg(m_c.config.burstBudget));
    status(cause == CoachRecoveryCause::hung ? QStringLiteral("Coach not responding — restarting…")
                                             : QStringLiteral("Coach stopped unexpectedly — restarting…"));
    // Replaces a respawn that is still waiting, so two exits in a row cannot launch twice.
    cancelRespawn();
    m_respawnTimer = m_clock.singleShot(delay);
    connect(m_respawnTimer.get(), &ClockTimer::timeout, this, [this] {
        // Runs inside the timer's own timeout, which is why the deletion is deferred. The pointer
        // is null before the relaunch begins, so a failure during it can arm a new timer.
        dropTimer(m_respawnTimer);
        runDetached(runRespawn(), QStringLiteral("coach respawn"));
    });
}

void CoachRecoverySupervisor::pause(CoachRecoveryCause cause, const QString &cap, int restarts)
{
    cancelRespawn();
    log(QStringLiteral(
        "Coach automatic restart paused (%1 cap, cause %2, %3 restarts in window). Leaving the coach stopped.")
            .arg(cap, qualified(cause))
            .arg(restarts));
    status(QStringLiteral("Coach keeps stopping — automatic restart paused."));
    m_c.notifier->set(CoachLifecycle::degraded, cause);
    if (m_c.telemetry)
        m_c.telemetry->restartPaused(cause, cap, restarts);
    // Ends the recovery, so a later retry() has to take its cause from the notifier.
    clearRecovery();
}

QCoro::Task<> CoachRecoverySupervisor::runRespawn()
{
    // Things may have changed since the timer was armed: a stop clears the cause, and another
    // route may have started the coach already.
    if (!m_recoveryCause || (m_c.isProcessAlive && m_c.isProcessAlive()) || !m_c.relaunch)
        co_return;
    // The supervisor may be destroyed while the relaunch is awaited, so the handler checks this
    // before it touches members.
    QPointer<CoachRecoverySupervisor> self(this);
    try {
        QCoro::Task<> relaunch = m_c.relaunch();
        co_await relaunch;
    } catch (...) {
        // Only logs. Another attempt is scheduled when the failure also arrives through
        // onLaunchFailed() or onExit().
        if (self)
            log(QStringLiteral("Coach respawn attempt failed: ") + exceptionMessage(std::current_exception()));
    }
}

QCoro::Task<> CoachRecoverySupervisor::retry()
{
    log(QStringLiteral("Coach restart retried by the user"));
    cancelRespawn();
    // A retry by the user starts with full hourly and burst budgets, and it relaunches at once
    // without a backoff.
    m_hourlyRestarts.clear();
    m_burstCount = 0;
    m_burstWindowStart.reset();
    // After a pause the recovery is already cleared, but the notifier still holds the cause it was
    // degraded with.
    if (!m_recoveryCause)
        m_recoveryCause = m_c.notifier->cause().value_or(CoachRecoveryCause::crashed);
    if (!m_recoveryStartedAt)
        m_recoveryStartedAt = now();
    ++m_attempts;
    m_c.notifier->set(CoachLifecycle::reconnecting, m_recoveryCause);
    status(QStringLiteral("Restarting the coach…"));
    QCoro::Task<> respawn = runRespawn();
    co_await respawn;
}

void CoachRecoverySupervisor::noteContact()
{
    // A contact less than one probe interval old lets the next tick skip its own probe.
    m_lastContact = now();
}

void CoachRecoverySupervisor::startWatchdog()
{
    stopWatchdog();
    // A probe still in flight for an earlier coach compares this number after its await and drops
    // its result when it differs.
    ++m_watchdogRun;
    // Both marks begin now, so the first tick does not look late and silence is not counted from
    // before this watch.
    m_lastTick = now();
    m_lastAnswer = now();
    m_watchdogTimer = m_clock.createTimer();
    m_watchdogTimer->setSingleShot(false);
    connect(m_watchdogTimer.get(), &ClockTimer::timeout, this,
        [this] { runDetached(watchdogTick(), QStringLiteral("coach watchdog tick")); });
    m_watchdogTimer->start(m_c.config.watchdog.probeInterval);
}

void CoachRecoverySupervisor::stopWatchdog()
{
    // Invalidates a probe in flight, and only when a watch was actually running.
    if (m_watchdogTimer)
        ++m_watchdogRun;
    dropTimer(m_watchdogTimer);
    m_failedProbes = 0;
}

void CoachRecoverySupervisor::resetSilence(milliseconds at)
{
    m_failedProbes = 0;
    m_lastAnswer = at;
}

std::optional<milliseconds> CoachRecoverySupervisor::lastLiveHeartbeatInstant() const
{
    if (!m_c.lastLiveHeartbeat)
        return std::nullopt;
    const std::optional<QDateTime> wall = m_c.lastLiveHeartbeat();
    if (!wall || !wall->isValid())
        return std::nullopt;
    // The heartbeat carries wall time; the watchdog counts on the boot clock.
    return now() - milliseconds(m_clock.now().toMSecsSinceEpoch() - wall->toMSecsSinceEpoch());
}

QCoro::Task<> CoachRecoverySupervisor::watchdogTick()
{
    // A probe may outlast the interval; ticks that fire meanwhile are skipped, so probes never
    // overlap.
    if (m_tickBusy)
        co_return;
    m_tickBusy = true;
    QPointer<CoachRecoverySupervisor> self(this);
    try {
        const CoachWatchdogConfig &config = m_c.config.watchdog;
        bool probe = false;
        const milliseconds at = now();
        // A detached tick can find the watchdog already stopped, and then it only releases the
        // busy flag.
        if (m_watchdogTimer) {
            const std::optional<milliseconds> previous = std::exchange(m_lastTick, at);
            // A late tick means that the application's own timers stood still, for example during
            // system sleep, so the silence is not the coach's fault. With an interval of 10 s and
            // a slack of 5 s, a gap of 16 s restarts the count.
            if (previous && at - *previous > config.probeInterval + config.lateTickSlack)
                resetSilence(at);
            else if (m_c.isHibernating && m_c.isHibernating())
                resetSilence(at);
            else if (!(m_c.isProcessAlive && m_c.isProcessAlive()))
                m_failedProbes = 0;
            else if (m_lastContact && at - *m_lastContact < config.probeInterval) {
                // Recent contact stands in for a probe: failures go back to 0 and silence is
                // counted from that contact.
                m_failedProbes = 0;
                m_lastAnswer = m_lastContact;
            } else {
                probe = true;
            }
        }
        if (probe && m_c.probe) {
            // Copied before the await, because a stop or a restart of the watchdog changes the
            // member meanwhile.
            const quint64 run = m_watchdogRun;
            QCoro::Task<CoachProbeOutcome> request = m_c.probe();
            const CoachProbeOutcome outcome = co_await request;
            if (!self)
                co_return;
            // Stopped (or stopped and started for a new coach) meanwhile.
            if (m_watchdogTimer && run == m_watchdogRun) {
                const milliseconds t = now();
                // Any outcome except noAnswer proves contact. It is recorded before the silence is
                // worked out, so an answered probe is judged with a silence of 0.
                if (outcome != CoachProbeOutcome::noAnswer)
                    m_lastContact = t;
                std::optional<milliseconds> silenceStart;
                // Silence runs from the later of the two marks, as noteContact() may have moved
                // one during the probe. With marks at 40 s and 55 s and the time at 70 s, it is 15
                // s; without marks it is 0.
                for (const std::optional<milliseconds> &mark : { m_lastAnswer, m_lastContact }) {
                    if (mark && (!silenceStart || *mark > *silenceStart))
                        silenceStart = mark;
                }
                const milliseconds since = silenceStart.value_or(t);
                const bool alive = m_c.isProcessAlive && m_c.isProcessAlive();
                const WatchdogDecision decision = evaluateWatchdogProbe(
                    m_failedProbes, lastLiveHeartbeatInstant(), t, outcome, alive, since, config);
                m_failedProbes = decision.failedProbes;
                if (outcome != CoachProbeOutcome::noAnswer)
                    m_lastAnswer = t;
                const QString note = decision.note.value_or(QString());
                switch (decision.action) {
                case WatchdogAction::none:
                    if (decision.note)
                        log(QStringLiteral("Coach watchdog: ") + note);
                    break;
                case WatchdogAction::count:
                    log(QStringLiteral("Coach health check failed: ") + note);
                    break;
                case WatchdogAction::kill:
                    log(QStringLiteral("Coach unresponsive (%1) — killing for respawn (RC-5 hang recovery)").arg(note));
                    if (m_c.telemetry)
                        m_c.telemetry->unresponsive(decision.failedProbes, t - since);
                    // This also stops the watchdog and clears the failure count; the respawn
                    // itself follows when the exit reaches onExit().
                    killForRecovery(CoachRecoveryCause::hung);
                    break;
                }
            }
        }
    } catch (...) {
        // An error costs this tick only: the repeating timer stays armed and the next tick tries
        // again.
        if (self)
            log(QStringLiteral("Coach watchdog tick error (ignored): ") + exceptionMessage(std::current_exception()));
    }
    // Released after the handler, so a probe that throws cannot block later ticks.
    if (self)
        m_tickBusy = false;
}

} // namespace quorvalis
