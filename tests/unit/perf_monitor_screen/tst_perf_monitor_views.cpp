// What the monitor screen draws of a snapshot, as plain values: the tiles'
// and tables' texts and tones, the subprocesses card's order and rows, the
// coach's last hour and the sparkline's scale and geometry.

#include "perf_snapshot_fixture.h"
#include "presentation/screens/performance_monitor/perf_sparkline.h"
#include "presentation/screens/performance_monitor/perf_subprocesses.h"
#include "presentation/screens/performance_monitor/perf_view_texts.h"

#include <QTest>

using namespace quorvalis;

// Registers the enum with Qt's meta-type system, through which addColumn and QFETCH store and
// fetch the tone columns.
Q_DECLARE_METATYPE(MonitorTone)

namespace {

// Only the fields set here are chosen; the rest keep their defaults. Either figure may be absent,
// so that the CPU and memory series can be tested apart.
ProcessSample coachAt(qint64 tMs, std::optional<double> cpu, std::optional<double> rss, bool live,
    const QString &name = QStringLiteral("Quorvalis Coach"))
{
    ProcessSample s;
    s.tMs = tMs;
    s.name = name;
    s.cpuPct = cpu;
    s.rssMb = rss;
    s.coachLive = live;
    return s;
}

// Finds a tile by its label, so the tests do not depend on the order of the tiles. An unknown
// label gives a default tile with no tone, which could pass for a valid result; the caller
// therefore compares the label as well.
PerfStatTileView tile(const PerfSnapshot &s, const QString &label)
{
    for (const PerfStatTileView &t : perfStatTiles(s, std::nullopt))
        if (t.label == label)
            return t;
    return {};
}

} // namespace

// The functions under test take values and return values, so these tests need no monitor, clock or
// event loop. Many rows sit on a threshold or just beside it, to pin down whether the limit itself
// counts.
class TestPerfMonitorViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coachTrendMergesInstantsAndKeepsTheLastHour();
    void coachTrendOfNoCoachIsEmpty();
    void sparkScale_data();
    void sparkScale();
    void sparkGeometryDotsBandsAndReference();
    void sparkGeometryNeedsTwoValuesAndAnArea();
    void sparkLabelsAreTheSeriesExtremes();
    void processesCoachFirstThenByPeakMemory();
    void processRowTones();
    void tileTones_data();
    void tileTones();
    void coachTile_data();
    void coachTile();
    void tableRowsOfTheFixture();
    void eventsAreTheFiftyNewestWithTheirKindsMarked();
};

void TestPerfMonitorViews::coachTrendMergesInstantsAndKeepsTheLastHour()
{
    // The newest coach sample. The hour is measured back from it, not from the wall clock.
    const qint64 t0 = 10'000'000;
    const CoachTrend trend = CoachTrend::from({
        coachAt(t0 - 3'600'001, 99, 9999, false), // older than the hour before the newest
        coachAt(t0 - 3'600'000, 1, 100, false), // exactly one hour: kept
        coachAt(t0 - 5000, 10, 400, false), coachAt(t0 - 5000, 5, 300, true, QStringLiteral("quorvalis coach helper")),
        coachAt(t0 - 2500, 50, 50, true, QStringLiteral("steamwebhelper")), // not a coach
        coachAt(t0, 2, std::nullopt, false), // CPU only
        coachAt(t0 - 1000, std::nullopt, 350, true), // out of order, RSS only
    });
    // The two samples at t0 - 5000 become one point: 10 + 5 = 15 % CPU and 400 + 300 = 700 MB.
    // Names match in any letter case, so the lower-case helper counts as a coach.
    QCOMPARE(trend.cpu, QList<double>({ 1, 15, 2 }));
    // A point is in a match if one of the samples merged into it is. CPU and memory have separate
    // flag lists because an instant may add to only one of them: t0 gives just a CPU point and t0
    // - 1000 just a memory point, so the same index can mean different times in the two series.
    QCOMPARE(trend.cpuInMatch, QList<bool>({ false, true, false }));
    QCOMPARE(trend.rss, QList<double>({ 100, 700, 350 }));
    QCOMPARE(trend.rssInMatch, QList<bool>({ false, true, true }));
    QVERIFY(!trend.isEmpty());
}

