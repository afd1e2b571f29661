// The rules behind the kit's views: when a table asks for more, how a
// selection travels across a row, where the dial draws, and the small
// views' texts and timers, and when the Lottie loops may run.
#include "presentation/qml_engine.h"
#include "presentation/widgets/animated/motion_views.h"
#include "presentation/widgets/common/refresh_profile_action.h"
#include "presentation/widgets/common/startup_status_line.h"
#include "presentation/widgets/meters/custom_circular_meter.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/panels/panel_painters.h"
#include "presentation/widgets/sweep/select_sweep.h"
#include "presentation/widgets/table/custom_table.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

// Links the module's static plugin into the test program. Without it the Quorvalis.Ui import that
// create() puts before each snippet would not resolve.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace std::chrono_literals;

// Test data columns store their values by meta type, so the enum has to be known to that system.
// The macro belongs at global scope, and the using directive above lets it name the type.
Q_DECLARE_METATYPE(SweepDirection)

namespace {

// The tolerance is absolute, so comparing with 0 works, as the tests do for empty fills; a
// relative comparison would be useless there.
bool fuzzy(qreal a, qreal b, qreal eps = 1e-3)
{
    return qAbs(a - b) <= eps;
}

// A relay whose travel is moved by hand.
struct Row
{
    // The relay follows the shared motion environment, so a test that turns motion off there also
    // affects its rows.
    Row() : relay(MotionEnvironment::instance(), nullptr) { }
    SweepRelay relay;
    // Real spans lie within 0 to 1, so -1 marks an item that takes no part and makes a comparison
    // fail instead of reading an empty optional.
    SweepSpan span(int i) const { return relay.spanFor(i).value_or(SweepSpan { -1, -1 }); }
    qreal width(int i) const
    {
        // An item with an empty fill gives 0 and an item outside the travel gives -1, so the two
        // cannot be confused.
        const auto s = relay.spanFor(i);
        return s ? s->end - s->start : -1;
    }
};

} // namespace

// Most tests here drive a rule directly, with time moved by a manual clock or by seek(), and so
// need no waiting. The Lottie tests build real QML items and wait in real time. All of them share
// one engine and the process-wide motion environment, which init() puts back before each test.
class TestKitViews : public QObject
{
    Q_OBJECT

private:
    // Has to outlive the items made from it. Tests hold those in local pointers, so they are gone
    // before this member is destroyed.
    QQmlEngine m_engine;

