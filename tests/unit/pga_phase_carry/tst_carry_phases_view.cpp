// The carry's three phase panels as view data: the sample carry match text by
// text, then each block's rules as tables (lane tone, signed differences, the
// net worth gap, the death situation, the buyback axis end and the post-Aegis
// emphasis), the skeleton's empty panels, and hostile figures (1e300, NaN,
// int64's ends) that must give texts without an undefined conversion.

#include "presentation/screens/pga_detail/phase_views/carry/carry_phases_view.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// An absent figure is expected to show this dash, while a recorded zero shows "0"; many table rows
// below exist to keep the two apart.
const QString kDash = QStringLiteral("\u2014");
// JSON has no literal for NaN, so this value goes straight into a formatter or a record field and
// never through a fixture text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// The lowest int64 has no positive counterpart, so a formatter that negates before grouping digits
// would overflow on it.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The three differences cover a gain, a loss and a gain that rounds to nothing: 0.3 is still
// expected as "+0" in the good colour, so here the sign follows the raw figure and not the rounded
// one.
const char *const kLaning = R"({"lane_result": "Won", "gold_diff": 1234, "networth_diff": -1234, "gpm_diff": 0.3,
    "lh_10": 48, "denies_10": 6, "networth_10": 4321, "deaths_10": 1})";
// Each series ends on the figure the strip must show: 9800 and 8300, so a gap of +1,500. One of
// the two death counts is 0, which checks that a zero segment stays visible as long as the other
// has deaths.
const char *const kMid = R"({"gpm_diff": -12.5, "building_damage_10_30": 3200, "deaths_10_30": 2,
    "team_kills_participation": 64.5,
    "farming_velocity": {"hero": {"gold": [800, 4000, 7000], "networth": [1000, 5200, 9800]},
                         "opponent": {"gold": [700, 3600, 6400], "networth": [900, 4800, 8300]}},
    "death_situation": {"deaths_in_teamfights": 0, "deaths_not_in_teamfights": 2}})";
// The post-Aegis totals hold a tie (5000 each), an opponent lead (3000 against 8000) and a team
// lead over zero (2500 against 0), one for each emphasis rule. Two death logs share the time 2400
// and must both survive.
const char *const kLate = R"({"teamfight_impact": 49.6, "hero_damage_dealt": 18250,
    "objective_focus": {"kills": 4, "roshan_killed": 1, "tower_damaged": 5400},
    "post_aegis_objective": {"team_got_aegis": true,
        "team_stats": {"total_hero_damage": 5000, "total_building_damage": 3000, "total_tower_damage": 2500},
        "opponent_stats": {"total_hero_damage": 5000, "total_building_damage": 8000, "total_tower_damage": 0}},
    "buyback_readiness": {"total_deaths": 3, "buyback_status": {"had_buyback": 2, "used_buyback": 1},
        "death_logs": [{"death_time": 1860, "had_buyback": true, "used_buyback": false},
                       {"death_time": 2400, "had_buyback": false, "used_buyback": false},
                       {"death_time": 2400, "had_buyback": true, "used_buyback": true}]}})";

// Parses a fixture and ends the whole run when the text is malformed, because a typo in a table
// would otherwise look like a view that handles odd data. The text must be null-terminated, which
// QByteArray::constData() provides.
Json json(const char *text)
{
    std::optional<Json> parsed = parseJson(std::string_view(text));
    // qFatal does not return, so the dereference below is reached only with a parsed value.
    if (!parsed)
        qFatal("fixture is not JSON: %s", text);
    return *parsed;
}

// Shortcut for tests that call one panel builder directly. The phase has to match that builder,
// since the record is read for the phase given here.
CarryPhaseStats stats(const char *text, pga::Phase phase)
{
    return CarryPhaseStats::fromJson(json(text), phase);
}

// Wraps the phases in a whole match document for tests that go through build(). The phases may be
// JSON null, which stands for a match with no phase-wise stats. The default duration of 2580 s is
// 43 minutes and comes back as the end of the buyback axis.
PGADetailsModel document(const QString &position, const Json &phases, qint64 duration = 2580)
{
    return PGADetailsModel::fromJson(Json {
        { "general_match_info", { { "match_id", 7712345671 }, { "duration_seconds", duration } } },
        { "hero_specific_info", { { "position", position.toStdString() } } },
        { "phase_wise_stats", phases },
    });
}

// The keys are the phase names of the document; a phase is left out of a match by leaving out its
// key, as the empty-panel table does.
Json samplePhases()
{
    return Json { { "0-10_min", json(kLaning) }, { "10-30_min", json(kMid) }, { "30+_min", json(kLate) } };
}

// The leaves of a panel in reading order, containers opened.
QList<PhaseBlock> leaves(const QList<PhaseBlock> &blocks)
{
    // Works depth first, so a container comes just before its own children and the result keeps
    // the order on screen.
    QList<PhaseBlock> out;
    for (const PhaseBlock &block : blocks) {
        // Spacing is dropped here so that lookups by kind don't depend on it; kinds() is the
        // helper that checks it.
        if (block.kind == u"gap")
            continue;
        // The container itself is kept as well as its children, so a test can find both "subBlock"
        // and the "buybackTimeline" inside it. A new container kind has to be added to this
        // condition, or only() and has() won't see what it holds.
        if (block.kind == u"row2Even" || block.kind == u"row2Hero" || block.kind == u"subBlock")
            out << block << leaves(block.children);
        else
            out << block;
    }
    return out;
}

// Looks at the top level alone and opens no container, so a comparison pins the order of the
// blocks and the gaps between them. A gap carries its height in the text: 12 gives "gap:12".
QStringList kinds(const PhasePanel &panel)
{
    QStringList out;
    for (const PhaseBlock &block : panel.children)
        out << (block.kind == u"gap" ? QStringLiteral("gap:") + block.text(QStringLiteral("height")) : block.kind);
    return out;
}