void TestPerfMonitorViews::coachTrendOfNoCoachIsEmpty()
{
    QVERIFY(CoachTrend::from({}).isEmpty());
    QVERIFY(CoachTrend::from({ coachAt(1, 5, 5, false, QStringLiteral("steam")) }).isEmpty());
    // A coach sample without figures adds no point either.
    QVERIFY(CoachTrend::from({ coachAt(1, std::nullopt, std::nullopt, true) }).isEmpty());
    QCOMPARE(CoachTrend::from({}), CoachTrend());
}

// The scale has to have a height above zero, since geometry divides by it: an empty series gets 0
// to 1, and a constant one gets a top one above its bottom.
void TestPerfMonitorViews::sparkScale_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<std::optional<double>>("reference");
    QTest::addColumn<bool>("floor");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    const std::optional<double> none;
    QTest::newRow("empty") << QList<double> {} << none << true << 0.0 << 1.0;
    // 1.2 x 16.7 = 20.04 is more than the highest value, 12, so the reference line stays inside
    // the chart with room above it. In the next row 40 is already higher and the reference changes
    // nothing.
    QTest::newRow("below the budget, widened to 1.2 x ref")
        << QList<double> { 4, 9, 12 } << std::optional<double>(16.7) << true << 0.0 << 20.04;
    QTest::newRow("above the widened reference")
        << QList<double> { 4, 40 } << std::optional<double>(16.7) << true << 0.0 << 40.0;
    QTest::newRow("constant, no floor") << QList<double> { 812, 812, 812 } << none << false << 812.0 << 813.0;
    QTest::newRow("constant zeros, floored") << QList<double> { 0, 0 } << none << true << 0.0 << 1.0;
    // The floor only pulls the bottom down to zero; it does not cut off values below it, so -2
    // remains the bottom.
    QTest::newRow("negative with floor") << QList<double> { -2, 3 } << none << true << -2.0 << 3.0;
    QTest::newRow("no floor keeps the low") << QList<double> { 400, 450 } << none << false << 400.0 << 450.0;
}

void TestPerfMonitorViews::sparkScale()
{
    QFETCH(QList<double>, values);
    QFETCH(std::optional<double>, reference);
    QFETCH(bool, floor);
    QFETCH(double, bottom);
    QFETCH(double, top);
    const PerfSparkScale scale = perfSparkScale(values, reference, floor);
    QCOMPARE(scale.bottom, bottom);
    // A small tolerance, because 1.2 x 16.7 need not give the same double as the literal 20.04. On
    // failure the message shows the computed top.
    QVERIFY2(qAbs(scale.top - top) < 1e-9, qPrintable(QString::number(scale.top)));
}

void TestPerfMonitorViews::sparkGeometryDotsBandsAndReference()
{
    PerfSparkData data;
    // The values sit on and just above both limits. The highest, 33.5, exceeds 1.2 x 16.7, so the
    // scale runs from 0 to 33.5 and the last point touches the top edge.
    data.values = { 10.0, 16.7, 16.8, 33.4, 33.5 };
    data.reference = 16.7;
    data.warningAbove = 16.7;
    data.criticalAbove = 33.4;
    data.floorAtZero = true;
    // Two flags more than there are values.
    data.highlights = QList<bool> { true, false, false, false, true, true, true };
    const PerfSparkGeometry g = perfSparkGeometry(data, QSizeF(400, 64));
    QCOMPARE(g.points.size(), 5);
    // Y grows downwards, so a value is drawn at the height less its share of the scale: 64 - 10 /
    // 33.5 x 64. Five points over a width of 400 lie 100 apart.
    QCOMPARE(g.points.first(), QPointF(0, 64 - 10.0 / 33.5 * 64));
    QCOMPARE(g.points.last(), QPointF(400, 0));
    QVERIFY(g.referenceY);
    QVERIFY(qAbs(*g.referenceY - (64 - 16.7 / 33.5 * 64)) < 1e-9);
    // Equal to a threshold: no dot; above: the higher threshold's tone.
    QCOMPARE(g.dots.size(), 3);
    QCOMPARE(g.dots.at(0), (PerfSparkDot { g.points.at(2), MonitorTone::warning }));
    // 33.4 equals the critical limit and so gets only the warning tone, as it is above 16.7. The
    // frame work tile differs: there 33.4 is critical already.
    QCOMPARE(g.dots.at(1), (PerfSparkDot { g.points.at(3), MonitorTone::warning }));
    QCOMPARE(g.dots.at(2), (PerfSparkDot { g.points.at(4), MonitorTone::critical }));
    // Bands half a step each side, cut at the edges; flags past the values ignored.
    QCOMPARE(g.bands, QList<QRectF>({ QRectF(0, 0, 50, 64), QRectF(350, 0, 50, 64) }));

    PerfSparkData flat;
    flat.values = { 812, 812, 812 };
    const PerfSparkGeometry line = perfSparkGeometry(flat, QSizeF(100, 64));
    // A constant series without a floor is scaled from 812 to 813, so its line lies on the bottom
    // edge and not in the middle.
    QCOMPARE(line.points, QList<QPointF>({ QPointF(0, 64), QPointF(50, 64), QPointF(100, 64) }));
    QVERIFY(!line.referenceY);
    QVERIFY(line.dots.isEmpty());
    QVERIFY(line.bands.isEmpty());
}

