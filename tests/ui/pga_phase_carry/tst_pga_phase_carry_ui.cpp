// The carry's phase blocks drawn through the phase leaf dispatch on a real
// (virtual X) display: each of the three panels of the sample carry match at
// 1440x900 and 1280x800 (screenshots in build/screenshots), the lane
// result's left edge in the tone's colour, the caught-out segment's red
// border and figure, the net worth gap in the good colour, the stat grid's
// equal cells, and a hostile match (a megabyte lane result, 1e300, NaN,
// int64's ends, 5,000 deaths at one second) drawn without a crash or a
// binding loop.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "core/utils/json.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/phase_views/carry/carry_phases_view.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// Turns match JSON into carry panels with the production parser and view builder, then hands one
// panel at a time to a single QML sheet and checks item geometry and screenshot pixels. The first
// call of show creates the window and loads the sheet; later calls resize that window and swap its
// panel property, so show has to come before a lookup by name. Layout is measured in scene
// coordinates, which double as pixel positions in the saved image. The expected figures in the
// tests are derived from the sample match, so its numbers and the checks change together.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Opaque literals, independent of the theme's own constants. The outline tone is the one colour
// below that is read from the theme.
const QColor kGood = QColor::fromRgba(0xFF44D37A);
const QColor kBad = QColor::fromRgba(0xFFFF4D4D);

// The lane result is a parameter because its tone is tested on its own. The other figures are
// fixed, and several are repeated as drawn text in the tests: networth_10 as 4,321, and the last
// mid game net worths, 9800 against 8300, as +1,500.
Json sampleMatch(const std::string &laneResult)
{
    // The death logs hold two deaths at second 2400, one of them without a had_buyback key, so a
    // shared moment and a missing flag are part of the ordinary sample too. Gold and net worth
    // differ by the same amount with opposite signs, which gives the laning panel a gain and a
    // loss side by side.
    return Json {
        { "general_match_info", { { "match_id", 7712345671 }, { "duration_seconds", 2580 } } },
        { "hero_specific_info", { { "position", "carry" } } },
        { "phase_wise_stats",
            {
                { "0-10_min",
                    { { "lane_result", laneResult }, { "gold_diff", 1234 }, { "networth_diff", -1234 },
                        { "gpm_diff", 0.3 }, { "lh_10", 48 }, { "denies_10", 6 }, { "networth_10", 4321 },
                        { "deaths_10", 1 } } },
                { "10-30_min",
                    { { "gpm_diff", -12.5 }, { "building_damage_10_30", 3200 }, { "deaths_10_30", 2 },
                        { "team_kills_participation", 64.5 },
                        { "farming_velocity",
                            { { "hero", { { "gold", { 800, 4000, 7000 } }, { "networth", { 1000, 5200, 9800 } } } },
                                { "opponent",
                                    { { "gold", { 700, 3600, 6400 } }, { "networth", { 900, 4800, 8300 } } } } } },
                        { "death_situation", { { "deaths_in_teamfights", 0 }, { "deaths_not_in_teamfights", 2 } } } } },
                { "30+_min",
                    { { "teamfight_impact", 49.6 }, { "hero_damage_dealt", 18250 },
                        { "objective_focus", { { "kills", 4 }, { "roshan_killed", 1 }, { "tower_damaged", 5400 } } },
                        { "post_aegis_objective",
                            { { "team_got_aegis", true },
                                { "team_stats",
                                    { { "total_hero_damage", 5000 }, { "total_building_damage", 3000 },
                                        { "total_tower_damage", 2500 } } },
                                { "opponent_stats",
                                    { { "total_hero_damage", 5000 }, { "total_building_damage", 8000 },
                                        { "total_tower_damage", 0 } } } } },
                        { "buyback_readiness",
                            { { "total_deaths", 3 },
                                { "death_logs",
                                    Json::array({ { { "death_time", 1860 }, { "had_buyback", true } },
                                        { { "death_time", 2400 } },
                                        { { "death_time", 2400 }, { "had_buyback", true },
                                            { "used_buyback", true } } }) } } } } },
            } },
    };
}

