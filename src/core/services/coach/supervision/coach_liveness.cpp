/*
 * Judges from probe results, heartbeat times and process output whether a running coach has
 * stopped working. evaluateWatchdogProbe and classifyLiveness take all times as arguments and keep
 * no state. CoachHeartbeatMonitor keeps the state for the second: start() resets it for a new
 * coach, and each tick reads the heartbeat, updates the progress time, runs the handshake and
 * sentinel checks and asks for a verdict. On a failure it reports, stops itself and then calls
 * kill, so watching the next coach needs another start().
 */
#include "core/services/coach/supervision/coach_liveness.h"

#include "core/services/coach/supervision/coach_install.h"

#include <cmath>

namespace quorvalis {

WatchdogDecision evaluateWatchdogProbe(int failedProbes, std::optional<std::chrono::milliseconds> lastLiveHeartbeat,
    std::chrono::milliseconds now, CoachProbeOutcome outcome, bool processAlive, std::chrono::milliseconds silenceStart,
    const CoachWatchdogConfig &config)
{
    if (!processAlive || outcome != CoachProbeOutcome::noAnswer)
        return {};
    // A live heartbeat within the excuse time shows the coach is busy, not hung, so the returned
    // count is 0 instead of one more.
    if (lastLiveHeartbeat && now - *lastLiveHeartbeat <= config.liveHeartbeatExcuse)
        return { WatchdogAction::none, 0,
            QStringLiteral("probe unanswered but the live-match heartbeat is fresh (load)") };
    const int count = failedProbes + 1;
    const auto silent = now - silenceStart;
    const qint64 silentSeconds = std::chrono::duration_cast<std::chrono::seconds>(silent).count();
    // Both limits must be reached. With limits of 3 probes and 60 s, a third miss after 45 s still
    // counts as 3/3, and a fourth after 60 s kills.
    if (count >= config.probesToKill && silent >= config.silenceToKill)
        return { WatchdogAction::kill, count,
            QStringLiteral("no answer to %1 probes, silent %2s").arg(count).arg(silentSeconds) };
    return { WatchdogAction::count, count,
        QStringLiteral("no answer (%1/%2), silent %3s").arg(count).arg(config.probesToKill).arg(silentSeconds) };
}

} // namespace quorvalis

namespace quorvalis {

namespace {

using std::chrono::milliseconds;

// Negative when the second time is the earlier one, so a clock set back doesn't exceed a limit.
milliseconds between(const QDateTime &from, const QDateTime &to)
{
    return milliseconds(from.msecsTo(to));
}

bool inStartup(const std::optional<QString> &state)
{
    return state == QStringLiteral("starting") || state == QStringLiteral("loading_models");
}

} // namespace

CoachLivenessVerdict classifyLiveness(qint64 pid, bool firstHeartbeatSeen,
    const std::optional<CoachHeartbeat> &heartbeat, const QDateTime &lastProgress,
    const std::optional<QDateTime> &previousTick, const QDateTime &now, const QDateTime &spawnedAt)
{
    // After a long gap between ticks, as when the machine slept, timestamps look old although the
    // coach had no chance to write. This tick gives no verdict, and the next one judges again.
    if (previousTick && between(*previousTick, now) > liveness::kTickGap)
        return {};
    std::optional<CoachHeartbeat> beat = heartbeat;
    // An unknown pid, 0 or absent from the heartbeat, can't reject it; the write time alone then
    // decides.
    if (beat) {
        const std::optional<QDateTime> wall = beat->tsWall();
        // A heartbeat another coach left behind tells nothing about this one.
        if ((pid != 0 && beat->pid && *beat->pid != pid) || (wall && *wall < spawnedAt))
            beat.reset();
    }
    const std::optional<QDateTime> wall = beat ? beat->tsWall() : std::nullopt;
    if (wall && CoachPersistedState::isLive(beat->state)) {
        const double age = double(between(*wall, now).count()) / 1000.0;
        if (age > double(liveness::kStallAfter.count()) / 1000.0) {
            CoachLivenessVerdict verdict;
            verdict.failure = CoachLivenessFailure::stall;
            verdict.reason = QStringLiteral("heartbeat frozen %1s while %2 (live match)")
                                 .arg(qint64(std::round(age)))
                                 .arg(*beat->state);
            // Rounded to one decimal for the report, while the text has whole seconds: 75.26 gives
            // 75.3 here and 75 in the reason.
            verdict.heartbeatAgeSec = std::round(age * 10.0) / 10.0;
            verdict.coachState = beat->state;
            verdict.matchId = beat->matchId;
            return verdict;
        }
    }
    // A timed heartbeat outside the two startup states means startup is over, so the limits below
    // don't apply.
    if (wall && !inStartup(beat->state))
        return {};
    // Progress is the latest of spawn, last noted progress and this heartbeat.
    QDateTime progress = lastProgress > spawnedAt ? lastProgress : spawnedAt;
    if (wall && *wall > progress)
        progress = *wall;
    const milliseconds sinceProgress = between(progress, now);
    // Both limits are needed: a slow start that still shows progress is left alone after the cap.
    if (between(spawnedAt, now) > liveness::kStartupCap && sinceProgress > liveness::kStartupNoProgress) {
        CoachLivenessVerdict verdict;
        verdict.failure = CoachLivenessFailure::stuckInit;
        // The 480 is written into the text, so it has to be changed together with kStartupCap.
        verdict.reason = QStringLiteral("no startup progress for %1s past the 480s cap (firstHeartbeatSeen=%2)")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(sinceProgress).count())
                             .arg(firstHeartbeatSeen ? QStringLiteral("true") : QStringLiteral("false"));
        verdict.coachState = beat && beat->state ? beat->state : std::optional<QString>(QStringLiteral("startup"));
        return verdict;
    }
    return {};
}

