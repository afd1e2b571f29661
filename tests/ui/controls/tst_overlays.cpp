// The overlay rules without a window: where a hover tooltip goes, how a
// dialog's answer is resolved once, and the snack-bar queue on virtual time.
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/common/custom_hover_container.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "support/manual_clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;
using quorvalis::test::ManualClock;

// Checks the placement arithmetic, the one-time dialog answer and the snack-bar queue as plain
// objects, with no window on screen. Placement is a pure function fed from a table, while the
// queue takes its time from a ManualClock that moves only when a test advances it, so an
// eight-second display takes no real time. Only the dialog without a host needs the event loop,
// because its answer arrives after show() has returned.
class TestOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A 1440 x 900 window, a 220 px wide tooltip 100 px high.
    void tooltipPlacement_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("below");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottomOffset");
        // Below, the top is the target's bottom plus the 10 px gap (20 + 10 = 30) and the left
        // centres 220 px on the target (720 - 110 = 610).
        QTest::addRow("top edge: below") << QRectF(700, 0, 40, 20) << true << 610.0 << 30.0 << 0.0;
        // Centring gives 20 - 110 = -90. Only tooltips placed above are kept inside the window, so
        // the negative value stands.
        QTest::addRow("left edge, room below: not kept inside")
            << QRectF(0, 300, 40, 20) << true << -90.0 << 330.0 << 0.0;
        // Only 80 px remain under the target, so it goes above: top 800 - 10 - 100 = 690, and
        // bottomOffset 900 - 790 = 110 counts up from the window's bottom. The left of -90 is
        // raised to 0.
        QTest::addRow("left edge, no room: above, from x = 0")
            << QRectF(0, 800, 40, 20) << false << 0.0 << 690.0 << 110.0;
        // Centring would give 1310 and end at 1530, past 1440, so the left becomes 1440 - 220 =
        // 1220.
        QTest::addRow("right edge, no room: above, flush right")
            << QRectF(1400, 800, 40, 20) << false << 1220.0 << 690.0 << 110.0;
        QTest::addRow("bottom edge: above, centred") << QRectF(700, 860, 40, 40) << false << 610.0 << 750.0 << 50.0;
        // This row and the next fix the limit: a target ending at 710 leaves 900 - 710 = 190 and
        // still goes below, while one pixel less sends the tooltip above.
        QTest::addRow("exactly 190 below: below") << QRectF(700, 690, 40, 20) << true << 610.0 << 720.0 << 0.0;
        QTest::addRow("189 below: above") << QRectF(700, 691, 40, 20) << false << 610.0 << 581.0 << 219.0;
    }

    void tooltipPlacement()
    {
        QFETCH(QRectF, target);
        QFETCH(bool, below);
        QFETCH(qreal, left);
        QFETCH(qreal, top);
        QFETCH(qreal, bottomOffset);
        const TooltipPlacement p = hover_tooltip::place(target, QSizeF(1440, 900), 220, 100);
        QCOMPARE(p.below, below);
        QCOMPARE(p.left, left);
        QCOMPARE(p.top, top);
        QCOMPARE(p.bottomOffset, bottomOffset);
        if (!below) {
            // The arrow's tip stands the gap above the target.
            QCOMPARE(p.top + 100, target.top() - hover_tooltip::gap);
        }
    }

    void tooltipWithoutAnOverlaySizeGoesBelow()
    {
        // With a 900 px high window this target would leave only 10 px and go above; without a
        // size that test cannot be made.
        const TooltipPlacement p = hover_tooltip::place(QRectF(0, 880, 10, 10), std::nullopt, 220, 100);
        QVERIFY(p.below);
    }

    void aDialogAnswersOnce()
    {
        DialogResult result;
        QSignalSpy spy(&result, &DialogResult::resolved);
        result.resolve(QStringLiteral("allow"));
        // The close that follows the action keeps the action's value.
        result.resolve(QVariant());
        QCOMPARE(spy.count(), 1);
        QVERIFY(result.finished());
        QCOMPARE(result.value().toString(), QStringLiteral("allow"));
    }

    void withoutAHostADialogAnswersNone()
    {
        DialogService service(nullptr);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {}", QUrl());
        // Held by QPointer because a result does not outlive its answer. The answer must come
        // after show() returns, or the spy attached on the next line would miss it.
        QPointer<DialogResult> result = service.show(&component);
        QSignalSpy spy(result.data(), &DialogResult::resolved);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!spy.first().first().isValid());
    }

    void snackBarStaysPastItsDisplayTime()
    {
        ManualClock clock;
        SnackBarQueue queue(clock);
        int views = 0;
        queue.show(SnackBarQueue::sessionSummaryReady([&views] { ++views; }));
        QVERIFY(queue.showing());
        QCOMPARE(queue.text(), QStringLiteral("Your session summary is ready."));
        QCOMPARE(queue.actionLabel(), QStringLiteral("View"));
        QCOMPARE(queue.actionColor(), QColor::fromRgba(0xFF3D8BFF));
        // Stops one millisecond short of the eight seconds, so the next step shows that the limit
        // itself counts as elapsed.
        clock.advance(7999ms);
        QVERIFY(!queue.displayTimeElapsed());
        clock.advance(1ms);
        QVERIFY(queue.displayTimeElapsed());
        // Persistent: still there long after.
        clock.advance(60s);
        QVERIFY(queue.showing());
        // Runs the callback once and takes the message away, so no separate dismiss is needed.
        queue.triggerAction();
        QCOMPARE(views, 1);
        QVERIFY(!queue.showing());
    }

    void snackBarsQueueOneAtATime()
    {
        ManualClock clock;
        SnackBarQueue queue(clock);
        queue.show({ QStringLiteral("first"), {}, {}, {} });
        queue.show({ QStringLiteral("second"), {}, {}, {} });
        QCOMPARE(queue.text(), QStringLiteral("first"));
        // pending() leaves out the message on show and counts only those waiting behind it.
        QCOMPARE(queue.pending(), 1);
        clock.advance(8s);
        // Elapsed display time does not bring up the next message; that takes a dismiss.
        QCOMPARE(queue.text(), QStringLiteral("first"));
        queue.dismiss();
        QCOMPARE(queue.text(), QStringLiteral("second"));
        // The clock already stands at eight seconds, so the second message must be timed from its
        // own appearance and not from when it was queued.
        QVERIFY(!queue.displayTimeElapsed());
        clock.advance(8s);
        QVERIFY(queue.displayTimeElapsed());
        queue.dismiss();
        QVERIFY(!queue.showing());
        // Dismissing or triggering an empty queue must do nothing.
        queue.dismiss();
        queue.triggerAction();
        QVERIFY(!queue.showing());
    }

    void snackBarTextStyle()
    {
        const TextStyle s = SnackBarQueue::textStyle();
        QCOMPARE(s.pixelSize, 13.0);
        QCOMPARE(s.weight, 400);
        QCOMPARE(s.lineHeightPixels(), 19.0);
        QCOMPARE(s.colorOrTransparent(), QColor::fromRgba(0xFFC5DCFF));
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
