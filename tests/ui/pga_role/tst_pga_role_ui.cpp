// The scorecard's role-specific and phase-wise sections on a real (virtual X)
// display, inside the whole scorecard tab over a real analysis provider: the
// hard support's cards packed at 1200, 800 and 600 (row lengths, exact card
// widths and places, inner columns and their runs), the tab at the two
// design window sizes, a generated soft-support document showing its own
// cards and heading, and a hostile document (1e300 figures, a 64-deep role
// record) that draws without a crash or a binding loop. Screenshots go to
// build/screenshots for review.
#include "core/theme/font_registry.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "presentation/widgets/pga_v3/sc_role_grid.h"
#include "support/log_capture.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// JSON text becomes a PGADetailsModel in parsed, serve loads it into the shared provider under a
// new match id, and load opens the sheet and sets that id on its root, after which the scorecard
// draws. The order serve, load, scrollToRoleSection, shoot matters where a test uses them, since
// each step works on what the one before left. The checks walk the drawn item tree by object name
// through gridRows and runsOf and compare it with expected layouts. The backend lasts for the
// whole suite, while the view is replaced by each load and dropped after each test.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

// Every stat of the hard support's record: cards of 4, 6 and 2 stats.
const char *const kHardSupport = R"({
    "hero_specific_info": {"position": "Hard Support", "GPM_efficiency": 0.9, "teamfight_participation": 0.6},
    "session_screen": {"kills": {"raw": 2, "benchmark": 3}, "deaths": {"raw": 5, "benchmark": 6}},
    "role_wise_metrics": {
        "vision": {"dust_purchased": 2, "gem_purchased": 0, "obs_dewarded": 3, "obs_placed": 15, "sen_placed": 6,
                   "smoke_used": 2},
        "dewarding": {"total_dewards": 4, "sentry_effectiveness": {"total_observers_revealed": 3,
                      "observers_killed": {"my_kills": 2, "ally_kills": 1}}},
        "watchers_captured": 2, "camps_stacked": 5, "combat_score": 61,
        "survival_score": {"raw": 2, "benchmark": 3},
        "metadata": {"vision": {"display_name": "Vision control", "tool_tip": "Wards and detection"}}
    }
})";

// Nested n deep under "deep", each level with a figure.
std::string deepObject(int n)
{
    // Built from the inside out: the innermost object has no deep key and each pass wraps the text
    // once more. With n = 2 the result is level 1 around level 0 around the starting level 1, so n
    // wraps give n + 1 objects.
    std::string text = "{\"level\": 1}";
    for (int i = 0; i < n; ++i)
        text = "{\"level\": " + std::to_string(i) + ", \"deep\": " + text + "}";
    return text;
}

// Figures no game gives, a role record 64 deep and descriptions as deep.
std::string hostileDocument()
{
    // The same nested text is spliced in five times: inside two role metrics, as a role metric of
    // its own, and as the metadata of two metrics, where a small description object is expected.
    // The pieces only form valid JSON when joined, and parsed aborts if an edit unbalances the
    // braces.
    const std::string deep = deepObject(64);
    return R"({"hero_specific_info": {"position": "soft support", "GPM_efficiency": 1e300,
                   "teamfight_participation": -1e300, "objective_score": 1e300},
               "session_screen": {"kills": {"raw": 1e300, "benchmark": -1e300}},
               "role_wise_metrics": {"gank_participation": 1e300, "tempo_setting_score": -1e300,
                   "resilience_score": 1e300,
                   "roaming_impact": {"kills": 9223372036854775807, "assists": -9223372036854775807,
                       "kill_participation": 1e300, "deep": )"
        + deep + R"(},
                   "hero_healing_provided": {"healing": 9223372036854775807, "deep": )"
        + deep + R"(},
                   "vision": {"obs_placed": 9223372036854775807},
                   "deep": )"
        + deep + R"(,
                   "metadata": {"_description": "hostile", "roaming_impact": )"
        + deep + R"(, "vision": )" + deep + R"(}}})";
}

