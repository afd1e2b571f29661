// The debrief's view data over a small typed document, and the hero's
// readings of it: the score order and the headline, which must never tell a
// story that contradicts the result.

#include "presentation/screens/pga_detail/pga_debrief_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// Key order matters (equal purchase times keep it), so the fixture is an
// ordered document read the way the backend's is.
PGADetailsModel document(const char *text)
{
    // Goes through fromJson, so the malformed entries in the fixtures below, such as a text where
    // an object belongs, are handled by the real reading and not by the tests.
    return PGADetailsModel::fromJson(Json::parse(text));
}

// Apart from a defining statement, these are the four headlines the rows below expect: two stories
// told by the scores, and two plain phrases for when there is no story or it would contradict the
// result.
const QString kFade = QStringLiteral("You opened strong. Then you lost the rhythm and the game slipped.");
const QString kComeback = QStringLiteral("You started slow. Then you found the shape and closed the match.");
const QString kWin = QStringLiteral("You controlled the tempo through every phase and closed the deal.");
const QString kLoss = QStringLiteral("The laning traded even. The mid game was where the match turned against you.");

} // namespace

// Calls the static functions of the adapter and the rules directly on documents and values, so no
// test here needs a provider, a controller or an event loop.
class TestPgaV3Debrief : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A screen without data still gives all eleven rows in their fixed order. Each one shows its
    // key as the name, and 0 against 0 has a flat tone.
    void sessionRowsOfAnEmptyScreen()
    {
        const auto rows = PgaV3DataAdapter::sessionRows(document("{}").session_screen);
        const QStringList order { "net_worth", "xpm", "last_hits", "denies", "kills", "deaths", "assists",
            "death_participation", "kill_participation", "observer_wards_placed", "sentry_wards_placed" };
        // Checked before the loop because a failing QCOMPARE leaves the test, which keeps order[i]
        // within its bounds.
        QCOMPARE(rows.size(), std::size_t(order.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].key, order[qsizetype(i)]);
            QCOMPARE(rows[i].displayName, rows[i].key);
            QCOMPARE(rows[i].raw, 0.0);
            QCOMPARE(rows[i].benchmark, 0.0);
            QCOMPARE(rows[i].tone, PgaV3Tone::flat);
        }
        // A key outside the eleven is reported as absent and not as a stat of zeros.
        QVERIFY(!PgaV3DataAdapter::_statForKey(SessionScreen(), "gold"));
    }

    void sessionRowsReadValuesNamesAndTones()
    {
        // Each metadata entry tries a different way for the name to be missing: no display_name,
        // an entry that is not an object, a display_name that is a number. A key with a leading
        // underscore is a note, not a stat.
        const PGADetailsModel doc = document(R"({"session_screen": {
            "deaths": {"raw": 3, "benchmark": 6},
            "kills": {"raw": 3, "benchmark": 6.0},
            "kill_participation": {"raw": 0.62, "benchmark": 55},
            "metadata": {
                "net_worth": {"display_name": "Net Worth", "tool_tip": "Gold"},
                "xpm": {"tool_tip": "no name"},
                "kills": "not an object",
                "deaths": {"display_name": 7},
                "_description": "Session stats"
            }}})");
        const auto rows = PgaV3DataAdapter::sessionRows(doc.session_screen);
        // Only three stats have values, yet the row count stays at eleven, and the metadata adds
        // none.
        QCOMPARE(rows.size(), std::size_t(11));
        // Finds a row by key, so the checks don't depend on row order. qFatal ends the program and
        // never returns, which is why no value follows it; a missing key is a mistake in the test
        // itself.
        const auto row = [&rows](const char *key) {
            for (const PgaV3SessionRow &r : rows) {
                if (r.key == QLatin1String(key))
                    return r;
            }
            qFatal("no row %s", key);
        };
        QCOMPARE(row("net_worth").displayName, "Net Worth");
        QCOMPARE(row("xpm").displayName, "xpm");
        QCOMPARE(row("kills").displayName, "kills");
        QCOMPARE(row("deaths").displayName, "deaths");
        // Fewer deaths than the benchmark is better; fewer kills worse.
        QCOMPARE(row("deaths").tone, PgaV3Tone::up);
        QCOMPARE(row("kills").tone, PgaV3Tone::down);
        // Values stay as the document gives them, fractions included.
        QCOMPARE(row("kill_participation").raw, 0.62);
        // The two sides are compared as they stand, with no conversion between fraction and
        // percent: 0.62 is below 55, hence the down tone.
        QCOMPARE(row("kill_participation").benchmark, 55.0);
        QCOMPARE(row("kill_participation").tone, PgaV3Tone::down);
    }

    void keyItemsInTimeOrderKeepingDocumentOrder()
    {
        // Two items share the time 540. The treads come first in the text although the wand comes
        // first by alphabet, so the expected order can only come from a sort that keeps document
        // order. The metadata and the underscore note must not turn into items.
        const PGADetailsModel doc = document(R"({"key_items_timing": {
            "black_king_bar": {"id": 116, "time": 1260, "count": 1},
            "power_treads": {"id": 63, "time": 540, "count": 2},
            "metadata": {},
            "magic_wand": {"id": 36, "time": 540},
            "_note": "dropped",
            "blink": {"id": 1, "time": -30}
        }})");
        // The values stand as key, time, id and count, so time comes before id, unlike in the
        // JSON. An item bought before the horn has a negative time and sorts first, and the wand,
        // which names no count, gets 1.
        const std::vector<PgaV3KeyItem> expected {
            { "blink", -30, 1, 1 },
            { "power_treads", 540, 63, 2 },
            { "magic_wand", 540, 36, 1 },
            { "black_king_bar", 1260, 116, 1 },
        };
        QCOMPARE(PgaV3DataAdapter::keyItems(doc.key_items_timing), expected);
        QVERIFY(PgaV3DataAdapter::keyItems({}).empty());
    }

    void phaseTakesSkipAbsentPhases()
    {
        // The late phase is written first to show that the takes follow the order of the game and
        // not of the document. The middle one is a text, which counts as absent and does not yield
        // an empty take.
        const PGADetailsModel doc = document(R"({"ai_phase_analysis": {
            "30_plus_min": {"score": 4.5, "did_well": ["Closed"]},
            "10_30_min": "not an object",
            "0_10_min": {"score": 7}
        }})");
        const auto takes = PgaV3DataAdapter::phaseAi(doc.ai_phase_analysis);
        QCOMPARE(takes.size(), std::size_t(2));
        QCOMPARE(takes[0].id, "0_10_min");
        // The range holds an em dash, which is several bytes in a narrow literal, so it has to be
        // decoded with fromUtf8.
        QCOMPARE(takes[0].range, QString::fromUtf8("0 \u2014 10 min"));
        QCOMPARE(takes[0].title, "Laning");
        QCOMPARE(takes[0].phase.score, 7.0);
        QCOMPARE(takes[1].id, "30_plus_min");
        QCOMPARE(takes[1].range, "30+ min");
        QCOMPARE(takes[1].title, "Late game");
        QCOMPARE(takes[1].phase.did_well, std::vector<QString> { "Closed" });

        QVERIFY(PgaV3DataAdapter::phaseAi(document("{}").ai_phase_analysis).empty());
        // The middle phase gets its own document because the one above leaves it out, so its range
        // and title would otherwise go unchecked.
        const auto middle = PgaV3DataAdapter::phaseAi(document(R"({"ai_phase_analysis": {
            "10_30_min": {"score": 5}}})")
                                                          .ai_phase_analysis);
        QCOMPARE(middle.size(), std::size_t(1));
        QCOMPARE(middle[0].range, QString::fromUtf8("10 \u2014 30 min"));
        QCOMPARE(middle[0].title, "Mid game");
    }

    void forDetailsGathersAllThree()
    {
        const PGADetailsModel doc = document(R"({
            "session_screen": {"xpm": {"raw": 512, "benchmark": 500}},
            "key_items_timing": {"blink": {"id": 1, "time": 800}},
            "ai_phase_analysis": {"10_30_min": {"score": 6}}})");
        const PgaV3DebriefData data = PgaV3DataAdapter::forDetails(doc);
        // Compared with a direct call, so this checks that the rows are passed on unchanged; their
        // contents are covered by the tests above.
        QCOMPARE(data.sessionRows, PgaV3DataAdapter::sessionRows(doc.session_screen));
        QCOMPARE(data.keyItems.size(), std::size_t(1));
        QCOMPARE(data.phases.size(), std::size_t(1));
        QCOMPARE(data.phases[0].id, "10_30_min");
    }

    // The team is trimmed and compared without regard to case. The result ignores case too, but
    // the last row shows that a trailing blank keeps it from being a win.
    void resultAndScoreOrder_data()
    {
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("radiant");
        QTest::addColumn<bool>("win");
        QTest::addRow("Radiant") << "Radiant"
                                 << "won" << true << true;
        // The pill and the score order read the team the same way.
        QTest::addRow("lower case") << "radiant"
                                    << "WON" << true << true;
        QTest::addRow("blanks") << " RADIANT "
                                << "lost" << true << false;
        QTest::addRow("Dire") << "Dire"
                              << "won" << false << true;
        // Missing texts fall to the Dire side and to a loss; there is no third state.
        QTest::addRow("empty") << ""
                               << "" << false << false;
        // The whole text must match, so "radiant side" is not Radiant even though it begins with
        // the word.
        QTest::addRow("longer text") << "radiant side"
                                     << "won " << false << false;
    }
    void resultAndScoreOrder()
    {
        QFETCH(QString, team);
        QFETCH(QString, result);
        QFETCH(bool, radiant);
        QFETCH(bool, win);
        PGADetailsModel doc;
        doc.general_match_info.radiant_score = 31;
        doc.general_match_info.dire_score = 12;
        doc.hero_specific_info.player_team = team;
        doc.hero_specific_info.result = result;
        QCOMPARE(PgaDebriefRules::isRadiantTeam(team), radiant);
        // The player's own score comes first: 31 and 12 for Radiant, 12 and 31 for anyone else.
        const PgaDebriefScores expected = radiant ? PgaDebriefScores { 31, 12 } : PgaDebriefScores { 12, 31 };
        QCOMPARE(PgaDebriefRules::teamScores(doc), expected);
        QCOMPARE(PgaDebriefRules::isWin(doc.hero_specific_info), win);
    }

    void headline_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<std::vector<double>>("scores");
        QTest::addColumn<bool>("win");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Fills in the empty statement for the rows that test the scores. addRow takes a printf
        // format, so the name goes through "%s" and a percent sign in it would do no harm.
        const auto row = [](const char *name, std::vector<double> scores, bool win, const QString &expected) {
            QTest::addRow("%s", name) << QString() << scores << win << expected;
        };
        // Written out because it is the one row with a statement. Its scores fall by 7 in a loss,
        // which would otherwise give the fade phrase.
        QTest::addRow("statement wins") << "Carried by the lane." << std::vector<double> { 9, 2 } << false
                                        << "Carried by the lane.";
        row("no phases, win", {}, true, kWin);
        row("no phases, loss", {}, false, kLoss);
        // The swing must exceed 1.5.
        row("8 to 6.5 is no swing", { 8, 6.5 }, false, kLoss);
        row("8 to 6.4 loss fades", { 8, 6.4 }, false, kFade);
        row("zeros ignored, 5 to 7 win", { 0, 5, 7 }, true, kComeback);
        // The limit is strict on the way up as well: a rise of exactly 1.5 is not yet a comeback.
        row("6.5 to 8 is no swing", { 6.5, 8 }, true, kWin);
        // With one score the first and the last are the same, so there is no swing to tell of.
        row("single phase", { 9 }, true, kWin);
        // Only the first and last usable scores are compared. 8 to 8 is level, however deep the
        // dip between them.
        row("middle score ignored", { 8, 1, 8 }, false, kLoss);
        // A story that contradicts the result gives the result's phrase.
        row("fade in a win", { 8, 6.4 }, true, kWin);
        row("comeback in a loss", { 5, 7 }, false, kLoss);
        // Hostile scores: NaN and negatives are dropped, inf compares.
        row("NaN dropped", { nan, 2, 9 }, true, kComeback);
        // Without the -9 the scores go from 9 to 8, too little for a story. Were it kept, the rise
        // from -9 to 8 would wrongly read as a comeback.
        row("negative dropped", { -9, 9, 8 }, true, kWin);
        row("inf first, loss", { inf, 3 }, false, kFade);
        // Infinity minus infinity is NaN, which is not greater than anything, so equal infinities
        // count as no swing.
        row("inf both", { inf, inf }, false, kLoss);
    }
    // Calls the phrase rule directly and not through a document, since JSON has no way to write
    // NaN or infinity.
    void headline()
    {
        QFETCH(QString, statement);
        QFETCH(std::vector<double>, scores);
        QFETCH(bool, win);
        QFETCH(QString, expected);
        std::vector<PgaV3PhaseTake> takes;
        for (const double score : scores) {
            AiPhase phase;
            phase.score = score;
            // The id, range and title stay empty: the phrase depends on the scores and their order
            // alone.
            takes.push_back(PgaV3PhaseTake { {}, {}, {}, phase });
        }
        QCOMPARE(PgaDebriefRules::_phraseFor(statement, takes, win), expected);
    }
};

// Runs without any application object, which is enough because the functions tested are plain
// computations. A test that needs an event loop would have to change this macro.
QTEST_APPLESS_MAIN(TestPgaV3Debrief)
#include "tst_pga_v3_debrief.moc"
