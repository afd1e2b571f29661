// The monitor screen's state over a fake monitor on virtual time: the
// refresh cadence and the coach's fifth-second read, pause, the app going
// to the background, the notices, export, reset and the coach's report,
// which is read off the GUI thread and dropped once the screen has closed.

#include "core/services/performance/perf_monitor_access.h"
#include "core/services/performance/perf_text_report.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "perf_snapshot_fixture.h"
#include "presentation/screens/performance_monitor/perf_monitor_screen_controller.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/common/keyed_list_model.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// A scripted monitor: the flags and answers are set by a test before the call they should affect,
// and the counters tell how often the controller called. It starts from the shared fixture, so
// series lengths are known.
class FakeMonitor final : public PerfMonitorAccess
{
public:
    PerfSnapshot next = test::fixtureSnapshot();
    // Counts attempts, including those that throw, so a test can tell that the refresh went on
    // while its snapshots failed.
    int snapshots = 0;
    int resets = 0;
    int exports = 0;
    bool throwOnSnapshot = false;
    bool lastIncludeSeries = false;
    ProcessFilter lastFilter;
    // Export: waits on the gate, then answers `exportAnswer` or throws.
    test::TestGate exportGate;
    // Read when the export starts; changing it later does not release an export that already waits
    // on the gate.
    bool holdExport = false;
    std::optional<QString> exportAnswer = QStringLiteral("/support/perf_report_20261219_133045.json");
    bool throwOnExport = false;

    PerfSnapshot snapshot(bool includeSeries, const ProcessFilter &processFilter) override
    {
        ++snapshots;
        if (throwOnSnapshot)
            throw std::runtime_error("ring gone");
        lastIncludeSeries = includeSeries;
        lastFilter = processFilter;
        PerfSnapshot s = next;
        // The uptime encodes the number of the call: the fifth snapshot reads 5 s. A test can thus
        // tell from the shown text which snapshot the screen holds.
        s.uptimeMs = qint64(snapshots) * 1000;
        return s;
    }
    void reset() override { ++resets; }
    QCoro::Task<std::optional<QString>> exportJson() override
    {
        ++exports;
        // The wait is for the next opened signal, so each held export needs the gate opened after
        // it has started.
        if (holdExport)
            co_await qCoro(&exportGate, &test::TestGate::opened);
        // Checked after the wait, so a held export can fail late too. The exception is kept in the
        // task and comes out where the task is awaited, not at the call.
        if (throwOnExport)
            throw std::runtime_error("disk full");
        co_return exportAnswer;
    }
};

// The coach's reads: counted, answered at once or held until the gate opens.
struct CoachReads
{
    int count = 0;
    bool hold = false;
    bool fail = false;
    test::TestGate gate;
    QList<FlightRecorderSample> answer;
};

// Takes a pointer, not a copy, so that the count and later changes are shared with the test. The
// object must outlive a read that is still held.
QCoro::Task<QList<FlightRecorderSample>> readThrough(CoachReads *reads)
{
    ++reads->count;
    if (reads->hold)
        co_await qCoro(&reads->gate, &test::TestGate::opened);
    if (reads->fail)
        throw std::runtime_error("recorder torn");
    co_return reads->answer;
}

// The timestamp is the same for each sample, so two of them differ in age only by their place in
// the list.
FlightRecorderSample sampleWith(double rss, double cpu)
{
    FlightRecorderSample s;
    s.ts = 1'766'000'000;
    s.rssMb = rss;
    s.cpuPct = cpu;
    return s;
}

// Owns what a controller is wired to. The controller gets raw pointers into this object and
// callbacks that capture it, so a Screen must stay where it is and outlive what make() returns;
// the tests declare it first for that reason. Further calls to make() give screens that share the
// same monitor, counters and clock.
struct Screen
{
    test::ManualClock clock;
    AppLifecycle lifecycle;
    FakeMonitor monitor;
    CoachReads coach;
    QStringList clipboard;
    // Read by make(), so it has to be set before that call.
    bool withMonitor = true;