    // Builds an item from a snippet of QML and hands ownership to the caller. Returns null after
    // printing the errors if the snippet does not load, so callers verify the result before using
    // it.
    std::unique_ptr<QQuickItem> create(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        // The text has no file of its own, so the URL serves as its base address and as the name
        // in error messages.
        component.setData("import QtQuick\nimport Quorvalis.Ui\n" + body, QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
        if (!item)
            qWarning() << component.errors();
        return item;
    }

    // A property that does not exist would read as 0, which is why the tests also wait for the
    // number to move.
    static int frameOf(QQuickItem *lottie) { return lottie->property("shownFrame").toInt(); }

    // The frame shown does not move for a while.
    static bool standsStill(QQuickItem *lottie)
    {
        const int frame = frameOf(lottie);
        // At 30 frames per second 150 ms is four to five frames, enough to notice a running loop
        // and far too short for 36 frames to come round to the same one.
        QTest::qWait(150);
        return frameOf(lottie) == frame;
    }

private Q_SLOTS:
    void initTestCase() { configureQmlEngine(m_engine); }

    void init()
    {
        // Tests may end with motion switched off: noTravelWithoutMotion leaves the foreground
        // lost. Without this reset the next travel or loop would never start.
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        env.setReduced(false);
    }

    // -- data table --------------------------------------------------------

    void tableAsksForMoreOncePerInterval()
    {
        // Declared before the gate that uses it, so it is destroyed after it.
        test::ManualClock clock;
        CommonTableLoadMore gate;
        gate.setClock(clock);
        QSignalSpy asked(&gate, &CommonTableLoadMore::loadMore);
        const qreal max = 1000;

        // Nothing more to load, or a load under way: never.
        QVERIFY(!gate.onScroll(max, max));
        gate.setHasMore(true);
        gate.setIsLoadingMore(true);
        QVERIFY(!gate.onScroll(max, max));
        gate.setIsLoadingMore(false);

        // Farther than 280 px from the end: no.
        QVERIFY(!gate.onScroll(max - 280.5, max));
        // 720 of 1000 is exactly 280 px from the end, and the limit is inclusive. The accepted
        // call also starts the 800 ms interval.
        QVERIFY(gate.onScroll(max - 280, max));
        QCOMPARE(asked.count(), 1);

        // Every scroll change within 800 ms after a request: no, however near.
        clock.advance(100ms);
        QVERIFY(!gate.onScroll(max, max));
        clock.advance(699ms);
        QVERIFY(!gate.onScroll(max, max));
        // 100 + 699 ms left the gate shut at 799; this millisecond makes 800 and opens it. The
        // refused calls in between did not restart the interval, or it would still be shut.
        clock.advance(1ms);
        QVERIFY(gate.onScroll(max, max));
        QCOMPARE(asked.count(), 2);

        // A page loading and ending: the next change asks again, once the
        // interval since the last request is over.
        gate.setIsLoadingMore(true);
        // 900 ms is past the interval, so the refusal that follows can only come from the page
        // still loading.
        clock.advance(900ms);
        QVERIFY(!gate.onScroll(max, max));
        gate.setIsLoadingMore(false);
        QVERIFY(gate.onScroll(max, max));
        QCOMPARE(asked.count(), 3);
    }

    void tableLayoutRules()
    {
        // Six rows lie flat; seven (or a loading row) scroll.
        QVERIFY(!CommonTableLoadMore::scrolls(6, false));
        QVERIFY(CommonTableLoadMore::scrolls(7, false));
        // Three rows would lie flat, but a page being loaded makes the table scroll whatever the
        // row count.
        QVERIFY(CommonTableLoadMore::scrolls(3, true));
        // No loading row without rows, even while a page loads.
        QVERIFY(!CommonTableLoadMore::showsLoadingRow(0, true));
        QVERIFY(CommonTableLoadMore::showsLoadingRow(5, true));
        QVERIFY(!CommonTableLoadMore::showsLoadingRow(5, false));
        QVERIFY(CommonTableLoadMore::narrow(935));
        QVERIFY(!CommonTableLoadMore::narrow(936));
    }

    void tableRowEntrances()
    {
        // Twenty rows at the first build: 0..7 staggered by 30 ms, the rest at once.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(CommonTableLoadMore::revealDelay(i, 20), i * 30);
        // -1 means no entrance at all, as opposed to 0, which is an entrance without delay.
        for (int i = 8; i < 20; ++i)
            QCOMPARE(CommonTableLoadMore::revealDelay(i, 20), -1);
        // Rows loaded later never animate.
        QCOMPARE(CommonTableLoadMore::revealDelay(20, 20), -1);
        // The second argument is the row count of the first build. With none built then, even a
        // low index counts as loaded later.
        QCOMPARE(CommonTableLoadMore::revealDelay(2, 0), -1);
        // The last staggered row starts at 7 * 30 = 210 ms, so 410 ms remain for it before this
        // mark.
        QCOMPARE(CommonTableLoadMore::kRevealDoneMs, 620);
    }

    // -- select sweep and relay --------------------------------------------

    void sweepRectangles_data()
    {
        QTest::addColumn<SweepDirection>("direction");
        QTest::addColumn<qreal>("t");
        QTest::addColumn<QRectF>("expected");
        QTest::addRow("up half") << SweepDirection::up << 0.5 << QRectF(0, 0, 100, 20);
        // The direction names the edge the fill is attached to. A quarter of 100 is 25 wide, and
        // held at the right edge it begins at x = 75.
        QTest::addRow("right quarter") << SweepDirection::right << 0.25 << QRectF(75, 0, 25, 40);
        QTest::addRow("down full") << SweepDirection::down << 1.0 << QRectF(0, 0, 100, 40);
        QTest::addRow("left half") << SweepDirection::left << 0.5 << QRectF(0, 0, 50, 40);
        QTest::addRow("clamped above 1") << SweepDirection::left << 1.7 << QRectF(0, 0, 100, 40);
        // -0.5 is treated as 0: the fill has no width but still sits at its own edge, x = 100.
        QTest::addRow("clamped below 0") << SweepDirection::right << -0.5 << QRectF(100, 0, 0, 40);
    }

    void sweepRectangles()
    {
        QFETCH(SweepDirection, direction);
        QFETCH(qreal, t);
        QFETCH(QRectF, expected);
        QCOMPARE(sweepRect(QSizeF(100, 40), direction, t), expected);
    }

    void segmentDirections_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("previous");
        QTest::addColumn<SweepDirection>("expected");
        // Left is the fallback in the first three rows: no previous item, an unchanged selection,
        // or a segment that is neither left nor entered.
        QTest::addRow("no previous") << 2 << 2 << -1 << SweepDirection::left;
        QTest::addRow("previous is selected") << 1 << 1 << 1 << SweepDirection::left;
        QTest::addRow("bystander") << 2 << 0 << 1 << SweepDirection::left;
        // From 0 to 1 the fills meet at the shared border: item 0 shrinks toward its right edge
        // while item 1, in the next row, grows from its left. Moving backward swaps the two.
        QTest::addRow("leaving forward") << 1 << 0 << 0 << SweepDirection::right;
        QTest::addRow("arriving forward") << 1 << 1 << 0 << SweepDirection::left;
        QTest::addRow("leaving backward") << 0 << 2 << 2 << SweepDirection::left;
        QTest::addRow("arriving backward") << 0 << 0 << 2 << SweepDirection::right;
    }

