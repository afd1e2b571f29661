// The trend chart on a real (virtual X) display over fake providers: twenty
// matches of mixed coaching at the two design window sizes (solid against
// dashed series by pixel probes), the 50-game window's halved labels, the
// GPM axis, the white ring of a pending match, the tooltip hanging below a
// high dot and standing above a low one near the window's bottom, the
// failed tooltip, and a hostile list that draws without a crash or a
// binding loop. Screenshots go to build/screenshots for review.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart_controller.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_chart_item.h"
#include "support/log_capture.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// Each case loads a QML sheet into a real window with show(), waits in settle() until the drawing
// rests, and only then reads pixels, item properties or the chart's geometry. Lambdas stand in for
// the data services: they log requested limits in m_trendRequests and answer status lookups from
// m_statuses, so a case fills m_statuses before show(). The points themselves go in as a property
// of the sheet. The view is rebuilt for each test row, while the lambdas stay installed for the
// whole run.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Score and GPM are variants rather than doubles so that a case can pass null as well as a number.
// Every point has the same start time, so matches differ by id and list position, not by date.
QVariantMap trendPoint(const QString &id, QVariant score, QVariant gpm, bool coached, const QString &result = "won")
{
    return { { "match_id", id }, { "quorvalis_score", score }, { "gpm", gpm }, { "xpm", 300 },
        { "start_time", 1700000000 }, { "isQuorvilas", coached }, { "result", result } };
}

// Twenty matches in four stretches of five, coached first; every score 5,
// so each series is a level line across the box's middle.
QVariantList mixedTwenty()
{
    // GPM climbs by 22 a match, from 200 to 200 + 22 * 19 = 618. With (i / 5) % 2, matches 0-4 and
    // 10-14 are coached, 5-9 and 15-19 are not.
    QVariantList points;
    for (int i = 0; i < 20; ++i)
        points.append(trendPoint(QStringLiteral("m%1").arg(i), 5.0, 200 + 22 * i, (i / 5) % 2 == 0));
    return points;
}

