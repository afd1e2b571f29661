// The debrief's score panel and economy sparklines drawn: a bar equal to its
// benchmark ends its fill at the centre mark, twice it fills the track, a
// death participation below its benchmark fills past the mark; the dashed
// benchmark stops mid-chart where its values end; the tooltip follows the
// pointer inside the chart at both edges, and the chart repaints only when
// the hovered sample changes; a hostile document draws without a binding
// loop. Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline_chart.h"
#include "support/log_capture.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>
#include <set>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QString kMatch = QStringLiteral("7712345671");
const QString kHostile = QStringLiteral("7712345679");
const QColor kGreen = QColor::fromRgba(0xFF44D37A);
const QColor kFlat = QColor::fromRgba(0xFF8FA6C4);
const QColor kBenchGrey = QColor::fromRgba(0xFF7088A8);

void stat(BenchmarkStat &s, double raw, double benchmark)
{
    s.raw = Json(raw);
    s.benchmark = Json(benchmark);
}

std::shared_ptr<PGADetailsModel> baseDocument(qint64 matchId)
{
    auto d = std::make_shared<PGADetailsModel>();
    d->general_match_info.match_id = matchId;
    d->general_match_info.duration_display = QStringLiteral("34:12");
    d->hero_specific_info.hero = QStringLiteral("Anti-Mage");
    d->hero_specific_info.position = QStringLiteral("carry");
    d->hero_specific_info.player_team = QStringLiteral("Radiant");
    d->hero_specific_info.result = QStringLiteral("won");
    d->hero_specific_info.quorvalis_score = 7.256;
    d->ai_phase_analysis.score_logic = QStringLiteral("Farm, fights and deaths against players of your rank.");
    return d;
}

// Net worth ahead, XPM even (its fill ends at the mark), kill participation
// at twice its benchmark, death participation below its own, last hits
// behind; 40-sample curves, the net worth benchmark ending at index 20.
std::shared_ptr<PGADetailsModel> document()
{
    auto d = baseDocument(kMatch.toLongLong());
    SessionScreen &s = d->session_screen;
    stat(s.net_worth, 12345, 11000);
    stat(s.xpm, 540, 540);
    stat(s.kill_participation, 70, 35);
    stat(s.death_participation, 20, 30);
    stat(s.last_hits, 120, 180);
    GraphInfo &g = d->graph_info;
    for (int i = 0; i < 40; ++i) {
        g.net_worth.push_back(400 * i + (i % 3) * 150);
        g.xp.push_back(500 * i);
        g.gold.push_back(450 * i);
        g.benchmark_net_worth.push_back(i <= 20 ? std::optional<qint64>(250 * i) : std::nullopt);
        g.benchmark_xp.push_back(470 * i);
        g.benchmark_gold.push_back(i % 7 == 3 ? std::nullopt : std::optional<qint64>(430 * i));
    }
    return d;
}

// Stats beyond any sensible range and a 100,000-sample curve of the largest
// integers with a benchmark of gaps.
std::shared_ptr<PGADetailsModel> hostileDocument()
{
    auto d = baseDocument(kHostile.toLongLong());
    d->hero_specific_info.quorvalis_score = 1e300;
    d->ai_phase_analysis.score_logic = QString(20000, u'x');
    SessionScreen &s = d->session_screen;
    stat(s.net_worth, 1e300, 1e300);
    stat(s.xpm, -1e300, 1e300);
    stat(s.kill_participation, 1e300, 1e-300);
    stat(s.death_participation, 1e-300, 1e300);
    stat(s.last_hits, std::numeric_limits<double>::max(), 0);
    GraphInfo &g = d->graph_info;
    const qint64 big = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 100000; ++i) {
        g.net_worth.push_back(i % 2 ? big : std::numeric_limits<qint64>::min());
        g.benchmark_net_worth.push_back(i % 3 ? std::optional<qint64>(big) : std::nullopt);
    }
    g.xp = { big };
    g.benchmark_xp = { std::nullopt };
    return d;
}

} // namespace