// Finds the single block of a kind at any depth that leaves() opens. Kinds are compared whole, so
// asking for "carry.sub" doesn't pick up "carry.subCol".
PhaseBlock only(const PhasePanel &panel, const QString &kind)
{
    QList<PhaseBlock> found;
    for (const PhaseBlock &block : leaves(panel.children))
        if (block.kind == kind)
            found << block;
    // Zero or several matches end the run, since the helper has to return a block and a guess
    // would let later checks pass on the wrong one. Where a block may rightly be absent, ask has()
    // first.
    if (found.size() != 1)
        qFatal("%lld blocks of kind %s", qint64(found.size()), qPrintable(kind));
    return found.first();
}

// The lookup for blocks that a rule may drop; unlike only() it accepts none or several.
bool has(const PhasePanel &panel, const QString &kind)
{
    for (const PhaseBlock &block : leaves(panel.children))
        if (block.kind == kind)
            return true;
    return false;
}

// "LABEL=figure/colour" of each diff of a headline card.
QStringList diffs(const PhaseBlock &verdict)
{
    QStringList out;
    // The diffs arrive as a list of maps, and joining three keys of each into one text lets a
    // whole card be compared at once, with label, figure and colour all in the failure message.
    for (const QVariant &entry : verdict.prop(QStringLiteral("diffs")).toList()) {
        const QVariantMap diff = entry.toMap();
        out << diff.value(QStringLiteral("label")).toString() + u'=' + diff.value(QStringLiteral("figure")).toString()
                + u'/' + diff.value(QStringLiteral("color")).toString();
    }
    return out;
}

// The grid's cells row by row, "LABEL=value", padding as "".
QStringList cells(const PhaseBlock &grid)
{
    QStringList out;
    for (const QVariant &row : grid.prop(QStringLiteral("rows")).toList())
        for (const QVariant &cell : row.toList()) {
            const QVariantMap map = cell.toMap();
            // Padding becomes an empty text instead of being skipped, so a filler cell the view
            // adds makes the list longer and the comparison fails.
            out << (map.value(QStringLiteral("filler")).toBool() ? QString()
                                                                 : map.value(QStringLiteral("label")).toString() + u'='
                        + map.value(QStringLiteral("value")).toString());
        }
    return out;
}

// Selects by key and not by position, so the order of the readouts isn't checked here.
QVariantMap readout(const PhaseBlock &strip, const QString &key)
{
    for (const QVariant &entry : strip.prop(QStringLiteral("readouts")).toList())
        if (entry.toMap().value(QStringLiteral("key")).toString() == key)
            return entry.toMap();
    // Being marked as not returning, qFatal also closes the path on which the function has no
    // value to give.
    qFatal("no readout %s", qPrintable(key));
}

// "team/colour/strong | opponent/colour/strong" of each post-Aegis row.
QStringList aegisRows(const PhaseBlock &block)
{
    QStringList out;
    for (const QVariant &entry : block.prop(QStringLiteral("rows")).toList()) {
        const QVariantMap row = entry.toMap();
        // Builds the three keys of one side from its base name: "team" reads "team", "teamColor"
        // and "teamStrong".
        const auto side = [&row](const char *name) {
            const QString key = QString::fromLatin1(name);
            // A strong flag that is absent reads as false and adds nothing, so 5000 with emphasis
            // gives "5,000/good/strong" and without it "5,000/body".
            return row.value(key).toString() + u'/' + row.value(key + QStringLiteral("Color")).toString()
                + (row.value(key + QStringLiteral("Strong")).toBool() ? QStringLiteral("/strong") : QString());
        };
        out << row.value(QStringLiteral("label")).toString() + u' ' + side("team") + QStringLiteral(" | ")
                + side("opponent");
    }
    return out;
}

} // namespace

