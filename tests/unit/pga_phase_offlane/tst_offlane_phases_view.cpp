// The offlaner's three phase panels built from typed documents: the sample
// offlane match walked block by block, then the rules of each block over
// tables (lane result tones, suppression weights and differences, crowd
// control segments, damage soaked, chip variants, the buyback axis end), the
// skeleton's empty entry between two panels, and hostile numbers.

#include "presentation/screens/pga_detail/phase_views/offlane/offlane_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// The figures sit next to the rules they exercise. Tower damage of 501 and 3001 is one past the
// mid and late limits for a "good" chip, late hero damage of 0 leaves nothing to divide by, and
// the late crowd control total of 0 gives the "none" text. Two deaths share the time 2400, so the
// expected count of three also shows that equal times are not merged. Changing a number here means
// recalculating the expectations in sampleMatchPanels.
const char *kOfflaneMatch = R"({
  "general_match_info": {"match_id": 7712345673, "duration_seconds": 2580},
  "hero_specific_info": {"hero": "Mars", "position": "offlane"},
  "phase_wise_stats": {
    "0-10_min": {"lane_result": "draw", "last_hits_at_10": 40, "denies_at_10": 3, "hero_damage_0_10": 3100,
      "level_at_10": {"level_gained": 8, "current_xp": 4200, "xp_progress_to_next_level": "350/600"},
      "enemy_carry_cs_at_10": 60, "enemy_carry_nw_at_10": 3100, "networth_0_10": 2500,
      "kills_at_10": 1, "deaths_at_10": 2, "assists_0_10": 3},
    "10-30_min": {"kill_participation": 58.0, "kills_10_30": 3, "deaths_10_30": 4, "assists_10_30": 11,
      "teamfight_participation": 66.0, "cc_duration_dealt": {"stun": 3.5, "slow": 10, "total": 13.5},
      "damage_taken_10_30": 12000, "hero_damage_10_30": 8000, "last_hits_10_30": 95, "networth_10_30": 11200,
      "tower_damage_10_30": 501},
    "30+_min": {"tower_damage_30_plus": 3001, "last_hits_30_plus": 40, "damage_taken_30_plus": 9000,
      "hero_damage_30_plus": 0, "kills_30_plus": 2, "deaths_30_plus": 3, "assists_30_plus": 6,
      "cc_duration_dealt": {"stun": 0, "slow": 0, "total": 0},
      "buyback_readiness": {"total_deaths": 3, "death_logs": [
        {"death_time": 1860, "had_buyback": true, "used_buyback": false},
        {"death_time": 2400, "had_buyback": false, "used_buyback": false},
        {"death_time": 2400, "had_buyback": true, "used_buyback": true}]}}
  }
})";

// Takes the full route from text through the JSON parser to the typed model. The rule tests
// further down mostly skip it and fill OfflanePhaseStats by hand, so that one field can be varied
// at a time.
PGADetailsModel document(const char *text)
{
    return PGADetailsModel::fromJson(Json::parse(text));
}

// Every block of a kind, depth first in drawing order.
void collect(const QList<PhaseBlock> &blocks, const QString &kind, QList<PhaseBlock> &out)
{
    for (const PhaseBlock &block : blocks) {
        if (block.kind == kind)
            out.append(block);
        collect(block.children, kind, out);
    }
}

// The search starts at the panel's children and reaches every depth, unlike outline, which stays
// at the top level.
QList<PhaseBlock> all(const PhasePanel &panel, const QString &kind)
{
    QList<PhaseBlock> found;
    collect(panel.children, kind, found);
    return found;
}

// Fetches a block that must exist exactly once. Zero or several matches end the whole test program
// through qFatal, because a helper that returns a value cannot use QCOMPARE to leave the calling
// test. Use all() where absence is a valid result, as buybackAxisEnd does.
PhaseBlock only(const PhasePanel &panel, const QString &kind)
{
    const QList<PhaseBlock> found = all(panel, kind);
    if (found.size() != 1)
        qFatal("%lld blocks of kind %s", qlonglong(found.size()), qPrintable(kind));
    // Returned by value, so callers may pass a temporary panel and keep the block after that panel
    // is gone.
    return found.first();
}

// An index past the end, or a property that is no list, gives an empty map instead of a crash. A
// missing row then reads as "" or 0, so an expected text of "0" still tells a real zero from a
// missing entry.
QVariantMap mapAt(const PhaseBlock &block, const QString &list, int index)
{
    return block.prop(list).toList().value(index).toMap();
}

// The chips of a row as "LABEL value variant".
QStringList chips(const PhaseBlock &row)
{
    QStringList out;
    for (const QVariant &chip : row.prop(QStringLiteral("chips")).toList()) {
        const QVariantMap c = chip.toMap();
        out << c.value("label").toString() + u' ' + c.value("value").toString() + u' ' + c.value("variant").toString();
    }
    return out;
}

// The kinds of a panel's top-level entries, gaps with their height.
QStringList outline(const PhasePanel &panel)
{
    QStringList kinds;
    for (const PhaseBlock &block : panel.children)
        kinds << (block.kind == "gap" ? "gap" + block.prop("height").toString() : block.kind);
    return kinds;
}

