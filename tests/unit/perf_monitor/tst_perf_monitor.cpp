/*
 * Tests a performance monitor, its JSON reports and its session log without real measurements or
 * minute-long waits. A Rig gives the monitor a clock moved by hand and platform calls that return
 * the Rig's own fields, and collects the alerts and diagnostic lines that come out. Some tests
 * move the clock so that the monitor's timer leads to a tick; others call handleTick with chosen
 * figures, and the results are mostly read back through snapshot(). The JSON forms are compared
 * with golden files. start() has to come first wherever timers, frame counts or periodic summaries
 * matter.
 */
#include "core/services/performance/perf_monitor.h"
#include "core/services/performance/perf_session_log.h"
#include "core/services/performance/perf_snapshot.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;
using quorvalis::test::TempDir;

namespace {

// The export test gets the name perf_report_20261219_133045.json from this time. The 120 ms do not
// appear in it, so two exports within one second share a file.
const QDateTime kLocalNow(QDate(2026, 12, 19), QTime(13, 30, 45, 120));

// A file that can't be opened yields a message instead of an error here, so the caller's
// comparison fails and prints the missing name. Surrounding white space is cut, so a caller whose
// text may end in a line break trims its side too.
QByteArray golden(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("QUORVALIS_PERF_GOLDEN")).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return "missing golden " + name.toUtf8();
    return file.readAll().trimmed();
}

QByteArray lines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A monitor over virtual time and figures the test sets.
struct Rig
{
    ManualClock clock;
    TempDir dir;
    std::optional<std::chrono::microseconds> cpu = 0us;
    std::optional<qint64> rssBytes = qint64(200) * 1048576;
    std::vector<native::ProcessInfoSample> children;
    QList<PerfAlert> alerts;
    QStringList diagnostics;
    AppLifecycle lifecycle;
    // Declared last so that it is destroyed first: its callbacks reach into the members above,
    // which must outlive it.
    std::unique_ptr<PerfMonitor> monitor;

    explicit Rig(int cores = 4)
    {
        PerfMonitor::Platform p;
        // The callbacks hold this Rig's address, so the Rig must stay where it was built. They
        // read the fields at the time of the call, which lets a test change a figure after the
        // monitor is built.
        p.processCpuTime = [this] { return cpu; };
        p.residentBytes = [this] { return rssBytes; };
        p.processProbe = [this] { return std::optional(children); };
        p.supportFolder = [this] { return dir.path(); };
        p.cores = cores;
        p.localNow = [] { return kLocalNow; };
        monitor = std::make_unique<PerfMonitor>(clock, std::move(p));
        monitor->alertSink = [this](const PerfAlert &a) { alerts.append(a); };
        monitor->diagnosticSink = [this](const QString &line) { diagnostics.append(line); };
        monitor->attachLifecycle(&lifecycle);
    }

    QStringList eventTexts() const
    {
        QStringList out;
        for (const PerfEvent &e : monitor->snapshot().events)
            out.append(perfEventKindName(e.kind) + QLatin1Char(':') + e.message);
        return out;
    }
};

// Stamps are in microseconds. With the default 4 ms, a frame that starts at 10,000,000 has its
// work done at 10,004,000 and its last stamp at 10,005,000.
FrameTiming frameAt(qint64 vsyncUs, double workMs = 4)
{
    const auto work = qint64(workMs * 1000);
    return FrameTiming { vsyncUs, vsyncUs, vsyncUs + work, vsyncUs + work, vsyncUs + work + 1000 };
}

