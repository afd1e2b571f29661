// Menus, tooltips and popovers open inside the window: on the side asked
// for when it fits, flipped when it does not, shifted back at the edges.
#include "core/theme/popup_placement.h"

#include <QTest>

using namespace quorvalis::popup_placement;

Q_DECLARE_METATYPE(quorvalis::popup_placement::Side)
Q_DECLARE_METATYPE(quorvalis::popup_placement::Align)

class TestPopupPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<Side>("side");
        QTest::addColumn<Align>("align");
        QTest::addColumn<QPointF>("expected");

        // A 1280 x 800 window, gap 4, margin 4.
        QTest::addRow("below, room everywhere")
            << QRectF(100, 100, 40, 32) << QSizeF(200, 60) << Side::below << Align::start << QPointF(100, 136);
        QTest::addRow("above, room everywhere")
            << QRectF(100, 300, 40, 32) << QSizeF(200, 60) << Side::above << Align::start << QPointF(100, 236);
        QTest::addRow("centred under the anchor")
            << QRectF(100, 100, 40, 32) << QSizeF(200, 60) << Side::below << Align::centre << QPointF(20, 136);
        QTest::addRow("end-aligned under the anchor")
            << QRectF(300, 100, 40, 32) << QSizeF(200, 60) << Side::below << Align::end << QPointF(140, 136);
        // The coach menu under the headset near the right edge of the bar.
        QTest::addRow("shifted left at the right edge")
            << QRectF(1062, 0, 40, 32) << QSizeF(280, 80) << Side::below << Align::start << QPointF(996, 36);
        QTest::addRow("shifted right at the left edge")
            << QRectF(0, 0, 40, 32) << QSizeF(120, 30) << Side::below << Align::centre << QPointF(4, 36);
        // A title-bar tooltip asked above the bar has no room there.
        QTest::addRow("flipped below at the top edge")
            << QRectF(1188, 0, 46, 32) << QSizeF(90, 30) << Side::above << Align::centre << QPointF(1166, 36);
        QTest::addRow("flipped above at the bottom edge")
            << QRectF(600, 760, 40, 32) << QSizeF(200, 100) << Side::below << Align::start << QPointF(600, 656);
        // Fits on neither side: the side with more room, pushed inside.
        QTest::addRow("no fit, more room above")
            << QRectF(600, 500, 40, 32) << QSizeF(200, 600) << Side::below << Align::start << QPointF(600, 4);
        QTest::addRow("no fit, more room below")
            << QRectF(600, 200, 40, 32) << QSizeF(200, 700) << Side::above << Align::start << QPointF(600, 96);
        QTest::addRow("wider than the window keeps its start")
            << QRectF(600, 100, 40, 32) << QSizeF(1400, 60) << Side::below << Align::centre << QPointF(4, 136);
    }

    void place()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, size);
        QFETCH(Side, side);
        QFETCH(Align, align);
        QFETCH(QPointF, expected);
        Request request;
        request.anchor = anchor;
        request.size = size;
        request.bounds = QSizeF(1280, 800);
        request.side = side;
        request.align = align;
        QCOMPARE(quorvalis::popup_placement::place(request), expected);
    }
};

QTEST_APPLESS_MAIN(TestPopupPlacement)
#include "tst_popup_placement.moc"
