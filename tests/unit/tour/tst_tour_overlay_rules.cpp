// The tour overlay's rules: what each stop's card offers, where the card and
// its arrow go, the spotlight holes and when they count as moved.

#include "presentation/widgets/tour/tour_copy.h"
#include "presentation/widgets/tour/tour_overlay_rules.h"
#include "presentation/widgets/tour/tour_stops.h"

#include <QTest>
#include <qcorotask.h>

using namespace quorvalis;

Q_DECLARE_METATYPE(std::optional<QRectF>)

class TestTourOverlayRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoro::waitFor(TourCopy::load()); }

    void wiringOfEveryStop()
    {
        // From the Part's summary: Back at 1-5, 8-13, 16, 17, 21-23 and 25-30;
        // no primary button at the action-driven 6 and 19; no Skip at 14, 23, 30.
        const QList<int> withBack { 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 21, 22, 23, 25, 26, 27, 28, 29, 30 };
        const QList<int> withoutPrimary { 6, 19 };
        const QList<int> withoutSkip { 14, 23, 30 };
        for (const TourStop &stop : kTourStops()) {
            if (stop.index == 0)
                continue; // the welcome modal has its own two buttons
            const TourCardWiring wiring = tourCardWiring(stop);
            QVERIFY2(wiring.back == withBack.contains(stop.index), qPrintable(QString::number(stop.index)));
            QVERIFY2((wiring.primary == TourPrimaryAction::none) == withoutPrimary.contains(stop.index),
                qPrintable(QString::number(stop.index)));
            QVERIFY2(wiring.skip == !withoutSkip.contains(stop.index), qPrintable(QString::number(stop.index)));
        }
        QCOMPARE(tourCardWiring(kTourStops().at(14)).primary, TourPrimaryAction::continueToGameAnalysis);
        QCOMPARE(tourCardWiring(kTourStops().at(17)).primary, TourPrimaryAction::leaveSessionSummary);
        QCOMPARE(tourCardWiring(kTourStops().at(23)).primary, TourPrimaryAction::continueToSettings);
        QCOMPARE(tourCardWiring(kTourStops().at(5)).primary, TourPrimaryAction::next);
    }

    void placement_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<std::optional<QRectF>>("anchor");
        QTest::addColumn<QRectF>("card"); // left, top, width (height unused)
        QTest::addColumn<QPointF>("arrow"); // (-1, -1): none
        QTest::addColumn<double>("clearTop");
        const int below = int(TourPlacement::belowAnchor);
        const int centred = int(TourPlacement::centered);
        const QPointF none(-1, -1);
        // No anchor on screen: the same centred card for either placement,
        // without an arrow, and below the tab bar's band when one is given.
        QTest::addRow("below, no anchor")
            << below << std::optional<QRectF>() << QRectF(340, 200, 320, 0) << none << 0.0;
        QTest::addRow("below, no anchor, band above the centre")
            << below << std::optional<QRectF>() << QRectF(340, 200, 320, 0) << none << 120.0;
        QTest::addRow("below, no anchor, band below the centre")
            << below << std::optional<QRectF>() << QRectF(340, 316, 320, 0) << none << 300.0;
        QTest::addRow("centred, no anchor, band below the centre")
            << centred << std::optional<QRectF>() << QRectF(340, 316, 320, 0) << none << 300.0;
        QTest::addRow("below, anchor in the middle")
            << below << std::optional(QRectF(450, 40, 100, 30)) << QRectF(340, 94, 320, 0) << QPointF(490.4, 82) << 0.0;
        // Near the right edge: the card ends 16 from it, the arrow follows the
        // anchor's centre but stays 14 inside the card.
        QTest::addRow("below, anchor at the right edge")
            << below << std::optional(QRectF(960, 40, 40, 30)) << QRectF(664, 94, 320, 0)
            << QPointF(984 - 14 - 19.2, 82) << 0.0;
        QTest::addRow("below, anchor at the left edge")
            << below << std::optional(QRectF(0, 40, 20, 30)) << QRectF(16, 94, 320, 0) << QPointF(30, 82) << 0.0;
        // -0.2 alignment: 0.4 of the free height from the top.
        QTest::addRow("centred, no anchor")
            << centred << std::optional<QRectF>() << QRectF(340, 200, 320, 0) << none << 0.0;
        QTest::addRow("centred, room below")
            << centred << std::optional(QRectF(400, 100, 200, 100)) << QRectF(340, 214, 320, 0) << none << 0.0;
        QTest::addRow("centred, room above only")
            << centred << std::optional(QRectF(400, 500, 200, 100)) << QRectF(340, 276, 320, 0) << none << 0.0;
        QTest::addRow("centred, no room either way, more below")
            << centred << std::optional(QRectF(400, 150, 200, 400)) << QRectF(340, 564, 320, 0) << none << 0.0;
        QTest::addRow("centred, tall anchor with room on the right")
            << centred << std::optional(QRectF(20, 50, 400, 600)) << QRectF(434, 245, 320, 0) << none << 0.0;
        QTest::addRow("centred, tall anchor with room on the left")
            << centred << std::optional(QRectF(580, 50, 400, 600)) << QRectF(246, 245, 320, 0) << none << 0.0;
        // Room on neither side: the above/below rule; no room above or below
        // either, and less below, so above clamped to the top margin.
        QTest::addRow("centred, tall wide anchor falls back")
            << centred << std::optional(QRectF(100, 60, 800, 630)) << QRectF(340, 16, 320, 0) << none << 0.0;
    }

    void placement()
    {
        QFETCH(int, placement);
        QFETCH(std::optional<QRectF>, anchor);
        QFETCH(QRectF, card);
        QFETCH(QPointF, arrow);
        QFETCH(double, clearTop);
        const TourCardPlacement placed
            = placeTourCard(TourPlacement(placement), QSizeF(1000, 700), 320, anchor, 200, clearTop);
        QCOMPARE(placed.left, card.left());
        QCOMPARE(placed.top, card.top());
        QCOMPARE(placed.width, card.width());
        if (arrow == QPointF(-1, -1)) {
            QVERIFY(!placed.arrow);
        } else {
            QVERIFY(placed.arrow);
            QCOMPARE(placed.arrow->topLeft, arrow);
        }
    }

    void welcomeStopHasNoCard()
    {
        const TourCardPlacement placed
            = placeTourCard(TourPlacement::welcomeModal, QSizeF(1000, 700), 320, QRectF(1, 1, 5, 5), 200);
        QCOMPARE(placed.width, 0.0);
        QVERIFY(!placed.arrow);
    }

    void holesGrowAndClamp()
    {
        const QList<QRectF> holes
            = tourSpotlightHoles({ QRectF(10, 10, 100, 40), QRectF(-5, 690, 30, 30) }, QSizeF(1000, 700));
        QCOMPARE(holes, (QList<QRectF> { QRectF(8, 8, 104, 44), QRectF(0, 688, 27, 12) }));
    }

    void moved_data()
    {
        QTest::addColumn<QList<QRectF>>("after");
        QTest::addColumn<bool>("moved");
        QTest::addRow("same") << QList<QRectF> { QRectF(10, 10, 50, 50) } << false;
        QTest::addRow("0.4 px") << QList<QRectF> { QRectF(10.4, 10, 50, 50) } << false;
        QTest::addRow("0.5 px") << QList<QRectF> { QRectF(10, 10.5, 50, 50) } << false;
        QTest::addRow("1 px") << QList<QRectF> { QRectF(11, 10, 50, 50) } << true;
        QTest::addRow("grew 1 px") << QList<QRectF> { QRectF(10, 10, 51, 50) } << true;
        QTest::addRow("gone") << QList<QRectF> {} << true;
    }

    void moved()
    {
        QFETCH(QList<QRectF>, after);
        QTEST(tourSpotlightMoved({ QRectF(10, 10, 50, 50) }, after), "moved");
    }
};

QTEST_GUILESS_MAIN(TestTourOverlayRules)
#include "tst_tour_overlay_rules.moc"