// A snapshot with every kind of entry, for the JSON forms.
PerfSnapshot fixtureSnapshot()
{
    // Filled by hand and not by a monitor, so a golden comparison depends on the JSON code alone.
    // A value changed here needs the same change in the golden files that contain it.
    PerfSnapshot s;
    s.takenAt = QDateTime(QDate(2026, 12, 19), QTime(12, 30, 45, 7), Qt::UTC);
    s.uptimeMs = 61000;
    s.phase = PerfPhase::unfocusedVisible;
    s.route = QStringLiteral("/goals");
    s.cores = 4;
    s.totalFrames = 8;
    s.jank = 1;
    s.severe = 1;
    s.freeze = 0;
    s.unfocusedFrames = 3;
    s.hiddenFrames = 1;
    s.recentFps = 7;
    s.recentP50Ms = 6.25;
    s.recentP95Ms = 40.04;
    s.recentBuildP95Ms = 12.35;
    s.recentRasterP95Ms = 3;
    s.recentWorkP95Ms = 12.35;
    s.stalls = 1;
    s.worstStallMs = 2250.55;
    s.rssMb = 180.26;
    s.rssMaxMb = 190;
    s.phases = { PhaseSnapshot { PerfPhase::focused, 50000, 400, 12000.0 },
        PhaseSnapshot { PerfPhase::unfocusedVisible, 11000, 3, 100.0 },
        PhaseSnapshot { PerfPhase::hidden, 0, 0, 0.0 } };
    s.routes = { RouteSnapshot { QStringLiteral("/goals"), 5, 1, 1, 0, 40.04, 6, 2, 1, 2250.55, 30000, 39.0 },
        RouteSnapshot { QStringLiteral("/"), 3, 0, 0, 0, 8, 3, 1, 0, 0, 31000, 3 } };
    s.operations = { OperationSnapshot { QStringLiteral("http GET /goals"), 2, 1, 150, 100, 200, 200, 200 },
        OperationSnapshot { QStringLiteral("wake"), 1, 0, 900, 900, 900, 900, 900 } };
    s.marks = { PerfMark { QStringLiteral("main_start"), 0 } };
    s.events = { PerfEvent { 100, PerfEventKind::route, QStringLiteral("/goals"), QStringLiteral("/ \u2192 /goals") },
        PerfEvent { 200, PerfEventKind::stall, QStringLiteral("/goals"),
            QStringLiteral("main isolate blocked 2251 ms (focused)"), 2250.55 } };
    s.resourceSamples = { ResourceSample { 5000, 180.26, PerfPhase::focused, 2.25 },
        ResourceSample { 10000, 181, PerfPhase::focused, std::nullopt } };
    s.alerts = { QStringLiteral("main_isolate_stall") };
    ProcessSnapshot coach;
    coach.name = QStringLiteral("Quorvalis Coach.exe");
    coach.pid = 4242;
    coach.samples = 2;
    coach.rssMb = 512.04;
    coach.rssMaxMb = 520;
    coach.rssAvgMb = 516;
    coach.cpuPct = 12.5;
    coach.cpuAvgPct = 10;
    coach.cpuStartupPct = 20;
    coach.threads = 30;
    coach.handles = 12;
    // Apart from its name and a zero maximum this process keeps its defaults, so the reports also
    // meet one for which no readings were set.
    ProcessSnapshot helper;
    helper.name = QStringLiteral("helper");
    helper.rssMaxMb = 0;
    s.processes = { coach, helper };
    s.processSamples = {
        ProcessSample { 5000, 4242, coach.name, 20.0, 512.04, 30, 12, PerfPhase::focused, false, false },
        ProcessSample { 10000, 4242, coach.name, std::nullopt, 520.0, 30, std::nullopt, PerfPhase::focused, false,
            true },
    };
    s.coachVersion = QStringLiteral("1.2.3");
    return s;
}

} // namespace

// Qt Test feeds a slot from the one with the same name plus _data. Tests that need a monitor build
// their own Rig, so counters and once-only alerts don't carry over between them.
class TestPerfMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stallsAndSleepGaps_data();
    void stallsAndSleepGaps();
    void longStallAlertsOncePerSessionUntilReset();
    void tickWallAndResourceSamples();
    void sleepGapFromSuspendEndsTheTickAndIsCreditedToNoPhase();
    void phaseChangesReArmTheTimer();
    void routeChangesIgnoreQueryAndFragment();
    void coachSettersLogOnlyChanges();
    void operationsListInOrderOfFirstRecording();
    void recentFpsWindow();
    void minuteFlushReachesSinksAndSessionLog();
    void stopWithoutStartWritesNothing();
    void processPassFeedsSnapshotsAndContext();

    void reportJsonMatchesGolden();
    void summaryJsonMatchesGolden();
    void emptySnapshotHasZeroFigures();
    void exportWritesTheReportAndReplacesItWithinOneSecond();
    void exportFailsForAnUnusableFolder();

    void sessionLogLineMatchesGolden();
    void sessionLogRotatesAtTheLimit_data();
    void sessionLogRotatesAtTheLimit();
    void sessionLogKeepsOrderAndRefusesForeignFiles();
};