// The step between points is the width over the count less one, which for a single value would be
// a division by zero. Width and height are tested apart, as either one at zero leaves no area to
// draw in.
void TestPerfMonitorViews::sparkGeometryNeedsTwoValuesAndAnArea()
{
    PerfSparkData one;
    one.values = { 5 };
    QVERIFY(perfSparkGeometry(one, QSizeF(100, 64)).points.isEmpty());
    QVERIFY(!PerfSparkSpec::of(one).enoughSamples());
    PerfSparkData two;
    two.values = { 5, 6 };
    QVERIFY(perfSparkGeometry(two, QSizeF(0, 64)).points.isEmpty());
    QVERIFY(perfSparkGeometry(two, QSizeF(100, 0)).points.isEmpty());
    QCOMPARE(perfSparkGeometry(two, QSizeF(100, 64)).points.size(), 2);
}

void TestPerfMonitorViews::sparkLabelsAreTheSeriesExtremes()
{
    PerfSparkData frame;
    // Picked so that rounding shows: 12.96 becomes 13.0 and 4.04 becomes 4.0 with one decimal,
    // while the MB format below rounds 1499.6 to 1500 with none.
    frame.values = { 4.04, 12.96 };
    frame.reference = 16.7;
    frame.format = PerfSparkFormat::ms;
    frame.unit = QStringLiteral(" ms");
    frame.referenceCaption = QStringLiteral("line = 16.7 ms budget");
    frame.title = QStringLiteral("Frame work");
    const PerfSparkSpec spec = PerfSparkSpec::of(frame);
    QCOMPARE(spec.maxLabel(), QStringLiteral("max 13.0 ms"));
    QCOMPARE(spec.minLabel(), QStringLiteral("min 4.0 ms"));
    QCOMPARE(spec.header(), QStringLiteral("Frame work  ·  line = 16.7 ms budget"));
    // The frame chart sets neither highlights nor a legend text; the memory chart below sets both
    // and gets a legend.
    QVERIFY(!spec.hasLegend());
    PerfSparkData rss;
    rss.values = { 1499.6, 1200.2 };
    rss.format = PerfSparkFormat::mb;
    rss.unit = QStringLiteral(" MB");
    rss.highlights = QList<bool> { true, false };
    rss.legend = QStringLiteral("in match");
    QCOMPARE(perfSparkMaxLabel(rss), QStringLiteral("max 1500 MB"));
    QVERIFY(PerfSparkSpec::of(rss).hasLegend());
    // The painter's identity rule: a copy is the same chart, equal values another.
    const PerfSparkSpec copy = spec;
    QVERIFY(copy == spec);
    QVERIFY(!(PerfSparkSpec::of(frame) == spec));
}

