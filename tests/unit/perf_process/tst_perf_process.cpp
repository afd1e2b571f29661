// The monitor's process pass on scripted probe rows: CPU percent per pid, the
// rings, the per-name figures with their restarts and buckets, and the figures
// offered to the alert policy.
#include "core/services/performance/process/process_sampler.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace quorvalis;
using native::ProcessInfoSample;

namespace {

using Rows = std::vector<ProcessInfoSample>;

// The CPU time is the total a process has used so far, not the amount since the last pass. By
// default it is absent, as are memory and handles, which lets a test state only the figures it is
// about.
ProcessInfoSample row(std::uint32_t pid, const std::string &name, std::optional<std::chrono::microseconds> cpu = {},
    std::optional<double> rss = {}, std::uint32_t threads = 1, std::optional<std::uint32_t> handles = {})
{
    return ProcessInfoSample { pid, 1, name, cpu, rss, threads, handles };
}

// A probe that answers the rows set last; none when unset.
struct ScriptedProbe
{
    // Unset means that the table could not be read, an empty list that it was read and holds no
    // children. The sampler treats the two differently, so they must not be mixed up.
    std::optional<Rows> rows;
    // Takes precedence over the rows: while it is set, the probe throws whatever they hold.
    bool throws = false;
    int calls = 0;

    ProcessSampler::Probe probe()
    {
        // The function keeps a pointer to this object, so a test can change the rows between
        // passes and the next pass sees them. The object must therefore outlive the sampler and
        // stay where it is; the tests declare it first.
        return [this]() -> std::optional<Rows> {
            ++calls;
            if (throws) {
                throw std::runtime_error("table gone");
            }
            return rows;
        };
    }
};

// With 4 cores, a 5 s pass offers 20 s of CPU time, so 1000 ms used within one pass is 5%.
constexpr int kCores = 4;

// The defaults, ready but not live, put a sample in the idle bucket.
ProcessSampler::Context context(bool ready = true, bool live = false)
{
    return ProcessSampler::Context { kCores, PerfPhase::focused, QStringLiteral("/settings"), live, ready };
}

// One pass 5 s after the previous one.
void pass(ProcessSampler &sampler, qint64 &now, const ProcessSampler::Context &ctx = context())
{
    // The clock moves before the sample is taken, so the first pass is at t = 5000. The wall time
    // has to be added before sample(), which divides the CPU time by what has built up since the
    // last reading.
    now += 5000;
    sampler.addWall(5000);
    sampler.sample(now, ctx);
}

// The pointer leads into the given list and lives no longer than it does. On a temporary list it
// may be used only within the same statement. A name that is not found gives null.
const ProcessSnapshot *snapshotNamed(const QList<ProcessSnapshot> &list, const QString &name)
{
    for (const auto &snapshot : list) {
        if (snapshot.name == name) {
            return &snapshot;
        }
    }
    return nullptr;
}

} // namespace

class TestPerfProcess : public QObject
{
    Q_OBJECT

private slots:
    void trackerForgetsOnChangeOfNameOrMissingTime();
    void aggregateSumsWhatIsPresentUnderTheLargestProcess();
    void statsBucketsAndRestarts();
    void noChildrenResetsTheWallAndAMissingTableDoesNot();
    void twoProcessesOfOneNameShareTheirFigures();
    void coachRestartCountsOnceAndStartsWithoutCpu();
    void ringsAreCappedAndGonePidsMakeRoom();
    void seventeenthNameGoesToOther();
    void sleepGapAndResetForgetReadings();
    void offersCarryTheNamesFigures();
    void mergedSeriesIsSortedAndFiltered();
    void failingProbeIsLoggedAndKeepsWhatWasRecorded();
    void systemProbeSeesAChild();
};

