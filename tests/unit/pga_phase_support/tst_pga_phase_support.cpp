// The support views' panels built from whole documents: every text, variant,
// tone and colour role the blocks carry, which blocks are shown, and the
// buyback axis of the late panel.
#include "presentation/screens/pga_detail/phase_views/support/hard_support_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/support/soft_support_phases_view.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// The soft support record keeps flat keys with the phase in the name. No sentries are given, so
// the vision bar must leave that segment out, and the rune count of 1 disagrees with the two times
// on purpose of the label check: 125 s reads 2:05 and 430 s reads 7:10, yet the chip says WISDOM
// RUNE in the singular.
const Json kSoftLaning = Json::parse(R"({"lane_result": "won", "hero_damage_0_10": 2100, "last_hits_0_10": 6,
    "camps_stacked_0_10": 2, "kills_at_10": 1, "deaths_at_10": 0, "assists_at_10": 4, "obs_placed_0_10": 6,
    "sen_placed_0_10": 0, "dewarded_0_10": 3, "smoke_used_0_10": 1,
    "wisdom_runes_secured": {"count": 1, "times": [125, 430]}})");
// The two purchases take different paths to a tag. The first has a name and a time, 725 s, giving
// 12:05; the second has an empty name and time 0, so its tag falls back to the internal name and
// carries no time.
const Json kSoftMid = Json::parse(R"({"kill_participation": 71.0, "teamfight_participation": 64.0,
    "kills_10_30": 2, "deaths_10_30": 4, "assists_10_30": 15, "obs_placed_10_30": 9, "sen_placed_10_30": 4,
    "dewarded_10_30": 2, "smoke_used_10_30": 1, "wisdom_runes_secured": {"count": 0, "times": []},
    "save_items_on_allies": {"items_purchased": [
        {"internal_name": "item_glimmer_cape", "item": "Glimmer Cape", "purchase_time": 725},
        {"internal_name": "item_force_staff", "item": "", "purchase_time": 0}],
        "items_used_on_allies_count": 2, "usage_details": {}}})");
// There is no teamfight_participation key here, which is what puts the dash on the teamfight card,
// and all three ward counts are zero, which is what makes the vision bar empty. Both deaths, at
// 1860 and 2400, lie inside the buyback axis of 1800 to 2580.
const Json kSoftLate = Json::parse(R"({"kill_participation": 55.0, "kills_30_plus": 1, "deaths_30_plus": 2,
    "assists_30_plus": 9, "obs_placed_30_plus": 0, "sen_placed_30_plus": 0, "dewarded_30_plus": 0,
    "wisdom_runes_secured": {"count": 2, "times": [1920, 2340]},
    "buyback_readiness": {"death_logs": [{"death_time": 1860, "had_buyback": true, "used_buyback": false},
        {"death_time": 2400, "had_buyback": false, "used_buyback": false}]}})");

// The hard support record nests its figures in groups such as KDA_info and wards_information,
// unlike the flat soft support keys. Shrines come as a bare list of times with no count beside it,
// so the chip has to count the entries: one entry, 372 s, gives 1 and 6:12.
const Json kHardLaning = Json::parse(R"({"lane_result": "Draw", "KDA_info": {"kills": 0, "deaths": 1, "assists": 3},
    "wards_information": {"obs_planted": 4, "sen_planted": 2, "dewarded": 1}, "camps_stacked": 2,
    "damage_and_healing": {"hero_damage": 1800, "hero_healing": 0}, "shrine_of_wisdom_time": [372],
    "last_hits_0_10": 0})");
// The figures sit on both sides of the chip steps: 3 stacked camps are enough for the good
// variant, while 12 last hits stay flat. The shrine times 840 and 1260 are whole minutes, 14:00
// and 21:00.
const Json kHardMid = Json::parse(R"({"KDA_info": {"kills": 3, "deaths": 2, "assists": 14},
    "wards_information": {"obs_planted": 7, "sen_planted": 5, "dewarded": 3}, "camps_stacked": 3,
    "damage_and_healing": {"hero_damage": 6400, "hero_healing": 1500}, "teamfight_participation": 68.0,
    "shrine_of_wisdom_time": [840, 1260], "last_hits_10_30": 12})");
// The empty shrine list must still yield a chip, a muted 0 without a detail. The 8 assists and 2
// deaths feed both the survival caption and the fight card, so a change here has to be carried to
// both expectations.
const Json kHardLate = Json::parse(R"({"KDA_info": {"kills": 1, "deaths": 2, "assists": 8},
    "wards_information": {"obs_planted": 3, "sen_planted": 4, "dewarded": 2},
    "damage_and_healing": {"hero_damage": 5200, "hero_healing": 900}, "shrine_of_wisdom_time": [],
    "last_hits_30_plus": 3,
    "buyback_readiness": {"death_logs": [{"death_time": 2700, "had_buyback": true, "used_buyback": true}]}})");

// Builds the model through the same JSON entry point for all whole-document tests. The position
// text decides which role's stats are read from the phases. The duration is passed as Json and not
// as a number so that a test can hand in a null; the default, 2580 s, is where the late panel's
// buyback axis is expected to end.
PGADetailsModel document(
    const char *position, const Json &laning, const Json &mid, const Json &late, const Json &duration = 2580)
{
    // Each braced list of pairs that start with a string becomes a JSON object, so a record with a
    // single pair, like the one for the position, is an object too and not an array.
    Json d = Json::object();
    d["general_match_info"] = { { "match_id", 7712345674 }, { "duration_seconds", duration } };
    d["hero_specific_info"] = { { "position", position } };
    d["phase_wise_stats"] = { { "0-10_min", laning }, { "10-30_min", mid }, { "30+_min", late } };
    return PGADetailsModel::fromJson(d);
}