    std::unique_ptr<PerfMonitorScreenController> make()
    {
        PerfMonitorScreenCollaborators c;
        c.monitor = withMonitor ? &monitor : nullptr;
        c.readCoach = [this] { return readThrough(&coach); };
        // The body has no suspension point and the task starts at once, so the text is in the list
        // by the time the call returns and a test can compare it straight away.
        c.copyToClipboard = [this](QString text) -> QCoro::Task<> {
            clipboard << text;
            co_return;
        };
        c.lifecycle = &lifecycle;
        c.clock = &clock;
        return std::make_unique<PerfMonitorScreenController>(std::move(c));
    }
};

// An index past the last tile gives an empty string instead of an assertion, since both value()
// lookups fall back to a default. The tests use index 7, the coach's tile.
QString tileValue(const PerfMonitorScreenController &screen, int index)
{
    return screen.tiles()->rows().value(index).value(QStringLiteral("value")).toString();
}

QStringList chipLabels(const PerfMonitorScreenController &screen)
{
    QStringList labels;
    for (const QVariant &chip : screen.statusChips())
        labels << chip.toMap().value(QStringLiteral("label")).toString();
    return labels;
}

} // namespace

// Each test builds its own Screen, so no counter, clock or flag carries over from one to the next.
// Time moves only when a test advances the manual clock; QTRY checks and processEvents() run the
// real event loop for coroutines that finish later.
class TestPerfMonitorScreenController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshesEverySecondAndReadsTheCoachEveryFifth();
    void pauseStopsTheRefreshAndResumeRefreshesAtOnce();
    void refreshFollowsTheLifecycle_data();
    void refreshFollowsTheLifecycle();
    void aNewNoticeGetsItsFullTwoSeconds();
    void exportShowsThePathOrTheErrorNotice_data();
    void exportShowsThePathOrTheErrorNotice();
    void exportIsIgnoredWhileOneRuns();
    void copiedPathClosesTheDialogOnlyWhileItShows();
    void resetOnlyOnAConfirmWhileOpen();
    void coachReportIsAppliedOnlyWhileOpen();
    void coachReadsDoNotPileUp();
    void coachRecorderIsReadFromTheRuntimeFolder();
    void withoutAMonitorTheScreenSaysSo();
    void aFailedSnapshotKeepsThePreviousFigures();
};

void TestPerfMonitorScreenController::refreshesEverySecondAndReadsTheCoachEveryFifth()
{
    Screen f;
    auto screen = f.make();
    screen->open();
    // Opening takes a snapshot and reads the coach at once, before the clock has moved. This first
    // refresh is not a tick, which is why the snapshot count stays one ahead of tickCount() below.
    QCOMPARE(f.monitor.snapshots, 1);
    QCOMPARE(f.coach.count, 1);
    QVERIFY(f.monitor.lastIncludeSeries);
    // Checked before it is called, since calling an empty std::function throws. The filter limits
    // the process series to the coach.
    QVERIFY(f.monitor.lastFilter);
    QVERIFY(f.monitor.lastFilter(QStringLiteral("Quorvalis Coach")));
    QVERIFY(!f.monitor.lastFilter(QStringLiteral("steamwebhelper")));
    QVERIFY(screen->hasSnapshot());
    QCOMPARE(screen->uptimeText(), QStringLiteral("uptime 1s"));

    // Ticks 1 to 4 only take snapshots; the second coach read comes with tick 5 and the third with
    // tick 10.
    f.clock.advance(4000ms);
    QCOMPARE(f.monitor.snapshots, 5);
    QCOMPARE(f.coach.count, 1);
    QCOMPARE(screen->uptimeText(), QStringLiteral("uptime 5s"));
    f.clock.advance(1000ms);
    QCOMPARE(f.monitor.snapshots, 6);
    QCOMPARE(f.coach.count, 2);
    f.clock.advance(5000ms);
    QCOMPARE(f.monitor.snapshots, 11);
    QCOMPARE(f.coach.count, 3);
    QCOMPARE(screen->tickCount(), 10);

    // The series are rebuilt from each snapshot, not kept on.
    QCOMPARE(screen->frameWorkSeries().size(), 120);
    QCOMPARE(screen->rssSeries().size(), 60);
    // 60 resource samples less the six without a CPU reading. Missing readings are left out of the
    // series, not drawn as zero.
    QCOMPARE(screen->cpuSeries().size(), 54);
    QVERIFY(screen->hasCpuTrend());
    QVERIFY(screen->hasCoachTrend());
    QCOMPARE(screen->coachTrend().cpu.size(), 80);

    screen->close();
    f.clock.advance(5000ms);
    QCOMPARE(f.monitor.snapshots, 11);
    // No timer at all may be left after closing, not just the refresh timer.
    QCOMPARE(f.clock.activeTimerCount(), 0);
}