void TestPerfProcess::trackerForgetsOnChangeOfNameOrMissingTime()
{
    ProcessCpuTracker tracker;
    const QString coach = QStringLiteral("Quorvalis Coach.exe");
    QCOMPARE(tracker.sample(2, 1000ms, coach, 7, 1000), std::nullopt); // first sight
    // 1000 ms more CPU time in 1000 ms of wall time on 2 cores, the first argument, is 50%.
    QCOMPARE(tracker.sample(2, 2000ms, coach, 7, 1000), std::optional<double>(50.0));
    // The pid now belongs to another program: no figure, but its reading starts.
    QCOMPARE(tracker.sample(2, 2500ms, QStringLiteral("other.exe"), 7, 1000), std::nullopt);
    // Measured from the 2500 ms stored when the name changed: 1000 ms of 2000 ms again.
    QCOMPARE(tracker.sample(2, 3500ms, QStringLiteral("other.exe"), 7, 1000), std::optional<double>(50.0));
    // No CPU time (could not be opened): forgotten, so the next one starts afresh.
    QCOMPARE(tracker.sample(2, std::nullopt, QStringLiteral("other.exe"), 7, 1000), std::nullopt);
    QCOMPARE(tracker.size(), 0);
    // Had the 3500 ms reading survived, this would be 5500 ms of CPU time in 2000 ms, or 275%.
    QCOMPARE(tracker.sample(2, 9000ms, QStringLiteral("other.exe"), 7, 1000), std::nullopt);
    tracker.sample(2, 0ms, coach, 8, 1000);
    // The list names the pids to keep. Pid 7 still has its reading of 9000 ms and is dropped; pid
    // 8 stays.
    tracker.prune({ 8 });
    QCOMPARE(tracker.size(), 1);
    tracker.clear();
    QCOMPARE(tracker.size(), 0);
}

void TestPerfProcess::aggregateSumsWhatIsPresentUnderTheLargestProcess()
{
    const auto sample = [](int pid, qint64 t, std::optional<double> cpu, std::optional<double> rss,
                            std::optional<int> threads, std::optional<int> handles) {
        ProcessSample s;
        s.tMs = t;
        s.pid = pid;
        s.name = QStringLiteral("helper");
        s.cpuPct = cpu;
        s.rssMb = rss;
        s.threads = threads;
        s.handles = handles;
        return s;
    };
    const ProcessSample single = sample(1, 5, 1.0, std::nullopt, 2, std::nullopt);
    // A single sample comes back unchanged, with its absent figures still absent.
    QCOMPARE(ProcessSampler::aggregate({ single }), single);

    const auto merged = ProcessSampler::aggregate({ sample(1, 5, 1.5, 100.0, 3, std::nullopt),
        sample(2, 6, std::nullopt, 300.0, 4, 10), sample(3, 7, 2.0, std::nullopt, 5, 20) });
    // Pid and time come from the process with the most memory, here 300 MB. The other figures are
    // sums over the samples that have them: CPU 1.5 + 2.0, memory 100 + 300, handles 10 + 20. An
    // absent value is skipped and does not make the sum absent.
    QCOMPARE(merged.pid, 2);
    QCOMPARE(merged.tMs, qint64(6));
    QCOMPARE(merged.cpuPct, std::optional<double>(3.5));
    QCOMPARE(merged.rssMb, std::optional<double>(400.0));
    QCOMPARE(merged.threads, std::optional<int>(12));
    QCOMPARE(merged.handles, std::optional<int>(30));

    // Equal memory: the earlier one stays; nothing present: absent.
    const auto tie = ProcessSampler::aggregate({ sample(4, 1, std::nullopt, std::nullopt, 1, std::nullopt),
        sample(5, 1, std::nullopt, 0.0, 1, std::nullopt) });
    // For choosing the process, absent memory ranks level with 0.0, so the later sample does not
    // win. The sum is still present, because one of the two had a value.
    QCOMPARE(tie.pid, 4);
    QCOMPARE(tie.cpuPct, std::nullopt);
    QCOMPARE(tie.handles, std::nullopt);
    QCOMPARE(tie.rssMb, std::optional<double>(0.0));
}

