// The review header over the recent matches graph on a real (virtual X)
// display with OpenGL, at the two design window sizes and the Small, Normal
// and Largest zooms. The header lays its six tiles in one row on a desktop
// window with room and in two rows of three otherwise (also just below the
// threshold, with the card still beside them), and puts the card under the
// band on a narrow window. The graph draws the first point's dot from its
// overlay (a pixel probe at x = 1), rings a pending match in white, shows a
// tooltip on hover, and on a tap hands the page the id exactly as the
// server sent it ("../settings" and "1/2" included; the page checks it),
// an empty id nothing. Hostile values draw without a warning.
// Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/providers/game_analysis_match_list_model.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/game_analysis/graph/most_recent_matches_line_chart.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using quorvalis::test::LogCapture;

namespace {

QVariantMap row(const QString &id, QVariant score, const QString &result, const QString &status)
{
    return { { "matchId", id }, { "heroId", 1 }, { "heroName", "Anti-Mage" }, { "role", "carry" },
        { "facet", "" }, { "isRadiant", true }, { "result", result }, { "duration", "41:05" }, { "kills", 7 },
        { "deaths", 2 }, { "assists", 11 }, { "quorvalisScore", score }, { "startTime", 1700000000 },
        { "status", status } };
}

// The answer's order, newest first: the newest ("m0") won with its
// analysis PENDING, "m10" lost at 0, the oldest ("m19") won at 6.
QVariantList twentyNewestFirst()
{
    QVariantList rows;
    for (int i = 0; i < 20; ++i) {
        const QString status = i == 0 ? "PENDING" : i == 7 ? "failed" : "completed";
        const double score = i == 10 ? 0 : i == 19 ? 6 : 2 + (i * 37 % 70) / 10.0;
        rows.append(row(QStringLiteral("m%1").arg(i), score, i % 3 == 1 && i != 19 ? "lost" : "won", status));
    }
    return rows;
}

QVariantMap statsMap()
{
    return { { "total_games", 143 }, { "games_with_quorvalis", 37 }, { "win_rate", 52.5 },
        { "avg_kda", "5.2 / 3.1 / 9.8" }, { "avg_gpm", 512 }, { "avg_xpm", 604 }, { "most_played_role", "carry" },
        { "most_played_hero", QVariantMap { { "hero_id", 1 }, { "hero_name", "anti-Mage" } } } };
}

QVariantMap recent()
{
    return { { "wins", 11 }, { "losses", 9 }, { "win_rate", 55 } };
}

} // namespace

class TestGameAnalysisViewsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *item(const QString &name) const { return sheet_probe::findItem(root(), name); }
    MostRecentMatchesLineChart *chart() const
    {
        return qobject_cast<MostRecentMatchesLineChart *>(item("recent-line-chart"));
    }

    void load(QSize window, double zoom, const QVariantMap &properties)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        QVariantMap initial = properties;
        initial.insert("zoom", zoom);
        m_view->setInitialProperties(initial);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_GA_VIEWS_QML_DIR "/GameAnalysisViewsSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QTRY_COMPARE(root()->width(), qreal(window.width()));
    }

    void shoot(const QString &name)
    {
        QTest::qWait(150);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/game_analysis_") + name + QStringLiteral(".png")));
    }

    QPointF sceneOf(QQuickItem *in, QPointF local) const { return in->mapToScene(local); }

    // Brightest pixel within `radius` of a scene point.
    int brightestNear(QPointF scene, int radius) const
    {
        const QRectF area(scene.x() - radius, scene.y() - radius, 2 * radius + 1, 2 * radius + 1);
        const QRect r = area.toAlignedRect().intersected(m_image.rect());
        int best = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                best = std::max(best, sheet_probe::brightness(m_image.pixelColor(x, y)));
        return best;
    }

    QQuickItem *hover(int index)
    {
        QQuickItem *target = item(QStringLiteral("recent-hover-target-%1").arg(index));
        if (!target)
            return nullptr;
        const QPoint centre = sceneOf(target, QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(m_view.get(), centre - QPoint(30, 30));
        QTest::qWait(30);
        QTest::mouseMove(m_view.get(), centre);
        QQuickItem *tip = nullptr;
        QTest::qWaitFor([&] { return (tip = sheet_probe::findItem(m_view->contentItem(), "hoverTooltip")) != nullptr; },
            5000);
        return tip;
    }

    void tap(int index)
    {
        QQuickItem *target = item(QStringLiteral("recent-hover-target-%1").arg(index));
        QVERIFY(target);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            sceneOf(target, QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    QStringList opened() const { return root()->property("opened").toStringList(); }

    static void sizesAndZooms()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("oneRow");
        // Largest leaves a logical window below the desktop breakpoint.
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            for (const auto &[zoom, label, one] :
                { std::tuple(0.9, "small", true), std::tuple(1.0, "normal", true), std::tuple(1.5, "largest", false) })
                QTest::addRow("%dx%d %s", size.width(), size.height(), label) << size << zoom << one;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
    }

    void cleanup() { m_view.reset(); }

    void headerAtWindowSizes_data() { sizesAndZooms(); }
    void headerAtWindowSizes()
    {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        QFETCH(bool, oneRow);
        LogCapture log;
        load(window, zoom,
            { { "showGraph", false }, { "stats", statsMap() }, { "score", 7.4 }, { "analysedMatches", 37 },
                { "deltaText", "4.2%" }, { "deltaPositive", true } });
        QQuickItem *header = item("review-header");
        QCOMPARE(header->property("oneRow").toBool(), oneRow);
        QCOMPARE(item("ga-header-row-1")->isVisible(), !oneRow);

        // One row holds all six tiles side by side; two rows three each,
        // the KDA opening the second.
        QQuickItem *first = item("ga-header-tile-total games");
        QQuickItem *kdaTile = item("ga-header-tile-avg KDA");
        QVERIFY(first && kdaTile);
        const QRectF firstRect = sheet_probe::sceneRect(first);
        const QRectF kdaRect = sheet_probe::sceneRect(kdaTile);
        if (oneRow) {
            QCOMPARE(kdaRect.top(), firstRect.top());
        } else {
            QVERIFY(kdaRect.top() >= firstRect.bottom());
            QCOMPARE(kdaRect.left(), firstRect.left());
        }
        // The card stands beside the band, as tall as it.
        const QRectF band = sheet_probe::sceneRect(item("ga-header-band"));
        const QRectF card = sheet_probe::sceneRect(item("ga-header-score-card"));
        QVERIFY(card.left() > band.right());
        QCOMPARE(card.height(), band.height());
        QVERIFY(card.height() >= 148 * zoom - 0.5);
        QCOMPARE(item("ga-header-role")->property("text").toString(), QStringLiteral("Carry"));
        shoot(QStringLiteral("header_%1x%2_%3").arg(window.width()).arg(window.height()).arg(zoom));
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    // On a desktop window a band just short of the threshold falls into two
    // rows with the card still at the side; just over it, one row.
    void headerAroundTheThreshold()
    {
        load(QSize(1440, 900), 1.0, { { "showGraph", false }, { "stats", statsMap() } });
        QQuickItem *header = item("review-header");
        QQmlExpression numberSize(qmlContext(header), header, "AppTextStyles.numberLg.pixelSize");
        const double f = numberSize.evaluate().toDouble() / 24;
        QVERIFY(f > 0);
        const double threshold = f * 579 + 192 + 5;
        const double beside = 24 + 320;
        root()->setProperty("headerWidth", threshold + beside - 0.5);
        QTRY_VERIFY(!header->property("oneRow").toBool());
        QVERIFY(item("ga-header-row-1")->isVisible());
        QVERIFY(sheet_probe::sceneRect(item("ga-header-score-card")).left()
            > sheet_probe::sceneRect(item("ga-header-band")).right());
        shoot("header_two_rows_just_below_threshold");
        root()->setProperty("headerWidth", threshold + beside + 0.5);
        QTRY_VERIFY(header->property("oneRow").toBool());
        QVERIFY(!item("ga-header-row-1")->isVisible());
        shoot("header_one_row_at_threshold");
    }

    void headerOnANarrowWindowWithoutAnswer()
    {
        LogCapture log;
        load(QSize(560, 760), 1.0, { { "showGraph", false }, { "stats", QVariant() }, { "hidden", true },
                                       { "score", 6.1 }, { "deltaPositive", true }, { "deltaText", "3.0%" } });
        const QRectF band = sheet_probe::sceneRect(item("ga-header-band"));
        const QRectF card = sheet_probe::sceneRect(item("ga-header-score-card"));
        QVERIFY(card.top() >= band.bottom());
        QCOMPARE(card.width(), band.width());
        QCOMPARE(card.height(), 220.0);
        QVERIFY(!item("review-header")->property("oneRow").toBool());
        // No answer: every value, the role and the hero are the mark.
        QCOMPARE(item("ga-header-role")->property("text").toString(), QStringLiteral("\u2014"));
        QCOMPARE(item("ga-header-hero-name")->property("text").toString(), QStringLiteral("\u2014"));
        QCOMPARE(item("ga-header-kda-whole")->property("text").toString(), QStringLiteral("\u2014"));
        shoot("header_narrow_no_answer");
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void headerWithHostileStatistics()
    {
        LogCapture log;
        QVariantMap hostile = statsMap();
        hostile["avg_kda"] = QString(1000, u'/');
        hostile["most_played_role"] = QString(10000, u'r');
        hostile["most_played_hero"] = QVariantMap { { "hero_id", 1e300 }, { "hero_name", QString(10000, u'h') } };
        hostile["total_games"] = 1e300;
        hostile["win_rate"] = -1e300;
        load(QSize(1280, 800), 1.0, { { "showGraph", false }, { "stats", hostile } });
        // The KDA is scaled down to its tile, never past it.
        QQuickItem *kda = item("ga-header-kda");
        QQuickItem *whole = item("ga-header-kda-whole");
        QCOMPARE(whole->property("text").toString().size(), 1000);
        QVERIFY(whole->scale() < 1);
        QVERIFY(whole->width() * whole->scale() <= kda->width() + 0.5);
        const QRectF band = sheet_probe::sceneRect(item("ga-header-band"));
        QVERIFY(sheet_probe::sceneRect(item("ga-header-hero-name")).right() <= band.right() + 0.5);
        QVERIFY(sheet_probe::sceneRect(item("ga-header-role")).right() <= band.right() + 0.5);
        shoot("header_hostile");
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void graphAtWindowSizes_data() { sizesAndZooms(); }
    void graphAtWindowSizes()
    {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        LogCapture log;
        load(window, zoom,
            { { "showHeader", false }, { "matches", twentyNewestFirst() }, { "recent", recent() }, { "pending", 3 },
                { "failed", 0 } });
        QTRY_VERIFY(chart() && !chart()->moving());
        QCOMPARE(chart()->targets().size(), 20);
        QCOMPARE(item("recent-graph-title")->property("text").toString(), QStringLiteral("Most Recent 20 Games"));
        QCOMPARE(item("recent-figure-Win Rate")->property("text").toString(), QStringLiteral("55.0%"));
        QCOMPARE(item("recent-figure-Pending")->property("text").toString(), QStringLiteral("3P"));
        QVERIFY(item("recent-figure-Pending")->isVisible());
        QVERIFY(!item("recent-figure-Failed")->isVisible());
        shoot(QStringLiteral("graph_%1x%2_%3").arg(window.width()).arg(window.height()).arg(zoom));

        // The oldest match (won, 6.0) stands at x = 1 on the left axis: its
        // green dot is the overlay's.
        const RecentGraphGeometry &g = chart()->geometry();
        const auto overlay = std::find_if(
            g.overlayDots.begin(), g.overlayDots.end(), [](const RecentGraphDot &d) { return d.index == 0; });
        QVERIFY(overlay != g.overlayDots.end());
        QCOMPARE(overlay->centre.x(), g.frame.left);
        const QColor atFirst = sheet_probe::at(m_image, sceneOf(chart(), overlay->centre));
        QVERIFY2(sheet_probe::near(atFirst, QColor(0x44, 0xD3, 0x7A), 40), qPrintable(atFirst.name()));
        // The lost match at 0 lies on the bottom axis with a red overlay dot.
        const auto zero = std::find_if(
            g.overlayDots.begin(), g.overlayDots.end(), [](const RecentGraphDot &d) { return d.index == 9; });
        QVERIFY(zero != g.overlayDots.end());
        QCOMPARE(zero->centre.y(), g.frame.bottom());
        const QColor atZero = sheet_probe::at(m_image, sceneOf(chart(), zero->centre));
        QVERIFY2(sheet_probe::near(atZero, QColor(0xFF, 0x4D, 0x4D), 40), qPrintable(atZero.name()));
        // The newest match, won and PENDING, at x = 20: a green dot with a
        // white ring.
        const RecentGraphDot &newest = g.seriesDots.last();
        QCOMPARE(newest.index, 19);
        QVERIFY(newest.ring);
        const QPointF ring = newest.centre + QPointF(0, -(MostRecentMatchesLineChart::kDotRadius + 1.5));
        QVERIFY(brightestNear(sceneOf(chart(), ring), 1) > 600);
        QVERIFY(sheet_probe::near(sheet_probe::at(m_image, sceneOf(chart(), newest.centre)), QColor(0x44, 0xD3, 0x7A), 40));
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void graphTooltipAndTaps()
    {
        LogCapture log;
        QVariantList rows = twentyNewestFirst();
        rows[0] = row("../settings", 8, "won", "completed");
        rows[1] = row("1/2", 4, "lost", "FAILED");
        rows[2] = row("", 5, "won", "completed");
        QVariantMap longName = row("42", 7.5, "won", "completed");
        longName["heroName"] = QString(10000, u'n');
        longName["startTime"] = qint64(1) << 62;
        rows[3] = longName;
        load(QSize(1440, 900), 1.0, { { "showHeader", false }, { "matches", rows }, { "recent", recent() } });
        QTRY_VERIFY(chart() && chart()->targets().size() == 20);

        // Chronological index 16 is the answer's fourth match.
        QQuickItem *tip = hover(16);
        QVERIFY(tip);
        QCOMPARE(tip->width(), 260.0);
        QQuickItem *hero = sheet_probe::findItem(tip, "recent-tooltip-hero");
        QVERIFY(hero);
        QVERIFY(hero->width() < 260);
        QCOMPARE(sheet_probe::findItem(tip, "recent-tooltip-date")->property("text").toString(), QStringLiteral("\u2014"));
        shoot("graph_tooltip");

        // Taps hand the raw id to the page, a failed match's too; a point
        // without an id opens nothing.
        tap(19);
        tap(18);
        tap(17);
        tap(16);
        QTRY_COMPARE(opened(), QStringList({ "../settings", "1/2", "42" }));
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    // As the page hands it over: the history's own list model, whose first
    // page changes under the graph on a refresh.
    void graphFollowsTheHistoryListModel()
    {
        LogCapture log;
        GameAnalysisMatchListModel model;
        const auto page = [](int count, const QString &prefix) {
            std::vector<GameAnalysisMatchModel> matches;
            for (int i = 0; i < count; ++i) {
                GameAnalysisMatchModel m;
                m.matchId = prefix + QString::number(i);
                m.result = i % 2 ? "lost" : "WON";
                m.status = "completed";
                m.quorvalisScore = 3 + i % 5;
                m.startTime = 1700000000 - 3600 * i;
                m.duration = "35:10";
                matches.push_back(m);
            }
            return matches;
        };
        model.setMatches(page(5, "a"));
        load(QSize(1440, 900), 1.0,
            { { "showHeader", false }, { "matches", QVariant::fromValue<QObject *>(&model) }, { "recent", recent() } });
        QTRY_COMPARE(chart()->targets().size(), 5);
        QCOMPARE(item("recent-graph-title")->property("text").toString(), QStringLiteral("Most Recent 5 Games"));
        // The answer's first match is the newest, at the right end.
        QCOMPARE(chart()->targets().last().toMap().value("matchId").toString(), QStringLiteral("a0"));
        model.setMatches(page(12, "b"));
        QTRY_COMPARE(chart()->targets().size(), 12);
        QCOMPARE(item("recent-graph-title")->property("text").toString(), QStringLiteral("Most Recent 12 Games"));
        QCOMPARE(chart()->targets().last().toMap().value("matchId").toString(), QStringLiteral("b0"));
        tap(11);
        QTRY_COMPARE(opened(), QStringList({ "b0" }));
        model.setMatches(std::vector<GameAnalysisMatchModel>());
        QTRY_VERIFY(chart()->targets().isEmpty());
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void graphWithoutDataOrWithHostileScores()
    {
        LogCapture log;
        // The locked view's backdrop: no list and no summary.
        load(QSize(1280, 800), 1.0, { { "showHeader", false } });
        QTRY_VERIFY(chart());
        QVERIFY(chart()->targets().isEmpty());
        QCOMPARE(item("recent-graph-title")->property("text").toString(), QStringLiteral("Most Recent  Games"));
        QCOMPARE(item("recent-figure-Wins")->property("text").toString(), QStringLiteral("\u2014"));
        shoot("graph_empty");

        QVariantList rows;
        for (const QVariant &score : { QVariant(1e300), QVariant(-1e300), QVariant("7.5"), QVariant("lots"),
                 QVariant(std::numeric_limits<double>::quiet_NaN()), QVariant(10.0) })
            rows.append(row(QString::number(rows.size()), score, "won", "pending"));
        root()->setProperty("matches", rows);
        QTRY_COMPARE(chart()->targets().size(), 6);
        const RecentGraphGeometry &g = chart()->geometry();
        for (const QPointF &spot : g.spots) {
            QVERIFY(spot.y() >= g.frame.top && spot.y() <= g.frame.bottom());
            QVERIFY(spot.x() >= g.frame.left && spot.x() <= g.frame.right());
        }
        shoot("graph_hostile_scores");
        QVERIFY2(log.lines().filter("qml").isEmpty(), qPrintable(log.lines().join('\n')));
    }
};

QTEST_MAIN(TestGameAnalysisViewsUi)
#include "tst_game_analysis_views_ui.moc"
