// The debrief's benchmark bars and economy sparklines without QML: what each
// bar says and how far it fills, which sample the pointer is on and where
// its tooltip goes, where the chart puts its points (each series over the
// full width by its own count, gaps bridged, hostile values kept inside the
// chart), how the benchmark dash runs on across contours, and when the view
// models rebuild.

#include "presentation/screens/pga_detail/debrief_hero/pga_debrief_bench_models.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_bars.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_dash.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

// Drives the benchmark bars, sparkline geometry, dash walker and view models with small
// hand-computed inputs. The helpers below build a row, a series or a path. Five tests are
// table-driven, with a _data method feeding the method of the same name, and the others call the
// static functions directly. The last test is the one that goes through live model objects and
// counts their signals. Each test builds its own input, so order does not matter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Spans = std::vector<PgaV3DashSpan>;
using Bench = std::vector<std::optional<double>>;

// Uses the key as the label too, and takes the tone from PgaV3Format so that it fits the two
// numbers and the key's direction. The key must be Latin-1.
PgaV3SessionRow row(const char *key, double raw, double benchmark)
{
    const QString k = QString::fromLatin1(key);
    return PgaV3SessionRow { k, k, raw, benchmark, PgaV3Format::tone(raw, benchmark, PgaV3Format::higherIsBetter(k)) };
}

// Keeps order and duplicates, so one list comparison checks selection, order and removal of
// repeats together.
QStringList keysOf(const std::vector<PgaV3SessionRow> &rows)
{
    QStringList keys;
    for (const PgaV3SessionRow &r : rows)
        keys << r.key;
    return keys;
}

PgaV3SparklineSeries series(std::vector<double> values, Bench benchmark)
{
    return PgaV3SparklineSeries { std::move(values), std::move(benchmark) };
}

// The values start at 0 and rise evenly, so the last is the largest: ramp(40) ends at 39 * 100 =
// 3900. The highest point of the chart is then also its right end.
std::vector<double> ramp(int n, double step = 100)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(step * i);
    return v;
}

// Builds the path with the production polyline, so a fault there shows up in the dash tests as
// well.
QPainterPath line(std::initializer_list<QPointF> points)
{
    return PgaV3BenchmarkDash::polyline(std::vector<QPointF>(points));
}

} // namespace

// Has to stand at global scope, outside any namespace, because the macro specialises a Qt
// template. It lets the expected spans be a test column.
Q_DECLARE_METATYPE(Spans)

