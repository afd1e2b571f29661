// The cut-corner geometry, the stroke insets and the motion curves.
#include "core/theme/cut_shape_border.h"
#include "core/theme/motion_curves.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

using namespace quorvalis;

// Checks cut-corner outlines, the strokes painted along them and the easing curves against worked
// numbers. Outlines are compared as point lists by samePoints, and describe prints the actual list
// when a comparison fails. The painting tests draw into a cleared QImage and read its pixels back,
// so they need no window. The metatype declaration lets the expected polygons travel through a
// table column as a QVariant.
Q_DECLARE_METATYPE(QPolygonF)

namespace {

// Points are paired by index, so the same polygon started at another corner counts as different.
// The default tolerance is half a unit in the fourth decimal, to suit expected values written to
// four places.
bool samePoints(const QPolygonF &a, const QPolygonF &b, qreal tolerance = 5e-5)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (qAbs(a[i].x() - b[i].x()) > tolerance || qAbs(a[i].y() - b[i].y()) > tolerance)
            return false;
    }
    return true;
}

QString describe(const QPolygonF &p)
{
    QStringList parts;
    for (const QPointF &pt : p)
        parts << QStringLiteral("(%1, %2)").arg(pt.x(), 0, 'f', 4).arg(pt.y(), 0, 'f', 4);
    return parts.join(u' ');
}

} // namespace

class TestCutShapeBorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointsFor_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QSizeF>("cut");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<QPolygonF>("points");
        const QRectF button(0, 0, 100, 40);
        // The list starts at the top end of the upper-left cut and runs clockwise. The lower-right
        // cut mirrors it: 100 - 6 = 94 and 40 - 11 = 29.
        QTest::addRow("theme cut") << button << QSizeF(6, 11) << 0.0
                                   << QPolygonF(
                                          { { 6, 0 }, { 100, 0 }, { 100, 29 }, { 94, 40 }, { 0, 40 }, { 0, 11 } });
        // The cut edge moves inwards along its normal, so its ends do not simply shift by 1. The
        // outer edge is 11x + 6y = 66; an inset of 1 adds hypot(6, 11) = 12.53, and at y = 1 that
        // gives x = (78.53 - 6) / 11 = 6.5936.
        QTest::addRow("theme cut, inset 1")
            << button << QSizeF(6, 11) << 1.0
            << QPolygonF({ { 6.5936, 1 }, { 99, 1 }, { 99, 28.7450 }, { 93.4064, 39 }, { 1, 39 }, { 1, 11.2550 } });
        // Neither dimension of the cut may pass half the rect, so 6 and 11 both become 5 and the
        // two cuts cannot overlap.
        QTest::addRow("clamped to half") << QRectF(0, 0, 10, 10) << QSizeF(6, 11) << 0.0
                                         << QPolygonF(
                                                { { 5, 0 }, { 10, 0 }, { 10, 5 }, { 5, 10 }, { 0, 10 }, { 0, 5 } });
        // One zero dimension is enough to drop the cut, and the list then shrinks to four points
        // instead of keeping doubled ones.
        QTest::addRow("no cut is a rectangle")
            << button << QSizeF(0, 11) << 0.0 << QPolygonF({ { 0, 0 }, { 100, 0 }, { 100, 40 }, { 0, 40 } });
        QTest::addRow("offset rect") << QRectF(10, 20, 50, 30) << QSizeF(4, 7) << 0.0
                                     << QPolygonF(
                                            { { 14, 20 }, { 60, 20 }, { 60, 43 }, { 56, 50 }, { 10, 50 }, { 10, 27 } });
    }

    void pointsFor()
    {
        QFETCH(QRectF, rect);
        QFETCH(QSizeF, cut);
        QFETCH(qreal, inset);
        QFETCH(QPolygonF, points);
        const QPolygonF got = CutShapeBorder::pointsFor(rect, cut, inset);
        QVERIFY2(samePoints(got, points), qPrintable(describe(got)));
    }

    void insetCutEdgeStaysParallelAtTheInsetDistance()
    {
        const QPolygonF outer = CutShapeBorder::pointsFor({ 0, 0, 100, 40 }, { 6, 11 });
        const QPolygonF inner = CutShapeBorder::pointsFor({ 0, 0, 100, 40 }, { 6, 11 }, 1.5);
        // Distance from the inner cut's ends to the outer cut line.
        const QPointF a = outer[0], b = outer[5];
        const QPointF dir = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
        for (const QPointF &p : { inner[0], inner[5] }) {
            // dir has length 1, so the size of this cross product is the distance of p from the
            // outer cut line.
            const QPointF v = p - a;
            QVERIFY(qAbs(qAbs(v.x() * dir.y() - v.y() * dir.x()) - 1.5) < 1e-9);
        }
    }

    void fromRunUsesSixtyOneDegrees()
    {
        const CutShapeBorder border = CutShapeBorder::fromRun(10);
        QCOMPARE(border.cut().width(), 10.0);
        // The run is the cut's width and the height follows from the angle: 10 * tan(61 degrees) =
        // 18.0405.
        QVERIFY(qAbs(border.cut().height() - 18.0405) < 5e-5);
        QVERIFY(!border.side().paints());
        QVERIFY(qAbs(CutShapeBorder::fromRun(2).cut().height() - 3.608) < 5e-4);
    }

    void strokeInsets_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("align");
        QTest::addColumn<qreal>("shapeCentre");
        QTest::addColumn<qreal>("inputCentre");
        // For the plain shape the stroke's centre lies half the width inside the outline, on it,
        // or half the width outside it, hence -1 in the last row. The input border gives width / 2
        // in all three rows, whatever the alignment.
        QTest::addRow("1px inside") << 1.0 << BorderSide::strokeAlignInside << 0.5 << 0.5;
        QTest::addRow("2px centred") << 2.0 << BorderSide::strokeAlignCenter << 0.0 << 1.0;
        QTest::addRow("2px outside") << 2.0 << BorderSide::strokeAlignOutside << -1.0 << 1.0;
    }

    void strokeInsets()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, align);
        QFETCH(qreal, shapeCentre);
        QFETCH(qreal, inputCentre);
        const BorderSide side { Qt::white, width, BorderSide::Style::Solid, align };
        QCOMPARE(CutShapeBorder(side, CutShapeBorder::themeCut()).strokeCentreInset(), shapeCentre);
        QCOMPARE(CutInputBorder(side, CutShapeBorder::themeCut()).strokeCentreInset(), inputCentre);
    }

    void insideStrokeStaysInsideTheOutline()
    {
        QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before a non-zero alpha can
        // prove that something was painted.
        image.fill(Qt::transparent);
        QPainter p(&image);
        const BorderSide side { Qt::white, 1, BorderSide::Style::Solid, BorderSide::strokeAlignInside };
        CutShapeBorder(side, { 6, 11 }).paint(p, QRectF(0, 0, 60, 30));
        p.end();
        const QPainterPath outer = CutShapeBorder::pathFor({ 0, 0, 60, 30 }, { 6, 11 });
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The whole pixel square is tested, so a painted pixel that the outline covers
                // only in part still passes.
                if (qAlpha(image.pixel(x, y)) > 0)
                    QVERIFY2(outer.intersects(QRectF(x, y, 1, 1)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // The square corners carry the stroke (mitred, not cut off).
        QVERIFY(qAlpha(image.pixel(59, 0)) > 128);
        QVERIFY(qAlpha(image.pixel(0, 29)) > 128);
        // The cut corners are empty.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Inside the outline 11x + 6y is at least 66, but the far corner of pixel (0, 0) reaches
        // only 17, so that pixel lies wholly outside. Pixel (59, 29) mirrors it.
        QCOMPARE(qAlpha(image.pixel(59, 29)), 0);
    }

    void noSideDrawsNothing()
    {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        CutShapeBorder(BorderSide::none(), { 4, 7 }).paint(p, QRectF(0, 0, 20, 20));
        // A solid side of width 0 needs its own check, because Qt draws a zero-width pen as a line
        // one pixel wide.
        CutInputBorder({ Qt::white, 0, BorderSide::Style::Solid, 0 }, { 4, 7 }).paint(p, QRectF(0, 0, 20, 20));
        p.end();
        QImage empty(20, 20, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(image, empty);
    }

    void cutCornerBorder_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("cutWidth");
        QTest::addColumn<qreal>("cutHeight");
        QTest::addColumn<QPolygonF>("points");
        const qreal inf = std::numeric_limits<qreal>::infinity();
        QTest::addRow("small cut") << QRectF(0, 0, 40, 20) << 4.0 << 7.0
                                   << QPolygonF({ { 4, 0 }, { 40, 0 }, { 40, 13 }, { 36, 20 }, { 0, 20 }, { 0, 7 } });
        // Unlike pointsFor, cornerPoints keeps six points when the cut counts as none, so two of
        // the corners appear twice.
        QTest::addRow("infinite cut counts as none") << QRectF(0, 0, 40,
            20) << inf << inf << QPolygonF({ { 0, 0 }, { 40, 0 }, { 40, 20 }, { 40, 20 }, { 0, 20 }, { 0, 0 } });
        // Each dimension is judged by itself: the NaN width becomes 0 while the height of 7 stays.
        QTest::addRow("NaN cut counts as none") << QRectF(0, 0, 40,
            20) << qQNaN() << 7.0 << QPolygonF({ { 0, 0 }, { 40, 0 }, { 40, 13 }, { 40, 20 }, { 0, 20 }, { 0, 7 } });
        QTest::addRow("zero width is empty") << QRectF(0, 0, 0, 20) << 4.0 << 7.0 << QPolygonF();
        QTest::addRow("infinite rect is empty") << QRectF(0, 0, inf, 20) << 4.0 << 7.0 << QPolygonF();
    }

    void cutCornerBorder()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, cutWidth);
        QFETCH(qreal, cutHeight);
        QFETCH(QPolygonF, points);
        const CutCornerBorder border { cutWidth, cutHeight };
        const QPolygonF got = border.cornerPoints(rect);
        QVERIFY2(samePoints(got, points), qPrintable(describe(got)));
        // The path has to be empty exactly when the point list is, so either can be used to detect
        // an unusable rect.
        QCOMPARE(border.cornerPath(rect).isEmpty(), points.isEmpty());
    }

    void valueSemantics()
    {
        const BorderSide side { Qt::red, 2, BorderSide::Style::Solid, BorderSide::strokeAlignInside };
        const CutShapeBorder a(side, { 6, 11 });
        QCOMPARE(a, CutShapeBorder(side, { 6, 11 }));
        QVERIFY(a != a.copyWith(BorderSide::none()));
        QCOMPARE(a.copyWith(), a);
        QCOMPARE(a.scale(0.5).cut(), QSizeF(3, 5.5));
        QCOMPARE(a.scale(0.5).side().width, 1.0);
        const CutShapeBorder b(side, { 10, 21 });
        // Halfway is (6 + 10) / 2 = 8 by (11 + 21) / 2 = 16. A null start acts as a cut of zero,
        // so the next line expects half of b.
        QCOMPARE(CutShapeBorder::lerp(&a, &b, 0.5).cut(), QSizeF(8, 16));
        QCOMPARE(CutShapeBorder::lerp(nullptr, &b, 0.5).cut(), QSizeF(5, 10.5));
        QVERIFY(a.toString().startsWith(QStringLiteral("CutShapeBorder(")));
        QVERIFY(a.toString().contains(QStringLiteral(", cut: ")));
    }

    void motionCurves_data()
    {
        QTest::addColumn<int>("curve");
        QTest::addColumn<qreal>("atHalf");
        QTest::addRow("enter") << 0 << 0.96;
        QTest::addRow("exit") << 1 << 0.37;
        QTest::addRow("exitReverse") << 2 << 0.63;
    }

    void motionCurves()
    {
        QFETCH(int, curve);
        QFETCH(qreal, atHalf);
        const QEasingCurve &c = curve == 0 ? MotionCurves::enter()
            : curve == 1                   ? MotionCurves::exit()
                                           : MotionCurves::exitReverse();
        // QCOMPARE's tolerance for doubles is relative, so a comparison with 0.0 leaves no slack
        // and the curve must start at 0 itself.
        QCOMPARE(c.valueForProgress(0), 0.0);
        QCOMPARE(c.valueForProgress(1), 1.0);
        QVERIFY2(qAbs(c.valueForProgress(0.5) - atHalf) < 0.01, qPrintable(QString::number(c.valueForProgress(0.5))));
    }

    void exitReverseMirrorsExit()
    {
        // Takes ten samples from 0.05 to 0.95. At t = 0.05 the expected value is 1 minus exit at
        // 0.95, which is the exit curve turned about its middle; at one half this gives 1 - 0.37 =
        // 0.63, as in the table above.
        for (qreal t = 0.05; t < 1; t += 0.1) {
            const qreal mirrored = 1 - MotionCurves::exit().valueForProgress(1 - t);
            QVERIFY(qAbs(MotionCurves::exitReverse().valueForProgress(t) - mirrored) < 2e-3);
        }
    }
};

QTEST_GUILESS_MAIN(TestCutShapeBorder)
#include "tst_cut_shape_border.moc"