// Bad JSON aborts the run, as no test could go on without its document. The status is set by hand
// because the fixtures are written as finished analyses, and a pending one would leave the
// scorecard blank.
std::shared_ptr<const PGADetailsModel> parsed(const QByteArray &text)
{
    const std::optional<Json> json = parseJson(text);
    if (!json)
        qFatal("fixture is not JSON");
    auto model = std::make_shared<PGADetailsModel>(PGADetailsModel::fromJson(*json));
    model->status = QStringLiteral("complete");
    return model;
}

// One card as laid out: span is its share of a twelve-part row and cols its number of inner
// columns. slot is borrowed from the view, so a Placed must not be used after the next load or
// cleanup.
struct Placed
{
    QQuickItem *slot = nullptr;
    int span = 0;
    int cols = 0;
};

} // namespace

class TestPgaRoleUi : public QObject
{
    Q_OBJECT

private:
    // Declared before m_view so that it is destroyed after it: the scorecard in the view reads the
    // provider which the backend owns.
    std::unique_ptr<scorecard_sheet::Backend> m_backend;
    std::unique_ptr<QQuickView> m_view;
    // Incremented before use, so the first match served is 8123456001.
    qint64 m_nextMatch = 8123456000;

    QQuickItem *root() const { return m_view->rootObject(); }

    // Aborts through qFatal when nothing is found, so callers can chain on the result. Use textOf
    // where absence should be an ordinary test failure.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // Looks at direct children only and skips hidden ones, keeping the order of childItems. The
    // match is by prefix, so a short prefix such as sc-role- gathers both full cards and
    // sc-role-tile items.
    static QList<QQuickItem *> named(QQuickItem *in, const QString &prefix)
    {
        QList<QQuickItem *> out;
        for (QQuickItem *child : in->childItems()) {
            if (child->objectName().startsWith(prefix) && child->isVisible())
                out << child;
        }
        return out;
    }

    // The grid's rows, each its cards left to right.
    QList<QList<Placed>> gridRows() const
    {
        QList<QList<Placed>> rows;
        for (QQuickItem *row : named(item(QStringLiteral("sc-role-grid")), QStringLiteral("sc-role-row"))) {
            QList<Placed> cards;
            // span and cols are read as dynamic properties; a slot without them yields 0, which no
            // expected layout contains.
            for (QQuickItem *slot : named(row, QStringLiteral("sc-role-")))
                cards << Placed { slot, slot->property("span").toInt(), slot->property("cols").toInt() };
            rows << cards;
        }
        return rows;
    }

    // How many items each of a card's columns holds.
    static QList<int> runsOf(QQuickItem *slot)
    {
        QList<int> runs;
        QQuickItem *columns = sheet_probe::findItem(slot, QStringLiteral("sc-role-columns"));
        // A card without inner columns gives an empty list and not a failure.
        if (!columns)
            return runs;
        for (QQuickItem *column : named(columns, QStringLiteral("sc-role-column")))
            runs << int(named(column, QStringLiteral("sc-role-item")).size());
        return runs;
    }

    // The document served as a fresh match, so each view gets its own.
    QString serve(std::shared_ptr<const PGADetailsModel> document)
    {
        const QString matchId = QString::number(++m_nextMatch);
        // Backend::serve hands the document to the fake repository, which stamps the match id on a
        // copy, so the same parsed model could be served under several ids. A failed load aborts
        // with the provider's state and message.
        if (!m_backend->serve(std::move(document), matchId))
            qFatal("the provider holds no document (%d, %s)", int(m_backend->provider->state()),
                m_backend->provider->failure() ? qPrintable(m_backend->provider->failure()->message()) : "");
        return matchId;
    }

    // Replaces the view, so item pointers taken before the call are dead after it. Setting matchId
    // is what makes the scorecard fetch and draw; its height above 0 shows that the content has
    // arrived, but the entrance still moves it, and positions measured before the final wait would
    // be off.
    void load(QSize window, qreal innerWidth, const QString &matchId)
    {
        QString error;
        m_view = scorecard_sheet::show(window, innerWidth, &error);
        QVERIFY2(m_view, qPrintable(error));
        root()->setProperty("matchId", matchId);
        QTRY_VERIFY(item(QStringLiteral("scorecard"))->implicitHeight() > 0);
        // Past the sections' entrance.
        QTest::qWait(700);
    }