class TestPgaV3Benchmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The track covers twice the benchmark, which puts the benchmark at the centre: fill = you /
    // (2 * bench), held between 0 and 1. Where lower is better the ratio is turned over, so a
    // longer bar means a better result for either kind of stat.
    void barTextsAndFill_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("you");
        QTest::addColumn<double>("bench");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("delta");
        QTest::addColumn<double>("fill");

        QTest::addRow("grouped whole numbers") << "net_worth" << 12345.0 << 11000.0 << "12,345"
                                               << "vs 11,000"
                                               << "+1,345" << 12345.0 / 22000;
        QTest::addRow("a percentage has one decimal") << "kill_participation" << 65.24 << 58.0 << "65.2%"
                                                      << "vs 58.0%"
                                                      << "+7.2%" << 65.24 / 116;
        // The delta is the plain difference in points, 57.6 - 58.0, not a relative change.
        QTest::addRow("a small negative percentage") << "kill_participation" << 57.6 << 58.0 << "57.6%"
                                                     << "vs 58.0%"
                                                     << "-0.4%" << 57.6 / 116;
        QTest::addRow("equal to the benchmark ends at the centre") << "kill_participation" << 58.0 << 58.0 << "58.0%"
                                                                   << "vs 58.0%"
                                                                   << "0%" << 0.5;
        // Net worth is shown without decimals, so the difference is judged at two: 0.004 rounds to
        // 0.00 and is written as a bare 0, not "+0". The fill still uses the unrounded value.
        QTest::addRow("zero at two more decimals has no sign") << "net_worth" << 11000.004 << 11000.0 << "11,000"
                                                               << "vs 11,000"
                                                               << "0" << 11000.004 / 22000;
        QTest::addRow("twice the benchmark fills the track") << "last_hits" << 300.0 << 150.0 << "300"
                                                             << "vs 150"
                                                             << "+150" << 1.0;
        // Lower is better here: 30 / 20 / 2 = 0.75. The delta keeps its arithmetic sign, so a good
        // result still reads -10.0%.
        QTest::addRow("death participation below its benchmark fills more than half")
            << "death_participation" << 20.0 << 30.0 << "20.0%"
            << "vs 30.0%"
            << "-10.0%" << 0.75;
        // Zero would be the divisor in the turned-over ratio. The expected result is the best one,
        // a full track.
        QTest::addRow("no death participation fills the track") << "death_participation" << 0.0 << 30.0 << "0.0%"
                                                                << "vs 30.0%"
                                                                << "-30.0%" << 1.0;
        // With no benchmark there is nothing to divide by, so the fill is 0 although the value and
        // its delta are still written out.
        QTest::addRow("no benchmark leaves the track empty") << "net_worth" << 5000.0 << 0.0 << "5,000"
                                                             << "vs 0"
                                                             << "+5,000" << 0.0;
        // The number is replaced by a dash but the percent sign stays, and the fill must be 0 and
        // not NaN.
        QTest::addRow("a NaN difference") << "kill_participation" << kNaN << 58.0 << "\u2014%"
                                          << "vs 58.0%"
                                          << "\u2014%" << 0.0;
        // The long digit strings come from fmtNum itself, so this row checks the plus sign, the
        // caption and the full track, not the digits.
        QTest::addRow("a value past any integer")
            << "xpm" << 1e300 << 500.0 << PgaV3Format::fmtNum(1e300, 0, true) << "vs 500"
            << u'+' + PgaV3Format::fmtNum(1e300 - 500, 0, true) << 1.0;
    }

    // The data row names the expected column for each text, and QTEST fetches and compares it.
    void barTextsAndFill()
    {
        QFETCH(QString, key);
        QFETCH(double, you);
        QFETCH(double, bench);
        const PgaV3BenchmarkBarView bar = PgaV3BenchmarkBars::barFor(row(key.toLatin1().constData(), you, bench));
        QTEST(bar.valueText, "value");
        QTEST(bar.benchCaption, "caption");
        QTEST(bar.deltaText, "delta");
        QFETCH(double, fill);
        // The tolerance is absolute because some rows expect 0, where a relative comparison would
        // accept nothing but an exact 0.
        QVERIFY2(std::abs(bar.fill - fill) < 1e-12, qPrintable(QString::number(bar.fill)));
        // The tooltip is four lines in a fixed order. It repeats the texts of the bar, so the two
        // cannot disagree. The first line is the upper-cased key, since row() uses the key as the
        // label.
        QCOMPARE(bar.tooltip.split(u'\n'),
            QStringList({ key.toUpper(), "You: " + bar.valueText,
                "Benchmark: " + PgaV3BenchmarkBars::_fmt(bench, bar.isPercent),
                QString::fromUtf8("Δ: ") + bar.deltaText }));
    }

    void barsRunInTheirFixedOrderAndCloseUp()
    {
        // Shuffled, with a second net worth row, an unrelated stat and no
        // XPM: four bars, the first row of each key.
        const std::vector<PgaV3SessionRow> rows { row("last_hits", 1, 1), row("kills", 9, 9),
            row("death_participation", 1, 1), row("net_worth", 1, 1), row("net_worth", 2, 2),
            row("kill_participation", 1, 1) };
        // The order comes from the bar list, not from the input. The missing XPM leaves no empty
        // place, and the unrelated kills row is dropped.
        const auto bars = PgaV3BenchmarkBars::_benchBars(rows);
        QCOMPARE(keysOf(bars), QStringList({ "net_worth", "kill_participation", "death_participation", "last_hits" }));
        // The two net worth rows hold 1 and 2, so this shows which of them survived.
        QCOMPARE(bars.front().raw, 1.0);
        // Straight from a document: all five of the eleven stats.
        QCOMPARE(keysOf(PgaV3BenchmarkBars::_benchBars(PgaV3DataAdapter::sessionRows(SessionScreen {}))),
            QStringList({ "net_worth", "xpm", "kill_participation", "death_participation", "last_hits" }));
    }

    void scoreAndItsExplanation()
    {
        PGADetailsModel d;
        d.hero_specific_info.quorvalis_score = 7.256;
        // An explanation of nothing but whitespace must count as none, so that no blank text is
        // shown.
        d.ai_phase_analysis.score_logic = QStringLiteral("  \n ");
        PgaV3BenchmarkPanelView panel = PgaV3BenchmarkBars::panelFor(d);
        QCOMPARE(panel.scoreText, QStringLiteral("7.26"));
        QCOMPARE(panel.scoreLogic, QString());
        // The bars are there even though the document holds no stats beyond its defaults.
        QCOMPARE(panel.bars.size(), std::size_t(5));
        d.ai_phase_analysis.score_logic = QStringLiteral("  Farm and fights.\n");
        QCOMPARE(PgaV3BenchmarkBars::panelFor(d).scoreLogic, QStringLiteral("Farm and fights."));
        QCOMPARE(PgaV3BenchmarkBars::scoreText(0), QStringLiteral("0.00"));
        // A score that is not a number is written as zero, unlike the bars, which show a dash.
        QCOMPARE(PgaV3BenchmarkBars::scoreText(kNaN), QStringLiteral("0.00"));
        // An exact half rounds away from zero; 2.005 is just below one.
        QCOMPARE(PgaV3BenchmarkBars::scoreText(2.125), QStringLiteral("2.13"));
        QCOMPARE(PgaV3BenchmarkBars::scoreText(2.005), QStringLiteral("2.00"));
    }

    // The delta is the relative distance from the last present benchmark value: (15432 - 14000) /
    // 14000 = 10.2 percent. The tone turns up or down only beyond 2 percent, and both edges belong
    // to flat.
    void sparklineDeltaAndTone_data()
    {
        QTest::addColumn<double>("last");
        QTest::addColumn<Bench>("benchmark");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("delta");
        QTest::addColumn<int>("tone");

        QTest::addRow("ahead") << 15432.0 << Bench { 14000.0 } << "15.4k"
                               << "+10.2%" << int(PgaV3Tone::up);
        QTest::addRow("+1.4 per cent is flat") << 14200.0 << Bench { 14000.0 } << "14.2k"
                                               << "+1.4%" << int(PgaV3Tone::flat);
        // 280 / 14000 is exactly 0.02, the edge itself. A comparison that includes the edge in
        // "up" would fail here.
        QTest::addRow("exactly +2 per cent is flat") << 14280.0 << Bench { 14000.0 } << "14.3k"
                                                     << "+2.0%" << int(PgaV3Tone::flat);
        QTest::addRow("exactly -2 per cent is flat") << 13720.0 << Bench { 14000.0 } << "13.7k"
                                                     << "-2.0%" << int(PgaV3Tone::flat);
        QTest::addRow("behind") << 700.0 << Bench { 1000.0 } << "700"
                                << "-30.0%" << int(PgaV3Tone::down);
        // The first value is 1, so a search that picked it instead of the last present one would
        // give an enormous delta.
        QTest::addRow("the last present value, not the null tail")
            << 15432.0 << Bench { 1.0, 14000.0, std::nullopt, std::nullopt } << "15.4k"
            << "+10.2%" << int(PgaV3Tone::up);
        // Without any present value there is no comparison, and the delta is a neutral 0% and not
        // a gain over nothing.
        QTest::addRow("no benchmark at all") << 500.0 << Bench { std::nullopt, std::nullopt } << "500"
                                             << "0%" << int(PgaV3Tone::flat);
        // A benchmark of 0 cannot be a divisor, so it is treated like a missing one.
        QTest::addRow("a last benchmark of 0") << 500.0 << Bench { 0.0 } << "500"
                                               << "0%" << int(PgaV3Tone::flat);
        // Both inputs are unusable: the infinite sample becomes 0, and the NaN benchmark becomes 0
        // and then counts as none.
        QTest::addRow("non-finite counts as 0") << kInf << Bench { kNaN } << "0"
                                                << "0%" << int(PgaV3Tone::flat);
    }

    void sparklineDeltaAndTone()
    {
        QFETCH(double, last);
        QFETCH(Bench, benchmark);
        // The leading 10 makes sure that the text comes from the last sample and not from the
        // first.
        const PgaV3SparklineSummary s = PgaV3Sparkline::summary(series({ 10, last }, benchmark));
        QTEST(s.valueText, "value");
        QTEST(s.deltaText, "delta");
        QTEST(int(s.tone), "tone");
    }

    // The index is the rounded x / width * (count - 1), held inside the series: 120 / 390 * 39 =
    // 12. The tooltip is centred on the pointer and kept inside the chart, which these numbers
    // show as x - 48 between 0 and width - 96.
    void hoverIndexTimeAndTooltip_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("time");
        QTest::addColumn<qreal>("tooltipLeft");

        QTest::addRow("left edge") << 0.0 << 390.0 << 40 << 0 << "0" << 0.0;
        // 20 - 48 would be -28, so the tooltip stops at the left edge while the index still moves
        // on to 2.
        QTest::addRow("near the left edge starts at 0") << 20.0 << 390.0 << 40 << 2 << "2" << 0.0;
        QTest::addRow("index 12") << 120.0 << 390.0 << 40 << 12 << "12" << 72.0;
        // 389 / 390 * 39 = 38.9 rounds to the last index, whose time is the match duration and not
        // the bare number 39.
        QTest::addRow("right end is the duration") << 389.0 << 390.0 << 40 << 39 << "43:00" << 294.0;
        QTest::addRow("past the right end") << 500.0 << 390.0 << 40 << 39 << "43:00" << 294.0;
        QTest::addRow("before the left end") << -50.0 << 390.0 << 40 << 0 << "0" << 0.0;
        // 25 / 100 * 2 = 0.5, exactly between two samples.
        QTest::addRow("a half goes up") << 25.0 << 100.0 << 3 << 1 << "1" << 0.0;
        // The only sample is both first and last, and the rule for the last one wins, so its time
        // is the duration wherever the pointer is.
        QTest::addRow("one sample is always the end") << 70.0 << 390.0 << 1 << 0 << "43:00" << 22.0;
        QTest::addRow("a NaN pointer") << kNaN << 390.0 << 40 << 0 << "0" << 0.0;
    }

    void hoverIndexTimeAndTooltip()
    {
        QFETCH(qreal, x);
        QFETCH(qreal, width);
        QFETCH(int, count);
        const int index = PgaV3Sparkline::hoverIndex(x, width, count);
        QTEST(index, "index");
        QTEST(PgaV3Sparkline::_timeForIndex(index, count, QStringLiteral("43:00")), "time");
        // The card clamps the pointer to the chart before placing the tip.
        QTEST(PgaV3Sparkline::tooltipLeft(std::isfinite(x) ? std::clamp(x, 0.0, width) : 0, width), "tooltipLeft");
        // With no samples there is no index, whatever the pointer does. Callers must expect -1.
        QCOMPARE(PgaV3Sparkline::hoverIndex(x, width, 0), -1);
    }

    // x depends on a value's place within its own series, and y on one scale shared by both
    // series, with 0 at the bottom and the maximum at the top. A hover index of -1 means that no
    // dot is wanted.
    void eachSeriesSpansTheWidthByItsOwnCount()
    {
        const QSizeF box(390, 80);
        // 40 samples against 21 benchmark values: both end at the right edge.
        Bench full;
        for (int i = 0; i < 21; ++i)
            full.push_back(50.0 * i);
        PgaV3SparklineGeometry g = PgaV3Sparkline::geometry(series(ramp(40), full), box, -1);
        QCOMPARE(g.max, 3900.0);
        QCOMPARE(g.player.back(), QPointF(390, 0));
        QCOMPARE(g.benchmark.size(), std::size_t(21));
        QCOMPARE(g.benchmark.back().x(), 390.0);
        // Index 10 of 0 to 20 is halfway, at 195. Using the player's 39 steps would put it at 100.
        QCOMPARE(g.benchmark[10].x(), 195.0);

        // A null tail after index 20 of 40: the line ends just past the
        // middle, at index 20's place.
        Bench tail(40, std::nullopt);
        for (int i = 0; i <= 20; ++i)
            tail[size_t(i)] = 100.0 * i;
        g = PgaV3Sparkline::geometry(series(ramp(40), tail), box, 30);
        QCOMPARE(g.benchmark.size(), std::size_t(21));
        // 20 / 39 * 390 = 200. Nulls are left out of the points but still count for the positions;
        // otherwise the short line would be stretched to the right edge.
        QCOMPARE(g.benchmark.back().x(), 20.0 / 39 * 390);
        // Hovered past the tail: the player's dot, no benchmark dot.
        QCOMPARE(g.hoverPlayer, std::optional<QPointF>(g.player[30]));
        QCOMPARE(g.hoverBenchmark, std::nullopt);
        g = PgaV3Sparkline::geometry(series(ramp(40), tail), box, 20);
        // Index 20 is the last one with a benchmark value, so here the second dot appears and sits
        // on the end of the line.
        QCOMPARE(g.hoverBenchmark, std::optional<QPointF>(g.benchmark.back()));
    }

    void aGapIsBridgedByOneSegment()
    {
        // The player's samples are all 0, so the scale comes from the benchmark: 100 is at the top
        // and 50 at half height, y = 40. Five places over 400 px are 100 px apart, which puts
        // indexes 0, 3 and 4 at 0, 300 and 400.
        const PgaV3SparklineGeometry g = PgaV3Sparkline::geometry(
            series({ 0, 0, 0, 0, 0 }, { 100.0, std::nullopt, std::nullopt, 100.0, 50.0 }), QSizeF(400, 80), -1);
        QCOMPARE(g.benchmark, std::vector<QPointF>({ QPointF(0, 0), QPointF(300, 0), QPointF(400, 40) }));
        const QPainterPath path = PgaV3BenchmarkDash::polyline(g.benchmark);
        // One move and two lines. A path that broke at the gap would have a second move and a
        // second subpath.
        QCOMPARE(path.elementCount(), 3);
        QCOMPARE(path.toSubpathPolygons().size(), 1);
        // One point is no line; none neither.
        QVERIFY(PgaV3BenchmarkDash::polyline({ QPointF(1, 1) }).isEmpty());
        QVERIFY(PgaV3BenchmarkDash::polyline({}).isEmpty());
    }

    void scaleFillAndHostileValues()
    {
        const QSizeF box(200, 80);
        // Nothing above 1 keeps the scale at 1.
        PgaV3SparklineGeometry g = PgaV3Sparkline::geometry(series({ 0.5, 1 }, { 0.25 }), box, -1);
        // The lower limit of 1 for the scale also keeps a series of zeros from being divided by
        // zero.
        QCOMPARE(g.max, 1.0);
        QCOMPARE(g.player, std::vector<QPointF>({ QPointF(0, 40), QPointF(200, 0) }));
        // One sample: no line, the fill a triangle down to both corners.
        g = PgaV3Sparkline::geometry(series({ 40 }, {}), box, 0);
        QCOMPARE(g.player, std::vector<QPointF>({ QPointF(0, 0) }));
        // The lone sample is the maximum and lies in the top left corner, so the fill runs from
        // there to the bottom right, the bottom left and back.
        QCOMPARE(g.fill.toFillPolygon(), QPolygonF({ QPointF(0, 0), QPointF(200, 80), QPointF(0, 80), QPointF(0, 0) }));
        QCOMPARE(g.hoverPlayer, std::optional<QPointF>(QPointF(0, 0)));
        // NaN and infinity count as 0, below zero stays on the bottom edge,
        // a huge value takes the scale and nothing leaves the box.
        g = PgaV3Sparkline::geometry(series({ kNaN, kInf, -500, 1e300 }, { -kInf, 1e300 }), box, 99);
        // The scale is 1e300, so the last sample reaches the top and the others lie on the bottom
        // edge at y = 80. Unlimited, -500 would fall below the box.
        QCOMPARE(g.player,
            std::vector<QPointF>({ QPointF(0, 80), QPointF(200.0 / 3, 80), QPointF(400.0 / 3, 80), QPointF(200, 0) }));
        QCOMPARE(g.benchmark, std::vector<QPointF>({ QPointF(0, 80), QPointF(200, 0) }));
        // Hover index 99 lies past the four samples and gives no dot, not a read beyond the end.
        QCOMPARE(g.hoverPlayer, std::nullopt);
        // 100,000 samples zigzagging over the full height are drawn as the
        // same picture from a few points per pixel column.
        std::vector<double> zigzag(100000);
        for (size_t i = 0; i < zigzag.size(); ++i)
            zigzag[i] = i % 2 ? 1000 : 0;
        // The last index is odd, so its value is 1000 and its point is the top right corner, which
        // the last checks rely on.
        g = PgaV3Sparkline::geometry(series(zigzag, Bench(zigzag.begin(), zigzag.end())), box, 99999);
        // The player's points stay complete so that the hover index can address them, and only the
        // path is thinned. For the benchmark the point list itself is thinned.
        QCOMPARE(g.player.size(), zigzag.size());
        QVERIFY(g.playerPath.elementCount() <= 4 * 400);
        QVERIFY(g.benchmark.size() <= 4 * 400);
        // Thinning must keep the extremes of each stretch; picking every n-th sample could keep
        // only the zeros and lose the full height.
        QCOMPARE(g.playerPath.boundingRect(), QRectF(0, 0, 200, 80));
        QCOMPARE(g.playerPath.elementAt(g.playerPath.elementCount() - 1), g.player.back());
        QCOMPARE(g.hoverPlayer, std::optional<QPointF>(QPointF(200, 0)));
        // An empty series draws nothing.
        QVERIFY(PgaV3Sparkline::geometry(series({}, { 1.0 }), box, 0).player.empty());
    }

    // A dash is 4 px and a gap is 4 px, so the period is 8. Each span holds the contour's index
    // and the start and end as distances along that contour, not as coordinates.
    void dashWalksAcrossContours_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<Spans>("spans");

        QTest::addRow("20 px straight") << line({ { 0, 0 }, { 20, 0 } })
                                        << Spans { { 0, 0, 4 }, { 0, 8, 12 }, { 0, 16, 20 } };
        QTest::addRow("the legend's 14 px") << line({ { 0, 1 }, { 14, 1 } }) << Spans { { 0, 0, 4 }, { 0, 8, 12 } };
        // The distance is measured round the corner: 6 + 10 = 16. A third dash would start at 16,
        // just where the contour ends, so there is none.
        QTest::addRow("round a corner") << line({ { 0, 0 }, { 6, 0 }, { 6, 10 } })
                                        << Spans { { 0, 0, 4 }, { 0, 8, 12 } };
        QPainterPath two = line({ { 0, 0 }, { 6, 0 } });
        two.addPath(line({ { 0, 10 }, { 10, 10 } }));
        // The second contour starts 6 px into the period: 2 px of gap first.
        QTest::addRow("the phase runs on into the next contour") << two << Spans { { 0, 0, 4 }, { 1, 2, 6 } };
        QPainterPath exact = line({ { 0, 0 }, { 8, 0 } });
        exact.addPath(line({ { 0, 5 }, { 3, 5 } }));
        // The first contour uses up a whole period of 8 px, so the next one starts with a fresh
        // dash, which is cut to the 3 px available.
        QTest::addRow("a contour ending on the period") << exact << Spans { { 0, 0, 4 }, { 1, 0, 3 } };
        QTest::addRow("nothing") << QPainterPath() << Spans {};
    }

    void dashWalksAcrossContours()
    {
        QFETCH(QPainterPath, path);
        QFETCH(Spans, spans);
        const Spans got = PgaV3BenchmarkDash::spans(path);
        // The sizes must match before the loop, which reads both lists by the same index.
        QCOMPARE(got.size(), spans.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].contour, spans[i].contour);
            QVERIFY2(std::abs(got[i].start - spans[i].start) < 1e-9 && std::abs(got[i].end - spans[i].end) < 1e-9,
                qPrintable(QStringLiteral("%1: %2-%3").arg(i).arg(got[i].start).arg(got[i].end)));
        }
    }

    void dashPathCutsThePiecesOutOfTheContour()
    {
        const QPainterPath dashed = PgaV3BenchmarkDash::dashPath(line({ { 0, 0 }, { 6, 0 }, { 6, 10 } }));
        // The second dash covers 8 to 12 along the path. The corner is at 6, so it runs from 2 to
        // 6 px down the vertical side.
        QCOMPARE(dashed.toSubpathPolygons(),
            QList<QPolygonF>(
                { QPolygonF({ QPointF(0, 0), QPointF(4, 0) }), QPolygonF({ QPointF(6, 2), QPointF(6, 6) }) }));
        // A dash that turns the corner keeps the corner.
        const QPainterPath turning = PgaV3BenchmarkDash::dashPath(line({ { 0, 0 }, { 2, 0 }, { 2, 10 } }));
        // The first dash is 4 px long: 2 px to the corner and 2 px beyond it. Joining only its end
        // points would cut across the corner.
        QCOMPARE(turning.toSubpathPolygons().front(), QPolygonF({ QPointF(0, 0), QPointF(2, 0), QPointF(2, 2) }));
        // A wild contour stops at the cap instead of making millions.
        const QPainterPath wild = line({ { 0, 0 }, { 1e9, 0 } });
        // At 8 px a period, this line would need 125 million dashes.
        QCOMPARE(PgaV3BenchmarkDash::spans(wild).size(), std::size_t(PgaV3BenchmarkDash::kMaxSpans));
        const QPen pen = PgaV3BenchmarkDash::paint();
        QCOMPARE(pen.widthF(), 1.5);
        // A flat cap ends exactly at the span. A square or round cap would lengthen every dash and
        // eat into the gaps.
        QCOMPARE(pen.capStyle(), Qt::FlatCap);
        QCOMPARE(pen.color(), QColor::fromRgba(0xFF7088A8));
    }

    void paintsAtOnScreenPixels_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("pixels");

        QTest::addRow("unzoomed") << QSizeF(150, 80) << 1.0 << QSize(150, 80);
        // 150.5 * 1.25 = 188.125 is rounded up to 189 so that the last partial pixel is still
        // covered; 80 * 1.25 is exactly 100.
        QTest::addRow("zoomed to 125 per cent, rounded up") << QSizeF(150.5, 80) << 1.25 << QSize(189, 100);
        QTest::addRow("no size is one pixel") << QSizeF(0, 0) << 2.0 << QSize(1, 1);
        QTest::addRow("an unusable scale counts as 1") << QSizeF(150, 80) << qreal(kNaN) << QSize(150, 80);
        // A huge but finite width stops at 16384, while the infinite height falls back to a single
        // pixel. The bound keeps the pixel buffer from growing with the input.
        QTest::addRow("a hostile size stays bounded") << QSizeF(1e300, kInf) << 1e300 << QSize(16384, 1);
    }

    void paintsAtOnScreenPixels()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, scale);
        QTEST(PgaV3OnScreenPainted::onScreenSize(size, scale), "pixels");
    }

    // A card is made only for a series that has samples, so cards move up when one is missing and
    // an index is no fixed stat. Each card carries its own summary, series and labels.
    void economyCardsInTheirOrder()
    {
        PGADetailsModel d;
        d.general_match_info.duration_display = QStringLiteral("34:12");
        d.graph_info.net_worth = { 100, 15432 };
        d.graph_info.benchmark_net_worth = { 90, 14000, std::nullopt };
        d.graph_info.gold = { 5, 6 };
        std::vector<PgaDebriefEconomyCard> cards = PgaDebriefEconomyModel::cardsOf(d, QString());
        // No experience series: no experience card.
        QCOMPARE(cards.size(), std::size_t(2));
        QCOMPARE(cards[0].label, QStringLiteral("NET WORTH"));
        QCOMPARE(cards[0].summary.deltaText, QStringLiteral("+10.2%"));
        // The card keeps the null tail, which the geometry needs to place the points. The summary
        // skips it and compares 15432 with 14000.
        QCOMPARE(cards[0].data.series->benchmark, Bench({ 90.0, 14000.0, std::nullopt }));
        QCOMPARE(cards[0].benchLabel, QStringLiteral("BENCHMARK"));
        QCOMPARE(cards[0].durationLabel, QStringLiteral("34:12"));
        QCOMPARE(cards[1].label, QStringLiteral("TOTAL GOLD"));
        // Gold has samples but no benchmark series, so its card still appears, with a neutral
        // delta.
        QCOMPARE(cards[1].summary.deltaText, QStringLiteral("0%"));
        QCOMPARE(PgaDebriefEconomyModel::cardsOf(d, QStringLiteral("Legend"))[1].benchLabel, QStringLiteral("Legend"));
    }

    void viewModelsRebuildOnAnotherDocumentOnly()
    {
        auto first = std::make_shared<PGADetailsModel>();
        first->hero_specific_info.quorvalis_score = 6.5;
        first->graph_info.xp = { 1, 2, 3 };
        // A copy with the same contents at another address. The models go by which document is
        // held, not by what is in it.
        auto equal = std::make_shared<PGADetailsModel>(*first);

        PgaDebriefHeroRightModel right;
        QSignalSpy rightSpy(&right, &PgaDebriefHeroRightModel::viewChanged);
        right.setDocument(PgaV3Document { first });
        // Setting the same document again must not emit, or everything bound to the view would be
        // rebuilt for nothing.
        right.setDocument(PgaV3Document { first });
        QCOMPARE(rightSpy.count(), 1);
        QCOMPARE(right.scoreText(), QStringLiteral("6.50"));
        QCOMPARE(right.bars().size(), 5);
        // An equal document held anew is another answer.
        right.setDocument(PgaV3Document { equal });
        QCOMPARE(rightSpy.count(), 2);

        PgaDebriefEconomyModel economy;
        QSignalSpy cardsSpy(&economy, &PgaDebriefEconomyModel::cardsChanged);
        economy.setDocument(PgaV3Document { first });
        economy.setDocument(PgaV3Document { first });
        // The label is already empty at the start, so this is no change and the count stays at 1.
        economy.setBenchLabel(QString());
        QCOMPARE(cardsSpy.count(), 1);
        // Takes a copy of the card's series data before the model is changed, for the last check.
        const QVariant series = economy.cards().at(0).toMap().value(QStringLiteral("series"));
        economy.setBenchLabel(QStringLiteral("Ancient"));
        QCOMPARE(cardsSpy.count(), 2);
        QCOMPARE(
            economy.cards().at(0).toMap().value(QStringLiteral("benchLabel")).toString(), QStringLiteral("Ancient"));
        // An empty document clears the cards; the old ones must not stay on show.
        economy.setDocument(PgaV3Document {});
        QCOMPARE(economy.cards().size(), 0);
        // The copy taken earlier still holds its series after the model has rebuilt and then
        // dropped its cards, so data already handed out does not depend on the model's current
        // list.
        QVERIFY(series.value<PgaV3SparklineData>().series);
    }
};

// Creates a core application but no GUI one. Paths, pens and colours work without a window system,
// so the test also runs where there is no display.
QTEST_GUILESS_MAIN(TestPgaV3Benchmark)
#include "tst_pga_v3_benchmark.moc"
