/*
 * Turns one probe outcome and the caller's running count into a decision and keeps no state, so
 * the returned failedProbes has to be passed into the next call.
 */
#include "core/services/coach/coach_liveness.h"

namespace quorvalis {

WatchdogDecision evaluateWatchdogProbe(int failedProbes, std::optional<std::chrono::milliseconds> lastLiveHeartbeat,
    std::chrono::milliseconds now, CoachProbeOutcome outcome, bool processAlive, std::chrono::milliseconds silenceStart,
    const CoachWatchdogConfig &config)
{
    // Any HTTP reply shows that the process still responds, and a dead process leaves nothing to
    // kill; both reset the count to 0.
    if (!processAlive || outcome != CoachProbeOutcome::noAnswer)
        return {};
    // The limit is inclusive: by default a heartbeat 30,000 ms old still excuses the probe, one of
    // 30,001 ms does not.
    if (lastLiveHeartbeat && now - *lastLiveHeartbeat <= config.liveHeartbeatExcuse)
        return { WatchdogAction::none, 0,
            QStringLiteral("probe unanswered but the live-match heartbeat is fresh (load)") };
    const int count = failedProbes + 1;
    const auto silent = now - silenceStart;
    const qint64 silentSeconds = std::chrono::duration_cast<std::chrono::seconds>(silent).count();
    // Both limits must be met: by default a third miss after 60 s of silence only counts, while a
    // fourth after 95 s kills.
    if (count >= config.probesToKill && silent >= config.silenceToKill)
        return { WatchdogAction::kill, count,
            QStringLiteral("no answer to %1 probes, silent %2s").arg(count).arg(silentSeconds) };
    return { WatchdogAction::count, count,
        QStringLiteral("no answer (%1/%2), silent %3s").arg(count).arg(config.probesToKill).arg(silentSeconds) };
}

} // namespace quorvalis