// Lateness is elapsed minus period. When focused, 1250 - 1000 = 250 ms is the first value that
// counts as a stall; in the background the limit is 1000 ms, so 5999 - 5000 = 999 does not count.
// Above 30,000 ms elapsed the gap is taken as sleep: 30,000 still gives a stall of 29,000 ms,
// 30,001 gives none. With period 0 there is no due time, so nothing is late.
void TestPerfMonitor::stallsAndSleepGaps_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("period");
    QTest::addColumn<double>("stallMs");
    QTest::addColumn<bool>("sleepGap");

    QTest::newRow("focused just on time") << true << qint64(1249) << qint64(1000) << 0.0 << false;
    QTest::newRow("focused 250 ms late") << true << qint64(1250) << qint64(1000) << 250.0 << false;
    QTest::newRow("background just on time") << false << qint64(5999) << qint64(5000) << 0.0 << false;
    QTest::newRow("background 1000 ms late") << false << qint64(6000) << qint64(5000) << 1000.0 << false;
    QTest::newRow("exactly 30 s is a stall") << true << qint64(30000) << qint64(1000) << 29000.0 << false;
    QTest::newRow("past 30 s is a sleep gap") << true << qint64(30001) << qint64(1000) << 0.0 << true;
    QTest::newRow("no period") << true << qint64(5000) << qint64(0) << 0.0 << false;
}

void TestPerfMonitor::stallsAndSleepGaps()
{
    QFETCH(bool, focused);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, period);
    QFETCH(double, stallMs);
    QFETCH(bool, sleepGap);

    Rig rig;
    rig.monitor->start();
    // The monitor starts out focused, so the background rows need this change of phase first. It
    // adds a phase event of its own, so the stall check below searches the whole list.
    if (!focused)
        rig.lifecycle.dispatch(AppLifecycleState::inactive);
    // The arguments are elapsed ms, total CPU time, timer period in ms and resident memory in MB.
    // A direct call leaves the clock alone, so nothing else can make the tick late.
    rig.monitor->handleTick(elapsed, 1000us, period, 200);

    const PerfSnapshot s = rig.monitor->snapshot();
    QCOMPARE(s.stalls, stallMs > 0 ? 1 : 0);
    QCOMPARE(s.worstStallMs, stallMs);
    const QStringList events = rig.eventTexts();
    const QString last = events.isEmpty() ? QString() : events.last();
    if (stallMs > 0) {
        QVERIFY(events.contains(QStringLiteral("stall:main isolate blocked %1 ms (%2)")
                .arg(qint64(stallMs))
                .arg(focused ? QStringLiteral("focused") : QStringLiteral("unfocused"))));
        QCOMPARE(s.routes.first().stalls, 1);
    }
    QCOMPARE(last == QStringLiteral("sleepGap:sleep_gap 30 s (machine asleep or process frozen)"), sleepGap);
    // A sleep gap ends the tick: no memory reading is taken from it.
    QCOMPARE(s.rssMb, sleepGap ? 0.0 : 200.0);
}