void TestPerfMonitorScreenController::pauseStopsTheRefreshAndResumeRefreshesAtOnce()
{
    Screen f;
    auto screen = f.make();
    screen->open();
    f.clock.advance(3000ms);
    QCOMPARE(f.monitor.snapshots, 4);

    screen->togglePaused();
    QVERIFY(screen->paused());
    QVERIFY(!screen->refreshTimerRunning());
    QCOMPARE(chipLabels(*screen), QStringList({ "focused", "paused" }));
    f.clock.advance(10'000ms);
    QCOMPARE(f.monitor.snapshots, 4);

    // Resuming refreshes without waiting for a tick and also reads the coach, whatever the tick
    // count is.
    screen->togglePaused();
    QCOMPARE(f.monitor.snapshots, 5);
    QCOMPARE(f.coach.count, 2);
    QVERIFY(screen->refreshTimerRunning());
    QCOMPARE(chipLabels(*screen), QStringList({ "focused" }));
    // The tick count goes on from 3: the fifth tick, two seconds on, reads the coach.
    f.clock.advance(1000ms);
    QCOMPARE(f.coach.count, 2);
    f.clock.advance(1000ms);
    QCOMPARE(screen->tickCount(), 5);
    QCOMPARE(f.coach.count, 3);
}

// The paused column is the user's pause on the screen, while AppLifecycleState::paused is a state
// of the app; the last row combines the two.
void TestPerfMonitorScreenController::refreshFollowsTheLifecycle_data()
{
    QTest::addColumn<bool>("openedInactive");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<AppLifecycleState>("away");
    QTest::newRow("opened inactive") << true << false << AppLifecycleState::inactive;
    QTest::newRow("hidden, then back") << false << false << AppLifecycleState::hidden;
    QTest::newRow("paused, iconified, then back") << false << true << AppLifecycleState::paused;
}

void TestPerfMonitorScreenController::refreshFollowsTheLifecycle()
{
    QFETCH(bool, openedInactive);
    QFETCH(bool, paused);
    QFETCH(AppLifecycleState, away);
    Screen f;
    // Sent before the controller exists, so the screen has to take the current state when it opens
    // and cannot count on a change signal.
    f.lifecycle.dispatch(openedInactive ? AppLifecycleState::inactive : AppLifecycleState::resumed);
    auto screen = f.make();
    screen->open();
    // Even a screen opened out of sight takes its first snapshot; only the timer stays off.
    QCOMPARE(f.monitor.snapshots, 1);
    QCOMPARE(screen->appVisible(), !openedInactive);
    if (paused)
        screen->togglePaused();
    if (!openedInactive)
        f.lifecycle.dispatch(away);
    QVERIFY(!screen->refreshTimerRunning());
    // Seven seconds cover a fifth tick, so this would also show a coach read that kept running in
    // the background.
    f.clock.advance(7000ms);
    QCOMPARE(f.monitor.snapshots, 1);
    QCOMPARE(f.coach.count, 1);

    f.lifecycle.dispatch(AppLifecycleState::resumed);
    // Coming back refreshes once even when the user has paused the screen, but the pause itself
    // stays on and the timer stays stopped.
    QCOMPARE(f.monitor.snapshots, 2);
    QCOMPARE(f.coach.count, 2);
    QCOMPARE(screen->refreshTimerRunning(), !paused);
    QCOMPARE(chipLabels(*screen).contains(QStringLiteral("paused")), paused);
    // Resumed again is no change: no second refresh.
    f.lifecycle.dispatch(AppLifecycleState::resumed);
    QCOMPARE(f.monitor.snapshots, 2);
    f.clock.advance(2000ms);
    // With the timer running, two seconds add two snapshots to the two already taken; paused,
    // nothing is added.
    QCOMPARE(f.monitor.snapshots, paused ? 2 : 4);
}

void TestPerfMonitorScreenController::aNewNoticeGetsItsFullTwoSeconds()
{
    Screen f;
    auto screen = f.make();
    screen->togglePaused(); // before opening: ignored
    QVERIFY(!screen->paused());
    screen->open();
    screen->togglePaused(); // no refresh ticks to muddle the clock
    screen->copyReport();
    QCOMPARE(f.clipboard, QStringList({ toText(*screen->snapshot()) }));
    QCOMPARE(screen->notice(), PerfMonitorScreenController::kCopiedText);
    QVERIFY(!screen->noticeIsError());
    f.clock.advance(1500ms);
    screen->copyReport();
    // Now 3.4 s after the first copy but 1.9 s after the second. A timer left over from the first
    // notice would have cleared the text at 2.0 s, so the second copy has to restart it.
    f.clock.advance(1900ms);
    QCOMPARE(screen->notice(), PerfMonitorScreenController::kCopiedText);
    f.clock.advance(100ms);
    QCOMPARE(screen->notice(), QString());
    QCOMPARE(f.clipboard.size(), 2);
}

// Success needs a path that is present and not empty. The last row has a usable path in its answer
// to show that the exception decides, not the answer.
void TestPerfMonitorScreenController::exportShowsThePathOrTheErrorNotice_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("throws");
    QTest::newRow("written") << std::optional<QString>(QStringLiteral("/support/perf_report_x.json")) << false;
    QTest::newRow("no path") << std::optional<QString>() << false;
    QTest::newRow("empty path") << std::optional<QString>(QString()) << false;
    QTest::newRow("throws") << std::optional<QString>(QStringLiteral("/never")) << true;
}

