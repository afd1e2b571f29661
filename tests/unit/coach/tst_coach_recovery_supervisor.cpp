// Crash recovery on the manual clock: the budgets, the back-off steps, the
// pause and the user's retry, the kill for recovery, and the lifecycle
// notifier's change rules.

#include "core/services/coach/supervision/coach_recovery_supervisor.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// One telemetry call flattened to text, so a test can compare a whole report at once. The
// defaulted equality is what QCOMPARE, contains() and count() rely on.
struct Report
{
    QString kind;
    QString detail;
    bool operator==(const Report &) const = default;
};

// Keeps the reports in call order, so last() is the newest. Durations are cut to whole seconds by
// integer division.
struct RecordingTelemetry final : CoachRecoveryTelemetry
{
    QList<Report> reports;
    void crashed(int exitCode) override { reports << Report { "crashed", QString::number(exitCode) }; }
    void unresponsive(int failedProbes, std::chrono::milliseconds silent) override
    {
        // Five failed probes over 100000 ms of silence become "5 100".
        reports << Report { "unresponsive", QStringLiteral("%1 %2").arg(failedProbes).arg(silent.count() / 1000) };
    }
    void restartPaused(CoachRecoveryCause cause, const QString &cap, int restarts) override
    {
        // The two-argument arg() fills %1 and %2 in one pass, then the count goes into %3, as in
        // "crashed burst 6".
        reports << Report { "restartPaused",
            QStringLiteral("%1 %2 %3").arg(coachRecoveryCauseName(cause), cap).arg(restarts) };
    }
    void recovered(int attempts, CoachRecoveryCause cause, std::chrono::milliseconds downtime) override
    {
        reports << Report { "recovered",
            QStringLiteral("%1 %2 %3").arg(attempts).arg(coachRecoveryCauseName(cause)).arg(downtime.count() / 1000) };
    }
};

// A coach that exists only as a flag: relaunch "spawns" it at once.
struct Rig
{
    // Time passes only when a test advances this clock, so back-offs and probe intervals can be
    // checked to the millisecond.
    test::ManualClock clock;
    CoachLifecycleNotifier notifier;
    RecordingTelemetry telemetry;
    QStringList log;
    QStringList status;
    // What the supervisor is told about the process. Only spawn(), crash() and the tests change
    // it; a kill doesn't.
    bool alive = false;
    int relaunches = 0;
    // Kill requests are only counted. The process stays alive until the test calls crash(), which
    // leaves room to test what happens between a kill and its exit.
    int kills = 0;
    // Each relaunch spawns a coach unless this is set.
    bool relaunchFails = false;
    // Outcomes handed out in order, one for each probe. An empty queue means no answer, so silence
    // is the default.
    QList<CoachProbeOutcome> probes;
    std::chrono::milliseconds probeDelay { 0 };
    // Counted when a probe begins, before its delay, so a probe still waiting is included.
    int probesStarted = 0;
    std::optional<QDateTime> liveHeartbeat;
    bool hibernating = false;
    // Declared last so that it is destroyed first, while the clock, notifier and telemetry it
    // points to still exist.
    std::unique_ptr<CoachRecoverySupervisor> supervisor;