void TestPerfMonitor::longStallAlertsOncePerSessionUntilReset()
{
    Rig rig;
    rig.monitor->start();
    rig.monitor->handleTick(2999, std::nullopt, 1000, 100); // 1999 ms: a stall, no alert
    QVERIFY(rig.alerts.isEmpty());
    // 3000 - 1000 = 2000 ms reaches the alert limit. The next tick is 8000 ms late, but this kind
    // of alert has already been given in the session.
    rig.monitor->handleTick(3000, std::nullopt, 1000, 100);
    rig.monitor->handleTick(9000, std::nullopt, 1000, 100);
    QCOMPARE(rig.alerts.size(), 1);
    QCOMPARE(rig.alerts[0].kind, PerfAlertKind::mainIsolateStall);
    QCOMPARE(rig.alerts[0].message, QStringLiteral("main isolate blocked for 2000 ms on /"));
    QCOMPARE(rig.monitor->snapshot().alerts, QStringList { QStringLiteral("main_isolate_stall") });

    // This tick is on time but reports 1600 MB. The once-only rule holds for each kind of alert
    // separately, so the stall alert does not block this one.
    rig.monitor->handleTick(1000, std::nullopt, 1000, 1600);
    QCOMPARE(rig.alerts.size(), 2);
    QCOMPARE(rig.alerts[1].kind, PerfAlertKind::memoryHigh);

    rig.clock.advance(100ms);
    // reset() clears the stall count and the alerts already given, while the memory peak still
    // reads 1600 and uptime runs on. The Rig's own list is untouched, so its count goes on from 2
    // to 3.
    rig.monitor->reset();
    PerfSnapshot after = rig.monitor->snapshot();
    QVERIFY(after.alerts.isEmpty());
    QCOMPARE(after.stalls, 0);
    QCOMPARE(after.rssMaxMb, 1600.0);
    QVERIFY(after.uptimeMs >= 100);
    rig.monitor->handleTick(1000, std::nullopt, 1000, 1700);
    QCOMPARE(rig.alerts.size(), 3);
    QCOMPARE(rig.alerts[2].kind, PerfAlertKind::memoryHigh);
}