    void segmentDirections()
    {
        QFETCH(int, selected);
        QFETCH(int, segment);
        QFETCH(int, previous);
        QFETCH(SweepDirection, expected);
        // The data column holds plain ints, so a negative number stands for no previous item and
        // is turned into an empty optional here.
        QCOMPARE(selectSweepDirectionForSegment(
                     selected, segment, previous < 0 ? std::nullopt : std::optional<int>(previous)),
            expected);
    }

    void travelAcrossThreeHops()
    {
        Row row;
        // The first selection has nothing to come from, so it sets the starting point without a
        // travel.
        row.relay.select(0);
        QVERIFY(!row.relay.travelling());
        row.relay.select(3);
        QVERIFY(row.relay.travelling());
        QVERIFY(row.relay.forward());
        // The share of the travel one item needs to fill or empty. Three hops start 0.6 of a share
        // apart and the last one needs a full share: 3 * 0.6 + 1 = 2.8 shares make up the whole,
        // so one is about 0.357.
        const qreal c = 1 / 2.8;
        QVERIFY(fuzzy(row.relay.hopShare(), c, 1e-9));
        // The items that take part, and no others.
        QVERIFY(!row.relay.spanFor(-1) && !row.relay.spanFor(4));

        row.relay.seek(0);
        QCOMPARE(row.span(0), (SweepSpan { 0, 1 }));
        QCOMPARE(row.width(1), 0.0);
        // The source empties toward the travel's direction during the first c.
        row.relay.seek(c / 2);
        // Only the start moves while the end stays at 1, so the fill shrinks toward the item
        // ahead.
        QVERIFY(row.span(0).start > 0 && row.span(0).end == 1);
        row.relay.seek(c + 0.01);
        QVERIFY(fuzzy(row.width(0), 0));

        // Each hop starts 0.6 c after the previous one.
        const qreal starts[] = { 0.6 * c, 1.2 * c, 1.8 * c };
        QVERIFY(fuzzy(starts[0], 0.214) && fuzzy(starts[1], 0.429) && fuzzy(starts[2], 0.643));
        for (int i = 1; i <= 3; ++i) {
            // Looks just before and just after each start: for item 1, at about 0.204 it is still
            // empty and at about 0.234 it has begun.
            row.relay.seek(starts[i - 1] - 0.01);
            QVERIFY2(fuzzy(row.width(i), 0), qPrintable(QString::number(i)));
            row.relay.seek(starts[i - 1] + 0.02);
            QVERIFY2(row.width(i) > 0, qPrintable(QString::number(i)));
        }
        // Items in between light up while the fill covers their middle; the
        // destination is arriving until the end.
        bool litOne = false, litTwo = false;
        // Stops at 0.99 on purpose. At 1 the travel is over and the destination's cue is cleared,
        // so the check for item 3 would fail.
        for (int k = 0; k < 100; ++k) {
            row.relay.seek(k / 100.0);
            litOne |= row.relay.cueFor(1).lit;
            litTwo |= row.relay.cueFor(2).lit;
            QCOMPARE(row.relay.cueFor(3), (SweepCue { false, true }));
            QCOMPARE(row.relay.cueFor(0), SweepCue {});
        }
        QVERIFY(litOne && litTwo);
        // Once the trailing edge has passed item 1 it is dark again.
        row.relay.seek(2.2 * c + 0.01);
        QVERIFY(!row.relay.cueFor(1).lit);
        // At 2.2 / 2.8 + 0.01, about 0.796, item 2 is still lit although item 1 has gone dark, so
        // the light moves along the row.
        QVERIFY(row.relay.cueFor(2).lit);
        // Full exactly at the end of the 320 ms, and then the travel is over.
        row.relay.seek(0.99);
        QVERIFY(row.relay.travelling());
        QVERIFY(row.span(3).end > 0.99);
        // Created after the earlier seeks, so it counts only what the final step reports.
        QSignalSpy changed(&row.relay, &SweepRelay::changed);
        const int epoch = row.relay.epoch();
        row.relay.seek(1);
        QVERIFY(!row.relay.travelling());
        QVERIFY(row.relay.epoch() > epoch);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(row.relay.cueFor(3), SweepCue {});
    }