    // Scrolls the sheet so that the role section stands at the top.
    void scrollToRoleSection()
    {
        // Found by class name through the meta-object, because QQuickFlickable is not part of Qt's
        // public C++ headers.
        QQuickItem *flickable = nullptr;
        for (QQuickItem *child : root()->childItems()) {
            if (child->inherits("QQuickFlickable"))
                flickable = child;
        }
        QVERIFY(flickable);
        QQuickItem *section = item(QStringLiteral("scorecard_role_specific"));
        // Mapped to the content item and not to the window, so the result doesn't depend on how
        // far the sheet is already scrolled.
        const QPointF top = section->mapToItem(flickable->property("contentItem").value<QQuickItem *>(), QPointF());
        // Leaves 24 above the section: one at 900 scrolls to 876. The floor of 0 keeps a section
        // near the top, say at 10, from asking for -14.
        flickable->setProperty("contentY", std::max(0.0, top.y() - 24));
    }

    // Grabs what the window shows at that moment, so scroll first; a picture that could not be
    // saved fails the test.
    void shoot(const QString &name) { QVERIFY(!scorecard_sheet::shoot(*m_view, name).isNull()); }

    // Returns a marker text for a missing item, so that a QCOMPARE on it fails showing both
    // strings instead of ending the run.
    QString textOf(QQuickItem *in, const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(in, name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and rank icons come first: text sizes depend on the fonts, and the checks compare
        // exact geometry.
        QVERIFY(scorecard_sheet::prepareSuite());
        m_backend = std::make_unique<scorecard_sheet::Backend>(kPlayer);
    }

    void cleanup() { m_view.reset(); }

    // Runs after the last cleanup, so no view is left when the backend's destructor takes the
    // provider out of the scorecard's collaborators.
    void cleanupTestCase() { m_backend.reset(); }

    void hardSupportGridAtWidths_data()
    {
        // spans and cols are nested by row, but runs is one flat list with an entry per card in
        // reading order. At 1200 the first row is spans 4 + 8 = 12, its second card splits six
        // stats over two columns as 3, 3, and the lone card of two stats takes the full 12 as 1,
        // 1.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<QList<int>>>("spans");
        QTest::addColumn<QList<QList<int>>>("cols");
        QTest::addColumn<QList<QList<int>>>("runs");
        // Core Scores (4), vision (6), dewarding (2).
        QTest::addRow("1200 thirds") << qreal(1200) << QList<QList<int>> { { 4, 8 }, { 12 } }
                                     << QList<QList<int>> { { 1, 2 }, { 2 } }
                                     << QList<QList<int>> { { 4 }, { 3, 3 }, { 1, 1 } };
        QTest::addRow("800 halves") << qreal(800) << QList<QList<int>> { { 6, 6 }, { 12 } }
                                    << QList<QList<int>> { { 1, 1 }, { 2 } }
                                    << QList<QList<int>> { { 4 }, { 6 }, { 1, 1 } };
        QTest::addRow("600 single") << qreal(600) << QList<QList<int>> { { 12 }, { 12 }, { 12 } }
                                    << QList<QList<int>> { { 1 }, { 1 }, { 1 } }
                                    << QList<QList<int>> { { 4 }, { 6 }, { 2 } };
    }
    void hardSupportGridAtWidths()
    {
        QFETCH(qreal, width);
        QFETCH(QList<QList<int>>, spans);
        QFETCH(QList<QList<int>>, cols);
        QFETCH(QList<QList<int>>, runs);
        // The window stays the same in all three rows and only the inner width changes, so the
        // packing is seen to follow the sheet's width and not the window's.
        load(QSize(1440, 900), width, serve(parsed(kHardSupport)));
        scrollToRoleSection();
        shoot(QStringLiteral("pga_role_hard_support_%1").arg(int(width)));

        QCOMPARE(textOf(item(QStringLiteral("scorecard_role_specific")), QStringLiteral("sc-section-title")),
            QStringLiteral("Role specific \u00B7 Hard Support \u00B7 Pos 5"));
        const QList<QList<Placed>> rows = gridRows();
        // Compared before the loop, which indexes the expected lists by the drawn row; the size
        // check inside it does the same for cards.
        QCOMPARE(rows.size(), spans.size());
        QList<QList<int>> seenRuns;
        qreal top = 0;
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(rows[r].size(), spans[r].size());
            // Placed keeps only the slots, so the row item is reached as the first slot's parent.
            QQuickItem *row = rows[r].first().slot->parentItem();
            // Rows stand 12 apart, each filling the width.
            QCOMPARE(row->y(), top);
            qreal x = 0;
            qreal tallest = 0;
            for (int c = 0; c < rows[r].size(); ++c) {
                const Placed &card = rows[r][c];
                QCOMPARE(card.span, spans[r][c]);
                QCOMPARE(card.cols, cols[r][c]);
                // The expected width comes from ScRoleGrid itself, so this only shows that the
                // drawn card follows that function. The sum after the loop is the independent
                // check.
                QCOMPARE(card.slot->width(), ScRoleGrid::cardWidth(card.span, width));
                QCOMPARE(card.slot->x(), x);
                // Cards align at the top, each as tall as its content.
                QCOMPARE(card.slot->y(), 0.0);
                QVERIFY(card.slot->height() > 0);
                x += card.slot->width() + 12;
                tallest = std::max(tallest, card.slot->height());
                seenRuns << runsOf(card.slot);
            }
            // x has one gap too many after the last card. At 1200 with two cards the widths must
            // add up to 1188, which leaves x at 1212 and 1200 after the subtraction.
            QCOMPARE(x - 12, width);
            // The next row starts below the tallest card: after a first row whose tallest is 200,
            // it must stand at 212.
            top += tallest + 12;
        }
        QCOMPARE(seenRuns, runs);
    }