void TestPerfMonitor::tickWallAndResourceSamples()
{
    Rig rig(2);
    rig.monitor->start();
    // Elapsed 0 or negative adds no wall time towards a sample.
    rig.monitor->handleTick(0, 0us, 1000, 100);
    rig.monitor->handleTick(-300, 0us, 1000, 100);
    for (int i = 0; i < 4; ++i)
        rig.monitor->handleTick(1000, std::chrono::microseconds(250'000 * (i + 1)), 1000, 100);
    QVERIFY(rig.monitor->snapshot().resourceSamples.isEmpty());
    // The fifth second completes the 5 s a sample needs. Had the -300 ms tick been counted, the
    // total would be 4.7 s and the list still empty. The sample takes this tick's 120 MB, not an
    // average of the five.
    rig.monitor->handleTick(1000, 1'000'000us, 1000, 120);
    const PerfSnapshot s = rig.monitor->snapshot();
    QCOMPARE(s.resourceSamples.size(), 1);
    // 1 s of CPU over 5 s on 2 cores.
    QCOMPARE(s.resourceSamples[0].cpuPct, std::optional<double>(10.0));
    QCOMPARE(s.cpuPct, std::optional<double>(10.0));
    QCOMPARE(s.resourceSamples[0].rssMb, 120.0);
    QCOMPARE(s.phases[0].cpuMs, std::optional<double>(1000.0));
}

void TestPerfMonitor::sleepGapFromSuspendEndsTheTickAndIsCreditedToNoPhase()
{
    Rig rig;
    rig.monitor->start();
    rig.clock.advance(10s);
    // The suspension adds 40 s in which no tick runs. The next tick therefore sees 40 + 1 = 41 s
    // since the last one, which is above the 30 s limit. Uptime does include the gap: 10 + 41 = 51
    // s.
    rig.clock.suspend(40s);
    rig.clock.advance(1s);
    const PerfSnapshot s = rig.monitor->snapshot();
    QCOMPARE(rig.eventTexts().last(), QStringLiteral("sleepGap:sleep_gap 41 s (machine asleep or process frozen)"));
    QCOMPARE(s.stalls, 0);
    // 10 s focused before the gap; the 41 s gap belongs to no phase.
    QCOMPARE(s.phases[0].wallMs, 10000);
    QCOMPARE(s.uptimeMs, 51000);
}

void TestPerfMonitor::phaseChangesReArmTheTimer()
{
    Rig rig;
    rig.monitor->start();
    QCOMPARE(rig.monitor->timerPeriodMs(), 1000);
    rig.lifecycle.dispatch(AppLifecycleState::resumed); // no change of phase
    rig.lifecycle.dispatch(AppLifecycleState::inactive);
    // The period is longer in the background. A change of phase must replace the running timer and
    // not add a second one; the timer count at the end would reveal a leftover.
    QCOMPARE(rig.monitor->timerPeriodMs(), 5000);
    rig.lifecycle.dispatch(AppLifecycleState::resumed);
    QCOMPARE(rig.monitor->timerPeriodMs(), 1000);
    rig.lifecycle.dispatch(AppLifecycleState::paused);
    QCOMPARE(rig.monitor->phase(), PerfPhase::hidden);
    QCOMPARE(rig.eventTexts(),
        (QStringList { QStringLiteral("phase:focused \u2192 unfocused"), QStringLiteral("phase:unfocused \u2192 focused"),
            QStringLiteral("phase:focused \u2192 hidden") }));
    QCOMPARE(rig.clock.activeTimerCount(), 1);
}

void TestPerfMonitor::routeChangesIgnoreQueryAndFragment()
{
    Rig rig;
    rig.monitor->setRoute(QStringLiteral("/goals"));
    rig.clock.advance(3s);
    // Query and fragment play no part in the comparison, so this is the same route: no event is
    // logged and the 3 s already spent on /goals stay with it.
    rig.monitor->setRoute(QStringLiteral("/goals?tab=2#top"));
    rig.monitor->setRoute(QStringLiteral("/settings"));
    QCOMPARE(rig.eventTexts(),
        (QStringList { QStringLiteral("route:/ \u2192 /goals"), QStringLiteral("route:/goals \u2192 /settings") }));
    const PerfSnapshot s = rig.monitor->snapshot();
    QCOMPARE(s.route, QStringLiteral("/settings"));
    bool found = false;
    for (const RouteSnapshot &r : s.routes) {
        if (r.route == QStringLiteral("/goals")) {
            QCOMPARE(r.timeOnRouteMs, 3000);
            found = true;
        }
    }
    // Without this the test would also pass if /goals were missing from the list, because the time
    // check sits inside the loop.
    QVERIFY(found);
}

void TestPerfMonitor::coachSettersLogOnlyChanges()
{
    Rig rig;
    rig.monitor->setCoachReady(true, QStringLiteral("ready"));
    rig.monitor->setCoachReady(true, QStringLiteral("ready"));
    rig.monitor->setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"), QStringLiteral("77"));
    rig.monitor->setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    // Clearing the state is logged as idle, and the context below reports it as unknown. The ready
    // flag and its text are kept.
    rig.monitor->setCoachState(std::nullopt);
    rig.monitor->setHibernating(true);
    rig.monitor->setHibernating(true);
    QCOMPARE(rig.eventTexts(),
        (QStringList { QStringLiteral("phase:coach ready"),
            QStringLiteral("phase:coach live: DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"), QStringLiteral("phase:coach idle"),
            QStringLiteral("phase:hibernating") }));
    QCOMPARE(rig.monitor->coachAlertContext().dump(),
        std::string(R"({"coach_state":"unknown","coach_ready":true,"coach_lifecycle":"ready"})"));
    rig.monitor->setCoachVersion(QStringLiteral("1.0.0"));
    QCOMPARE(rig.monitor->snapshot().coachVersion, std::optional<QString>(QStringLiteral("1.0.0")));
    rig.monitor->setCoachVersion(QString());
    QCOMPARE(rig.monitor->snapshot().coachVersion, std::nullopt);
}

void TestPerfMonitor::operationsListInOrderOfFirstRecording()
{
    Rig rig;
    rig.monitor->recordOperation(QStringLiteral("wake"), 10);
    rig.monitor->recordOperation(QStringLiteral("http GET /a"), 600, true);
    // The second wake joins the first entry, average (10 + 30) / 2 = 20, and does not move it
    // behind the http entry. It logs no event, so the failed request stays last.
    rig.monitor->recordOperation(QStringLiteral("wake"), 30);
    const PerfSnapshot s = rig.monitor->snapshot();
    QCOMPARE(s.operations.size(), 2);
    QCOMPARE(s.operations[0].name, QStringLiteral("wake"));
    QCOMPARE(s.operations[0].avgMs, 20.0);
    QCOMPARE(s.operations[1].failures, 1);
    QCOMPARE(rig.eventTexts().last(), QStringLiteral("operation:http GET /a (failed)"));
}

void TestPerfMonitor::recentFpsWindow()
{
    Rig rig;
    rig.monitor->start();
    QList<FrameTiming> frames;
    // 120 frames 16 ms apart span 119 * 16 = 1904 ms. The expected 60 fits 120 frames over a 2 s
    // window; dividing the gaps by their own span would give 62.5.
    for (int i = 0; i < 120; ++i)
        frames.append(frameAt(10'000'000 + qint64(i) * 16'000));
    rig.monitor->handleFrameTimings(frames);
    QCOMPARE(rig.monitor->snapshot().recentFps, 60.0);
    // Only the monitor's clock moves here, no new frames arrive. At exactly 2000 ms the rate still
    // holds, at 2001 ms it falls to 0, so an old rate is not shown for good. The frame total is
    // not affected.
    rig.clock.advance(2000ms);
    QCOMPARE(rig.monitor->snapshot().recentFps, 60.0);
    rig.clock.advance(1ms);
    QCOMPARE(rig.monitor->snapshot().recentFps, 0.0);
    QCOMPARE(rig.monitor->snapshot(false).recentFps, 0.0);
    QCOMPARE(rig.monitor->snapshot().totalFrames, 120);

    // Not started: frames are not counted.
    Rig idle;
    idle.monitor->handleFrameTimings(frames);
    QCOMPARE(idle.monitor->snapshot().totalFrames, 0);
}

void TestPerfMonitor::minuteFlushReachesSinksAndSessionLog()
{
    Rig rig;
    rig.monitor->foregroundGateLine = [] { return QStringLiteral("lifecycle=resumed focus=true tickers=on breath=none"); };
    rig.monitor->start();
    QVERIFY(rig.monitor->sessionLog());
    QCOMPARE(rig.monitor->sessionLog()->path(), rig.dir.filePath(QStringLiteral("perf_session.jsonl")));
    rig.clock.advance(59s);
    QVERIFY(rig.diagnostics.isEmpty());
    // The summary goes out once 60 s are complete. The gate text is added as its last key, which
    // the endsWith checks rely on.
    rig.clock.advance(1s);
    QCOMPARE(rig.diagnostics.size(), 1);
    QVERIFY(rig.diagnostics[0].startsWith(QStringLiteral("[perf] {\"uptime_ms\":60000,")));
    QVERIFY(rig.diagnostics[0].endsWith(
        QStringLiteral(",\"fg_gate\":\"lifecycle=resumed focus=true tickers=on breath=none\"}")));

    // stop() sends one more summary without waiting for the next minute, and releases the timer.
    // The log object stays reachable afterwards, as the path lookups below need.
    quorvalis::test::waitFor(rig.monitor->stop());
    QCOMPARE(rig.diagnostics.size(), 2);
    QCOMPARE(rig.clock.activeTimerCount(), 0);
    QTRY_COMPARE(lines(rig.monitor->sessionLog()->path()).count('\n'), 2);
    // trimmed() removes the final line break, since split would otherwise give an empty third
    // entry that fails the checks. A line in the file starts with its time stamp and lacks the
    // [perf] prefix of the diagnostic line.
    const QList<QByteArray> written = lines(rig.monitor->sessionLog()->path()).trimmed().split('\n');
    for (const QByteArray &line : written) {
        QVERIFY(line.startsWith("{\"ts\":\""));
        QVERIFY(line.endsWith("\"fg_gate\":\"lifecycle=resumed focus=true tickers=on breath=none\"}"));
    }
}

void TestPerfMonitor::stopWithoutStartWritesNothing()
{
    Rig rig;
    // The task is waited for first, because a file check made before it ends could miss a late
    // write.
    quorvalis::test::waitFor(rig.monitor->stop());
    QVERIFY(rig.diagnostics.isEmpty());
    QVERIFY(!QFileInfo::exists(rig.dir.filePath(QStringLiteral("perf_session.jsonl"))));
}

void TestPerfMonitor::processPassFeedsSnapshotsAndContext()
{
    Rig rig(4);
    native::ProcessInfoSample coach;
    coach.pid = 4242;
    coach.name = "Quorvalis Coach.exe";
    coach.cpuTime = 0us;
    coach.rssMb = 3100;
    coach.threads = 20;
    // The child is in place before start(), so the process pass made within the first 5 s finds
    // its 3100 MB and raises the alert. The state reads unknown there because only the ready flag
    // was set.
    rig.children = { coach };
    rig.monitor->setCoachReady(true, QStringLiteral("ready"));
    rig.monitor->start();
    rig.clock.advance(5s);
    QCOMPARE(rig.alerts.size(), 1);
    QCOMPARE(rig.alerts[0].kind, PerfAlertKind::coachMemoryHigh);
    QCOMPARE(rig.alerts[0].message,
        QStringLiteral("subprocess Quorvalis Coach.exe reached 3100 MB resident (coach state: unknown)"));
    rig.monitor->setRoute(QStringLiteral("/goals"));

    const Json context = rig.monitor->sentryContext();
    QCOMPARE(QByteArray::fromStdString(context.dump()), golden(QStringLiteral("sentry_context.json")));
    // The second argument picks processes by name. One pass has run, so the coach filter keeps one
    // sample, and a filter that refuses every name leaves none.
    const PerfSnapshot coachOnly = rig.monitor->snapshot(true, &ProcessSnapshot::isCoachName);
    QCOMPARE(coachOnly.processSamples.size(), 1);
    QCOMPARE(rig.monitor->snapshot(true, [](const QString &) { return false; }).processSamples.size(), 0);
}

void TestPerfMonitor::reportJsonMatchesGolden()
{
    QCOMPARE(toPrettyJson(fixtureSnapshot().toJson()).trimmed(), golden(QStringLiteral("report.json")));
}

void TestPerfMonitor::summaryJsonMatchesGolden()
{
    QCOMPARE(toPrettyJson(fixtureSnapshot().toSummaryJson()).trimmed(), golden(QStringLiteral("summary.json")));
}

void TestPerfMonitor::emptySnapshotHasZeroFigures()
{
    Rig rig;
    // The monitor was not started and has no readings. Frame figures are then written as zero,
    // while the CPU share is left out, so a reader can tell a missing reading from an idle
    // process. The text comparison also fixes the key order and the difference between 0 and 0.0.
    const Json report = rig.monitor->snapshot().toJson();
    const Json &frames = report["frames"];
    QCOMPARE(QByteArray::fromStdString(frames.dump()),
        QByteArray(R"({"total":0,"jank":0,"severe":0,"freeze":0,"over_budget_ratio":0.0,"unfocused":0,)"
                   R"("hidden":0,"hibernating":0,"recent_fps":0.0,"recent_p50_ms":0.0,"recent_p95_ms":0.0,)"
                   R"("recent_build_p95_ms":0.0,"recent_raster_p95_ms":0.0,"recent_work_p95_ms":0.0})"));
    QVERIFY(!report.contains("cpu_pct"));
    QVERIFY(!rig.monitor->summaryJson().contains("cpu_pct"));
    QVERIFY(!rig.monitor->sentryContext().contains("cpu_pct"));
    QCOMPARE(QByteArray::fromStdString(rig.monitor->summaryJson()["phase_cpu_pct"].dump()), QByteArray("{}"));
}

void TestPerfMonitor::exportWritesTheReportAndReplacesItWithinOneSecond()
{
    Rig rig;
    rig.monitor->mark(QStringLiteral("main_start"));
    const std::optional<QString> first = quorvalis::test::waitFor(rig.monitor->exportJson());
    QCOMPARE(first, std::optional<QString>(rig.dir.filePath(QStringLiteral("perf_report_20261219_133045.json"))));
    // The second mark tells the two reports apart: two marks in the file prove that it was
    // replaced. The count of one file shows that no temporary file stays behind.
    rig.monitor->mark(QStringLiteral("first_frame"));
    const std::optional<QString> second = quorvalis::test::waitFor(rig.monitor->exportJson());
    QCOMPARE(second, first);
    const std::optional<Json> written = parseJson(lines(*second));
    QVERIFY(written);
    QCOMPARE((*written)["marks"].size(), size_t(2));
    QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files).size(), 1);
    QVERIFY(lines(*second).startsWith("{\n  \"taken_at\": "));
}

void TestPerfMonitor::exportFailsForAnUnusableFolder()
{
    Rig rig;
    // A plain file stands where the folder should be, so nothing can be created below it. An empty
    // folder name is the other case, and both end in nullopt.
    const QString blocker = rig.dir.write(QStringLiteral("file"), "x");
    rig.monitor->setSupportFolder([blocker] { return blocker; });
    QCOMPARE(quorvalis::test::waitFor(rig.monitor->exportJson()), std::nullopt);
    rig.monitor->setSupportFolder([] { return QString(); });
    QCOMPARE(quorvalis::test::waitFor(rig.monitor->exportJson()), std::nullopt);
}

void TestPerfMonitor::sessionLogLineMatchesGolden()
{
    Json summary = fixtureSnapshot().toSummaryJson();
    summary["fg_gate"] = "unavailable";
    const QDateTime ts(QDate(2026, 12, 19), QTime(12, 31, 0, 5), Qt::UTC);
    // The result is not trimmed here, so lineFor must return the line without a line break; the
    // break belongs to what append() writes.
    QCOMPARE(PerfSessionLog::lineFor(summary, ts), golden(QStringLiteral("session_line.jsonl")));
}

void TestPerfMonitor::sessionLogRotatesAtTheLimit_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("rotated");
    // The size is checked before the write and the new line is not counted in: 99 is below the
    // limit of 100, so the 48-byte line is added and the file ends at 147 bytes.
    QTest::newRow("one byte short: written into") << 99 << false;
    QTest::newRow("at the limit: rotated first") << 100 << true;
}

void TestPerfMonitor::sessionLogRotatesAtTheLimit()
{
    QFETCH(int, existing);
    QFETCH(bool, rotated);
    TempDir dir;
    const QString path = dir.write(QStringLiteral("perf_session.jsonl"), QByteArray(existing, 'a'));
    // Rotation overwrites this older file, so one earlier generation is kept. Without a rotation
    // it must stay as it is.
    dir.write(QStringLiteral("perf_session.jsonl.prev"), "old generation");
    PerfSessionLog log(path, 100, [] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC); });
    quorvalis::test::waitFor(log.append(Json { { "uptime_ms", 1 } }));
    const QByteArray line = "{\"ts\":\"2026-01-01T00:00:00.000Z\",\"uptime_ms\":1}\n";
    QCOMPARE(lines(path), rotated ? line : QByteArray(existing, 'a') + line);
    QCOMPARE(lines(log.prevPath()), rotated ? QByteArray(existing, 'a') : QByteArray("old generation"));
}

