/*
 * Checks how recent matches become a line chart, from loosely typed rows to finished shapes and
 * texts. Rows are read into RecentMatch values, put in chronological order, numbered as points
 * from x = 1 and laid out as a curve, dots, grid and labels. Most tests call these steps directly
 * as plain functions; the last two go through the objects that hold a summary and a chart. The
 * layout tests share a 400 x 230 item with 40 reserved on the left and 30 at the bottom, so their
 * expected pixels can be compared. Out-of-range numbers and mistyped fields run through the whole
 * set.
 */
#include "presentation/providers/game_analysis_match_list_model.h"
#include "presentation/screens/game_analysis/graph/most_recent_matches_line_chart.h"
#include "presentation/screens/game_analysis/graph/recent_matches_geometry.h"
#include "presentation/screens/game_analysis/graph/recent_matches_graph_data.h"
#include "presentation/screens/game_analysis/graph/row_fields.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace quorvalis;

namespace {

// NaN does not equal itself, so a result that should be NaN is tested with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The two ends that whole-number fields are held to when a value does not fit into 64 bits.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The defaults give a won, completed match, which draws without a ring. Tests pass the last two
// arguments when the result or the status matters.
RecentMatch match(const QString &id, double score, bool won = true, const QString &status = "completed")
{
    RecentMatch m;
    m.matchId = id;
    m.score = score;
    m.won = won;
    m.status = status;
    return m;
}

// The answer's order: m0 is the newest.
QList<RecentMatch> newestFirst(int count)
{
    // Scores run from 1 to 9 and start over, so no generated match touches the axis or has to be
    // clamped.
    QList<RecentMatch> out;
    for (int i = 0; i < count; ++i)
        out.append(match(QStringLiteral("m%1").arg(i), 1 + i % 9));
    return out;
}

// Only the arguments vary. The result is text here, as in the history, and whether the match was
// won is worked out when the row is read.
GameAnalysisMatchModel historyMatch(const QString &id, double score, const QString &result, const QString &status)
{
    GameAnalysisMatchModel m;
    m.matchId = id;
    m.quorvalisScore = score;
    m.result = result;
    m.status = status;
    m.heroName = QStringLiteral("Hero ") + id;
    m.kills = 7;
    m.deaths = 2;
    m.assists = 11;
    m.duration = QStringLiteral("41:05");
    m.startTime = 1700000000;
    return m;
}

} // namespace