void TestPerfProcess::statsBucketsAndRestarts()
{
    ChildProcessStats stats { .name = QStringLiteral("Quorvalis Coach.exe") };
    const auto sample = [](int pid, std::optional<double> cpu, std::optional<double> rss, bool ready, bool live) {
        ProcessSample s;
        s.pid = pid;
        s.cpuPct = cpu;
        s.rssMb = rss;
        s.coachReady = ready;
        s.coachLive = live;
        s.threads = 9;
        return s;
    };
    // The second argument holds the pids seen under the name in that pass. A restart is counted
    // only when none of them was there in the pass before, so a name with several processes can
    // gain or lose one without counting.
    stats.add(sample(1, 4.0, 200.0, false, false), { 1 }); // starting
    stats.add(sample(1, 2.0, 400.0, true, false), { 1, 2 }); // idle; a helper joins: no restart
    stats.add(sample(2, 10.0, std::nullopt, true, true), { 2 }); // live; pid 2 was there: no restart
    stats.add(sample(3, std::nullopt, 300.0, true, true), { 3 }); // all replaced: a restart
    QCOMPARE(stats.restarts, 1);
    QCOMPARE(stats.samples, 4);

    const ProcessSnapshot snapshot = stats.toSnapshot();
    QVERIFY(snapshot.isCoach());
    QCOMPARE(snapshot.pid, std::optional<int>(3));
    QCOMPARE(snapshot.rssMb, std::optional<double>(300.0));
    QCOMPARE(snapshot.rssMaxMb, 400.0);
    // Each average divides by the samples that had the figure, not by all four: (200 + 400 + 300)
    // / 3 for memory and (4 + 2 + 10) / 3 for CPU.
    QCOMPARE(snapshot.rssAvgMb, std::optional<double>(300.0));
    QCOMPARE(snapshot.cpuPct, std::nullopt); // the last sample had none
    QCOMPARE(snapshot.cpuAvgPct, std::optional<double>(16.0 / 3));
    // A sample belongs to startup until the coach is ready, and after that to idle or live. The
    // fourth sample was live but had no CPU figure, so the live average stays at 10.
    QCOMPARE(snapshot.cpuStartupPct, std::optional<double>(4.0));
    QCOMPARE(snapshot.cpuIdlePct, std::optional<double>(2.0));
    QCOMPARE(snapshot.cpuLivePct, std::optional<double>(10.0));
    QCOMPARE(snapshot.threads, std::optional<int>(9));

    const ProcessSnapshot empty = ChildProcessStats { .name = QStringLiteral("x") }.toSnapshot();
    // With no samples the averages are absent, not zero and not the result of dividing by zero.
    QCOMPARE(empty.rssAvgMb, std::nullopt);
    QCOMPARE(empty.cpuAvgPct, std::nullopt);
    QCOMPARE(empty.cpuIdlePct, std::nullopt);
    QVERIFY(!empty.isCoach());
    // The name matches in any case and with or without the extension, but the space between the
    // two words is required.
    QVERIFY(ProcessSnapshot::isCoachName(QStringLiteral("QUORVALIS COACH")));
    QVERIFY(!ProcessSnapshot::isCoachName(QStringLiteral("QuorvalisCoach.exe")));
}

void TestPerfProcess::noChildrenResetsTheWallAndAMissingTableDoesNot()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    pass(sampler, now); // no table
    pass(sampler, now);
    // Neither pass got a table, so both stretches of 5000 ms are still waiting to be measured
    // against.
    QCOMPARE(sampler.wallSinceProcessSampleMs(), qint64(10000));
    QVERIFY(sampler.processSnapshots().isEmpty());

    probe.rows = Rows {};
    pass(sampler, now);
    // An empty table is a valid reading with nothing left to measure, so the wall time starts
    // over.
    QCOMPARE(sampler.wallSinceProcessSampleMs(), qint64(0));
    QVERIFY(sampler.processSnapshots().isEmpty());
    QCOMPARE(sampler.ringCount(), 0);

    // After the table came back, CPU is measured over all the wall time since
    // the last pass that had one.
    probe.rows = Rows { row(5, "a", 0ms) };
    pass(sampler, now);
    // If this missed pass reset the wall time, the 4 s below would be divided by 5 s of 4 cores
    // and come out as 20% instead of 10%.
    probe.rows = std::nullopt;
    pass(sampler, now);
    probe.rows = Rows { row(5, "a", 4000ms) };
    pass(sampler, now);
    QCOMPARE(sampler.processSnapshots().front().cpuPct, std::optional<double>(10.0)); // 4 s over 10 s of 4 cores
}