    // The callbacks capture this, so a Rig has to stay where it was built. The relaunch callback
    // uses supervisor, which is set only at the end; it must not run during construction.
    Rig()
    {
        CoachRecoverySupervisor::Collaborators c;
        c.notifier = &notifier;
        // Reports the outcome to the supervisor from inside the relaunch, before the coroutine
        // returns. The attempt is counted first, so failed launches count too.
        c.relaunch = [this]() -> QCoro::Task<> {
            ++relaunches;
            if (relaunchFails)
                supervisor->onLaunchFailed();
            else
                spawn();
            co_return;
        };
        c.isProcessAlive = [this] { return alive; };
        c.killProcess = [this] { ++kills; };
        c.probe = [this]() -> QCoro::Task<CoachProbeOutcome> {
            ++probesStarted;
            if (probeDelay > std::chrono::milliseconds(0)) {
                QCoro::Task<> wait = clock.sleep(probeDelay);
                co_await wait;
            }
            // The outcome is taken after the delay, so a test can still queue one while the probe
            // waits.
            co_return probes.isEmpty() ? CoachProbeOutcome::noAnswer : probes.takeFirst();
        };
        c.isHibernating = [this] { return hibernating; };
        c.lastLiveHeartbeat = [this] { return liveHeartbeat; };
        c.telemetry = &telemetry;
        c.log = [this](const QString &line) { log << line; };
        c.clock = &clock;
        supervisor = std::make_unique<CoachRecoverySupervisor>(std::move(c));
        supervisor->setStatusSink([this](const QString &line) { status << line; });
    }

    // The flag is set before the supervisor hears of it, so a liveness check made from onSpawned()
    // sees a running process. Ready is a separate step.
    void spawn()
    {
        alive = true;
        supervisor->onSpawned();
    }
    // The flag is cleared first for the same reason as in spawn(). With false as the second
    // argument the exit leads to recovery; updateExitAndStopsEndStopped passes true and ends in
    // stopped.
    void crash(int code = 1)
    {
        alive = false;
        supervisor->onExit(code, false);
    }
    void ready() { supervisor->onReady(); }
    // Advances to the pending respawn; false when none runs in `limit`.
    bool respawnWithin(std::chrono::milliseconds limit)
    {
        const int before = relaunches;
        clock.advance(limit);
        // Exactly one more relaunch is wanted, so two within the limit also give false. The clock
        // moves by the whole limit either way, so consecutive calls add up.
        return relaunches == before + 1;
    }
};

} // namespace