// Figures no game gives, a megabyte lane result and 5,000 deaths at one
// second.
Json hostileMatch()
{
    // Starts from the full sample with 1,048,576 letters and no space between them, so word
    // wrapping finds no place to break the line.
    Json match = sampleMatch(std::string(1 << 20, 'w'));
    // The keys exist already, so this reference and the two like it below write into the sample in
    // place, and fields that are not touched keep their ordinary values.
    Json &laning = match["phase_wise_stats"]["0-10_min"];
    // The lowest int64 has no positive counterpart, so taking its absolute value to format the
    // digits would overflow.
    laning["gold_diff"] = std::numeric_limits<qint64>::min();
    laning["networth_diff"] = std::numeric_limits<qint64>::max();
    laning["gpm_diff"] = -1e300;
    laning["lh_10"] = std::numeric_limits<qint64>::min();
    laning["networth_10"] = std::numeric_limits<qint64>::max();
    Json &mid = match["phase_wise_stats"]["10-30_min"];
    mid["gpm_diff"] = 1e300;
    mid["team_kills_participation"] = -1e300;
    // The gap between these two is twice as large as int64 can hold, so a plain integer
    // subtraction would overflow. Json::array keeps a single value a list.
    mid["farming_velocity"]["hero"]["networth"] = Json::array({ std::numeric_limits<qint64>::max() });
    mid["farming_velocity"]["opponent"]["networth"] = Json::array({ std::numeric_limits<qint64>::min() });
    // Each count fits into int64 but their sum does not, which matters to code that adds them up
    // for a total or a share.
    mid["death_situation"] = { { "deaths_in_teamfights", std::numeric_limits<qint64>::max() },
        { "deaths_not_in_teamfights", std::numeric_limits<qint64>::max() } };
    Json &late = match["phase_wise_stats"]["30+_min"];
    late["teamfight_impact"] = 1e300;
    // Replaces the whole object: a count beyond any integer type, a negative one, and text where a
    // number belongs.
    late["objective_focus"] = { { "kills", 1e300 }, { "roshan_killed", -1e300 }, { "tower_damaged", "x" } };
    // Also a replacement, so the building and tower totals are now missing on both sides, while
    // the flag that the team got the Aegis stays true.
    late["post_aegis_objective"]["team_stats"] = { { "total_hero_damage", 1e300 } };
    late["post_aegis_objective"]["opponent_stats"] = { { "total_hero_damage", -1e300 } };
    Json logs = Json::array();
    // Second 1801 is just past minute 30. With all marks on one spot, a layout that pushes
    // neighbours apart gets its worst case. The flag alternates, so 2,500 deaths had a buyback and
    // 2,500 did not.
    for (int i = 0; i < 5000; ++i)
        logs.push_back({ { "death_time", 1801 }, { "had_buyback", i % 2 == 0 } });
    // The total does not match the number of logs, so a loop or an allocation sized by it would
    // never finish or would fail.
    late["buyback_readiness"] = { { "total_deaths", std::numeric_limits<qint64>::max() }, { "death_logs", logs } };
    // With a duration of 0 the deaths lie after the end of the match, and a position worked out as
    // time divided by duration would divide by zero.
    match["general_match_info"]["duration_seconds"] = 0;
    return match;
}

// Takes the same path from JSON to panels for the ordinary and the hostile match, so parsing is
// exercised along with the drawing.
PhaseViewSpec specOf(const Json &match)
{
    return CarryPhasesView::build(PGADetailsModel::fromJson(match));
}

// A colour drawn over the sheet's background.
QColor over(const QColor &top, const QColor &below)
{
    // Weighs the two colours by the top one's alpha, channel by channel: white at alpha 0.25 over
    // black gives 0.25. The lower colour is taken as opaque, and so is the result.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
        top.blueF() * a + below.blueF() * (1 - a));
}

} // namespace