void TestPerfProcess::twoProcessesOfOneNameShareTheirFigures()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    probe.rows = Rows { row(10, "helper", 0ms, 50.0, 3, 10), row(11, "helper", 0ms, 80.0, 4, 20) };
    pass(sampler, now);
    probe.rows = Rows { row(10, "helper", 1000ms, 60.0, 3, 10), row(11, "helper", 3000ms, 70.0, 4, 25) };
    pass(sampler, now);

    const auto snapshots = sampler.processSnapshots();
    QCOMPARE(snapshots.size(), 1);
    const ProcessSnapshot &helper = snapshots.front();
    // Samples are counted per pass and name, not per process: two passes with two helpers make 2.
    QCOMPARE(helper.samples, 2);
    QCOMPARE(helper.pid, std::optional<int>(11)); // 70 MB beats 60 MB
    QCOMPARE(helper.rssMb, std::optional<double>(130.0));
    // The maximum is taken over the sums, 50 + 80 and then 60 + 70, not over the largest single
    // process.
    QCOMPARE(helper.rssMaxMb, 130.0);
    QCOMPARE(helper.cpuPct, std::optional<double>(20.0)); // (1 s + 3 s) over 5 s of 4 cores
    QCOMPARE(helper.threads, std::optional<int>(7));
    QCOMPARE(helper.handles, std::optional<int>(35));
    QCOMPARE(helper.restarts, 0);
    QCOMPARE(sampler.ringCount(), 2);
    QCOMPARE(sampler.ring(10)->length(), 2);
    // Rings are kept per pid and hold the process's own figure: 3 s of 20 s is 15%. The 5% of pid
    // 10 completes the 20% of the name.
    QCOMPARE(sampler.ring(11)->last().cpuPct, std::optional<double>(15.0));
}

void TestPerfProcess::coachRestartCountsOnceAndStartsWithoutCpu()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    probe.rows = Rows { row(100, "Quorvalis Coach.exe", 0ms, 500.0) };
    pass(sampler, now);
    probe.rows = Rows { row(100, "Quorvalis Coach.exe", 1000ms, 500.0) };
    pass(sampler, now);
    QVERIFY(sampler.processSnapshots().front().cpuPct.has_value());
    // The new process has used less CPU time than the old one had. Measured against the old
    // reading it would give a negative percentage; under a new pid it is a first sight and has no
    // figure yet.
    probe.rows = Rows { row(101, "Quorvalis Coach.exe", 50ms, 200.0) };
    pass(sampler, now);
    const ProcessSnapshot coach = sampler.processSnapshots().front();
    QCOMPARE(coach.restarts, 1);
    QCOMPARE(coach.pid, std::optional<int>(101));
    QCOMPARE(coach.cpuPct, std::nullopt);
    QCOMPARE(sampler.cpuTracker().size(), 1); // the old pid's reading is gone
    QCOMPARE(sampler.ring(100)->length(), 2); // its ring stays until evicted
}