// Drives the supervisor through Rig: a test spawns, crashes or silences the pretend coach,
// advances the manual clock, then reads the notifier, log, status lines and telemetry. Nearly all
// slots build a fresh Rig, because the budgets, the pause and the ready mark carry over from one
// event to the next. The budget and back-off functions are also tested alone, with times passed
// in, to pin their exact limits.
class TstCoachRecoverySupervisor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void budgetsAndBackoffArePure_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("seconds");
        // Counts 0 and 1 share the first step, and from 5 on the wait stays at 120 s, however
        // large the count.
        for (const auto &[count, seconds] :
            { std::pair { 0, 1 }, { 1, 1 }, { 2, 10 }, { 3, 30 }, { 4, 60 }, { 5, 120 }, { 6, 120 }, { 99, 120 } })
            QTest::addRow("restart %d", count) << count << seconds;
    }
    void budgetsAndBackoffArePure()
    {
        QFETCH(int, count);
        QFETCH(int, seconds);
        QCOMPARE(restartBackoff(count), std::chrono::milliseconds(std::chrono::seconds(seconds)));
    }

    void burstWindowAndHourlyCap()
    {
        // Five in a window are allowed, the sixth is not; a window older
        // than 300 s starts again at now.
        CrashBudgetDecision burst = evaluateCrashRestartBudget(std::nullopt, 1000s, 0);
        // No window yet: the first failure opens one at now and is itself counted, giving 1.
        QVERIFY(burst.allowed);
        QCOMPARE(burst.count, 1);
        QCOMPARE(burst.windowStart, std::chrono::milliseconds(1000s));
        // Exactly 300 s after the start is still inside the window, so this is failure 5 + 1 = 6
        // and is refused.
        burst = evaluateCrashRestartBudget(1000s, 1300s, 5);
        QVERIFY(!burst.allowed);
        QCOMPARE(burst.count, 6);
        // One millisecond later the window has run out. The five earlier failures no longer
        // matter, and this one starts a new window as number 1.
        burst = evaluateCrashRestartBudget(1000s, 1300s + 1ms, 5);
        QVERIFY(burst.allowed);
        QCOMPARE(burst.count, 1);
        QCOMPARE(burst.windowStart, std::chrono::milliseconds(1300s + 1ms));

        // Restarts an hour old or older drop out; with six left, refused.
        const QList<std::chrono::milliseconds> six { 100s, 4000s, 4001s, 4002s, 4003s, 4004s, 4005s };
        // At 7599 s the entry at 100 s drops out, while 4000 s is only 3599 s old and stays. Six
        // remain, so there is no room for another.
        HourlyCapDecision hourly = evaluateHourlyRestartCap(six, 7599s);
        QVERIFY(!hourly.allowed);
        QCOMPARE(hourly.count, 6);
        QCOMPARE(hourly.restarts.first(), std::chrono::milliseconds(4000s));
        // At 7600 s the entry at 4000 s is exactly an hour old and drops out. Five remain, the
        // restart is allowed and added at the end, which makes the count 6 again.
        hourly = evaluateHourlyRestartCap(six, 7600s);
        QVERIFY(hourly.allowed);
        QCOMPARE(hourly.count, 6);
        QCOMPARE(hourly.restarts.first(), std::chrono::milliseconds(4001s));
        QCOMPARE(hourly.restarts.last(), std::chrono::milliseconds(7600s));
    }

    void sixCrashesInABurstPauseWithTheBurstCap()
    {
        Rig rig;
        rig.spawn();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::starting);
        // The waits add up to 221 s, less than the 300 s window, so all the crashes fall into one
        // burst.
        const QList<int> steps { 1, 10, 30, 60, 120 };
        for (int i = 0; i < steps.size(); ++i) {
            rig.crash();
            QCOMPARE(rig.notifier.value(), CoachLifecycle::reconnecting);
            QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::crashed);
            // One argument fills both %2 places: without a ready in between, the hourly and the
            // burst count rise together.
            QCOMPARE(rig.log.last(),
                QStringLiteral("Coach gone (exit code 1, CoachRecoveryCause.crashed) — respawning in %1s (%2/6 this "
                               "hour, %2/5 burst)")
                    .arg(steps[i])
                    .arg(i + 1));
            // Exactly the back-off: not a millisecond before.
            QVERIFY(!rig.respawnWithin(std::chrono::seconds(steps[i]) - 1ms));
            QVERIFY(rig.respawnWithin(1ms));
            // A new process is not yet a recovery. The state stays reconnecting until ready, and
            // the burst count is kept.
            QCOMPARE(rig.notifier.value(), CoachLifecycle::reconnecting);
        }
        // The sixth crash in the window is over the burst cap. The hourly cap would still have
        // room, with five restarts on record.
        rig.crash();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::degraded);
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::crashed);
        QVERIFY(!rig.supervisor->respawnPending());
        QCOMPARE(rig.log.last(),
            QStringLiteral("Coach automatic restart paused (burst cap, cause CoachRecoveryCause.crashed, 6 restarts in "
                           "window). Leaving the coach stopped."));
        QCOMPARE(rig.telemetry.reports.last(), (Report { "restartPaused", "crashed burst 6" }));
        // Every crash is reported, including the one that leads to the pause instead of a respawn.
        QCOMPARE(rig.telemetry.reports.count(Report { "crashed", "1" }), 6);
        QCOMPARE(rig.status.last(), QStringLiteral("INFO - Coach keeps stopping — automatic restart paused."));
        QVERIFY(rig.status.contains(QStringLiteral("INFO - Coach stopped unexpectedly — restarting…")));
        // Never ready in this run: no retry offered.
        QVERIFY(!rig.supervisor->canRetry());
        // A pause has no timer of its own: even an hour later nothing is relaunched.
        QVERIFY(!rig.respawnWithin(1h));
    }

    void readyClearsTheBurstButTheHourlyCapHoldsAtTheSeventh()
    {
        Rig rig;
        rig.spawn();
        rig.ready();
        // The wait follows the hourly count, not the burst count, which is back at 1 each time.
        // That is why the steps still grow and 120 comes twice.
        const QList<int> steps { 1, 10, 30, 60, 120, 120 };
        for (int i = 0; i < steps.size(); ++i) {
            rig.crash();
            // The burst count restarts after every ready; the hourly one not.
            QVERIFY(rig.log.last().endsWith(
                QStringLiteral("respawning in %1s (%2/6 this hour, 1/5 burst)").arg(steps[i]).arg(i + 1)));
            QVERIFY(rig.respawnWithin(std::chrono::seconds(steps[i])));
            rig.ready();
            // Ready follows the respawn with no time in between, so the downtime equals the
            // back-off. The attempt count starts again after each recovery.
            QCOMPARE(rig.telemetry.reports.last(), (Report { "recovered", "1 crashed " + QString::number(steps[i]) }));
            QCOMPARE(rig.log.last(),
                QStringLiteral("Coach recovered after CoachRecoveryCause.crashed (1 attempt(s), %1s down)")
                    .arg(steps[i]));
        }
        // The six restarts all lie within 341 s, so the hourly cap refuses the seventh although
        // the burst stands at only 1.
        rig.crash();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::degraded);
        QCOMPARE(rig.telemetry.reports.last(), (Report { "restartPaused", "crashed hourly 6" }));
        QVERIFY(rig.log.last().startsWith(QStringLiteral("Coach automatic restart paused (hourly cap")));
        // This coach has been ready in this run, so a retry is offered, unlike in the burst test
        // above.
        QVERIFY(rig.supervisor->canRetry());

        // An hour later the record is empty again.
        rig.clock.advance(1h);
        // Started by the test and not by the supervisor, so the state is starting and not
        // reconnecting.
        rig.spawn();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::starting);
        rig.crash();
        QVERIFY(rig.log.last().endsWith(QStringLiteral("respawning in 1s (1/6 this hour, 1/5 burst)")));
    }

    void retryRespawnsAtOnceAndEmptiesTheBudgets()
    {
        Rig rig;
        rig.spawn();
        rig.ready();
        // The process is gone but onExit() is not called: the suppressed restart alone has to
        // bring about the pause.
        rig.alive = false;
        rig.supervisor->onPluginRestartSuppressed();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::degraded);
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::pluginLoop);
        QCOMPARE(rig.telemetry.reports.last(), (Report { "restartPaused", "pluginLoop plugin_restart 0" }));
        QVERIFY(rig.supervisor->canRetry());

        auto retried = test::startTask(rig.supervisor->retry());
        // Finished without a clock advance, so a retry skips the back-off.
        QVERIFY(retried->done);
        QCOMPARE(rig.relaunches, 1);
        QVERIFY(rig.log.contains(QStringLiteral("Coach restart retried by the user")));
        QVERIFY(rig.status.contains(QStringLiteral("INFO - Restarting the coach…")));
        QCOMPARE(rig.notifier.value(), CoachLifecycle::reconnecting);
        // The cause of the pause is kept while the retried coach starts, until it is ready or
        // fails again.
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::pluginLoop);
        QVERIFY(!rig.supervisor->canRetry());
        // Later failures count afresh.
        rig.crash();
        // Counting from 1 shows that the relaunch made by retry() is not charged to either budget.
        QVERIFY(rig.log.last().endsWith(QStringLiteral("respawning in 1s (1/6 this hour, 1/5 burst)")));
    }

    void launchFailures()
    {
        // A first start that cannot create its process: degraded at once.
        Rig first;
        // No coach was running before, so there is nothing to recover: no respawn is planned and
        // no retry is offered.
        first.supervisor->onLaunchFailed();
        QCOMPARE(first.notifier.value(), CoachLifecycle::degraded);
        QCOMPARE(first.notifier.cause(), CoachRecoveryCause::wontLaunch);
        QVERIFY(!first.supervisor->respawnPending());
        QVERIFY(!first.supervisor->canRetry());

        // Respawns that keep failing to launch stay inside the budgets and
        // end in degraded instead of reconnecting for ever.
        Rig loop;
        loop.spawn();
        loop.relaunchFails = true;
        loop.crash();
        // The attempts come after 1, 10, 30, 60 and 120 s, so the last one fails at 221 s. That
        // failure is the sixth in the window and ends the loop well within the ten minutes.
        loop.clock.advance(10min);
        QCOMPARE(loop.relaunches, 5);
        QCOMPARE(loop.notifier.value(), CoachLifecycle::degraded);
        QCOMPARE(loop.notifier.cause(), CoachRecoveryCause::wontLaunch);
        // The pause names the latest failure, the launch, and not the crash that began the series.
        QCOMPARE(loop.telemetry.reports.last(), (Report { "restartPaused", "wontLaunch burst 6" }));
        QVERIFY(loop.log.contains(QStringLiteral("Coach gone (launch failed, CoachRecoveryCause.wontLaunch) — "
                                                 "respawning in 10s (2/6 this hour, 2/5 burst)")));
    }

    void killForRecovery()
    {
        Rig rig;
        // No process: nothing happens.
        rig.supervisor->killForRecovery(CoachRecoveryCause::hung);
        QCOMPARE(rig.kills, 0);
        QCOMPARE(rig.notifier.value(), CoachLifecycle::stopped);

        rig.spawn();
        rig.ready();
        QVERIFY(rig.supervisor->watchdogRunning());
        // These seconds of normal running must not show up in the downtime checked below.
        rig.clock.advance(7s);
        rig.supervisor->killForRecovery(CoachRecoveryCause::hung);
        // The kill was asked for, but alive is still true, so the next request really meets a
        // process that has yet to exit.
        QCOMPARE(rig.kills, 1);
        QVERIFY(!rig.supervisor->watchdogRunning());
        QCOMPARE(rig.notifier.value(), CoachLifecycle::reconnecting);
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::hung);
        QCOMPARE(rig.status.last(), QStringLiteral("INFO - Coach not responding — restarting…"));
        // A second detector asking while the kill is pending changes nothing.
        rig.supervisor->killForRecovery(CoachRecoveryCause::wontStart);
        QCOMPARE(rig.kills, 1);
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::hung);

        // The exit that follows is no crash: it recovers with the kill's cause.
        rig.crash(-1);
        QVERIFY(!rig.telemetry.reports.contains(Report { "crashed", "-1" }));
        QVERIFY(rig.log.last().startsWith(QStringLiteral("Coach gone (exit code -1, CoachRecoveryCause.hung)")));
        QCOMPARE(rig.status.last(), QStringLiteral("INFO - Coach not responding — restarting…"));
        QVERIFY(rig.respawnWithin(1s));
        QCOMPARE(rig.notifier.value(), CoachLifecycle::reconnecting);
        rig.clock.advance(2s);
        rig.ready();
        // The downtime is 1 s of back-off plus the 2 s until ready. The 7 s before the kill are
        // not in it.
        QCOMPARE(rig.telemetry.reports.last(), (Report { "recovered", "1 hung 3" }));

        // wontStart says "Coach restarting…".
        rig.supervisor->killForRecovery(CoachRecoveryCause::wontStart);
        QCOMPARE(rig.status.last(), QStringLiteral("INFO - Coach restarting…"));
    }

    void updateExitAndStopsEndStopped()
    {
        Rig rig;
        rig.spawn();
        rig.alive = false;
        // With true as the second argument the exit code makes no difference: 42 here and 0 below
        // both end in stopped, without telemetry.
        rig.supervisor->onExit(42, true);
        QCOMPARE(rig.notifier.value(), CoachLifecycle::stopped);
        rig.spawn();
        rig.alive = false;
        rig.supervisor->onExit(0, true);
        QCOMPARE(rig.notifier.value(), CoachLifecycle::stopped);
        QVERIFY(rig.telemetry.reports.isEmpty());

        rig.spawn();
        rig.crash();
        QVERIFY(rig.supervisor->respawnPending());
        // The crash has already scheduled a respawn. The stop has to cancel it, or the coach would
        // come back after the user ended it.
        rig.supervisor->onIntentionalStop();
        QCOMPARE(rig.notifier.value(), CoachLifecycle::stopped);
        QVERIFY(!rig.supervisor->respawnPending());
        QVERIFY(!rig.respawnWithin(10min));
    }

    void watchdogCountsSilenceAndKills()
    {
        Rig rig;
        rig.spawn();
        rig.ready();
        // No outcomes are queued, so each 20 s tick fails. Three failures alone don't kill: ticks
        // 3 and 4 pass with 60 and 80 s of silence.
        for (int tick = 1; tick <= 4; ++tick) {
            rig.clock.advance(20s);
            QCOMPARE(rig.log.last(),
                QStringLiteral("Coach health check failed: no answer (%1/3), silent %2s").arg(tick).arg(tick * 20));
            QCOMPARE(rig.kills, 0);
        }
        // The fifth tick brings the silence to 100 s, and now the kill follows. The watchdog stops
        // with it, so the dying process is not probed again.
        rig.clock.advance(20s);
        QCOMPARE(rig.log.last(),
            QStringLiteral("Coach unresponsive (no answer to 5 probes, silent 100s) — killing for respawn (RC-5 hang "
                           "recovery)"));
        QCOMPARE(rig.kills, 1);
        QCOMPARE(rig.telemetry.reports.last(), (Report { "unresponsive", "5 100" }));
        QCOMPARE(rig.notifier.cause(), CoachRecoveryCause::hung);
        QVERIFY(!rig.supervisor->watchdogRunning());
    }

    void watchdogExcusesAndResets()
    {
        Rig rig;
        rig.spawn();
        rig.ready();
        rig.clock.advance(20s);
        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 2);

        // A live-match heartbeat 10 s old excuses the silence.
        rig.liveHeartbeat = rig.clock.now().addSecs(10);
        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 0);
        QCOMPARE(rig.log.last(),
            QStringLiteral("Coach watchdog: probe unanswered but the live-match heartbeat is fresh (load)"));
        rig.liveHeartbeat.reset();

        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 1);
        // A 503 answer is contact: the count resets and the silence ends.
        rig.probes << CoachProbeOutcome::answered;
        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 0);
        // The silence is measured from the answer at the previous tick, so it reads 20 s and not
        // the time since ready.
        rig.clock.advance(20s);
        QCOMPARE(rig.log.last(), QStringLiteral("Coach health check failed: no answer (1/3), silent 20s"));

        // Other traffic within the interval stands in for a probe.
        rig.clock.advance(19s);
        rig.supervisor->noteContact();
        const int logged = int(rig.log.size());
        // The tick comes 1 s after the contact. It clears the failure count and writes no line,
        // which the unchanged log size shows.
        rig.clock.advance(1s);
        QCOMPARE(rig.supervisor->failedProbes(), 0);
        QCOMPARE(rig.log.size(), logged);

        // The machine slept: a tick 55 s after the previous one only resets.
        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 1);
        // Adds 35 s to the 20 s that follow. The gap tells the watchdog that the coach had no
        // chance to answer, so the tick is not counted as a failure.
        rig.clock.suspend(35s);
        rig.clock.advance(20s);
        QCOMPARE(rig.supervisor->failedProbes(), 0);
        QCOMPARE(rig.log.size(), logged + 1);

        // Hibernation resets too; a dead process is never probed.
        rig.hibernating = true;
        // Ten ticks, twice as many as the kill took in the test above, so a watchdog that ignored
        // hibernation would show here.
        rig.clock.advance(200s);
        QCOMPARE(rig.kills, 0);
        QCOMPARE(rig.log.size(), logged + 1);
        rig.hibernating = false;
        rig.alive = false;
        rig.clock.advance(200s);
        QCOMPARE(rig.kills, 0);
        QCOMPARE(rig.log.size(), logged + 1);
    }

    // A probe that outlasts the interval is not overlapped by the next tick,
    // and its answer is dropped once the watchdog was stopped meanwhile.
    void slowProbeIsNotOverlappedAndLateAnswersAreDropped()
    {
        Rig rig;
        rig.spawn();
        rig.ready();
        // Longer than the 20 s interval: the first probe runs from 20 to 45 s, across the tick at
        // 40 s.
        rig.probeDelay = 25s;
        rig.clock.advance(20s);
        QCOMPARE(rig.probesStarted, 1);
        rig.clock.advance(20s);
        QCOMPARE(rig.probesStarted, 1);
        rig.clock.advance(5s);
        QCOMPARE(rig.log.last(), QStringLiteral("Coach health check failed: no answer (1/3), silent 45s"));
        // This reaches 60 s, the first tick after the slow probe has ended, and a second probe
        // starts.
        rig.clock.advance(15s);
        QCOMPARE(rig.probesStarted, 2);
        rig.supervisor->stopWatchdog();
        // The second probe ends at 85 s, after the stop. Its result adds neither a log line nor a
        // failure.
        rig.clock.advance(25s);
        QCOMPARE(rig.log.size(), 1);
        QCOMPARE(rig.supervisor->failedProbes(), 0);

        // Stopped and started again for a new coach while a probe waits.
        rig.supervisor->startWatchdog();
        rig.clock.advance(20s);
        QCOMPARE(rig.probesStarted, 3);
        // Restarted at 105 s, just as the third probe began. The new tick at 125 s finds that
        // probe still waiting and starts none, and the result at 130 s belongs to the earlier run
        // and is dropped.
        rig.supervisor->startWatchdog();
        rig.clock.advance(25s);
        QCOMPARE(rig.probesStarted, 3);
        QCOMPARE(rig.log.size(), 1);
        QCOMPARE(rig.supervisor->failedProbes(), 0);
    }

    void notifierChangesOnce()
    {
        CoachLifecycleNotifier notifier;
        QSignalSpy spy(&notifier, &CoachLifecycleNotifier::changed);
        notifier.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed);
        QCOMPARE(spy.count(), 1);
        notifier.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed);
        QCOMPARE(spy.count(), 1);
        // A new cause is a change even when the state stays the same, so listeners are told.
        notifier.set(CoachLifecycle::reconnecting, CoachRecoveryCause::hung);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(notifier.cause(), CoachRecoveryCause::hung);
        // Ready carries no cause. The one passed in is dropped, so cause() is empty and its name
        // is an empty string.
        notifier.set(CoachLifecycle::ready, CoachRecoveryCause::hung);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(notifier.cause(), std::nullopt);
        QCOMPARE(notifier.causeName(), QString());
        // Equal to the stored state because the cause was dropped before comparing, so no signal
        // is sent.
        notifier.set(CoachLifecycle::ready);
        QCOMPARE(spy.count(), 3);
        notifier.set(CoachLifecycle::degraded, CoachRecoveryCause::wontLaunch);
        // The names are the bare enumerator names, without the "CoachRecoveryCause." prefix that
        // the log lines carry.
        QCOMPARE(notifier.lifecycleName(), QStringLiteral("degraded"));
        QCOMPARE(notifier.causeName(), QStringLiteral("wontLaunch"));
    }
};

QTEST_GUILESS_MAIN(TstCoachRecoverySupervisor)
#include "tst_coach_recovery_supervisor.moc"