void TestPerfMonitorScreenController::exportShowsThePathOrTheErrorNotice()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, throws);
    Screen f;
    f.monitor.exportAnswer = answer;
    f.monitor.throwOnExport = throws;
    auto screen = f.make();
    screen->open();
    QSignalSpy exported(screen.get(), &PerfMonitorScreenController::exported);
    screen->exportJson();
    // The export is a coroutine, so its end is awaited through the event loop before the results
    // are read.
    QTRY_VERIFY(!screen->exporting());
    // The two outcomes exclude each other: a written file is announced by the signal alone, with
    // no notice, and a failure by the notice alone.
    const bool written = answer && !answer->isEmpty() && !throws;
    if (written) {
        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported.first().first().toString(), *answer);
        QCOMPARE(screen->notice(), QString());
    } else {
        QCOMPARE(exported.size(), 0);
        QCOMPARE(screen->notice(), PerfMonitorScreenController::kExportFailedText);
        QVERIFY(screen->noticeIsError());
    }
}

void TestPerfMonitorScreenController::exportIsIgnoredWhileOneRuns()
{
    Screen f;
    f.monitor.holdExport = true;
    auto screen = f.make();
    screen->open();
    QSignalSpy exported(screen.get(), &PerfMonitorScreenController::exported);
    screen->exportJson();
    QVERIFY(screen->exporting());
    // The second request is dropped, not queued: after the gate opens there is still one signal in
    // total.
    screen->exportJson();
    QCOMPARE(f.monitor.exports, 1);
    f.monitor.exportGate.open();
    QTRY_VERIFY(!screen->exporting());
    QCOMPARE(exported.size(), 1);

    // Closed while the export runs: nothing shows, nothing is emitted.
    auto second = f.make();
    second->open();
    QSignalSpy late(second.get(), &PerfMonitorScreenController::exported);
    second->exportJson();
    second->close();
    // The gate is opened again because the first opening only released the first export. The
    // events are then processed so that the export can finish; without that, the checks below
    // would pass merely because nothing had resumed yet.
    f.monitor.exportGate.open();
    QCoreApplication::processEvents();
    QCOMPARE(f.monitor.exports, 2);
    QCOMPARE(late.size(), 0);
    QCOMPARE(second->notice(), QString());
}

void TestPerfMonitorScreenController::copiedPathClosesTheDialogOnlyWhileItShows()
{
    Screen f;
    auto screen = f.make();
    screen->open();
    QSignalSpy closeAsked(screen.get(), &PerfMonitorScreenController::exportDialogCloseRequested);
    // Left unresolved, which is how the controller sees that the dialog is still showing.
    DialogResult shown;
    screen->copyExportedPath(QStringLiteral("/support/perf_report_x.json"), &shown);
    QTRY_COMPARE(closeAsked.size(), 1);
    QCOMPARE(f.clipboard, QStringList({ "/support/perf_report_x.json" }));
    QCOMPARE(screen->notice(), PerfMonitorScreenController::kPathCopiedText);

    DialogResult closed;
    // Resolved before the copy: the path still reaches the clipboard, but no second request to
    // close is made.
    closed.resolve(false);
    screen->copyExportedPath(QStringLiteral("/support/other.json"), &closed);
    QCoreApplication::processEvents();
    QCOMPARE(f.clipboard.size(), 2);
    QCOMPARE(closeAsked.size(), 1);
}