void TestPerfProcess::ringsAreCappedAndGonePidsMakeRoom()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    Rows eight;
    // Eight pids fill all the rings there are. Since the pids start at 1, begin() + 1 below is pid
    // 2 and begin() + 4 is pid 5.
    for (std::uint32_t pid = 1; pid <= 8; ++pid) {
        eight.push_back(row(pid, "w" + std::to_string(pid)));
    }
    probe.rows = eight;
    pass(sampler, now); // t = 5000
    // pid 2 goes first, then pid 5; then a ninth pid arrives while all eight live.
    Rows withoutTwo = eight;
    withoutTwo.erase(withoutTwo.begin() + 1);
    probe.rows = withoutTwo;
    pass(sampler, now); // t = 10000
    Rows nine = eight;
    nine.push_back(row(9, "w9"));
    probe.rows = nine;
    pass(sampler, now); // t = 15000: all eight ringed pids alive again
    QCOMPARE(sampler.ringCount(), 8);
    // A ring is given up only by a pid that is gone. All eight are alive in this pass, so pid 9
    // gets none, yet its sample still counts under its name.
    QVERIFY(!sampler.ring(9));
    QCOMPARE(snapshotNamed(sampler.processSnapshots(), QStringLiteral("w9"))->samples, 1);

    // 5 is left out once, then 2 and 5 both go: the victim is the gone pid
    // whose newest sample is oldest (5), not the first in pid order (2).
    Rows withoutFive = eight;
    withoutFive.erase(withoutFive.begin() + 4);
    probe.rows = withoutFive;
    pass(sampler, now); // t = 20000
    Rows later;
    for (std::uint32_t pid : { 1u, 3u, 4u, 6u, 7u, 8u, 9u }) {
        later.push_back(row(pid, "w" + std::to_string(pid)));
    }
    probe.rows = later;
    pass(sampler, now); // t = 25000
    QCOMPARE(sampler.ringCount(), 8);
    // Pid 5 was last seen at t = 15000 and pid 2 at t = 20000, so pid 5 makes room for pid 9.
    QVERIFY(!sampler.ring(5));
    QVERIFY(sampler.ring(2) && sampler.ring(9));
    later.push_back(row(10, "w10"));
    probe.rows = later;
    pass(sampler, now);
    // Pid 2 is now the only ringed pid that is gone, so it gives way to pid 10.
    QVERIFY(!sampler.ring(2));
    QVERIFY(sampler.ring(10));

    // A ring holds at most 720 samples, the oldest dropped first.
    probe.rows = Rows { row(1, "w1") };
    // Pid 1 already has samples from the passes above, so this many more is certain to overflow
    // its ring.
    for (int i = 0; i < ProcessSampler::kRingCapacity + 5; ++i) {
        pass(sampler, now);
    }
    const RingBuffer<ProcessSample> *ring = sampler.ring(1);
    QCOMPARE(ring->length(), ProcessSampler::kRingCapacity);
    QCOMPARE(ring->last().tMs, now);
    // A full ring spans one step less than its capacity: 720 samples lie 719 steps of 5000 ms
    // apart from first to last.
    QCOMPARE(ring->at(0).tMs, now - 5000 * (ProcessSampler::kRingCapacity - 1));
}

void TestPerfProcess::seventeenthNameGoesToOther()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    Rows rows;
    // Memory equals the number in the name, so the figures below show which row they came from.
    for (std::uint32_t i = 1; i <= 18; ++i) {
        rows.push_back(row(i, "n" + std::to_string(i), std::nullopt, double(i)));
    }
    probe.rows = rows;
    pass(sampler, now);
    const auto snapshots = sampler.processSnapshots();
    QCOMPARE(snapshots.size(), 17);
    // Names are listed in the order they first appeared. Sorted as text, n9 would stand here.
    QCOMPARE(snapshots.at(15).name, QStringLiteral("n16"));
    const ProcessSnapshot &other = snapshots.at(16);
    QCOMPARE(other.name, ProcessSampler::kOtherName);
    QCOMPARE(other.samples, 2); // n17 and n18 each add their own sample
    // The value of n18, the last one added, and not 17 + 18. Only processes that share a real name
    // are summed; names that land in the shared entry are added one after the other.
    QCOMPARE(other.rssMb, std::optional<double>(18.0));
    QCOMPARE(other.rssMaxMb, 18.0);

    // A known name keeps its own entry, however many names came since.
    probe.rows = Rows { row(1, "n1", std::nullopt, 5.0), row(40, "late") };
    pass(sampler, now);
    QCOMPARE(sampler.processSnapshots().size(), 17);
    QCOMPARE(snapshotNamed(sampler.processSnapshots(), QStringLiteral("n1"))->samples, 2);
    // "late" is a new name after the sixteen places were taken, so it adds a third sample to the
    // shared entry.
    QCOMPARE(snapshotNamed(sampler.processSnapshots(), ProcessSampler::kOtherName)->samples, 3);
}