    // A backward travel is the forward one seen in a mirror. Hop n from the left matches hop n
    // from the right, and a span from 0 to 0.3 becomes one from 0.7 to 1.
    void travelBackwardIsMirrored()
    {
        Row forward, backward;
        forward.relay.select(0);
        forward.relay.select(3);
        backward.relay.select(3);
        backward.relay.select(0);
        QVERIFY(!backward.relay.forward());
        QCOMPARE(backward.relay.edge(true), SweepDirection::right);
        QCOMPARE(backward.relay.edge(false), SweepDirection::left);
        for (qreal t : { 0.1, 0.3, 0.5, 0.7, 0.9 }) {
            forward.relay.seek(t);
            backward.relay.seek(t);
            for (int hop = 0; hop <= 3; ++hop) {
                const SweepSpan f = forward.span(hop);
                // Item 3 - hop is as far from the backward start as item hop is from the forward
                // one.
                const SweepSpan b = backward.span(3 - hop);
                QVERIFY2(fuzzy(b.start, 1 - f.end, 1e-9) && fuzzy(b.end, 1 - f.start, 1e-9),
                    qPrintable(QStringLiteral("t %1 hop %2").arg(t).arg(hop)));
            }
        }
        // Fills move leftward: the fill of the middle item comes in at its right.
        backward.relay.seek(0.45);
        const QRectF rect = backward.relay.fillRect(2, QSizeF(100, 40)).toRectF();
        // Seen from item 3, item 2 is the first hop, which began at about 0.214 and is under way
        // at 0.45. Its fill must reach x = 100 or be empty.
        QVERIFY(rect.right() == 100 || rect.width() == 0);
    }

    void adjacentMovesLeaveItToTheItems()
    {
        Row row;
        row.relay.select(1);
        row.relay.select(2);
        QVERIFY(!row.relay.travelling());
        // An invalid value tells the item that the relay draws nothing for it, so it runs its own
        // sweep from the edges checked below.
        QVERIFY(!row.relay.fillRect(1, QSizeF(100, 40)).isValid());
        // Item 1 shrinks toward its right edge, item 2 grows from its left.
        QCOMPARE(row.relay.edge(false), SweepDirection::right);
        QCOMPARE(row.relay.edge(true), SweepDirection::left);
    }

    void newJumpStartsFromTheCurrentFills()
    {
        Row row;
        row.relay.select(0);
        row.relay.select(3);
        const qreal c = row.relay.hopShare();
        // Half a share into the travel item 0 is partly emptied, while item 3 has not begun, since
        // its hop starts at about 0.643.
        row.relay.seek(c / 2);
        const SweepSpan sourceNow = row.span(0);
        QVERIFY(sourceNow.start > 0.05 && sourceNow.start < 0.95);
        // Back from 3 to 0 at once: 0 is the destination, partly filled from
        // its far edge, so it starts empty; 3 leaves from its current span.
        row.relay.select(0);
        QVERIFY(row.relay.travelling());
        row.relay.seek(0);
        // Item 3 was still empty when the jump was reversed, so it leaves as an empty span and
        // does not flash full first.
        QCOMPARE(row.span(3), (SweepSpan { 0, 0 }));

        // A source that is half filled keeps its current span when a new
        // jump leaves it.
        Row second;
        second.relay.select(0);
        second.relay.select(2);
        second.relay.seek(0.8);
        const SweepSpan mid = second.span(2);
        QVERIFY(mid.end > 0 && mid.end < 1);
        second.relay.select(5);
        // Position 0 of the new travel must look like the moment before it, or the fill would jump
        // on screen.
        second.relay.seek(0);
        QCOMPARE(second.span(2), mid);
    }

