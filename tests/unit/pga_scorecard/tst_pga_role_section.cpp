// The scorecard's role-specific section and its 12-column grid: which cards a
// role record makes, in the record's order, with labels, tips, values,
// benchmarks and verdicts; how the cards pack into rows at each width; the
// card widths (never negative); the inner columns of a card; the tile's
// caption; and the phase-wise section's subtitle per role.

#include "presentation/screens/pga_detail/pga_phase_wise_model.h"
#include "presentation/screens/pga_detail/pga_phase_wise_section.h"
#include "presentation/screens/pga_detail/pga_role_section.h"
#include "presentation/screens/pga_detail/pga_role_section_model.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

// The position goes in twice: once as the hero's own position and once as the role the record is
// parsed for. The two must agree, since the section's title names the role while its cards come
// from the parsed record.
PGADetailsModel document(const QString &position, const char *roleRecord)
{
    PGADetailsModel model;
    model.hero_specific_info.position = position;
    model.role_wise_metrics = RoleWiseMetricsModel::fromJson(Json::parse(roleRecord), position);
    return model;
}

// Every stat of the hard support's record; descriptions for two of them.
const char *const kHardSupport = R"({
    "vision": {"dust_purchased": 2, "gem_purchased": 0, "obs_dewarded": 3, "obs_placed": 15, "sen_placed": 6,
               "smoke_used": 2},
    "dewarding": {"total_dewards": 4, "sentry_effectiveness": {"total_observers_revealed": 3,
                  "observers_killed": {"my_kills": 2, "ally_kills": 1}}},
    "watchers_captured": 2, "camps_stacked": 5, "combat_score": 61,
    "survival_score": {"raw": 2, "benchmark": 3},
    "metadata": {"vision": {"display_name": "Vision control", "tool_tip": "Wards and detection",
                            "obs_placed": {"display_name": "Observers", "tool_tip": "Observer wards you planted"}},
                 "camps_stacked": {"display_name": "", "_description": "Stacks for your cores"}}
})";

// The metadata holds a description of the whole section and nothing for single entries, so card
// titles and row labels have to come from the humanised keys, such as "Roaming Impact" for
// roaming_impact.
const char *const kSoftSupport = R"({
    "gank_participation": 0.62, "tempo_setting_score": 0.5,
    "roaming_impact": {"kills": 2, "assists": 5, "kill_participation": 40.0},
    "resilience_score": 2.5, "hero_healing_provided": {"healing": 1500},
    "vision": {"dust_purchased": 2, "gem_purchased": 0, "obs_dewarded": 3, "obs_placed": 15, "sen_placed": 6,
               "smoke_used": 2},
    "metadata": {"_description": "What a roaming support is graded on"}
})";

QStringList titles(const ScRoleSection &section)
{
    QStringList out;
    for (const ScRoleCardSpec &card : section.cards)
        out << card.title;
    return out;
}

QStringList labels(const ScRoleBlock &block)
{
    QStringList out;
    for (const ScKvData &row : block.rows)
        out << row.label;
    return out;
}

// The stat count of each card in card order. This is the form the packing takes: the 4, 6, 2 read
// from the hard support's record is the input of the first three packing rows.
std::vector<int> counts(const ScRoleSection &section)
{
    std::vector<int> out;
    for (const ScRoleCardSpec &card : section.cards)
        out.push_back(card.statCount());
    return out;
}

// One text for each grid row, its placements joined by a bar. A whole layout can then be compared
// as a string list, and a failed comparison prints the card index, span and inner columns of the
// rows that differ.
QStringList placements(const ScRoleRows &rows)
{
    QStringList out;
    for (const auto &row : rows) {
        QStringList texts;
        for (const ScRolePlacement &p : row)
            texts << p.toString();
        out << texts.join(u" | ");
    }
    return out;
}

// Wraps the model in a new document but shares the pointer. Two calls with one pointer give
// separate documents that hold the same model, which the rebuild test at the end depends on.
PgaV3Document held_(std::shared_ptr<const PGADetailsModel> model)
{
    PgaV3Document document;
    document.model = std::move(model);
    return document;
}