void TestPerfMonitorViews::processesCoachFirstThenByPeakMemory()
{
    // Only the name and the peak are set, the two fields that the order is built from.
    const auto named = [](QString name, double peak) {
        ProcessSnapshot p;
        p.name = std::move(name);
        p.rssMaxMb = peak;
        return p;
    };
    const QList<ProcessSnapshot> ordered = orderProcesses({ named("steam", 900), named("Quorvalis Coach", 100),
        named("crash-handler", 20), named("QUORVALIS COACH updater", 300), named("(other)", 1200) });
    QStringList names;
    for (const ProcessSnapshot &p : ordered)
        names << p.name;
    // The coach group comes first whatever its memory: its 300 MB and 100 MB stand before the 1200
    // MB of another process. Within each group the higher peak leads, and "(other)" has no special
    // place.
    QCOMPARE(names, QStringList({ "QUORVALIS COACH updater", "Quorvalis Coach", "(other)", "steam", "crash-handler" }));
}

void TestPerfMonitorViews::processRowTones()
{
    // Some readings are deliberately left unset, such as the CPU average in column 2, and are
    // shown as a dash instead of a zero.
    ProcessSnapshot coach;
    coach.name = QStringLiteral("Quorvalis Coach");
    coach.pid = 77;
    coach.cpuIdlePct = 7.0;
    coach.rssMb = 2999.0;
    coach.rssMaxMb = 3000.0;
    coach.restarts = 2;
    const PerfRowView row = perfProcessRow(coach, 8);
    QCOMPARE(row.size(), 8);
    QCOMPARE(row.at(1).text, QStringLiteral("77"));
    QCOMPARE(row.at(2).text, QStringLiteral("—"));
    // 7 % of 8 cores is 56 % of one core while idle.
    QCOMPARE(row.at(4).tone, MonitorTone::warning);
    QCOMPARE(row.at(5).text, QStringLiteral("2999 / 3000"));
    // The peak of 3000 decides the tone, not the current 2999, and the limit itself counts as
    // critical. The other process below stays at 2999.9 and has no tone, so the comparison uses
    // the value before rounding.
    QCOMPARE(row.at(5).tone, MonitorTone::critical);
    QCOMPARE(row.at(6).text, QStringLiteral("—"));
    QCOMPARE(row.at(7).text, QStringLiteral("2 restarted"));
    QCOMPARE(row.at(7).icon, QStringLiteral("warning"));
    QCOMPARE(row.at(7).iconLabel, QStringLiteral("restarted"));
    QVERIFY(row.at(0).selectable);
    // The coach's row is bold in its first seven cells; the restarts cell is left out and carries
    // an icon instead.
    for (int i = 0; i < 7; ++i)
        QVERIFY2(row.at(i).bold, qPrintable(QString::number(i)));
    QVERIFY(!row.at(7).bold);

    ProcessSnapshot other;
    other.name = QStringLiteral("steam");
    // With 48 % below the limit and the coach's 56 % above it, the two rows enclose the limit for
    // idle CPU. A comparison with the raw 6 or 7 would miss the scaling by the number of cores.
    other.cpuIdlePct = 6.0; // 48 % of one core
    other.rssMb = 2999.9;
    other.rssMaxMb = 2999.9;
    const PerfRowView plain = perfProcessRow(other, 8);
    QCOMPARE(plain.at(4).tone, MonitorTone::none);
    QCOMPARE(plain.at(5).tone, MonitorTone::none);
    QCOMPARE(plain.at(7).text, QStringLiteral("0"));
    QCOMPARE(plain.at(7).tone, MonitorTone::none);
    QVERIFY(!plain.at(0).bold);
}