    void noTravelWithoutMotion()
    {
        auto &env = MotionEnvironment::instance();
        Row row;
        row.relay.select(0);
        env.setReduced(true);
        // The selection still moves to 3, only without a travel. That makes the later select(0) a
        // jump of three again, which would travel if the lost foreground did not prevent it.
        row.relay.select(3);
        QVERIFY(!row.relay.travelling());
        env.setReduced(false);
        env.setForeground(false);
        row.relay.select(0);
        QVERIFY(!row.relay.travelling());
        env.setForeground(true);
        // Losing the foreground mid-travel ends it.
        row.relay.select(4);
        QVERIFY(row.relay.travelling());
        // The travel ends inside this call, without waiting for a frame or the event loop.
        env.setForeground(false);
        QVERIFY(!row.relay.travelling());
    }

    void nothingSelectedClears()
    {
        Row row;
        row.relay.select(0);
        row.relay.select(4);
        QVERIFY(row.relay.travelling());
        const int epoch = row.relay.epoch();
        // Delivers whatever signals the two selections left queued, so the spy created next counts
        // only the effect of clearing.
        QCoreApplication::processEvents();
        QSignalSpy changed(&row.relay, &SweepRelay::changed);
        row.relay.select(-1);
        QVERIFY(!row.relay.travelling());
        // The epoch moves at once although the signal comes later, so a reader can already tell
        // that the state is new.
        QCOMPARE(row.relay.epoch(), epoch + 1);
        // Not from inside the row's own layout pass: on the next turn.
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
        // And a selection after nothing starts no travel.
        row.relay.select(3);
        // Clearing also forgets the previous item, so 3 is treated as a first selection and not as
        // a jump from 4.
        QVERIFY(!row.relay.travelling());
    }

    // The watch narrows the relay's frequent changes to those of one item's flags, so a view bound
    // to it is not updated on each frame.
    void cueWatchChangesOnlyWithItsFlags()
    {
        Row row;
        SweepCueWatch watch;
        watch.setRelay(&row.relay);
        watch.setIndex(1);
        QSignalSpy cue(&watch, &SweepCueWatch::cueChanged);
        row.relay.select(0);
        row.relay.select(3);
        int frames = 0;
        // The last step is 50 / 50, exactly 1, so the travel also ends within the loop and the
        // light must be off afterwards.
        for (int k = 0; k <= 50; ++k, ++frames)
            row.relay.seek(k / 50.0);
        // On, then off: two changes over fifty frames.
        QCOMPARE(cue.count(), 2);
        QVERIFY(!watch.lit());
    }

    // Keeps only the direction of the last move, for rows that have no relay. It starts as
    // forward.
    void travelWithoutRelay()
    {
        SelectSweepTravel travel;
        QVERIFY(travel.forward());
        travel.select(2);
        travel.select(0);
        QVERIFY(!travel.forward());
        QCOMPARE(travel.directionFor(true), int(SweepDirection::right));
        travel.select(-1);
        travel.select(3);
        // After nothing was selected there is no item to compare 3 with, so the backward direction
        // from 2 to 0 stays. The next move, 3 to 4, sets it anew.
        QVERIFY(!travel.forward());
        travel.select(4);
        QVERIFY(travel.forward());
    }

    // -- circular meter ----------------------------------------------------

    void meterGeometry()
    {
        // A value of 0 has no progress part, but the track is still laid out in full.
        const CircularMeterGeometry empty = circularMeterGeometry(200, 0, 24, false);
        QVERIFY(!empty.hasProgress);
        QCOMPARE(empty.radius, 84.0);
        QVERIFY(fuzzy(empty.trackWidth, 12));

        const CircularMeterGeometry half = circularMeterGeometry(200, 5, 24, false);
        QVERIFY(half.hasProgress);
        // Each unit is worth 27 degrees, so 5 gives 135 here and 12 gives 324 further down.
        QCOMPARE(half.progressSweep, 135.0);
        QVERIFY(fuzzy(half.progressWidth, 16));
        // Half way round from 135 degrees: straight up from the centre.
        QVERIFY(fuzzy(half.knobCentre.x(), 100) && fuzzy(half.knobCentre.y(), 100 - 84));
        QCOMPARE(half.knobRadius, 12.0);
        QVERIFY(fuzzy(half.dotRadius, 8));

        const CircularMeterGeometry tablet = circularMeterGeometry(200, 5, 24, true);
        // The tablet form halves the knob from 12 to 6 and scales the dot by 0.7, from 8 to 5.6.
        QCOMPARE(tablet.knobRadius, 6.0);
        QVERIFY(fuzzy(tablet.dotRadius, 8 * 0.7));

        // Not clamped: past the track's end.
        QCOMPARE(circularMeterGeometry(200, 12, 24, false).progressSweep, 324.0);
        // The tablet range takes in its lower bound, 600, and leaves out its upper one, 1200.
        QVERIFY(!circularMeterIsTablet(599) && circularMeterIsTablet(600) && circularMeterIsTablet(1199)
            && !circularMeterIsTablet(1200));
    }