void TestPerfMonitor::sessionLogKeepsOrderAndRefusesForeignFiles()
{
    TempDir dir;
    {
        PerfSessionLog log(dir.filePath(QStringLiteral("sub/perf_session.jsonl")));
        // Both appends start before either is waited for, because a QCoro task begins to run when
        // it is created. The lines must still follow the order of the calls.
        QCoro::Task<> a = log.append(Json { { "n", 1 } });
        // The log's own time stamp wins over a ts in the data, so the key appears once.
        QCoro::Task<> b = log.append(Json { { "n", 2 }, { "ts", "ignored" } });
        quorvalis::test::waitFor(std::move(a));
        quorvalis::test::waitFor(std::move(b));
        const QList<QByteArray> written = lines(log.path()).split('\n');
        QCOMPARE(written.size(), 3);
        QVERIFY(written[0].startsWith("{\"ts\":") && written[0].endsWith(",\"n\":1}"));
        QVERIFY(written[1].startsWith("{\"ts\":") && written[1].endsWith(",\"n\":2}"));
        QCOMPARE(written[1].count("\"ts\""), 1);
    }
#ifdef Q_OS_UNIX
    // A link planted in the log's place is never written through.
    const QString target = dir.write(QStringLiteral("elsewhere.txt"), "keep");
    const QString linked = dir.filePath(QStringLiteral("linked.jsonl"));
    QVERIFY(QFile::link(target, linked));
    PerfSessionLog viaLink(linked);
    quorvalis::test::waitFor(viaLink.append(Json { { "n", 3 } }));
    QCOMPARE(lines(target), QByteArray("keep"));
    // A folder in its place: the line is dropped, nothing fails.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir.jsonl")));
    PerfSessionLog onFolder(dir.filePath(QStringLiteral("dir.jsonl")));
    quorvalis::test::waitFor(onFolder.append(Json { { "n", 4 } }));
    // Two results are accepted: the folder is still in place, or something now exists under the
    // .prev name.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("dir.jsonl"))).isDir() || QFileInfo::exists(onFolder.prevPath()));
#endif
}

QTEST_GUILESS_MAIN(TestPerfMonitor)
#include "tst_perf_monitor.moc"