void TestPerfMonitorViews::tileTones_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<PerfSnapshot>("snapshot");
    QTest::addColumn<MonitorTone>("tone");
    // Starts from a default snapshot and changes only the figures named, so a tone can be traced
    // to them alone.
    const auto with = [](auto change) {
        PerfSnapshot s;
        change(s);
        return s;
    };
    const QString work = QStringLiteral("Frame work p95 (recent)");
    // The budget itself is still within budget and 16.71 is the first value over it here, but 33.4
    // already counts as critical: the lower limit is exclusive and the upper one inclusive.
    QTest::newRow("work at budget") << work << with([](PerfSnapshot &s) { s.recentWorkP95Ms = 16.7; })
                                    << MonitorTone::none;
    QTest::newRow("work above budget") << work << with([](PerfSnapshot &s) { s.recentWorkP95Ms = 16.71; })
                                       << MonitorTone::warning;
    QTest::newRow("work at 33.4") << work << with([](PerfSnapshot &s) { s.recentWorkP95Ms = 33.4; })
                                  << MonitorTone::critical;
    const QString over = QStringLiteral("Over-budget frames");
    // Without frames there is no ratio to divide out, and the tile must stay without a tone.
    QTest::newRow("no frames") << over << with([](PerfSnapshot &) {}) << MonitorTone::none;
    // 6 + 3 + 1 = 10 of 100 frames is exactly 0.1 and warns, so all three kinds are added up. In
    // the next row 10 of 101 is about 0.099 and does not.
    QTest::newRow("ratio 0.1") << over << with([](PerfSnapshot &s) {
        s.totalFrames = 100;
        s.jank = 6;
        s.severe = 3;
        s.freeze = 1;
    }) << MonitorTone::warning;
    QTest::newRow("ratio below 0.1") << over << with([](PerfSnapshot &s) {
        s.totalFrames = 101;
        s.jank = 10;
    }) << MonitorTone::none;
    const QString unfocused = QStringLiteral("Frames while unfocused");
    // A single frame drawn without focus is enough to warn, whereas critical is reached here with
    // 300 in the last minute.
    QTest::newRow("one unfocused frame") << unfocused << with([](PerfSnapshot &s) { s.unfocusedFrames = 1; })
                                         << MonitorTone::warning;
    QTest::newRow("300 in the last minute") << unfocused << with([](PerfSnapshot &s) {
        s.unfocusedFrames = 300;
        s.unfocusedLastMinute = 300;
    }) << MonitorTone::critical;
    const QString stalls = QStringLiteral("Main-isolate stalls");
    // The number of stalls is the same in both rows; the length of the worst one, with 2000 ms
    // included, makes the difference between warning and critical.
    QTest::newRow("one stall") << stalls << with([](PerfSnapshot &s) {
        s.stalls = 1;
        s.worstStallMs = 1999.9;
    }) << MonitorTone::warning;
    QTest::newRow("a 2 s stall") << stalls << with([](PerfSnapshot &s) {
        s.stalls = 1;
        s.worstStallMs = 2000;
    }) << MonitorTone::critical;
    const QString rss = QStringLiteral("RSS (MB)");
    QTest::newRow("rss below 1500") << rss << with([](PerfSnapshot &s) { s.rssMb = 1499.9; }) << MonitorTone::none;
    QTest::newRow("rss 1500") << rss << with([](PerfSnapshot &s) { s.rssMb = 1500; }) << MonitorTone::warning;
}

void TestPerfMonitorViews::tileTones()
{
    QFETCH(QString, label);
    QFETCH(PerfSnapshot, snapshot);
    QFETCH(MonitorTone, tone);
    const PerfStatTileView t = tile(snapshot, label);
    // The label is compared first, so a renamed tile fails here and is not mistaken for one
    // without a tone.
    QCOMPARE(t.label, label);
    QCOMPARE(t.tone, tone);
}