class TestRecentMatchesGraph : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestStandsAtTheRightEnd_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("oldest");
        QTest::addRow("twenty") << 20 << 20 << "m19";
        QTest::addRow("three") << 3 << 3 << "m2";
        // The range has 20 positions: the 20 newest are kept.
        QTest::addRow("twenty-five") << 25 << 20 << "m19";
        QTest::addRow("none") << 0 << 0 << "";
    }
    void newestStandsAtTheRightEnd()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        QFETCH(QString, oldest);
        const QList<RecentMatch> order = chronologicalMatches(newestFirst(given));
        QCOMPARE(order.size(), shown);
        // first() and last() need at least one element, so the empty case ends with the size
        // check.
        if (shown == 0)
            return;
        QCOMPARE(order.first().matchId, oldest);
        QCOMPARE(order.last().matchId, QStringLiteral("m0"));
        const QList<RecentGraphPoint> points = recentGraphPoints(order);
        // Positions count from 1, not 0, and follow the number of matches: three matches stand at
        // x = 1, 2 and 3.
        QCOMPARE(points.first().x, 1);
        QCOMPARE(points.last().x, shown);
        // Twenty newest first: the newest is drawn at x = 20, at the plot's
        // right edge; the oldest at x = 1 on the left axis.
        const RecentGraphFrame frame = recentGraphFrame(QSizeF(400, 230), 40, 30);
        QCOMPARE(recentGraphPosition(frame, points.first().x, 0).x(), 40.0);
        // The x range stays at 1 to 20 however few matches there are. Three matches end near x =
        // 77 pixels, well short of the right edge, so the check applies to a full chart.
        if (shown == 20)
            QCOMPARE(recentGraphPosition(frame, points.last().x, 0).x(), frame.right());
    }

    void positionsOnTheFixedRanges_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QPointF>("expected");
        // Item 400 x 230, 40 reserved on the left and 30 at the bottom, 8
        // of room above and to the right: W = 352, H = 192 from y = 8.
        QTest::addRow("first at zero") << 1.0 << 0.0 << QPointF(40, 200);
        QTest::addRow("last at ten") << 20.0 << 10.0 << QPointF(392, 8);
        // Twenty positions leave 19 gaps, so x = 5 lies 4/19 of the way across, at about 114.1
        // pixels. A score of 7.5 lies a quarter of the height below the top, at 56.
        QTest::addRow("x 5, 7.5") << 5.0 << 7.5 << QPointF(40 + 4.0 / 19 * 352, 8 + 192 * 0.25);
    }
    void positionsOnTheFixedRanges()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QPointF, expected);
        const QPointF at = recentGraphPosition(recentGraphFrame(QSizeF(400, 230), 40, 30), x, y);
        // Compared with a tolerance, since fractions such as 4/19 have no exact double.
        QVERIFY2(std::abs(at.x() - expected.x()) < 1e-9 && std::abs(at.y() - expected.y()) < 1e-9,
            qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));
    }

    // Which dots the series draws and which come from the overlays, with
    // the scores that lie outside 0..10.
    void seriesOrOverlayDot_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("series");
        // A dot belongs to the overlays when it is the first point or when its clamped score is
        // zero; the rest are drawn by the series.
        QTest::addRow("first point") << 1 << 7.5 << 7.5 << false;
        QTest::addRow("7.5 at x 5") << 5 << 7.5 << 7.5 << true;
        QTest::addRow("zero on the axis") << 5 << 0.0 << 0.0 << false;
        QTest::addRow("negative clamps to the axis") << 5 << -3.0 << 0.0 << false;
        QTest::addRow("-1e300") << 5 << -1e300 << 0.0 << false;
        QTest::addRow("above ten clamps to the top") << 5 << 15.0 << 10.0 << true;
        QTest::addRow("1e300") << 7 << 1e300 << 10.0 << true;
        // NaN cannot be ordered against the limits and is drawn as zero, on the axis.
        QTest::addRow("NaN") << 5 << kNaN << 0.0 << false;
        // Zero is compared exactly: a score just above it still belongs to the series.
        QTest::addRow("tiny positive") << 2 << 1e-9 << 1e-9 << true;
    }
    void seriesOrOverlayDot()
    {
        QFETCH(int, x);
        QFETCH(double, score);
        QFETCH(double, y);
        QFETCH(bool, series);
        QList<RecentMatch> order;
        // Fills the places before the tested one with a score of 5, so that the last match stands
        // at the wanted x and is the only one that varies.
        for (int i = 1; i <= x; ++i)
            order.append(match(QStringLiteral("m%1").arg(i), i == x ? score : 5));
        const QList<RecentGraphPoint> points = recentGraphPoints(order);
        QCOMPARE(points.last().y, y);
        const RecentGraphGeometry g = recentGraphGeometry(points, QSizeF(400, 230), 40, 30);
        const auto has = [&](const QList<RecentGraphDot> &dots) {
            // The index of a dot counts from 0 while x counts from 1.
            return std::any_of(dots.begin(), dots.end(), [&](const RecentGraphDot &d) { return d.index == x - 1; });
        };
        QCOMPARE(has(g.seriesDots), series);
        QCOMPARE(has(g.overlayDots), !series);
        // Together with the two checks above, the sum shows that no dot is drawn twice or left
        // out.
        QCOMPARE(g.seriesDots.size() + g.overlayDots.size(), qsizetype(x));
    }

    void ringAndColourOfADot_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("won");
        QTest::addColumn<bool>("ring");
        // A ring marks a pending or failed analysis. The status is compared without regard to case
        // but is not trimmed, so blanks around the word mean no ring.
        QTest::addRow("won, PENDING") << "PENDING" << true << true;
        QTest::addRow("lost, pending") << "pending" << false << true;
        QTest::addRow("Failed") << "Failed" << true << true;
        QTest::addRow("completed") << "completed" << true << false;
        QTest::addRow("blanks around pending") << " pending " << false << false;
        QTest::addRow("empty") << "" << false << false;
    }
    void ringAndColourOfADot()
    {
        QFETCH(QString, status);
        QFETCH(bool, won);
        QFETCH(bool, ring);
        // The tested match is in the middle because the first point goes to the overlays. That
        // makes it the first dot of the series, with index 1.
        const QList<RecentGraphPoint> points
            = recentGraphPoints({ match("a", 5), match("b", 6, won, status), match("c", 4) });
        const RecentGraphGeometry g = recentGraphGeometry(points, QSizeF(400, 230), 40, 30);
        const RecentGraphDot &dot = g.seriesDots.at(0);
        QCOMPARE(dot.index, 1);
        QCOMPARE(dot.ring, ring);
        // Green for a win and red for a loss. The status has no influence on the colour, only on
        // the ring.
        QCOMPARE(dot.colour, won ? QColor::fromRgba(0xFF44D37A) : QColor::fromRgba(0xFFFF4D4D));
    }

    // A zig-zag between the extremes swings past them with plain tangents;
    // the curve stays inside the plot, and the fill closes on the axis.
    void curveNeverLeavesThePlot()
    {
        QList<RecentMatch> order;
        // Besides the zig-zag there are two neighbours of 1e300 and -1e300 and a NaN. They have to
        // be clamped before the tangents are computed, or the curve would be stretched by their
        // size.
        const QList<double> scores { 0, 10, 0, 10, 1e300, -1e300, 10, 0, kNaN, 9.5, 0.5, 10 };
        for (qsizetype i = 0; i < scores.size(); ++i)
            order.append(match(QString::number(i), scores[i]));
        const RecentGraphGeometry g = recentGraphGeometry(recentGraphPoints(order), QSizeF(400, 230), 40, 30);
        // The same plot as in the position rows: from 40 to 392 across and from 8 to 200 down.
        const QRectF plot(40, 8, 352, 192);
        // This is the box of the curve itself. Control points may lie outside it without being
        // counted.
        const QRectF bounds = g.line.boundingRect();
        QVERIFY2(bounds.top() >= plot.top() - 1e-9 && bounds.bottom() <= plot.bottom() + 1e-9,
            qPrintable(QStringLiteral("%1..%2").arg(bounds.top()).arg(bounds.bottom())));
        // Samples about 200 places along the curve, as a second check that does not depend on how
        // the box is computed.
        for (qreal t = 0; t <= 1; t += 0.005) {
            const QPointF p = g.line.pointAtPercent(t);
            QVERIFY(p.y() >= 8 - 1e-9 && p.y() <= 200 + 1e-9);
        }
        QCOMPARE(g.area.boundingRect().bottom(), 200.0);
        // The curve passes through every point.
        QCOMPARE(g.line.elementCount(), 1 + 3 * (scores.size() - 1));
        for (qsizetype i = 0; i < g.spots.size(); ++i) {
            // The end point of a segment is the last of its three elements, so point i is element
            // 3 * i, with the start as element 0.
            const QPainterPath::Element end = g.line.elementAt(3 * int(i));
            QCOMPARE(QPointF(end.x, end.y), g.spots[i]);
        }
    }

    void noMatchesDrawAxesAndGridOnly()
    {
        const RecentGraphGeometry g = recentGraphGeometry({}, QSizeF(400, 230), 40, 30);
        QVERIFY(g.line.isEmpty());
        QVERIFY(g.area.isEmpty());
        QVERIFY(g.seriesDots.isEmpty() && g.overlayDots.isEmpty());
        QCOMPARE(g.axes.size(), 2);
        QStringList y;
        for (const RecentGraphLabel &l : g.yLabels)
            y.append(l.text);
        QCOMPARE(y, QStringList({ "0", "2", "4", "6", "8", "10" }));
        // Labels belong to the fixed range and not to the matches, so all twenty are there on an
        // empty chart.
        QCOMPARE(g.xLabels.size(), 20);
        QCOMPARE(g.xLabels.last().text, QStringLiteral("20"));
        // The framing lines at x = 20 and y = 10.
        QVERIFY(g.grid.contains(QLineF(392, 8, 392, 200)));
        QVERIFY(g.grid.contains(QLineF(40, 8, 392, 8)));
        // A box too small for its reserves draws in nothing, without a
        // negative size.
        const RecentGraphFrame tiny = recentGraphFrame(QSizeF(10, 5), 40, 30);
        // The width would be 10 - 40 - 8 = -38 and the height 5 - 30 - 8 = -33; both are held at
        // zero.
        QCOMPARE(tiny.width, 0.0);
        QCOMPARE(tiny.height, 0.0);
    }

    void summaryTexts()
    {
        QCOMPARE(recentGraphTitle(20), QStringLiteral("Most Recent 20 Games"));
        // Zero and no count give the same title. The number is left out and both blanks around it
        // remain, hence the double blank.
        QCOMPARE(recentGraphTitle(0), QStringLiteral("Most Recent  Games"));
        QCOMPARE(recentGraphTitle(std::nullopt), QStringLiteral("Most Recent  Games"));
        // A whole rate keeps one decimal, while other values show the digits they have.
        QCOMPARE(recentGraphWinRateText(55.0), QStringLiteral("55.0%"));
        // As sent, not scaled.
        QCOMPARE(recentGraphWinRateText(0.55), QStringLiteral("0.55%"));
        QCOMPARE(recentGraphWinRateText(std::nullopt), QStringLiteral("\u2014"));
        QCOMPARE(recentGraphCountText(3, u'P'), QStringLiteral("3P"));
        // A missing count shows a dash alone, without the letter, while a count of zero would
        // still be a number.
        QCOMPARE(recentGraphCountText(std::nullopt, u'W'), QStringLiteral("\u2014"));
    }

    void tooltipTexts()
    {
        RecentMatch m = match("7", 7);
        m.isRadiant = true;
        m.duration = "12:34";
        // This is midnight in UTC to the second, so a conversion to a time zone west of it would
        // show 4 March and fail.
        m.startTime = 1709596800; // 5 Mar 2024, UTC
        m.kills = 3;
        const RecentMatchTooltip tip = recentMatchTooltip(m);
        QCOMPARE(tip.side, QStringLiteral("RADIANT"));
        QCOMPARE(tip.resultText, QStringLiteral("WIN"));
        QCOMPARE(tip.dateText, QStringLiteral("5 Mar 2024"));
        QCOMPARE(tip.durationText, QStringLiteral("12m 34s"));
        QCOMPARE(tip.kills, QStringLiteral("3"));
        QCOMPARE(tip.scoreText, QStringLiteral("7.0"));

        // No match at all, and a start time no calendar reaches.
        QCOMPARE(recentMatchTooltip(std::nullopt).side, QStringLiteral("DIRE"));
        QCOMPARE(recentMatchTooltip(std::nullopt).resultText, QStringLiteral("LOSS"));
        // 2^62 seconds lies beyond any date that can be shown, so the text falls back to the dash.
        m.startTime = qint64(1) << 62;
        m.score = 1e300;
        QCOMPARE(recentMatchTooltip(m).dateText, QStringLiteral("\u2014"));
        // The tooltip shows the score as it was sent. Clamping to 0..10 is for drawing only.
        QCOMPARE(recentMatchTooltip(m).scoreText, QStringLiteral("1e+300"));
        m.startTime = kMin;
        QCOMPARE(recentMatchTooltip(m).dateText, QStringLiteral("\u2014"));
    }

    void fieldsOfAnyShape_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<double>("real");
        QTest::addRow("int") << QVariant(42) << qint64(42) << 42.0;
        // The fraction is cut off, not rounded: 4.9 becomes 4.
        QTest::addRow("real toward zero") << QVariant(4.9) << qint64(4) << 4.9;
        // Converting such a double to an integer directly is undefined in C++, so the reader has
        // to hold it at the limit first.
        QTest::addRow("1e300") << QVariant(1e300) << kMax << 1e300;
        QTest::addRow("-1e300") << QVariant(-1e300) << kMin << -1e300;
        QTest::addRow("NaN") << QVariant(kNaN) << qint64(0) << kNaN;
        QTest::addRow("2^62") << QVariant(qint64(1) << 62) << (qint64(1) << 62) << double(qint64(1) << 62);
        // The value fits an unsigned field but is above the signed maximum, so it is held there
        // instead of wrapping to -1.
        QTest::addRow("u64 max") << QVariant(std::numeric_limits<quint64>::max()) << kMax << 1.8446744073709552e19;
        QTest::addRow("text integer") << QVariant("17") << qint64(17) << 17.0;
        // Text counts as a whole number only when it is one: "6.5" gives 0, while the number 4.9
        // above gives 4. Read as a real, the same text keeps its value.
        QTest::addRow("text real") << QVariant("6.5") << qint64(0) << 6.5;
        QTest::addRow("text words") << QVariant("lots") << qint64(0) << 0.0;
        QTest::addRow("list") << QVariant(QVariantList { 1, 2 }) << qint64(0) << 0.0;
        QTest::addRow("null") << QVariant() << qint64(0) << 0.0;
    }
    void fieldsOfAnyShape()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, whole);
        QFETCH(double, real);
        QCOMPARE(rowWholeNumber(value), whole);
        if (std::isnan(real))
            QVERIFY(std::isnan(rowReal(value)));
        else
            QCOMPARE(rowReal(value), real);
    }

    // Rows from the history's own list model and from plain maps with
    // mistyped and hostile fields read the same way and never throw.
    void rowsFromAModelOrMaps()
    {
        GameAnalysisMatchListModel model;
        // The first id looks like a path and has to come through unchanged, as the id is text here
        // and nothing else. "WON" and "lost" cover both results in mixed case.
        model.setMatches(std::vector<GameAnalysisMatchModel> { historyMatch("../settings", 1e300, "WON", "PENDING"),
            historyMatch("1/2", -1e300, "lost", "failed") });
        const QList<RecentMatch> fromModel = recentMatchesFrom(QVariant::fromValue<QObject *>(&model));
        QCOMPARE(fromModel.size(), 2);
        QCOMPARE(fromModel[0].matchId, QStringLiteral("../settings"));
        QVERIFY(fromModel[0].won);
        QVERIFY(!fromModel[1].won);
        // The extreme score is kept as it is at this stage; it is clamped later, when the points
        // are made.
        QCOMPARE(fromModel[0].score, 1e300);
        QCOMPARE(fromModel[1].kills, qint64(7));

        const QString longName(10000, u'x');
        const QVariantList maps {
            QVariantMap { { "matchId", 123 }, { "heroName", longName }, { "kills", "9" }, { "deaths", 1e300 },
                { "quorvalisScore", "7.25" }, { "result", "Won" }, { "startTime", -1e300 }, { "facet", QVariant() } },
            QVariantMap { { "isWon", true }, { "heroName", QVariantList { "a" } } },
            QVariant("not a row"),
        };
        const QList<RecentMatch> fromMaps = recentMatchesFrom(maps);
        // An entry that is no map still takes up a row, with default values, so the other matches
        // keep their positions.
        QCOMPARE(fromMaps.size(), 3);
        // A numeric id is turned into text, just as the text "9" is turned into a number for the
        // kills.
        QCOMPARE(fromMaps[0].matchId, QStringLiteral("123"));
        QCOMPARE(fromMaps[0].heroName.size(), 10000);
        QCOMPARE(fromMaps[0].kills, qint64(9));
        QCOMPARE(fromMaps[0].deaths, kMax);
        QCOMPARE(fromMaps[0].score, 7.25);
        QVERIFY(fromMaps[0].won);
        QCOMPARE(fromMaps[0].startTime, kMin);
        QVERIFY(fromMaps[0].facet.isEmpty());
        // This row has no result text and takes the win from isWon; the first one has it the other
        // way round.
        QVERIFY(fromMaps[1].won);
        // A list is no name, so it reads as empty instead of being joined into text.
        QVERIFY(fromMaps[1].heroName.isEmpty());
        QCOMPARE(fromMaps[2], RecentMatch());

        // Plain text, an object that is no list model and a null value all give an empty list, as
        // none of them holds rows.
        QVERIFY(recentMatchesFrom(QVariant("rows")).isEmpty());
        QVERIFY(recentMatchesFrom(QVariant::fromValue<QObject *>(this)).isEmpty());
        QVERIFY(recentMatchesFrom(QVariant()).isEmpty());
    }

    // The summary follows the model as pages arrive and goes quiet when it
    // is deleted.
    void summaryFollowsTheListModel()
    {
        // Owned by a unique_ptr so that the test can delete it while the summary still refers to
        // it.
        auto model = std::make_unique<GameAnalysisMatchListModel>();
        RecentMatchesGraphData data;
        QCOMPARE(data.title(), QStringLiteral("Most Recent  Games"));
        QCOMPARE(data.winsText(), QStringLiteral("\u2014"));
        data.setMatches(QVariant::fromValue<QObject *>(model.get()));
        // Attached after setMatches, so the signals it sees come from the model's own changes.
        QSignalSpy changed(&data, &RecentMatchesGraphData::changed);

        std::vector<GameAnalysisMatchModel> page;
        for (int i = 0; i < 3; ++i)
            page.push_back(historyMatch(QStringLiteral("m%1").arg(i), i, "won", "completed"));
        model->setMatches(page);
        // Filling a model may announce itself in more than one step, so the test asks for at least
        // one signal and not for a fixed number.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(data.title(), QStringLiteral("Most Recent 3 Games"));
        const QVariantList order = data.chronological();
        QCOMPARE(order.size(), 3);
        // The model has the newest match first and the summary turns that round, so m2 leads.
        QCOMPARE(order.first().toMap().value("matchId").toString(), QStringLiteral("m2"));
        QCOMPARE(order.last().toMap().value("matchId").toString(), QStringLiteral("m0"));

        data.setRecent(QVariantMap { { "wins", 11 }, { "losses", 9 }, { "win_rate", 55 } });
        QCOMPARE(data.winRateText(), QStringLiteral("55.0%"));
        QCOMPARE(data.winsText(), QStringLiteral("11W"));
        QCOMPARE(data.lossesText(), QStringLiteral("9L"));
        // A value that is no map clears the earlier summary instead of leaving 55.0% on show.
        data.setRecent(QVariant("not a summary"));
        QCOMPARE(data.winRateText(), QStringLiteral("\u2014"));

        // With no count set there is nothing to show; the count of 3 set below makes the pending
        // text appear.
        QVERIFY(!data.pendingShown());
        QVERIFY(!data.failedShown());
        data.setPending(3);
        QVERIFY(data.pendingShown());
        QCOMPARE(data.pendingText(), QStringLiteral("3P"));
        data.setFailed(1);
        QCOMPARE(data.failedText(), QStringLiteral("1F"));

        // The summary has to notice the deletion and let go of the model, or the next two lines
        // would read a destroyed object.
        model.reset();
        QCOMPARE(data.title(), QStringLiteral("Most Recent  Games"));
        QVERIFY(data.chronological().isEmpty());
    }

    // The chart's hover targets stand on the points at rest and carry the
    // id exactly as sent: deciding whether it opens is the page's.
    void chartTargetsStandOnThePoints()
    {
        MostRecentMatchesLineChart chart;
        chart.setSize(QSizeF(400, 230));
        chart.setLeftReserve(40);
        chart.setBottomReserve(30);
        QVariantList rows;
        // Ids that name no match and an empty one are included on purpose, and so is a score of
        // 12, which has to be drawn at 10.
        for (const auto &[id, score] :
            { std::pair<QString, double>("../settings", 0), std::pair<QString, double>("1/2", 7.5),
                std::pair<QString, double>("", 12), std::pair<QString, double>("99", 5) })
            rows.append(QVariantMap { { "matchId", id }, { "quorvalisScore", score }, { "status", "failed" } });
        chart.setMatches(rows);
        const QVariantList targets = chart.targets();
        QCOMPARE(targets.size(), 4);
        const RecentGraphFrame frame = recentGraphFrame(QSizeF(400, 230), 40, 30);
        const QStringList ids { "../settings", "1/2", "", "99" };
        // The scores after clamping. The chart keeps the order of its rows, so row i stands at x =
        // i + 1.
        const QList<double> ys { 0, 7.5, 10, 5 };
        for (int i = 0; i < 4; ++i) {
            const QVariantMap t = targets[i].toMap();
            QCOMPARE(t.value("matchId").toString(), ids[i]);
            const QPointF at = recentGraphPosition(frame, i + 1, ys[i]);
            QCOMPARE(t.value("x").toDouble(), at.x());
            QCOMPARE(t.value("y").toDouble(), at.y());
        }
        // The first point and the zero score are the overlays' dots.
        QCOMPARE(chart.geometry().overlayDots.size(), 1);
        QCOMPARE(chart.geometry().overlayDots.first().centre, recentGraphPosition(frame, 1, 0));
        QCOMPARE(chart.geometry().seriesDots.size(), 3);
        // The series begins with the second row, and its "failed" status gives the ring.
        QVERIFY(chart.geometry().seriesDots.first().ring);
    }
};

QTEST_MAIN(TestRecentMatchesGraph)
#include "tst_recent_matches_graph.moc"
