// The scorecard's cards as read from a document: which overview stats show
// for a role, their labels and tips from the metadata, the graded rows of the
// universal metrics, the level order, the figure texts and colours, and the
// responsive grid's columns and rows.

#include "core/utils/icon_helpers.h"
#include "presentation/screens/pga_detail/pga_scorecard_sections.h"
#include "support/task_probe.h"

#include <QTest>

using namespace quorvalis;

Q_DECLARE_METATYPE(PgaV3Tone)

namespace {

// The struct takes the benchmark first and the raw value second, the reverse of the parameters
// here. Both are numbers, so a mix-up would compile and just turn every comparison round.
BenchmarkStat stat(double raw, double benchmark)
{
    return BenchmarkStat { Json(benchmark), Json(raw) };
}

// Every overview stat non-zero.
PGADetailsModel document(const QString &position)
{
    PGADetailsModel model;
    model.status = QStringLiteral("complete");
    // The id does not fit in 32 bits, so the field has to hold a 64-bit number.
    model.general_match_info.match_id = 8123456789;
    model.hero_specific_info.position = position;
    // A reference into the model, so the stats set through it are in the model that is returned. A
    // copy would leave them all behind.
    SessionScreen &screen = model.session_screen;
    screen.denies = stat(7, 6.5);
    screen.kills = stat(3, 5);
    screen.deaths = stat(4, 6);
    screen.assists = stat(12, 10);
    screen.observer_wards_placed = stat(9, 8);
    screen.sentry_wards_placed = stat(5, 6);
    return model;
}

QStringList labels(const ScOverviewSection &section)
{
    QStringList out;
    for (const ScStatCardData &card : section.cards)
        out << card.label;
    return out;
}

// Returns a reference into the section, which must therefore outlive its use. A section built
// inside the same expression is fine, as it lives until that expression ends.
const ScKvData &row(const ScGeneralStatsSection &section, int card, int index)
{
    return section.cards.at(card).rows.at(index);
}

} // namespace