void TestPerfProcess::sleepGapAndResetForgetReadings()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    probe.rows = Rows { row(7, "a", 0ms, 10.0) };
    pass(sampler, now);
    // This wall time has not been measured against yet and must be dropped along with the
    // readings.
    sampler.addWall(3000);
    sampler.onSleepGap();
    QCOMPARE(sampler.wallSinceProcessSampleMs(), qint64(0));
    probe.rows = Rows { row(7, "a", 60000ms, 10.0) };
    pass(sampler, now);
    // Measured against the reading from before the gap, 60 s of CPU time in one 5 s pass of 4
    // cores would be 300%. The first pass after a gap only stores a reading.
    QCOMPARE(sampler.processSnapshots().front().cpuPct, std::nullopt);
    probe.rows = Rows { row(7, "a", 61000ms, 10.0) };
    pass(sampler, now);
    // 1000 ms of 20 s, counted from the reading taken after the gap.
    QCOMPARE(sampler.processSnapshots().front().cpuPct, std::optional<double>(5.0));

    sampler.addWall(1234);
    sampler.reset();
    QVERIFY(sampler.processSnapshots().isEmpty());
    QCOMPARE(sampler.ringCount(), 0);
    QCOMPARE(sampler.cpuTracker().size(), 0);
    QCOMPARE(sampler.wallSinceProcessSampleMs(), qint64(0));
}

void TestPerfProcess::offersCarryTheNamesFigures()
{
    ScriptedProbe probe;
    QList<ProcessSampler::Offer> offers;
    // The callback appends to a list declared before the sampler, so the list outlives it.
    ProcessSampler sampler(probe.probe(), [&](const ProcessSampler::Offer &offer) { offers.append(offer); });
    qint64 now = 0;
    Rows rows;
    // Sixteen other names come first and take all the named places, which pushes the coach into
    // the shared entry.
    for (std::uint32_t i = 1; i <= 16; ++i) {
        rows.push_back(row(i, "n" + std::to_string(i)));
    }
    rows.push_back(row(50, "Quorvalis Coach.exe", 0ms, 300.0));
    probe.rows = rows;
    pass(sampler, now, context(true, false));
    rows.back().cpuTime = 2000ms;
    probe.rows = rows;
    // Drops the offers of the first pass, so that the count below covers one pass.
    offers.clear();
    auto ctx = context(true, false);
    ctx.phase = PerfPhase::hidden;
    pass(sampler, now, ctx);

    QCOMPARE(offers.size(), 17);
    const ProcessSampler::Offer &coach = offers.back();
    QCOMPARE(coach.key, ProcessSampler::kOtherName); // the seventeenth name
    QVERIFY(coach.isCoach); // judged by its own name
    QCOMPARE(coach.idleCpuAvg, std::optional<double>(10.0));
    // The first pass had no CPU figure and left the average alone. Only the 2000 ms of the second
    // counts, which is 10% of 20 s.
    QCOMPARE(coach.idleCount, 1);
    QCOMPARE(coach.cores, kCores);
    QCOMPARE(coach.phase, PerfPhase::hidden);
    QCOMPARE(coach.route, QStringLiteral("/settings"));
    QCOMPARE(coach.rssMb, std::optional<double>(300.0));
    QVERIFY(!offers.front().isCoach);
    // This row never had a CPU time, so its average is absent and cannot be taken for an idle 0%.
    QCOMPARE(offers.front().idleCpuAvg, std::nullopt);
}