// Lists the kinds of one level of blocks, without going into their children. A gap gets its height
// appended, so a gap of height 12 reads gap12 and a changed spacing fails the comparison as a
// missing block would.
QStringList kinds(const QList<PhaseBlock> &blocks)
{
    QStringList out;
    for (const PhaseBlock &block : blocks)
        out << (block.kind == u"gap" ? QStringLiteral("gap") + block.text(QStringLiteral("height")) : block.kind);
    return out;
}

// An index past the end gives an empty map, because QList::value falls back to a default QVariant.
// A missing chip therefore shows up as a failed text comparison and not as an access outside the
// list.
QVariantMap chip(const PhaseBlock &row, int index)
{
    return row.prop(QStringLiteral("chips")).toList().value(index).toMap();
}

// value | label | detail or "-" without one | variant
QString chipText(const QVariantMap &chip)
{
    // The detail is taken by the hasDetail flag, not by whether the text is empty, so a chip with
    // an empty detail differs from one without. An empty map comes out as ||-|, which matches none
    // of the expected texts.
    return QStringList { chip.value(QStringLiteral("value")).toString(), chip.value(QStringLiteral("label")).toString(),
        chip.value(QStringLiteral("hasDetail")).toBool() ? chip.value(QStringLiteral("detail")).toString()
                                                         : QStringLiteral("-"),
        chip.value(QStringLiteral("variant")).toString() }
        .join(u'|');
}

// Sends a lone chip through chipRow and reads it back from the row's chips, so tests of the chip
// builders check the same map form that chips have inside a panel.
QString chipText(const PhaseChip &chip)
{
    PhaseBlock row = PhaseBlocks::chipRow({ chip });
    return chipText(row.prop(QStringLiteral("chips")).toList().value(0).toMap());
}

// Flattens the stats to label=value in their given order, so one list comparison covers the
// labels, the number format, the order and the count.
QStringList verdictStats(const PhaseBlock &verdict)
{
    QStringList out;
    for (const QVariant &stat : verdict.prop(QStringLiteral("stats")).toList())
        out << stat.toMap().value(QStringLiteral("label")).toString() + u'='
                + stat.toMap().value(QStringLiteral("value")).toString();
    return out;
}

// Writes each segment as kind=share and adds /hatched where the flag is set. A segment with no
// wards is expected to be absent from the list, not present with a share of 0, and comparing the
// whole list checks that as well.
QStringList visionSegments(const PhaseBlock &bar)
{
    QStringList out;
    for (const QVariant &segment : bar.prop(QStringLiteral("segments")).toList()) {
        const QVariantMap s = segment.toMap();
        out << s.value(QStringLiteral("kind")).toString() + u'=' + s.value(QStringLiteral("share")).toString()
                + (s.value(QStringLiteral("hatched")).toBool() ? QStringLiteral("/hatched") : QString());
    }
    return out;
}

// Joins the three figures as the card's own texts, so the check covers what is displayed and works
// on any block that carries kills, deaths and assists, whatever its kind.
QString kda(const PhaseBlock &card)
{
    return card.text(QStringLiteral("kills")) + u'/' + card.text(QStringLiteral("deaths")) + u'/'
        + card.text(QStringLiteral("assists"));
}

// Reads a single phase record without building a document. The phase key has to match the record,
// since the soft support field names differ by phase, for example obs_placed_0_10 and
// obs_placed_10_30.
SoftSupportPhaseStats softStats(const Json &phase, pga::Phase key)
{
    return SoftSupportPhaseStats::fromJson(phase, key);
}

} // namespace

