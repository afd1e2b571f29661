/*
 * Checks when DotPositionSettler commits reported dot positions and how it scales them to another
 * box size. Each test builds a ManualClock, a Recorder and a settler, in that order, then reports
 * positions, advances the clock and compares the batches the recorder has kept. No real time
 * passes, so a delay is pinned exactly: the clock stops 1 ms short of it, nothing may have come,
 * and one more millisecond must bring the commit.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/dot_position_settler.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Keeps each committed batch in order of arrival. The callback captures this, so a recorder must
// stay in place and outlive the settler; the tests declare it first so that it is destroyed last.
struct Recorder
{
    QList<DotPositionSettler::Positions> calls;
    DotPositionSettler::Settled callback()
    {
        return [this](const DotPositionSettler::Positions &changed) { calls.append(changed); };
    }
};

constexpr auto kFrame = 16ms;

} // namespace

class TestDotPositionSettler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstFrameCommitsAtOnceInOneBatch();
    void subPixelDriftCommitsAfterItStops();
    void expectedAnimationHoldsUntilItsEnd();
    void resizeScalesTheSettledPositions();
    void zeroSizesLeavePositionsUnscaled();
    void disposeStopsEveryTimer();
};

void TestDotPositionSettler::firstFrameCommitsAtOnceInOneBatch()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    settler.setCurrentSize(QSizeF(600, 300));
    // Even a hold does not delay the first batch.
    settler.expectAnimation();
    for (int i = 0; i < 20; ++i)
        settler.report(i, QPointF(i * 30, 100));
    // Nothing is committed inside the frame's paints.
    QVERIFY(recorder.calls.isEmpty());
    QVERIFY(settler.positionsFor(QSizeF(600, 300)).isEmpty());

    // The first batch waits on a zero delay, so even an advance of 0 ms delivers it, with the 20
    // reports gathered into one call.
    clock.advance(0ms);
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls[0].size(), 20);
    QCOMPARE(settler.positionsFor(QSizeF(600, 300)).value(19), QPointF(570, 100));

    // The same positions again change nothing.
    for (int i = 0; i < 20; ++i)
        settler.report(i, QPointF(i * 30, 100.2));
    clock.advance(500ms);
    QCOMPARE(recorder.calls.size(), 1);
}

void TestDotPositionSettler::subPixelDriftCommitsAfterItStops()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    settler.report(0, QPointF(0, 0));
    settler.report(1, QPointF(50, 0));
    clock.advance(0ms);
    QCOMPARE(recorder.calls.size(), 1);

    // 0.3 px a frame: every second report is 0.5 px or more from the last
    // kept one and restarts the quiet time.
    for (int frame = 1; frame <= 10; ++frame) {
        settler.report(0, QPointF(0.3 * frame, 0));
        clock.advance(kFrame);
        QCOMPARE(recorder.calls.size(), 1);
    }
    // The last kept report was frame 10 (3.0 px); 150 ms after it, one commit
    // of the moved dot alone.
    clock.advance(DotPositionSettler::kDebounce - kFrame - 1ms);
    QCOMPARE(recorder.calls.size(), 1);
    clock.advance(1ms);
    QCOMPARE(recorder.calls.size(), 2);
    QCOMPARE(recorder.calls[1].keys(), QList<int> { 0 });
    QCOMPARE(recorder.calls[1].value(0).x(), 3.0);

    // A dot that wandered off and came back to where it settled commits
    // nothing.
    settler.report(1, QPointF(50.6, 0));
    settler.report(1, QPointF(50.0, 0));
    clock.advance(1s);
    QCOMPARE(recorder.calls.size(), 2);
}

void TestDotPositionSettler::expectedAnimationHoldsUntilItsEnd()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    settler.report(0, QPointF(0, 200));
    clock.advance(0ms);
    QCOMPARE(recorder.calls.size(), 1);

    settler.expectAnimation();
    // The chart's 150 ms of motion, a report every frame.
    for (int elapsed = 0; elapsed < 150; elapsed += 16) {
        settler.report(0, QPointF(0, 200 - elapsed));
        clock.advance(kFrame);
    }
    QCOMPARE(recorder.calls.size(), 1);
    // Ten frames took 160 ms, so 9 ms more reaches 169 ms of the 170 ms hold. The commit at 170 ms
    // comes only 26 ms after the last report, at 144 ms, so the end of the hold triggers it and
    // not the 150 ms quiet time.
    clock.advance(170ms - 10 * kFrame - 1ms);
    QCOMPARE(recorder.calls.size(), 1);
    clock.advance(1ms);
    QCOMPARE(recorder.calls.size(), 2);
    QCOMPARE(recorder.calls[1].value(0), QPointF(0, 200 - 144));

    // A second expectation restarts the hold.
    settler.expectAnimation();
    settler.report(0, QPointF(0, 10));
    clock.advance(100ms);
    settler.expectAnimation();
    clock.advance(169ms);
    QCOMPARE(recorder.calls.size(), 2);
    clock.advance(1ms);
    QCOMPARE(recorder.calls.size(), 3);
}

void TestDotPositionSettler::resizeScalesTheSettledPositions()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    settler.setCurrentSize(QSizeF(600, 300));
    settler.report(0, QPointF(100, 50));
    settler.report(1, QPointF(600, 300));
    clock.advance(0ms);

    // Only the width grows, by 900 / 600 = 1.5, so x goes from 100 to 150 while y stays at 50. The
    // scaling is done on reading: committed() still returns the positions as they were reported.
    settler.setCurrentSize(QSizeF(900, 300));
    const DotPositionSettler::Positions scaled = settler.positionsFor(QSizeF(900, 300));
    QCOMPARE(scaled.value(0), QPointF(150, 50));
    QCOMPARE(scaled.value(1), QPointF(900, 300));
    QCOMPARE(settler.committed().value(0), QPointF(100, 50));

    // The next commit records the new size: its positions come back as they are.
    settler.report(0, QPointF(150, 50));
    settler.report(1, QPointF(900, 300));
    clock.advance(DotPositionSettler::kDebounce);
    QCOMPARE(recorder.calls.size(), 2);
    QCOMPARE(settler.positionsFor(QSizeF(900, 300)), settler.committed());
    QCOMPARE(settler.positionsFor(QSizeF(900, 300)).value(1), QPointF(900, 300));
}

void TestDotPositionSettler::zeroSizesLeavePositionsUnscaled()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    // Committed while the box had no size yet.
    settler.report(0, QPointF(40, 20));
    clock.advance(0ms);
    // With no size recorded at the commit there is no ratio to scale by, so the position comes
    // back as it is.
    QCOMPARE(settler.positionsFor(QSizeF(900, 300)).value(0), QPointF(40, 20));

    settler.setCurrentSize(QSizeF(600, 300));
    settler.report(0, QPointF(80, 20));
    clock.advance(DotPositionSettler::kDebounce);
    // One width or height that is zero or negative is enough to turn scaling off for both axes.
    for (const QSizeF size : { QSizeF(0, 0), QSizeF(0, 300), QSizeF(900, 0), QSizeF(-5, 300) })
        QCOMPARE(settler.positionsFor(size).value(0), QPointF(80, 20));
}

void TestDotPositionSettler::disposeStopsEveryTimer()
{
    test::ManualClock clock;
    Recorder recorder;
    DotPositionSettler settler(clock, recorder.callback());
    // Leaves two things pending at once, the first batch and a hold, so dispose() has both to
    // cancel.
    settler.report(0, QPointF(1, 1));
    settler.expectAnimation();
    settler.dispose();
    clock.advance(1s);
    QVERIFY(recorder.calls.isEmpty());
    QCOMPARE(clock.activeTimerCount(), 0);
    // After dispose() new reports and expectations are ignored, so a late call from the chart
    // cannot bring a commit.
    settler.report(0, QPointF(50, 50));
    settler.expectAnimation();
    clock.advance(1s);
    QVERIFY(recorder.calls.isEmpty());
}

// Needs no GUI application, since positions and sizes are plain values and no window is opened.
QTEST_GUILESS_MAIN(TestDotPositionSettler)
#include "tst_dot_position_settler.moc"
