// The phase score's two colour rules side by side (the ring's and the
// verdict's disagree below 5), the ring's fill and strokes, and the texture
// the ring paints at under the interface zoom. Hostile scores (NaN, the
// infinities, 1e300) and sizes must still give a drawable ring.

#include "presentation/widgets/pga_v3/phase/pga_v3_phase_score.h"
#include "presentation/widgets/pga_v3/phase/pga_v3_radial_phase_painter.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The expected colours are written as ARGB with full alpha, so a change of the widget's palette
// shows up here.
const QColor kGood = QColor::fromRgba(0xFF44D37A);
const QColor kBad = QColor::fromRgba(0xFFFF4D4D);
const QColor kWarning = QColor::fromRgba(0xFFF5C542);

} // namespace

class TestPgaPhaseScore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of the limits at 5 and 7. Colours are chosen from the raw score
    // and the text from the rounded one: 6.99 reads "7.0" but stays a warning, and 4.99 reads
    // "5.0" but is still bad.
    void verdictAndRingColours_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QColor>("verdictColour");
        QTest::addColumn<QColor>("ringColour");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");

        QTest::addRow("7.0") << 7.0 << "KEEP DOING" << kGood << kGood << 0.7 << "7.0";
        QTest::addRow("6.99") << 6.99 << "TIGHTEN THIS" << kWarning << kWarning << 0.699 << "7.0";
        QTest::addRow("5.0") << 5.0 << "TIGHTEN THIS" << kWarning << kWarning << 0.5 << "5.0";
        QTest::addRow("4.99") << 4.99 << "FIX THIS" << kBad << kBad << 0.499 << "5.0";
        // The two rules part at 0: a gold verdict over a red, empty ring.
        QTest::addRow("0") << 0.0 << "TIGHTEN THIS" << kWarning << kBad << 0.0 << "0.0";
        QTest::addRow("negative") << -2.5 << "TIGHTEN THIS" << kWarning << kBad << 0.0 << "-2.5";
        QTest::addRow("just above 0") << 0.01 << "FIX THIS" << kBad << kBad << 0.001 << "0.0";
        // Above the scale: a full ring that still shows its own value.
        QTest::addRow("11") << 11.0 << "KEEP DOING" << kGood << kGood << 1.0 << "11.0";
        // An empty text column tells the test to check only the first digit, since this value
        // prints as a number about three hundred digits long.
        QTest::addRow("1e300") << 1e300 << "KEEP DOING" << kGood << kGood << 1.0 << QString();
        QTest::addRow("NaN") << kNaN << "TIGHTEN THIS" << kWarning << kBad << 0.0 << "0.0";
        QTest::addRow("+inf") << kInf << "TIGHTEN THIS" << kWarning << kBad << 0.0 << "0.0";
        QTest::addRow("-inf") << -kInf << "TIGHTEN THIS" << kWarning << kBad << 0.0 << "0.0";
    }

    void verdictAndRingColours()
    {
        QFETCH(double, score);
        QFETCH(QString, verdict);
        QFETCH(QColor, verdictColour);
        QFETCH(QColor, ringColour);
        QFETCH(double, fraction);
        QFETCH(QString, text);

        const PgaV3PhaseVerdict v = PgaV3PhaseScore::verdict(score);
        QCOMPARE(v.label, verdict);
        QCOMPARE(v.colour, verdictColour);
        const PgaV3PhaseRing ring = PgaV3PhaseScore::ring(score);
        QCOMPARE(ring.colour, ringColour);
        // A tolerance is used because a tenth of the score need not be the same double as the
        // decimal written in the table.
        QVERIFY2(qAbs(ring.fraction - fraction) < 1e-12, qPrintable(QString::number(ring.fraction)));
        if (!text.isEmpty())
            QCOMPARE(PgaV3PhaseScore::scoreText(score), text);
        else
            QVERIFY(PgaV3PhaseScore::scoreText(score).startsWith(u'1'));
    }

    // The sweep is the fraction of 360 degrees after the fraction is held to 0 to 1: 0.7 gives
    // 252, 7.5 gives 360, and NaN counts as 0 and draws no arc.
    void ringGeometry_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("hasArc");
        QTest::addColumn<qreal>("sweep");

        // The proof card's ring: radius (112 - 9) / 2 on a 9 px stroke.
        QTest::addRow("112, 0.7") << qreal(112) << 0.7 << qreal(51.5) << true << qreal(252);
        QTest::addRow("112, full") << qreal(112) << 1.0 << qreal(51.5) << true << qreal(360);
        QTest::addRow("track only") << qreal(112) << 0.0 << qreal(51.5) << false << qreal(0);
        QTest::addRow("fraction past 1") << qreal(112) << 7.5 << qreal(51.5) << true << qreal(360);
        QTest::addRow("NaN fraction") << qreal(112) << kNaN << qreal(51.5) << false << qreal(0);
        // Here (4 - 9) / 2 would be -2.5, so the radius stops at 0. The arc and its sweep are
        // still reported, because they depend on the fraction alone.
        QTest::addRow("narrower than the stroke") << qreal(4) << 0.5 << qreal(0) << true << qreal(180);
        QTest::addRow("negative side") << qreal(-50) << 0.5 << qreal(0) << true << qreal(180);
        QTest::addRow("infinite side") << qreal(kInf) << 0.5 << qreal(0) << true << qreal(180);
    }

    void ringGeometry()
    {
        QFETCH(qreal, side);
        QFETCH(double, fraction);
        QFETCH(qreal, radius);
        QFETCH(bool, hasArc);
        QFETCH(qreal, sweep);

        const PgaV3PhaseRingGeometry g = PgaV3PhaseScore::geometry(side, fraction);
        QCOMPARE(g.radius, radius);
        QCOMPARE(g.strokeWidth, qreal(9));
        QCOMPARE(g.hasArc, hasArc);
        QCOMPARE(g.sweep, sweep);
        // From the top, clockwise, centred in the square.
        QCOMPARE(g.startAngle, qreal(-90));
        // The exact centre is defined only for a finite, positive side. For the other rows it is
        // enough that both coordinates are finite.
        if (std::isfinite(side) && side > 0)
            QCOMPARE(g.centre, QPointF(side / 2, side / 2));
        QVERIFY(std::isfinite(g.centre.x()) && std::isfinite(g.centre.y()));
    }

    // The texture is size times zoom, rounded up and held between 1 and 4096 per side: 112 * 0.9 =
    // 100.8 becomes 101, an empty item still gets one pixel, and 1e300 stops at the upper limit.
    // An infinite zoom gives the smallest texture, not the largest.
    void textureFollowsTheZoom_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<QSize>("texture");

        QTest::addRow("at 1") << QSizeF(112, 112) << qreal(1) << QSize(112, 112);
        QTest::addRow("zoomed 1.25") << QSizeF(112, 112) << qreal(1.25) << QSize(140, 140);
        QTest::addRow("part pixels round up") << QSizeF(112, 112) << qreal(0.9) << QSize(101, 101);
        QTest::addRow("empty") << QSizeF(0, 0) << qreal(1) << QSize(1, 1);
        QTest::addRow("1e300") << QSizeF(1e300, 1e300) << qreal(1) << QSize(4096, 4096);
        QTest::addRow("infinite zoom") << QSizeF(112, 112) << qreal(kInf) << QSize(1, 1);
    }

    void textureFollowsTheZoom()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, zoom);
        QFETCH(QSize, texture);
        QCOMPARE(PgaV3RadialPhasePainter::textureFor(size, zoom), texture);
    }

    // The ring's own scale counts as well: 1.25 * 0.8 * 2 = 2. The items are declared from the
    // outermost inwards, so each child is destroyed before its parent.
    void zoomIsTheProductOfTheAncestorsScales()
    {
        QQuickItem shell;
        shell.setScale(1.25);
        QQuickItem page(&shell);
        page.setParentItem(&shell);
        page.setScale(0.8);
        PgaV3RadialPhasePainter ring(&page);
        ring.setParentItem(&page);
        ring.setScale(2);
        QCOMPARE(PgaV3RadialPhasePainter::sceneZoom(&ring), qreal(2));
        // A scale of 0 anywhere makes the whole product 0, which is no usable zoom, so the answer
        // falls back to 1.
        shell.setScale(0);
        QCOMPARE(PgaV3RadialPhasePainter::sceneZoom(&ring), qreal(1));
    }

    // Two signals are counted separately. Going from 12 to 15 changes the score but not the ring,
    // since both give a full green one, and setting 15 again changes neither.
    void ringChangesOnlyWithWhatItDraws()
    {
        PgaV3RadialPhasePainter ring;
        QSignalSpy rings(&ring, &PgaV3RadialPhasePainter::ringChanged);
        QSignalSpy scores(&ring, &PgaV3RadialPhasePainter::scoreChanged);
        ring.setScore(12);
        ring.setScore(15); // the same full green ring, another number
        ring.setScore(15);
        QCOMPARE(scores.size(), 2);
        QCOMPARE(rings.size(), 1);
        QCOMPARE(ring.colour(), kGood);
        ring.setScore(kNaN);
        // NaN is not equal to itself, so a plain comparison would report a change every time. The
        // count of 3 below shows that the repeated NaN is recognised as the same score.
        ring.setScore(kNaN);
        QCOMPARE(scores.size(), 3);
        QCOMPARE(ring.fraction(), 0.0);
        QCOMPARE(ring.colour(), kBad);
    }
};

// The painter is a QQuickItem, so this test runs under QTEST_MAIN with a GUI application, not the
// guiless main.
QTEST_MAIN(TestPgaPhaseScore)
#include "tst_pga_phase_score.moc"