class TestPgaBenchmarkUi : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<test::ScriptedPgaRepository> m_repository = std::make_shared<test::ScriptedPgaRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->contentItem(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    void show(const QString &matchId, QSize window)
    {
        debrief_sheet::openSheet(m_view, QStringLiteral(QUORVALIS_PGA_BENCHMARK_QML_DIR "/BenchmarkSheet.qml"),
            { { QStringLiteral("matchId"), matchId }, { QStringLiteral("tabWidth"), window.width() - 48 } }, window);
    }

    void shoot(const QString &name) { debrief_sheet::shoot(*m_view, m_image, name); }

    QColor pixelAt(QQuickItem *in, QPointF local) const { return sheet_probe::at(m_image, in->mapToScene(local)); }

    QPoint scenePoint(QQuickItem *in, QPointF local) const { return in->mapToScene(local).toPoint(); }

    // Moves the pointer over the chart and waits for the hover to apply.
    void hoverChart(QQuickItem *chart, qreal x, qreal y = 40)
    {
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(x, y)));
        QTRY_VERIFY(item(QStringLiteral("pga-spark-tooltip"), chart)->isVisible());
    }

    QString text(QQuickItem *in, const char *name) const
    {
        return item(QString::fromLatin1(name), in)->property("text").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        m_repository->documents.insert(kMatch, document());
        m_repository->documents.insert(kHostile, hostileDocument());
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, nullptr, nullptr });
        m_provider->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        for (const QString &id : m_repository->documents.keys())
            test::runUntilDone(m_provider->loadPGADetails(id, m_provider->steamId()));
        PgaDebriefController::installCollaborators({ m_provider.get(), {} });
    }

    void cleanupTestCase()
    {
        m_view.reset();
        PgaDebriefController::installCollaborators({});
    }

    void barsEndTheirFillAtTheCentreMark_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void barsEndTheirFillAtTheCentreMark()
    {
        QFETCH(QSize, window);
        show(kMatch, window);
        shoot(QStringLiteral("pga_benchmark_%1x%2").arg(window.width()).arg(window.height()));
        QQuickItem *panel = item(QStringLiteral("pga-bench-panel"));
        QCOMPARE(text(panel, "pga-score-value"), QStringLiteral("7.26"));
        QCOMPARE(item(QStringLiteral("pga-bench-title"), panel)->property("text").toString(),
            QStringLiteral("VS BENCHMARK"));
        QVERIFY(item(QStringLiteral("pga-score-info"), panel)->isVisible());

        QQuickItem *netWorth = item(QStringLiteral("pga-bench-bar-0"), panel);
        QCOMPARE(text(netWorth, "pga-bench-value"), QStringLiteral("12,345"));
        QCOMPARE(text(netWorth, "pga-bench-caption"), QStringLiteral("vs 11,000"));
        QCOMPARE(
            item(QStringLiteral("pga-bench-delta"), netWorth)->property("text").toString(), QStringLiteral("+1,345"));

        // XPM equal to its benchmark: the fill ends on the centre mark, in
        // the flat tone, and the track past the mark is bare.
        QQuickItem *even = item(QStringLiteral("pga-bench-bar-1"), panel);
        QQuickItem *track = item(QStringLiteral("pga-bench-track"), even);
        QQuickItem *fill = item(QStringLiteral("pga-bench-fill"), even);
        QQuickItem *mark = item(QStringLiteral("pga-bench-mark"), even);
        const qreal centre = track->width() / 2;
        QVERIFY(qAbs(fill->width() - centre) <= 1);
        QVERIFY(qAbs(mark->x() + mark->width() / 2 - centre) <= 1);
        QVERIFY(sheet_probe::near(pixelAt(track, QPointF(centre - 4, 5)), kFlat, 12));
        QVERIFY(!sheet_probe::near(pixelAt(track, QPointF(centre + 4, 5)), kFlat, 40));
        QCOMPARE(text(even, "pga-bench-caption"), QStringLiteral("vs 540"));

        // Twice the benchmark fills the whole track.
        QQuickItem *twice = item(QStringLiteral("pga-bench-bar-2"), panel);
        QQuickItem *twiceTrack = item(QStringLiteral("pga-bench-track"), twice);
        QCOMPARE(item(QStringLiteral("pga-bench-fill"), twice)->width(), twiceTrack->width());
        QVERIFY(sheet_probe::near(pixelAt(twiceTrack, QPointF(twiceTrack->width() - 3, 5)), kGreen, 12));
        QCOMPARE(text(twice, "pga-bench-value"), QStringLiteral("70.0%"));

        // Death participation below its benchmark: lower is better, so the
        // fill runs past the mark (30 / 20 x half) in green.
        QQuickItem *deaths = item(QStringLiteral("pga-bench-bar-3"), panel);
        QQuickItem *deathsTrack = item(QStringLiteral("pga-bench-track"), deaths);
        const qreal deathsFill = item(QStringLiteral("pga-bench-fill"), deaths)->width();
        QVERIFY(qAbs(deathsFill - deathsTrack->width() * 0.75) <= 1);
        QVERIFY(sheet_probe::near(pixelAt(deathsTrack, QPointF(deathsTrack->width() * 0.7, 5)), kGreen, 12));
        QCOMPARE(
            item(QStringLiteral("pga-bench-delta"), deaths)->property("text").toString(), QStringLiteral("-10.0%"));

        // The three economy cards share the row.
        QQuickItem *economy = item(QStringLiteral("debrief-economy"));
        QQuickItem *first = item(QStringLiteral("pga-spark-card-0"), economy);
        QQuickItem *third = item(QStringLiteral("pga-spark-card-2"), economy);
        QCOMPARE(first->width(), (economy->width() - 24) / 3);
        QCOMPARE(third->x() + third->width(), economy->width());
        QCOMPARE(text(first, "pga-spark-value"), QStringLiteral("15.6k"));
        QCOMPARE(
            item(QStringLiteral("pga-spark-delta"), first)->property("text").toString(), QStringLiteral("+212.0%"));
        QCOMPARE(text(first, "pga-spark-end"), QStringLiteral("34:12"));
        QCOMPARE(text(first, "pga-spark-legend-bench"), QStringLiteral("BENCHMARK"));
    }

    void dashesStopMidChartAtTheNullTail()
    {
        show(kMatch, QSize(1440, 900));
        shoot(QStringLiteral("pga_benchmark_sparklines"));
        QQuickItem *chart = item(QStringLiteral("pga-spark-chart"), item(QStringLiteral("pga-spark-card-0")));
        const qreal end = 20.0 / 39 * chart->width();
        const auto greyIn = [&](qreal from, qreal to) {
            return sheet_probe::pixelsNear(
                m_image, chart->mapRectToScene(QRectF(from, 0, to - from, chart->height())), kBenchGrey, 40);
        };
        // Dashes up to index 20's place, none from just past it to the end.
        QVERIFY(greyIn(end - 16, end) > 4);
        QCOMPARE(greyIn(end + 3, chart->width()), 0);
        // The experience benchmark has values to the last sample: dashes run
        // to the right edge.
        QQuickItem *xp = item(QStringLiteral("pga-spark-chart"), item(QStringLiteral("pga-spark-card-1")));
        QVERIFY(sheet_probe::pixelsNear(
                    m_image, xp->mapRectToScene(QRectF(xp->width() - 16, 0, 16, xp->height())), kBenchGrey, 40)
            > 4);
        // The legend's dashed swatch: two dashes, grey, with a gap between.
        QQuickItem *swatch = item(QStringLiteral("pga-spark-legend-dash"), item(QStringLiteral("pga-spark-card-0")));
        QVERIFY(sheet_probe::near(pixelAt(swatch, QPointF(2, 1)), kBenchGrey, 40));
        QVERIFY(!sheet_probe::near(pixelAt(swatch, QPointF(6, 1)), kBenchGrey, 40));
        QVERIFY(sheet_probe::near(pixelAt(swatch, QPointF(10, 1)), kBenchGrey, 40));
    }

    void tooltipFollowsThePointerInsideTheChart()
    {
        show(kMatch, QSize(1280, 800));
        QQuickItem *card = item(QStringLiteral("pga-spark-card-0"));
        auto *chart = qobject_cast<PgaV3SparklineChart *>(item(QStringLiteral("pga-spark-chart"), card));
        QVERIFY(chart);
        QQuickItem *tooltip = item(QStringLiteral("pga-spark-tooltip"), chart);
        QVERIFY(!tooltip->isVisible());

        // Near the left edge the tip starts at the chart's left edge.
        hoverChart(chart, 1);
        QCOMPARE(tooltip->x(), 0.0);
        // The pointer lands on whole window pixels.
        QVERIFY(qAbs(tooltip->y() - (40.0 + 12)) <= 1);
        QCOMPARE(text(tooltip, "pga-spark-tooltip-time"), QStringLiteral("0"));
        QVERIFY(item(QStringLiteral("pga-spark-tooltip-bench-row"), tooltip)->isVisible());
        shoot(QStringLiteral("pga_benchmark_tooltip_left"));

        // In the middle the tip is centred on the pointer; index 12 shows 12.
        const qreal at20 = 20.0 / 39 * chart->width();
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(at20, 30)));
        QTRY_COMPARE(chart->hoverIndex(), 20);
        QCOMPARE(tooltip->x(), card->property("hoverX").toReal() - 48);
        QVERIFY(qAbs(card->property("hoverX").toReal() - at20) <= 1);
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(12.0 / 39 * chart->width(), 30)));
        QTRY_COMPARE(chart->hoverIndex(), 12);
        QCOMPARE(text(tooltip, "pga-spark-tooltip-time"), QStringLiteral("12"));

        // Past the benchmark's last value: no benchmark line in the tip.
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(30.0 / 39 * chart->width(), 30)));
        QTRY_COMPARE(chart->hoverIndex(), 30);
        QVERIFY(!item(QStringLiteral("pga-spark-tooltip-bench-row"), tooltip)->isVisible());

        // Near the right edge it ends at the chart's right edge, at the
        // duration.
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(chart->width() - 1, 70)));
        QTRY_COMPARE(chart->hoverIndex(), 39);
        QCOMPARE(tooltip->x() + tooltip->width(), chart->width());
        QCOMPARE(text(tooltip, "pga-spark-tooltip-time"), QStringLiteral("34:12"));
        shoot(QStringLiteral("pga_benchmark_tooltip_right"));
        // The tip sits over the chart, in the tooltip's box colours.
        QVERIFY(sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(tooltip), QColor(0x04, 0x07, 0x0C), 6) > 200);

        // Leaving the chart clears the hover.
        QTest::mouseMove(m_view.get(), scenePoint(card, QPointF(card->width() / 2, 4)));
        QTRY_VERIFY(!tooltip->isVisible());
        QCOMPARE(chart->hoverIndex(), -1);
    }

    void chartRepaintsOnlyWhenTheHoveredSampleChanges()
    {
        show(kMatch, QSize(1440, 900));
        auto *chart = qobject_cast<PgaV3SparklineChart *>(
            item(QStringLiteral("pga-spark-chart"), item(QStringLiteral("pga-spark-card-0"))));
        hoverChart(chart, 1);
        QTest::qWait(50);
        const int before = chart->paintCount();
        // 200 moves, one pixel each, across the chart's first part.
        std::set<int> indices;
        for (int i = 0; i < 200; ++i) {
            const qreal x = 1 + i * (chart->width() * 0.4) / 200;
            QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(x, 20 + i % 5)));
            indices.insert(chart->hoverIndex());
            if (i % 10 == 0)
                QTest::qWait(16);
        }
        QTest::qWait(100);
        const int repaints = chart->paintCount() - before;
        QVERIFY2(repaints <= int(indices.size()),
            qPrintable(QStringLiteral("%1 repaints for %2 indices").arg(repaints).arg(indices.size())));
        QVERIFY(repaints >= 1);
    }

    void barTooltipShowsAfterTheRest()
    {
        show(kMatch, QSize(1440, 900));
        QQuickItem *bar = item(QStringLiteral("pga-bench-bar-0"), item(QStringLiteral("pga-bench-panel")));
        QTest::mouseMove(m_view.get(), scenePoint(bar, QPointF(bar->width() / 2, bar->height() / 2)));
        QTRY_VERIFY(sheet_probe::findItem(m_view->contentItem(), QStringLiteral("pga-bench-tooltip")));
        QCOMPARE(item(QStringLiteral("pga-bench-tooltip"))->property("text").toString(),
            QString::fromUtf8("NET_WORTH\nYou: 12,345\nBenchmark: 11,000\nΔ: +1,345"));
        QTest::mouseMove(m_view.get(), QPoint(2, 2));
        QTRY_VERIFY(!sheet_probe::findItem(m_view->contentItem(), QStringLiteral("pga-bench-tooltip")));
    }

    void hostileDocumentDrawsWithoutBindingLoops()
    {
        test::LogCapture log;
        show(kHostile, QSize(1440, 900));
        QQuickItem *panel = item(QStringLiteral("pga-bench-panel"));
        for (int i = 0; i < 5; ++i) {
            QQuickItem *bar = item(QStringLiteral("pga-bench-bar-%1").arg(i), panel);
            const qreal fill = item(QStringLiteral("pga-bench-fill"), bar)->width();
            const qreal track = item(QStringLiteral("pga-bench-track"), bar)->width();
            QVERIFY2(std::isfinite(fill) && fill >= 0 && fill <= track, qPrintable(QString::number(i)));
            // The value column keeps its width whatever the text.
            QVERIFY(item(QStringLiteral("pga-bench-value"), bar)->width() <= 76);
        }
        QCOMPARE(text(panel, "pga-score-value").size(), 304);
        QQuickItem *economy = item(QStringLiteral("debrief-economy"));
        auto *chart = qobject_cast<PgaV3SparklineChart *>(
            item(QStringLiteral("pga-spark-chart"), item(QStringLiteral("pga-spark-card-0"), economy)));
        QCOMPARE(chart->series().count(), 100000);
        hoverChart(chart, chart->width() / 2);
        QTest::mouseMove(m_view.get(), scenePoint(chart, QPointF(chart->width() - 1, 79)));
        QTRY_VERIFY(chart->hoverIndex() > 99000);
        // One sample of the largest integer: no line, the end as its time.
        auto *single = qobject_cast<PgaV3SparklineChart *>(
            item(QStringLiteral("pga-spark-chart"), item(QStringLiteral("pga-spark-card-1"), economy)));
        hoverChart(single, 10);
        QCOMPARE(
            text(item(QStringLiteral("pga-spark-tooltip"), single), "pga-spark-tooltip-time"), QStringLiteral("34:12"));
        shoot(QStringLiteral("pga_benchmark_hostile"));
        QVERIFY2(
            !log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().filter("Binding loop").join('\n')));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.lines().filter("TypeError").join('\n')));
    }
};

QTEST_MAIN(TestPgaBenchmarkUi)
#include "tst_pga_benchmark_ui.moc"
