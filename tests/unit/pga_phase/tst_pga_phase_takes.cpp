// The debrief's phase takes over small documents: the headline and its
// fallback sentence, numbering and panel places by list position, the
// insight rows, and the proof card's strength and concern, whose fallback
// rules run in a fixed order per phase and read the role's own stats.

#include "presentation/screens/pga_detail/phase_takes/pga_debrief_phase_takes.h"
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

namespace {

// Builds the model through its real JSON reader, so the keys written in these tests have to be
// spelled as that reader expects them.
PGADetailsModel document(const QByteArray &text)
{
    return PGADetailsModel::fromJson(Json::parse(text.toStdString()));
}

// Takes pass through the same adapter that turns the AI analysis into a list, so the rules are
// tested on its output and not on takes put together by hand.
PgaV3PhaseTake takeOf(const PGADetailsModel &doc, const QString &id)
{
    for (const PgaV3PhaseTake &take : PgaV3DataAdapter::phaseAi(doc.ai_phase_analysis)) {
        if (take.id == id)
            return take;
    }
    // qFatal ends the process, so no return is needed after it. A row whose id is not in its own
    // JSON therefore stops the whole run rather than failing one case.
    qFatal("no take %s", qPrintable(id));
}

// Stands for an absent row. A row that exists but has a blank name or value still contains " = ",
// so the two cases cannot be confused.
const QString kNone = QStringLiteral("none");

QString shown(const std::optional<PgaPhaseProofRow> &row)
{
    return row ? row->label + QStringLiteral(" = ") + row->value : kNone;
}

} // namespace