// Qt Test runs the private slots one by one, and a slot whose name ends in _data fills the table
// for the slot of the same name, which then runs once per row. A failed QCOMPARE or QVERIFY
// returns from the slot it stands in, so the size and kind checks placed ahead of the indexing
// also keep a short list from being indexed.
class TestPgaPhaseSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one document through all three panels. Gaps take up places in the child list, so the
    // cards are found at even indices: children[0] is the first row, children[2] the next block,
    // and the two cards of a row are its own children 0 and 1.
    void softSupportDocumentFillsThreePanels()
    {
        // The spec is held in a local for the whole test because the panel and block references
        // below point into it.
        const PhaseViewSpec spec
            = SoftSupportPhasesView::build(document("softsupport", kSoftLaning, kSoftMid, kSoftLate));
        // The role id has its own spelling, soft_support, and is not the position text softsupport
        // that the document was built with.
        QCOMPARE(spec.role, QStringLiteral("soft_support"));
        QCOMPARE(spec.panels.size(), 3);

        const PhasePanel &laning = spec.panels[0];
        QCOMPARE(laning.title, QString::fromUtf8("Laning · Setup & pressure"));
        QCOMPARE(laning.kicker, QString::fromUtf8("PHASE 1 · 0–10 MIN"));
        QCOMPARE(kinds(laning.children), QStringList({ "row2Hero", "gap12", "row2Even" }));
        const PhaseBlock &verdict = laning.children[0].children[0];
        QCOMPARE(verdict.text("label"), QStringLiteral("LANE RESULT"));
        QCOMPARE(verdict.text("verdict"), QStringLiteral("WON"));
        QCOMPARE(verdict.text("tone"), QStringLiteral("up"));
        QCOMPARE(verdict.text("edgeColor"), QStringLiteral("good"));
        // The damage is grouped by thousands, 2100 becoming 2,100. The middle figure is last hits
        // at ten minutes; the hard support verdict has healing in that place.
        QCOMPARE(verdictStats(verdict), QStringList({ "HERO DMG=2,100", "LH @10=6", "STACKS=2" }));
        const PhaseBlock &early = laning.children[0].children[1];
        QCOMPARE(early.text("title"), QStringLiteral("EARLY FIGHTS"));
        QCOMPARE(kda(early), QStringLiteral("1/0/4"));
        const PhaseBlock &setup = laning.children[2].children[0];
        QCOMPARE(setup.text("title"), QStringLiteral("VISION SETUP"));
        // Two segments, the observers twice as wide as the hatched dewards.
        QCOMPARE(visionSegments(setup.children[0]), QStringList({ "observer=6", "dewarded=3/hatched" }));
        const PhaseBlock &runes = laning.children[2].children[1];
        QCOMPARE(runes.text("title"), QStringLiteral("ROTATIONS & RUNES"));
        QCOMPARE(chipText(chip(runes.children[0], 0)), QStringLiteral("1|SMOKES|-|good"));
        QCOMPARE(chipText(chip(runes.children[0], 1)), QString::fromUtf8("1|WISDOM RUNE|2:05 · 7:10|good"));

        const PhasePanel &mid = spec.panels[1];
        QCOMPARE(mid.title, QString::fromUtf8("Mid game · Tempo & impact"));
        QCOMPARE(kinds(mid.children), QStringList({ "row2Hero", "gap12", "row2Even", "gap12", "support.saves" }));
        const PhaseBlock &kp = mid.children[0].children[0];
        QCOMPARE(kp.kind, QStringLiteral("kpCard"));
        // The ring text carries its percent sign, 71.0 becoming 71%, while the teamfight card's
        // figure below is the bare number 64.
        QCOMPARE(kp.prop("ring").toMap().value("text").toString(), QStringLiteral("71%"));
        QCOMPARE(kda(kp), QStringLiteral("2/4/15"));
        const PhaseBlock &tf = mid.children[0].children[1];
        QCOMPARE(tf.text("title"), QStringLiteral("TEAMFIGHT PRESENCE"));
        QCOMPARE(tf.text("figure"), QStringLiteral("64"));
        QCOMPARE(tf.text("caption"), QStringLiteral("TEAMFIGHTS ATTENDED"));
        QCOMPARE(mid.children[2].children[0].text("title"), QStringLiteral("VISION CONTROL"));
        QCOMPARE(visionSegments(mid.children[2].children[0].children[0]),
            QStringList({ "observer=9", "sentry=4", "dewarded=2/hatched" }));
        const PhaseBlock &tempo = mid.children[2].children[1];
        QCOMPARE(tempo.text("title"), QStringLiteral("TEMPO & RUNES"));
        // One smoke is flat here although the same count was good in the laning panel: the step to
        // good is higher in the mid game.
        QCOMPARE(chipText(chip(tempo.children[0], 0)), QStringLiteral("1|SMOKES|-|flat"));
        QCOMPARE(chipText(chip(tempo.children[0], 1)), QStringLiteral("0|WISDOM RUNES|-|muted"));
        const PhaseBlock &saves = mid.children[4];
        QCOMPARE(saves.text("title"), QStringLiteral("SAVES & UTILITY"));
        QCOMPARE(saves.text("saves"), QStringLiteral("2"));
        QCOMPARE(saves.text("savesColor"), QStringLiteral("good"));
        QCOMPARE(saves.text("caption"), QStringLiteral("SAVES LANDED"));
        QCOMPARE(saves.prop("tags").toStringList(),
            QStringList({ QString::fromUtf8("Glimmer Cape · 12:05"), "item_force_staff" }));
        // The line for a box without purchases has to stay empty when there are tags, so that the
        // two are not shown together.
        QCOMPARE(saves.text("emptyLine"), QString());

        const PhasePanel &late = spec.panels[2];
        QCOMPARE(late.title, QString::fromUtf8("Late game · Closing presence"));
        QCOMPARE(kinds(late.children), QStringList({ "row2Hero", "gap12", "subBlock", "gap12", "row2Even" }));
        QCOMPARE(kda(late.children[0].children[0]), QStringLiteral("1/2/9"));
        QCOMPARE(late.children[0].children[0].prop("ring").toMap().value("text").toString(), QStringLiteral("55%"));
        // No teamfight participation in the late phase: the card's dash.
        QCOMPARE(late.children[0].children[1].text("figure"), QString::fromUtf8("—"));
        const PhaseBlock &buyback = late.children[2];
        QCOMPARE(buyback.text("title"), QStringLiteral("BUYBACK READINESS"));
        QCOMPARE(kinds(buyback.children), QStringList({ "buybackTimeline", "buybackLegend" }));
        // The axis starts at 1800 s, the 30th minute where the late phase begins, and not at the
        // first death, 1860. Its end is the match duration that document() fills in by default.
        QCOMPARE(buyback.children[0].prop("startSeconds").toLongLong(), 1800);
        QCOMPARE(buyback.children[0].prop("endSeconds").toLongLong(), 2580);
        QCOMPARE(buyback.children[0].prop("deaths").toList().size(), 2);
        const PhaseBlock &endgame = late.children[4].children[0];
        QCOMPARE(endgame.text("title"), QStringLiteral("ENDGAME VISION"));
        // With no observers, sentries or dewards the bar is still there but flagged as empty, so
        // the card keeps its place in the row.
        QVERIFY(endgame.children[0].prop("empty").toBool());
        const PhaseBlock &lateRunes = late.children[4].children[1];
        QCOMPARE(lateRunes.text("title"), QStringLiteral("LATE RUNES"));
        // This row has no smokes chip, so the rune chip moves to index 0; in the laning and mid
        // rows it is at index 1.
        QCOMPARE(lateRunes.children[0].prop("chips").toList().size(), 1);
        QCOMPARE(chipText(chip(lateRunes.children[0], 0)), QString::fromUtf8("2|WISDOM RUNES|32:00 · 39:00|good"));
    }

    // Pins the steps of the variant for each phase: laning turns good at 1, the mid game is flat
    // at 1 and good at 2, and zero or less is muted in the mid game.
    void smokesChipSteps_data()
    {
        QTest::addColumn<bool>("laning");
        QTest::addColumn<int>("smokes");
        QTest::addColumn<QString>("variant");

        QTest::addRow("laning 0") << true << 0 << "muted";
        QTest::addRow("laning 1") << true << 1 << "good";
        QTest::addRow("laning 2") << true << 2 << "good";
        QTest::addRow("mid 0") << false << 0 << "muted";
        QTest::addRow("mid 1") << false << 1 << "flat";
        QTest::addRow("mid 2") << false << 2 << "good";
        // A negative count is muted like zero, but the chip still has to print -1: the value is
        // not clamped on its way to the text.
        QTest::addRow("mid negative") << false << -1 << "muted";
    }

    void smokesChipSteps()
    {
        QFETCH(bool, laning);
        QFETCH(int, smokes);
        QFETCH(QString, variant);
        // Starts from default stats and sets one smoke field, chosen by the conditional, which
        // yields the member itself and so can be assigned to. This also shows that a panel builds
        // when the other figures are not given.
        SoftSupportPhaseStats stats;
        (laning ? stats.smoke_used_0_10 : stats.smoke_used_10_30) = smokes;
        const PhasePanel panel = laning ? SoftSupportPhasesView::_laning(stats) : SoftSupportPhasesView::_mid(stats);
        // The path is the second row, its right-hand card, that card's chip row and the first
        // chip. It is the same in both phases, which lets one lookup serve both.
        const QVariantMap smokesChip = chip(panel.children[2].children[1].children[0], 0);
        QCOMPARE(smokesChip.value("value").toString(), QString::number(smokes));
        QCOMPARE(smokesChip.value("variant").toString(), variant);
    }

    void wisdomChip_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("expected");

        // An empty text stands for a record that is absent altogether, and must look the same as a
        // record with a count of 0.
        QTest::addRow("absent") << ""
                                << "0|WISDOM RUNES|-|muted";
        QTest::addRow("none taken") << R"({"count": 0, "times": []})"
                                    << "0|WISDOM RUNES|-|muted";
        // The count is the backend's, not the number of times.
        QTest::addRow("one with two times")
            << R"({"count": 1, "times": [125, 430]})" << QString::fromUtf8("1|WISDOM RUNE|2:05 · 7:10|good");
        QTest::addRow("two without times") << R"({"count": 2})"
                                           << "2|WISDOM RUNES|-|good";
        // Times that are not numbers keep their place as a dash instead of being dropped, so three
        // entries give three parts. The fraction is cut and not rounded: 61.9 s is 61 s, which
        // reads 1:01.
        QTest::addRow("times that are not numbers")
            << R"({"count": 3, "times": [null, "abc", 61.9]})" << QString::fromUtf8("3|WISDOM RUNES|— · — · 1:01|good");
    }

    void wisdomChip()
    {
        QFETCH(QString, record);
        QFETCH(QString, expected);
        // Stays without a value when the row gives no record; an empty text must not reach the
        // parser, which would throw on it.
        std::optional<WisdomRunesSecured> wisdom;
        if (!record.isEmpty())
            wisdom = WisdomRunesSecured::fromJson(Json::parse(record.toStdString()));
        QCOMPARE(chipText(SoftSupportPhasesView::_wisdomChip(wisdom)), expected);
    }

    // The box appears if there are saves or purchases and is left out when both are missing or
    // zero. The empty line is expected just for a box that is shown without purchases.
    void savesBox_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("saves");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("emptyLine");

        QTest::addRow("absent") << "" << false << "" << QStringList() << "";
        QTest::addRow("nothing used or bought")
            << R"({"items_used_on_allies_count": 0, "items_purchased": []})" << false << "" << QStringList() << "";
        QTest::addRow("saves without purchases")
            << R"({"items_used_on_allies_count": 2})" << true << "2" << QStringList() << "No save items purchased";
        // Three shapes of tag: name and time (725 s, 12:05), name alone for a time of 0, and the
        // internal name when the item name is empty. The time of 1 s, shown as 0:01, pins the
        // limit: zero drops the time, the next second keeps it.
        QTest::addRow("purchases without saves")
            << R"({"items_purchased": [{"item": "Glimmer Cape", "internal_name": "item_glimmer_cape",
                 "purchase_time": 725}, {"item": "Force Staff", "purchase_time": 0},
                 {"item": "", "internal_name": "item_lotus_orb", "purchase_time": 1}]})"
            << true << "0"
            << QStringList { QString::fromUtf8("Glimmer Cape · 12:05"), "Force Staff",
                   QString::fromUtf8("item_lotus_orb · 0:01") }
            << "";
    }

    void savesBox()
    {
        QFETCH(QString, record);
        QFETCH(bool, shown);
        QFETCH(QString, saves);
        QFETCH(QStringList, tags);
        QFETCH(QString, emptyLine);
        Json mid = Json::object();
        if (!record.isEmpty())
            mid["save_items_on_allies"] = Json::parse(record.toStdString());
        const PhasePanel panel = SoftSupportPhasesView::_mid(softStats(mid, pga::Phase::MidGame));
        // Two rows with a gap between make 3 children, and the box brings its own gap, making 5.
        // With 3 children the panel must not end in a loose gap, and index 4 does not exist, hence
        // the early return.
        QCOMPARE(panel.children.size(), shown ? 5 : 3);
        if (!shown)
            return;
        const PhaseBlock &box = panel.children[4];
        QCOMPARE(box.kind, QStringLiteral("support.saves"));
        QCOMPARE(box.text("saves"), saves);
        QCOMPARE(box.prop("tags").toStringList(), tags);
        QCOMPARE(box.text("emptyLine"), emptyLine);
    }

    // The two support views read the lane result alike.
    void laneResult_data()
    {
        // The column is Json and not text so that a row can tell a null, meaning no lane result at
        // all, from an empty string. Both are expected to give the dash.
        QTest::addColumn<Json>("laneResult");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("edge");

        QTest::addRow("won") << Json("won") << "WON"
                             << "up"
                             << "good";
        QTest::addRow("Won") << Json("Won") << "WON"
                             << "up"
                             << "good";
        QTest::addRow("LoSt") << Json("LoSt") << "LOST"
                              << "down"
                              << "bad";
        QTest::addRow("draw") << Json("draw") << "DRAW"
                              << "flat"
                              << "outline";
        // A result that is not recognised is still shown, in upper case, but gets the neutral tone
        // and edge that a draw has.
        QTest::addRow("other text") << Json("even-ish") << "EVEN-ISH"
                                    << "flat"
                                    << "outline";
        // Matching ignores case but not spaces: " won " is shown as it is in upper case and counts
        // as neutral, not as a win.
        QTest::addRow("won with spaces") << Json(" won ") << " WON "
                                         << "flat"
                                         << "outline";
        QTest::addRow("empty") << Json("") << QString::fromUtf8("—") << "flat"
                               << "outline";
        QTest::addRow("absent") << Json() << QString::fromUtf8("—") << "flat"
                                << "outline";
    }

    void laneResult()
    {
        QFETCH(Json, laneResult);
        QFETCH(QString, verdict);
        QFETCH(QString, tone);
        QFETCH(QString, edge);
        // The key is left out for a null instead of being stored as null, so the last row tests a
        // record without the field.
        Json phase = Json::object();
        if (!laneResult.is_null())
            phase["lane_result"] = laneResult;
        // Both cards are copied out as values. The panels they come from are temporaries that end
        // with the statement, so a reference to a nested child would be left dangling.
        const PhaseBlock soft
            = SoftSupportPhasesView::_laning(softStats(phase, pga::Phase::Laning)).children[0].children[0];
        const PhaseBlock hard
            = HardSupportPhasesView::_laning(HardSupportPhaseStats::fromJson(phase, pga::Phase::Laning))
                  .children[0]
                  .children[0];
        for (const PhaseBlock &card : { soft, hard }) {
            QCOMPARE(card.text("verdict"), verdict);
            QCOMPARE(card.text("tone"), tone);
            QCOMPARE(card.text("edgeColor"), edge);
        }
    }

    void hardSupportDocumentFillsThreePanels()
    {
        // The position is written with a space, "hard support", and the role id with an
        // underscore, hard_support; the two spellings are not interchangeable.
        const PhaseViewSpec spec
            = HardSupportPhasesView::build(document("hard support", kHardLaning, kHardMid, kHardLate));
        QCOMPARE(spec.role, QStringLiteral("hard_support"));
        QCOMPARE(spec.panels.size(), 3);

        const PhasePanel &laning = spec.panels[0];
        QCOMPARE(laning.title, QString::fromUtf8("Laning · Protect & deny"));
        QCOMPARE(kinds(laning.children), QStringList({ "row2Hero", "gap12", "row2Even" }));
        const PhaseBlock &verdict = laning.children[0].children[0];
        QCOMPARE(verdict.text("verdict"), QStringLiteral("DRAW"));
        QCOMPARE(verdict.text("tone"), QStringLiteral("flat"));
        // Healing of 0 stays in the list as HEALING=0. A zero stat is shown, unlike a vision
        // segment with no wards, which disappears from the bar.
        QCOMPARE(verdictStats(verdict), QStringList({ "HERO DMG=1,800", "HEALING=0", "STACKS=2" }));
        QCOMPARE(laning.children[0].children[1].text("title"), QStringLiteral("EARLY FIGHTS"));
        QCOMPARE(kda(laning.children[0].children[1]), QStringLiteral("0/1/3"));
        QCOMPARE(laning.children[2].children[0].text("title"), QStringLiteral("VISION BACKBONE"));
        QCOMPARE(visionSegments(laning.children[2].children[0].children[0]),
            QStringList({ "observer=4", "sentry=2", "dewarded=1/hatched" }));
        const PhaseBlock &supplemental = laning.children[2].children[1];
        QCOMPARE(supplemental.text("title"), QStringLiteral("LANE SUPPLEMENTAL"));
        QCOMPARE(chipText(chip(supplemental.children[0], 0)), QStringLiteral("0|LAST HITS|-|muted"));
        QCOMPARE(chipText(chip(supplemental.children[0], 1)), QStringLiteral("1|SHRINE|6:12|good"));

        const PhasePanel &mid = spec.panels[1];
        QCOMPARE(mid.title, QString::fromUtf8("Mid game · Teamfight backbone"));
        // The mid panel has a third row here, where the soft support panel has its saves box, so
        // farm and shrines are found under children[4].
        QCOMPARE(kinds(mid.children), QStringList({ "row2Hero", "gap12", "row2Even", "gap12", "row2Even" }));
        const PhaseBlock &tf = mid.children[0].children[0];
        QCOMPARE(tf.kind, QStringLiteral("tfCard"));
        QCOMPARE(tf.text("figure"), QStringLiteral("68"));
        QCOMPARE(tf.text("caption"), QString::fromUtf8("FIGHTS ATTENDED · THE ANCHOR"));
        QCOMPARE(mid.children[0].children[1].text("title"), QStringLiteral("FIGHT IMPACT"));
        QCOMPARE(kda(mid.children[0].children[1]), QStringLiteral("3/2/14"));
        const PhaseBlock &dmgHeal = mid.children[2].children[0];
        QCOMPARE(dmgHeal.text("title"), QStringLiteral("DAMAGE & HEALING"));
        QCOMPARE(dmgHeal.text("damage"), QStringLiteral("6,400"));
        QCOMPARE(dmgHeal.text("healing"), QStringLiteral("1,500"));
        QCOMPARE(dmgHeal.text("healingColor"), QStringLiteral("good"));
        QCOMPARE(dmgHeal.text("damageLabel"), QStringLiteral("HERO DMG"));
        QCOMPARE(dmgHeal.text("healingLabel"), QStringLiteral("HEALING"));
        QCOMPARE(mid.children[2].children[1].text("title"), QStringLiteral("VISION DOMINANCE"));
        const PhaseBlock &farm = mid.children[4].children[0];
        QCOMPARE(farm.text("title"), QStringLiteral("FARM FOR CORES"));
        QCOMPARE(chipText(chip(farm.children[0], 0)), QStringLiteral("3|CAMPS STACKED|-|good"));
        QCOMPARE(chipText(chip(farm.children[0], 1)), QStringLiteral("12|LAST HITS|-|flat"));
        const PhaseBlock &shrines = mid.children[4].children[1];
        QCOMPARE(shrines.text("title"), QStringLiteral("SHRINES SECURED"));
        QCOMPARE(shrines.children[0].prop("chips").toList().size(), 1);
        // The figure 2 is the number of entries in the time list, and the plural label follows
        // from it.
        QCOMPARE(chipText(chip(shrines.children[0], 0)), QString::fromUtf8("2|SHRINES|14:00 · 21:00|good"));

        const PhasePanel &late = spec.panels[2];
        QCOMPARE(late.title, QString::fromUtf8("Late game · Keep cores alive"));
        QCOMPARE(kinds(late.children),
            QStringList({ "row2Hero", "gap12", "subBlock", "gap12", "row2Even", "gap12", "subBlock" }));
        const PhaseBlock &survival = late.children[0].children[0];
        QCOMPARE(survival.kind, QStringLiteral("survivalCard"));
        QCOMPARE(survival.text("deaths"), QStringLiteral("2"));
        // The caption is put together from two separate figures of the record, 8 assists and 2
        // deaths, and has to agree with the fight card checked next.
        QCOMPARE(survival.text("caption"), QStringLiteral("8 assists on 2 deaths"));
        QCOMPARE(kda(late.children[0].children[1]), QStringLiteral("1/2/8"));
        QCOMPARE(late.children[2].text("title"), QStringLiteral("BUYBACK READINESS"));
        QCOMPARE(late.children[2].children[0].prop("endSeconds").toLongLong(), 2580);
        QCOMPARE(late.children[4].children[0].text("title"), QStringLiteral("LATE DAMAGE & HEALING"));
        QCOMPARE(late.children[4].children[0].text("healing"), QStringLiteral("900"));
        QCOMPARE(late.children[4].children[1].text("title"), QStringLiteral("ENDGAME VISION"));
        // The last block stands alone and not in a row, so its chip row is its direct child. In
        // the rows above there is one more level, the card, between the two.
        const PhaseBlock &lateSupplemental = late.children[6];
        QCOMPARE(lateSupplemental.text("title"), QStringLiteral("SUPPLEMENTAL"));
        QCOMPARE(chipText(chip(lateSupplemental.children[0], 0)), QStringLiteral("0|SHRINES|-|muted"));
        QCOMPARE(chipText(chip(lateSupplemental.children[0], 1)), QStringLiteral("3|LAST HITS|-|flat"));
    }

    // The which column selects the chip builder and the input is read to suit it: a number for
    // camps and last hits, where an empty text means absent, and a JSON array for shrines.
    void hardSupportChips_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::addRow("camps absent") << "camps"
                                      << ""
                                      << "0|CAMPS STACKED|-|muted";
        QTest::addRow("camps -2") << "camps"
                                  << "-2"
                                  << "-2|CAMPS STACKED|-|muted";
        QTest::addRow("camps 1") << "camps"
                                 << "1"
                                 << "1|CAMPS STACKED|-|flat";
        // Two camps are the first count to turn good; one is flat, and zero, absent or negative is
        // muted.
        QTest::addRow("camps 2") << "camps"
                                 << "2"
                                 << "2|CAMPS STACKED|-|good";
        QTest::addRow("last hits absent") << "lastHits"
                                          << ""
                                          << "0|LAST HITS|-|muted";
        QTest::addRow("last hits 1") << "lastHits"
                                     << "1"
                                     << "1|LAST HITS|-|flat";
        QTest::addRow("no shrines") << "shrines"
                                    << "[]"
                                    << "0|SHRINES|-|muted";
        QTest::addRow("one shrine") << "shrines"
                                    << "[372]"
                                    << "1|SHRINE|6:12|good";
        QTest::addRow("two shrines") << "shrines"
                                     << "[372, 840.5]" << QString::fromUtf8("2|SHRINES|6:12 · 14:00|good");
        // Entries that are not numbers still count, so the figure is 4 with three dashes. 1e300
        // does not fit a qint64, and the expected text has the minutes held at the largest qint64
        // with 00 seconds, instead of an out-of-range conversion.
        QTest::addRow("shrine times not numbers")
            << "shrines"
            << R"([null, "6:12", {"t": 1}, 1e300])"
            << QString::fromUtf8("4|SHRINES|— · — · — · 9223372036854775807:00|good");
    }

    void hardSupportChips()
    {
        QFETCH(QString, which);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // An empty text becomes an empty optional, which is how an absent figure reaches the camps
        // and last hits builders. For shrines this number is not used; their input is parsed as
        // JSON further down.
        const std::optional<qint64> number = input.isEmpty() ? std::nullopt : std::optional(input.toLongLong());
        PhaseChip made;
        if (which == u"camps")
            made = HardSupportPhasesView::_campsChip(number);
        else if (which == u"lastHits")
            made = HardSupportPhasesView::_lastHitsChip(number);
        else
            made = HardSupportPhasesView::_shrinesChip(Json::parse(input.toStdString()).get<std::vector<Json>>());
        QCOMPARE(chipText(made), expected);
    }

    // Without deaths the late panel has no buyback block; with deaths and no
    // match duration the axis ends at an hour.
    void lateBuybackBlock_data()
    {
        QTest::addColumn<bool>("hard");
        QTest::addColumn<Json>("duration");
        QTest::addColumn<QString>("buyback");
        // An end of -1 means that no buyback block is expected. The test reads the sign to decide
        // on both the list of kinds and the timeline checks.
        QTest::addColumn<qint64>("axisEnd");

        const char *deaths = R"({"death_logs": [{"death_time": 1860, "had_buyback": true}]})";
        // Runs the same seven cases for both views, 14 rows in all, with the view's name in the
        // row title so that a failure tells which one it was.
        for (const bool hard : { false, true }) {
            const char *view = hard ? "hard" : "soft";
            QTest::addRow("%s absent record", view) << hard << Json(2580) << "" << qint64(-1);
            QTest::addRow("%s empty log", view) << hard << Json(2580) << R"({"death_logs": []})" << qint64(-1);
            QTest::addRow("%s duration 2580", view) << hard << Json(2580) << deaths << qint64(2580);
            QTest::addRow("%s duration 1", view) << hard << Json(1) << deaths << qint64(1);
            // Zero, negative and null durations all fall back to 3600 s. The row before, with a
            // duration of 1, shows that the fallback begins below the first positive value.
            QTest::addRow("%s duration 0", view) << hard << Json(0) << deaths << qint64(3600);
            QTest::addRow("%s duration -5", view) << hard << Json(-5) << deaths << qint64(3600);
            QTest::addRow("%s duration absent", view) << hard << Json() << deaths << qint64(3600);
        }
    }

    void lateBuybackBlock()
    {
        QFETCH(bool, hard);
        QFETCH(Json, duration);
        QFETCH(QString, buyback);
        QFETCH(qint64, axisEnd);
        Json late = Json::object();
        if (!buyback.isEmpty())
            late["buyback_readiness"] = Json::parse(buyback.toStdString());
        // Gives the late record a field of its own also in the row without a buyback record, where
        // it would otherwise be an empty object; the test goes on to require a panel that is not
        // empty.
        late["kills_30_plus"] = 1;
        const Json filled = hard ? kHardLaning : kSoftLaning;
        const PGADetailsModel d
            = document(hard ? "hard support" : "softsupport", filled, Json::object(), late, duration);
        const PhaseViewSpec spec = hard ? HardSupportPhasesView::build(d) : SoftSupportPhasesView::build(d);
        const PhasePanel &panel = spec.panels[2];
        QVERIFY(!panel.empty);
        QStringList expected = { "row2Hero", "gap12", "row2Even" };
        if (hard)
            expected << "gap12"
                     << "subBlock";
        // Inserting twice at index 1 puts the later item first: from row2Hero, gap12, row2Even the
        // block goes in ahead of the gap, then a new gap ahead of the block, giving row2Hero,
        // gap12, subBlock, gap12, row2Even. The hard support tail was appended before and just
        // moves along.
        if (axisEnd >= 0) {
            expected.insert(1, QStringLiteral("subBlock"));
            expected.insert(1, QStringLiteral("gap12"));
        }
        QCOMPARE(kinds(panel.children), expected);
        if (axisEnd < 0)
            return;
        // Index 2 is the buyback block in this branch alone; without deaths the same index holds
        // the row2Even block, which is why the test has returned by now.
        const PhaseBlock &timeline = panel.children[2].children[0];
        QCOMPARE(timeline.kind, QStringLiteral("buybackTimeline"));
        QCOMPARE(timeline.prop("startSeconds").toLongLong(), 1800);
        QCOMPARE(timeline.prop("endSeconds").toLongLong(), axisEnd);
    }

    // A phase the match did not reach, or stats read for another role, give
    // the empty panel of that phase.
    void phasesWithoutSupportStatsAreEmpty()
    {
        // A phase that was not reached comes as an object with a message in place of figures. The
        // earlier two phases are filled and must not be affected by it.
        const Json ended = Json::parse(R"({"Empty": "Match ended before this phase"})");
        const PhaseViewSpec early
            = HardSupportPhasesView::build(document("hard support", kHardLaning, kHardMid, ended));
        QCOMPARE(early.panels[0].empty, false);
        QCOMPARE(early.panels[1].empty, false);
        QCOMPARE(early.panels[2].empty, true);
        QCOMPARE(early.panels[2].kicker, QString::fromUtf8("PHASE 3 · 30+ MIN"));
        // An empty panel keeps its kicker, and its line joins the name of the phase with the
        // reason, so the place of the phase stays readable.
        QCOMPARE(early.panels[2].emptyLine, QString::fromUtf8("Late game · Match ended before this phase"));

        // Each document carries one role's records under the other role's position. The view built
        // from it below would find its own field names in the JSON, so the empty panels show that
        // the position, not the shape of the record, decides which stats are read.
        const PGADetailsModel asSoft = document("softsupport", kHardLaning, kHardMid, kHardLate);
        const PGADetailsModel asHard = document("hard support", kSoftLaning, kSoftMid, kSoftLate);
        for (const PhaseViewSpec &spec : { HardSupportPhasesView::build(asSoft), SoftSupportPhasesView::build(asHard) })
            for (const PhasePanel &panel : spec.panels)
                QVERIFY2(panel.empty && panel.children.isEmpty(), qPrintable(panel.kicker));
    }

    // Figures at the ends of the number line and a megabyte of lane result
    // build without an undefined conversion and stay within reason.
    void hostileFiguresBuild()
    {
        // The lowest qint64 has no positive counterpart, so code that negates a value before
        // formatting it would overflow. That makes it a sharper test than a merely large negative
        // number.
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        SoftSupportPhaseStats soft;
        soft.lane_result = QString(1 << 20, u'w');
        soft.hero_damage_0_10 = lowest;
        soft.kill_participation_mid_game = 1e300;
        soft.teamfight_participation_mid_game = std::numeric_limits<double>::quiet_NaN();
        soft.wisdom_runes_secured_mid_game = WisdomRunesSecured { lowest, { Json(-1e300), Json(1e300) } };
        soft.save_items_on_allies_mid_game = SaveItemsOnAllies {
            { SaveItemPurchased { {}, QString(1 << 20, u'x'), std::numeric_limits<qint64>::max() } }, lowest, {}
        };
        const PhaseBlock verdict = SoftSupportPhasesView::_laning(soft).children[0].children[0];
        // The lane result holds 1,048,576 characters and must be cut to no more than 41 for the
        // card. A run of w is no known result, so the tone stays flat.
        QVERIFY(verdict.text("verdict").size() <= 41);
        QCOMPARE(verdict.text("tone"), QStringLiteral("flat"));
        QCOMPARE(verdictStats(verdict).value(0), QStringLiteral("HERO DMG=-9,223,372,036,854,775,808"));

        const PhasePanel mid = SoftSupportPhasesView::_mid(soft);
        // A participation far above the scale is held at 100%, while one that is not a number is
        // treated like a missing one and gives the card's dash.
        QCOMPARE(mid.children[0].children[0].prop("ring").toMap().value("text").toString(), QStringLiteral("100%"));
        QCOMPARE(mid.children[0].children[1].text("figure"), QString::fromUtf8("—"));
        // The count is printed in full and is muted because it is below zero. The times of -1e300
        // and 1e300 stop at the two ends of qint64, with 00 as their seconds.
        QCOMPARE(chipText(chip(mid.children[2].children[1].children[0], 1)),
            QString::fromUtf8(
                "-9223372036854775808|WISDOM RUNES|-9223372036854775808:00 · 9223372036854775807:00|muted"));
        // One purchase is enough for the box to appear at index 4, even though the count of saves
        // is negative.
        const QStringList tags = mid.children[4].prop("tags").toStringList();
        QCOMPARE(tags.size(), 1);
        QVERIFY(tags[0].size() < 200);
        // The long name is cut and ends in an ellipsis, with the time kept after it. The largest
        // qint64 divided by 60 gives 153722867280912930 minutes and 7 seconds; the check looks for
        // the leading digits of that.
        QVERIFY2(tags[0].contains(QString::fromUtf8("… · 1537228672809129")), qPrintable(tags[0]));
    }
};

// The main function without a GUI is enough, since the tests read the blocks as data and draw
// nothing. The moc include after it is needed because a class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPgaPhaseSupport)
#include "tst_pga_phase_support.moc"