void TestPerfMonitorViews::coachTile_data()
{
    QTest::addColumn<std::optional<FlightRecorderSample>>("sample");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detail");
    // No sample at all and a sample without figures read differently: the first says that the
    // coach is not reporting, the second only that GPU data is missing.
    QTest::newRow("no sample") << std::optional<FlightRecorderSample>() << "Coach self-report"
                               << "—"
                               << "coach not reporting";
    FlightRecorderSample bare;
    // Provider 0 adds no name to the detail line, which is why the row expects nothing but the
    // text for missing GPU data.
    bare.providerInUse = 0;
    QTest::newRow("provider 0, no figures") << std::optional(bare) << "Coach self-report (RSS · CPU)"
                                            << "— MB · —"
                                            << "no GPU data";
    FlightRecorderSample full;
    // The figures round to whole numbers: 1820.6 gives 1821, 41.4 gives 41 and 67.6 gives 68.
    // Provider 3 is shown as cuda.
    full.rssMb = 1820.6;
    full.cpuPct = 12.4;
    full.gpuUtil = 41.4;
    full.gpuMemUsedMb = 2048.2;
    full.gpuMemTotalMb = 8192;
    full.gpuTempC = 67.6;
    full.providerInUse = 3;
    QTest::newRow("everything") << std::optional(full) << "Coach self-report (RSS · CPU)"
                                << "1821 MB · 12%"
                                << "GPU 41% · VRAM 2048/8192 MB · 68°C · cuda";
    FlightRecorderSample vramOnly;
    // 0.4 % rounds to 0% and must not turn into a dash, since a small reading is not a missing
    // one. The unknown provider 9 is left out of the detail line.
    vramOnly.cpuPct = 0.4;
    vramOnly.gpuMemUsedMb = 300;
    vramOnly.gpuMemTotalMb = std::nullopt;
    vramOnly.providerInUse = 9;
    QTest::newRow("used VRAM without a total, unknown provider")
        << std::optional(vramOnly) << "Coach self-report (RSS · CPU)"
        << "— MB · 0%"
        << "VRAM 300 MB";
    FlightRecorderSample totalOnly;
    // A total says nothing without the used amount, so the memory part is dropped altogether and
    // only the provider's name remains.
    totalOnly.gpuMemTotalMb = 8192;
    totalOnly.providerInUse = 1;
    QTest::newRow("a total without the used amount") << std::optional(totalOnly) << "Coach self-report (RSS · CPU)"
                                                     << "— MB · —"
                                                     << "cpu";
}

void TestPerfMonitorViews::coachTile()
{
    QFETCH(std::optional<FlightRecorderSample>, sample);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, detail);
    const PerfStatTileView t = perfCoachTile(sample);
    QCOMPARE(t.label, label);
    QCOMPARE(t.value, value);
    QCOMPARE(t.detail, detail);
    QCOMPARE(t.width, 260);
}

// The expected texts follow from the fixture's literals; a change there has to be carried over to
// these rows.
void TestPerfMonitorViews::tableRowsOfTheFixture()
{
    const PerfSnapshot s = test::fixtureSnapshot();
    const QList<PerfRowView> phases = perfPhaseRows(s);
    QCOMPARE(phases.size(), 3);
    // 180,000 frames over 3600 s. The share beside it is 720,000 ms of CPU over 3,600,000 ms x 8
    // cores = 2.5 %, a share of the whole machine and not of one core.
    QCOMPARE(phases.at(0).at(2).text, QStringLiteral("50.0"));
    QCOMPARE(phases.at(0).at(3).text, QStringLiteral("2.50%"));
    // Not focused and drawing: flagged.
    QCOMPARE(phases.at(1).at(2).text, QStringLiteral("1.5"));
    QCOMPARE(phases.at(1).at(2).tone, MonitorTone::warning);
    // No wall time: 0.0 fps and no share.
    QCOMPARE(phases.at(2).at(1).text, QStringLiteral("0ms"));
    QCOMPARE(phases.at(2).at(2).text, QStringLiteral("0.0"));
    QCOMPARE(phases.at(2).at(2).tone, MonitorTone::none);
    QCOMPARE(phases.at(2).at(3).text, QStringLiteral("—"));

    const QList<PerfRowView> routes = perfRouteRows(s);
    QCOMPARE(routes.size(), 3);
    // 60 + 20 + 4 = 84 of 600 frames. The next route has 16 of 500, or 3.2 %.
    QCOMPARE(routes.at(0).at(3).text, QStringLiteral("14.0%"));
    QCOMPARE(routes.at(0).at(3).tone, MonitorTone::warning);
    QCOMPARE(routes.at(0).at(4).tone, MonitorTone::critical);
    QCOMPARE(routes.at(0).at(5).text, QStringLiteral("1 (612.4)"));
    QCOMPARE(routes.at(1).at(3).text, QStringLiteral("3.2%"));
    QCOMPARE(routes.at(1).at(4).tone, MonitorTone::warning);
    QCOMPARE(routes.at(1).at(5).text, QStringLiteral("0"));
    // A route without frames shows 0.0%, unlike a phase without time, whose share above is a dash.
    QCOMPARE(routes.at(2).at(3).text, QStringLiteral("0.0%"));
    QVERIFY(routes.at(2).at(0).selectable);

    const QList<PerfRowView> ops = perfOperationRows(s);
    // The fixture lists this operation second, so the rows are sorted and not taken over as they
    // come.
    QCOMPARE(ops.at(0).at(0).text, QStringLiteral("coach.start"));
    // Failures follow the count in brackets and bring the warning tone; the operation in row 2 has
    // none and shows its plain count.
    QCOMPARE(ops.at(1).at(1).text, QStringLiteral("14 (1)"));
    QCOMPARE(ops.at(1).at(1).tone, MonitorTone::warning);
    QCOMPARE(ops.at(2).at(1).text, QStringLiteral("3"));

    const QList<PerfChipView> chips = perfStatusChips(s, true);
    // The phase comes first and further states follow it. The paused chip belongs to the screen,
    // so it is passed in and not read from the snapshot.
    QCOMPARE(chips, QList<PerfChipView>({ { "focused", MonitorTone::good }, { "paused", MonitorTone::muted } }));
    PerfSnapshot hidden = s;
    hidden.phase = PerfPhase::hidden;
    hidden.hibernating = true;
    QCOMPARE(perfStatusChips(hidden, false),
        QList<PerfChipView>({ { "hidden", MonitorTone::muted }, { "hibernating", MonitorTone::secondary } }));
    QCOMPARE(perfAlertsCaption(s), QStringLiteral("Alerts raised this session: main_isolate_stall"));
    QCOMPARE(perfAlertsCaption(PerfSnapshot()), QString());
}

