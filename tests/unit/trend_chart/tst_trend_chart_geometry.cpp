/*
 * Checks the pure functions that turn match points into a drawable trend chart, from axis and
 * label texts to spots, series, dots and frame dashes, and the smooth curve drawn through the
 * spots. Most tests fill a TrendChartInput, pass it with a box size to trendChartGeometry and
 * compare the result with positions worked out by hand. The box sizes are picked so that a match
 * or a unit of value falls on round pixels. No state is shared between the tests, and the
 * table-driven ones get their rows from the matching _data function.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_chart_geometry.h"
#include "presentation/widgets/charts/smooth_path.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Neighbours differ in the coached flag, so each point forms a run of its own, and none has a
// ring.
QList<TrendChartPoint> plainPoints(int count, double value = 5)
{
    QList<TrendChartPoint> points;
    for (int i = 0; i < count; ++i)
        points.append({ value, i % 2 == 0, false });
    return points;
}

QStringList texts(const QList<TrendTickLabel> &labels)
{
    QStringList out;
    for (const TrendTickLabel &label : labels)
        out.append(label.text);
    return out;
}

} // namespace

class TestTrendChartGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void axisPlan_data();
    void axisPlan();
    void segments_data();
    void segments();
    void windowFromLabel_data();
    void windowFromLabel();
    void statusAndValueTexts();
    void windowKeepsTheLastPointsAndSpansTheWholeAxis_data();
    void windowKeepsTheLastPointsAndSpansTheWholeAxis();
    void fiftyGameWindowHalvesLabelsAndThinsLines();
    void seriesStylesAndDots();
    void hostileValuesStayInsideTheBox();
    void labelFontShrinksAsLabelsCrowd_data();
    void labelFontShrinksAsLabelsCrowd();
    void frameDashes();
    void interpolationMovesFromTheLastSpots();
    void smoothPathThroughEveryPoint();
    void smoothPathWithoutOvershoot();
};

void TestTrendChartGeometry::axisPlan_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("score");
    QTest::addColumn<double>("maxY");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("tickCount");

    // The score axis is fixed: the 12 does not raise it above 10.
    QTest::addRow("score 0..10 step 2") << QList<double> { 3, 12, 7 } << true << 10.0 << 2.0 << 6;
    QTest::addRow("score without points") << QList<double> {} << true << 10.0 << 2.0 << 6;
    // 640 plus a tenth is 704, rounded up to the next hundred is 800, and a fifth of that is the
    // step of 160.
    QTest::addRow("gpm max 640") << QList<double> { 320, 640, 12 } << false << 800.0 << 160.0 << 6;
    // With no positive finite value the axis falls back to 100, so a later division by the maximum
    // stays defined.
    QTest::addRow("gpm all 0") << QList<double> { 0, 0, 0 } << false << 100.0 << 20.0 << 6;
    QTest::addRow("gpm all negative") << QList<double> { -5, -1e300 } << false << 100.0 << 20.0 << 6;
    // NaN is skipped and does not spread: 50 gives 55, which rounds up to 100.
    QTest::addRow("gpm NaN beside 50") << QList<double> { kNaN, 50 } << false << 100.0 << 20.0 << 6;
    QTest::addRow("gpm only NaN") << QList<double> { kNaN } << false << 100.0 << 20.0 << 6;
    // A tenth more overflows: the axis falls back to 100.
    QTest::addRow("gpm near the largest double")
        << QList<double> { std::numeric_limits<double>::max() } << false << 100.0 << 20.0 << 6;
    // The expected numbers repeat the rule, because a literal would not match the rounding of
    // doubles this large.
    QTest::addRow("xpm 1e300") << QList<double> { 1e300 } << false << std::ceil(1e300 * 1.1 / 100) * 100
                               << std::ceil(std::ceil(1e300 * 1.1 / 100) * 100 / 5) << 6;
    // The tenth is added before rounding: 108.9 goes to 200, while 99 alone would have stopped at
    // 100.
    QTest::addRow("xpm 99 rounds to 200") << QList<double> { 99 } << false << 200.0 << 40.0 << 6;
    QTest::addRow("xpm 7 keeps 100") << QList<double> { 7 } << false << 100.0 << 20.0 << 6;
    QTest::addRow("xpm 4.5") << QList<double> { 4.5 } << false << 100.0 << 20.0 << 6;
}

void TestTrendChartGeometry::axisPlan()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, score);
    QFETCH(double, maxY);
    QFETCH(double, step);
    QFETCH(int, tickCount);

    // The score passes its fixed step of 2. For the other metrics nullopt lets the step follow
    // from the maximum.
    const TrendAxisPlan plan
        = trendYAxis(score ? std::optional<double>(2) : std::nullopt, trendDynamicMaxY(values, score));
    QCOMPARE(plan.maxY, maxY);
    QCOMPARE(plan.step, step);
    QCOMPARE(plan.ticks.size(), tickCount);
    QCOMPARE(plan.ticks.first(), 0.0);
    QVERIFY(std::isfinite(plan.ticks.last()));
    // Compared with a relative tolerance, since at 1e300 five steps need not add up to the maximum
    // bit for bit.
    QVERIFY(qFuzzyCompare(plan.ticks.last(), maxY));
}

void TestTrendChartGeometry::segments_data()
{
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<QList<TrendSegment>>("expected");

    QTest::addRow("none") << QList<bool> {} << QList<TrendSegment> {};
    // The fields are the coached flag, whether it is a connector, and the first and last index,
    // both inclusive. A run of one point has the same index twice.
    QTest::addRow("one point") << QList<bool> { true } << QList<TrendSegment> { { true, false, 0, 0 } };
    QTest::addRow("all coached") << QList<bool> { true, true, true } << QList<TrendSegment> { { true, false, 0, 2 } };
    // A connector per neighbouring pair, styled by the later run, drawn first.
    QTest::addRow("alternating") << QList<bool> { true, false, true, false }
                                 << QList<TrendSegment> { { false, true, 0, 1 }, { true, true, 1, 2 },
                                        { false, true, 2, 3 }, { true, false, 0, 0 }, { false, false, 1, 1 },
                                        { true, false, 2, 2 }, { false, false, 3, 3 } };
    // The runs are 0 to 1, 2 to 4 and 5 alone, so two connectors bridge 1 to 2 and 4 to 5. They
    // share their end points with the runs, which leaves no gap in the line.
    QTest::addRow("stretches") << QList<bool> { false, false, true, true, true, false }
                               << QList<TrendSegment> { { true, true, 1, 2 }, { false, true, 4, 5 },
                                      { false, false, 0, 1 }, { true, false, 2, 4 }, { false, false, 5, 5 } };
}

void TestTrendChartGeometry::segments()
{
    QFETCH(QList<bool>, flags);
    QFETCH(QList<TrendSegment>, expected);
    // The order is compared too, because it is the order of drawing.
    QCOMPARE(trendSegments(flags), expected);
}

void TestTrendChartGeometry::windowFromLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("window");
    // Tells a label that really says 20 from one that cannot be read and falls back to 20.
    QTest::addColumn<bool>("read");

    QTest::addRow("10") << "Last 10 Games" << 10 << true;
    QTest::addRow("20") << "Last 20 Games" << 20 << true;
    QTest::addRow("50") << "Last 50 Games" << 50 << true;
    QTest::addRow("no digits") << "All Games" << 20 << false;
    QTest::addRow("empty") << "" << 20 << false;
    // The digits are collected from the whole label and joined, so 1 and 2 read as 12.
    QTest::addRow("digits joined") << "1 of 2" << 12 << true;
    // A number that overflows counts as unread and is not cut down to some other window.
    QTest::addRow("too long for an int") << "Last 99999999999 Games" << 20 << false;
}

void TestTrendChartGeometry::windowFromLabel()
{
    QFETCH(QString, label);
    QFETCH(int, window);
    QFETCH(bool, read);
    QCOMPARE(trendWindowNumber(label).has_value(), read);
    QCOMPARE(trendWindowFor(label), window);
}

void TestTrendChartGeometry::statusAndValueTexts()
{
    const TrendMatchStatus pending { true, std::nullopt };
    // The first field is the pending flag and the second the result, which may be unknown even
    // when the match is no longer pending.
    const TrendMatchStatus won { false, true };
    const TrendMatchStatus lost { false, false };
    const TrendMatchStatus noResult { false, std::nullopt };
    struct Row
    {
        const char *name;
        bool scoreMissing;
        std::optional<TrendMatchStatus> status;
        QString result;
        QString expected;
    };
    // The rows go from the strongest source to the weakest: a missing score, a pending status, the
    // result in the status, then the result text of the point. That text is compared without
    // regard to case, and whatever is not won, an empty text included, reads as a loss.
    const Row rows[] = {
        { "null score beats every status", true, pending, "won", "Failed" },
        { "null score without status", true, std::nullopt, "won", "Failed" },
        { "pending with a score", false, pending, "won", "Pending" },
        { "status says won over a lost result", false, won, "lost", "Win" },
        { "status says lost over a won result", false, lost, "WON", "Loss" },
        { "status without result falls back", false, noResult, "Won", "Win" },
        { "no status falls back to the result", false, std::nullopt, "won", "Win" },
        { "no status, other result", false, std::nullopt, "lost", "Loss" },
        { "no status, no result", false, std::nullopt, "", "Loss" },
    };
    for (const Row &row : rows)
        QVERIFY2(trendStatusText(row.scoreMissing, row.status, row.result) == row.expected, row.name);

    // The status name is matched without regard to case, as LOSS shows, and Pending gets white.
    QCOMPARE(trendStatusColor("Win"), QColor::fromRgba(0xFF44D37A));
    QCOMPARE(trendStatusColor("LOSS"), QColor::fromRgba(0xFFFF4D4D));
    QCOMPARE(trendStatusColor("Pending"), QColor(Qt::white));

    // A whole number gets one decimal. Other values keep the shortest digits that give the same
    // double back, so 0.1 + 0.2 shows its rounding error, and the exponent form gets no added
    // decimal.
    QCOMPARE(trendValueText(512), "512.0");
    QCOMPARE(trendValueText(6.8), "6.8");
    QCOMPARE(trendValueText(0.1 + 0.2), "0.30000000000000004");
    QCOMPARE(trendValueText(15060.25), "15060.25");
    QCOMPARE(trendValueText(0), "0.0");
    QCOMPARE(trendValueText(1e300), "1e+300");

    // Only finite numbers count. Text is not converted, so the string 12 gives 0 just as null, NaN
    // and infinity do.
    QCOMPARE(trendNumericValue(QVariant(7)), 7.0);
    QCOMPARE(trendNumericValue(QVariant(kNaN)), 0.0);
    QCOMPARE(trendNumericValue(QVariant(std::numeric_limits<double>::infinity())), 0.0);
    QCOMPARE(trendNumericValue(QVariant(QStringLiteral("12"))), 0.0);
    QCOMPARE(trendNumericValue(QVariant::fromValue(nullptr)), 0.0);
    QCOMPARE(trendNumericValue(QVariant()), 0.0);

    // Entries with a missing or empty id are left out, and a numeric id becomes text. The result
    // can therefore be shorter than the list, and its indexes do not match those of the points.
    const QVariantList points { QVariantMap { { "match_id", "7" } }, QVariantMap {}, QVariantMap { { "match_id", 81 } },
        QVariantMap { { "match_id", "" } } };
    QCOMPARE(trendMatchIds(points), (QStringList { "7", "81" }));
}

void TestTrendChartGeometry::windowKeepsTheLastPointsAndSpansTheWholeAxis_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("drawn");

    QTest::addRow("25 in a 20 window") << 25 << 20;
    QTest::addRow("7 in a 20 window") << 7 << 7;
}

void TestTrendChartGeometry::windowKeepsTheLastPointsAndSpansTheWholeAxis()
{
    QFETCH(int, points);
    QFETCH(int, drawn);

    TrendChartInput input;
    input.points = plainPoints(points);
    // The last point stands out, so we can tell which ones were kept.
    input.points.last().value = 10;
    input.window = 20;
    // The score metric is the default, so the axis runs from 0 to 10: the value 5 lies at half
    // height, y 150, and the 10 at the top, y 0.
    const TrendChartGeometry g = trendChartGeometry(input, QSizeF(760, 300));

    QCOMPARE(g.spots.size(), drawn);
    QCOMPARE(g.dots.size(), drawn);
    // x runs to 19 whatever the number of points: 40 px per match.
    QCOMPARE(g.spots.first(), QPointF(0, 150));
    // The kept points are counted again from 0. With 7 points the last is at 6 * 40 = 240, and
    // with 25 the window keeps 20 and the last is at 19 * 40 = 760.
    QCOMPARE(g.spots.last(), QPointF((drawn - 1) * 40.0, 0));
    // Labels, ticks and grid lines follow the window and not the number of points, so a short
    // history leaves the right side of the chart empty.
    QCOMPARE(g.xLabels.size(), 20);
    QCOMPARE(g.xLabels.first(), (TrendTickLabel { "1", 0 }));
    QCOMPARE(g.xLabels.last(), (TrendTickLabel { "20", 760 }));
    QCOMPARE(g.xTicks.size(), 20);
    QCOMPARE(g.gridX.size(), 20);
    QCOMPARE(texts(g.yLabels), (QStringList { "0", "2", "4", "6", "8", "10" }));
    QCOMPARE(g.yLabels.first().position, 300.0);
    QCOMPARE(g.yLabels.last().position, 0.0);
    QCOMPARE(g.gridY.size(), 6);
}

void TestTrendChartGeometry::fiftyGameWindowHalvesLabelsAndThinsLines()
{
    TrendChartInput input;
    input.points = plainPoints(50);
    input.window = 50;
    input.scoreMetric = false;
    // 50 matches have 49 steps, so 980 px gives 20 px per match.
    const TrendChartGeometry g = trendChartGeometry(input, QSizeF(980, 300));

    QCOMPARE(g.stride, 2);
    // The labels are 1 and then the even numbers up to 50, which makes 26.
    QStringList expected { "1" };
    for (int n = 2; n <= 50; n += 2)
        expected.append(QString::number(n));
    QCOMPARE(texts(g.xLabels), expected);
    QCOMPARE(g.xTicks.size(), 26);
    // The grid's filter has no exception for the first line.
    QCOMPARE(g.gridX.size(), 25);
    // The first grid line belongs to match 2, one step of 20 px from the left edge.
    QCOMPARE(g.gridX.first(), 20.0);
    // Lines and dots are thinner than in the window of 20, where they measure 3 and 4 px.
    for (const TrendSeries &series : g.series)
        QCOMPARE(series.width, 2.0);
    for (const TrendDot &dot : g.dots)
        QCOMPARE(dot.radius, 3.0);
    // The factor follows the 20 px between matches. The 26 labels by themselves are 39.2 px apart
    // and would keep the full size.
    QCOMPARE(g.xFontFactor, 0.85);
}

void TestTrendChartGeometry::seriesStylesAndDots()
{
    TrendChartInput input;
    input.points = { { 2, true, false }, { 4, true, true }, { 6, false, false }, { 8, false, true } };
    // With the default window of 20 a match is 10 px wide, and the score axis gives 10 px per
    // unit, so the spots are (0, 80), (10, 60), (20, 40) and (30, 20).
    const TrendChartGeometry g = trendChartGeometry(input, QSizeF(190, 100));

    // One connector, then the coached and the uncoached run.
    QCOMPARE(g.series.size(), 3);
    // Joins the second and third spot and takes its dashes from the uncoached run that follows.
    const TrendSeries &connector = g.series[0];
    QCOMPARE(connector.spots.size(), 2);
    QVERIFY(connector.dashed);
    const TrendSeries &coached = g.series[1];
    QCOMPARE(coached.colour, QColor::fromRgba(0xFF3D8BFF));
    QVERIFY(!coached.dashed);
    QCOMPARE(coached.width, 3.0);
    QCOMPARE(coached.spots, (QList<QPointF> { QPointF(0, 80), QPointF(10, 60) }));
    const TrendSeries &plain = g.series[2];
    QCOMPARE(plain.colour, QColor::fromRgba(0xFF7088A8));
    QVERIFY(plain.dashed);
    // The last element of the path is the end of its last curve, so it must be the last spot.
    QCOMPARE(QPointF(plain.path.elementAt(plain.path.elementCount() - 1)), QPointF(30, 20));

    QCOMPARE(g.dots.size(), 4);
    QCOMPARE(g.dots[0].fill, QColor::fromRgba(0xFF3D8BFF));
    // The glow is the fill colour with an alpha of 0x8C. Uncoached dots have an invalid colour
    // here, which means no glow.
    QCOMPARE(g.dots[0].glow, QColor::fromRgba(0x8C3D8BFF));
    QVERIFY(!g.dots[2].glow.isValid());
    QCOMPARE(g.dots[2].fill, QColor::fromRgba(0xFF7088A8));
    QCOMPARE(g.dots[0].radius, 4.0);
    // The rings come from the points as given, whether coached or not.
    QCOMPARE((QList<bool> { g.dots[0].ring, g.dots[1].ring, g.dots[2].ring, g.dots[3].ring }),
        (QList<bool> { false, true, false, true }));
}

void TestTrendChartGeometry::hostileValuesStayInsideTheBox()
{
    TrendChartInput input;
    input.scoreMetric = false;
    // One point for each bad kind of number: huge, hugely negative, negative zero, NaN and
    // infinite.
    input.points = { { 1e300, true, false }, { -1e300, false, false }, { -0.0, true, false }, { kNaN, false, true },
        { std::numeric_limits<double>::infinity(), true, false } };
    const TrendChartGeometry g = trendChartGeometry(input, QSizeF(400, 200));

    QCOMPARE(g.spots.size(), 5);
    // 1e300 sets the axis to about 1.1e300, so its spot lies near y 18, in the upper half.
    QVERIFY(g.spots[0].y() < 100);
    // A negative value is held at the bottom edge instead of being drawn below the box.
    QCOMPARE(g.spots[1].y(), 200.0);
    for (const QPointF &spot : g.spots) {
        QVERIFY(std::isfinite(spot.x()) && std::isfinite(spot.y()));
        QVERIFY(spot.y() >= 0 && spot.y() <= 200);
    }
    // NaN and infinity plot at 0 and do not raise the axis.
    QCOMPARE(g.spots[3].y(), 200.0);
    QCOMPARE(g.spots[4].y(), 200.0);
    QCOMPARE(g.axis.ticks.size(), 6);
    for (const TrendTickLabel &label : g.yLabels)
        QVERIFY(!label.text.isEmpty());

    // A zero box and a zero window draw nothing and divide by nothing.
    const TrendChartGeometry empty = trendChartGeometry(input, QSizeF(0, 0));
    for (const QPointF &spot : empty.spots)
        QCOMPARE(spot, QPointF(0, 0));
    QVERIFY(empty.frame.isEmpty());
    input.window = 0;
    // With no window there are no places on the x axis, so the points are dropped although the
    // input still has five.
    QVERIFY(trendChartGeometry(input, QSizeF(400, 200)).spots.isEmpty());
}

void TestTrendChartGeometry::labelFontShrinksAsLabelsCrowd_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("factor");

    // 11 labels have 10 gaps, so a tenth of the width is the distance between them. The limits 16
    // and 24 belong to the larger size on each side.
    QTest::addRow("15.9 px apart") << 11 << 159.0 << 0.7;
    QTest::addRow("16 px apart") << 11 << 160.0 << 0.85;
    QTest::addRow("23.9 px apart") << 11 << 239.0 << 0.85;
    QTest::addRow("24 px apart") << 11 << 240.0 << 1.0;
    // One label has no gap to measure. It takes the smallest factor, and the width is not divided
    // by zero.
    QTest::addRow("one label") << 1 << 500.0 << 0.7;
}

void TestTrendChartGeometry::labelFontShrinksAsLabelsCrowd()
{
    QFETCH(int, count);
    QFETCH(qreal, width);
    QFETCH(qreal, factor);
    QCOMPARE(trendXFontFactor(count, width), factor);
}

void TestTrendChartGeometry::frameDashes()
{
    // 20 wide: dashes start at 0, 8, 16 on top and bottom; 10 high: at 0, 8.
    const QList<QLineF> dashes = trendFrameDashes(QSizeF(20, 10));
    QCOMPARE(dashes.size(), 3 * 2 + 2 * 2);
    // A dash is 4 long with a gap of 4. The lines run half a pixel inside the edge, so a pen of 1
    // px stays within the box.
    QVERIFY(dashes.contains(QLineF(16, 0.5, 20, 0.5)));
    // The second dash on the side would end at 12 and is cut at the height of 10, which leaves it
    // 2 long.
    QVERIFY(dashes.contains(QLineF(19.5, 8, 19.5, 10)));
    for (const QLineF &dash : dashes)
        QVERIFY(dash.length() <= 4);
}

void TestTrendChartGeometry::interpolationMovesFromTheLastSpots()
{
    TrendChartInput input;
    // In a box of 200 by 100 with a window of 3 the end spots are (0, 0), (100, 100) and (200,
    // 50).
    input.points = { { 10, true, false }, { 0, true, false }, { 5, true, false } };
    input.window = 3;
    const QSizeF box(200, 100);
    const TrendChartGeometry end = trendChartGeometry(input, box);
    // Has one spot fewer than the chart, as when a match was added since the last drawing.
    const QList<QPointF> from { QPointF(0, 100), QPointF(100, 100) };
    const TrendChartGeometry half = trendChartGeometry(input, box, { from, 0.5 });

    // Halfway from y 100 to y 0. The second spot starts where it ends and so does not move.
    QCOMPARE(half.spots[0], QPointF(0, 50));
    QCOMPARE(half.spots[1], QPointF(100, 100));
    // A point with nothing to move from stands at its place.
    QCOMPARE(half.spots[2], end.spots[2]);
    // The dots have to travel with the line, or they would come off it during the motion.
    QCOMPARE(half.dots[0].centre, half.spots[0]);
    // Progress 0 and 1 must give the start and the end exactly, so that the chart does not jump
    // when a motion begins or stops.
    QCOMPARE(trendChartGeometry(input, box, { from, 0 }).spots[0], from[0]);
    QCOMPARE(trendChartGeometry(input, box, { from, 1 }).spots, end.spots);
}

void TestTrendChartGeometry::smoothPathThroughEveryPoint()
{
    QVERIFY(smoothPath({}, 0.05).isEmpty());
    // A single point leaves only the move to it, without a curve.
    QCOMPARE(smoothPath({ QPointF(3, 4) }, 0.05).elementCount(), 1);

    const QList<QPointF> points { QPointF(0, 0), QPointF(10, 20), QPointF(20, 5), QPointF(30, 30) };
    const QPainterPath path = smoothPath(points, 0.05);
    // One move, then three elements for each of the three curves: two control points and the end.
    // Point i is therefore element 3 * i.
    QCOMPARE(path.elementCount(), 1 + 3 * 3);
    for (int i = 0; i < points.size(); ++i)
        QCOMPARE(QPointF(path.elementAt(i == 0 ? 0 : 3 * i)), points[i]);
    // The tangent at a point runs from its previous to its next neighbour.
    QCOMPARE(QPointF(path.elementAt(2)), QPointF(10, 20) - (QPointF(20, 5) - QPointF(0, 0)) * 0.05);
    // No smoothness draws straight lines: the control points sit on the ends.
    const QPainterPath straight = smoothPath(points, 0);
    QCOMPARE(QPointF(straight.elementAt(1)), points[0]);
    QCOMPARE(QPointF(straight.elementAt(2)), points[1]);
}

void TestTrendChartGeometry::smoothPathWithoutOvershoot()
{
    // At the plateau's first point the tangent leans upward: the curve would
    // rise past 10 between the two equal points.
    const QList<QPointF> points { QPointF(0, 0), QPointF(10, 10), QPointF(20, 10), QPointF(30, 0) };
    const QPainterPath loose = smoothPath(points, 0.25);
    // Element 4 is the first control point after the second point. The neighbours differ by (20,
    // 10), a quarter of that is (5, 2.5), so it lies at y 12.5.
    QVERIFY(loose.elementAt(4).y > 10);
    // The third argument keeps the control points within the heights of their own segment. On the
    // plateau both bounds are 10, so that piece becomes level.
    const QPainterPath kept = smoothPath(points, 0.25, true);
    for (int segment = 0; segment < 3; ++segment) {
        const qreal low = std::min(points[segment].y(), points[segment + 1].y());
        const qreal high = std::max(points[segment].y(), points[segment + 1].y());
        for (int c = 1; c <= 2; ++c) {
            const qreal y = kept.elementAt(3 * segment + c).y;
            QVERIFY2(y >= low && y <= high, qPrintable(QStringLiteral("segment %1").arg(segment)));
        }
    }
    // A cubic curve stays within the hull of its end and control points, so bounded control points
    // bound the drawn curve as well.
    QVERIFY(kept.boundingRect().top() >= 0 && kept.boundingRect().bottom() <= 10);
}

// Colours and painter paths work as plain values without a GUI application, since nothing is
// painted here.
QTEST_GUILESS_MAIN(TestTrendChartGeometry)
#include "tst_trend_chart_geometry.moc"