// The mode is worked out from the same counts and width that the page would have, then handed to
// the packing, so a packing row tests both steps. A wrong mode shows up as wrong spans.
ScRoleRows packAt(const std::vector<int> &statCounts, double width)
{
    return scPackRoleCards(statCounts, ScRoleGrid::modeFor(statCounts, width));
}

} // namespace

// The slots share no fields; every test builds its own record, so they may run in any order. A
// slot whose name ends in _data fills the table for the slot of the same name without that ending,
// which then runs once for each row.
class TestPgaRoleSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hardSupportCardsFollowTheRecord()
    {
        const ScRoleSection section = PgaRoleSection::build(document(QStringLiteral("hard support"), kHardSupport));
        QVERIFY(section.shown);
        QCOMPARE(section.title, QStringLiteral("Role specific \u00B7 Hard Support \u00B7 Pos 5"));
        // The record's metadata has no "_description" at its top level, so the standard text
        // stands in. The soft support's record has one and shows it instead.
        QCOMPARE(section.description, QStringLiteral("Metrics weighted toward your role"));
        // The top-level figures come first though "vision" leads the record.
        QCOMPARE(titles(section), (QStringList { "Core Scores", "Vision control", "Dewarding" }));
        // Dewarding counts 2: total_dewards in its own block and total_observers_revealed under
        // the sub-heading. The observers_killed map lies one level too deep and adds nothing to
        // the count.
        QCOMPARE(counts(section), (std::vector<int> { 4, 6, 2 }));

        const ScRoleCardSpec &core = section.cards[0];
        QCOMPARE(core.blocks.size(), std::size_t(1));
        // An empty display name falls back to the humanised key; the tip
        // falls back to the entry's description.
        QCOMPARE(labels(core.blocks[0]),
            (QStringList { "Watchers Captured", "Camps Stacked", "Combat Score", "Survival Score" }));
        QCOMPARE(core.blocks[0].rows[1].tip, QStringLiteral("Stacks for your cores"));
        // The score of 61 is a whole number in the record and still gets two decimals. It has a
        // verdict without any benchmark, so grading cannot depend on a benchmark being there.
        const ScKvData &combat = core.blocks[0].rows[2];
        QCOMPARE(combat.value, QStringLiteral("61.00"));
        QCOMPARE(combat.verdict->tone, ScVerdictTone::good);
        QVERIFY(combat.benchmark.isEmpty());
        // A raw and benchmark pair: graded against its benchmark (3 / 2).
        const ScKvData &survival = core.blocks[0].rows[3];
        QCOMPARE(survival.value, QStringLiteral("2.00"));
        QCOMPARE(survival.benchmark, QStringLiteral("3.00"));
        QCOMPARE(survival.verdict->tone, ScVerdictTone::elite);
        QCOMPARE(survival.scoreKey, QStringLiteral("survival_score"));

        const ScRoleCardSpec &vision = section.cards[1];
        QCOMPARE(vision.tip, QStringLiteral("Wards and detection"));
        // Gem Purchased is 0 in the record and keeps its row: a zero is a figure to show, while a
        // null is left out. Observers takes its name from the metadata and the other five fall
        // back to their keys.
        QCOMPARE(labels(vision.blocks[0]),
            (QStringList {
                "Dust Purchased", "Gem Purchased", "Obs Dewarded", "Observers", "Sen Placed", "Smoke Used" }));
        QCOMPARE(vision.blocks[0].rows[3].tip, QStringLiteral("Observer wards you planted"));
        // A row directly in a card's group has the group's key before its own, joined by a dot.
        // Top-level rows such as survival_score use the bare key.
        QCOMPARE(vision.blocks[0].rows[3].scoreKey, QStringLiteral("vision.obs_placed"));

        // A group under a heading of its own; the map inside it is not shown.
        const ScRoleCardSpec &dewarding = section.cards[2];
        QCOMPARE(dewarding.blocks.size(), std::size_t(2));
        QCOMPARE(labels(dewarding.blocks[0]), QStringList { "Total Dewards" });
        QCOMPARE(dewarding.blocks[1].title, QStringLiteral("Sentry Effectiveness"));
        QCOMPARE(labels(dewarding.blocks[1]), QStringList { "Total Observers Revealed" });
        // A row one level further down goes back to its bare key, without "dewarding" or
        // "sentry_effectiveness" before it. Verdicts and captions are looked up by this key, so a
        // change of prefix would change what the row finds.
        QCOMPARE(dewarding.blocks[1].rows[0].scoreKey, QStringLiteral("total_observers_revealed"));
        QVERIFY(!dewarding.isSingleStat());
        // The heading travels with its block's first row.
        const std::vector<ScRoleCardItem> items = ScRoleCard::items(dewarding);
        // Two rows give two items, so a heading is no item of its own. When items are split over
        // columns, a heading therefore cannot be left at the foot of one column with its first row
        // at the top of the next.
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(items[0].heading, QString());
        QCOMPARE(items[1].heading, QStringLiteral("Sentry Effectiveness"));
    }

    void softSupportShowsItsHealingAsATile()
    {
        const ScRoleSection section = PgaRoleSection::build(document(QStringLiteral("soft_support"), kSoftSupport));
        // The position is written with an underscore here and with a blank in the hard support's
        // test; both are normalised before the title is made.
        QCOMPARE(section.title, QStringLiteral("Role specific \u00B7 Soft Support \u00B7 Pos 4"));
        QCOMPARE(section.description, QStringLiteral("What a roaming support is graded on"));
        QCOMPARE(titles(section), (QStringList { "Core Scores", "Roaming Impact", "Hero Healing Provided", "Vision" }));
        // The three core scores are gank participation, tempo setting and resilience. Resilience
        // stands after roaming_impact in the record but is still gathered into the first card,
        // while the groups keep their own order behind it.
        QCOMPARE(counts(section), (std::vector<int> { 3, 3, 1, 6 }));

        // A participation fraction reads as the percentage its verdict grades.
        const ScKvData &gank = section.cards[0].blocks[0].rows[0];
        QCOMPARE(gank.value, QStringLiteral("62%"));
        QCOMPARE(gank.verdict->tone, ScVerdictTone::good);
        const ScKvData &roamingKp = section.cards[1].blocks[0].rows[2];
        QCOMPARE(roamingKp.scoreKey, QStringLiteral("roaming_impact.kill_participation"));
        // This figure is already a percentage in the record, 40.0, and must not be multiplied
        // again. Gank participation is stored as the fraction 0.62 and is scaled to 62, so the two
        // keys need different handling.
        QCOMPARE(roamingKp.value, QStringLiteral("40%"));
        QCOMPARE(roamingKp.verdict->tone, ScVerdictTone::onpar);

        const ScRoleCardSpec &healing = section.cards[2];
        // One stat in the whole card is what makes it a tile. The model test below checks the same
        // card, at index 2, for its isTile flag.
        QVERIFY(healing.isSingleStat());
        const ScKvData &stat = healing.blocks[0].rows[0];
        QCOMPARE(stat.value, QStringLiteral("1,500"));
        // Healing has no grade, so the verdict is an empty optional. Code that draws a stat has to
        // test it before reading a tone.
        QVERIFY(!stat.verdict);
        // No caption for the dotted key: that of its last part.
        QCOMPARE(ScRoleTile::caption(healing.title, stat), QStringLiteral("Health restored to allied heroes"));
    }

    void recordWithNothingToShowHidesTheSection()
    {
        // Every core score unset and no rune control: all nulls.
        const ScRoleSection section = PgaRoleSection::build(document(QStringLiteral("carry"), "{}"));
        QVERIFY(!section.shown);
        // A hidden section has no title and no cards either, so a reader that looks at the
        // contents without asking for the shown flag still finds nothing to draw.
        QVERIFY(section.title.isEmpty());
        QVERIFY(section.cards.empty());
    }

    void entriesSortIntoFiguresAndGroups()
    {
        // One entry for each shape a record can hold. Null and list are dropped; a map with "raw"
        // or "benchmark" is a figure even if the other half is missing; any other map is a group;
        // truth values, texts and numbers are figures.
        const Json record = Json::parse(R"({"a": null, "b": [1, 2], "c": {"raw": 1.5}, "d": {"benchmark": 2},
            "e": {"x": 1}, "f": true, "g": "text", "h": 3})");
        std::vector<ScScalarRow> scalars;
        std::vector<ScNestedRow> nested;
        PgaRoleSection::sortEntries(record, scalars, nested);
        QStringList keys;
        for (const ScScalarRow &row : scalars)
            keys << row.key;
        QCOMPARE(keys, (QStringList { "c", "d", "f", "g", "h" }));
        // The pair is unpacked: the row holds 1.5 itself, not the map around it. The half that is
        // absent becomes null, so "c" has no benchmark and "d" has no raw value.
        QVERIFY(scalars[0].raw == Json(1.5));
        QVERIFY(scalars[0].benchmark.is_null());
        QVERIFY(scalars[1].raw.is_null());
        QVERIFY(scalars[1].benchmark == Json(2));
        QCOMPARE(nested.size(), std::size_t(1));
        QCOMPARE(nested[0].key, QStringLiteral("e"));
    }

    void nestedCardOrdersFiguresPairsThenGroups()
    {
        // The group "extra" and the pair are placed before the plain figures on purpose, so that
        // the expected order cannot come from the record alone. With no metadata given, the title
        // is made from the key and the tip is empty.
        const ScNestedRow row { QStringLiteral("roaming_impact"),
            Json::parse(R"({"extra": {"deep": 1, "skip": {"x": 1}, "none": null}, "pair": {"raw": 2, "benchmark": 4},
                "won": true, "kills": 3, "gone": null, "list": [1]})") };
        const ScRoleCardSpec card = PgaRoleSection::_nestedRoleCard(row, std::nullopt);
        QCOMPARE(card.title, QStringLiteral("Roaming Impact"));
        QVERIFY(card.tip.isEmpty());
        QCOMPARE(card.blocks.size(), std::size_t(2));
        // Plain figures come first, then the raw and benchmark pair, all in the untitled first
        // block. The null and the list have no row.
        QCOMPARE(labels(card.blocks[0]), (QStringList { "Won", "Kills", "Pair" }));
        // A truth value reads "Yes" and is not graded.
        QCOMPARE(card.blocks[0].rows[0].value, QStringLiteral("Yes"));
        QVERIFY(!card.blocks[0].rows[0].verdict);
        // The whole benchmark is written as "4" here, while the survival score's 3 is written
        // "3.00": the number format depends on the key and not just on the number.
        QCOMPARE(card.blocks[0].rows[2].benchmark, QStringLiteral("4"));
        QCOMPARE(card.blocks[1].title, QStringLiteral("Extra"));
        QCOMPARE(labels(card.blocks[1]), QStringList { "Deep" });
        // Three rows in the first block and one under "Extra". Inside "extra" the null and the
        // further map are left out, just as in the hard support's Dewarding card.
        QCOMPARE(card.statCount(), 4);

        // Nothing but nulls and lists: a card of no stats, which the section
        // leaves out.
        const ScRoleCardSpec empty = PgaRoleSection::_nestedRoleCard(
            ScNestedRow { QStringLiteral("vision"), Json::parse(R"({"a": null, "b": []})") }, std::nullopt);
        QCOMPARE(empty.statCount(), 0);
        QVERIFY(empty.blocks.empty());
    }

    void packing_data()
    {
        QTest::addColumn<std::vector<int>>("statCounts");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("rows");
        const std::vector<int> hard { 4, 6, 2 };
        // In thirds, 4 stats take 4 of the 12 grid columns and 6 stats take 8, which fills the
        // row. The third card wraps and, being alone, is stretched to 12. It has 2 stats, so it
        // gets 2 inner columns although a full row has room for 3.
        QTest::addRow("hard support at 1200 (thirds)")
            << hard << 1200.0
            << QStringList { "ScRolePlacement(0, span 4, 1 col) | ScRolePlacement(1, span 8, 2 col)",
                   "ScRolePlacement(2, span 12, 2 col)" };
        // In halves both first cards take 6 columns, whatever their counts, and one inner column
        // each. The last card is again alone and stretched.
        QTest::addRow("hard support at 800 (halves)")
            << hard << 800.0
            << QStringList { "ScRolePlacement(0, span 6, 1 col) | ScRolePlacement(1, span 6, 1 col)",
                   "ScRolePlacement(2, span 12, 2 col)" };
        // In the single mode the span of 12 does not bring more inner columns: even the card of 6
        // stats stays at one, because the page itself is narrow.
        QTest::addRow("hard support at 600 (single)")
            << hard << 600.0
            << QStringList { "ScRolePlacement(0, span 12, 1 col)", "ScRolePlacement(1, span 12, 1 col)",
                   "ScRolePlacement(2, span 12, 1 col)" };
        // The second row holds 4 + 4 and has 4 columns left; each card gets 2 of them and ends at
        // 6. The width of 1100 is the lowest that still gives thirds.
        QTest::addRow("small cards share the leftover")
            << std::vector<int> { 2, 6, 2, 2 } << 1100.0
            << QStringList { "ScRolePlacement(0, span 4, 1 col) | ScRolePlacement(1, span 8, 2 col)",
                   "ScRolePlacement(2, span 6, 1 col) | ScRolePlacement(3, span 6, 1 col)" };
        QTest::addRow("a lone wide card takes the row")
            << std::vector<int> { 6 } << 1400.0 << QStringList { "ScRolePlacement(0, span 12, 3 col)" };
        // The first row is 8 + 4. The last card of 9 stats starts at 8, finds no neighbour and
        // grows by the 4 left over, and its inner columns are counted again for the new span: 3
        // instead of 2.
        QTest::addRow("a wide card alone in its row takes the leftover")
            << std::vector<int> { 9, 1, 9 } << 1200.0
            << QStringList { "ScRolePlacement(0, span 8, 2 col) | ScRolePlacement(1, span 4, 1 col)",
                   "ScRolePlacement(2, span 12, 3 col)" };
        QTest::addRow("three thirds fill a row")
            << std::vector<int> { 3, 4, 1 } << 1200.0
            << QStringList { "ScRolePlacement(0, span 4, 1 col) | ScRolePlacement(1, span 4, 1 col) | "
                             "ScRolePlacement(2, span 4, 1 col)" };
        // Inner columns are capped by the number of stats: at full width 1 stat gives 1, 2 give 2
        // and 6 give 3, so no column is planned that would stay empty.
        QTest::addRow("one stat keeps one column")
            << std::vector<int> { 1 } << 1200.0 << QStringList { "ScRolePlacement(0, span 12, 1 col)" };
        QTest::addRow("no cards") << std::vector<int> {} << 1200.0 << QStringList {};
    }
    void packing()
    {
        QFETCH(std::vector<int>, statCounts);
        QFETCH(double, width);
        QFETCH(QStringList, rows);
        QCOMPARE(placements(packAt(statCounts, width)), rows);
    }

    void modeByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("mode");
        // Both lower bounds, 1100 and 640, belong to the wider mode. The width is compared as a
        // real number, without rounding: 1099.5 is still halves. NaN has no order against a bound
        // and must end in the narrowest mode.
        QTest::addRow("1100") << 1100.0 << "ScRoleGridMode.thirds";
        QTest::addRow("1099.5") << 1099.5 << "ScRoleGridMode.halves";
        QTest::addRow("640") << 640.0 << "ScRoleGridMode.halves";
        QTest::addRow("639") << 639.0 << "ScRoleGridMode.single";
        QTest::addRow("NaN") << std::nan("") << "ScRoleGridMode.single";
    }
    void modeByWidth()
    {
        QFETCH(double, width);
        QFETCH(QString, mode);
        // The mode depends on the counts as well as on the width. Three cards of six stats are
        // used throughout, so the width alone decides between the rows.
        QCOMPARE(toString(ScRoleGrid::modeFor({ 6, 6, 6 }, width)), mode);
    }

    void cardWidths_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        // Twelve columns with 11 gaps of 12 between them: (1200 - 132) / 12 = 89 for a column. A
        // span of 4 is 4 * 89 plus its 3 inner gaps, 356 + 36 = 392. A span of 8 is 712 + 84 =
        // 796.
        QTest::addRow("third of 1200") << 4 << 1200.0 << 392.0;
        QTest::addRow("two thirds of 1200") << 8 << 1200.0 << 796.0;
        QTest::addRow("half of 800") << 6 << 800.0 << 394.0;
        QTest::addRow("full 600") << 12 << 600.0 << 600.0;
        // Below 132 the columns would be negative.
        QTest::addRow("third of 12") << 4 << 12.0 << 0.0;
        // (100 - 132) / 12 is about -2.7, and a span of one has no inner gap to make up for it, so
        // the width is held at 0.
        QTest::addRow("one column of 100") << 1 << 100.0 << 0.0;
        QTest::addRow("negative width") << 12 << -50.0 << 0.0;
        QTest::addRow("NaN") << 6 << std::nan("") << 0.0;
        QTest::addRow("infinity") << 6 << std::numeric_limits<double>::infinity() << 0.0;
    }
    void cardWidths()
    {
        QFETCH(int, span);
        QFETCH(double, width);
        QFETCH(double, expected);
        // Doubles are compared with a relative tolerance, which allows for the rounding in 668 /
        // 12 at width 800. Against an expected 0 that tolerance vanishes, so those rows demand an
        // exact zero.
        QCOMPARE(ScRoleGrid::cardWidth(span, width), expected);
    }

    void columnRuns_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("cols");
        QTest::addColumn<std::vector<int>>("runs");
        // Columns are filled from the first with the item count divided by the columns, rounded
        // up: 5 in 2 gives 3 and then the remaining 2. With 4 in 3 that is 2 and 2, and the third
        // column stays as a run of 0.
        QTest::addRow("6 in 2") << 6 << 2 << std::vector<int> { 3, 3 };
        QTest::addRow("5 in 2") << 5 << 2 << std::vector<int> { 3, 2 };
        QTest::addRow("4 in 3 leaves the third empty") << 4 << 3 << std::vector<int> { 2, 2, 0 };
        // A single item gives a single run, without zeros for the other two columns, so the list
        // can be shorter than the column count asked for.
        QTest::addRow("one item") << 1 << 3 << std::vector<int> { 1 };
        QTest::addRow("one column") << 4 << 1 << std::vector<int> { 4 };
    }
    void columnRuns()
    {
        QFETCH(int, items);
        QFETCH(int, cols);
        QFETCH(std::vector<int>, runs);
        QCOMPARE(ScRoleCard::columnRuns(items, cols), runs);
    }

    void tileCaptionAndTip_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("scoreKey");
        QTest::addColumn<QString>("caption");
        QTest::addRow("the key's caption") << "Camps"
                                           << "Stacks"
                                           << "camps_stacked"
                                           << "Neutral camps stacked for your cores";
        QTest::addRow("no caption: the label") << "Extras"
                                               << "Deep Dives"
                                               << "extras.deep"
                                               << "Deep Dives";
        // The comparison with the title ignores case. The result is an empty caption, since the
        // label would only say the title a second time.
        QTest::addRow("a label that repeats the title") << "Deep dives"
                                                        << "DEEP DIVES"
                                                        << "extras.deep" << QString();
    }
    void tileCaptionAndTip()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, scoreKey);
        QFETCH(QString, caption);
        // Designated initialisers must follow the order in which the fields are declared, so
        // moving a field of the struct can break this line. The fields not named keep their
        // defaults.
        const ScKvData stat { .label = label, .tip = QStringLiteral("own"), .scoreKey = scoreKey };
        QCOMPARE(ScRoleTile::caption(title, stat), caption);
        QCOMPARE(ScRoleTile::tip(QString(), stat), QStringLiteral("own"));
        // The card's tip wins over the stat's own, which is used when the card has none.
        QCOMPARE(ScRoleTile::tip(QStringLiteral("card's"), stat), QStringLiteral("card's"));
    }

    void phaseSubtitleByPosition_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("subtitle");
        const QString carry = QStringLiteral("Carry layout \u00B7 farm, fights, late-game closer");
        QTest::addRow("carry") << "carry" << carry;
        // An empty position and one that names no listed role both read as carry, so the subtitle
        // is never blank for them.
        QTest::addRow("empty") << "" << carry;
        QTest::addRow("unlisted") << "support" << carry;
        QTest::addRow("mid") << "pos 2" << QStringLiteral("Mid layout \u00B7 1v1 duel, tempo pivot, damage dealer");
        QTest::addRow("offlane") << "off" << QStringLiteral("Offlane layout \u00B7 contest the carry, frontline & CC");
        QTest::addRow("soft support, any case and blanks")
            << "  SoFt Support " << QStringLiteral("Soft support \u00B7 tempo, rotations & vision");
        QTest::addRow("hard support") << "5"
                                      << QStringLiteral("Hard support \u00B7 protection, healing & vision backbone");
    }
    void phaseSubtitleByPosition()
    {
        QFETCH(QString, position);
        QFETCH(QString, subtitle);
        // The subtitle is looked up by the normalised role key, not by the raw position. Short
        // forms such as "off" or "5" and stray blanks or capitals are dealt with before the
        // lookup.
        QCOMPARE(PgaPhaseWiseSection::_phaseSubtitle(PgaV3Format::normalizeRole(position)), subtitle);
    }

    void modelsRebuildOnlyForAnotherDocument()
    {
        const auto soft = std::make_shared<const PGADetailsModel>(document(QStringLiteral("4"), kSoftSupport));
        PgaRoleSectionModel role;
        PgaPhaseWiseModel phases;
        // Before any document is set the role is already carry, the same fallback as for an
        // unknown position.
        QCOMPARE(phases.roleKey(), QStringLiteral("carry"));
        // The spies have to be in place before the first setDocument, or the signal of the first
        // build would be missed and the counts below would be one short.
        QSignalSpy roleChanged(&role, &PgaRoleSectionModel::changed);
        QSignalSpy phasesChanged(&phases, &PgaPhaseWiseModel::changed);
        const PgaV3Document held = held_(soft);
        role.setDocument(held);
        phases.setDocument(held);
        // A different document object around the same model pointer. Neither model may rebuild for
        // it, so both counts stay at 1 after four calls.
        role.setDocument(held_(soft));
        phases.setDocument(held_(soft));
        QCOMPARE(roleChanged.count(), 1);
        QCOMPARE(phasesChanged.count(), 1);
        QVERIFY(role.shown());
        QCOMPARE(role.cards().size(), 4);
        QCOMPARE(role.cards()[2].toMap()[QStringLiteral("isTile")].toBool(), true);
        QCOMPARE(phases.roleKey(), QStringLiteral("soft_support"));

        // An equal copy is another document.
        role.setDocument(held_(std::make_shared<const PGADetailsModel>(*soft)));
        QCOMPARE(roleChanged.count(), 2);
        // A document without a model must clear what the last one left behind, not keep the old
        // cards on show.
        role.setDocument(PgaV3Document {});
        QVERIFY(!role.shown());
        QVERIFY(role.cards().isEmpty());
    }
};

// Runs the tests under an application object without a GUI, so no display is needed. The moc file
// is included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPgaRoleSection)
#include "tst_pga_role_section.moc"