// One test sends a full match through build() and checks all three panels; a second one checks
// which panels come out empty. The rest call _laning, _mid, _late or a formatter directly, so that
// a failure points at one rule. Qt Test pairs each test with the function of the same name ending
// in _data and runs it once per row, with QFETCH reading the columns by name and type, so both
// must agree. The tests share no state and may run alone or in any order.
class TestCarryPhasesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Figures appear here in the combinations a real record would have; the tables further down
    // vary one rule at a time. When a rule changes on purpose, expect to update both.
    void sampleMatchFillsAllThreePanels()
    {
        const PhaseViewSpec spec = CarryPhasesView::build(document(QStringLiteral("carry"), samplePhases()));
        QCOMPARE(spec.role, QStringLiteral("carry"));
        QCOMPARE(spec.panels.size(), 3);

        const PhasePanel &laning = spec.panels.at(0);
        QVERIFY(!laning.empty);
        QCOMPARE(laning.kicker, QStringLiteral("PHASE 1 \u00B7 0\u201310 MIN"));
        QCOMPARE(laning.title, QStringLiteral("Laning"));
        QCOMPARE(kinds(laning), (QStringList { "carry.verdict", "gap:12", "carry.sub" }));
        const PhaseBlock lane = only(laning, QStringLiteral("carry.verdict"));
        QCOMPARE(lane.text(QStringLiteral("label")), QStringLiteral("LANE RESULT"));
        QCOMPARE(lane.text(QStringLiteral("verdict")), QStringLiteral("WON"));
        QCOMPARE(lane.text(QStringLiteral("edgeColor")), QStringLiteral("good"));
        // The third diff is the case to watch: 0.3 rounds to 0 but keeps its plus sign and good
        // colour. The mid panel's GPM cell differs, where 0.4 is expected as a bare "0".
        QCOMPARE(diffs(lane), (QStringList { "GOLD DIFF=+1,234/good", "NW DIFF=-1,234/bad", "GPM DIFF=+0/good" }));
        const PhaseBlock farm = only(laning, QStringLiteral("carry.sub"));
        QCOMPARE(farm.text(QStringLiteral("title")), QStringLiteral("FARM"));
        QCOMPARE(farm.prop(QStringLiteral("columns")).toInt(), 4);
        QCOMPARE(farm.prop(QStringLiteral("transparentCells")).toBool(), false);
        // All four figures fit in one row of four columns, so no padding entry is expected.
        QCOMPARE(cells(farm),
            (QStringList { "LAST HITS @ 10=48", "DENIES @ 10=6", "NET WORTH @ 10=4,321", "DEATHS @ 10=1" }));

        const PhasePanel &mid = spec.panels.at(1);
        QCOMPARE(mid.title, QStringLiteral("Mid game"));
        QCOMPARE(kinds(mid), (QStringList { "carry.nwStrip", "gap:12", "row2Even", "gap:12", "carry.deathSituation" }));
        const PhaseBlock strip = only(mid, QStringLiteral("carry.nwStrip"));
        QCOMPARE(strip.text(QStringLiteral("title")), QStringLiteral("NET WORTH VELOCITY \u00B7 VS OPPONENT CARRY"));
        // The readout shows the last sample of the series, 9800 out of 1000, 5200 and 9800.
        const QVariantMap you = readout(strip, QStringLiteral("carry-nw-you"));
        QCOMPARE(you.value(QStringLiteral("value")).toString(), QStringLiteral("9,800"));
        QCOMPARE(you.value(QStringLiteral("sampleColor")).toString(), QStringLiteral("accent"));
        QCOMPARE(you.value(QStringLiteral("sampleDashed")).toBool(), false);
        QCOMPARE(you.value(QStringLiteral("leading")).toBool(), true);
        const QVariantMap opponent = readout(strip, QStringLiteral("carry-nw-opponent"));
        QCOMPARE(opponent.value(QStringLiteral("value")).toString(), QStringLiteral("8,300"));
        QCOMPARE(opponent.value(QStringLiteral("sampleColor")).toString(), QStringLiteral("muted"));
        QCOMPARE(opponent.value(QStringLiteral("sampleDashed")).toBool(), true);
        QCOMPARE(opponent.value(QStringLiteral("leading")).toBool(), false);
        // The gap is hero minus opponent, 9800 - 8300 = 1500. It has no curve of its own, hence no
        // line sample.
        const QVariantMap gap = readout(strip, QStringLiteral("carry-nw-gap"));
        QCOMPARE(gap.value(QStringLiteral("value")).toString(), QStringLiteral("+1,500"));
        QCOMPARE(gap.value(QStringLiteral("valueColor")).toString(), QStringLiteral("good"));
        QCOMPARE(gap.value(QStringLiteral("hasSample")).toBool(), false);
        // Gaps count as children, so the row sits at index 2, after the strip and the first gap.
        const PhaseBlock row = mid.children.at(2);
        QCOMPARE(row.children.size(), 2);
        QCOMPARE(row.children.at(0).kind, QStringLiteral("carry.subCol"));
        QCOMPARE(row.children.at(0).text(QStringLiteral("title")), QStringLiteral("FARM"));
        QCOMPARE(row.children.at(0).prop(QStringLiteral("transparentCells")).toBool(), true);
        // Halves round away from zero: -12.5 becomes -13 here and 64.5 becomes 65% in the next
        // column.
        QCOMPARE(cells(row.children.at(0)), (QStringList { "GPM DIFF=-13", "BUILDING DMG=3,200" }));
        QCOMPARE(row.children.at(1).text(QStringLiteral("title")), QStringLiteral("FIGHTS"));
        QCOMPARE(cells(row.children.at(1)), (QStringList { "DEATHS=2", "TEAM KILL %=65%" }));
        const QVariantList segments
            = only(mid, QStringLiteral("carry.deathSituation")).prop(QStringLiteral("segments")).toList();
        // Both segments are present although the first count is 0. The zero one keeps the quiet
        // hairline border, and the one with deaths turns bad in both value and border.
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("0"));
        QCOMPARE(segments.at(0).toMap().value(QStringLiteral("borderColor")).toString(), QStringLiteral("hairline"));
        QCOMPARE(segments.at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("CAUGHT OUT"));
        QCOMPARE(segments.at(1).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("2"));
        QCOMPARE(segments.at(1).toMap().value(QStringLiteral("valueColor")).toString(), QStringLiteral("bad"));
        QCOMPARE(segments.at(1).toMap().value(QStringLiteral("borderColor")).toString(), QStringLiteral("bad"));

        const PhasePanel &late = spec.panels.at(2);
        QCOMPARE(late.title, QStringLiteral("Late game"));
        QCOMPARE(kinds(late),
            (QStringList {
                "carry.verdict", "gap:12", "carry.sub", "gap:12", "subBlock", "gap:12", "carry.postAegis" }));
        const PhaseBlock impact = only(late, QStringLiteral("carry.verdict"));
        QCOMPARE(impact.text(QStringLiteral("verdict")), QStringLiteral("50"));
        QCOMPARE(impact.text(QStringLiteral("edgeColor")), QStringLiteral("outline"));
        // The card draws on several records: tower damage and kills come from the objective focus,
        // while the 3 deaths are total_deaths of the buyback record.
        QCOMPARE(diffs(impact),
            (QStringList { "HERO DMG=18,250/primary", "TOWER DMG=5,400/primary", "KILLS / DEATHS=4 / 3/primary" }));
        const PhaseBlock focus = only(late, QStringLiteral("carry.sub"));
        QCOMPARE(focus.text(QStringLiteral("title")), QStringLiteral("OBJECTIVE FOCUS"));
        QCOMPARE(cells(focus), (QStringList { "KILLS=4", "ROSHAN=1", "TOWER DMG=5,400" }));
        const PhaseBlock buyback = only(late, QStringLiteral("subBlock"));
        QCOMPARE(buyback.text(QStringLiteral("title")), QStringLiteral("BUYBACK READINESS"));
        QCOMPARE(buyback.children.at(0).kind, QStringLiteral("buybackTimeline"));
        // The axis starts at 1800 s, the 30 minutes at which this phase begins, and ends at the
        // match duration passed to document().
        QCOMPARE(buyback.children.at(0).prop(QStringLiteral("startSeconds")).toLongLong(), 1800);
        QCOMPARE(buyback.children.at(0).prop(QStringLiteral("endSeconds")).toLongLong(), 2580);
        // Two of the three logs have the same time, so a count of 3 shows that deaths are not
        // merged by time.
        QCOMPARE(buyback.children.at(0).prop(QStringLiteral("deaths")).toList().size(), 3);
        QCOMPARE(buyback.children.at(1).kind, QStringLiteral("buybackLegend"));
        const PhaseBlock aegis = only(late, QStringLiteral("carry.postAegis"));
        QCOMPARE(aegis.text(QStringLiteral("tagText")), QStringLiteral("TEAM GOT AEGIS"));
        QCOMPARE(aegis.text(QStringLiteral("tagColor")), QStringLiteral("good"));
        // With the Aegis on the team's side its leads are strong and good, and the 5000 to 5000
        // tie also goes to the team. The opponent's building lead is strong too, but in the
        // primary colour, since the Aegis wasn't theirs.
        QCOMPARE(aegisRows(aegis),
            (QStringList { "HERO DMG 5,000/good/strong | 5,000/body", "BUILDING DMG 3,000/body | 8,000/primary/strong",
                "TOWER DMG 2,500/good/strong | 0/body" }));
    }

    // A phase without the carry's data shows its empty panel; the others are
    // unaffected.
    void phasesWithoutCarryDataShowEmptyPanels_data()
    {
        // The last column holds one flag per panel in the order laning, mid, late.
        QTest::addColumn<QString>("position");
        QTest::addColumn<QByteArray>("phases");
        QTest::addColumn<QList<bool>>("empty");

        QTest::addRow("no phase-wise stats") << "carry" << QByteArray("null") << QList<bool> { true, true, true };
        // An object with the "Empty" key counts as no data, whatever its text says, and the two
        // phases beside it still fill.
        QTest::addRow("laning marked empty")
            << "carry"
            << QByteArray(R"({"0-10_min": {"Empty": "Match ended before this phase"}, "10-30_min": {"deaths_10_30": 1},
                             "30+_min": {"teamfight_impact": 3}})")
            << QList<bool> { true, false, false };
        QTest::addRow("late ended before its phase")
            << "carry" << QByteArray(R"({"0-10_min": {"lh_10": 3}, "10-30_min": {"deaths_10_30": 1}})")
            << QList<bool> { false, false, true };
        // The position decides here: the same lane_result and deaths_10_30 keys would fill a
        // carry's panels, but for "mid" all three stay empty.
        QTest::addRow("another role's records")
            << "mid" << QByteArray(R"({"0-10_min": {"lane_result": "won"}, "10-30_min": {"deaths_10_30": 1},
                                      "30+_min": {"kills_30_plus": 1}})")
            << QList<bool> { true, true, true };
    }

    void phasesWithoutCarryDataShowEmptyPanels()
    {
        QFETCH(QString, position);
        QFETCH(QByteArray, phases);
        QFETCH(QList<bool>, empty);
        const PhaseViewSpec spec = CarryPhasesView::build(document(position, json(phases.constData())));
        const QStringList titles { "Laning", "Mid game", "Late game" };
        QCOMPARE(spec.panels.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // An empty panel still has its title, and it has no children at all, so emptiness and
            // the child list must change together.
            QCOMPARE(spec.panels.at(i).empty, empty.at(i));
            QCOMPARE(spec.panels.at(i).title, titles.at(i));
            QCOMPARE(spec.panels.at(i).children.isEmpty(), empty.at(i));
        }
    }

    // The formatters run while the table is being built, so each row already holds a finished text
    // and the test body only compares. A crash in a formatter therefore shows up in this function.
    void formatters_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");

        // Typed empty optionals stand for a figure that isn't recorded, which is different from
        // any number, NaN included.
        const std::optional<qint64> noInt;
        const std::optional<double> noReal;
        QTest::addRow("int absent") << CarryPhasesView::_fmtInt(noInt) << kDash;
        QTest::addRow("int 999") << CarryPhasesView::_fmtInt(999) << "999";
        QTest::addRow("int -1000") << CarryPhasesView::_fmtInt(-1000) << "-1,000";
        QTest::addRow("int min") << CarryPhasesView::_fmtInt(kMin) << "-9,223,372,036,854,775,808";
        QTest::addRow("num absent") << CarryPhasesView::_fmtNum(noReal) << kDash;
        // _fmtNum cuts the fraction off, so 1234.9 gives 1,234; _fmtSignedRound below rounds
        // instead. Swapping one for the other changes figures by one.
        QTest::addRow("num 1234.9") << CarryPhasesView::_fmtNum(std::optional<double>(1234.9)) << "1,234";
        QTest::addRow("num -1234") << CarryPhasesView::_fmtNum(std::optional<double>(-1234)) << "-1,234";
        // Converting a double outside int64's range is undefined in C++, so the expected text is
        // the nearest end of the range, which needs a range check before the conversion.
        QTest::addRow("num 1e300") << CarryPhasesView::_fmtNum(std::optional<double>(1e300))
                                   << "9,223,372,036,854,775,807";
        QTest::addRow("num -1e300") << CarryPhasesView::_fmtNum(std::optional<double>(-1e300))
                                    << "-9,223,372,036,854,775,808";
        // NaN passes neither a lower nor an upper bound check by comparison, so it needs a case of
        // its own. It reads as 0 and not as the dash, which is kept for absent figures.
        QTest::addRow("num NaN") << CarryPhasesView::_fmtNum(std::optional<double>(kNaN)) << "0";
        QTest::addRow("signed absent") << CarryPhasesView::_fmtSignedRound(noReal) << kDash;
        // From here the sign belongs to the rounded figure and halves go away from zero: 0.4 gives
        // "0" with no plus, 0.5 gives "+1" and -0.5 gives "-1".
        QTest::addRow("signed 12.5") << CarryPhasesView::_fmtSignedRound(12.5) << "+13";
        QTest::addRow("signed 0.4") << CarryPhasesView::_fmtSignedRound(0.4) << "0";
        QTest::addRow("signed 0.5") << CarryPhasesView::_fmtSignedRound(0.5) << "+1";
        QTest::addRow("signed -0.5") << CarryPhasesView::_fmtSignedRound(-0.5) << "-1";
        QTest::addRow("signed 1500") << CarryPhasesView::_fmtSignedRound(1500) << "+1500";
        QTest::addRow("signed 2000.2") << CarryPhasesView::_fmtSignedRound(2000.2) << "+2000";
        QTest::addRow("signed NaN") << CarryPhasesView::_fmtSignedRound(kNaN) << "0";
        QTest::addRow("signed 1e300") << CarryPhasesView::_fmtSignedRound(1e300) << "+9223372036854775807";
        QTest::addRow("signed -1e300") << CarryPhasesView::_fmtSignedRound(-1e300) << "-9223372036854775808";
    }

    void formatters()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void laneResultAndDiffs_data()
    {
        QTest::addColumn<QByteArray>("phase");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QStringList>("diffs");

        // Joined by commas and split again at each use. That works because these texts contain no
        // comma; rows with grouped figures such as "+1,500" have to write out a list.
        const QString noDiffs = QStringLiteral("GOLD DIFF=\u2014/muted,NW DIFF=\u2014/muted,GPM DIFF=\u2014/muted");
        // Case doesn't matter for the tone, and the text is always expected in capitals.
        QTest::addRow("won in any case") << QByteArray(R"({"lane_result": "wON"})") << "WON"
                                         << "good" << noDiffs.split(u',');
        QTest::addRow("lost") << QByteArray(R"({"lane_result": "LOST"})") << "LOST"
                              << "bad" << noDiffs.split(u',');
        // A result that is neither won nor lost is still shown, in capitals, with the neutral
        // outline edge.
        QTest::addRow("other text") << QByteArray(R"({"lane_result": "Draw-ish"})") << "DRAW-ISH"
                                    << "outline" << noDiffs.split(u',');
        // An empty text is treated like an absent result and gives the dash, so the headline is
        // never blank.
        QTest::addRow("empty text") << QByteArray(R"({"lane_result": ""})") << kDash << "outline"
                                    << noDiffs.split(u',');
        // Zero and absent differ in colour as well as text: 0 is "0/body", while an absent
        // difference is the dash in muted.
        QTest::addRow("absent, diffs of each sign")
            << QByteArray(R"({"gold_diff": 0, "networth_diff": 1500, "gpm_diff": -12.5})") << kDash << "outline"
            << QStringList { "GOLD DIFF=0/body", "NW DIFF=+1,500/good", "GPM DIFF=-13/bad" };
        QTest::addRow("zero GPM") << QByteArray(R"({"lane_result": "won", "gpm_diff": 0})") << "WON"
                                  << "good"
                                  << QStringList { "GOLD DIFF=\u2014/muted", "NW DIFF=\u2014/muted",
                                         "GPM DIFF=0/body" };
        // Gold and net worth are integers and keep their grouping up to int64's ends. The GPM
        // difference is a real number, so 1e300 is held at the upper end and shown ungrouped.
        QTest::addRow("hostile figures") << QByteArray(
            R"({"gold_diff": -9223372036854775808, "networth_diff": 9223372036854775807,
                             "gpm_diff": 1e300})")
                                         << kDash << "outline"
                                         << QStringList { "GOLD DIFF=-9,223,372,036,854,775,808/bad",
                                                "NW DIFF=+9,223,372,036,854,775,807/good",
                                                "GPM DIFF=+9223372036854775807/good" };
    }

    void laneResultAndDiffs()
    {
        QFETCH(QByteArray, phase);
        QFETCH(QString, verdict);
        QFETCH(QString, edge);
        QFETCH(QStringList, diffs);
        const PhasePanel panel = CarryPhasesView::_laning(stats(phase.constData(), pga::Phase::Laning));
        const PhaseBlock lane = only(panel, QStringLiteral("carry.verdict"));
        QCOMPARE(lane.text(QStringLiteral("verdict")), verdict);
        QCOMPARE(lane.text(QStringLiteral("edgeColor")), edge);
        // The fetched list has the same name as the helper and hides it, so the call needs the
        // leading "::".
        QCOMPARE(::diffs(lane), diffs);
    }

    // A NaN difference and a megabyte lane result still give short texts.
    void laningGridAndHostileTexts()
    {
        CarryPhaseStats record = stats(R"({"networth_10": 4321, "deaths_10": 0})", pga::Phase::Laning);
        // Set on the parsed record because no JSON text can carry a NaN.
        record.gpm_diff_laning = kNaN;
        // 2^20 characters, over a million, stand for a result text no card could lay out.
        record.lane_result = QString(1 << 20, u'w');
        const PhasePanel panel = CarryPhasesView::_laning(record);
        const QString verdict = only(panel, QStringLiteral("carry.verdict")).text(QStringLiteral("verdict"));
        // The cut text may have at most 40 characters with the ellipsis counted, and it is in
        // capitals like any other result.
        QVERIFY(verdict.size() <= 40);
        QVERIFY(verdict.startsWith(QStringLiteral("WWW")));
        QVERIFY(verdict.endsWith(u'\u2026'));
        QCOMPARE(cells(only(panel, QStringLiteral("carry.sub"))),
            (QStringList { "LAST HITS @ 10=\u2014", "DENIES @ 10=\u2014", "NET WORTH @ 10=4,321", "DEATHS @ 10=0" }));
        // NaN fails both "greater than zero" and "less than zero", so it takes the look of a zero:
        // no sign, body colour.
        QCOMPARE(diffs(only(panel, QStringLiteral("carry.verdict"))).last(), QStringLiteral("GPM DIFF=0/body"));
    }

    void netWorthGap_data()
    {
        // The columns are the three readout texts and the colour of the gap; the first one is put
        // in as the farming_velocity of an otherwise empty phase.
        QTest::addColumn<QByteArray>("velocity");
        QTest::addColumn<QString>("you");
        QTest::addColumn<QString>("opponent");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<QString>("gapColor");

        QTest::addRow("no series") << QByteArray("null") << kDash << kDash << kDash << "primary";
        // The gap needs both sides. With an empty hero series the opponent's last figure, 4,800,
        // still shows, but no difference is made up from a hero figure of 0.
        QTest::addRow("empty hero series")
            << QByteArray(R"({"hero": {"networth": []}, "opponent": {"networth": [900, 4800]}})") << kDash << "4,800"
            << kDash << "primary";
        // Level net worth is a plain "0" in primary, the same colour as an unknown gap; only the
        // text tells them apart.
        QTest::addRow("level") << QByteArray(R"({"hero": {"networth": [7000]}, "opponent": {"networth": [7000]}})")
                               << "7,000"
                               << "7,000"
                               << "0"
                               << "primary";
        QTest::addRow("behind") << QByteArray(R"({"hero": {"networth": [750]}, "opponent": {"networth": [1000]}})")
                                << "750"
                                << "1,000"
                                << "-250"
                                << "bad";
        // 9223372036854775807 - (-5) doesn't fit in int64, and signed overflow is undefined, so
        // the gap must stop at the upper end. The next row is the mirror case at the lower end.
        QTest::addRow("past int64's end")
            << QByteArray(R"({"hero": {"networth": [9223372036854775807]}, "opponent": {"networth": [-5]}})")
            << "9,223,372,036,854,775,807"
            << "-5"
            << "+9,223,372,036,854,775,807"
            << "good";
        QTest::addRow("below int64's end")
            << QByteArray(R"({"hero": {"networth": [-9223372036854775808]}, "opponent": {"networth": [5]}})")
            << "-9,223,372,036,854,775,808"
            << "5"
            << "-9,223,372,036,854,775,808"
            << "bad";
    }

    void netWorthGap()
    {
        QFETCH(QByteArray, velocity);
        QFETCH(QString, you);
        QFETCH(QString, opponent);
        QFETCH(QString, gap);
        QFETCH(QString, gapColor);
        Json phase = Json::object();
        // The value is stored even when it is JSON null, so the "no series" row tests a key that
        // is present with a null value.
        phase["farming_velocity"] = json(velocity.constData());
        const PhasePanel panel = CarryPhasesView::_mid(CarryPhaseStats::fromJson(phase, pga::Phase::MidGame));
        const PhaseBlock strip = only(panel, QStringLiteral("carry.nwStrip"));
        QCOMPARE(readout(strip, QStringLiteral("carry-nw-you")).value(QStringLiteral("value")).toString(), you);
        QCOMPARE(
            readout(strip, QStringLiteral("carry-nw-opponent")).value(QStringLiteral("value")).toString(), opponent);
        const QVariantMap gapReadout = readout(strip, QStringLiteral("carry-nw-gap"));
        QCOMPARE(gapReadout.value(QStringLiteral("value")).toString(), gap);
        QCOMPARE(gapReadout.value(QStringLiteral("valueColor")).toString(), gapColor);
    }

    void midFiguresAndDeathSituation_data()
    {
        // An empty list in the last column means that the death situation block must not appear at
        // all.
        QTest::addColumn<QByteArray>("phase");
        QTest::addColumn<QStringList>("farm");
        QTest::addColumn<QStringList>("fights");
        QTest::addColumn<QStringList>("situation");

        QTest::addRow("absent") << QByteArray("{}") << QStringList { "GPM DIFF=\u2014", "BUILDING DMG=\u2014" }
                                << QStringList { "DEATHS=\u2014", "TEAM KILL %=\u2014" } << QStringList();
        // Two recorded zeros hide the block just as an absent record does. The row also shows 0.4
        // as a bare "0" and 64.4 rounding down to 64%.
        QTest::addRow("0.4 and no deaths") << QByteArray(R"({"gpm_diff": 0.4, "team_kills_participation": 64.4,
                             "death_situation": {"deaths_in_teamfights": 0, "deaths_not_in_teamfights": 0}})")
                                           << QStringList { "GPM DIFF=0", "BUILDING DMG=\u2014" }
                                           << QStringList { "DEATHS=\u2014", "TEAM KILL %=64%" } << QStringList();
        // One count is enough to show the block, and the other, not recorded, reads as 0 in its
        // segment.
        QTest::addRow("0.5 and fights only")
            << QByteArray(R"({"gpm_diff": 0.5, "death_situation": {"deaths_in_teamfights": 3}})")
            << QStringList { "GPM DIFF=+1", "BUILDING DMG=\u2014" }
            << QStringList { "DEATHS=\u2014", "TEAM KILL %=\u2014" } << QStringList { "3", "0" };
        QTest::addRow("2000.2 without grouping")
            << QByteArray(R"({"gpm_diff": 2000.2, "building_damage_10_30": 12345678})")
            << QStringList { "GPM DIFF=+2000", "BUILDING DMG=12,345,678" }
            << QStringList { "DEATHS=\u2014", "TEAM KILL %=\u2014" } << QStringList();
        // The two counts add up to one more than int64 can hold. A test for "any deaths" based on
        // a plain sum would overflow, possibly to a negative number, and hide the block.
        QTest::addRow("counts past int64's end") << QByteArray(R"({"team_kills_participation": 1e300,
                "death_situation": {"deaths_in_teamfights": 9223372036854775807, "deaths_not_in_teamfights": 1}})")
                                                 << QStringList { "GPM DIFF=\u2014", "BUILDING DMG=\u2014" }
                                                 << QStringList { "DEATHS=\u2014", "TEAM KILL %=9223372036854775807%" }
                                                 << QStringList { "9223372036854775807", "1" };
    }

    void midFiguresAndDeathSituation()
    {
        QFETCH(QByteArray, phase);
        QFETCH(QStringList, farm);
        QFETCH(QStringList, fights);
        QFETCH(QStringList, situation);
        const PhasePanel panel = CarryPhasesView::_mid(stats(phase.constData(), pga::Phase::MidGame));
        const PhaseBlock row = panel.children.at(2);
        QCOMPARE(row.kind, QStringLiteral("row2Even"));
        QCOMPARE(cells(row.children.at(0)), farm);
        QCOMPARE(cells(row.children.at(1)), fights);
        QCOMPARE(has(panel, QStringLiteral("carry.deathSituation")), !situation.isEmpty());
        // Strip, gap and row make 3; the death situation brings its own gap and makes 5. Without
        // the block its gap must go too, or the panel would end in blank space.
        QCOMPARE(panel.children.size(), situation.isEmpty() ? 3 : 5);
        // Leaving here is needed, as only() ends the run when the block isn't there.
        if (situation.isEmpty())
            return;
        QStringList counts;
        for (const QVariant &segment :
            only(panel, QStringLiteral("carry.deathSituation")).prop(QStringLiteral("segments")).toList())
            counts << segment.toMap().value(QStringLiteral("value")).toString();
        QCOMPARE(counts, situation);
    }

    void buybackAxisEnd_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QByteArray>("logs");
        QTest::addColumn<qint64>("end");

        // A known duration wins even over a death logged after it, at 3000 s.
        QTest::addRow("duration") << qint64(2580) << QByteArray(R"([{"death_time": 3000}])") << qint64(2580);
        // Without a duration the end is a minute past the last death, but at least a minute past
        // the start: a death at 1500 gives 1800 + 60 = 1860, so the axis never has zero or
        // negative length.
        QTest::addRow("no duration, early death")
            << qint64(0) << QByteArray(R"([{"death_time": 1500}])") << qint64(1860);
        QTest::addRow("no duration, late death")
            << qint64(0) << QByteArray(R"([{"death_time": 1900}, {"death_time": 2400}])") << qint64(2460);
        // The last entry of the list counts, 1900 + 60 = 1960, although 2900 comes before it.
        // Sorting the logs or taking the maximum would change this result.
        QTest::addRow("the last in log order, not the latest")
            << qint64(0) << QByteArray(R"([{"death_time": 2900}, {"death_time": 1900}])") << qint64(1960);
        // Adding 60 to int64's upper end would overflow, so the time is capped and the axis stops
        // at 2^30 seconds.
        QTest::addRow("past 2^30") << qint64(0) << QByteArray(R"([{"death_time": 9223372036854775807}])")
                                   << (qint64(1) << 30);
        // With neither a duration nor a death to go by, the axis ends at 3600 s.
        QTest::addRow("no logs") << qint64(0) << QByteArray("[]") << qint64(3600);
    }

    void buybackAxisEnd()
    {
        QFETCH(qint64, duration);
        QFETCH(QByteArray, logs);
        QFETCH(qint64, end);
        // total_deaths stays at 2 in every row, including the one without logs, so the row shows
        // that the timeline depends on the logs and not on the total.
        Json phase
            = Json { { "buyback_readiness", { { "total_deaths", 2 }, { "death_logs", json(logs.constData()) } } } };
        const CarryPhaseStats record = CarryPhaseStats::fromJson(phase, pga::Phase::LateGame);
        // The record is present in each row, even with an empty log list, so it can be
        // dereferenced without a check.
        QCOMPARE(CarryPhasesView::_buybackAxisEnd(duration, record.buyback_readiness->death_logs), end);
        const PhasePanel panel = CarryPhasesView::_late(record, duration);
        // Compares the fixture's text and not a parsed list, so a row without logs has to be
        // spelled exactly "[]".
        const bool shown = logs != "[]";
        QCOMPARE(has(panel, QStringLiteral("buybackTimeline")), shown);
        if (shown)
            QCOMPARE(
                only(panel, QStringLiteral("buybackTimeline")).prop(QStringLiteral("endSeconds")).toLongLong(), end);
    }

    // The headline card always shows; a missing objective focus or buyback
    // record reads as 0 and drops only its own sub-block.
    void lateWithoutFocusOrBuyback()
    {
        // A focus that holds "Empty" counts as not recorded. The verdict shows the dash, as the
        // impact itself is absent, while the tower damage and the kills and deaths taken from the
        // other records read 0.
        const PhasePanel panel = CarryPhasesView::_late(
            stats(R"({"objective_focus": {"Empty": "x"}, "hero_damage_dealt": 1234})", pga::Phase::LateGame), 0);
        QCOMPARE(kinds(panel), QStringList { "carry.verdict" });
        const PhaseBlock impact = only(panel, QStringLiteral("carry.verdict"));
        QCOMPARE(impact.text(QStringLiteral("verdict")), kDash);
        QCOMPARE(diffs(impact),
            (QStringList { "HERO DMG=1,234/primary", "TOWER DMG=0/primary", "KILLS / DEATHS=0 / 0/primary" }));

        // This focus is recorded but odd, so its sub-block stays: the text "four" reads as 0 and
        // the two huge figures stop at int64's ends. The impact of -2.5 rounds away from zero to
        // -3.
        const PhasePanel odd = CarryPhasesView::_late(
            stats(R"({"teamfight_impact": -2.5, "objective_focus": {"kills": "four", "roshan_killed": 1e300,
                      "tower_damaged": -1e300}})",
                pga::Phase::LateGame),
            0);
        QCOMPARE(only(odd, QStringLiteral("carry.verdict")).text(QStringLiteral("verdict")), QStringLiteral("-3"));
        QCOMPARE(cells(only(odd, QStringLiteral("carry.sub"))),
            (QStringList { "KILLS=0", "ROSHAN=9,223,372,036,854,775,807", "TOWER DMG=-9,223,372,036,854,775,808" }));
    }

    void postAegis_data()
    {
        // The tag column joins text and colour with a slash, and an empty tag means that the block
        // must be absent.
        QTest::addColumn<QByteArray>("aegis");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("rows");

        const QStringList zeros { "HERO DMG 0/body | 0/body", "BUILDING DMG 0/body | 0/body",
            "TOWER DMG 0/body | 0/body" };
        QTest::addRow("nothing") << QByteArray("{}") << QString() << QStringList();
        // Without a tag, hero damage of 0 on both sides means nothing happened, and the integer 0
        // and the real 0.0 must count alike.
        QTest::addRow("no tag, both hero damage 0")
            << QByteArray(R"({"team_stats": {"total_hero_damage": 0}, "opponent_stats": {"total_hero_damage": 0.0}})")
            << QString() << QStringList();
        // A recorded flag is enough to show the block, even when all totals read 0. A tie at 0
        // gets no emphasis, unlike the 5000 to 5000 tie of the sample match.
        QTest::addRow("opponent's aegis, no totals")
            << QByteArray(R"({"team_got_aegis": false})") << "OPPONENT GOT AEGIS/bad" << zeros;
        // Anything other than a JSON true counts as the opponent's Aegis, so the text "yes" isn't
        // taken for agreement.
        QTest::addRow("a tag that is not true")
            << QByteArray(R"({"team_got_aegis": "yes"})") << "OPPONENT GOT AEGIS/bad" << zeros;
        QTest::addRow("stats that are not maps")
            << QByteArray(R"({"team_got_aegis": true, "team_stats": [5000], "opponent_stats": 7})")
            << "TEAM GOT AEGIS/good" << zeros;
        // No flag here, but the damage shows the block and the tag falls to the opponent. Their
        // hero damage lead is strong in bad, the team's building lead is strong in primary, 5000.9
        // is cut to 5,000 and the text "lots" reads as 0.
        QTest::addRow("opponent ahead, opponent's aegis")
            << QByteArray(R"({"opponent_stats": {"total_hero_damage": 8000},
                             "team_stats": {"total_hero_damage": 3000, "total_building_damage": 5000.9,
                                            "total_tower_damage": "lots"}})")
            << "OPPONENT GOT AEGIS/bad"
            << QStringList { "HERO DMG 3,000/body | 8,000/bad/strong", "BUILDING DMG 5,000/primary/strong | 0/body",
                   "TOWER DMG 0/body | 0/body" };
        QTest::addRow("opponent ahead, team's aegis")
            << QByteArray(R"({"team_got_aegis": true, "team_stats": {"total_hero_damage": 3000},
                             "opponent_stats": {"total_hero_damage": 8000}})")
            << "TEAM GOT AEGIS/good"
            << QStringList { "HERO DMG 3,000/body | 8,000/primary/strong", "BUILDING DMG 0/body | 0/body",
                   "TOWER DMG 0/body | 0/body" };
        // A text is not a zero, so the block appears, yet the same text reads as 0 in the row.
        // Whether to show the block and which figure to print are two separate questions.
        QTest::addRow("only the opponent's damage, a text")
            << QByteArray(R"({"opponent_stats": {"total_hero_damage": "x"}})") << "OPPONENT GOT AEGIS/bad" << zeros;
    }

    void postAegis()
    {
        QFETCH(QByteArray, aegis);
        QFETCH(QString, tag);
        QFETCH(QStringList, rows);
        Json phase = Json { { "post_aegis_objective", json(aegis.constData()) } };
        const PhasePanel panel = CarryPhasesView::_late(CarryPhaseStats::fromJson(phase, pga::Phase::LateGame), 2580);
        QCOMPARE(has(panel, QStringLiteral("carry.postAegis")), !tag.isEmpty());
        if (tag.isEmpty()) {
            // The headline card alone is left, so the gap before the block has to disappear with
            // it.
            QCOMPARE(panel.children.size(), 1);
            return;
        }
        QCOMPARE(kinds(panel), (QStringList { "carry.verdict", "gap:12", "carry.postAegis" }));
        const PhaseBlock block = only(panel, QStringLiteral("carry.postAegis"));
        QCOMPARE(block.text(QStringLiteral("tagText")) + u'/' + block.text(QStringLiteral("tagColor")), tag);
        QCOMPARE(aegisRows(block), rows);
    }
};

// Starts a core application without a GUI, which is enough because the view is checked as plain
// data. The .moc include has to follow, since the Q_OBJECT class is defined in a source file and
// its generated code needs the full class.
QTEST_GUILESS_MAIN(TestCarryPhasesView)
#include "tst_carry_phases_view.moc"