    void atWindowSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void atWindowSizes()
    {
        QFETCH(QSize, window);
        // Less 48, the inner widths are 1392 and 1232.
        load(window, window.width() - 48, serve(parsed(kHardSupport)));
        scrollToRoleSection();
        shoot(QStringLiteral("pga_role_%1x%2").arg(window.width()).arg(window.height()));

        // Both widths are thirds: core and vision share the first row.
        QCOMPARE(gridRows().size(), 2);
        QCOMPARE(gridRows().first().size(), 2);
        // The sections follow the general stats, in order, 40 apart.
        QQuickItem *general = item(QStringLiteral("scorecard_general_stats.reveal"));
        QQuickItem *role = item(QStringLiteral("scorecard_role_specific.reveal"));
        QQuickItem *phases = item(QStringLiteral("scorecard_phase_wise.reveal"));
        QCOMPARE(role->y(), general->y() + general->height() + 40);
        QCOMPARE(phases->y(), role->y() + role->height() + 40);
        QQuickItem *phaseSection = item(QStringLiteral("scorecard_phase_wise"));
        // Searched within the section, since the role section has an item of the same name.
        QCOMPARE(textOf(phaseSection, QStringLiteral("sc-section-title")), QStringLiteral("Phase-wise stats"));
        QCOMPARE(textOf(phaseSection, QStringLiteral("sc-section-description")),
            QStringLiteral("Hard support \u00B7 protection, healing & vision backbone"));
    }

    void recordWithNothingToShowTakesNoSpace()
    {
        // A carry without role metrics: every core score is null.
        load(QSize(1440, 900), 1000, serve(parsed(R"({"hero_specific_info": {"position": "carry"}})")));
        QQuickItem *role = item(QStringLiteral("scorecard_role_specific"));
        // The section item must still exist, as item would abort otherwise; it is hidden and has
        // no height.
        QVERIFY(!role->isVisible());
        QCOMPARE(role->height(), 0.0);
        QQuickItem *general = item(QStringLiteral("scorecard_general_stats.reveal"));
        QQuickItem *phases = item(QStringLiteral("scorecard_phase_wise.reveal"));
        // One gap of 40 and not two: the empty section must give up its spacing along with its
        // height, or the phases would stand 80 below the general stats.
        QCOMPARE(phases->y(), general->y() + general->height() + 40);
        QCOMPARE(textOf(item(QStringLiteral("scorecard_phase_wise")), QStringLiteral("sc-section-description")),
            QStringLiteral("Carry layout \u00B7 farm, fights, late-game closer"));
    }

