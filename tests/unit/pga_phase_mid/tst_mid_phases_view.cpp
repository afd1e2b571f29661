// The mid's three panels built from a document: the duel, the tempo and the
// late damage, with every text, tone and colour role the blocks carry; the
// rune pills, the damage split's weights and the objective chips as tables;
// and the panels a phase without mid data gets instead.
#include "presentation/screens/pga_detail/phase_views/mid/mid_phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/mid/mid_phases_view.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// The sample mid match: each phase holds its own panel's keys.
constexpr const char *kLaning = R"({
    "lane_result": "lost", "last_hits_at_10": 55, "denies_at_10": 8, "hero_damage_0_10": 12345,
    "level_at_10": {"level_gained": 7, "current_xp": 12345, "xp_progress_to_next_level": "350/600"},
    "gold_diff_vs_opponent": 2345, "xp_diff_vs_opponent": -800,
    "kills_at_10": 2, "deaths_at_10": 1, "assists_0_10": 1,
    "runes_secured_0_10": {"total_power_runes": 3, "total_bounty_runes": 2, "total_water_runes": 1,
        "total_wisdom_runes": 0, "rune_breakdown": {"Haste": 2, "Arcane": 1, "haste": 5, "Bounty": 3}}})";
// The figures are picked to land on edge cases: 62.5 and 45.5 test rounding of halves, and
// last_hits of 0 tests a chip that stays in place at zero. There is no fight damage and no
// objective record here, so the panel has nothing to build a split bar or a building chip from.
constexpr const char *kMidGame = R"({
    "kill_participation": 62.5, "kills_10_30": 5, "deaths_10_30": 2, "assists_10_30": 9,
    "teamfight_participation": 71.0, "gpm_diff_vs_opponent": 45.5, "hero_damage_10_30": 14200,
    "tower_damage_10_30": 1800,
    "runes_secured_10_30": {"total_power_runes": 1, "total_bounty_runes": 4, "total_water_runes": 0,
        "total_wisdom_runes": 2, "rune_breakdown": {"Double Damage": 1}},
    "last_hits_10_30": 0, "networth_10_30": 15400})";
// 15,000 of 20,000 hero damage falls in fights, which gives a clean 75 to 25 split.
// building_damage repeats the tower figure on purpose, so the duplicate must not become a second
// chip. The three deaths at 1860, 2700 and 3570 seconds lie between 30 and 60 minutes, inside the
// timeline's expected 1800 to 3600 range.
constexpr const char *kLate = R"({
    "total_hero_damage_30_plus": 20000, "teamfight_damage": 15000, "tower_damage_30_plus": 4000,
    "objective_damage": {"building_damage": 4000, "roshan_participation": 2},
    "kills_30_plus": 3, "deaths_30_plus": 1, "assists_30_plus": 4,
    "buyback_readiness": {"total_deaths": 3, "death_logs": [
        {"death_time": 1860, "had_buyback": true, "used_buyback": false},
        {"death_time": 2700, "had_buyback": false, "used_buyback": false},
        {"death_time": 3570, "had_buyback": true, "used_buyback": true}]}})";

// Wraps three phase records in a whole document, for the tests that enter through
// MidPhasesView::build. The phase arguments are pasted unquoted, so each must be a complete JSON
// value, while position is placed between quotes and must be bare text.
PGADetailsModel document(
    const QString &position, const QString &laning, const QString &midGame, const QString &late, qint64 duration = 3600)
{
    // The duration is filled in first with its own arg call, which leaves %2 to %5. The
    // four-argument call then replaces those in one pass, so a percent sign followed by a digit
    // inside a pasted record would not be taken for a placeholder.
    const QString text = QStringLiteral(R"({"general_match_info": {"match_id": 7712345672, "duration_seconds": %1},
        "hero_specific_info": {"position": "%2"},
        "phase_wise_stats": {"0-10_min": %3, "10-30_min": %4, "30+_min": %5}})")
                             .arg(duration)
                             .arg(position, laning, midGame, late);
    return PGADetailsModel::fromJson(Json::parse(text.toStdString()));
}

// All three phases carry data and the position is "mid", so no panel comes out empty. The duration
// is the one thing a caller can vary, and the tests here see its effect in the end of the buyback
// axis.
PGADetailsModel sample(qint64 duration = 3600)
{
    return document(QStringLiteral("mid"), QString::fromUtf8(kLaning), QString::fromUtf8(kMidGame),
        QString::fromUtf8(kLate), duration);
}

// Parses one phase record straight into the stats, with no surrounding document. Tests that use it
// call _laning, _mid or _late themselves, so a row can hold just the keys it is about and the
// position plays no part.
MidPhaseStats stats(const char *json)
{
    return MidPhaseStats::fromJson(Json::parse(json));
}

// An index past the end gives an invalid QVariant and so an empty map. A missing row therefore
// shows up as a failed comparison in the calling test, not as an out-of-range access.
QVariantMap at(const QVariant &list, int index)
{
    return list.toList().value(index).toMap();
}

// A panel's blocks in order, containers opened: what a reader meets top to
// bottom, left to right.
void flatten(const QList<PhaseBlock> &blocks, QList<PhaseBlock> &out)
{
    // The walk is depth first with the parent added before its children, so row2Hero comes right
    // before the cards it holds.
    for (const PhaseBlock &block : blocks) {
        // Spacers are left out so that the expected lists name content alone. The gaps are still
        // checked where a test compares a panel's direct children.
        if (block.kind != u"gap")
            out.append(block);
        // The recursion runs for gaps as well, outside the condition above, so the filter removes
        // a gap itself but not anything nested in it.
        flatten(block.children, out);
    }
}

