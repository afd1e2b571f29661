/*
 * Drives TrendAnalysisChartController through fake providers and a manual clock, and checks what
 * it asks for, when it asks, and what it then offers to draw and hover. Points go in through
 * setPoints, componentComplete and frameDone let the first requests out, and the chart input and
 * hover targets are read back. Dot positions take a second path: a helper computes them from the
 * controller's own chart and reports them, and they reach the hover targets once the clock has
 * advanced. The fake is declared before the controller in each test because the controller keeps
 * callbacks and a clock pointer into it.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart_controller.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// The providers as the chart sees them: what was asked, and statuses to give.
struct FakeProviders
{
    // One entry per call, so these lists show repeated requests as well as their order and
    // arguments.
    QList<int> trendRequests;
    QList<QStringList> preloads;
    int releases = 0;
    QHash<QString, TrendMatchStatus> statuses;
    // Set when the controller subscribes through watchStatuses. Calling it plays a provider
    // announcing new statuses; it may be called only while the controller is alive.
    std::function<void()> notify;
    test::ManualClock clock;

    // The callbacks capture this and the clock is passed by address, so the fake must neither move
    // nor go before the controller. Its destructor still calls releaseTrendIds.
    TrendAnalysisChartController::Collaborators collaborators()
    {
        TrendAnalysisChartController::Collaborators c;
        c.updateTrendData = [this](int limit) { trendRequests.append(limit); };
        c.preloadTrendStatuses = [this](const QStringList &ids) { preloads.append(ids); };
        // An unknown id gives nullopt, which is not the same as a known status without a result:
        // the first means that no status has been loaded for the match.
        c.trendStatusFor = [this](const QString &id) -> std::optional<TrendMatchStatus> {
            const auto found = statuses.constFind(id);
            return found == statuses.cend() ? std::nullopt : std::optional<TrendMatchStatus>(*found);
        };
        c.releaseTrendIds = [this] { ++releases; };
        c.watchStatuses = [this](QObject *, std::function<void()> changed) { notify = std::move(changed); };
        c.clock = &clock;
        return c;
    }
};

// The score is a QVariant so that a test can pass a null one, which marks the match as failed. xpm
// is half of gpm, so a mix-up of the two metrics would show in the numbers. The start time of 0
// gives the date 1 Jan 1970.
QVariantMap point(const QString &id, QVariant score, double gpm, bool coached, const QString &result = "won")
{
    return { { "match_id", id }, { "quorvalis_score", score }, { "gpm", gpm }, { "xpm", gpm / 2 }, { "start_time", 0 },
        { "isQuorvilas", coached }, { "result", result } };
}

// Ids count up from firstId and the last entry is the newest match. Coached and uncoached matches
// alternate, beginning with a coached one.
QVariantList points(int count, int firstId = 1)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(point(QString::number(firstId + i), 5.0, 400, i % 2 == 0));
    return list;
}

// The dots as the painted chart would report them at the end of its motion.
void reportEndPositions(TrendAnalysisChartController &controller)
{
    // No motion is passed to the geometry, so it gives the final places at once. It uses the box
    // size set at the time of the call, so setBoxSize has to come first.
    controller.reportDots(trendChartGeometry(*controller.chart().input, controller.boxSize()).dots);
}

} // namespace

class TestTrendChartController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTrendRequestOnceAfterTheFirstFrame();
    void rangeChangeFetchesItsWindow();
    void newMatchIdsPreloadAgainAfterTheNextFrame();
    void releasesTheIdsWhenItGoes();
    void metricSwitchKeepsTargetsUntilTheHoldEnds();
    void statusesRebuildRingsAndTooltips();
    void hostileListDrawsTheLastWindowAtZero();
};

void TestTrendChartController::firstTrendRequestOnceAfterTheFirstFrame()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    controller.setPoints(points(3));
    controller.componentComplete();
    // Nothing before the first frame is on screen.
    QVERIFY(controller.awaitingFrame());
    QVERIFY(fake.trendRequests.isEmpty());
    QVERIFY(fake.preloads.isEmpty());

    // The end of the first frame lets both requests out: the trend data for the default window of
    // 20, and the statuses of the ids set so far.
    controller.frameDone();
    QCOMPARE(fake.trendRequests, QList<int> { 20 });
    QCOMPARE(fake.preloads, (QList<QStringList> { { "1", "2", "3" } }));
    QVERIFY(!controller.awaitingFrame());

    // Neither another frame nor a new list with equal ids asks again; the ids are compared by
    // value.
    controller.frameDone();
    controller.setPoints(points(3));
    controller.frameDone();
    QCOMPARE(fake.trendRequests, QList<int> { 20 });
    QCOMPARE(fake.preloads.size(), 1);
}

void TestTrendChartController::rangeChangeFetchesItsWindow()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    controller.setPoints(points(60));
    controller.componentComplete();
    controller.frameDone();
    QCOMPARE(controller.shownCount(), 20);
    QSignalSpy selection(&controller, &TrendAnalysisChartController::selectionChanged);

    // Once the first frame is over, a range change fetches at once and needs no further frameDone.
    // It fetches although 60 points are already there, more than the new window holds.
    controller.selectRange("Last 50 Games");
    QCOMPARE(fake.trendRequests, (QList<int> { 20, 50 }));
    QCOMPARE(controller.window(), 50);
    QCOMPARE(controller.stride(), 2);
    QCOMPARE(controller.shownCount(), 50);
    QCOMPARE(controller.chart().input->window, 50);
    QCOMPARE(selection.size(), 1);

    // The selected range again, and a null pick, do nothing.
    controller.selectRange("Last 50 Games");
    controller.selectRange(QString());
    QCOMPARE(fake.trendRequests, (QList<int> { 20, 50 }));
    QCOMPARE(selection.size(), 1);

    controller.selectRange("Last 10 Games");
    QCOMPARE(fake.trendRequests, (QList<int> { 20, 50, 10 }));
    QCOMPARE(controller.shownCount(), 10);
    // The last ten: the window ends at the newest match.
    QCOMPARE(TrendAnalysisChartController::xLabels(controller.window(), controller.stride(), 900).size(), 10);
}

void TestTrendChartController::newMatchIdsPreloadAgainAfterTheNextFrame()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    controller.componentComplete();
    controller.frameDone();
    // No ids, nothing to preload.
    QVERIFY(fake.preloads.isEmpty());

    // The ids 100 and 101 are replaced before a frame ends, so they are never asked for as a list
    // of their own.
    controller.setPoints(points(2, 100));
    controller.setPoints(points(3, 100));
    QVERIFY(fake.preloads.isEmpty());
    controller.frameDone();
    // Two changes before the frame make one preload of the latest ids.
    QCOMPARE(fake.preloads, (QList<QStringList> { { "100", "101", "102" } }));
    QCOMPARE(controller.matchIds(), (QStringList { "100", "101", "102" }));

    // Points whose ids did not change preload nothing.
    QVariantList same = points(3, 100);
    // Score, gpm and coaching may change under the same id. What decides about a preload is the
    // list of ids, not the content of the points.
    same[0] = point("100", 9.0, 10, true);
    controller.setPoints(same);
    controller.frameDone();
    QCOMPARE(fake.preloads.size(), 1);
}

void TestTrendChartController::releasesTheIdsWhenItGoes()
{
    FakeProviders fake;
    {
        // The inner scope destroys the controller while the fake is still there to count the
        // release.
        TrendAnalysisChartController controller(fake.collaborators());
        controller.setPoints(points(4));
        controller.componentComplete();
        controller.setBoxSize(QSizeF(600, 300));
        // Leaves the settler's first batch pending, so there is a live timer for the destructor to
        // stop.
        reportEndPositions(controller);
        QCOMPARE(fake.releases, 0);
    }
    QCOMPARE(fake.releases, 1);
    // The settler's timers went with it.
    fake.clock.advance(1s);
    QCOMPARE(fake.clock.activeTimerCount(), 0);
}

void TestTrendChartController::metricSwitchKeepsTargetsUntilTheHoldEnds()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    QVariantList list;
    // The scores rise 0, 2, 4, 6, 8 while gpm falls 500, 400, 300, 200, 100, so the last dot sits
    // high for one metric and low for the other.
    for (int i = 0; i < 5; ++i)
        list.append(point(QString::number(i), 2.0 * i, 100.0 * (5 - i), true));
    controller.setPoints(list);
    controller.componentComplete();
    // The default window of 20 has 19 steps, so 190 px gives 10 px per match and the fifth dot
    // lands at x 40.
    controller.setBoxSize(QSizeF(190, 100));
    reportEndPositions(controller);
    fake.clock.advance(0ms);
    QCOMPARE(controller.hoverTargets().size(), 5);
    const QVariantMap before = controller.hoverTargets().at(4).toMap();
    QCOMPARE(before.value("valueText").toString(), "8.0");
    QCOMPARE(before.value("metricLabel").toString(), "score");
    // The 30 x 30 box is centred on the dot: x 40, y 100 - 8 / 10 * 100.
    QCOMPARE(before.value("x").toDouble(), 40.0 - 15);
    QCOMPARE(before.value("y").toDouble(), 20.0 - 15);

    QVERIFY(controller.metrics().contains("GPM"));
    controller.selectMetric("GPM");
    QCOMPARE(controller.metric(), "GPM");
    // The highest gpm is 500; a tenth more is 550, rounded up to the next hundred.
    QCOMPARE(controller.axisMax(), 600.0);
    reportEndPositions(controller);
    // Stops 20 ms short of the 170 ms hold that the metric switch started. The new positions are
    // already reported but not yet committed.
    fake.clock.advance(150ms);
    // The texts follow the metric, the boxes stay during the hold.
    QCOMPARE(controller.hoverTargets().at(4).toMap().value("y"), before.value("y"));
    QCOMPARE(controller.hoverTargets().at(4).toMap().value("metricLabel").toString(), "GPM");
    fake.clock.advance(20ms);
    // 100 of 600 at the end: y = 100 - 100 / 600 * 100.
    QCOMPARE(controller.hoverTargets().at(4).toMap().value("y").toDouble(), 100 - 100.0 / 6 - 15);
    QCOMPARE(controller.hoverTargets().at(4).toMap().value("valueText").toString(), "100.0");

    QSignalSpy selection(&controller, &TrendAnalysisChartController::selectionChanged);
    // The metric in use and an unknown name are both ignored without a signal.
    controller.selectMetric("GPM");
    controller.selectMetric("not a metric");
    QCOMPARE(selection.size(), 0);
    QCOMPARE(TrendAnalysisChartController::metricTabKey("GPM"), "trend-metric-tab-GPM");
}

void TestTrendChartController::statusesRebuildRingsAndTooltips()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    // No status is loaded at first, so the texts come from the points alone: a null score reads as
    // failed even though its result is won, and the others follow their result.
    controller.setPoints({ point("a", QVariant::fromValue(nullptr), 300, true, "won"),
        point("b", 6.5, 300, false, "won"), point("c", 7.0, 300, true, "lost"), point("d", 3.0, 300, false, "won") });
    controller.componentComplete();
    controller.setBoxSize(QSizeF(400, 200));
    reportEndPositions(controller);
    fake.clock.advance(0ms);
    // Reads the hover targets afresh on each call, so the same check serves before and after the
    // statuses change.
    const auto statusTexts = [&] {
        QStringList out;
        for (const QVariant &target : controller.hoverTargets())
            out.append(target.toMap().value("statusText").toString());
        return out;
    };
    QCOMPARE(statusTexts(), (QStringList { "Failed", "Win", "Loss", "Win" }));
    QVERIFY(controller.hoverTargets().at(0).toMap().value("isFailed").toBool());
    QCOMPARE(controller.hoverTargets().at(0).toMap().value("dateText").toString(), "1 Jan 1970");

    // Kept from before the rebuild to compare the two plots afterwards.
    const TrendChartData before = controller.chart();
    QSignalSpy chart(&controller, &TrendAnalysisChartController::chartChanged);
    fake.statuses.insert("a", { true, std::nullopt });
    fake.statuses.insert("b", { true, std::nullopt });
    // The status says won and so overrules the lost result of the point. Match d gets no status
    // and keeps the text from its result.
    fake.statuses.insert("c", { false, true });
    QVERIFY(fake.notify);
    fake.notify();
    // Three statuses changed, but one notification makes one rebuild.
    QCOMPARE(chart.size(), 1);
    QCOMPARE(statusTexts(), (QStringList { "Failed", "Pending", "Win", "Win" }));
    const QList<TrendChartPoint> &drawn = controller.chart().input->points;
    // The ring follows the pending flag alone: a has one although its text says Failed, and d has
    // none because its status is unknown.
    QCOMPARE((QList<bool> { drawn[0].ring, drawn[1].ring, drawn[2].ring, drawn[3].ring }),
        (QList<bool> { true, true, false, false }));
    // Only rings changed: the painted chart keeps its spots still.
    QVERIFY(controller.chart().input->samePlot(*before.input));
    // A missing score still plots at 0.
    QCOMPARE(drawn[0].value, 0.0);

    // A notification that changes nothing rebuilds nothing.
    fake.notify();
    QCOMPARE(chart.size(), 1);
}

void TestTrendChartController::hostileListDrawsTheLastWindowAtZero()
{
    FakeProviders fake;
    TrendAnalysisChartController controller(fake.collaborators());
    controller.selectMetric("GPM");
    // With the five odd entries below there are 10,005, and the window keeps the last 20. Index 15
    // is therefore the 1e300 entry, 16 the -1e300 one and 19 the string.
    QVariantList list = points(10'000);
    list.append(QVariantMap {
        { "match_id", QString(100'000, u'9') }, { "gpm", 1e300 }, { "start_time", 1e300 }, { "isQuorvilas", "true" } });
    list.append(QVariantMap { { "gpm", -1e300 }, { "start_time", -1e300 } });
    list.append(QVariantMap { { "gpm", -0.0 }, { "quorvalis_score", std::numeric_limits<double>::quiet_NaN() } });
    list.append(QVariantMap { { "gpm", QVariant::fromValue(nullptr) }, { "xpm", "12" } });
    list.append(QString("not a map"));
    controller.setPoints(list);
    controller.componentComplete();
    controller.frameDone();
    QCOMPARE(controller.shownCount(), 20);
    QCOMPARE(fake.preloads.size(), 1);
    // Preloading covers the whole list and not just the window: 10,000 ordinary ids and the very
    // long one. The four entries without an id are skipped.
    QCOMPARE(fake.preloads[0].size(), 10'001);

    const QList<TrendChartPoint> &drawn = controller.chart().input->points;
    QCOMPARE(drawn.size(), 20);
    QCOMPARE(drawn[15].value, 1e300);
    // Only the value true counts as coached.
    QVERIFY(!drawn[15].coached);
    // An entry that is not a map still takes its place in the window, with the value 0, so the
    // dots and the list stay in step.
    QCOMPARE(drawn[19].value, 0.0);
    // 1e300 plus a tenth still fits a double, so the axis must neither overflow nor fall to zero,
    // which would spoil the divisions behind the positions.
    QVERIFY(std::isfinite(controller.axisMax()) && controller.axisMax() > 0);

    controller.setBoxSize(QSizeF(600, 300));
    reportEndPositions(controller);
    fake.clock.advance(0ms);
    QCOMPARE(controller.hoverTargets().size(), 20);
    for (const QVariant &target : controller.hoverTargets()) {
        const QVariantMap map = target.toMap();
        // One infinite or NaN coordinate would make a hover box that cannot be placed.
        QVERIFY(std::isfinite(map.value("x").toDouble()) && std::isfinite(map.value("y").toDouble()));
        QVERIFY(!map.value("dateText").toString().isEmpty());
    }
    // Start times beyond the calendar show the missing-figure mark.
    QCOMPARE(controller.hoverTargets().at(15).toMap().value("dateText").toString(), QString(QChar(0x2014)));
    QCOMPARE(controller.hoverTargets().at(16).toMap().value("timeText").toString(), QString(QChar(0x2014)));
}

QTEST_GUILESS_MAIN(TestTrendChartController)
#include "tst_trend_chart_controller.moc"