// The clock is taken from m_c, because the argument has already been moved from.
CoachHeartbeatMonitor::CoachHeartbeatMonitor(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_clock(m_c.clock ? *m_c.clock : Clock::system())
{ }

CoachHeartbeatMonitor::~CoachHeartbeatMonitor() = default;

void CoachHeartbeatMonitor::log(const QString &line) const
{
    if (m_c.log)
        m_c.log(line);
}

// Belongs at the spawn of a coach: heartbeats written before this moment are treated as another
// coach's. Stopping first keeps a repeated start from leaving two timers.
void CoachHeartbeatMonitor::start()
{
    stop();
    m_spawnedAt = m_clock.now();
    m_lastProgress = m_spawnedAt;
    m_previousTick.reset();
    m_lastOutput.reset();
    m_lastLiveHeartbeat.reset();
    m_firstHeartbeatSeen = false;
    m_latch = false;
    m_sentinelSeen = false;
    m_sentinelDeathReported = false;
    m_handshakeChecked = false;
    m_timer = m_clock.createTimer();
    m_timer->setSingleShot(false);
    connect(m_timer.get(), &ClockTimer::timeout, this, &CoachHeartbeatMonitor::tick);
    m_timer->start(m_c.interval);
}

void CoachHeartbeatMonitor::stop()
{
    // Releasing the timer below leaves m_timer null, so a second stop ends here.
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->disconnect();
    // Possibly called from the timer's own tick.
    m_timer.release()->deleteLater();
}

// Output counts as startup progress, so a coach that prints while loading isn't taken for stuck.
// It doesn't excuse a frozen live-match heartbeat.
void CoachHeartbeatMonitor::noteOutput()
{
    m_lastOutput = m_clock.now();
    m_lastProgress = *m_lastOutput;
}

void CoachHeartbeatMonitor::checkHandshake(const CoachPersistedState &state)
{
    if (m_handshakeChecked || !m_firstHeartbeatSeen)
        return;
    // Set before the session is read, so a missing session or an error isn't tried again until the
    // next start().
    m_handshakeChecked = true;
    try {
        const std::optional<CoachSession> session = state.readSession();
        if (!session)
            return;
        const QString appDir = state.dir().path();
        const QStringList problems = session->handshakeProblems(appDir);
        if (!problems.isEmpty() && m_c.reports)
            m_c.reports->reportObservabilityMisconfig(appDir, session->runtimeDir, problems);
    } catch (...) { }
}

// Reports a dead sentinel at most once per start(), and only during a live match after one has
// been seen. A sentinel record that vanishes later counts as dead, having neither a beacon nor a
// pid.
void CoachHeartbeatMonitor::checkSentinel(
    const CoachPersistedState &state, const std::optional<CoachHeartbeat> &heartbeat, const QDateTime &now)
{
    const std::optional<CoachSentinelInfo> sentinel = state.readSentinelInfo();
    if (sentinel)
        m_sentinelSeen = true;
    if (!m_sentinelSeen || m_sentinelDeathReported || !heartbeat || !CoachPersistedState::isLive(heartbeat->state))
        return;
    const std::optional<QDateTime> beacon = sentinel ? sentinel->tsWall() : std::nullopt;
    if (beacon && between(*beacon, now) <= liveness::kSentinelStale)
        return;
    // A stale beacon alone isn't enough while the sentinel's process is known to be alive.
    const std::optional<qint64> sentinelPid = sentinel ? sentinel->sentinelPid : std::nullopt;
    if (sentinelPid && m_c.pidAlive && m_c.pidAlive(*sentinelPid))
        return;
    m_sentinelDeathReported = true;
    if (m_c.reports)
        m_c.reports->reportSentinelDead();
}

void CoachHeartbeatMonitor::tick()
{
    try {
        // Returning before m_previousTick is updated makes a long inactive spell look like a tick
        // gap, which classifyLiveness then excuses once.
        if (!m_c.active || !m_c.active())
            return;
        const QDateTime now = m_clock.now();
        const std::optional<QDateTime> previous = std::exchange(m_previousTick, now);
        const CoachPersistedState state(m_c.runtimeDir());
        const std::optional<CoachHeartbeat> heartbeat = state.readHeartbeat();
        if (heartbeat && m_c.lifecycleReady && m_c.lifecycleReady() && m_c.perfCoachState)
            m_c.perfCoachState(heartbeat->state, heartbeat->matchId);
        if (m_c.webhooksDeferred && m_c.webhooksDeferred() && m_c.reevaluateWebhooks)
            m_c.reevaluateWebhooks(QStringLiteral("heartbeat"));

        const qint64 pid = m_c.pid ? m_c.pid() : 0;
        // The same ownership test as in classifyLiveness, since a foreign heartbeat must not mark
        // this coach as seen or move its progress.
        if (heartbeat && !(pid != 0 && heartbeat->pid && *heartbeat->pid != pid)) {
            const std::optional<QDateTime> wall = heartbeat->tsWall();
            if (wall && *wall >= m_spawnedAt) {
                m_firstHeartbeatSeen = true;
                if (CoachPersistedState::isLive(heartbeat->state))
                    m_lastLiveHeartbeat = wall;
                if (*wall > m_lastProgress)
                    m_lastProgress = *wall;
            }
        }
        checkHandshake(state);
        checkSentinel(state, heartbeat, now);

        const CoachLivenessVerdict verdict
            = classifyLiveness(pid, m_firstHeartbeatSeen, heartbeat, m_lastProgress, previous, now, m_spawnedAt);
        if (verdict.failure == CoachLivenessFailure::none) {
            m_latch = false;
            return;
        }
        // One failure is reported and killed once; a good verdict clears the latch.
        if (m_latch)
            return;
        m_latch = true;
        if (verdict.failure == CoachLivenessFailure::stuckInit) {
            log(QStringLiteral("Coach won't become ready (%1) — reporting + killing for respawn (dual-monitor c)")
                    .arg(verdict.reason));
            if (m_c.reports)
                m_c.reports->reportWontStart(verdict.coachState, verdict.reason);
        } else {
            log(QStringLiteral("Coach heartbeat stalled (%1) — reporting + killing for respawn (dual-monitor b2)")
                    .arg(verdict.reason));
            if (m_c.reports)
                m_c.reports->reportHung(verdict.coachState, verdict.heartbeatAgeSec, verdict.matchId);
        }
        // Stopping comes before the kill, because the callback may call start() for a new coach,
        // and a later stop would end that watch.
        stop();
        if (m_c.kill)
            m_c.kill(verdict.failure == CoachLivenessFailure::stuckInit ? CoachRecoveryCause::wontStart
                                                                        : CoachRecoveryCause::hung);
    } catch (...) {
        // Qt doesn't support exceptions leaving a slot, so a failed read is logged and the timer
        // goes on.
        log(QStringLiteral("Heartbeat monitor tick error (ignored): ") + exceptionMessage(std::current_exception()));
    }
}

} // namespace quorvalis