// The result holds the containers as well as the blocks inside them, which is why row2Hero and
// row2Even appear in the expected lists.
QList<PhaseBlock> leaves(const PhasePanel &panel)
{
    QList<PhaseBlock> out;
    flatten(panel.children, out);
    return out;
}

// Does not descend into children. The caller decides what is compared: panel.children gives the
// top-level layout with its gaps, leaves(panel) gives the full reading order without them.
QStringList kinds(const QList<PhaseBlock> &blocks)
{
    QStringList out;
    for (const PhaseBlock &block : blocks)
        out.append(block.kind);
    return out;
}

// The search follows reading order, so when a kind occurs twice the upper or left one wins. The
// mid game panel has two subBlocks, and a test that needs both has to walk leaves() itself.
PhaseBlock first(const PhasePanel &panel, const QString &kind)
{
    for (const PhaseBlock &block : leaves(panel)) {
        if (block.kind == kind)
            return block;
    }
    // A missing block ends the whole test program here with the kind in the message. Returning an
    // empty block instead would surface later as a puzzling text mismatch. qFatal does not return,
    // so no value is needed after it.
    qFatal("no block %s", qPrintable(kind));
}

// Folds a chip into one string so a whole row can be compared at once: label, space, value, and a
// trailing star when highlight is set, as in "ROSHAN 2 *".
QStringList chipTexts(const PhaseBlock &damage)
{
    QStringList out;
    for (const QVariant &chip : damage.prop(QStringLiteral("chips")).toList()) {
        const QVariantMap c = chip.toMap();
        out.append(c.value(QStringLiteral("label")).toString() + u' ' + c.value(QStringLiteral("value")).toString()
            + (c.value(QStringLiteral("highlight")).toBool() ? QStringLiteral(" *") : QString()));
    }
    return out;
}