    // -- small views -------------------------------------------------------

    void startupStatusText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addRow("tag and dots") << "[CoachUpdater] downloading update..."
                                      << QString::fromUtf8("Downloading update…");
        QTest::addRow("plain word") << "ready"
                                    << "Ready";
        // With the tag removed only dots remain, and the result is empty instead of a lone
        // ellipsis.
        QTest::addRow("only a tag and dots") << "[CoachUpdater] ..."
                                             << "";
        QTest::addRow("two tags, blanks, ellipsis")
            << QString::fromUtf8("  [a] [b]  starting coach \u2026  ") << QString::fromUtf8("Starting coach…");
        // One full stop ends a sentence; it takes a run of dots or an ellipsis character to be
        // replaced.
        QTest::addRow("single full stop stays") << "Done."
                                                << "Done.";
        QTest::addRow("empty") << ""
                               << "";
        // Dots, ellipsis characters and the blanks between them at the end are merged into one
        // ellipsis.
        QTest::addRow("mixed dot runs") << QString::fromUtf8("waiting .. … ...") << QString::fromUtf8("Waiting…");
        QTest::addRow("tag not at the start") << "coach [x] up"
                                              << "Coach [x] up";
        QTest::addRow("unicode first letter") << QString::fromUtf8("évaluation") << QString::fromUtf8("Évaluation");
    }

    void startupStatusText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(StartupStatusLineText::plain(raw), expected);
    }

    void refreshCountdown()
    {
        // Part seconds are rounded up, so 59.5 s reads as 60 and the label does not reach 0 while
        // there is still time to wait.
        QCOMPARE(RefreshProfileCooldown::countdownLabel(59500ms), QStringLiteral("Refresh in 60s"));
        QCOMPARE(RefreshProfileCooldown::countdownLabel(42000ms), QStringLiteral("Refresh in 42s"));
        QCOMPARE(RefreshProfileCooldown::countdownLabel(5000ms), QStringLiteral("Refresh in 5s"));

        test::ManualClock clock;
        RefreshProfileCooldown cooldown;
        cooldown.setClock(clock);
        cooldown.setHint(QStringLiteral("Played an eligible match? Refresh to check again."));
        // The clock has to be set before this, since the remaining time is measured against it.
        cooldown.setAvailableAt(clock.now().addMSecs(5000));
        QCOMPARE(cooldown.label(), QStringLiteral("Refresh in 5s"));
        QCOMPARE(cooldown.accessibleName(), QStringLiteral("Refresh profile, available in 6 seconds"));
        QVERIFY(!cooldown.enabled());
        QVERIFY(cooldown.ticking());
        QCOMPARE(cooldown.note(), QStringLiteral("Played an eligible match? Refresh to check again."));

        QSignalSpy state(&cooldown, &RefreshProfileCooldown::stateChanged);
        clock.advance(1s);
        QCOMPARE(cooldown.label(), QStringLiteral("Refresh in 4s"));
        QVERIFY(state.count() >= 1);
        // 1 + 4 s reach the end exactly. The button opens at that moment, and the timer is stopped
        // instead of ticking on for nothing.
        clock.advance(4s);
        QCOMPARE(cooldown.label(), QStringLiteral("Refresh profile"));
        QVERIFY(cooldown.enabled());
        QVERIFY(!cooldown.ticking());
        QCOMPARE(clock.activeTimerCount(), 0);

        // Checking wins over everything, and disables the button.
        cooldown.setChecking(true);
        QCOMPARE(cooldown.label(), QString::fromUtf8("Checking…"));
        QCOMPARE(cooldown.note(), QString::fromUtf8("Checking your profile…"));
        QVERIFY(!cooldown.enabled());
        cooldown.setChecking(false);
        cooldown.setFailed(true);
        QCOMPARE(cooldown.note(), QStringLiteral("We could not check your profile. Try again when the timer ends."));
    }

    void refreshInThePastStartsNoTimer()
    {
        test::ManualClock clock;
        RefreshProfileCooldown cooldown;
        cooldown.setClock(clock);
        // A time already past is handled when it is set: the button is ready at once and no timer
        // is created to find that out.
        cooldown.setAvailableAt(clock.now().addSecs(-30));
        QVERIFY(cooldown.enabled());
        QVERIFY(!cooldown.ticking());
        QCOMPARE(clock.activeTimerCount(), 0);
        QCOMPARE(cooldown.label(), QStringLiteral("Refresh profile"));
    }

    // -- shake, wheel, scroll hint -----------------------------------------

    void shakeSwingsAndSettles()
    {
        // Zero at both ends, so the view starts from its place and comes back to it without a
        // jump.
        QCOMPARE(shakeOffset(0), 0.0);
        QCOMPARE(shakeOffset(1), 0.0);
        // Three swings: six sign changes' worth of peaks, each smaller.
        QVERIFY(shakeOffset(1.0 / 12) > 0);
        QVERIFY(shakeOffset(3.0 / 12) < 0);
        QVERIFY(qAbs(shakeOffset(5.0 / 12)) < qAbs(shakeOffset(1.0 / 12)));
        // The first peak is the full 8 scaled by the part of the time still left, 11/12, which is
        // about 7.33.
        QVERIFY(fuzzy(shakeOffset(1.0 / 12), (11.0 / 12) * 8));
    }

    void wheelStepsAddUp()
    {
        WheelAccumulator wheel;
        QCOMPARE(wheel.step(0, 100, 0, 1000, true), std::optional<qreal>(100));
        // The view has only moved to 20, but the step is added to the pending target of 100,
        // giving 200 and not 120. Quick notches therefore lose no distance.
        QCOMPARE(wheel.step(20, 100, 0, 1000, true), std::optional<qreal>(200));
        QCOMPARE(wheel.step(60, 100, 0, 1000, true), std::optional<qreal>(300));
        // Reaching the target clears it, so the next step would count from the real position
        // again.
        wheel.finished(300);
        QVERIFY(!wheel.pending());
        // Limited to the maximum.
        WheelAccumulator shortList;
        shortList.step(0, 100, 0, 250, true);
        shortList.step(0, 100, 0, 250, true);
        QCOMPARE(shortList.step(0, 100, 0, 250, true), std::optional<qreal>(250));
        // At the maximum with nothing pending: nothing.
        WheelAccumulator atEnd;
        // No value means there is nothing to scroll: the list is already at its limit here, and in
        // the next check the step is 0.
        QVERIFY(!atEnd.step(250, 100, 0, 250, true));
        QVERIFY(!atEnd.step(100, 0, 0, 250, true));
        // Without tickers the position jumps and nothing stays pending.
        QCOMPARE(atEnd.step(0, 100, 0, 250, false), std::optional<qreal>(100));
        QVERIFY(!atEnd.pending());
        // A notch of a mouse, not a touchpad's pixels.
        QVERIFY(MotionViews::isMouseWheel(QPointF(), QPointF(0, -120)));
        QVERIFY(!MotionViews::isMouseWheel(QPointF(0, -3), QPointF(0, -24)));
    }

    void scrollHintThreshold()
    {
        // 904 leaves 96 px and hides the hint, 903 leaves 97 and shows it.
        QVERIFY(!scrollMoreVisible(904, 1000));
        QVERIFY(scrollMoreVisible(903, 1000));
        // One press moves by 0.85 of the visible 600, which is 510, so 100 becomes 610. From 900
        // it would be 1410 and is held at 1000.
        QCOMPARE(scrollMoreTarget(100, 600, 1000), 610.0);
        QCOMPARE(scrollMoreTarget(900, 600, 1000), 1000.0);
    }

    // -- Lottie loops ------------------------------------------------------

    void lottieLoopsTakeTheFilesLengthAndRunOnlyInTheForeground()
    {
        auto loader = create("QuorvalisLoader { size: 100 }");
        QVERIFY(loader);
        QTRY_COMPARE(loader->property("status").toInt(), 2); // Ready
        // 36 frames at 30 per second.
        QCOMPARE(loader->property("controllerDuration").toInt(), 1200);
        QCOMPARE(loader->width(), 100.0);
        QVERIFY(loader->property("playing").toBool());
        QTRY_VERIFY(frameOf(loader.get()) > 0);

        // Each reason to stand still stops the loop where it is; lifting it
        // starts the loop again.
        auto &env = MotionEnvironment::instance();
        // Each function takes true to bring its reason about. Foreground, tickers and visibility
        // are good when true and so are negated; reduced motion is not.
        const std::pair<const char *, std::function<void(bool)>> reasons[] = {
            { "background", [&](bool on) { env.setForeground(!on); } },
            { "tickers off", [&](bool on) { env.setTickersEnabled(!on); } },
            { "reduced motion", [&](bool on) { env.setReduced(on); } },
            { "hidden", [&](bool on) { loader->setVisible(!on); } },
        };
        for (const auto &[what, apply] : reasons) {
            apply(true);
            QVERIFY2(!loader->property("playing").toBool(), what);
            QVERIFY2(standsStill(loader.get()), what);
            apply(false);
            // The flag must follow in the same call, but the frame needs time, so its movement is
            // awaited below.
            QVERIFY2(loader->property("playing").toBool(), what);
            const int from = frameOf(loader.get());
            QTRY_VERIFY2(frameOf(loader.get()) != from, what);
        }

        // The ellipsis keeps the file's own 39 x 15 box.
        auto ellipsis = create("LoadingEllipsis {}");
        QVERIFY(ellipsis);
        QTRY_COMPARE(ellipsis->property("status").toInt(), 2);
        QCOMPARE(QSizeF(ellipsis->width(), ellipsis->height()), QSizeF(39, 15));
        QCOMPARE(ellipsis->property("controllerDuration").toInt(), 1200);

        // A rate of its own plays the same frames in half the time.
        auto faster = create("GatedLottie { asset: \"qrc:/qt/qml/Quorvalis/Ui/assets/animation/Loader.json\"; "
                             "frameRate: 60 }");
        QVERIFY(faster);
        QTRY_COMPARE(faster->property("status").toInt(), 2);
        // 36 frames at 60 per second last 0.6 s; the given rate replaces the one in the file.
        QCOMPARE(faster->property("controllerDuration").toInt(), 600);
    }

    void lottieLoopOfAnUnusableFileNeverRuns_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content is the sign not to write the file at all.
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("truncated") << QByteArray(R"({"v":"5.5.2","fr":30,"ip":0,"op":36,"w":10,"h":10,"layers":[)");
        QTest::addRow("not an object") << QByteArray("[1,2,3]");
        // The brackets are balanced, so this is well-formed JSON that is unusable only for its
        // depth and its lack of animation data.
        QTest::addRow("deep nesting") << QByteArray(R"({"layers":)") + QByteArray(5000, '[') + QByteArray(5000, ']')
                + "}";
    }

    void lottieLoopOfAnUnusableFileNeverRuns()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anim.json"));
        if (!content.isEmpty()) {
            // The file closes at the end of this block, which puts its content on disk before the
            // item reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        auto lottie = create(QStringLiteral("GatedLottie { asset: \"%1\"; frameRate: 30 }")
                                 .arg(QUrl::fromLocalFile(path).toString())
                                 .toUtf8());
        QVERIFY(lottie);
        // There is no event to wait for when nothing should happen, so the item simply gets time
        // to go wrong.
        QTest::qWait(200);
        // The placeholder second stays and nothing ticks, in the foreground.
        QCOMPARE(lottie->property("controllerDuration").toInt(), 1000);
        QVERIFY(!lottie->property("playing").toBool());
        // Counts across the whole environment. Earlier tests destroyed their items, so 0 here
        // speaks for this one.
        QCOMPARE(MotionEnvironment::instance().runningAnimationCount(), 0);
    }

    // -- panel painters ----------------------------------------------------

    void innerShadowLightsTheInnerEdgeOnly()
    {
        const QImage shadow = InnerShadowItem::render(QSizeF(200, 100), 2, QColor::fromRgba(0x4710346B), 13.2);
        QCOMPARE(shadow.size(), QSize(200, 100));
        // All three points lie at half height, so the distance from the left edge is what sets
        // them apart: 1, 20 and 100 px.
        const int edge = qAlpha(shadow.pixel(1, 50));
        const int inside = qAlpha(shadow.pixel(20, 50));
        const int centre = qAlpha(shadow.pixel(100, 50));
        QVERIFY2(
            edge > inside && inside > centre, qPrintable(QStringLiteral("%1 %2 %3").arg(edge).arg(inside).arg(centre)));
        // 0x47 is the alpha of the given colour, so the blur may weaken the shadow but not make it
        // denser.
        QVERIFY(edge <= 0x47 && edge > 0x10);
        QCOMPARE(centre, 0);
        // A colour that would show nothing gives a null image, so no pixels are prepared for it.
        QVERIFY(InnerShadowItem::render(QSizeF(200, 100), 2, Qt::transparent, 13.2).isNull());
    }
};

// The QML items need a GUI application, unlike the plain utility tests, which run without one.
QTEST_MAIN(TestKitViews)
#include "tst_kit_views.moc"