class TestPgaPhaseTakes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A justification of nothing but whitespace counts as missing, and a sentence built from the
    // phase name and the score takes its place. The wording turns at a raw score of 7, and a phase
    // without a score is read as 0.
    void headline_data()
    {
        QTest::addColumn<QByteArray>("phase");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("headline");

        QTest::addRow("justification trimmed")
            << QByteArray(R"({"score": 3, "score_justification": "  You lost the lane early.\n "})") << "0_10_min"
            << "You lost the lane early.";
        QTest::addRow("blank justification, strong")
            << QByteArray(R"({"score": 7.5, "score_justification": " \t\n"})") << "0_10_min"
            << "Laning scored 7.5/10, your strongest stretch.";
        // One decimal shows 7.0, yet below 7 it is room to grow.
        QTest::addRow("6.99 rounds up but is not strong") << QByteArray(R"({"score": 6.99})") << "10_30_min"
                                                          << "Mid game scored 7.0/10, room to grow.";
        QTest::addRow("no score") << QByteArray("{}") << "30_plus_min"
                                  << "Late game scored 0.0/10, room to grow.";
        QTest::addRow("above the scale") << QByteArray(R"({"score": 11})") << "30_plus_min"
                                         << "Late game scored 11.0/10, your strongest stretch.";
    }

    void headline()
    {
        QFETCH(QByteArray, phase);
        QFETCH(QString, id);
        QFETCH(QString, headline);
        // The phase object is placed under the id being tested, so one table covers all three
        // phases without repeating the surrounding JSON.
        const PGADetailsModel doc = document("{\"ai_phase_analysis\": {\"" + id.toLatin1() + "\": " + phase + "}}");
        QCOMPARE(PgaPhaseTakeRules::headline(takeOf(doc, id)), headline);
    }

    void takesAreNumberedAndPlacedByPosition()
    {
        // No laning take: the mid game is 01, first, and not mirrored.
        const PGADetailsModel two = document(R"({"general_match_info": {"match_id": 77},
            "ai_phase_analysis": {"10_30_min": {"score": 4}, "30_plus_min": {"score": 8}}})");
        const auto takes = PgaPhaseTakeRules::takesOf(two);
        QCOMPARE(takes.size(), std::size_t(2));
        QCOMPARE(takes[0].kicker, QStringLiteral("01 \u00b7 10 \u2014 30 min"));
        QCOMPARE(takes[0].proofKicker, QStringLiteral("10 \u2014 30 min \u00b7 MID GAME"));
        QVERIFY(takes[0].isFirst && !takes[0].isLast && !takes[0].mirrored);
        QCOMPARE(takes[0].verdictLabel, QStringLiteral("FIX THIS"));
        // The id for the reveal joins the match id and the position counted from 0, while the
        // kicker counts from 1. The first take is therefore "01" in its text and 0 in its id.
        QCOMPARE(takes[0].revealId, QStringLiteral("debrief.items.77.0"));
        QCOMPARE(takes[1].kicker, QStringLiteral("02 \u00b7 30+ min"));
        // Mirroring follows the place in the list, not the phase: the late game is mirrored here
        // because it comes second, and it would not be if it stood alone.
        QVERIFY(!takes[1].isFirst && takes[1].isLast && takes[1].mirrored);
        QCOMPARE(takes[1].verdictLabel, QStringLiteral("KEEP DOING"));

        const PGADetailsModel one = document(R"({"ai_phase_analysis": {"0_10_min": {"score": 6}}})");
        const auto single = PgaPhaseTakeRules::takesOf(one);
        QCOMPARE(single.size(), std::size_t(1));
        QCOMPARE(single[0].kicker, QStringLiteral("01 \u00b7 0 \u2014 10 min"));
        // A single take is the first and the last at once, so code that draws the ends must not
        // treat the two as exclusive.
        QVERIFY(single[0].isFirst && single[0].isLast && !single[0].mirrored);
        QVERIFY(PgaPhaseTakeRules::takesOf(document("{}")).empty());
    }

    // The limit itself is still narrow. NaN is narrow too, as any comparison with it is false.
    void wideOnlyAboveAThousand()
    {
        QVERIFY(!PgaPhaseTakeRules::isWide(1000));
        QVERIFY(PgaPhaseTakeRules::isWide(1000.5));
        QVERIFY(!PgaPhaseTakeRules::isWide(std::numeric_limits<double>::quiet_NaN()));
    }

    // A side without entries gets a placeholder row only when the other side has something to say;
    // with both sides empty there are no rows at all. Good rows come before the fixes.
    void insightRows_data()
    {
        QTest::addColumn<QStringList>("didWell");
        QTest::addColumn<QStringList>("toFix");
        QTest::addColumn<QStringList>("rows");

        QTest::addRow("both empty") << QStringList() << QStringList() << QStringList();
        QTest::addRow("both") << QStringList { "Farmed the safe lane", "No deaths" } << QStringList { "Late blink" }
                              << QStringList { "good What worked: Farmed the safe lane", "good What worked: No deaths",
                                     "fix What to fix: Late blink" };
        QTest::addRow("nothing worked") << QStringList() << QStringList { "Late blink" }
                                        << QStringList { "good empty WHAT WORKED: Nothing standout here.",
                                               "fix What to fix: Late blink" };
        QTest::addRow("nothing to fix") << QStringList { "No deaths" } << QStringList()
                                        << QStringList { "good What worked: No deaths",
                                               "fix empty WHAT TO FIX: No clear concerns this phase." };
    }

    void insightRows()
    {
        QFETCH(QStringList, didWell);
        QFETCH(QStringList, toFix);
        QFETCH(QStringList, rows);
        QStringList got;
        for (const PgaPhaseInsightRow &row : PgaPhaseTakeRules::insightRows(didWell, toFix)) {
            // Flattens a row into one string, so a failure shows its side, empty flag, label and
            // text together. All four values go into one arg() call, which fills the places in a
            // single pass, so a percent sign in a text is not taken for another place.
            got << QStringLiteral("%1%2 %3: %4")
                       .arg(row.good ? "good" : "fix", row.empty ? " empty" : "", row.label, row.text);
        }
        QCOMPARE(got, rows);
    }

    // Each row gives a whole document and the two lines expected on the proof card. Most rows
    // leave the AI entry empty so that the fallback rules run, and change just one or two figures
    // to show which rule comes first.
    void strengthAndConcern_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("concern");

        // Position is a bare value and hero a list of members without braces. Hero must not be
        // empty, because a comma is always written in front of it; rows with nothing to say there
        // pass an unrelated GPM. The phase names are spelled differently in the two objects:
        // "0-10_min" in the stats but "0_10_min" in the AI analysis, and likewise for the other
        // phases.
        const auto doc = [](const char *position, const char *hero, const char *phases, const char *ai) {
            return QByteArray("{\"hero_specific_info\": {\"position\": \"") + position + "\", " + hero
                + "}, \"phase_wise_stats\": " + phases + ", \"ai_phase_analysis\": " + ai + "}";
        };
        // The AI's own choices win; names lose their underscores.
        QTest::addRow("AI key stat and concern") << doc("carry", R"("net_worth_difference_at_10": -900)", "{}",
            R"({"0_10_min": {"key_stat": {"name": "last_hits_at_10", "value": 62},
                                    "concern": {"name": "lane_deaths", "value": ""}}})")
                                                 << "0_10_min"
                                                 << "last hits at 10 = 62"
                                                 << "lane deaths = ";
        // Unlike a concern, a key stat without a name is kept: the card shows a blank label with
        // "8/10" and does not fall back to the GPM of 500.
        QTest::addRow("AI key stat without a name")
            << doc("carry", R"("GPM": 500)", "{}", R"({"10_30_min": {"key_stat": {"value": "8/10"}}})") << "10_30_min"
            << " = 8/10" << kNone;
        // A concern without a name is ignored: the fallback rules apply.
        QTest::addRow("AI concern without a name") << doc("carry", R"("net_worth_difference_at_10": -1200)", "{}",
            R"({"0_10_min": {"concern": {"name": "", "value": 5}}})")
                                                   << "0_10_min"
                                                   << "Last hits @ 10 = \u2014"
                                                   << "NW deficit @ 10 = -1200";
        QTest::addRow("laning: hero last hits")
            << doc("mid", R"("last_hits_at_10": 55)", "{}", R"({"0_10_min": {}})") << "0_10_min"
            << "Last hits @ 10 = 55" << kNone;
        // Zero last hits in the hero's stats count as no figure, so the search moves on to the
        // carry's own phase stats and finds 48.
        QTest::addRow("laning: a carry's lh_10")
            << doc("carry", R"("last_hits_at_10": 0)", R"({"0-10_min": {"lh_10": 48}})", R"({"0_10_min": {}})")
            << "0_10_min"
            << "Last hits @ 10 = 48" << kNone;
        // The same lh_10 is in the JSON, but the stats are read by role and a mid's have no such
        // field, so the dash is shown.
        QTest::addRow("laning: a mid has no lh_10") << doc("mid", R"("last_hits_at_10": 0)",
            R"({"0-10_min": {"lh_10": 48, "deaths_at_10": 0}})", R"({"0_10_min": {}})")
                                                    << "0_10_min"
                                                    << "Last hits @ 10 = \u2014" << kNone;
        // The deficit comes before the deaths; a difference of 0 does not.
        QTest::addRow("laning: net worth deficit first") << doc("carry", R"("net_worth_difference_at_10": -1200)",
            R"({"0-10_min": {"deaths_10": 2}})", R"({"0_10_min": {}})")
                                                         << "0_10_min"
                                                         << "Last hits @ 10 = \u2014"
                                                         << "NW deficit @ 10 = -1200";
        // Deaths are tested before the GPM gap, so the -20 is not reached. In the laning phase a
        // single death is already enough.
        QTest::addRow("laning: even net worth, deaths") << doc("carry", R"("net_worth_difference_at_10": 0)",
            R"({"0-10_min": {"deaths_10": 1, "gpm_diff": -20}})", R"({"0_10_min": {}})")
                                                        << "0_10_min"
                                                        << "Last hits @ 10 = \u2014"
                                                        << "Deaths = 1";
        // With no deaths the gap decides. It is rounded with halves going away from zero, so -12.5
        // reads -13 and not -12.
        QTest::addRow("laning: carry GPM deficit")
            << doc("carry", "\"GPM\": 1", R"({"0-10_min": {"deaths_10": 0, "gpm_diff": -12.5}})", R"({"0_10_min": {}})")
            << "0_10_min"
            << "Last hits @ 10 = \u2014"
            << "GPM deficit = -13";
        // This role's deaths are nested inside KDA_info, so the rule has to look there and not for
        // a deaths_10 beside it.
        QTest::addRow("laning: hard support deaths from its KDA") << doc("hard support", "\"GPM\": 1",
            R"({"0-10_min": {"KDA_info": {"kills": 0, "deaths": 3, "assists": 1}}})", R"({"0_10_min": {}})")
                                                                  << "0_10_min"
                                                                  << "Last hits @ 10 = \u2014"
                                                                  << "Deaths = 3";
        // One death in the mid game is no concern; two are.
        QTest::addRow("mid game: one death")
            << doc("offlane", R"("GPM": 612)", R"({"10-30_min": {"deaths_10_30": 1}})", R"({"10_30_min": {}})")
            << "10_30_min"
            << "GPM = 612" << kNone;
        QTest::addRow("mid game: two deaths")
            << doc("offlane", R"("GPM": 612)", R"({"10-30_min": {"deaths_10_30": 2}})", R"({"10_30_min": {}})")
            << "10_30_min"
            << "GPM = 612"
            << "Deaths = 2";
        // One death is below the mid game's limit, so the rules go on to the gap against the
        // opponent, and -45.5 reads -46.
        QTest::addRow("mid game: a mid's GPM gap") << doc("mid", R"("GPM": 612)",
            R"({"10-30_min": {"deaths_10_30": 1, "gpm_diff_vs_opponent": -45.5}})", R"({"10_30_min": {}})")
                                                   << "10_30_min"
                                                   << "GPM = 612"
                                                   << "GPM deficit = -46";
        // The share is stored as a fraction and shown as a percentage, 0.35 as 35%. The next two
        // rows show that 0.5 is no concern and that 0 is not one either. A missing GPM is shown as
        // 0, unlike missing last hits, which are shown as a dash.
        QTest::addRow("mid game: teamfight 0.35")
            << doc("soft_support", R"("teamfight_participation": 0.35)", "{}", R"({"10_30_min": {}})") << "10_30_min"
            << "GPM = 0"
            << "Teamfight % = 35%";
        QTest::addRow("mid game: teamfight 0.5")
            << doc("soft_support", R"("teamfight_participation": 0.5)", "{}", R"({"10_30_min": {}})") << "10_30_min"
            << "GPM = 0" << kNone;
        QTest::addRow("mid game: teamfight 0")
            << doc("soft_support", R"("teamfight_participation": 0)", "{}", R"({"10_30_min": {}})") << "10_30_min"
            << "GPM = 0" << kNone;
        // Late game: a carry's impact of 50 is fine, 49.6 is not (and reads 50).
        QTest::addRow("late game: impact 50") << doc("carry", R"("hero_damage": 18250)",
            R"({"30+_min": {"teamfight_impact": 50, "hero_damage_dealt": 1}})", R"({"30_plus_min": {}})")
                                              << "30_plus_min"
                                              << "Hero damage = 18.3k" << kNone;
        QTest::addRow("late game: impact 49.6") << doc("carry", R"("hero_damage": 950)",
            R"({"30+_min": {"teamfight_impact": 49.6, "hero_damage_dealt": 1}})", R"({"30_plus_min": {}})")
                                                << "30_plus_min"
                                                << "Hero damage = 950"
                                                << "Teamfight impact = 50";
        // Both rules would apply, and the deaths are tested first, so the impact of 10 is not
        // shown.
        QTest::addRow("late game: deaths before impact") << doc("carry", R"("hero_damage": 950)",
            R"({"30+_min": {"deaths_30_plus": 2, "teamfight_impact": 10, "hero_damage_dealt": 1}})",
            R"({"30_plus_min": {}})") << "30_plus_min"
                                                         << "Hero damage = 950"
                                                         << "Deaths = 2";
        // An empty phase has no deaths and no gap: only hero-wide rules.
        QTest::addRow("empty phase") << doc(
            "carry", R"("teamfight_participation": 0.2)", R"({"10-30_min": {"Empty": true}})", R"({"10_30_min": {}})")
                                     << "10_30_min"
                                     << "GPM = 0"
                                     << "Teamfight % = 20%";
    }

    // The document is passed along with the take because the fallbacks need the hero's position
    // and stats, which the take itself does not carry.
    void strengthAndConcern()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, strength);
        QFETCH(QString, concern);
        const PGADetailsModel doc = document(json);
        const PgaPhaseProofStats stats = PgaPhaseTakeRules::_strengthAndConcern(takeOf(doc, id), doc);
        QCOMPARE(shown(stats.strength), strength);
        QCOMPARE(shown(stats.concern), concern);
    }

    // The limit counts UTF-16 units and includes the ellipsis. With 30, the first 29 units end
    // inside "they", so the cut goes back to the end of "while" and gives 28 units. A long run
    // without spaces is cut hard instead, to 19 letters and the ellipsis.
    void shownTextIsCutNearTheLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");

        QTest::addRow("short") << "Lane won." << 20 << "Lane won.";
        QTest::addRow("at the limit") << "12345" << 5 << "12345";
        QTest::addRow("after a word") << "You farmed the jungle while they fought" << 30
                                      << "You farmed the jungle while\u2026";
        QTest::addRow("no word end near") << QString(50, u'x') << 20 << QString(19, u'x') + u'\u2026';
        // A character beyond the basic plane is kept whole or left out.
        QTest::addRow("surrogate pair") << QString(18, u'a') + QStringLiteral("\U0001F525\U0001F525") << 20
                                        << QString(18, u'a') + u'\u2026';
    }

    void shownTextIsCutNearTheLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(PgaPhaseTakeRules::shownText(text, limit), shown);
    }

    void hostileTextsAreShownCut()
    {
        const QString huge(1 << 20, u'w');
        auto doc = std::make_shared<PGADetailsModel>();
        AiPhase laning;
        laning.score_justification = huge;
        laning.score_logic = huge;
        // Copies of a QString share their data, so the 5000 entries cost little more than one text
        // of about a million characters, as long as nothing modifies them.
        laning.did_well = std::vector<QString>(5000, huge);
        laning.key_stat = AiKeyStat { QString(), huge, huge };
        doc->ai_phase_analysis.laning = laning;
        const auto takes = PgaPhaseTakeRules::takesOf(*doc);
        QCOMPARE(takes.size(), std::size_t(1));
        const PgaPhaseTakeView &take = takes.front();
        // The sizes match the limits exactly because the text has no spaces: there is no earlier
        // word end to go back to.
        QCOMPARE(take.headline.size(), PgaPhaseTakeRules::kSentenceLimit);
        QCOMPARE(take.scoreLogic.size(), PgaPhaseTakeRules::kNoteLimit);
        QCOMPARE(take.didWell.size(), PgaPhaseTakeRules::kInsightLimit);
        QCOMPARE(take.didWell.first().size(), PgaPhaseTakeRules::kSentenceLimit);
        // QVERIFY leaves the test when the strength is missing, so the optional is not
        // dereferenced empty in the lines below.
        QVERIFY(take.proof.strength);
        QCOMPARE(take.proof.strength->label.size(), PgaPhaseTakeRules::kStatNameLimit);
        QCOMPARE(take.proof.strength->value.size(), PgaPhaseTakeRules::kStatValueLimit);
    }

    void rebuildsOnlyForAnotherDocument()
    {
        auto doc = std::make_shared<PGADetailsModel>(document(R"({"ai_phase_analysis": {
            "0_10_min": {"score": 7.2, "did_well": ["Stacked twice"], "score_logic": "  Lane share.  "}}})"));
        PgaDebriefPhaseTakes takes;
        QSignalSpy changed(&takes, &PgaDebriefPhaseTakes::takesChanged);
        takes.setDocument(PgaV3Document { doc });
        // Passing the same document again must not signal, or everything bound to the takes would
        // be built anew for nothing.
        takes.setDocument(PgaV3Document { doc });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(takes.count(), 1);
        const QVariantMap entry = takes.takes().first().toMap();
        QCOMPARE(entry.value("verdictLabel").toString(), QStringLiteral("KEEP DOING"));
        QCOMPARE(entry.value("scoreLogic").toString(), QStringLiteral("Lane share."));
        // One row is the entry in did_well and the other is the placeholder for the empty fix
        // side.
        QCOMPARE(entry.value("insights").toList().size(), 2);
        // An absent concern reaches QML as a null value, whereas the strength is still a map whose
        // value is a dash, because this document has no last hits.
        QVERIFY(entry.value("concern").isNull());
        QCOMPARE(entry.value("strength").toMap().value("value").toString(), QStringLiteral("\u2014"));
        // An equal copy is another document: read again, same takes, no signal.
        takes.setDocument(PgaV3Document { std::make_shared<PGADetailsModel>(*doc) });
        QCOMPARE(changed.size(), 1);
        // An empty document clears the list, and since the takes really change this time, the
        // second signal is sent.
        takes.setDocument(PgaV3Document {});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(takes.count(), 0);
    }
};

QTEST_MAIN(TestPgaPhaseTakes)
#include "tst_pga_phase_takes.moc"