// Sum of the channel differences, from 0 for equal colours to 765 for black against white. Alpha
// is ignored. The pixel checks use it with a tolerance because antialiasing shifts colours
// slightly.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Depth-first search of the visual tree, returning the first match or null. Hidden items are found
// too, so a hit says nothing about visibility and callers test that separately.
QQuickItem *findItem(QQuickItem *in, const QString &name)
{
    if (!in)
        return nullptr;
    if (in->objectName() == name)
        return in;
    for (QQuickItem *child : in->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Visible texts of an item's direct children, in order of x or y.
QStringList childTexts(QQuickItem *in)
{
    // Only visible children with a text property count, which leaves out hidden labels and helper
    // items such as repeaters.
    QList<QQuickItem *> children;
    for (QQuickItem *child : in->childItems()) {
        if (child->isVisible() && child->property("text").isValid())
            children.append(child);
    }
    // Child order need not be screen order, hence the sort. Labels of one axis share their other
    // coordinate, so x + y orders a row by x and a column by y; it would not order a grid.
    std::sort(children.begin(), children.end(),
        [](QQuickItem *a, QQuickItem *b) { return a->x() + a->y() < b->x() + b->y(); });
    QStringList texts;
    for (QQuickItem *child : children)
        texts.append(child->property("text").toString());
    return texts;
}

} // namespace

class TestTrendChartUi : public QObject
{
    Q_OBJECT

private:
    // Limits asked for since init(), in order. Cases compare the whole list, so a surplus fetch
    // fails them as well as a missing one.
    QList<int> m_trendRequests;
    // Status by match id. An id without an entry is answered with no status.
    QHash<QString, TrendMatchStatus> m_statuses;
    std::unique_ptr<QQuickView> m_view;

    // Needs a view that show() has loaded; m_view is null before that and again after cleanup().
    // The lookups below all go through here.
    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *item(const QString &name) const { return findItem(root(), name); }
    TrendAnalysisChartController *controller() const
    {
        return root()
            ->property("chart")
            .value<QQuickItem *>()
            ->property("controller")
            .value<TrendAnalysisChartController *>();
    }
    TrendChartItem *chartItem() const { return qobject_cast<TrendChartItem *>(item("trend-chart-item")); }

    void show(QSize window, const QVariantList &points, bool atBottom = false)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        // Initial properties must be set before setSource(), which creates the root object and
        // applies them at that moment.
        m_view->setInitialProperties({ { "points", points }, { "atBottom", atBottom } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_TREND_SHEET_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            m_view->errors().isEmpty() ? "not ready" : qPrintable(m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Until the dots rest and the hover targets stand where they are drawn.
    void settle()
    {
        QTRY_VERIFY(chartItem() && !chartItem()->moving());
        // Hover targets are separate from the drawn dots, so their number is waited for on its
        // own; the fixed pause after it gives their positions time to catch up.
        QTRY_COMPARE(controller()->hoverTargets().size(), controller()->shownCount());
        QTest::qWait(250);
    }

    QImage shoot(const QString &name)
    {
        // Gives the last change time to reach a frame. The saved picture is also the one returned,
        // so pixel checks and screenshot show the same frame. Callers index it by window
        // coordinates, which fits a device pixel ratio of 1.
        QTest::qWait(50);
        const QImage image = m_view->grabWindow();
        image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/trend_chart_") + name + QStringLiteral(".png"));
        return image;
    }

    // A dot's centre in the window.
    QPointF dotInWindow(int index) const
    {
        // Dot centres are in the chart box's coordinates and are mapped to the scene to address
        // window pixels. The index must be below the number of dots drawn.
        const TrendDot &dot = chartItem()->geometry().dots.at(index);
        return item("trend-chart-box")->mapToScene(dot.centre);
    }

    // Hovers a dot's target and returns the tooltip, or null when the target does not exist or no
    // tooltip appears within five seconds.
    QQuickItem *openTooltip(int index)
    {
        QQuickItem *target = item(QStringLiteral("trend-hover-target-%1").arg(index));
        if (!target)
            return nullptr;
        // Targets are 30 by 30, so (15, 15) is the middle.
        const QPoint centre = target->mapToScene(QPointF(15, 15)).toPoint();
        // Starts 40 pixels up and left, outside the target, so that the second move is a real
        // entry even if the pointer was already resting there.
        QTest::mouseMove(m_view.get(), centre - QPoint(40, 40));
        QTest::qWait(30);
        QTest::mouseMove(m_view.get(), centre);
        QQuickItem *tip = nullptr;
        // The search starts at the window's content item, not at the sheet's root, so it also
        // finds a tooltip placed outside the sheet.
        QTest::qWaitFor([&] { return (tip = findItem(m_view->contentItem(), "hoverTooltip")) != nullptr; }, 5000);
        QTest::qWait(50);
        return tip;
    }

    // Waits until the tooltip is gone. Otherwise the next openTooltip() could find the old one at
    // once and check the wrong dot.
    void leaveTooltip()
    {
        QTest::mouseMove(m_view.get(), QPoint(2, 2));
        QTRY_VERIFY(!findItem(m_view->contentItem(), "hoverTooltip"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
        QVERIFY(FontRegistry::registerAppFonts());
        // Installed before any view exists. The lambdas capture this object, which is why
        // cleanupTestCase() replaces them with empty ones.
        TrendAnalysisChartController::Collaborators c;
        // Records the limit and delivers nothing, so a fetch never changes the points a case
        // passed in.
        c.updateTrendData = [this](int limit) { m_trendRequests.append(limit); };
        c.preloadTrendStatuses = [](const QStringList &) {};
        c.trendStatusFor = [this](const QString &id) -> std::optional<TrendMatchStatus> {
            const auto found = m_statuses.constFind(id);
            return found == m_statuses.cend() ? std::nullopt : std::optional<TrendMatchStatus>(*found);
        };
        c.releaseTrendIds = [] {};
        TrendAnalysisChartController::installCollaborators(std::move(c));
    }

    void init()
    {
        // Runs before every data row too, so each window size starts with an empty request list.
        m_trendRequests.clear();
        m_statuses.clear();
    }

    void cleanup() { m_view.reset(); }

    void cleanupTestCase() { TrendAnalysisChartController::installCollaborators({}); }

    void mixedTwentyAtWindowSizes_data()
    {
        QTest::addColumn<QSize>("window");
        // Both sizes keep the box height inside its limits: 0.42 * 900 = 378 and 0.42 * 800 = 336,
        // so neither limit applies.
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void mixedTwentyAtWindowSizes()
    {
        QFETCH(QSize, window);
        // The one pending match: an uncoached dot in the second stretch.
        m_statuses.insert("m7", { true, std::nullopt });
        show(window, mixedTwenty());
        settle();
        const QImage image = shoot(QStringLiteral("mixed_%1x%2").arg(window.width()).arg(window.height()));
        QCOMPARE(m_trendRequests, QList<int> { 20 });

        QCOMPARE(childTexts(item("trend-x-labels")).size(), 20);
        QCOMPARE(childTexts(item("trend-y-labels")), (QStringList { "10", "8", "6", "4", "2", "0" }));
        // The box is H = 0.42 of the window's height (within 220..380).
        QCOMPARE(item("trend-chart-box")->height(), std::clamp(0.42 * window.height(), 220.0, 380.0));

        // Along the level line between two dots, past their radius: the
        // coached stretch is solid blue, the uncoached one dashed grey.
        const auto runAlong = [&](int from, QRgb colour) {
            const QPointF a = dotInWindow(from);
            const QPointF b = dotInWindow(from + 1);
            int on = 0, off = 0;
            // Leaves out 8 pixels at either end so that the dots themselves are not counted as
            // line.
            for (int x = int(a.x()) + 8; x <= int(b.x()) - 8; ++x) {
                // The pixel row the centre falls in.
                const QRgb pixel = image.pixel(x, int(a.y()));
                (distance(pixel, colour) < 90 ? on : off) += 1;
            }
            return std::pair(on, off);
        };
        // Dots 1 and 2 are both coached, so the segment between them must match the blue at every
        // pixel; one miss means a gap.
        const auto [solidOn, solidOff] = runAlong(1, 0xFF3D8BFF);
        QVERIFY2(solidOff == 0 && solidOn > 10, qPrintable(QStringLiteral("%1 %2").arg(solidOn).arg(solidOff)));
        // Dots 5 and 6 are both uncoached. Requiring more than four hits and more than four misses
        // proves both dashes and gaps, which a solid or an absent line would fail.
        const auto [dashOn, dashOff] = runAlong(5, 0xFF7088A8);
        QVERIFY2(dashOn > 4 && dashOff > 4, qPrintable(QStringLiteral("%1 %2").arg(dashOn).arg(dashOff)));

        // The pending dot's ring: white at r + 0.4 beside it, and only there.
        const QPointF ringed = dotInWindow(7);
        // Dot 8 is uncoached like dot 7 but has no status, which makes it the control for the
        // ring.
        const QPointF plain = dotInWindow(8);
        const qreal reach = 4 + 0.4;
        // Probes straight above the centre, where the level series line does not run. Under 90
        // counts as white and over 200 as clearly not, so a blurred in-between colour fails either
        // check.
        QVERIFY(distance(image.pixel(int(ringed.x()), int(ringed.y() - reach)), 0xFFFFFFFF) < 90);
        QVERIFY(distance(image.pixel(int(plain.x()), int(plain.y() - reach)), 0xFFFFFFFF) > 200);
    }

    void fiftyGameWindowHalvesItsLabels()
    {
        QVariantList points;
        for (int i = 0; i < 50; ++i)
            points.append(trendPoint(QString::number(i), double(i % 10), 300, i % 3 == 0));
        show(QSize(1440, 900), points);
        // Waits for the opening request before changing the range, so that 20 is sure to come
        // first in the list compared below.
        QTRY_COMPARE(m_trendRequests, QList<int> { 20 });
        controller()->selectRange("Last 50 Games");
        settle();
        shoot("window50");
        QCOMPARE(m_trendRequests, (QList<int> { 20, 50 }));
        QCOMPARE(item("trend-range-field")->property("displayText").toString(), "Last 50 Games");
        // The first game keeps its label and then every second one follows: 1, 2, 4, 6 up to 50,
        // 26 labels for 50 dots.
        QStringList expected { "1" };
        for (int n = 2; n <= 50; n += 2)
            expected.append(QString::number(n));
        QCOMPARE(childTexts(item("trend-x-labels")), expected);
        QCOMPARE(chartItem()->geometry().dots.first().radius, 3.0);
    }

    void gpmAxisFromTheLargestValue()
    {
        QVariantList points = mixedTwenty();
        // Raises the largest GPM from 618 to 640. The axis then runs to 800 in five steps of 160,
        // leaving room above the top value.
        points[3] = trendPoint("m3", 5.0, 640, true);
        show(QSize(1440, 900), points);
        QQuickItem *tab = item("trend-metric-tab-GPM");
        QVERIFY(tab);
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
        // The click is handled through the event loop, so the metric is waited for before settle()
        // looks at the dots.
        QTRY_COMPARE(controller()->metric(), "GPM");
        settle();
        shoot("gpm");
        QCOMPARE(childTexts(item("trend-y-labels")), (QStringList { "800", "640", "480", "320", "160", "0" }));
        // Switching the metric fetches nothing.
        QCOMPARE(m_trendRequests, QList<int> { 20 });
    }

    void tooltipBelowAHighDotAboveALowOne()
    {
        QVariantList points;
        points.append(trendPoint("high", 10.0, 512, true, "won"));
        points.append(trendPoint("low", 0.0, 300, false, "lost"));
        // A variant holding nullptr is valid but null, a score that is present without a value. It
        // is this dot that gets the failed tooltip.
        points.append(trendPoint("failed", QVariant::fromValue(nullptr), 300, false, "won"));
        show(QSize(1440, 900), points, true);
        settle();

        QQuickItem *below = openTooltip(0);
        QVERIFY(below);
        const QRectF high = item("trend-hover-target-0")->mapRectToScene(QRectF(0, 0, 30, 30));
        // The gap to the target is 10 pixels, so the tooltip starts 15 + 10 = 25 below the
        // target's middle.
        QCOMPARE(below->y(), high.bottom() + 10);
        QCOMPARE(below->width(), 220.0);
        QCOMPARE(below->property("below").toBool(), true);
        QQuickItem *status = findItem(below, "trendTooltip.status");
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), "Win");
        QCOMPARE(status->property("color").value<QColor>(), QColor::fromRgba(0xFF44D37A));
        QCOMPARE(findItem(below, "trendTooltip.value")->property("text").toString(), "10.0");
        shoot("tooltip_below");
        leaveTooltip();

        QQuickItem *above = openTooltip(1);
        QVERIFY(above);
        const QRectF low = item("trend-hover-target-1")->mapRectToScene(QRectF(0, 0, 30, 30));
        // Confirms the setup first: fewer than 190 pixels remain under the low dot's target. With
        // more room the side check that follows would not exercise the flip.
        QVERIFY(m_view->height() - low.bottom() < 190);
        QCOMPARE(above->property("below").toBool(), false);
        QCOMPARE(above->y() + above->height(), low.top() - 10);
        QCOMPARE(findItem(above, "trendTooltip.status")->property("text").toString(), "Loss");
        shoot("tooltip_above");
        leaveTooltip();

        QQuickItem *failed = openTooltip(2);
        QVERIFY(failed);
        // Both parts exist in the tooltip's tree, so their visibility is what tells the failed
        // form from the normal one.
        QVERIFY(findItem(failed, "trendTooltip.failed")->isVisible());
        QVERIFY(!findItem(failed, "trendTooltip.value")->isVisible());
        QCOMPARE(findItem(failed, "trendTooltip.failedStatus")->property("color").value<QColor>(),
            QColor::fromRgba(0xFFFF4D4D));
        shoot("tooltip_failed");
    }

    void hostileListDrawsWithoutLoops()
    {
        // Must exist before show(), so that warnings raised while the sheet loads are captured
        // too.
        test::LogCapture log;
        const QString longText(100'000, u'x');
        QVariantList points;
        // i % 11 walks the scores from 0 to 10, both ends of the axis included.
        for (int i = 0; i < 10'000; ++i)
            points.append(trendPoint(QString::number(i), double(i % 11), 300, i % 2 == 0));
        points.append(trendPoint(longText, 1e300, 1e300, true, longText));
        points.append(trendPoint("neg", -1e300, -1e300, false));
        points.append(trendPoint("zero", -0.0, -0.0, true));
        points.append(trendPoint("null", QVariant::fromValue(nullptr), QVariant::fromValue(nullptr), false));
        points.append(trendPoint("nan", std::numeric_limits<double>::quiet_NaN(), 5, true));
        show(QSize(1280, 800), points);
        settle();
        shoot("hostile");
        // Repeats the drawing on the other axis, because the extreme values sit in both score and
        // GPM.
        controller()->selectMetric("GPM");
        settle();
        shoot("hostile_gpm");

        QCOMPARE(controller()->shownCount(), 20);
        // Proves that painting took place; the geometry checks below could otherwise pass on a
        // chart that was never drawn.
        QVERIFY(chartItem()->paintCount() > 0);
        // Every dot must have a finite height within the box. Both edges are allowed, since a
        // score of 0 or 10 lies exactly on one.
        for (const TrendDot &dot : chartItem()->geometry().dots) {
            QVERIFY(std::isfinite(dot.centre.y()));
            QVERIFY(dot.centre.y() >= 0 && dot.centre.y() <= item("trend-chart-box")->height());
        }
        QVERIFY(!log.contains("Binding loop"));
        QVERIFY(!log.contains("TypeError"));

        // No points: nothing at all, not even the header.
        root()->setProperty("points", QVariantList {});
        QTRY_VERIFY(!root()->property("chart").value<QQuickItem *>()->isVisible());
        // Hiding alone is not enough: the height must also drop to zero, so that the empty chart
        // takes no space in the page.
        QCOMPARE(root()->property("chart").value<QQuickItem *>()->height(), 0.0);
    }
};

QTEST_MAIN(TestTrendChartUi)
#include "tst_trend_chart_ui.moc"