// One window serves the whole class. A test must call show with its own panel and size, since the
// previous one may have left another panel or a narrow window.
class TestPgaPhaseCarryUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;

    // Ends the program when the name is not found, so the result can be used without a null check.
    // Pass a parent for names that occur more than once, such as carry-nw-value.
    QQuickItem *item(const char *name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->rootObject(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    QList<QQuickItem *> all(const QString &name, QQuickItem *in = nullptr) const
    {
        QList<QQuickItem *> found;
        // The lambda is stored in a std::function so that it can call itself. It visits a parent
        // before its children, in child order, and the stat cell checks rely on that to get the
        // cells from left to right.
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (at->objectName() == name && at->isVisible())
                found << at;
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(in ? in : m_view->rootObject());
        return found;
    }

    // The panel drawn in a window of `window`; false when the sheet did not load.
    bool show(const PhasePanel &panel, QSize window)
    {
        if (!m_view) {
            m_view = std::make_unique<QQuickView>();
            // The engine is configured before the source is set, because the sheet is compiled and
            // its imports are resolved at that moment.
            configureQmlEngine(*m_view->engine());
            // The root item follows the window, so resizing the window later is enough to lay the
            // sheet out anew.
            m_view->setResizeMode(QQuickView::SizeRootObjectToView);
            m_view->resize(window);
            // Initial properties take effect only when set before the source. This way the sheet
            // is created with its panel and does not pass through a state without one.
            m_view->setInitialProperties({ { QStringLiteral("panel"), panel.toVariant() } });
            m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_CARRY_SHEET_DIR "/CarryPanelSheet.qml")));
            if (m_view->status() != QQuickView::Ready) {
                qWarning() << m_view->errors();
                return false;
            }
            m_view->show();
            // A window that is not yet exposed may not have rendered, so a grab could come back
            // empty.
            if (!QTest::qWaitForWindowExposed(m_view.get()))
                return false;
        } else {
            m_view->resize(window);
            // Swapping the panel on the live sheet also tests that its bindings follow a change,
            // not just a first load.
            m_view->rootObject()->setProperty("panel", panel.toVariant());
        }
        // Lets the new size and panel be laid out and drawn before anything is measured.
        QTest::qWait(120);
        // Compares exactly, so a window system that grants another size makes the caller fail here
        // and not later on puzzling geometry.
        return m_view->rootObject()->size() == QSizeF(window);
    }

    // Returns the image to the caller instead of keeping it, so a test samples the shot it took
    // itself.
    QImage shoot(const QString &name) const { return debrief_sheet::grabSaved(*m_view, name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void cleanupTestCase() { m_view.reset(); }

    void samplePanelsAtDesignSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("panel");

        // Two sizes times three panels make six rows. The index follows the order of spec.panels:
        // laning, mid, late.
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) })
            for (int panel = 0; panel < 3; ++panel)
                QTest::addRow("%s %dx%d",
                    panel == 0       ? "laning"
                        : panel == 1 ? "mid"
                                     : "late",
                    size.width(), size.height())
                    << size << panel;
    }

    void samplePanelsAtDesignSizes()
    {
        QFETCH(QSize, window);
        QFETCH(int, panel);
        // Created before the panels are built and shown, so warnings from loading the sheet are
        // captured as well.
        const test::LogCapture log;
        const PhaseViewSpec spec = specOf(sampleMatch("Won"));
        QVERIFY(show(spec.panels.at(panel), window));
        const char *names[] = { "laning", "mid", "late" };
        const QImage image = shoot(QStringLiteral("carry-%1-%2x%3")
                                       .arg(QString::fromLatin1(names[panel]))
                                       .arg(window.width())
                                       .arg(window.height()));
        QVERIFY(!image.isNull());
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n')));
        // QML warnings usually carry the path of a .qml file, so a captured line containing those
        // letters counts as a failure, not just a binding loop.
        QVERIFY2(log.lines().filter(QStringLiteral("qml")).isEmpty(), qPrintable(log.lines().join(u'\n')));

        // The panel has a margin of 40 px on both sides, which leaves 1360 px at 1440 and 1200 px
        // at 1280.
        const qreal inner = window.width() - 80;
        if (panel == 0) {
            // Four cells of equal width, 10 px apart, across the panel.
            const QList<QQuickItem *> cells = all(QStringLiteral("carry-stat-cell"));
            QCOMPARE(cells.size(), 4);
            // Four cells leave three gaps of 10 px. At 1440 a cell is (1360 - 30) / 4 = 332.5 px
            // wide, and the third one starts at 40 + 2 * 342.5 = 725.
            const qreal cellWidth = (inner - 30) / 4;
            for (int i = 0; i < 4; ++i) {
                const QRectF r = sheet_probe::sceneRect(cells.at(i));
                QCOMPARE(r.width(), cellWidth);
                QCOMPARE(r.left(), 40 + i * (cellWidth + 10));
            }
            QCOMPARE(item("carry-stat-value", cells.at(2))->property("text").toString(), QStringLiteral("4,321"));
            // Every diff sits right of the label column, inside the panel.
            for (QQuickItem *diff : all(QStringLiteral("carry-diff-figure"))) {
                const QRectF r = sheet_probe::sceneRect(diff);
                // Half a pixel of slack absorbs fractional text widths.
                QVERIFY(r.right() <= 40 + inner + 0.5);
                QVERIFY(r.left() > sheet_probe::sceneRect(item("carry-verdict-head")).right());
            }
        } else if (panel == 1) {
            // Three readouts share the strip equally; the gap is drawn in green.
            const QRectF you = sheet_probe::sceneRect(item("carry-nw-you"));
            const QRectF opponent = sheet_probe::sceneRect(item("carry-nw-opponent"));
            const QRectF gap = sheet_probe::sceneRect(item("carry-nw-gap"));
            QCOMPARE(opponent.width(), you.width());
            QCOMPARE(gap.width(), you.width());
            // The readouts are set apart by a divider of 1 px and not by a wider gap.
            QCOMPARE(opponent.left(), you.right() + 1);
            QCOMPARE(
                item("carry-nw-value", item("carry-nw-gap"))->property("text").toString(), QStringLiteral("+1,500"));
            // Looks inside the figure's own rectangle, so green elsewhere on the panel cannot
            // satisfy the check. The wide tolerance allows for blended glyph edges.
            QVERIFY(sheet_probe::pixelsNear(
                        image, sheet_probe::sceneRect(item("carry-nw-value", item("carry-nw-gap"))), kGood, 40)
                > 10);
            // Caught out: red border and red figure; in teamfights: neither.
            QQuickItem *caught = item("carry-death-caught-out");
            QQuickItem *fights = item("carry-death-in-teamfights");
            const QRectF c = sheet_probe::sceneRect(caught);
            const QRectF f = sheet_probe::sceneRect(fights);
            // Both segments keep one height although their counts and colours differ, with 10 px
            // between them.
            QCOMPARE(c.height(), f.height());
            QCOMPARE(c.left(), f.right() + 10);
            // Half a pixel inwards is the centre of the outermost pixel column, where a border of
            // 1 px lies. Sampling at mid height stays clear of the corners.
            QVERIFY(sheet_probe::near(sheet_probe::at(image, QPointF(c.left() + 0.5, c.center().y())), kBad, 24));
            QVERIFY(sheet_probe::near(sheet_probe::at(image, QPointF(c.center().x(), c.bottom() - 0.5)), kBad, 24));
            // The tolerance is wider for the negative check, which makes it stricter: even a faint
            // red on this border would fail.
            QVERIFY(!sheet_probe::near(sheet_probe::at(image, QPointF(f.left() + 0.5, f.center().y())), kBad, 60));
            // The sample has 2 deaths outside teamfights and 0 inside them, so the first count
            // must be red and the second must hold no red pixel.
            QVERIFY(sheet_probe::pixelsNear(image, sheet_probe::sceneRect(item("carry-death-count", caught)), kBad, 40)
                > 5);
            QCOMPARE(
                sheet_probe::pixelsNear(image, sheet_probe::sceneRect(item("carry-death-count", fights)), kBad, 40), 0);
        } else {
            // The post-Aegis tag in green for the team's Aegis.
            const QRectF tag = sheet_probe::sceneRect(item("carry-aegis-tag"));
            // The rectangle is cut down to its top row of pixels: a tag of 100 by 20 becomes 100
            // by 1. More than half of that row must be green, which only a line along the top can
            // give, not the letters inside, and rounded corners still pass.
            QVERIFY(
                sheet_probe::pixelsNear(image, tag.adjusted(0, 0, 0, -tag.height() + 1), kGood, 24) > tag.width() / 2);
        }
    }

    // The spellings differ in case on purpose, since the tone must not depend on how the result is
    // capitalised.
    void laneEdgeByTone_data()
    {
        QTest::addColumn<QString>("laneResult");
        QTest::addColumn<QString>("tone");

        QTest::addRow("won") << "Won"
                             << "good";
        QTest::addRow("lost") << "LOST"
                              << "bad";
        QTest::addRow("draw") << "draw"
                              << "outline";
        QTest::addRow("absent") << ""
                                << "outline";
    }

    void laneEdgeByTone()
    {
        QFETCH(QString, laneResult);
        QFETCH(QString, tone);
        const PhaseViewSpec spec = specOf(sampleMatch(laneResult.toStdString()));
        QVERIFY(show(spec.panels.at(0), QSize(1280, 800)));
        const QImage image = shoot(QStringLiteral("carry-lane-edge-") + QTest::currentDataTag());
        const QRectF edge = sheet_probe::sceneRect(item("carry-verdict-edge"));
        QCOMPARE(edge.width(), 2.0);
        // Samples the sheet 6 px to the left of the edge, so the expected colour is built on the
        // background as really drawn and not on an assumed constant.
        const QColor background = sheet_probe::at(image, QPointF(edge.left() - 6, edge.center().y()));
        // The outline colour is blended over the background first, because a translucent colour
        // never appears in a screenshot with its own channel values.
        const QColor expected = tone == u"good" ? kGood : tone == u"bad" ? kBad : over(AppColors::outline, background);
        // The edge is 2 px wide, so these are the centres of its two pixel columns. An edge that
        // sat between pixels would fail in at least one of them.
        for (const qreal x : { edge.left() + 0.5, edge.left() + 1.5 })
            QVERIFY2(sheet_probe::near(sheet_probe::at(image, QPointF(x, edge.center().y())), expected, 10),
                qPrintable(sheet_probe::at(image, QPointF(x, edge.center().y())).name()));
        // Nothing but the left edge: the card has no fill of its own.
        const QRectF card = sheet_probe::sceneRect(item("carry-verdict-edge")->parentItem());
        // Sampled close to the top right corner, away from the text. The small tolerance of 4
        // would catch even a light tint.
        QVERIFY(sheet_probe::near(sheet_probe::at(image, QPointF(card.right() - 2, card.top() + 1)), background, 4));
    }

    // On a narrow panel the diffs flow onto further runs, in their order,
    // each run ending at the card's right edge.
    void diffsWrapAlignedToTheEnd()
    {
        const PhaseViewSpec spec = specOf(sampleMatch("Won"));
        // 340 px is too narrow for the three diffs in one row. The check that the last one lies
        // lower than the first confirms this before the alignment is tested.
        QVERIFY(show(spec.panels.at(0), QSize(340, 800)));
        shoot(QStringLiteral("carry-laning-narrow"));
        QQuickItem *wrap = item("carry-verdict-diffs");
        const qreal end = sheet_probe::sceneRect(wrap).right();
        QList<QRectF> cells;
        for (const char *name : { "carry-diff-0", "carry-diff-1", "carry-diff-2" })
            cells << sheet_probe::sceneRect(item(name, wrap));
        QVERIFY2(cells.first().top() < cells.last().top(), "the diffs did not wrap");
        for (int i = 0; i < cells.size(); ++i) {
            QVERIFY(cells.at(i).left() >= sheet_probe::sceneRect(wrap).left() - 0.5);
            // A diff closes its run when it is the last one or when the next one lies lower. With
            // two diffs on the first run and one on the second, the second and third close a run
            // and the first does not.
            const bool endsRun = i + 1 == cells.size() || cells.at(i + 1).top() > cells.at(i).top();
            if (endsRun)
                QVERIFY2(qAbs(cells.at(i).right() - end) < 0.5, qPrintable(QString::number(i)));
            // Runs are 10 px apart vertically, and neighbours within a run are 20 px apart. Which
            // of the two applies depends on the current diff, so the test does not fix how many
            // fit on a run.
            if (endsRun && i + 1 < cells.size())
                QCOMPARE(cells.at(i + 1).top(), cells.at(i).bottom() + 10);
            else if (!endsRun)
                QCOMPARE(cells.at(i + 1).left(), cells.at(i).right() + 20);
        }
        // The second diff may share the first one's run or start a new one, but it must not move
        // above it.
        QVERIFY(cells.at(1).top() >= cells.at(0).top());
    }

    void hostileMatchDrawsWithoutALoop()
    {
        const test::LogCapture log;
        const PhaseViewSpec spec = specOf(hostileMatch());
        QCOMPARE(spec.panels.size(), 3);
        for (int panel = 0; panel < 3; ++panel) {
            // Bad figures must not make a panel count as empty, or the drawing below would test
            // nothing.
            QVERIFY(!spec.panels.at(panel).empty);
            QVERIFY(show(spec.panels.at(panel), QSize(1280, 800)));
            QVERIFY(!shoot(QStringLiteral("carry-hostile-%1").arg(panel)).isNull());
        }
        // Checked after the loop, so one captured log covers the three panels and the swaps
        // between them.
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n')));
        // The megabyte verdict is cut to the panel, not laid out past it.
        show(spec.panels.at(0), QSize(1280, 800));
        // The loop ended on the late panel, so the laning panel was put back first; its verdict
        // text would not be found otherwise.
        const QRectF verdict = sheet_probe::sceneRect(item("carry-verdict-text"));
        QVERIFY(verdict.right() <= 1280);
    }
};

// Supplies main() with the application object that the QML window needs, then runs the slots in
// the order of their declaration.
QTEST_MAIN(TestPgaPhaseCarryUi)
#include "tst_pga_phase_carry_ui.moc"