void TestPerfMonitorScreenController::resetOnlyOnAConfirmWhileOpen()
{
    Screen f;
    auto screen = f.make();
    screen->open();
    // With the refresh paused, a change in the snapshot count can only come from a reset.
    screen->togglePaused();
    const int before = f.monitor.snapshots;
    // Only a boolean true confirms. The string "true" is in the list because QVariant::toBool()
    // turns it into true, so a check by conversion alone would reset the monitor here.
    for (const QVariant &answer : { QVariant(false), QVariant(), QVariant(QStringLiteral("true")) }) {
        DialogResult dialog;
        screen->watchResetDialog(&dialog);
        dialog.resolve(answer);
    }
    QCOMPARE(f.monitor.resets, 0);
    QCOMPARE(f.monitor.snapshots, before);

    DialogResult confirmed;
    screen->watchResetDialog(&confirmed);
    confirmed.resolve(true);
    QCOMPARE(f.monitor.resets, 1);
    QCOMPARE(f.monitor.snapshots, before + 1);
    // No coach read with the refresh after a reset.
    QCOMPARE(f.coach.count, 1);

    // The dialog is watched while the screen is open and answered after it has closed, so the open
    // state has to be checked when the answer arrives, not when the watch begins.
    DialogResult late;
    screen->watchResetDialog(&late);
    screen->close();
    late.resolve(true);
    QCOMPARE(f.monitor.resets, 1);
}

void TestPerfMonitorScreenController::coachReportIsAppliedOnlyWhileOpen()
{
    Screen f;
    f.coach.hold = true;
    // Two samples, of which the last is shown: 1820.4 MB and 12.4 % round to the 1820 MB and 12 %
    // of the tile.
    f.coach.answer = { sampleWith(900, 3), sampleWith(1820.4, 12.4) };
    auto screen = f.make();
    screen->open();
    QCOMPARE(tileValue(*screen, 7), QStringLiteral("—"));
    f.coach.gate.open();
    QTRY_VERIFY(screen->coachSample().has_value());
    QCOMPARE(screen->coachSample()->rssMb, std::optional<double>(1820.4));
    QCOMPARE(tileValue(*screen, 7), QStringLiteral("1820 MB · 12%"));

    // An empty recorder and a failed read both say the coach is not reporting.
    f.coach.hold = false;
    f.coach.answer.clear();
    // Pausing and resuming forces a coach read at once, without moving the clock to the next fifth
    // tick. The pair is used for the same purpose below.
    screen->togglePaused();
    screen->togglePaused();
    QTRY_VERIFY(!screen->coachSample().has_value());
    // A good sample is put back first; otherwise the failed read would find the report already
    // empty and prove nothing.
    f.coach.answer = { sampleWith(640, 1) };
    screen->togglePaused();
    screen->togglePaused();
    QTRY_VERIFY(screen->coachSample().has_value());
    f.coach.fail = true;
    screen->togglePaused();
    screen->togglePaused();
    QTRY_VERIFY(!screen->coachSample().has_value());
    QCOMPARE(screen->tiles()->rows().value(7).value(QStringLiteral("detail")).toString(),
        QStringLiteral("coach not reporting"));

    // A read that answers after the screen closed changes nothing.
    Screen g;
    g.coach.hold = true;
    g.coach.answer = { sampleWith(700, 2) };
    auto closing = g.make();
    closing->open();
    closing->close();
    g.coach.gate.open();
    QCoreApplication::processEvents();
    QVERIFY(!closing->coachSample().has_value());
}