// Leaves the other fields at their defaults, so whatever else the panel shows comes from the
// builder's handling of missing records.
OfflanePhaseStats laningWithLaneResult(std::optional<QString> laneResult)
{
    OfflanePhaseStats stats;
    stats.lane_result = std::move(laneResult);
    return stats;
}

} // namespace

// Two levels are tested. build() is given whole documents to check the panels and how a phase is
// selected, while the underscore functions are called directly with hand-made values. Qt Test runs
// the private slots and pairs each table with its test by the "_data" suffix, so the two must be
// renamed together. Values in a row must follow the order and exact types of the addColumn calls,
// which is why integers are wrapped in qint64.
class TestOfflanePhasesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks one complete match from top to bottom. The outline of each panel comes first, since
    // the later lookups by kind say nothing about where a block sits or how far apart the blocks
    // are.
    void sampleMatchPanels()
    {
        const PhaseViewSpec view = OfflanePhasesView::build(document(kOfflaneMatch));
        QCOMPARE(view.role, QStringLiteral("offlane"));
        QCOMPARE(view.panels.size(), 3);
        const PhasePanel &laning = view.panels[0];
        const PhasePanel &mid = view.panels[1];
        const PhasePanel &late = view.panels[2];
        QCOMPARE(laning.kicker, QString::fromUtf8("PHASE 1 · 0–10 MIN"));
        QCOMPARE(laning.title, QString::fromUtf8("Laning · Contest the carry"));
        QCOMPARE(mid.title, QString::fromUtf8("Mid game · Frontline & control"));
        QCOMPARE(late.kicker, QString::fromUtf8("PHASE 3 · 30+ MIN"));
        QCOMPARE(late.title, QString::fromUtf8("Late game · Frontline anchor"));

        QCOMPARE(outline(laning), QStringList({ "row2Hero", "gap12", "offlane.suppression", "gap12", "kdaCard" }));
        const PhaseBlock verdict = only(laning, "verdictCard");
        QCOMPARE(verdict.text("label"), QStringLiteral("LANE RESULT"));
        QCOMPARE(verdict.text("verdict"), QStringLiteral("DRAW"));
        QCOMPARE(verdict.text("edgeColor"), QStringLiteral("outline"));
        // The stats are flattened to "LABEL=value", which fixes their order. laningWithoutRecords
        // relies on that order when it reads hero damage at index 2.
        QStringList stats;
        for (const QVariant &s : verdict.prop("stats").toList())
            stats << s.toMap().value("label").toString() + u'=' + s.toMap().value("value").toString();
        QCOMPARE(stats, QStringList({ "LH @10=40", "DN @10=3", "HERO DMG=3,100" }));
        const PhaseBlock level = only(laning, "levelBlock");
        QCOMPARE(level.text("level"), QStringLiteral("8"));
        QCOMPARE(level.text("xp"), QStringLiteral("4,200 XP"));
        QCOMPARE(level.text("progress"), QStringLiteral("350/600 to next"));
        const PhaseBlock suppression = only(laning, "offlane.suppression");
        const QVariantMap lastHits = mapAt(suppression, "rows", 0);
        // 40 of 100 combined last hits gives weights of 40 and 60. The offlaner is behind, so the
        // enemy side of the bar takes the "bad" fill and the difference is written as 40 - 60 =
        // -20.
        QCOMPARE(lastHits.value("leftWeight").toLongLong(), 40);
        QCOMPARE(lastHits.value("rightWeight").toLongLong(), 60);
        QCOMPARE(lastHits.value("rightFill").toString(), QStringLiteral("bad"));
        QCOMPARE(lastHits.value("difference").toString(), QStringLiteral("-20"));
        QCOMPARE(lastHits.value("differenceColor").toString(), QStringLiteral("bad"));
        const QVariantMap netWorth = mapAt(suppression, "rows", 1);
        QCOMPARE(netWorth.value("you").toString(), QStringLiteral("2,500"));
        QCOMPARE(netWorth.value("enemy").toString(), QStringLiteral("3,100"));
        QCOMPARE(netWorth.value("difference").toString(), QStringLiteral("-600"));
        const PhaseBlock fights = only(laning, "kdaCard");
        QCOMPARE(fights.text("title"), QStringLiteral("EARLY FIGHTS"));
        QCOMPARE(QStringList({ fights.text("kills"), fights.text("deaths"), fights.text("assists") }),
            QStringList({ "1", "2", "3" }));

        QCOMPARE(outline(mid), QStringList({ "row2Hero", "gap12", "row2Even", "gap12", "subBlock" }));
        const PhaseBlock kp = only(mid, "kpCard");
        QCOMPARE(kp.prop("ring").toMap().value("text").toString(), QStringLiteral("58%"));
        QCOMPARE(
            QStringList({ kp.text("kills"), kp.text("deaths"), kp.text("assists") }), QStringList({ "3", "4", "11" }));
        const PhaseBlock tf = only(mid, "tfCard");
        QCOMPARE(tf.text("title"), QStringLiteral("TEAMFIGHT PRESENCE"));
        QCOMPARE(tf.text("figure"), QStringLiteral("66"));
        QCOMPARE(tf.text("caption"), QStringLiteral("FIGHTS ATTENDED"));
        // The titles are gathered at any depth, since the panel's outline has a single top-level
        // subBlock while three are expected here.
        QStringList titles;
        for (const PhaseBlock &sub : all(mid, "subBlock"))
            titles << sub.text("title");
        QCOMPARE(titles, QStringList({ "CROWD CONTROL APPLIED", "FRONTLINE ABSORPTION", "PRESSURE & FARM" }));
        const PhaseBlock cc = only(mid, "offlane.cc");
        QCOMPARE(cc.text("total"), QStringLiteral("13.5s total"));
        // Weights are rounded shares of the recorded total: 3.5 / 13.5 is 25.9 percent, giving 26,
        // and 10 / 13.5 is 74.07 percent, giving 74.
        QCOMPARE(mapAt(cc, "segments", 0).value("weight").toLongLong(), 26);
        QCOMPARE(mapAt(cc, "segments", 1).value("weight").toLongLong(), 74);
        const PhaseBlock soak = only(mid, "offlane.damageTaken");
        QCOMPARE(soak.text("taken"), QStringLiteral("12,000"));
        QCOMPARE(soak.text("dealt"), QStringLiteral("8,000"));
        // 12,000 taken divided by 8,000 dealt is 1.5. The ratio has one decimal and carries its
        // own leading separator dot, because it follows the dealt figure on the same line.
        QCOMPARE(soak.text("soak"), QString::fromUtf8("· soaked 1.5× your output"));
        // The mid panel puts tower damage last, while the late panel puts it first, so the two
        // chip lists cannot share one expectation.
        QCOMPARE(chips(only(mid, "chipRow")),
            QStringList({ "LAST HITS 95 flat", "NET WORTH 11,200 flat", "TOWER DAMAGE 501 good" }));

        QCOMPARE(outline(late), QStringList({ "row2Hero", "gap12", "row2Even", "gap12", "subBlock" }));
        titles.clear();
        for (const PhaseBlock &sub : all(late, "subBlock"))
            titles << sub.text("title");
        QCOMPARE(titles,
            QStringList(
                { "LATE FRONTLINE ABSORPTION", "LATE-GAME CC APPLIED", "OBJECTIVE PRESSURE", "BUYBACK READINESS" }));
        QCOMPARE(only(late, "kdaCard").text("title"), QStringLiteral("FIGHT IMPACT"));
        QCOMPARE(only(late, "offlane.cc").text("noneText"), QStringLiteral("No CC applied in this phase"));
        const PhaseBlock dealtNothing = only(late, "offlane.damageTaken");
        QCOMPARE(dealtNothing.text("taken"), QStringLiteral("9,000"));
        // A recorded output of 0 is still shown as a figure; only the ratio is dropped, since
        // there is nothing to divide by. An absent record hides the dealt line as well, which the
        // damageTaken table covers.
        QVERIFY(dealtNothing.prop("showDealt").toBool());
        QCOMPARE(dealtNothing.text("dealt"), QStringLiteral("0"));
        QVERIFY(!dealtNothing.prop("showSoak").toBool());
        QCOMPARE(chips(only(late, "chipRow")), QStringList({ "TOWER DAMAGE 3,001 good", "LAST HITS 40 flat" }));
        const PhaseBlock timeline = only(late, "buybackTimeline");
        // The axis starts at 1800 seconds, the thirtieth minute where this phase begins, and ends
        // at the match duration of 2580 from the document.
        QCOMPARE(timeline.prop("startSeconds").toLongLong(), 1800);
        QCOMPARE(timeline.prop("endSeconds").toLongLong(), 2580);
        QCOMPARE(timeline.prop("deaths").toList().size(), 3);
        // Counts the logs with used_buyback set, which is one of the three. Having had a buyback
        // available does not count as using it.
        QCOMPARE(only(late, "buybackLegend").text("used"), QStringLiteral("1"));
    }

    // The whole text is compared without regard to case: "Won" and "won" both give the "up" tone.
    // "won hard" shows that a mere prefix is not enough; it is still displayed in capitals, but
    // with the neutral tone and edge. An empty text and an absent one both become a dash.
    void laneResultVerdict_data()
    {
        QTest::addColumn<std::optional<QString>>("laneResult");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("edge");

        QTest::addRow("Won") << std::optional<QString>("Won") << "WON"
                             << "up"
                             << "good";
        QTest::addRow("won") << std::optional<QString>("won") << "WON"
                             << "up"
                             << "good";
        QTest::addRow("lost") << std::optional<QString>("lost") << "LOST"
                              << "down"
                              << "bad";
        QTest::addRow("LOST") << std::optional<QString>("LOST") << "LOST"
                              << "down"
                              << "bad";
        QTest::addRow("Draw") << std::optional<QString>("Draw") << "DRAW"
                              << "flat"
                              << "outline";
        QTest::addRow("won hard") << std::optional<QString>("won hard") << "WON HARD"
                                  << "flat"
                                  << "outline";
        QTest::addRow("empty") << std::optional<QString>("") << QString::fromUtf8("—") << "flat"
                               << "outline";
        QTest::addRow("absent") << std::optional<QString>() << QString::fromUtf8("—") << "flat"
                                << "outline";
    }

    // The laning builder is called directly, so the optional reaches it as written in the table
    // and an absent result stays distinct from an empty one up to that point.
    void laneResultVerdict()
    {
        QFETCH(std::optional<QString>, laneResult);
        QFETCH(QString, verdict);
        QFETCH(QString, tone);
        QFETCH(QString, edge);
        const PhaseBlock card = only(OfflanePhasesView::_laning(laningWithLaneResult(laneResult)), "verdictCard");
        QCOMPARE(card.text("verdict"), verdict);
        QCOMPARE(card.text("tone"), tone);
        QCOMPARE(card.text("edgeColor"), edge);
    }

    void laningWithoutRecords()
    {
        // Nothing but the lane result: no suppression box, zeros everywhere
        // else, and a level block that has no record to show.
        const PhasePanel panel = OfflanePhasesView::_laning(laningWithLaneResult(QStringLiteral("won")));
        QCOMPARE(outline(panel), QStringList({ "row2Hero", "gap12", "kdaCard" }));
        // Index 2 is the hero damage entry. The missing value appears as "0", whereas the missing
        // level below is shown as a dash.
        QCOMPARE(only(panel, "verdictCard").prop("stats").toList().value(2).toMap().value("value").toString(),
            QStringLiteral("0"));
        const PhaseBlock level = only(panel, "levelBlock");
        QCOMPARE(level.text("level"), QString::fromUtf8("—"));
        QCOMPARE(level.text("xp"), QStringLiteral("0 XP"));
        // Without a level record there is no progress text to show, so the flag must be off and
        // not merely the text empty.
        QVERIFY(!level.prop("showProgress").toBool());
        QCOMPARE(level.text("label"), QStringLiteral("LEVEL @ 10 MIN"));

        // One enemy figure is enough; the other compares against 0.
        OfflanePhaseStats onlyCs;
        // Only the enemy's last hits are set, and that alone makes the suppression box appear. The
        // net worth row then compares 2,500 with 0 and shows "+2,500".
        onlyCs.enemy_carry_cs_at_10 = 60;
        onlyCs.last_hits_at_10 = 40;
        onlyCs.networth_0_10 = 2500;
        const PhaseBlock box = only(OfflanePhasesView::_laning(onlyCs), "offlane.suppression");
        QCOMPARE(box.text("title"), QStringLiteral("CARRY SUPPRESSION @ 10 MIN"));
        QCOMPARE(box.text("caption"), QStringLiteral("YOUR LANE vs ENEMY SAFELANE"));
        const QVariantMap netWorth = mapAt(box, "rows", 1);
        QCOMPARE(netWorth.value("enemy").toString(), QStringLiteral("0"));
        QCOMPARE(netWorth.value("difference").toString(), QStringLiteral("+2,500"));
        // The mirrored case: enemy net worth alone also brings up the box, and the enemy side of
        // the last hits row falls back to "0".
        OfflanePhaseStats onlyNw;
        onlyNw.enemy_carry_nw_at_10 = 3100;
        QCOMPARE(
            mapAt(only(OfflanePhasesView::_laning(onlyNw), "offlane.suppression"), "rows", 0).value("enemy").toString(),
            QStringLiteral("0"));
    }

    // The left share is 100 * you / (you + enemy), and the right share is 100 minus the unrounded
    // left. Each is then rounded and kept within 1 to 99, so neither side of the bar vanishes. The
    // difference is computed separately and carries a plus sign when positive.
    void suppressionRow_data()
    {
        QTest::addColumn<qint64>("you");
        QTest::addColumn<qint64>("enemy");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("right");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<bool>("ahead");

        const qint64 min = std::numeric_limits<qint64>::min();
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::addRow("40 vs 60") << qint64(40) << qint64(60) << qint64(40) << qint64(60) << "-20" << false;
        // With both at 0 the divisor becomes 1, so the left share is 0, raised to 1, and the right
        // share is 100, lowered to 99. A tie counts as being ahead, and its difference is written
        // without a sign.
        QTest::addRow("0 vs 0") << qint64(0) << qint64(0) << qint64(1) << qint64(99) << "0" << true;
        QTest::addRow("0 vs 60") << qint64(0) << qint64(60) << qint64(1) << qint64(99) << "-60" << false;
        QTest::addRow("60 vs 0") << qint64(60) << qint64(0) << qint64(99) << qint64(1) << "+60" << true;
        // 1 of 200 is 0.5 percent, which rounds up to 1 by itself. The right share of 99.5 would
        // round to 100 and is held at 99.
        QTest::addRow("1 vs 199 rounds to 1") << qint64(1) << qint64(199) << qint64(1) << qint64(99) << "-198" << false;
        // 1 of 8 is 12.5 percent and the rest is 87.5, so both round up to 13 and 88. The weights
        // therefore add up to 101: they are proportions for the layout, and code using them must
        // not assume a sum of 100.
        QTest::addRow("half rounds away") << qint64(1) << qint64(7) << qint64(13) << qint64(88) << "-6" << false;
        QTest::addRow("4300 vs 3100") << qint64(4300) << qint64(3100) << qint64(58) << qint64(42) << "+1,200" << true;
        // A negative sum divides by 1, and the shares still keep their slivers.
        QTest::addRow("negative") << qint64(-5) << qint64(-10) << qint64(1) << qint64(99) << "+5" << true;
        // The true difference of the two ends does not fit in 64 bits, so it is held at the
        // nearest end instead of wrapping round to the opposite sign. The exact sum is -1, which
        // again makes the divisor 1 and pushes the left share down to its minimum.
        QTest::addRow("int64 ends") << min << max << qint64(1) << qint64(99) << "-9,223,372,036,854,775,808" << false;
        QTest::addRow("int64 ends reversed")
            << max << min << qint64(99) << qint64(1) << "+9,223,372,036,854,775,807" << true;
    }

    void suppressionRow()
    {
        QFETCH(qint64, you);
        QFETCH(qint64, enemy);
        QFETCH(qint64, left);
        QFETCH(qint64, right);
        QFETCH(QString, difference);
        QFETCH(bool, ahead);
        // The arguments are your last hits, your net worth, enemy last hits, enemy net worth.
        // Zeros in the last hits places leave row 1, net worth, as the one under test.
        const PhaseBlock box = OfflanePhasesView::_carrySuppression(0, you, 0, enemy);
        const QVariantMap row = mapAt(box, "rows", 1);
        QCOMPARE(row.value("label").toString(), QStringLiteral("NET WORTH"));
        QCOMPARE(row.value("leftWeight").toLongLong(), left);
        QCOMPARE(row.value("rightWeight").toLongLong(), right);
        QCOMPARE(row.value("difference").toString(), difference);
        QCOMPARE(row.value("ahead").toBool(), ahead);
        // Colour follows who leads: the leading side gets the strong fill with dark text, and the
        // trailing side gets the "raised" fill with primary text. The strong fill is "good" when
        // you lead and "bad" when the enemy does, and the difference takes the same colour.
        QCOMPARE(row.value("differenceColor").toString(), ahead ? QStringLiteral("good") : QStringLiteral("bad"));
        QCOMPARE(row.value("leftFill").toString(), ahead ? QStringLiteral("good") : QStringLiteral("raised"));
        QCOMPARE(row.value("rightFill").toString(), ahead ? QStringLiteral("raised") : QStringLiteral("bad"));
        QCOMPARE(row.value("leftTextColor").toString(),
            ahead ? QStringLiteral("deepBackground") : QStringLiteral("primary"));
        QCOMPARE(row.value("rightTextColor").toString(),
            ahead ? QStringLiteral("primary") : QStringLiteral("deepBackground"));
        // Last hits are written plainly, net worth grouped.
        const QVariantMap lastHits = mapAt(OfflanePhasesView::_carrySuppression(4300, 0, 3100, 0), "rows", 0);
        QCOMPARE(
            lastHits.value("you").toString() + u'/' + lastHits.value("enemy").toString(), QStringLiteral("4300/3100"));
        QCOMPARE(lastHits.value("difference").toString(), QStringLiteral("+1200"));
    }

    // Each weight is a share of the recorded total, not of stun plus slow, so the two need not add
    // up to 100. A total that is zero, negative, NaN or absent leads to the "none" text whatever
    // the stun and slow values are; an empty expected total marks those rows.
    void crowdControl_data()
    {
        QTest::addColumn<std::optional<CcDurationDealt>>("cc");
        QTest::addColumn<QString>("total");
        // "weight text fill" per segment.
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QStringList>("figures");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const auto cc = [](double stun, double slow, double total) {
            return std::optional<CcDurationDealt>(CcDurationDealt { stun, slow, total });
        };
        QTest::addRow("3.5 stun, 10 slow")
            << cc(3.5, 10, 13.5) << "13.5s total" << QStringList({ "26 3.5s STUN primary", "74 10s SLOW muted" })
            << QStringList({ "3.5s STUN DURATION", "10s SLOW DURATION" });
        // A part that is zero gets no segment, yet its figure stays below as "0s". Stun is written
        // with one decimal, so 2.25 becomes "2.3s", and slow with none.
        QTest::addRow("stun only") << cc(2.25, 0, 2.25) << "2.3s total" << QStringList({ "100 2.3s STUN primary" })
                                   << QStringList({ "2.3s STUN DURATION", "0s SLOW DURATION" });
        // A sliver of slow keeps a weight of 1; a share past the total is held at 100.
        QTest::addRow("sliver") << cc(20, 0.01, 10) << "10.0s total"
                                << QStringList({ "100 20.0s STUN primary", "1 0s SLOW muted" })
                                << QStringList({ "20.0s STUN DURATION", "0s SLOW DURATION" });
        QTest::addRow("total 0") << cc(3, 4, 0) << QString() << QStringList() << QStringList();
        QTest::addRow("negative total") << cc(3, 4, -1) << QString() << QStringList() << QStringList();
        QTest::addRow("no record") << std::optional<CcDurationDealt>() << QString() << QStringList() << QStringList();
        QTest::addRow("NaN total") << cc(3, 4, nan) << QString() << QStringList() << QStringList();
        // A stun that is not a number is treated as 0: no segment, and a figure of "0.0s". The
        // slow part is unaffected and fills the bar with 5 / 5 = 100 percent.
        QTest::addRow("NaN stun") << cc(nan, 5, 5) << "5.0s total" << QStringList({ "100 5s SLOW muted" })
                                  << QStringList({ "0.0s STUN DURATION", "5s SLOW DURATION" });
    }

    void crowdControl()
    {
        QFETCH(std::optional<CcDurationDealt>, cc);
        QFETCH(QString, total);
        QFETCH(QStringList, segments);
        QFETCH(QStringList, figures);
        const PhaseBlock block = OfflanePhasesView::_ccBlock(cc);
        QCOMPARE(block.kind, QStringLiteral("offlane.cc"));
        // For the "none" rows the segments and figures columns are only placeholders, so the test
        // ends before comparing them.
        if (total.isEmpty()) {
            QVERIFY(block.prop("none").toBool());
            QCOMPARE(block.text("noneText"), QStringLiteral("No CC applied in this phase"));
            return;
        }
        QVERIFY(!block.prop("none").toBool());
        QCOMPARE(block.text("total"), total);
        QStringList drawn;
        // Zipping weight, text and fill into one string also checks the number of segments, so an
        // unexpected empty segment would fail the comparison.
        for (const QVariant &s : block.prop("segments").toList())
            drawn << s.toMap().value("weight").toString() + u' ' + s.toMap().value("text").toString() + u' '
                    + s.toMap().value("fill").toString();
        QCOMPARE(drawn, segments);
        QStringList stats;
        for (const QVariant &f : block.prop("figures").toList())
            stats << f.toMap().value("value").toString() + u' ' + f.toMap().value("label").toString();
        QCOMPARE(stats, figures);
    }

    // Whether the damage taken is recorded and nonzero decides between figures and the "none"
    // text. The dealt line needs a recorded output of any value, and the soak ratio needs a
    // positive one: -3 is printed as it stands but never used as a divisor.
    void damageTaken_data()
    {
        QTest::addColumn<std::optional<qint64>>("taken");
        QTest::addColumn<std::optional<qint64>>("dealt");
        // The lines as drawn: empty for the "none" text.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        using Opt = std::optional<qint64>;
        QTest::addRow("12000 / 8000") << Opt(12000) << Opt(8000) << "12,000 DAMAGE TAKEN"
                                      << QString::fromUtf8("DEALT 8,000 · soaked 1.5× your output");
        QTest::addRow("dealt 0") << Opt(12000) << Opt(0) << "12,000 DAMAGE TAKEN"
                                 << "DEALT 0";
        QTest::addRow("dealt negative") << Opt(500) << Opt(-3) << "500 DAMAGE TAKEN"
                                        << "DEALT -3";
        QTest::addRow("dealt absent") << Opt(12000) << Opt() << "12,000 DAMAGE TAKEN" << QString();
        QTest::addRow("taken 0") << Opt(0) << Opt(8000) << QString() << QString();
        QTest::addRow("taken absent") << Opt() << Opt(8000) << QString() << QString();
        // A negative amount is not the same as no damage, so it is drawn. The main figure has
        // grouped digits while the ratio does not, and -2^63 divided by 1 is exact as a double, so
        // every digit can be compared.
        QTest::addRow("int64 ends") << Opt(std::numeric_limits<qint64>::min()) << Opt(1)
                                    << "-9,223,372,036,854,775,808 DAMAGE TAKEN"
                                    << QString::fromUtf8("DEALT 1 · soaked -9223372036854775808.0× your output");
    }

    void damageTaken()
    {
        QFETCH(std::optional<qint64>, taken);
        QFETCH(std::optional<qint64>, dealt);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const PhaseBlock block = OfflanePhasesView::_damageTaken(taken, dealt);
        if (first.isEmpty()) {
            QVERIFY(block.prop("none").toBool());
            QCOMPARE(block.text("noneText"), QStringLiteral("No damage taken recorded"));
            return;
        }
        QCOMPARE(block.text("taken") + u' ' + block.text("takenLabel"), first);
        // The dealt flag is checked on its own before the line is put together, so a failure shows
        // whether the visibility or the text is wrong.
        QCOMPARE(block.prop("showDealt").toBool(), !second.isEmpty());
        // Only the parts whose flags are on are joined, the way the line is drawn. A soak text
        // shown without a dealt figure would leave a leading space and fail the comparison.
        QString line;
        if (block.prop("showDealt").toBool())
            line = block.text("dealtLabel") + u' ' + block.text("dealt");
        if (block.prop("showSoak").toBool())
            line += u' ' + block.text("soak");
        QCOMPARE(line, second);
    }

    // The tower limits are exclusive: 500 in the mid game and 3000 late stay "flat", and one more
    // turns "good". At 0 the late chip is "muted", but the mid chip stays "flat". Last hits are
    // "flat" above 0 and "muted" otherwise, and are written without grouping, as 1200 shows. Net
    // worth is left unset, hence its "muted" 0.
    void chipVariants_data()
    {
        QTest::addColumn<bool>("late");
        QTest::addColumn<qint64>("tower");
        QTest::addColumn<qint64>("lastHits");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("mid 500") << false << qint64(500) << qint64(0)
                                 << QStringList({ "LAST HITS 0 muted", "NET WORTH 0 muted", "TOWER DAMAGE 500 flat" });
        QTest::addRow("mid 501") << false << qint64(501) << qint64(1)
                                 << QStringList({ "LAST HITS 1 flat", "NET WORTH 0 muted", "TOWER DAMAGE 501 good" });
        QTest::addRow("mid 0") << false << qint64(0) << qint64(-4)
                               << QStringList({ "LAST HITS -4 muted", "NET WORTH 0 muted", "TOWER DAMAGE 0 flat" });
        QTest::addRow("late 3000") << true << qint64(3000) << qint64(0)
                                   << QStringList({ "TOWER DAMAGE 3,000 flat", "LAST HITS 0 muted" });
        QTest::addRow("late 3001") << true << qint64(3001) << qint64(1200)
                                   << QStringList({ "TOWER DAMAGE 3,001 good", "LAST HITS 1200 flat" });
        QTest::addRow("late 1") << true << qint64(1) << qint64(1)
                                << QStringList({ "TOWER DAMAGE 1 flat", "LAST HITS 1 flat" });
        QTest::addRow("late 0") << true << qint64(0) << qint64(0)
                                << QStringList({ "TOWER DAMAGE 0 muted", "LAST HITS 0 muted" });
    }

    void chipVariants()
    {
        QFETCH(bool, late);
        QFETCH(qint64, tower);
        QFETCH(qint64, lastHits);
        QFETCH(QStringList, expected);
        // The conditional expressions below select the field to write to, so only the phase under
        // test receives values and the other keeps its defaults.
        OfflanePhaseStats stats;
        (late ? stats.tower_damage_30_plus : stats.tower_damage_10_30) = tower;
        (late ? stats.last_hits_30_plus : stats.last_hits_10_30) = lastHits;
        // The duration matters only for the buyback axis. No buyback record is set here, so 2580
        // has no effect on the chips.
        const PhasePanel panel = late ? OfflanePhasesView::_late(stats, 2580) : OfflanePhasesView::_mid(stats);
        QCOMPARE(chips(only(panel, "chipRow")), expected);
    }

    // An end of -1 means that no timeline is expected, and a death count of -1 means that there is
    // no buyback record at all. Any positive duration is used unchanged, even 1, which lies before
    // the axis start of 1800. Zero or a negative duration falls back to 3600.
    void buybackAxisEnd_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("deaths");
        QTest::addColumn<qint64>("end");

        QTest::addRow("2580") << qint64(2580) << 1 << qint64(2580);
        QTest::addRow("1") << qint64(1) << 1 << qint64(1);
        QTest::addRow("0") << qint64(0) << 2 << qint64(3600);
        QTest::addRow("negative") << qint64(-60) << 1 << qint64(3600);
        QTest::addRow("no deaths") << qint64(2580) << 0 << qint64(-1);
        QTest::addRow("no record") << qint64(2580) << -1 << qint64(-1);
    }

    void buybackAxisEnd()
    {
        QFETCH(qint64, duration);
        QFETCH(int, deaths);
        QFETCH(qint64, end);
        OfflanePhaseStats stats;
        if (deaths >= 0) {
            // The record has to be created before the loop, because reaching through an empty
            // optional is undefined. With 0 deaths it stays present but empty, which must look the
            // same as having no record.
            stats.buyback_readiness = BuybackReadiness {};
            for (int i = 0; i < deaths; ++i)
                stats.buyback_readiness->death_logs.push_back(DeathLog { 1860, true, false, std::nullopt });
        }
        const PhasePanel panel = OfflanePhasesView::_late(stats, duration);
        const QList<PhaseBlock> timelines = all(panel, "buybackTimeline");
        if (end < 0) {
            QVERIFY(timelines.isEmpty());
            // The gap before the buyback block must go with it, or the panel would end in blank
            // space. The outline therefore stops at row2Even.
            QCOMPARE(outline(panel), QStringList({ "row2Hero", "gap12", "row2Even" }));
            return;
        }
        QCOMPARE(timelines.size(), 1);
        QCOMPARE(timelines[0].prop("startSeconds").toLongLong(), 1800);
        QCOMPARE(timelines[0].prop("endSeconds").toLongLong(), end);
        QCOMPARE(timelines[0].prop("deaths").toList().size(), deaths);
        QCOMPARE(outline(panel).last(), QStringLiteral("subBlock"));
    }

    void phaseOfAnotherRoleIsEmpty()
    {
        PGADetailsModel doc = document(kOfflaneMatch);
        // Puts another role's statistics into the mid phase only. The builder must notice that the
        // stored type is not the offlane one and give an empty panel, leaving the phases on either
        // side as they were.
        doc.phase_wise_stats.mid_game.stats = PhaseStats(CarryPhaseStats {});
        const PhaseViewSpec view = OfflanePhasesView::build(doc);
        // There are three panels even when one has no content, so positions stay fixed and the
        // empty one keeps its kicker and its place between the others.
        QCOMPARE(view.panels.size(), 3);
        QVERIFY(!view.panels[0].empty);
        QVERIFY(view.panels[1].empty);
        QCOMPARE(view.panels[1].kicker, QString::fromUtf8("PHASE 2 · 10–30 MIN"));
        QCOMPARE(view.panels[1].emptyLine, QString::fromUtf8("Mid game · Match ended before this phase"));
        QVERIFY(view.panels[1].children.isEmpty());
        QVERIFY(!view.panels[2].empty);

        // A document without any phases takes the same route: each panel is replaced by its own
        // line and none is left out.
        const PhaseViewSpec none
            = OfflanePhasesView::build(document(R"({"hero_specific_info": {"position": "offlane"}})"));
        QStringList lines;
        for (const PhasePanel &panel : none.panels)
            lines << panel.emptyLine;
        QCOMPARE(lines,
            QStringList({ QString::fromUtf8("Laning · Match ended before this phase"),
                QString::fromUtf8("Mid game · Match ended before this phase"),
                QString::fromUtf8("Late game · Match ended before this phase") }));
    }

    // The values are set on the struct directly because standard JSON has no way of writing NaN or
    // infinity. Converting an out-of-range or NaN double to an integer is undefined in C++, so the
    // builder must limit such values before it converts them.
    void hostileNumbers()
    {
        // The extremes a hostile document can carry reach every block
        // without an undefined conversion, and each panel still builds.
        const qint64 min = std::numeric_limits<qint64>::min();
        const qint64 max = std::numeric_limits<qint64>::max();
        const double inf = std::numeric_limits<double>::infinity();
        OfflanePhaseStats stats;
        stats.lane_result = QString(1 << 20, u'w');
        stats.last_hits_at_10 = min;
        stats.networth_0_10 = max;
        stats.enemy_carry_cs_at_10 = max;
        stats.enemy_carry_nw_at_10 = min;
        // The first half of the progress text is beyond the range of a double and negative as
        // well. The ring is expected to fall back to 0 percent.
        stats.level_at_10 = LevelAtTen { min, min, QStringLiteral("-1e999/1") };
        stats.kill_participation = 1e300;
        stats.teamfight_participation_mid_game = std::numeric_limits<double>::quiet_NaN();
        stats.cc_duration_dealt_mid_game = CcDurationDealt { 1e300, -inf, inf };
        stats.cc_duration_dealt_late_game = CcDurationDealt { 1e300, 1e300, 1e300 };
        stats.damage_taken_10_30 = min;
        stats.hero_damage_10_30 = max;
        stats.tower_damage_10_30 = min;
        stats.tower_damage_30_plus = max;

        const PhasePanel laning = OfflanePhasesView::_laning(stats);
        // A megabyte lane result reaches the card cut short, never whole.
        const QString verdict = only(laning, "verdictCard").text("verdict");
        QVERIFY2(verdict.size() < 100 && verdict.endsWith(u'\u2026'), qPrintable(QString::number(verdict.size())));
        const PhaseBlock box = only(laning, "offlane.suppression");
        // The lowest value minus the highest is held at the 64-bit minimum. Net worth is set the
        // other way round, so the next row reaches the maximum.
        QCOMPARE(mapAt(box, "rows", 0).value("difference").toString(), QStringLiteral("-9223372036854775808"));
        QCOMPARE(mapAt(box, "rows", 1).value("difference").toString(), QStringLiteral("+9,223,372,036,854,775,807"));
        QCOMPARE(only(laning, "levelBlock").prop("ringPercent").toDouble(), 0.0);

        const PhasePanel mid = OfflanePhasesView::_mid(stats);
        QCOMPARE(only(mid, "kpCard").prop("ring").toMap().value("text").toString(), QStringLiteral("100%"));
        // An infinite total counts as none at all.
        QVERIFY(only(mid, "offlane.cc").prop("none").toBool());
        // As doubles both ends have the magnitude 2^63, so the ratio is exactly -1.0.
        QCOMPARE(only(mid, "offlane.damageTaken").text("soak"), QString::fromUtf8("· soaked -1.0× your output"));

        const PhaseBlock lateCc = only(OfflanePhasesView::_late(stats, max), "offlane.cc");
        // Stun and slow each equal the total of 1e300, so each share is 100 percent. Dividing
        // before scaling or capping keeps such sizes usable.
        QCOMPARE(mapAt(lateCc, "segments", 0).value("weight").toLongLong(), 100);
        QCOMPARE(mapAt(lateCc, "segments", 1).value("weight").toLongLong(), 100);
    }
};

// The builder returns plain data and no window or item is created, so a core application without a
// GUI is enough. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestOfflanePhasesView)
#include "tst_offlane_phases_view.moc"
