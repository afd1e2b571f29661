// The heartbeat liveness classification and the watchdog's probe
// evaluation as tables, and the heartbeat monitor's tick on the manual clock
// over real files in a temporary runtime directory.

#include "core/services/coach/supervision/coach_liveness.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Checks the coach's supervision at two levels. classifyLiveness and evaluateWatchdogProbe are
// called directly with rows from data tables, while CoachHeartbeatMonitor runs inside MonitorRig.
// There a test writes JSON files into a temporary directory and advances the manual clock, which
// makes the monitor tick and read them; its reactions land in lists of kills, reports and log
// lines. The rig starts the monitor while the clock stands at kSpawn, so that is the launch time
// until a test calls start() again.
const QString kLive = QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
const QDateTime kSpawn(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);

// Turns a table's offset from the spawn into a time, rounded to whole milliseconds: 109.5 becomes
// 109500 ms after kSpawn, and a negative offset lies before it.
QDateTime at(double seconds)
{
    return kSpawn.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// The form of "ts" in the runtime files: seconds since the epoch, with milliseconds kept as the
// fraction.
double epochSeconds(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// Flattens each report into one string, with "-" for an absent optional, so that a single list
// comparison checks the kind, order, number and arguments of the calls.
struct RecordingReports final : CoachSupervisionReports
{
    QStringList calls;
    void reportWontLaunch(const QString &executable, const QString &error) override
    {
        calls << "wontLaunch " + executable + " " + error;
    }
    void reportWontStart(const std::optional<QString> &state, const QString &reason) override
    {
        calls << "wontStart " + state.value_or("-") + " " + reason;
    }
    void reportHung(const std::optional<QString> &state, double age, const std::optional<QString> &matchId) override
    {
        // arg() prints a whole double without a fraction, so an age of 95.0 reads "95" in the
        // expected text.
        calls << QStringLiteral("hung %1 %2 %3").arg(state.value_or("-")).arg(age).arg(matchId.value_or("-"));
    }
    void reportSentinelDead() override { calls << "sentinelDead"; }
    void reportObservabilityMisconfig(
        const QString &, const std::optional<QString> &coachDir, const QStringList &problems) override
    {
        calls << "misconfig " + coachDir.value_or("-") + " " + problems.join('|');
    }
};

// The monitor's callbacks hold this rig's address, so it has to stay where it was built. The flags
// are read at each call, which lets a test flip them between two ticks.
struct MonitorRig
{
    test::ManualClock clock { kSpawn };
    test::TempDir dir;
    RecordingReports reports;
    QStringList log;
    QList<CoachRecoveryCause> kills;
    QStringList perfStates;
    QStringList reevaluations;
    bool ready = false;
    bool deferred = false;
    bool sentinelAlive = false;
    // Declared last so that it is destroyed first, while the lists, clock and directory its
    // callbacks refer to still exist.
    std::unique_ptr<CoachHeartbeatMonitor> monitor;

    MonitorRig()
    {
        CoachHeartbeatMonitor::Collaborators c;
        c.clock = &clock;
        c.runtimeDir = [this] { return CoachRuntimeDir(dir.path()); };
        c.active = [] { return true; };
        // Matches the default pid of heartbeat(), so a heartbeat counts as this coach's unless a
        // test passes another pid.
        c.pid = [] { return qint64(4242); };
        c.lifecycleReady = [this] { return ready; };
        c.perfCoachState = [this](const std::optional<QString> &state, const std::optional<QString> &) {
            perfStates << state.value_or("-");
        };
        c.webhooksDeferred = [this] { return deferred; };
        c.reevaluateWebhooks = [this](const QString &trigger) { reevaluations << trigger; };
        // Ignores which pid is asked about; the flag alone decides whether the sentinel counts as
        // running.
        c.pidAlive = [this](qint64) { return sentinelAlive; };
        c.reports = &reports;
        c.log = [this](const QString &line) { log << line; };
        c.kill = [this](CoachRecoveryCause cause) { kills << cause; };
        monitor = std::make_unique<CoachHeartbeatMonitor>(std::move(c));
        monitor->start();
    }

    void write(const QString &name, const QJsonObject &object)
    {
        dir.write(name, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // The heartbeat's time is given apart from the clock's, so a test can write one that is fresh,
    // ageing or older than the launch.
    void heartbeat(const QDateTime &time, const QString &state, qint64 pid = 4242)
    {
        write(QStringLiteral("heartbeat.json"),
            { { "ts", epochSeconds(time) }, { "pid", pid }, { "state", state }, { "match_id", "7781" } });
    }
};

} // namespace

class TstCoachLiveness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The verdict column holds "none" or the string that classify() joins: failure, reason,
    // heartbeat age, state and match id. A trailing "|" therefore means an empty match id.
    void classify_data()
    {
        // Seconds after the spawn; a heartbeat time of 0 means no positive
        // "ts", -1 no heartbeat at all; a previous tick of -1 means none.
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("beat");
        QTest::addColumn<qint64>("beatPid");
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("previousTick");
        QTest::addColumn<qint64>("childPid");
        QTest::addColumn<QString>("verdict");

        // 200 - 109.5 = 90.5 s. The reason text rounds this up to 91s, while the age field keeps
        // 90.5.
        QTest::addRow("live heartbeat 90.5 s old")
            << 200.0 << 109.5 << qint64(7) << kLive << 0.0 << 195.0 << qint64(7)
            << "stall|heartbeat frozen 91s while " + kLive + " (live match)|90.5|" + kLive + "|7781";
        QTest::addRow("live heartbeat 89.9 s old")
            << 200.0 << 110.1 << qint64(7) << kLive << 0.0 << 195.0 << qint64(7) << "none";
        // The heartbeat is 150 s old, far past the limit, yet the gap of 200 - 169 = 31 s since
        // the previous tick holds the verdict back. The next row shows that a gap of exactly 30 s
        // does not.
        QTest::addRow("tick 31 s after the previous")
            << 200.0 << 50.0 << qint64(7) << kLive << 0.0 << 169.0 << qint64(7) << "none";
        QTest::addRow("tick 30 s after the previous")
            << 200.0 << 50.0 << qint64(7) << kLive << 0.0 << 170.0 << qint64(7)
            << "stall|heartbeat frozen 150s while " + kLive + " (live match)|150|" + kLive + "|7781";
        QTest::addRow("another coach's heartbeat") << 600.0 << 590.0 << qint64(8) << kLive << 0.0 << -1.0 << qint64(7)
                                                   << "stuckInit|no startup progress for 600s past the 480s cap "
                                                      "(firstHeartbeatSeen=false)|0|startup|";
        // A child pid of 0 switches the pid comparison off, so the heartbeat of pid 8 is judged
        // and its 100 s are a stall.
        QTest::addRow("pid unknown: taken as ours")
            << 200.0 << 100.0 << qint64(8) << kLive << 0.0 << -1.0 << qint64(0)
            << "stall|heartbeat frozen 100s while " + kLive + " (live match)|100|" + kLive + "|7781";
        // The pid matches and a live state 105 s old would be a stall; it is ignored because it
        // was written 5 s before the spawn.
        QTest::addRow("heartbeat from before the spawn")
            << 100.0 << -5.0 << qint64(7) << kLive << 0.0 << -1.0 << qint64(7) << "none";
        // Being past the 480 s cap is not enough: the last output was 5000 - 4990 = 10 s ago, so
        // the start-up still counts as moving.
        QTest::addRow("output but no heartbeat")
            << 5000.0 << -1.0 << qint64(0) << "" << 4990.0 << -1.0 << qint64(7) << "none";
        // The cap itself is still allowed; the verdict needs more than 480 s, as the 481 s row
        // shows.
        QTest::addRow("silent, no heartbeat, at 480 s")
            << 480.0 << -1.0 << qint64(0) << "" << 0.0 << -1.0 << qint64(7) << "none";
        QTest::addRow("silent, no heartbeat, at 481 s")
            << 481.0 << -1.0 << qint64(0) << "" << 0.0 << -1.0 << qint64(7)
            << "stuckInit|no startup progress for 481s past the 480s cap (firstHeartbeatSeen=false)|0|startup|";
        QTest::addRow("output 119 s ago") << 600.0 << -1.0 << qint64(0) << "" << 481.0 << -1.0 << qint64(7) << "none";
        // The reason counts the seconds since the last progress, 600 - 479 = 121, not those since
        // the spawn.
        QTest::addRow("output 121 s ago")
            << 600.0 << -1.0 << qint64(0) << "" << 479.0 << -1.0 << qint64(7)
            << "stuckInit|no startup progress for 121s past the 480s cap (firstHeartbeatSeen=false)|0|startup|";
        // Almost 5000 s old, but idle is neither a live match nor a start-up state, so its age
        // does not matter.
        QTest::addRow("old idle heartbeat")
            << 5000.0 << 1.0 << qint64(7) << "idle" << 0.0 << -1.0 << qint64(7) << "none";
        // A start-up heartbeat counts as progress: the last output was at 0, yet the silence runs
        // from the heartbeat, 610 - 500 = 110 s. At 621 it reaches 121 s and the next row fails.
        QTest::addRow("start-up heartbeat 110 s ago")
            << 610.0 << 500.0 << qint64(7) << "starting" << 0.0 << -1.0 << qint64(7) << "none";
        QTest::addRow("start-up heartbeat 121 s ago")
            << 621.0 << 500.0 << qint64(7) << "loading_models" << 0.0 << -1.0 << qint64(7)
            << "stuckInit|no startup progress for 121s past the 480s cap (firstHeartbeatSeen=true)|0|loading_models|";
        // Without a usable time the idle state does not end the start-up, unlike in the old idle
        // row, so the silence is counted from 0 and gives 600 s.
        QTest::addRow("heartbeat without a positive ts")
            << 600.0 << 0.0 << qint64(7) << "idle" << 0.0 << -1.0 << qint64(7)
            << "stuckInit|no startup progress for 600s past the 480s cap (firstHeartbeatSeen=true)|0|idle|";
    }
    void classify()
    {
        QFETCH(double, now);
        QFETCH(double, beat);
        QFETCH(qint64, beatPid);
        QFETCH(QString, state);
        QFETCH(double, progress);
        QFETCH(double, previousTick);
        QFETCH(qint64, childPid);
        QFETCH(QString, verdict);
        std::optional<CoachHeartbeat> heartbeat;
        // -5 is the one negative value that stands for a real heartbeat, written before the spawn;
        // -1 leaves the optional empty.
        if (beat >= 0 || beat == -5.0) {
            heartbeat.emplace();
            // A beat of 0 has to become a literal ts of 0; going through at() would give the spawn
            // time, which is positive.
            heartbeat->ts = beat == 0 ? 0 : epochSeconds(at(beat));
            heartbeat->pid = beatPid;
            heartbeat->state = state;
            // Set for each heartbeat, yet the stuckInit rows expect an empty match id: just a
            // stall passes it on.
            heartbeat->matchId = QStringLiteral("7781");
        }
        // Feeds the firstHeartbeatSeen text. It is true for the heartbeat with ts 0 as well, since
        // just the pids are compared.
        const bool seen = heartbeat && beatPid == childPid;
        const CoachLivenessVerdict v = classifyLiveness(childPid, seen, heartbeat, at(progress),
            previousTick < 0 ? std::nullopt : std::optional(at(previousTick)), at(now), kSpawn);
        QString got = QStringLiteral("none");
        if (v.failure != CoachLivenessFailure::none)
            got = QStringList { v.failure == CoachLivenessFailure::stall ? "stall" : "stuckInit", v.reason,
                QString::number(v.heartbeatAgeSec), v.coachState.value_or("-"), v.matchId.value_or("") }
                      .join('|');
        QCOMPARE(got, verdict);
    }

    // The failed column is the count before this probe, and the decision reads "action, new count,
    // note". Without a note the string ends in a space.
    void probe_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<qint64>("liveAgoMs");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<qint64>("silentMs");
        QTest::addColumn<QString>("decision");
        const int noAnswer = int(CoachProbeOutcome::noAnswer);
        // With the process gone there is nothing to kill: the count drops from 4 to 0 despite 200
        // s of silence.
        QTest::addRow("process gone") << 4 << qint64(-1) << noAnswer << false << qint64(200'000) << "none 0 ";
        // Any answer shows that the process responds, so a 503 clears the count just as a ready
        // answer does.
        QTest::addRow("answered 503") << 4 << qint64(-1) << int(CoachProbeOutcome::answered) << true << qint64(200'000)
                                      << "none 0 ";
        QTest::addRow("ready") << 4 << qint64(-1) << int(CoachProbeOutcome::ready) << true << qint64(200'000)
                               << "none 0 ";
        // At exactly 30 s the heartbeat still excuses the missing answer and resets the count. One
        // millisecond more, in the next row, and the fifth failure kills.
        QTest::addRow("live heartbeat 30 s old")
            << 4 << qint64(30'000) << noAnswer << true << qint64(200'000)
            << "none 0 probe unanswered but the live-match heartbeat is fresh (load)";
        QTest::addRow("live heartbeat 30.001 s old") << 4 << qint64(30'001) << noAnswer << true << qint64(200'000)
                                                     << "kill 5 no answer to 5 probes, silent 200s";
        // A kill needs both conditions: this is failure 2 + 1 = 3, and the silence has reached 90
        // s.
        QTest::addRow("third probe, 90 s")
            << 2 << qint64(-1) << noAnswer << true << qint64(90'000) << "kill 3 no answer to 3 probes, silent 90s";
        // Three failures but 1 ms short of 90 s, so it is just counted; the note cuts the seconds
        // down to 89 instead of rounding.
        QTest::addRow("third probe, 89.999 s")
            << 2 << qint64(-1) << noAnswer << true << qint64(89'999) << "count 3 no answer (3/3), silent 89s";
        // The reverse case: 300 s of silence is ample, but 1 + 1 = 2 failures are too few.
        QTest::addRow("second probe, 300 s")
            << 1 << qint64(-1) << noAnswer << true << qint64(300'000) << "count 2 no answer (2/3), silent 300s";
    }
    void probe()
    {
        QFETCH(int, failed);
        QFETCH(qint64, liveAgoMs);
        QFETCH(int, outcome);
        QFETCH(bool, alive);
        QFETCH(qint64, silentMs);
        QFETCH(QString, decision);
        // An arbitrary present, large enough that going back the longest silence of 300,000 ms
        // stays positive.
        const std::chrono::milliseconds now(1'000'000);
        const WatchdogDecision d = evaluateWatchdogProbe(failed,
            liveAgoMs < 0 ? std::nullopt : std::optional(now - std::chrono::milliseconds(liveAgoMs)), now,
            CoachProbeOutcome(outcome), alive, now - std::chrono::milliseconds(silentMs));
        // Indexed by the action's integer value, so the order here has to follow that of the
        // enumerators.
        const char *actions[] = { "none", "count", "kill" };
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(actions[int(d.action)]).arg(d.failedProbes).arg(d.note.value_or("")),
            decision);
    }

    void monitorKillsAFrozenMatchOnce()
    {
        MonitorRig rig;
        // Written once and never refreshed, so its age grows with the clock. A time equal to the
        // spawn already belongs to this launch.
        rig.heartbeat(kSpawn, kLive);
        rig.clock.advance(5s);
        // The value is the heartbeat's own time, not that of the tick that read it 5 s later.
        QCOMPARE(rig.monitor->lastLiveHeartbeat(), kSpawn);
        // Not ready yet: the performance monitor hears nothing.
        QVERIFY(rig.perfStates.isEmpty());
        rig.ready = true;
        // Brings the age to 5 + 85 = 90 s, where nothing is killed yet; the next 5 s make it the
        // 95 s seen in the report.
        rig.clock.advance(85s);
        QVERIFY(rig.kills.isEmpty());
        QCOMPARE(rig.perfStates.last(), kLive);
        rig.clock.advance(5s);
        QCOMPARE(rig.kills, QList<CoachRecoveryCause> { CoachRecoveryCause::hung });
        QCOMPARE(rig.reports.calls, QStringList { "hung " + kLive + " 95 7781" });
        QCOMPARE(rig.log.last(),
            "Coach heartbeat stalled (heartbeat frozen 95s while " + kLive
                + " (live match)) — reporting + killing for respawn (dual-monitor b2)");
        // The monitor stops itself with the kill, so another minute over the same frozen file
        // brings no second one.
        QVERIFY(!rig.monitor->running());
        rig.clock.advance(60s);
        QCOMPARE(rig.kills.size(), 1);
    }

    void monitorKillsAStuckStartup()
    {
        MonitorRig rig;
        // Output at 400 s holds the verdict off until 120 s after it.
        rig.clock.advance(400s);
        rig.monitor->noteOutput();
        // At 400 + 120 = 520 s the cap is long past, but the silence is just 120 s; the next tick
        // makes it 125 s.
        rig.clock.advance(120s);
        QVERIFY(rig.kills.isEmpty());
        rig.clock.advance(5s);
        QCOMPARE(rig.kills, QList<CoachRecoveryCause> { CoachRecoveryCause::wontStart });
        const QString reason
            = QStringLiteral("no startup progress for 125s past the 480s cap (firstHeartbeatSeen=false)");
        // No heartbeat was ever read, so the report carries "startup" as the state.
        QCOMPARE(rig.reports.calls, QStringList { "wontStart startup " + reason });
        QCOMPARE(rig.log.last(),
            "Coach won't become ready (" + reason + ") — reporting + killing for respawn (dual-monitor c)");
    }

    void monitorIgnoresAnotherCoachsHeartbeat()
    {
        MonitorRig rig;
        // A previous coach's live heartbeat, fresh but of another pid, and
        // one of ours written before this spawn: neither counts.
        rig.heartbeat(kSpawn.addSecs(3), kLive, 999);
        rig.clock.advance(5s);
        QCOMPARE(rig.monitor->lastLiveHeartbeat(), std::nullopt);
        // The right pid this time, but one second older than the launch.
        rig.heartbeat(kSpawn.addSecs(-1), kLive);
        rig.clock.advance(5s);
        QCOMPARE(rig.monitor->lastLiveHeartbeat(), std::nullopt);
        QVERIFY(rig.reports.calls.isEmpty());
    }

    void monitorChecksHandshakeAndSentinelOncePerLaunch()
    {
        MonitorRig rig;
        rig.deferred = true;
        // Names another directory than the rig's and says that none was injected, which is what
        // the handshake has to report.
        rig.write(QStringLiteral("session.json"),
            { { "runtime_dir", "C:/elsewhere" }, { "runtime_dir_injected", false }, { "schema_version", 1 } });
        rig.write(QStringLiteral("sentinel.json"),
            { { "ts", epochSeconds(kSpawn.addSecs(-60)) }, { "sentinel_pid", 31337 } });
        // No heartbeat yet: no handshake.
        rig.clock.advance(5s);
        QVERIFY(rig.reports.calls.isEmpty());
        // The request to re-evaluate does not depend on a heartbeat file; none exists yet at this
        // tick.
        QCOMPARE(rig.reevaluations, QStringList { "heartbeat" });

        // An idle heartbeat: handshake, but the sentinel is judged only in a match.
        rig.heartbeat(rig.clock.now(), QStringLiteral("idle"));
        rig.clock.advance(5s);
        QCOMPARE(rig.reports.calls.size(), 1);
        QVERIFY(rig.reports.calls[0].startsWith(QStringLiteral("misconfig C:/elsewhere coach did not receive")));

        // In a match with a fresh beacon, or a stale one but a live
        // sentinel: nothing.
        const QJsonObject staleBeacon { { "ts", epochSeconds(kSpawn.addSecs(-60)) }, { "sentinel_pid", 31337 } };
        // sentinelAlive is still false here, so the beacon's fresh time alone prevents a report.
        rig.write(
            QStringLiteral("sentinel.json"), { { "ts", epochSeconds(rig.clock.now()) }, { "sentinel_pid", 31337 } });
        rig.heartbeat(rig.clock.now(), kLive);
        rig.clock.advance(5s);
        QCOMPARE(rig.reports.calls.size(), 1);
        rig.write(QStringLiteral("sentinel.json"), staleBeacon);
        rig.sentinelAlive = true;
        rig.heartbeat(rig.clock.now(), kLive);
        rig.clock.advance(5s);
        QCOMPARE(rig.reports.calls.size(), 1);
        // The sentinel's process is gone: one report for the launch.
        rig.sentinelAlive = false;
        // Two ticks with the same stale beacon and dead process, to show that the second adds
        // nothing.
        rig.heartbeat(rig.clock.now(), kLive);
        rig.clock.advance(5s);
        rig.heartbeat(rig.clock.now(), kLive);
        rig.clock.advance(5s);
        // The first entry is compared with itself, its text having been checked above; this pins
        // the count and the second report.
        QCOMPARE(rig.reports.calls, (QStringList { rig.reports.calls[0], "sentinelDead" }));

        // A new launch checks both again.
        rig.monitor->start();
        rig.heartbeat(rig.clock.now(), kLive);
        rig.clock.advance(5s);
        QCOMPARE(rig.reports.calls.size(), 4);
        // A failed handshake and a dead sentinel are reported without killing the coach.
        QVERIFY(rig.kills.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCoachLiveness)
#include "tst_coach_liveness.moc"
