/*
 * Checks the arithmetic behind the wheel without painting anything: where spokes, tips, labels,
 * sectors and hover cards go, how the stage shares out its room, and which colour applies.
 * Expected values are mostly written out as numbers, so a changed constant shows up as a failed
 * check. Angles are in radians with y pointing down, which makes straight up -pi / 2. Some slots
 * take their cases from a slot of the same name ending in _data, which Qt Test runs first. The
 * viewport test loads a small QML scene, as that lookup needs a real item tree.
 */
#include "core/theme/font_registry.h"
#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

using namespace quorvalis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// Marked as having data, so the score decides how far out the tip lies. The verdict keeps its
// default, which the colour test uses as its neutral case.
RiStat scored(double score)
{
    RiStat stat;
    stat.key = QStringLiteral("gpm");
    stat.score = score;
    stat.hasData = true;
    return stat;
}

// A one-spoke wheel whose only spoke points at `angle`.
RiRadarGeometry pointingAt(double angle)
{
    RiRadarGeometry geometry = riWebGeometry(1, 1, 600);
    // Spoke 0 lies at the start angle itself, so overwriting that field aims the spoke freely.
    geometry.startAngle = angle;
    return geometry;
}

// The angle of [0, pi] nearest acos(c) whose cosine lies on the centred
// side of c (|cos| <= |c|): 0.35 itself is no double.
double angleWithCosine(double c)
{
    // acos rounds, so the cosine of its result may land just outside c. The loop moves one double
    // at a time: up for a positive c, since cosine falls as the angle grows, and down for a
    // negative one. The bound of 64 steps makes sure it ends.
    double a = std::acos(c);
    for (int i = 0; i < 64 && std::abs(std::cos(a)) > std::abs(c); ++i)
        a = std::nextafter(a, c > 0 ? 4.0 : 0.0);
    return a;
}

} // namespace

class TestRiWebGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Label widths are measured below, so the fonts have to be registered first.
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    void geometryPlacesTheSecondGroupHalfAStepLeftOfUp()
    {
        // Three spokes in the first group of eight: spoke 3 sits half a step
        // anticlockwise of straight up.
        const RiRadarGeometry g = riWebGeometry(8, 3, 600);
        QCOMPARE(g.count, 8);
        QCOMPARE(g.margin, 100.0);
        // Half the size less the margin: 600 / 2 - 100.
        QCOMPARE(g.radius(), 200.0);
        QCOMPARE(g.center(), QPointF(300, 300));
        // A step is 45 degrees, so spoke 3 lies at -90 - 22.5 = -112.5 degrees and spoke 4 at
        // -67.5.
        QVERIFY(qFuzzyCompare(g.angle(3), -kPi / 2 - 0.5 * 2 * kPi / 8));
        const QPointF up = g.point(3, 1.0);
        QVERIFY(up.x() < 300 && up.y() < 300);
        // Spokes 3 and 4 straddle straight up symmetrically.
        QVERIFY(std::abs((g.point(4, 1).x() - 300) + (up.x() - 300)) < 1e-9);
        QVERIFY(std::abs(g.point(4, 1).y() - up.y()) < 1e-9);

        // Nothing to draw still gives a wheel of one spoke.
        const RiRadarGeometry none = riWebGeometry(0, 1, 400);
        QCOMPARE(none.count, 1);
        QVERIFY(std::isfinite(none.step()));
        // A size that is not a number becomes 0, so positions worked out from it do not turn into
        // NaN.
        QCOMPARE(riWebGeometry(5, 1, kNaN).size, 0.0);
    }

    // The distance runs evenly from 0.3 of the radius to the full radius: a score of 5 gives 0.3 +
    // 0.7 x 0.5 = 0.65, or 130 of 200. Huge finite scores are held at the nearer end, whereas
    // infinity counts as 0, so the two are not treated alike.
    void tipsRunFromTheHubToTheOuterRing_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("distance");
        QTest::addRow("0 on the hub ring") << 0.0 << 0.3 * 200;
        QTest::addRow("5 half way") << 5.0 << 0.65 * 200;
        QTest::addRow("10 on the outer ring") << 10.0 << 200.0;
        QTest::addRow("1e300 stays on the outer ring") << 1e300 << 200.0;
        QTest::addRow("-1e300 stays on the hub") << -1e300 << 0.3 * 200;
        QTest::addRow("NaN counts as 0") << kNaN << 0.3 * 200;
        QTest::addRow("infinity counts as 0") << kInf << 0.3 * 200;
    }

    void tipsRunFromTheHubToTheOuterRing()
    {
        QFETCH(double, score);
        QFETCH(double, distance);
        const RiRadarGeometry g = riWebGeometry(6, 2, 600);
        for (int i = 0; i < 6; ++i) {
            const QPointF tip = perfTip(g, i, scored(score));
            const QPointF d = tip - g.center();
            QVERIFY2(std::abs(std::hypot(d.x(), d.y()) - distance) < 1e-9, qPrintable(QString::number(i)));
            // The cross product of this vector and the tip's is 0 when both lie on one line
            // through the centre.
            const QPointF along = g.point(i, 1.0) - g.center();
            // On the spoke's own direction.
            QVERIFY(std::abs(d.x() * along.y() - d.y() * along.x()) < 1e-6);
        }
    }

    // The spoke's cosine decides the side: above 0.35 the label extends right from its anchor,
    // below -0.35 it extends left, and in between it is centred above or below. The limits
    // themselves belong to the centred band, hence the rows exactly on a limit and one double past
    // it.
    void labelRectFollowsTheSpokeDirection_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("placement");
        QTest::addRow("right") << 0.0 << "leftEdge";
        QTest::addRow("left") << kPi << "rightEdge";
        QTest::addRow("down") << kPi / 2 << "below";
        QTest::addRow("up") << -kPi / 2 << "above";
        const double at35 = angleWithCosine(0.35);
        QTest::addRow("cos exactly 0.35 below") << at35 << "below";
        // An angle and its negative have the same cosine, so this is the same limit in the upper
        // half of the wheel.
        QTest::addRow("cos exactly 0.35 above") << -at35 << "above";
        const double atMinus35 = angleWithCosine(-0.35);
        QTest::addRow("cos exactly -0.35 below") << atMinus35 << "below";
        // The cosine grows towards angle 0, so the next smaller double is already past the limit;
        // the row after it does the same on the left, moving towards 4 and so past pi.
        QTest::addRow("cos just above 0.35") << std::nextafter(at35, 0.0) << "leftEdge";
        QTest::addRow("cos just below -0.35") << std::nextafter(atMinus35, 4.0) << "rightEdge";
    }

    // The placement names the edge of the box that must touch the anchor point p, or the side on
    // which the box is centred. Size and position are checked apart, so a failure tells which of
    // them is off.
    void labelRectFollowsTheSpokeDirection()
    {
        QFETCH(double, angle);
        QFETCH(QString, placement);
        const RiRadarGeometry g = pointingAt(angle);
        const double scale = 1.4733;
        const QString text = QStringLiteral("GPM");
        const QRectF rect = perfBandLabelRect(g, 0, text, scale);
        const QPointF p = g.point(0, RiWebWheelMetrics::labelAnchor);

        // The label's own size in the wheel's label style.
        const TextStyle style = RiWebWheelMetrics::labelStyle(scale);
        QCOMPARE(style.font().weight(), QFont::Bold);
        // QFont keeps the spacing in 1/64 px.
        QVERIFY(std::abs(style.font().letterSpacing() - scale) <= 1.0 / 64);
        // One line of 12 px text at a line height of 1.1: 1.1 x 12 x 1.4733 = 19.45.
        QVERIFY(std::abs(rect.height() - 1.1 * 12 * scale) < 1e-9);
        QVERIFY(std::abs(rect.width() - QFontMetricsF(style.font()).horizontalAdvance(text)) < 1e-9);
        // Rules out a font that measures as nothing, for which the width check above would hold
        // just as well.
        QVERIFY(rect.width() > 10);

        const double eps = 1e-9;
        if (placement == u"leftEdge") {
            QVERIFY(std::abs(rect.left() - p.x()) < eps);
            QVERIFY(std::abs(rect.center().y() - p.y()) < eps);
        } else if (placement == u"rightEdge") {
            QVERIFY(std::abs(rect.right() - p.x()) < eps);
            QVERIFY(std::abs(rect.center().y() - p.y()) < eps);
        } else {
            QVERIFY(std::abs(rect.center().x() - p.x()) < eps);
            // A label below the anchor touches it with its top edge, one above it with its bottom
            // edge.
            const double edge = placement == u"below" ? rect.top() : rect.bottom();
            QVERIFY(std::abs(edge - p.y()) < eps);
        }
    }

    // With a step of 60 degrees and a start at -240, the sizes 2, 3 and 1 give -270 to -150, -150
    // to 30 and 30 to 90, a full turn. The circle closes only because the sizes add up to the
    // geometry's six spokes.
    void spansCoverEachGroupHalfAStepBeyondItsSpokes()
    {
        const RiRadarGeometry g = riWebGeometry(6, 2, 600);
        const std::vector<RiWebSpan> spans = riWebGroupSpans(g, { 2, 3, 1 });
        QCOMPARE(spans.size(), size_t(3));
        const double step = g.step();
        QVERIFY(qFuzzyCompare(spans[0].start, g.startAngle - step / 2));
        QVERIFY(qFuzzyCompare(spans[0].end, g.angle(1) + step / 2));
        // Adjacent spans meet; together they close the circle.
        QVERIFY(qFuzzyCompare(spans[1].start, spans[0].end));
        QVERIFY(qFuzzyCompare(spans[2].start, spans[1].end));
        QVERIFY(qFuzzyCompare(spans[2].end - spans[0].start, 2 * kPi));
        // A one-spoke group is one step wide, centred on its spoke.
        QVERIFY(qFuzzyCompare(spans[2].middle(), g.angle(5)));
    }

    // The span is centred on straight up, so the target's x stays at 300. At scale 1.5 its centre
    // lies 276 + 16.5 = 292.5 from the wheel's centre, at y = 7.5, so the 42 high box reaches past
    // the top of the wheel's square.
    void sectorTargetSitsOutsideTheRim()
    {
        const RiRadarGeometry g = riWebGeometry(4, 1, 600);
        const RiWebSpan span { -kPi / 2 - 0.1, -kPi / 2 + 0.1 };
        const QRectF target = riWebSectorTarget(g, span, 1.5);
        QCOMPARE(target.size(), QSizeF(42, 42));
        QVERIFY(std::abs(target.center().x() - 300) < 1e-9);
        QVERIFY(std::abs(target.center().y() - (300 - (1.38 * 200 + 16.5))) < 1e-9);
        QVERIFY(std::abs(riWebSectorNameRadius(g, 2) - (1.38 * 200 + 5 + 12)) < 1e-9);
    }

    // The frame's side padding takes 14 + 22 = 36 and the smallest gap 32; what the side column
    // leaves is the widest the radar can be. For 1200 and 340 that is 1200 - 36 - 32 - 340 = 792.
    // The radar stops at 680, and the slack of 112 is halved: 56 on the left and 32 + 56 = 88 for
    // the gap.
    void stageLayout_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("sideWidth");
        QTest::addColumn<double>("leftPad");
        QTest::addColumn<double>("columnGap");
        QTest::addColumn<double>("radar");
        QTest::addColumn<double>("side");

        // inner 1164, widest 792, radar clamped to 680, slack 112.
        QTest::addRow("1200 beside 340") << 1e6 << 1200.0 << 340.0 << 56.0 << 88.0 << 680.0 << 340.0;
        // The all-stats stage's wider column: widest 684.
        QTest::addRow("1200 beside 448") << 1e6 << 1200.0 << 448.0 << 2.0 << 34.0 << 680.0 << 448.0;
        // widest 432 < 440: the radar takes what is left of the side column.
        QTest::addRow("840 beside 340") << 1e6 << 840.0 << 340.0 << 0.0 << 32.0 << 432.0 << 340.0;
        // widest 330: the side shrinks to what is left.
        QTest::addRow("narrow 600") << 1e6 << 600.0 << 340.0 << 0.0 << 32.0 << 330.0 << 202.0;
        // 398 - 36 - 32 - 330 = 0: the radar keeps its floor of 330 and the side column is used up
        // exactly.
        QTest::addRow("narrow to nothing") << 1e6 << 398.0 << 340.0 << 0.0 << 32.0 << 330.0 << 0.0;
        // The side column stops at 0 instead of going negative, and the radar keeps 330 although
        // that is wider than the room given.
        QTest::addRow("narrower than the wheel") << 1e6 << 100.0 << 340.0 << 0.0 << 32.0 << 330.0 << 0.0;
        // A small budget keeps the radar at 440; the slack goes left and
        // to the gap.
        QTest::addRow("short budget") << 100.0 << 1200.0 << 340.0 << 176.0 << 208.0 << 440.0 << 340.0;
        // A width that is not finite gives the same layout as no room at all, so infinity does not
        // stretch the stage without end.
        QTest::addRow("NaN everywhere") << kNaN << kNaN << kNaN << 0.0 << 32.0 << 330.0 << 0.0;
        QTest::addRow("infinite width") << 1e6 << kInf << 340.0 << 0.0 << 32.0 << 330.0 << 0.0;
    }

    void stageLayout()
    {
        QFETCH(double, budget);
        QFETCH(double, maxWidth);
        QFETCH(double, sideWidth);
        const RiWebStageLayout layout = riWebStageLayout(budget, maxWidth, sideWidth);
        // QTEST compares doubles by relative difference, so where a row expects 0.0 nothing but 0
        // passes.
        QTEST(layout.leftPad, "leftPad");
        QTEST(layout.columnGap, "columnGap");
        QTEST(layout.radar, "radar");
        QTEST(layout.sideWidth, "side");
        QCOMPARE(layout.framePad, QMarginsF(14, 20, 22, 24));
        // The scale follows the radar size finally chosen, not the width offered.
        QCOMPARE(layout.labelScale, riLabelScaleFor(layout.radar));
    }

    // The label scale grows with the radar and is held between 0.85 and 1.7; NaN lands on the
    // lower end.
    void labelScaleAndSoloRadar()
    {
        QVERIFY(std::abs(riLabelScaleFor(680) - 1.4733) < 5e-5);
        QCOMPARE(riLabelScaleFor(330), 0.85);
        QCOMPARE(riLabelScaleFor(1000), 1.7);
        QCOMPARE(riLabelScaleFor(kNaN), 0.85);

        // inner 964: 428 inside 330..648.
        QCOMPARE(riSoloRadarFor(1000 - 36, 1e6), 428.0);
        // Room for a card of 244 and a gap of 24 comes off on both sides: 964 - 2 x 268 gives the
        // 428 above, and here 2000 - 536 = 1464 is cut to 648.
        QCOMPARE(riSoloRadarFor(2000, 1e6), 648.0);
        QCOMPARE(riSoloRadarFor(400, 1e6), 330.0);
        // The budget caps it, never under 330.
        QCOMPARE(riSoloRadarFor(2000, 424), 400.0);
        // 24 comes off the budget before it caps, as in 424 - 24 = 400 above; here nothing would
        // be left, so the floor of 330 wins.
        QCOMPARE(riSoloRadarFor(2000, 10), 330.0);
        QCOMPARE(riSoloRadarFor(kNaN, kNaN), 330.0);
    }

    // A measured height is used as it is when finite and above 0. Otherwise 320 comes off the
    // viewport, 900 - 320 = 580, or off the window when there is no viewport, 1100 - 320 = 780.
    void budgetFallsBackToTheViewportThenTheWindow_data()
    {
        QTest::addColumn<double>("graphHeight");
        QTest::addColumn<bool>("hasViewport");
        QTest::addColumn<double>("budget");
        QTest::addRow("measured") << 700.0 << true << 700.0;
        QTest::addRow("0") << 0.0 << true << 580.0;
        QTest::addRow("negative") << -5.0 << true << 580.0;
        QTest::addRow("infinite") << kInf << true << 580.0;
        QTest::addRow("NaN") << kNaN << true << 580.0;
        QTest::addRow("NaN without a viewport") << kNaN << false << 780.0;
    }

    void budgetFallsBackToTheViewportThenTheWindow()
    {
        QFETCH(double, graphHeight);
        QFETCH(bool, hasViewport);
        const std::optional<double> viewport = hasViewport ? std::optional(900.0) : std::nullopt;
        QTEST(riGraphBudget(graphHeight, viewport, 1100), "budget");
        QCOMPARE(riGraphBudget(std::nullopt, std::nullopt, 1100), 780.0);
        // A viewport height that is present but NaN is passed over like a missing one.
        QCOMPARE(riGraphBudget(std::nullopt, kNaN, 1100), 780.0);
    }

    void soloCardSideAndTop()
    {
        // Eight spokes, one in the first group: none points straight up or down.
        const RiRadarGeometry g = riWebGeometry(8, 1, 428);
        const double scale = riLabelScaleFor(428);
        // The spokes start at -157.5 degrees and go on in steps of 45, so 0, 1, 6 and 7 have a
        // negative cosine and put the card on the left.
        int left = 0;
        for (int i = 0; i < 8; ++i) {
            const bool onLeft = riPerfCardOnLeft(g, i);
            QCOMPARE(onLeft, std::cos(g.angle(i)) < 0);
            left += onLeft ? 1 : 0;
            // With 250 allowed for the card's height, its top has to stay within 0 to 428 - 250 =
            // 178.
            const double top = riPerfCardTop(g, i, QStringLiteral("KDA"), 428, scale);
            QVERIFY(top >= 0 && top <= 428 - 250);
        }
        QCOMPARE(left, 4);
        // The card's top follows the label's middle less 86 when it can.
        const double mid = perfBandLabelRect(g, 3, QStringLiteral("KDA"), scale).center().y();
        // Makes sure spoke 3 lies between the two limits, so that the next comparison sees the
        // plain offset of 86 and not a clamped value.
        QVERIFY(mid - 86 > 0 && mid - 86 < 178);
        QCOMPARE(riPerfCardTop(g, 3, QStringLiteral("KDA"), 428, scale), mid - 86);
        // Low on the wheel it stops at radar - 250; a wheel shorter than the
        // card pins it to the top.
        QCOMPARE(riPerfCardTop(g, 5, QStringLiteral("KDA"), 428, scale), 178.0);
        // 200 - 250 is negative, so the limit at the top has to win over the one at the bottom.
        QCOMPARE(riPerfCardTop(g, 3, QStringLiteral("KDA"), 200, scale), 0.0);

        // a = (964 - 428) / 2 = 268.
        QCOMPARE(riPerfSoloCardLeft(964, 428, true), 14.0 + 268 - 24 - 244);
        // The left card above comes out at 14, just inside the frame's padding. This one starts at
        // 734 and, being 244 wide, ends at 978 = 14 + 964, the far end of the inner width.
        QCOMPARE(riPerfSoloCardLeft(964, 428, false), 14.0 + 268 + 428 + 24);
    }

    // The scene has one item for each outcome: inside a scroll area nested in another, inside a
    // flickable without height, and under a plain item only.
    void viewportIsTheNearestFlickable()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Item {
                height: 1000
                Flickable { objectName: "outer"; height: 700
                    ScrollView { height: 420; width: 100
                        Item { objectName: "deep"; width: 10; height: 10 } } }
                Flickable { height: 0; Item { objectName: "unsized" } }
                Item { objectName: "loose" }
            })",
            QUrl());
        // The caller owns what create() returns. Declared after the engine, the root is destroyed
        // before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const auto item = [&root](const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); };
        QVERIFY(item("deep") && item("unsized") && item("loose"));
        // ScrollView brings a Flickable of its own, so its 420 is nearer than the outer 700.
        QCOMPARE(riViewportHeight(item("deep")), std::optional(420.0));
        // A height of 0 counts as no viewport, and the plain root's height of 1000 is not taken in
        // its place.
        QCOMPARE(riViewportHeight(item("unsized")), std::nullopt);
        QCOMPARE(riViewportHeight(item("loose")), std::nullopt);
        QCOMPARE(riViewportHeight(nullptr), std::nullopt);
    }

    // The marker colour (1, 2, 3) matches none of the sector hues, so getting it back means the
    // name was not recognised. Names can share a hue, as Map Presence and Lane Impact do.
    void coloursBySectorNameAndVerdict()
    {
        const auto hue = [](const QString &name) {
            return riWebSectorHue(RiPerfGroup { name, QColor(1, 2, 3), {} }).rgba();
        };
        QCOMPARE(hue(QStringLiteral("Hero Impact")), 0xFF3FBFD6u);
        QCOMPARE(hue(QStringLiteral("Survival")), 0xFF8F82D9u);
        QCOMPARE(hue(QStringLiteral("Support Contribution")), 0xFF5ABF85u);
        QCOMPARE(hue(QStringLiteral("Economy")), 0xFFD9AD4Au);
        QCOMPARE(hue(QStringLiteral("Objective\nImpact")), 0xFF5ABF85u);
        QCOMPARE(hue(QStringLiteral("Map Presence")), 0xFF6B8FD6u);
        QCOMPARE(hue(QStringLiteral("Lane Impact")), 0xFF6B8FD6u);
        // Only the two-line name; anything else keeps the group's colour.
        QCOMPARE(hue(QStringLiteral("Objective Impact")), QColor(1, 2, 3).rgba());

        const QColor group(10, 20, 30);
        RiStat stat = scored(5);
        QCOMPARE(riPerfAxisTone(stat, group), group);
        stat.verdict = RiVerdict::strength;
        QCOMPARE(riPerfAxisTone(stat, group).rgba(), 0xFF44D37Au);
        stat.verdict = RiVerdict::areaToImprove;
        QCOMPARE(riPerfAxisTone(stat, group).rgba(), 0xFFFF4D4Du);
        stat.verdict = RiVerdict::inconsistent;
        QCOMPARE(riPerfAxisTone(stat, group).rgba(), 0xFFF5C542u);
        // The verdict is still set to inconsistent, so the dark tone shows that missing data
        // outranks it.
        stat.hasData = false;
        QCOMPARE(riPerfAxisTone(stat, group).rgba(), 0xFF3D4C63u);
    }
};

QTEST_MAIN(TestRiWebGeometry)
#include "tst_ri_web_geometry.moc"