void TestPerfMonitorViews::eventsAreTheFiftyNewestWithTheirKindsMarked()
{
    PerfSnapshot s;
    // 60 route events and the three below make 63, appended oldest first. The table keeps 50, so
    // the 13 oldest, numbered 0 to 12, fall out and number 13 is the last row.
    for (int i = 0; i < 60; ++i)
        s.events.append(
            { qint64(i) * 1000, PerfEventKind::route, QStringLiteral("/r"), QString::number(i), std::nullopt });
    s.events.append({ 61'000, PerfEventKind::stall, QStringLiteral("/r"), QStringLiteral("stall"), 300.0 });
    s.events.append({ 62'000, PerfEventKind::freeze, QStringLiteral("/r"), QStringLiteral("freeze"), 300.0 });
    s.events.append(
        { 63'000, PerfEventKind::alert, QStringLiteral("/<b>r</b>"), QStringLiteral("alert"), std::nullopt });
    const QList<PerfRowView> rows = perfEventRows(s);
    QCOMPARE(rows.size(), 50);
    QCOMPARE(rows.at(0).at(3).text, QStringLiteral("alert"));
    QCOMPARE(rows.at(0).at(1).icon, QStringLiteral("warning"));
    QCOMPARE(rows.at(0).at(1).tone, MonitorTone::critical);
    QCOMPARE(rows.at(0).at(1).iconLabel, QStringLiteral("alert"));
    // Markup in a route name has to come through as it is, neither removed nor escaped.
    QCOMPARE(rows.at(0).at(2).text, QStringLiteral("/<b>r</b>"));
    QCOMPARE(rows.at(1).at(1).icon, QStringLiteral("error"));
    QCOMPARE(rows.at(1).at(1).tone, MonitorTone::critical);
    // A stall only warns, while a freeze and an alert are critical, and each of the three has its
    // own icon. A plain route event below has none.
    QCOMPARE(rows.at(2).at(1).icon, QStringLiteral("hourglass"));
    QCOMPARE(rows.at(2).at(1).tone, MonitorTone::warning);
    QCOMPARE(rows.at(3).at(1).text, QStringLiteral("route"));
    QCOMPARE(rows.at(3).at(1).tone, MonitorTone::secondary);
    QVERIFY(rows.at(3).at(1).icon.isEmpty());
    // The newest route event, i = 59 at 59,000 ms, follows directly after the three marked ones.
    QCOMPARE(rows.at(3).at(0).text, QStringLiteral("59s"));
    QCOMPARE(rows.last().at(3).text, QStringLiteral("13"));
}

// A QCoreApplication is enough here: tones, texts and geometry are computed as values and nothing
// is painted.
QTEST_GUILESS_MAIN(TestPerfMonitorViews)
#include "tst_perf_monitor_views.moc"