void TestPerfMonitorScreenController::coachReadsDoNotPileUp()
{
    Screen f;
    f.coach.hold = true;
    auto screen = f.make();
    screen->open();
    // Reads fall due at ticks 5, 10, 15 and 20, but the one from opening is still unanswered, so
    // each is skipped. The snapshots do not wait for the coach and reach 1 + 20.
    f.clock.advance(20'000ms);
    QCOMPARE(f.monitor.snapshots, 21);
    QCOMPARE(f.coach.count, 1);
    // The next read answers at once, so no read is left waiting at the end.
    f.coach.hold = false;
    f.coach.gate.open();
    QCoreApplication::processEvents();
    // Tick 25 is the next one due for a read; the skipped reads are not made up for.
    f.clock.advance(5000ms);
    QCOMPARE(f.coach.count, 2);
}

void TestPerfMonitorScreenController::coachRecorderIsReadFromTheRuntimeFolder()
{
    // Declared before the controller, so the folder is still there while a read may be running.
    test::TempDir runtime;
    runtime.write(QStringLiteral("flight_recorder.ndjson"),
        "{\"ts\": 1766000000.0, \"rss_mb\": 800.0, \"cpu_pct\": 4.0}\n"
        "{\"ts\": 1766000005.0, \"rss_mb\": 812.0, \"cpu_pct\": 6.4, \"gpu_util\": 30, \"provider_in_use\": 2}\n");
    Screen f;
    // readCoach is left unset, so the controller reads the recorder from the folder itself.
    // Lifecycle and clipboard are unset as well; the screen has to open without them.
    PerfMonitorScreenCollaborators c;
    c.monitor = &f.monitor;
    c.coachRuntimeDir = [path = runtime.path()] { return CoachRuntimeDir(path); };
    c.clock = &f.clock;
    PerfMonitorScreenController screen(std::move(c));
    screen.open();
    // This read goes to a real file on another thread, so the manual clock has no say in when it
    // ends. The newer, last line of the file is the one shown.
    QTRY_VERIFY(screen.coachSample().has_value());
    QCOMPARE(screen.coachSample()->rssMb, std::optional<double>(812.0));
    QCOMPARE(
        screen.tiles()->rows().value(7).value(QStringLiteral("detail")).toString(), QStringLiteral("GPU 30% · dml"));
}

void TestPerfMonitorScreenController::withoutAMonitorTheScreenSaysSo()
{
    Screen f;
    f.withMonitor = false;
    auto screen = f.make();
    // Each action has to cope with a null monitor: a copy puts nothing on the clipboard, a
    // confirmed reset does nothing, pausing still works and an export ends in the error notice.
    screen->open();
    QVERIFY(!screen->hasSnapshot());
    screen->copyReport();
    QVERIFY(f.clipboard.isEmpty());
    DialogResult confirmed;
    screen->watchResetDialog(&confirmed);
    confirmed.resolve(true);
    screen->togglePaused();
    QVERIFY(screen->paused());
    screen->exportJson();
    QTRY_COMPARE(screen->notice(), PerfMonitorScreenController::kExportFailedText);
    QVERIFY(screen->noticeIsError());
    QCOMPARE(screen->tiles()->count(), 0);
}

void TestPerfMonitorScreenController::aFailedSnapshotKeepsThePreviousFigures()
{
    Screen f;
    auto screen = f.make();
    screen->open();
    QCOMPARE(screen->uptimeText(), QStringLiteral("uptime 1s"));
    f.monitor.throwOnSnapshot = true;
    // Three ticks fail, yet the uptime still reads 1s, the figure of the first snapshot. The
    // exception must not leave the timer's handler, or the refresh would end with the first
    // failure.
    f.clock.advance(3000ms);
    QCOMPARE(f.monitor.snapshots, 4);
    QVERIFY(screen->hasSnapshot());
    QCOMPARE(screen->uptimeText(), QStringLiteral("uptime 1s"));
    QCOMPARE(screen->frameWorkSeries().size(), 120);
    QVERIFY(screen->refreshTimerRunning());

    // With no earlier snapshot to fall back on, a failure at opening leaves the screen without
    // one.
    Screen never;
    never.monitor.throwOnSnapshot = true;
    auto empty = never.make();
    empty->open();
    QVERIFY(!empty->hasSnapshot());
}

// Gives a QCoreApplication, whose event loop the QTRY checks need, but no GUI application; the
// clipboard therefore comes in as a callback.
QTEST_GUILESS_MAIN(TestPerfMonitorScreenController)
#include "tst_perf_monitor_screen_controller.moc"