    void softSupportDocumentShowsSoftSupportCards()
    {
        QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_soft_support_finished.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 1392 is the inner width that atWindowSizes also uses for a window 1440 wide.
        load(QSize(1440, 900), 1392, serve(parsed(file.readAll())));
        scrollToRoleSection();
        shoot(QStringLiteral("pga_role_soft_support"));

        QQuickItem *section = item(QStringLiteral("scorecard_role_specific"));
        QCOMPARE(textOf(section, QStringLiteral("sc-section-title")),
            QStringLiteral("Role specific \u00B7 Soft Support \u00B7 Pos 4"));
        QCOMPARE(textOf(item(QStringLiteral("scorecard_phase_wise")), QStringLiteral("sc-section-description")),
            QStringLiteral("Soft support \u00B7 tempo, rotations & vision"));
        QStringList titles;
        QList<QQuickItem *> tiles;
        for (const QList<Placed> &row : gridRows()) {
            for (const Placed &card : row) {
                titles << card.slot->property("title").toString();
                // gridRows returns tiles and full cards alike, so the exact object name tells them
                // apart.
                if (card.slot->objectName() == u"sc-role-tile")
                    tiles << card.slot;
            }
        }
        QCOMPARE(titles, (QStringList { "Core Scores", "Roaming impact", "Healing", "Vision" }));
        // The healing card of one stat is a tile: no verdict, so its figure
        // is in the primary colour, captioned by its last key part.
        QCOMPARE(tiles.size(), 1);
        QQuickItem *value = sheet_probe::findItem(tiles.first(), QStringLiteral("sc-role-tile-value"));
        QVERIFY(value);
        QCOMPARE(value->property("styleColor").value<QColor>(), QColor::fromRgba(0xFFC5DCFF));
        QCOMPARE(textOf(tiles.first(), QStringLiteral("sc-role-tile-caption")),
            QStringLiteral("Health restored to allied heroes"));
    }

    void hostileDocumentDrawsWithoutBindingLoops()
    {
        // Served once and before the log capture starts, so the captured lines come from drawing.
        // The same match is then opened at all three widths.
        const QString matchId = serve(parsed(QByteArray::fromStdString(hostileDocument())));
        test::LogCapture log;
        // The first two widths also occur in the tests above; 100 is far narrower than any of
        // those and squeezes the huge figures hardest.
        for (const qreal width : { qreal(1392), qreal(800), qreal(100) }) {
            load(QSize(1440, 900), width, matchId);
            scrollToRoleSection();
            shoot(QStringLiteral("pga_role_hostile_%1").arg(int(width)));
            // Without this an empty grid would pass, as the loops below would have nothing to
            // check.
            QVERIFY(!gridRows().isEmpty());
            // Figures of hundreds of digits stay inside their cards and
            // columns, and widen no other row.
            for (const QList<Placed> &row : gridRows()) {
                for (const Placed &card : row) {
                    // The half pixel allows for rounding in the sum: at width 100 a card may end
                    // at 100.5 but not beyond.
                    QVERIFY(card.slot->x() + card.slot->width() <= width + 0.5);
                    // Arithmetic on figures near 1e300 can overflow to infinity or turn into NaN,
                    // and such a height would upset the place of whatever stands below.
                    QVERIFY(std::isfinite(card.slot->height()));
                    QQuickItem *columns = sheet_probe::findItem(card.slot, QStringLiteral("sc-role-columns"));
                    for (QQuickItem *column :
                        columns ? named(columns, QStringLiteral("sc-role-column")) : QList<QQuickItem *> {}) {
                        for (QQuickItem *entry : named(column, QStringLiteral("sc-role-item")))
                            QVERIFY(qAbs(entry->width() - column->width()) < 1);
                    }
                }
            }
        }
        // Read after the last width, so a loop raised at any of the three fails the test, with the
        // offending lines as the message.
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }
};

QTEST_MAIN(TestPgaRoleUi)
#include "tst_pga_role_ui.moc"