// The tests keep no fields; each one takes a new model from document() and changes just what it is
// about, so a change in one cannot reach the next.
class TestPgaScorecardSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the others. If the start-up does not finish, the check
    // fails here and the remaining tests are not run, instead of failing one by one for a reason
    // that is hard to see.
    void initTestCase() { QVERIFY(test::runUntilDone(RankIconHelper::initialize())->done); }

    void gridRowSizes_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<int>>("rows");
        // First the number of rows, tiles over capacity rounded up, then an even split with the
        // larger rows first. 5 in 4 needs 2 rows and gives 3, 2 rather than 4, 1; 10 in 4 needs 3
        // rows and gives 4, 3, 3.
        QTest::addRow("5 in 4") << 5 << 4 << QList<int> { 3, 2 };
        QTest::addRow("7 in 3") << 7 << 3 << QList<int> { 3, 2, 2 };
        QTest::addRow("6 in 4") << 6 << 4 << QList<int> { 3, 3 };
        QTest::addRow("3 in 4") << 3 << 4 << QList<int> { 3 };
        QTest::addRow("4 in 4") << 4 << 4 << QList<int> { 4 };
        QTest::addRow("10 in 4") << 10 << 4 << QList<int> { 4, 3, 3 };
        QTest::addRow("one") << 1 << 3 << QList<int> { 1 };
        QTest::addRow("none") << 0 << 3 << QList<int> {};
        // A count of zero or less gives no rows at all, while a capacity of zero or less is raised
        // to 1. That keeps the division by the capacity defined.
        QTest::addRow("negative count") << -2 << 3 << QList<int> {};
        QTest::addRow("capacity 0 counts as 1") << 3 << 0 << QList<int> { 1, 1, 1 };
        QTest::addRow("negative capacity") << 2 << -4 << QList<int> { 1, 1 };
    }
    void gridRowSizes()
    {
        QFETCH(int, tiles);
        QFETCH(int, capacity);
        QFETCH(QList<int>, rows);
        QCOMPARE(scGridRowSizes(tiles, capacity), rows);
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<double>("minTile");
        QTest::addColumn<int>("columns");
        // A gap of 12 lies between neighbours, so 4 columns lose 36: (1000 - 36) / 4 = 241, which
        // is above the minimum of 220.
        QTest::addRow("overview at 1000") << 1000.0 << 4 << 220.0 << 4;
        // (900 - 36) / 4 = 216 is below 220.
        QTest::addRow("overview at 900") << 900.0 << 4 << 220.0 << 3;
        // Exactly the minimum still fits.
        QTest::addRow("overview at 916") << 916.0 << 4 << 220.0 << 4;
        // One unit less than the row above: (915 - 36) / 4 = 219.75 is too narrow, and the column
        // count drops to 3.
        QTest::addRow("overview at 915") << 915.0 << 4 << 220.0 << 3;
        QTest::addRow("general at 1000") << 1000.0 << 3 << 280.0 << 3;
        // Three columns would be (800 - 24) / 3, about 259, below 280. Two are (800 - 12) / 2 =
        // 394 and fit.
        QTest::addRow("general at 800") << 800.0 << 3 << 280.0 << 2;
        // The count does not go below one, even where the single tile is narrower than its
        // minimum, so a caller can divide by it.
        QTest::addRow("narrower than one tile") << 100.0 << 3 << 280.0 << 1;
        QTest::addRow("no width") << 0.0 << 4 << 220.0 << 1;
    }
    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, maxColumns);
        QFETCH(double, minTile);
        QFETCH(int, columns);
        QCOMPARE(scGridColumns(width, maxColumns, minTile), columns);
    }

    void overviewCardsFollowTheRole_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QStringList>("labels");
        const QStringList cores { "Denies", "Kills", "Deaths", "Assists" };
        // document() gives both ward stats a value for every role. When a core role does not show
        // them, that is the role's doing and not the rule that leaves out empty stats.
        const QStringList supports = cores + QStringList { "Observer Wards Placed", "Sentry Wards Placed" };
        QTest::addRow("carry") << "carry" << cores;
        QTest::addRow("mid") << "pos 2" << cores;
        QTest::addRow("offlane") << "offlane" << cores;
        QTest::addRow("soft support") << " Pos 4 " << supports;
        QTest::addRow("hard support") << "hard_support" << supports;
        QTest::addRow("unknown role reads as carry") << "support" << cores;
    }
    void overviewCardsFollowTheRole()
    {
        QFETCH(QString, position);
        QFETCH(QStringList, labels);
        // The fetched variable hides the helper of the same name inside this function; the leading
        // :: reaches the helper.
        QCOMPARE(::labels(PgaScorecardSections::overview(document(position))), labels);
    }

    void overviewLeavesOutStatsWithNothingOnEitherSide()
    {
        PGADetailsModel model = document(QStringLiteral("carry"));
        model.session_screen.kills = stat(0, 0);
        // Denies at 0 against 4 stays, because the benchmark is something to compare with. Kills
        // at 0 against 0 goes. A test of the raw value alone would wrongly drop both.
        model.session_screen.denies = stat(0, 4);
        QCOMPARE(labels(PgaScorecardSections::overview(model)), (QStringList { "Denies", "Deaths", "Assists" }));
    }

    void overviewLabelsAndTipsComeFromTheMetadata()
    {
        PGADetailsModel model = document(QStringLiteral("carry"));
        // Each entry lacks something else: an empty name, an empty tip, no name, and no map at
        // all. The last must count as having no metadata and not fail the whole section.
        model.session_screen.metadata = Json::parse(R"({
            "denies": {"display_name": "", "tool_tip": "Creeps you denied"},
            "kills": {"display_name": "Hero kills", "tool_tip": ""},
            "deaths": {"tool_tip": "Fewer is better"},
            "assists": "not a map"
        })");
        const ScOverviewSection section = PgaScorecardSections::overview(model);
        // A present but empty name stays empty; only an absent one is made up.
        QCOMPARE(labels(section), (QStringList { "", "Hero kills", "Deaths", "Assists" }));
        QCOMPARE(section.cards[0].tooltip, QStringLiteral("Creeps you denied"));
        QCOMPARE(section.cards[1].tooltip, QString());
        QCOMPARE(section.cards[2].tooltip, QStringLiteral("Fewer is better"));
        QCOMPARE(section.cards[3].tooltip, QString());
        // The caption is there although the metadata for deaths has only a tip, so the two texts
        // come from different sources.
        QCOMPARE(section.cards[2].caption, QStringLiteral("Times you died, fewer is better"));
    }

    void overviewCardFigures()
    {
        const ScOverviewSection section = PgaScorecardSections::overview(document(QStringLiteral("carry")));
        const ScStatCardData &denies = section.cards[0];
        QCOMPARE(denies.valueText, QStringLiteral("7"));
        QCOMPARE(denies.benchmarkText, QStringLiteral("6.50"));
        // The difference is 7 - 6.5 = 0.5, rounded to a whole number with halves going away from
        // zero, and written with its sign.
        QCOMPARE(denies.deltaText, QStringLiteral("+1"));
        // Deaths 4 against 6 is better than the rank: up, and the bar more
        // than full past the benchmark.
        const ScStatCardData &deaths = section.cards[2];
        QCOMPARE(deaths.tone, PgaV3Tone::up);
        // For a stat where lower is better the ratio is turned round: 6 / 4 = 1.5. The bar is half
        // full at the benchmark, so the fill is 1.5 / 2 = 0.75.
        QCOMPARE(deaths.fill, 0.75);
        // The delta keeps the plain sign of value minus benchmark, 4 - 6, even though the tone is
        // up. Colour says whether it is good; the sign does not.
        QCOMPARE(deaths.deltaText, QStringLiteral("-2"));
    }

    void statCardInputs_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("benchmark");
        QTest::addColumn<bool>("higher");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<QString>("benchmarkText");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("delta");
        // With both sides at 0 there is no ratio to take, and the bar is empty rather than half
        // full as it is at an ordinary benchmark.
        QTest::addRow("nothing on either side") << 0.0 << 0.0 << true << "0"
                                                << "0" << 0.0 << "0";
        // Turned round, the ratio would be 3 / 0. The best possible result has to give a full bar,
        // not an infinite or undefined fill.
        QTest::addRow("lower is better at 0") << 0.0 << 3.0 << false << "0"
                                              << "3" << 1.0 << "-3";
        QTest::addRow("at the benchmark") << 8.0 << 8.0 << true << "8"
                                          << "8" << 0.5 << "0";
        // The ratio 1.2 halved gives 0.6. Whole numbers drop their decimals and get no thousands
        // separator.
        QTest::addRow("integral real, no grouping") << 1200.0 << 1000.0 << true << "1200"
                                                    << "1000" << 0.6 << "+200";
        // The difference of -0.734 is written as -1. The fill is given as the formula, half of 0.5
        // / 1.234, since its decimal form would have to be cut off.
        QTest::addRow("fractions") << 0.5 << 1.234 << true << "0.50"
                                   << "1.23" << 0.5 * 0.5 / 1.234 << "-1";
        // 2.125 can be held exactly in binary, so it is a true tie at the second decimal and shows
        // that the text rounds up to 2.13. The difference, -1.875, rounds to -2.
        QTest::addRow("half away from zero") << 2.125 << 4.0 << true << "2.13"
                                             << "4" << 2.125 / 8 << "-2";
    }
    void statCardInputs()
    {
        QFETCH(double, value);
        QFETCH(double, benchmark);
        QFETCH(bool, higher);
        // The tone is worked out from the same three inputs that go to the card, so value,
        // benchmark and direction cannot disagree with it.
        const ScStatCardData card = scStatCard(QStringLiteral("x"), value, benchmark,
            PgaV3Format::tone(value, benchmark, higher), higher, QString(), QString());
        QTEST(card.valueText, "valueText");
        QTEST(card.benchmarkText, "benchmarkText");
        QTEST(card.fill, "fill");
        QTEST(card.deltaText, "delta");
    }

    void colours()
    {
        // The values are alpha, red, green, blue, and FF in front means opaque. Elite and good
        // share one green, so the colour alone does not tell them apart.
        QCOMPARE(scVerdictColor(ScVerdictTone::elite).rgba(), 0xFF44D37Au);
        QCOMPARE(scVerdictColor(ScVerdictTone::good).rgba(), 0xFF44D37Au);
        QCOMPARE(scVerdictColor(ScVerdictTone::onpar).rgba(), 0xFF7088A8u);
        QCOMPARE(scVerdictColor(ScVerdictTone::below).rgba(), 0xFFF5C542u);
        QCOMPARE(scVerdictColor(ScVerdictTone::weak).rgba(), 0xFFFF4D4Du);
        QCOMPARE(scToneFillColor(PgaV3Tone::up).rgba(), 0xFF44D37Au);
        QCOMPARE(scToneDeltaColor(PgaV3Tone::down).rgba(), 0xFFFF4D4Du);
        // Flat fills in the secondary text colour but writes its delta muted.
        QCOMPARE(scToneFillColor(PgaV3Tone::flat).rgba(), 0xFF8FA6C4u);
        QCOMPARE(scToneDeltaColor(PgaV3Tone::flat).rgba(), 0xFF7088A8u);
    }

    void overviewDescription_data()
    {
        QTest::addColumn<qint64>("rank");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("description");
        // The cast is needed: the type streamed into a row must be exactly the column's type, and
        // a plain int in a qint64 column stops the test at run time.
        QTest::addRow("known rank") << qint64(11) << ""
                                    << "Match summary benchmarked against Herald 1";
        QTest::addRow("no rank name") << qint64(0) << ""
                                      << "Match summary benchmarked against your rank";
        QTest::addRow("the document's text wins") << qint64(11) << R"({"_description": "Your lane numbers"})"
                                                  << "Your lane numbers";
    }
    void overviewDescription()
    {
        QFETCH(qint64, rank);
        QFETCH(QString, metadata);
        PGADetailsModel model = document(QStringLiteral("carry"));
        model.general_match_info.comparison_rank = rank;
        // An empty text is not valid JSON and is not parsed; the metadata stays as the model made
        // it, which is the case the first two rows are about.
        if (!metadata.isEmpty())
            model.session_screen.metadata = Json::parse(metadata.toStdString());
        QTEST(PgaScorecardSections::overview(model).description, "description");
    }

    void generalStatsRows()
    {
        PGADetailsModel model = document(QStringLiteral("mid"));
        // A reference, so the figures set through it, including the later change to 0.5, reach the
        // model that generalStats reads.
        HeroSpecificInfo &hero = model.hero_specific_info;
        hero.GPM_efficiency = 1.2;
        hero.XPM_efficiency = 0.8;
        hero.damage_output_efficiency_score = 3.456;
        hero.teamfight_participation = 0.655;
        hero.objective_score = 1;
        const ScGeneralStatsSection section = PgaScorecardSections::generalStats(model);

        QCOMPARE(section.cards.size(), 3u);
        QCOMPARE(section.cards[0].title, QStringLiteral("Economic Efficiency"));
        QCOMPARE(section.cards[1].title, QStringLiteral("Combat Effectiveness"));
        QCOMPARE(section.cards[2].title, QStringLiteral("Strategic Decision Making"));
        QCOMPARE(section.description, QStringLiteral("Universal metrics across all roles"));

        QCOMPARE(row(section, 0, 0).value, QStringLiteral("1.20"));
        QCOMPARE(row(section, 0, 0).verdict->tone, ScVerdictTone::good);
        QCOMPARE(row(section, 0, 1).value, QStringLiteral("0.80"));
        QCOMPARE(row(section, 0, 1).verdict->tone, ScVerdictTone::below);
        QCOMPARE(row(section, 1, 0).value, QStringLiteral("3.46"));
        QCOMPARE(row(section, 2, 0).label, QStringLiteral("Objective participation"));
        // The score is set as a whole 1 and still shows two decimals, unlike the overview's cards,
        // where a whole 7 is just "7".
        QCOMPARE(row(section, 2, 0).value, QStringLiteral("1.00"));
        QCOMPARE(row(section, 2, 0).scoreKey, QStringLiteral("objective_score"));

        // The fraction is shown as a percentage and graded as the fraction.
        const ScKvData &teamfight = row(section, 1, 1);
        QCOMPARE(teamfight.value, QStringLiteral("66%"));
        // 0.655 shows as 66%, but the verdict must equal the one for 0.655 itself. Grading the
        // rounded or scaled number could move a value near a limit into another tone.
        QCOMPARE(teamfight.verdict, ScVerdictEngine::forScoreKey(QStringLiteral("teamfight_participation"), 0.655));
        QCOMPARE(teamfight.verdict->tone, ScVerdictTone::good);
        QCOMPARE(teamfight.tip, QString());
        hero.teamfight_participation = 0.5;
        QCOMPARE(row(PgaScorecardSections::generalStats(model), 1, 1).value, QStringLiteral("50%"));
    }

    void generalStatsTips()
    {
        PGADetailsModel model = document(QStringLiteral("mid"));
        // The tips sit at different depths: gpm_efficiency has one of its own, while
        // combat_effectiveness has one on the group. The number 3 and the plain text stand where
        // maps are expected and must give an empty tip.
        model.universal_metrics.metadata = Json::parse(R"({
            "_description": "How you did in every role",
            "economic_efficiency": {"gpm_efficiency": {"tool_tip": "Gold pace"}, "xpm_efficiency": 3},
            "combat_effectiveness": {"tool_tip": "Damage for gold"},
            "strategic_decision_making": "a text, not a map"
        })");
        const ScGeneralStatsSection section = PgaScorecardSections::generalStats(model);
        QCOMPARE(section.description, QStringLiteral("How you did in every role"));
        QCOMPARE(row(section, 0, 0).tip, QStringLiteral("Gold pace"));
        QCOMPARE(row(section, 0, 1).tip, QString());
        // There is no entry for this row inside the group, so it shows the tip of the group.
        QCOMPARE(row(section, 1, 0).tip, QStringLiteral("Damage for gold"));
        QCOMPARE(row(section, 2, 0).tip, QString());

        const Json meta = Json::parse(R"({"a": {"b": 5, "c": {"tool_tip": "deep"}}})");
        // The path is followed one key at a time. It ends without a result if a step is missing or
        // is not a map, as with "b", which is 5. An empty optional, not an empty text, tells the
        // caller to look elsewhere.
        QCOMPARE(PgaScorecardSections::tipFromMeta(meta, { "a", "c" }), std::optional<QString>(QStringLiteral("deep")));
        QCOMPARE(PgaScorecardSections::tipFromMeta(meta, { "a", "b", "c" }), std::nullopt);
        QCOMPARE(PgaScorecardSections::tipFromMeta(meta, { "missing", "c" }), std::nullopt);
        QCOMPARE(PgaScorecardSections::tipFromMeta(Json(), { "a" }), std::nullopt);
    }

    void levelTimings()
    {
        PGADetailsModel model = document(QStringLiteral("carry"));
        // Without level progress the card has an empty list, not a placeholder row.
        QVERIFY(PgaScorecardSections::generalStats(model).cards[0].levels.empty());

        model.level_progress = { { "10", "12:40" }, { "2", "0:45" }, { "x", "0:00" }, { "6", "5:10" } };
        // Levels are ordered as numbers: compared as text, "10" would come before "2". A level
        // that is no number is kept and goes to the front.
        const std::vector<ScLevelTiming> expected { { "x", "0:00" }, { "2", "0:45" }, { "6", "5:10" },
            { "10", "12:40" } };
        const ScGeneralStatsSection section = PgaScorecardSections::generalStats(model);
        QCOMPARE(section.cards[0].levels, expected);
        // The timings belong to the first card, Economic Efficiency; the other two must stay
        // without them even when the model has some.
        QVERIFY(section.cards[1].levels.empty());
        QVERIFY(section.cards[2].levels.empty());
    }
};

QTEST_GUILESS_MAIN(TestPgaScorecardSections)
#include "tst_pga_scorecard_sections.moc"