// Joins text, weight and fill, as in "OTHER 25 hairline", so one comparison covers a segment's
// wording, its share of the bar and its colour role, as well as the order of the segments.
QStringList segmentTexts(const PhaseBlock &damage)
{
    QStringList out;
    for (const QVariant &segment : damage.prop(QStringLiteral("segments")).toList()) {
        const QVariantMap s = segment.toMap();
        out.append(s.value(QStringLiteral("text")).toString() + u' '
            + QString::number(s.value(QStringLiteral("weight")).toInt()) + u' '
            + s.value(QStringLiteral("fill")).toString());
    }
    return out;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot with a partner named the same plus _data
// runs once for each row of that table. The class has no fields and each test builds its own
// input, so the order of the slots does not matter.
class TestMidPhasesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sampleMatchGivesThreePanelsInOrder()
    {
        const PhaseViewSpec spec = MidPhasesView::build(sample());
        QCOMPARE(spec.role, QStringLiteral("mid"));
        QCOMPARE(spec.panels.size(), 3);
        QCOMPARE(spec.panels[0].kicker, QString::fromUtf8("PHASE 1 · 0–10 MIN"));
        QCOMPARE(spec.panels[0].title, QString::fromUtf8("Laning · 1v1 duel"));
        QCOMPARE(spec.panels[1].kicker, QString::fromUtf8("PHASE 2 · 10–30 MIN"));
        QCOMPARE(spec.panels[1].title, QString::fromUtf8("Mid game · Tempo & damage"));
        QCOMPARE(spec.panels[2].kicker, QString::fromUtf8("PHASE 3 · 30+ MIN"));
        QCOMPARE(spec.panels[2].title, QString::fromUtf8("Late game · Primary damage dealer"));
        for (const PhasePanel &panel : spec.panels)
            QVERIFY(!panel.empty);

        // Direct children are compared with their gaps, which fixes the spacing between rows. The
        // flattened list after it fixes what the rows contain. A card moved from one row to the
        // other would pass the first check and fail the second.
        QCOMPARE(kinds(spec.panels[0].children), QStringList({ "row2Hero", "gap", "mid.vs", "gap", "row2Even" }));
        QCOMPARE(kinds(leaves(spec.panels[0])),
            QStringList(
                { "row2Hero", "verdictCard", "levelBlock", "mid.vs", "row2Even", "kdaCard", "subBlock", "mid.runes" }));
        QCOMPARE(kinds(spec.panels[1].children),
            QStringList({ "row2Hero", "gap", "mid.vs", "gap", "mid.damage", "gap", "row2Even" }));
        QCOMPARE(kinds(leaves(spec.panels[1])),
            QStringList({ "row2Hero", "kpCard", "tfCard", "mid.vs", "mid.damage", "row2Even", "subBlock", "mid.runes",
                "subBlock", "chipRow" }));
        // Unlike the other two panels, the late one opens with the damage card and not with a row
        // of cards. Its buyback block comes last, with the timeline and legend nested in it.
        QCOMPARE(kinds(spec.panels[2].children), QStringList({ "mid.damage", "gap", "row2Hero", "gap", "subBlock" }));
        QCOMPARE(kinds(leaves(spec.panels[2])),
            QStringList({ "mid.damage", "row2Hero", "kdaCard", "survivalCard", "subBlock", "buybackTimeline",
                "buybackLegend" }));
        // The names the page's probes find the mid's own blocks by.
        QList<QStringList> keys;
        // Blocks without a key are skipped, so the lists below also prove that the shared cards
        // carry none. One list is kept per panel so that a key turning up in the wrong phase is
        // noticed.
        for (const PhasePanel &panel : spec.panels) {
            keys.append(QStringList());
            for (const PhaseBlock &block : leaves(panel)) {
                if (!block.key.isEmpty())
                    keys.last().append(block.key);
            }
        }
        // The rune and damage blocks occur in two phases each, so their keys end in the phase to
        // stay distinct: mid-runes-laning against mid-runes-mid, and mid-damage-mid against
        // mid-damage-late.
        QCOMPARE(keys,
            QList<QStringList>({ { "mid-duel", "mid-runes-laning" }, { "mid-gpm", "mid-damage-mid", "mid-runes-mid" },
                { "mid-damage-late" } }));
        for (const PhaseBlock &gap : spec.panels[1].children) {
            if (gap.kind == u"gap")
                QCOMPARE(gap.prop(QStringLiteral("height")).toDouble(), 12.0);
        }
    }

    void laningPanelReadsTheDuel()
    {
        const PhasePanel laning = MidPhasesView::build(sample()).panels[0];

        const PhaseBlock verdict = first(laning, QStringLiteral("verdictCard"));
        QCOMPARE(verdict.text(QStringLiteral("label")), QStringLiteral("LANE RESULT"));
        QCOMPARE(verdict.text(QStringLiteral("verdict")), QStringLiteral("LOST"));
        QCOMPARE(verdict.text(QStringLiteral("tone")), QStringLiteral("down"));
        const QVariant columns = verdict.prop(QStringLiteral("stats"));
        // The whole map is compared, so an additional or renamed key in a column fails here, not
        // just a wrong value.
        QCOMPARE(at(columns, 0), QVariantMap({ { "label", "LH @10" }, { "value", "55" } }));
        QCOMPARE(at(columns, 1), QVariantMap({ { "label", "DN @10" }, { "value", "8" } }));
        QCOMPARE(at(columns, 2), QVariantMap({ { "label", "HERO DMG" }, { "value", "12,345" } }));

        const PhaseBlock level = first(laning, QStringLiteral("levelBlock"));
        // The level comes from level_gained and the XP line from current_xp. Both sit in the
        // nested level_at_10 record, apart from the flat lane figures.
        QCOMPARE(level.text(QStringLiteral("level")), QStringLiteral("7"));
        QCOMPARE(level.text(QStringLiteral("xp")), QStringLiteral("12,345 XP"));
        QCOMPARE(level.text(QStringLiteral("label")), QStringLiteral("LEVEL @ 10 MIN"));
        QCOMPARE(level.text(QStringLiteral("progress")), QStringLiteral("350/600 to next"));
        // The ring is derived from the progress text: 350 / 600 is 58.333 percent. The fraction
        // repeats, so a tolerance is used in place of equality.
        QVERIFY(qAbs(level.prop(QStringLiteral("ringPercent")).toDouble() - 58.333) < 0.01);

        const PhaseBlock duel = first(laning, QStringLiteral("mid.vs"));
        QCOMPARE(duel.text(QStringLiteral("title")), QStringLiteral("HEAD-TO-HEAD @ 10 MIN"));
        QCOMPARE(duel.text(QStringLiteral("caption")), QStringLiteral("VS ENEMY MID"));
        const QVariant rows = duel.prop(QStringLiteral("rows"));
        QCOMPARE(rows.toList().size(), 2);
        // Past the bar's maximum the text keeps the whole figure.
        QCOMPARE(at(rows, 0).value("label").toString(), QStringLiteral("GOLD"));
        QCOMPARE(at(rows, 0).value("valueText").toString(), QStringLiteral("+2,345"));
        // The bar is capped at 1 in either direction, and a gold lead of 2,345 is beyond its
        // scale.
        QCOMPARE(at(rows, 0).value("fraction").toDouble(), 1.0);
        QCOMPARE(at(rows, 0).value("toneColor").toString(), QStringLiteral("good"));
        QCOMPARE(at(rows, 1).value("label").toString(), QStringLiteral("XP"));
        QCOMPARE(at(rows, 1).value("valueText").toString(), QStringLiteral("-800"));
        // A deficit gives a negative fraction, so the bar's sign carries the side. The XP scale is
        // 1500, and -800 gives about -0.533, well inside the limit.
        QCOMPARE(at(rows, 1).value("fraction").toDouble(), -800.0 / 1500.0);
        QCOMPARE(at(rows, 1).value("toneColor").toString(), QStringLiteral("bad"));

        const PhaseBlock fights = first(laning, QStringLiteral("kdaCard"));
        QCOMPARE(fights.text(QStringLiteral("title")), QStringLiteral("EARLY FIGHTS"));
        QCOMPARE(QStringList({ fights.text("kills"), fights.text("deaths"), fights.text("assists") }),
            QStringList({ "2", "1", "1" }));
        QCOMPARE(first(laning, QStringLiteral("subBlock")).text(QStringLiteral("title")),
            QString::fromUtf8("RUNE CONTROL · LANING"));

        const PhaseBlock runes = first(laning, QStringLiteral("mid.runes"));
        QCOMPARE(runes.text(QStringLiteral("power")), QStringLiteral("3"));
        // The sample breakdown has four names but two pills are expected. Lower-case "haste" with
        // 5 and "Bounty" are not matched as power runes. A count of 2 is written out as a
        // multiplier, while a count of 1 leaves the count text empty.
        QCOMPARE(runes.prop(QStringLiteral("pills")).toList(),
            QVariantList({ QVariantMap({ { "name", "Haste" }, { "count", QString::fromUtf8("2×") } }),
                QVariantMap({ { "name", "Arcane" }, { "count", "" } }) }));
        QCOMPARE(runes.prop(QStringLiteral("showDash")).toBool(), false);
    }

    void laneResult_data()
    {
        QTest::addColumn<QString>("phase");
        // Verdict, tone and edge colour.
        QTest::addColumn<QStringList>("shown");

        const QString dash = QString::fromUtf8("—");
        // The lane result is matched without regard to case and shown in capitals, so "Won" and
        // "WON" must give the same card.
        QTest::addRow("Won") << R"({"lane_result": "Won"})" << QStringList { "WON", "up", "good" };
        QTest::addRow("WON") << R"({"lane_result": "WON"})" << QStringList { "WON", "up", "good" };
        QTest::addRow("lost") << R"({"lane_result": "lost"})" << QStringList { "LOST", "down", "bad" };
        QTest::addRow("draw") << R"({"lane_result": "draw"})" << QStringList { "DRAW", "flat", "outline" };
        // An absent result and an empty text are separate inputs with the same outcome: a dash
        // with the neutral tone and edge that a draw also gets. The dash is what tells an unknown
        // lane from a drawn one.
        QTest::addRow("absent") << "{}" << QStringList { dash, "flat", "outline" };
        QTest::addRow("empty text") << R"({"lane_result": ""})" << QStringList { dash, "flat", "outline" };
    }

    void laneResult()
    {
        QFETCH(QString, phase);
        QFETCH(QStringList, shown);
        // Calls the laning builder directly because the rows hold nothing but lane_result. The
        // verdict, tone and edge colour are compared together, so a colour that no longer fits its
        // verdict fails the row.
        const PhaseBlock card = first(MidPhasesView::_laning(stats(phase.toUtf8().constData())), "verdictCard");
        QCOMPARE(QStringList({ card.text(QStringLiteral("verdict")), card.text(QStringLiteral("tone")),
                     card.text(QStringLiteral("edgeColor")) }),
            shown);
    }

    // Absent counts are 0, not a missing mark; an absent level record
    // reaches the level block as missing.
    void laningWithNothingReadsZeros()
    {
        const PhasePanel laning = MidPhasesView::_laning(stats("{}"));
        const QVariant columns = first(laning, QStringLiteral("verdictCard")).prop(QStringLiteral("stats"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(at(columns, i).value("value").toString(), QStringLiteral("0"));
        const PhaseBlock level = first(laning, QStringLiteral("levelBlock"));
        // The level and the XP differ when the record is absent: the level turns into a dash while
        // the XP line still reads 0.
        QCOMPARE(level.text(QStringLiteral("level")), QString::fromUtf8("—"));
        QCOMPARE(level.text(QStringLiteral("xp")), QStringLiteral("0 XP"));
        QCOMPARE(level.prop(QStringLiteral("showProgress")).toBool(), false);
        const QVariant rows = first(laning, QStringLiteral("mid.vs")).prop(QStringLiteral("rows"));
        // Zero is written without a plus sign, although positive differences carry one.
        QCOMPARE(at(rows, 0).value("valueText").toString(), QStringLiteral("0"));
        // A level record with nothing in it reads 0, not missing.
        const PhaseBlock emptyRecord
            = first(MidPhasesView::_laning(stats(R"({"level_at_10": {}})")), QStringLiteral("levelBlock"));
        QCOMPARE(emptyRecord.text(QStringLiteral("level")), QStringLiteral("0"));
        QCOMPARE(emptyRecord.text(QStringLiteral("xp")), QStringLiteral("0 XP"));
        QCOMPARE(emptyRecord.prop(QStringLiteral("showProgress")).toBool(), false);
        // These rows still belong to the first panel, built from an empty object. A difference of
        // 0 is neither good nor bad, so it takes the plain body colour and an empty bar.
        QCOMPARE(at(rows, 0).value("toneColor").toString(), QStringLiteral("body"));
        QCOMPARE(at(rows, 0).value("fraction").toDouble(), 0.0);
    }

    void midGamePanelReadsTheTempo()
    {
        const PhasePanel mid = MidPhasesView::build(sample()).panels[1];

        const PhaseBlock kp = first(mid, QStringLiteral("kpCard"));
        // 62.5 rounds up to 63. Truncation would give 62, so this line tells the two apart.
        QCOMPARE(kp.prop(QStringLiteral("ring")).toMap().value("text").toString(), QStringLiteral("63%"));
        QCOMPARE(
            QStringList({ kp.text("kills"), kp.text("deaths"), kp.text("assists") }), QStringList({ "5", "2", "9" }));
        const PhaseBlock tf = first(mid, QStringLiteral("tfCard"));
        QCOMPARE(tf.text(QStringLiteral("title")), QStringLiteral("TEAMFIGHT PRESENCE"));
        QCOMPARE(tf.text(QStringLiteral("figure")), QStringLiteral("71"));
        QCOMPARE(tf.text(QStringLiteral("caption")), QStringLiteral("FIGHTS ATTENDED"));

        const PhaseBlock gpm = first(mid, QStringLiteral("mid.vs"));
        QCOMPARE(gpm.text(QStringLiteral("title")), QStringLiteral("GPM ADVANTAGE"));
        QCOMPARE(gpm.text(QStringLiteral("caption")), QString::fromUtf8("VS ENEMY MID · MID-GAME"));
        const QVariantMap row = at(gpm.prop(QStringLiteral("rows")), 0);
        QCOMPARE(row.value("label").toString(), QStringLiteral("GPM DIFF"));
        // The difference is rounded for the text alone. The check below expects 45.5 / 300, about
        // 0.152, and not 46 / 300, so the bar must be computed from the unrounded figure.
        QCOMPARE(row.value("valueText").toString(), QStringLiteral("+46"));
        QCOMPARE(row.value("fraction").toDouble(), 45.5 / 300.0);

        // The mid-game card has no fight split and no building or Roshan chip.
        const PhaseBlock damage = first(mid, QStringLiteral("mid.damage"));
        QCOMPARE(damage.text(QStringLiteral("heroDamage")), QStringLiteral("14,200"));
        // The hero damage figure is present at 14,200, yet the bar stays hidden.
        QCOMPARE(damage.prop(QStringLiteral("showBar")).toBool(), false);
        QCOMPARE(chipTexts(damage), QStringList({ "TOWER DMG 1,800" }));

        const QVariant chips = first(mid, QStringLiteral("chipRow")).prop(QStringLiteral("chips"));
        QCOMPARE(at(chips, 0).value("label").toString(), QStringLiteral("LAST HITS"));
        // A zero here keeps its chip and is toned down to "muted", whereas the objective chips on
        // the damage card disappear at zero. Net worth is above zero and gets the ordinary "flat"
        // variant.
        QCOMPARE(at(chips, 0).value("value").toString(), QStringLiteral("0"));
        QCOMPARE(at(chips, 0).value("variant").toString(), QStringLiteral("muted"));
        QCOMPARE(at(chips, 0).value("hasDetail").toBool(), false);
        QCOMPARE(at(chips, 1).value("label").toString(), QStringLiteral("NET WORTH"));
        QCOMPARE(at(chips, 1).value("value").toString(), QStringLiteral("15,400"));
        QCOMPARE(at(chips, 1).value("variant").toString(), QStringLiteral("flat"));

        // Two subBlocks share this panel and first() would return just the upper one, so both
        // titles are gathered in reading order.
        QStringList titles;
        for (const PhaseBlock &block : leaves(mid)) {
            if (block.kind == u"subBlock")
                titles.append(block.text(QStringLiteral("title")));
        }
        QCOMPARE(titles, QStringList({ "RUNE PRESSURE", "FARM SUSTAIN" }));
    }

    void gpmDifferenceText_data()
    {
        QTest::addColumn<QString>("gpm");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");

        // The value rounds to 0, but its sign is taken before rounding, so the text is "-0" and
        // agrees with a bar that leans slightly to the negative side.
        QTest::addRow("-0.4 keeps its sign") << "-0.4"
                                             << "-0" << -0.4 / 300;
        // The pair 45.5 and -45.5 fixes the direction of rounding: halves move away from zero on
        // both sides. Rounding halves upward would turn the negative one into -45.
        QTest::addRow("45.5 half away from zero") << "45.5"
                                                  << "+46" << 45.5 / 300;
        QTest::addRow("-45.5 half away from zero") << "-45.5"
                                                   << "-46" << -45.5 / 300;
        // GPM differences have no thousands separator, unlike gold, where 2345 is shown as
        // "+2,345". The bar would be 1234.6 / 300, about 4.1, and is capped at 1.
        QTest::addRow("1234.6 ungrouped, bar full") << "1234.6"
                                                    << "+1235" << 1.0;
        QTest::addRow("0") << "0"
                           << "0" << 0.0;
        // The empty text is a marker for the test body, which then builds an object without the
        // key. It must look the same as an explicit 0.
        QTest::addRow("absent") << ""
                                << "0" << 0.0;
    }

    void gpmDifferenceText()
    {
        QFETCH(QString, gpm);
        QFETCH(QString, text);
        QFETCH(double, fraction);
        // The figure is pasted into the JSON as written, so it passes through the parser as a
        // number, just as a real document's value would.
        const QByteArray json
            = gpm.isEmpty() ? QByteArray("{}") : QByteArray(R"({"gpm_diff_vs_opponent": )") + gpm.toUtf8() + '}';
        const QVariantMap row
            = at(first(MidPhasesView::_mid(stats(json.constData())), "mid.vs").prop(QStringLiteral("rows")), 0);
        QCOMPARE(row.value("valueText").toString(), text);
        QCOMPARE(row.value("fraction").toDouble(), fraction);
    }

    void latePanelReadsTheDamage()
    {
        const PhasePanel late = MidPhasesView::build(sample(3600)).panels[2];
        const PhaseBlock damage = first(late, QStringLiteral("mid.damage"));
        QCOMPARE(damage.text(QStringLiteral("heroDamage")), QStringLiteral("20,000"));
        QCOMPARE(damage.text(QStringLiteral("label")), QStringLiteral("HERO DAMAGE"));
        QCOMPARE(damage.prop(QStringLiteral("showBar")).toBool(), true);
        // 15,000 / 20,000 gives weight 75 and the remaining 5,000 gives 25. The fights segment
        // carries its amount in the text, while the rest is labelled without one.
        QCOMPARE(segmentTexts(damage), QStringList({ "15,000 IN FIGHTS 75 accent", "OTHER 25 hairline" }));
        // The text role has to suit the accent fill behind it, so it is checked beside the fill.
        QCOMPARE(at(damage.prop(QStringLiteral("segments")), 0).value("textColor").toString(),
            QStringLiteral("inkOnAccent"));
        // Buildings equal to the towers add no chip; Roshan is highlighted.
        QCOMPARE(chipTexts(damage), QStringList({ "TOWER DMG 4,000", "ROSHAN 2 *" }));
        // The highlight shows in two ways, the flag that chipTexts marks with a star and the
        // "good" border. The tower chip keeps the neutral outline.
        QCOMPARE(at(damage.prop(QStringLiteral("chips")), 1).value("borderColor").toString(), QStringLiteral("good"));
        QCOMPARE(
            at(damage.prop(QStringLiteral("chips")), 0).value("borderColor").toString(), QStringLiteral("outline"));

        const PhaseBlock impact = first(late, QStringLiteral("kdaCard"));
        QCOMPARE(impact.text(QStringLiteral("title")), QStringLiteral("FIGHT IMPACT"));
        QCOMPARE(QStringList({ impact.text("kills"), impact.text("deaths"), impact.text("assists") }),
            QStringList({ "3", "1", "4" }));
        QCOMPARE(first(late, QStringLiteral("survivalCard")).text(QStringLiteral("caption")),
            QStringLiteral("4 assists on 1 deaths"));
        QCOMPARE(
            first(late, QStringLiteral("subBlock")).text(QStringLiteral("title")), QStringLiteral("BUYBACK READINESS"));
        const PhaseBlock timeline = first(late, QStringLiteral("buybackTimeline"));
        QCOMPARE(timeline.prop(QStringLiteral("deaths")).toList().size(), 3);
        // The axis starts at 1800 seconds, the 30 minute mark where this phase begins, and not at
        // the first death at 1860. Its end is the match duration passed to sample().
        QCOMPARE(timeline.prop(QStringLiteral("startSeconds")).toLongLong(), 1800);
        QCOMPARE(timeline.prop(QStringLiteral("endSeconds")).toLongLong(), 3600);
    }

    void buybackAxisEnd_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("end");

        // A positive duration is used as it stands, even 1 second, which lies before the axis
        // start of 1800. Zero and negative durations are replaced by 3600. There is no lower limit
        // other than being positive.
        QTest::addRow("2580") << qint64(2580) << qint64(2580);
        QTest::addRow("1 second") << qint64(1) << qint64(1);
        QTest::addRow("0 falls back") << qint64(0) << qint64(3600);
        QTest::addRow("negative falls back") << qint64(-5) << qint64(3600);
    }

    void buybackAxisEnd()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, end);
        // The duration is passed separately because it belongs to the match record and not to the
        // phase stats.
        const PhasePanel late = MidPhasesView::_late(stats(kLate), duration);
        QCOMPARE(first(late, QStringLiteral("buybackTimeline")).prop(QStringLiteral("endSeconds")).toLongLong(), end);
    }

    // No logs, no readiness block; no fight damage, no split bar; absent
    // objective figures, no chips.
    void lateWithoutLogsOrSplit()
    {
        // A missing readiness record and one with an empty log list must give the same panel, so
        // both run through the same checks.
        for (const char *json : { "{}", R"({"buyback_readiness": {"death_logs": []}})" }) {
            const PhasePanel late = MidPhasesView::_late(stats(json), 3600);
            // The gap that would stand before the readiness block goes with it, so the panel does
            // not end in empty space.
            QCOMPARE(kinds(late.children), QStringList({ "mid.damage", "gap", "row2Hero" }));
            const PhaseBlock damage = first(late, QStringLiteral("mid.damage"));
            QCOMPARE(damage.prop(QStringLiteral("showBar")).toBool(), false);
            QVERIFY(damage.prop(QStringLiteral("segments")).toList().isEmpty());
            QVERIFY(chipTexts(damage).isEmpty());
            // With no deaths recorded the count reads as 0, and that is enough for the card to
            // count as flawless.
            QCOMPARE(first(late, QStringLiteral("survivalCard")).prop(QStringLiteral("flawless")).toBool(), true);
        }
    }

    void damageSplitWeights_data()
    {
        QTest::addColumn<qint64>("hero");
        QTest::addColumn<qint64>("fights");
        QTest::addColumn<QString>("segments");

        // F stands for damage in fights and O for the rest, followed by the weight. A part with
        // nothing in it gets no segment at all, so a row may list just one of the two.
        QTest::addRow("three quarters in fights") << qint64(20000) << qint64(15000) << "F75 O25";
        QTest::addRow("none in fights") << qint64(20000) << qint64(0) << "O100";
        // Fight damage above the hero total leaves no remainder, so the fights fill the bar at 100
        // rather than 125. The next row does the same with a hero total of 0, where a plain
        // division would have a zero divisor.
        QTest::addRow("fights above hero damage") << qint64(20000) << qint64(25000) << "F100";
        QTest::addRow("no hero damage") << qint64(0) << qint64(500) << "F100";
        // 3 of 1000 is 0.3 percent and would round to 0, which would hide the segment, so it is
        // raised to 1. The rest is 99.7 percent and rounds to 100. The weights are proportions and
        // their sum may pass 100.
        QTest::addRow("a sliver keeps weight 1") << qint64(1000) << qint64(3) << "F1 O100";
        QTest::addRow("one hundredth") << qint64(1000) << qint64(10) << "F1 O99";
        // 7 of 8 is 87.5 percent and 1 of 8 is 12.5, giving 88 and 13. This shows that each side
        // is rounded by itself. Taking the second weight as 100 minus the first would give 12.
        QTest::addRow("exact halves round away") << qint64(8) << qint64(7) << "F88 O13";
        QTest::addRow("99 percent") << qint64(1000) << qint64(990) << "F99 O1";
        QTest::addRow("99.7 percent") << qint64(1000) << qint64(997) << "F100 O1";
        // A negative fight figure counts as nothing, so the whole bar goes to the rest. It must
        // not enlarge the remainder to 1300.
        QTest::addRow("negative fights") << qint64(1000) << qint64(-300) << "O100";
        // Subtracting these two directly, or multiplying the larger by 100, does not fit in 64
        // bits. The expected result is still a full fights segment.
        QTest::addRow("int64 ends") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max()
                                    << "F100";
    }

    void damageSplitWeights()
    {
        QFETCH(qint64, hero);
        QFETCH(qint64, fights);
        QFETCH(QString, segments);
        QStringList shown;
        // Calls the split function itself, without a panel, so the weights are tested apart from
        // the texts and colours.
        for (const MidDamageSegment &segment : MidBlocks::damageSegments(hero, fights))
            shown.append((segment.fights ? u'F' : u'O') + QString::number(segment.weight));
        QCOMPARE(shown.join(u' '), segments);
    }

    void objectiveChips_data()
    {
        QTest::addColumn<QString>("late");
        QTest::addColumn<QStringList>("chips");

        // The building chip appears only when its figure differs from the tower damage, since
        // equal figures would show the same number twice.
        QTest::addRow("buildings equal to towers")
            << R"({"tower_damage_30_plus": 4000, "objective_damage": {"building_damage": 4000}})"
            << QStringList({ "TOWER DMG 4,000" });
        QTest::addRow("buildings without towers")
            << R"({"objective_damage": {"building_damage": 4000}})" << QStringList({ "BUILDINGS 4,000" });
        QTest::addRow("buildings beside towers")
            << R"({"tower_damage_30_plus": 1200, "objective_damage": {"building_damage": 4000}})"
            << QStringList({ "TOWER DMG 1,200", "BUILDINGS 4,000" });
        // Explicit zeros give no chips, the same as absent keys, which the empty late record
        // covers.
        QTest::addRow("zero figures")
            << R"({"tower_damage_30_plus": 0, "objective_damage": {"building_damage": 0, "roshan_participation": 0}})"
            << QStringList();
        QTest::addRow("roshan only") << R"({"objective_damage": {"roshan_participation": 2}})"
                                     << QStringList({ "ROSHAN 2 *" });
        // A negative tower figure is dropped like a zero. It still differs from the building
        // figure, so the building chip remains.
        QTest::addRow("negative tower")
            << R"({"tower_damage_30_plus": -50, "objective_damage": {"building_damage": 300}})"
            << QStringList({ "BUILDINGS 300" });
    }

    void objectiveChips()
    {
        QFETCH(QString, late);
        QFETCH(QStringList, chips);
        const PhasePanel panel = MidPhasesView::_late(stats(late.toUtf8().constData()), 3600);
        QCOMPARE(chipTexts(first(panel, QStringLiteral("mid.damage"))), chips);
    }

    void runeDossier_data()
    {
        QTest::addColumn<QString>("runes");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QStringList>("pills");
        QTest::addColumn<bool>("dash");
        QTest::addColumn<QStringList>("minis");

        // With no rune record at all the WISDOM entry is left out, while a record without that key
        // shows it as 0. This is the one visible difference between this row and the next.
        QTest::addRow("no record") << ""
                                   << "0" << QStringList() << true << QStringList({ "BOUNTY 0", "WATER 0" });
        QTest::addRow("all zero") << R"({"total_power_runes": 0})"
                                  << "0" << QStringList() << true << QStringList({ "BOUNTY 0", "WATER 0", "WISDOM 0" });
        // The pills follow a fixed order, not that of the JSON, where Illusion comes first. Shield
        // at 0 and Regeneration at -1 are dropped. The power figure is the stated total of 9,
        // although the pills add up to 1 + 3 + 1 = 5.
        QTest::addRow("exact names in fixed order")
            << R"({"total_power_runes": 9, "total_bounty_runes": 4, "total_water_runes": 1, "total_wisdom_runes": 2,
                  "rune_breakdown": {"Illusion": 1, "Shield": 0, "haste": 5, "Bounty": 3, "Double Damage": 3,
                  "Regeneration": -1, "Haste": 1}})"
            << "9" << QStringList({ "Haste", QString::fromUtf8("3× Double Damage"), "Illusion" }) << false
            << QStringList({ "BOUNTY 4", "WATER 1", "WISDOM 2" });
        // The dash needs both a zero total and no pills. This row and the next each supply one of
        // the two, and either is enough to suppress it.
        QTest::addRow("power without pills")
            << R"({"total_power_runes": 2})"
            << "2" << QStringList() << false << QStringList({ "BOUNTY 0", "WATER 0", "WISDOM 0" });
        QTest::addRow("pills without power")
            << R"({"rune_breakdown": {"Arcane": 1}})"
            << "0" << QStringList({ "Arcane" }) << false << QStringList({ "BOUNTY 0", "WATER 0", "WISDOM 0" });
    }

    void runeDossier()
    {
        QFETCH(QString, runes);
        QFETCH(QString, power);
        QFETCH(QStringList, pills);
        QFETCH(bool, dash);
        QFETCH(QStringList, minis);
        // An empty runes text leaves the whole key out of the phase, which is not the same as an
        // empty record. The 10 to 30 key is used because the dossier is read from the mid game
        // panel.
        const QString phase = runes.isEmpty() ? QStringLiteral("{}") : R"({"runes_secured_10_30": )" + runes + u'}';
        const PhaseBlock dossier = first(MidPhasesView::_mid(stats(phase.toUtf8().constData())), "mid.runes");
        QCOMPARE(dossier.text(QStringLiteral("power")), power);
        QStringList shownPills;
        for (const QVariant &pill : dossier.prop(QStringLiteral("pills")).toList()) {
            const QVariantMap p = pill.toMap();
            const QString count = p.value("count").toString();
            // A pill with an empty count is shown by its name alone, so a single rune reads
            // "Haste" without a stray space in front.
            shownPills.append(count.isEmpty() ? p.value("name").toString() : count + u' ' + p.value("name").toString());
        }
        QCOMPARE(shownPills, pills);
        QCOMPARE(dossier.prop(QStringLiteral("showDash")).toBool(), dash);
        QStringList shownMinis;
        for (const QVariant &mini : dossier.prop(QStringLiteral("minis")).toList())
            shownMinis.append(mini.toMap().value("label").toString() + u' ' + mini.toMap().value("value").toString());
        QCOMPARE(shownMinis, minis);
    }

    void phasesWithoutMidDataAreEmpty_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("laning");
        QTest::addColumn<QList<bool>>("empty");

        // The "Empty" key marks a phase that was not played. Just that panel turns empty, and the
        // other two are still built from their own records.
        QTest::addRow("phase marked empty")
            << "mid"
            << R"({"Empty": "Match ended before this phase"})" << QList<bool>({ true, false, false });
        // The phases hold full mid data, yet all three panels must be empty, which shows that the
        // position decides before any of the figures are looked at.
        QTest::addRow("another role's record")
            << "carry" << QString::fromUtf8(kLaning) << QList<bool>({ true, true, true });
    }

    void phasesWithoutMidDataAreEmpty()
    {
        QFETCH(QString, position);
        QFETCH(QString, laning);
        QFETCH(QList<bool>, empty);
        // Goes through build() because the position check and the empty panels belong to the whole
        // document. The phase builders called directly do not see the position.
        const PhaseViewSpec spec
            = MidPhasesView::build(document(position, laning, QString::fromUtf8(kMidGame), QString::fromUtf8(kLate)));
        QCOMPARE(spec.panels.size(), 3);
        // An empty panel uses the bare phase name, without the description that follows the dot in
        // a filled one, such as "Laning · 1v1 duel".
        const QStringList shortTitles { "Laning", "Mid game", "Late game" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(spec.panels[i].empty, empty[i]);
            if (empty[i]) {
                QCOMPARE(spec.panels[i].title, shortTitles[i]);
                QVERIFY(spec.panels[i].children.isEmpty());
            }
        }
    }

    // The 64-bit ends reach every figure as text without an undefined
    // conversion; a huge real fills the bar and keeps its sign.
    void hostileFiguresStayDefined()
    {
        // The smallest 64-bit integer has no positive counterpart in the same type, so code that
        // negates it to print the digits or measure a bar would overflow. 1e300 is far outside the
        // integer range, so it has to be limited or formatted as a real number before any
        // conversion.
        const MidPhaseStats hostile = stats(R"({"gold_diff_vs_opponent": -9223372036854775808,
            "hero_damage_0_10": -9223372036854775808, "last_hits_at_10": 9223372036854775807,
            "gpm_diff_vs_opponent": -1e300, "kill_participation": 1e300, "teamfight_participation": -1e300,
            "total_hero_damage_30_plus": -9223372036854775808, "teamfight_damage": 9223372036854775807,
            "objective_damage": {"roshan_participation": 9223372036854775807},
            "buyback_readiness": {"death_logs": [{"death_time": 1}, {"death_time": 1}]}})");
        const PhasePanel laning = MidPhasesView::_laning(hostile);
        const QVariant columns = first(laning, QStringLiteral("verdictCard")).prop(QStringLiteral("stats"));
        // Last hits are printed without separators while hero damage in the same card has them,
        // and the large values make that difference plain.
        QCOMPARE(at(columns, 0).value("value").toString(), QStringLiteral("9223372036854775807"));
        QCOMPARE(at(columns, 2).value("value").toString(), QStringLiteral("-9,223,372,036,854,775,808"));
        const QVariantMap gold = at(first(laning, QStringLiteral("mid.vs")).prop(QStringLiteral("rows")), 0);
        QCOMPARE(gold.value("valueText").toString(), QStringLiteral("-9,223,372,036,854,775,808"));
        QCOMPARE(gold.value("fraction").toDouble(), -1.0);

        const PhasePanel mid = MidPhasesView::_mid(hostile);
        const QVariantMap gpm = at(first(mid, QStringLiteral("mid.vs")).prop(QStringLiteral("rows")), 0);
        // Just the beginning is compared, because the double nearest to 1e300 is not an exact
        // power of ten and its later digits are not zeros.
        QVERIFY(gpm.value("valueText").toString().startsWith(QStringLiteral("-1000")));
        QCOMPARE(gpm.value("fraction").toDouble(), -1.0);
        // The participation ring is limited to 100 percent before it becomes text.
        QCOMPARE(first(mid, QStringLiteral("kpCard")).prop(QStringLiteral("ring")).toMap().value("text").toString(),
            QStringLiteral("100%"));

        // A duration of 0 adds the axis fallback to the same run. The two deaths share the time of
        // 1 second, which lies before the axis start.
        const PhasePanel late = MidPhasesView::_late(hostile, 0);
        const PhaseBlock damage = first(late, QStringLiteral("mid.damage"));
        QCOMPARE(damage.text(QStringLiteral("heroDamage")), QStringLiteral("-9,223,372,036,854,775,808"));
        // The hero total is below zero and the fight damage is at the upper end, so the fights
        // take the whole bar and no second segment follows.
        QCOMPARE(segmentTexts(damage), QStringList({ "9,223,372,036,854,775,807 IN FIGHTS 100 accent" }));
        // The Roshan count has no separators, unlike the damage figures. No tower or building chip
        // appears, since neither figure is in the record.
        QCOMPARE(chipTexts(damage), QStringList({ "ROSHAN 9223372036854775807 *" }));
        QCOMPARE(first(late, QStringLiteral("buybackTimeline")).prop(QStringLiteral("endSeconds")).toLongLong(), 3600);
    }
};

// The guiless main creates a core application without a window system, which is enough because the
// panels are plain data and colours are compared as role names. The generated moc source has to be
// included after the class, since a class with Q_OBJECT is declared here in a .cpp file.
QTEST_GUILESS_MAIN(TestMidPhasesView)
#include "tst_mid_phases_view.moc"