void TestPerfProcess::mergedSeriesIsSortedAndFiltered()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    // The rows change order between the two passes, so the expected order, by time and then by
    // pid, cannot come from the order of the rows.
    probe.rows = Rows { row(30, "Quorvalis Coach.exe"), row(20, "helper") };
    pass(sampler, now);
    probe.rows = Rows { row(20, "helper"), row(30, "Quorvalis Coach.exe") };
    pass(sampler, now);
    // pid 20 now runs the coach: its ring passes the filter by its newest name.
    probe.rows = Rows { row(20, "Quorvalis Coach.exe") };
    pass(sampler, now);
    const auto all = sampler.mergedProcessSamples();
    QCOMPARE(all.size(), 5);
    QList<QPair<qint64, int>> order;
    for (const auto &s : all) {
        order.append({ s.tMs, s.pid });
    }
    QCOMPARE(
        order, (QList<QPair<qint64, int>> { { 5000, 20 }, { 5000, 30 }, { 10000, 20 }, { 10000, 30 }, { 15000, 20 } }));
    probe.rows = Rows { row(40, "helper") };
    pass(sampler, now);
    const auto coachOnly = sampler.mergedProcessSamples(&ProcessSnapshot::isCoachName);
    // Three samples of pid 20 and two of pid 30. The filter judges a ring as a whole, so the two
    // samples pid 20 took as "helper" are included.
    QCOMPARE(coachOnly.size(), 5);
    QVERIFY(std::none_of(coachOnly.begin(), coachOnly.end(), [](const auto &s) { return s.pid == 40; }));
}

void TestPerfProcess::failingProbeIsLoggedAndKeepsWhatWasRecorded()
{
    ScriptedProbe probe;
    ProcessSampler sampler(probe.probe());
    qint64 now = 0;
    probe.rows = Rows { row(7, "a", 0ms) };
    pass(sampler, now);
    probe.throws = true;
    // The capture has to exist before the failing pass, or the message would be logged before
    // anyone listens.
    test::LogCapture log;
    pass(sampler, now);
    QVERIFY(log.contains(QStringLiteral("process sampling failed")));
    QCOMPARE(sampler.processSnapshots().size(), 1);
    // The exception does not leave sample(), and the failed pass adds no sample to what the first
    // one recorded.
    QCOMPARE(sampler.processSnapshots().front().samples, 1);
}

void TestPerfProcess::systemProbeSeesAChild()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    QVERIFY(child.waitForStarted(5000));
    ProcessSampler sampler(ProcessSampler::systemProbe());
    qint64 now = 0;
    // The process table may be up to 5 s old, so poll until it lists the child.
    const ProcessSnapshot *sleeper = nullptr;
    // Declared outside the loop because the pointer found in it leads into this list and is used
    // after the loop. The list is replaced only while nothing has been found.
    QList<ProcessSnapshot> snapshots;
    // 140 waits of 50 ms make 7 s, more than the 5 s the table may lag. The passes move only the
    // test's own clock, so the real time goes by in the wait.
    for (int i = 0; i < 140 && !sleeper; ++i) {
        pass(sampler, now);
        snapshots = sampler.processSnapshots();
        sleeper = snapshotNamed(snapshots, QStringLiteral("sleep"));
        if (!sleeper) {
            QTest::qWait(50);
        }
    }
    QVERIFY(sleeper);
    QCOMPARE(sleeper->pid, std::optional<int>(int(child.processId())));
    // The true figures depend on the machine, so it is enough that they are present and plausible.
    QVERIFY(sleeper->rssMb.value_or(0) > 0);
    QVERIFY(sleeper->threads.value_or(0) >= 1);
    // The child would go on sleeping for up to 30 s. Ending it and waiting here keeps the QProcess
    // from being destroyed while it still runs.
    child.kill();
    child.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestPerfProcess)
#include "tst_perf_process.moc"
