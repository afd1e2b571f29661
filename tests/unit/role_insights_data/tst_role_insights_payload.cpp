/*
 * Checks how RoleInsightsPayload turns loosely typed JSON into RoleInsightsData: defaults, number
 * conversion, stat validity, ordering, coaching and totals. Small helpers build a document around
 * one fragment and flatten the parsed stats back into short strings, so an expectation is one line
 * of text. Most cases go straight to parse() with two JSON values, while the later ones go through
 * RoleInsightsInputs and parseInputs(), which yields a null pointer when there is nothing
 * readable. The last case runs the sample files on disk through the same path and also checks the
 * goal run that belongs to them. The cases share no state, so they can run in any order or alone.
 */
#include "data/models/mini_goals/mini_goals_models.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"
#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"
#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"

#include <QFile>
#include <QTest>

#include <set>

using namespace quorvalis;

namespace {

// Json::parse throws on malformed text, so a typo in a literal ends the test with an exception
// instead of looking like a parser result.
Json json(const char *text)
{
    return Json::parse(text);
}

// Insights default to an empty object, which yields no coaching, so cases about the profile need
// to pass only one literal.
RoleInsightsData parse(const char *profile, const char *insights = "{}")
{
    return RoleInsightsPayload::parse(json(profile), json(insights));
}

// One stat as "key" for a placeholder, "key=verdict/n/score/good/bad" for a
// valid one.
QString describe(const RiStat &stat)
{
    // A placeholder prints as its bare key, so an expected "net_worth" also proves that the stat
    // has no data, not merely that the key exists.
    if (!stat.hasData)
        return stat.key;
    // Indexed by the enum's integer value, so the order here must match the verdict enum. A
    // verdict added to the enum needs an entry too, or the lookup reads past the end of the array.
    static const char *verdicts[] = { "strength", "inconsistent", "area" };
    // The two-argument arg() fills %1 and %2 in one pass, and each later arg() fills the lowest
    // marker left. Numbers print in their shortest form: a score of 1.5 gives "1.5" and 2.0 gives
    // "2".
    return QStringLiteral("%1=%2/%3/%4/%5/%6")
        .arg(stat.key, stat.verdict ? QLatin1String(verdicts[int(*stat.verdict)]) : QLatin1String("-"))
        .arg(stat.n)
        .arg(stat.score)
        .arg(stat.goodPct)
        .arg(stat.badPct);
}

// Splits a sheet by whether a stat has data and keeps the vector's order within each half. The
// tests use it to compare real stats and placeholders separately.
QStringList keys(const RiStatVector &stats, bool withData)
{
    QStringList list;
    for (const RiStat &stat : stats) {
        if (stat.hasData == withData)
            list << stat.key;
    }
    return list;
}

// Returns a pointer into the given vector, so the RoleInsightsData that owns it must outlive the
// result. The result is null when the key is absent, which the tests use to prove that a stat was
// dropped.
const RiStat *find(const RiStatVector &stats, const QString &key)
{
    for (const RiStat &stat : stats) {
        if (stat.key == key)
            return &stat;
    }
    return nullptr;
}

// A carry classification whose "economy" category holds `stats` (a JSON
// object's members, without braces).
std::string carryWith(const std::string &stats, const std::string &extra = {})
{
    // Extra members are pasted directly before "carry" inside stat_classification, so a non-empty
    // `extra` must end with a comma. The six closing braces match stats, economy, categories,
    // carry, stat_classification and the root.
    return R"({"stat_classification": {)" + extra
        + R"("carry": {"games_in_window": 12, "categories": {"economy": {"stats": {)" + stats + "}}}}}}";
}

// Falls back to a static empty vector when there is no carry sheet, so find() gives null and a
// QVERIFY fails instead of a null sheet being dereferenced. The reference is into `data` and must
// not outlive it.
const RiStatVector &carryStats(const RoleInsightsData &data)
{
    static const RiStatVector none;
    const RiRoleSheet *sheet = data.sheetFor(RiRole::carry);
    return sheet ? *sheet->allStats : none;
}

// Adds the source value that the parser requires before it accepts a stat. Members given in
// `fields` go after it, so they need no leading comma, but an empty `fields` would leave a
// trailing one and break the JSON.
QString tagged(const char *fields)
{
    return QStringLiteral(R"({"source": "qzv992_tagged", %1})").arg(QLatin1String(fields));
}

} // namespace

// Qt Test runs each private slot as a test. A slot named like another plus "_data" fills a table
// first, and its partner then runs once per row, reading the columns by name with QFETCH. The
// class lives in a .cpp file, so its moc output has to be included at the end.
class TestRoleInsightsPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyMapsGiveDefaults()
    {
        // Neither argument has to be an object: a list, a number, a text or null at the root must
        // read as an empty document. Each pair puts a wrong type on both sides at once, except the
        // first, which is the plain empty case.
        for (const auto &[profile, insights] : { std::pair("{}", "{}"), std::pair("[]", "null"),
                 std::pair("42", "\"text\""), std::pair("null", "[{}]") }) {
            const RoleInsightsData data = parse(profile, insights);
            QCOMPARE(data.window, 50);
            QCOMPARE(data.minGames, 5);
            QVERIFY(data.sheets.empty());
            QVERIFY(data.summaries.empty());
            QVERIFY(data.coaching.empty());
            // The games map is filled for all five roles even when the document names none, which
            // is what lets callers use at() without checking. The sheets, summaries and coaching
            // hold only what was found and stay empty.
            QCOMPARE(data.gamesByRole.size(), size_t(5));
            for (const RiRole role : kRiRoles)
                QCOMPARE(data.gamesByRole.at(role), 0);
            QCOMPARE(data.totalMatchesAnalyzed, 0);
            QCOMPARE(data.rankName, QString());
            QCOMPARE(data.playerName, QStringLiteral("Player"));
        }
    }

    // "int of": an integer, or a real toward zero; nothing beyond 64 bits.
    void integersOfTheDocument_data()
    {
        // The window field stands in for all integer fields here because its default of 50 is
        // visible: a rejected value shows up as 50, while an accepted one shows its own number.
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("window");
        QTest::addRow("integer") << "30" << qint64(30);
        QTest::addRow("real toward zero") << "30.9" << qint64(30);
        QTest::addRow("negative real toward zero") << "-30.9" << qint64(-30);
        QTest::addRow("largest integer") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        // This is 2^64 - 1, which a JSON integer can hold as unsigned but a signed 64-bit value
        // cannot. It must give the default and not wrap round to -1.
        QTest::addRow("unsigned beyond") << "18446744073709551615" << qint64(50);
        // The signed range is not symmetric: 2^63 is one above the largest qint64, while -2^63 is
        // exactly the smallest. A range check on reals therefore has to exclude the upper bound
        // and include the lower one, since converting an out-of-range real to an integer is
        // undefined in C++.
        QTest::addRow("real 2^63 is beyond") << "9223372036854775808.0" << qint64(50);
        QTest::addRow("real -2^63 fits") << "-9223372036854775808.0" << std::numeric_limits<qint64>::min();
        QTest::addRow("1e300") << "1e300" << qint64(50);
        QTest::addRow("-1e300") << "-1e300" << qint64(50);
        // No conversion between types takes place: a numeric text, a bool or a one-element list
        // gives the default, not 30 or 1.
        QTest::addRow("text") << "\"30\"" << qint64(50);
        QTest::addRow("bool") << "true" << qint64(50);
        QTest::addRow("null") << "null" << qint64(50);
        QTest::addRow("list") << "[30]" << qint64(50);
    }

    void integersOfTheDocument()
    {
        QFETCH(QString, value);
        QFETCH(qint64, window);
        // The value is spliced in as raw JSON, so each row chooses its own type. That is why the
        // text row carries its own quotes.
        const std::string profile = R"({"stat_classification": {"window": )" + value.toStdString() + "}}";
        QCOMPARE(RoleInsightsPayload::parse(Json::parse(profile), {}).window, window);
    }

    // A stat has data when its source is the tagged one and it has either a known verdict or at
    // least min_games games. Everything else becomes a placeholder, which describe() prints as the
    // key alone.
    void statValidity_data()
    {
        QTest::addColumn<QString>("stat");
        QTest::addColumn<QString>("minGames");
        QTest::addColumn<QString>("parsed");
        QTest::addRow("other source with a verdict is a placeholder")
            << R"({"source": "manual", "verdict": "strength", "n": 30, "score": 3})"
            << "5"
            << "net_worth";
        QTest::addRow("missing source") << R"({"verdict": "strength", "n": 30})"
                                        << "5"
                                        << "net_worth";
        // With no verdict the count decides, and the limit is inclusive: 4 of 5 is a placeholder,
        // and the next row's 5 of 5 is valid with "-" as its verdict.
        QTest::addRow("no verdict, n 4 of 5") << tagged(R"("n": 4, "score": 1)") << "5"
                                              << "net_worth";
        QTest::addRow("no verdict, n 5 of 5") << tagged(R"("n": 5, "score": 1.5)") << "5"
                                              << "net_worth=-/5/1.5/0/0";
        // The missing n reads as 0, and 0 reaches a minimum of 0, so the stat counts without any
        // games.
        QTest::addRow("min games 0 makes every tagged stat valid") << tagged(R"("score": 2)") << "0"
                                                                   << "net_worth=-/0/2/0/0";
        // One game is below the minimum of 5, but the verdict overrides the count.
        QTest::addRow("a verdict is enough") << tagged(R"("verdict": "area_to_improve", "n": 1)") << "5"
                                             << "net_worth=area/1/0/0/0";
        // "Strength" with a capital is not a known verdict, so the stat falls back to the count
        // rule, and 1 of 5 is too few.
        QTest::addRow("verdict match is exact") << tagged(R"("verdict": "Strength", "n": 1, "score": 9)") << "5"
                                                << "net_worth";
        // Shares are integers cut toward zero, so 61.8 becomes 61 and is not rounded to 62. The
        // score stays a real and may be negative.
        QTest::addRow("shares and score carried")
            << tagged(R"("verdict": "strength", "n": 20, "score": -0.75, "good_pct": 61.8, "bad_pct": 9)") << "5"
            << "net_worth=strength/20/-0.75/61/9";
        // Each unusable number becomes 0 on its own without discarding the stat: the verdict keeps
        // it valid even though n fell back to 0.
        QTest::addRow("hostile numbers fall back")
            << tagged(R"("verdict": "inconsistent", "n": 1e300, "score": "3", "good_pct": -1e300, "bad_pct": {})")
            << "5"
            << "net_worth=inconsistent/0/0/0/0";
        // The same unusable n with no verdict to carry it: it reads as 0, which is below 5, so the
        // stat is a placeholder.
        QTest::addRow("n 1e300 without a verdict is no data") << tagged(R"("n": 1e300)") << "5"
                                                              << "net_worth";
    }

    void statValidity()
    {
        QFETCH(QString, stat);
        QFETCH(QString, minGames);
        QFETCH(QString, parsed);
        // The comma after min_games is the one carryWith() needs between its extra members and
        // "carry".
        const RoleInsightsData data = RoleInsightsPayload::parse(
            Json::parse(
                carryWith("\"net_worth\": " + stat.toStdString(), "\"min_games\": " + minGames.toStdString() + ",")),
            {});
        const RiStat *netWorth = find(carryStats(data), "net_worth");
        QVERIFY(netWorth);
        QCOMPARE(describe(*netWorth), parsed);
        // Placeholders keep the table's words and category whatever the document said.
        QCOMPARE(netWorth->label, QStringLiteral("Net worth"));
        QCOMPARE(netWorth->shortLabel, QStringLiteral("NW"));
        QCOMPARE(netWorth->category, RiCategory::economy);
    }

    // Tag counts follow the integer rule one by one: 2.7 is cut to 2, while 1e300 and the text "4"
    // become 0. Tags given as a list leave all four counts at 0, and the stat still keeps its
    // data.
    void tagCounts()
    {
        const RoleInsightsData data = RoleInsightsPayload::parse(Json::parse(carryWith(R"("deaths": {"source":
            "qzv992_tagged", "verdict": "strength", "tags": {"standout": 3, "solid": 2.7, "opportunity": 1e300,
            "critical": "4"}}, "kills": {"source": "qzv992_tagged", "verdict": "strength", "tags": [1, 2]})")),
            {});
        const RiStat *deaths = find(carryStats(data), "deaths");
        QVERIFY(deaths && deaths->hasData);
        QCOMPARE(deaths->tags.standout, 3);
        QCOMPARE(deaths->tags.solid, 2);
        QCOMPARE(deaths->tags.opportunity, 0);
        QCOMPARE(deaths->tags.critical, 0);
        const RiStat *kills = find(carryStats(data), "kills");
        QVERIFY(kills && kills->hasData);
        QCOMPARE(kills->tags.standout + kills->tags.solid + kills->tags.opportunity + kills->tags.critical, 0);
    }

    // With min_games at 0 each tagged stat is valid whatever its n, so n serves here as a marker
    // of which entry was taken. The expectations depend on Json keeping members in document order:
    // "survival" comes first although "economy" sorts before it.
    void sheetContentsAndOrder()
    {
        // Two categories, document order deliberately unlike the category order.
        const RoleInsightsData data = parse(R"({"stat_classification": {"min_games": 0, "carry": {
            "games_in_window": 9,
            "categories": {
                "survival": {"stats": {
                    "deaths": {"source": "qzv992_tagged", "n": 2},
                    "kills": {"source": "qzv992_tagged", "n": 3},
                    "support_contribution": {"source": "qzv992_tagged", "n": 3},
                    "not_a_stat": {"source": "qzv992_tagged", "n": 3},
                    "last_hits": 17
                }},
                "economy": {"stats": {
                    "kills": {"source": "qzv992_tagged", "n": 99},
                    "net_worth": {"source": "qzv992_tagged", "n": 4, "label": "Document label"},
                    "last_hits": {"source": "qzv992_tagged", "n": 5}
                }},
                "broken": [1, 2],
                "no_stats": {"stats": "none"}
            }}}})");
        const RiRoleSheet *sheet = data.sheetFor(RiRole::carry);
        QVERIFY(sheet);
        QCOMPARE(sheet->gamesInWindow, 9);
        const RiStatVector &all = *sheet->allStats;

        // Outside the allowlist: gone. Not a map: gone, and no placeholder either.
        QVERIFY(!find(all, "support_contribution"));
        QVERIFY(!find(all, "not_a_stat"));
        // The number under "survival" is met first and claims the key. The well-formed last_hits
        // with n 5 under "economy" comes too late, so neither it nor a placeholder appears.
        QVERIFY(!find(all, "last_hits"));
        // The first category's "kills" wins.
        QCOMPARE(find(all, "kills")->n, 3);
        // The label comes from the built-in table, so the "Document label" in the JSON is ignored
        // even for a stat with data.
        QCOMPARE(find(all, "net_worth")->label, QStringLiteral("Net worth"));

        // Every allowlisted key once, but last_hits and the ward keys' long forms.
        QCOMPARE(int(all.size()), riRoleStatAllowlist(RiRole::carry).size() - 3);
        // Category order; within one, the document's stats first, then placeholders in allowlist order.
        QStringList economy;
        for (const RiStat &stat : all) {
            if (stat.category == RiCategory::economy)
                economy << describe(stat);
        }
        // "kills" is listed under "economy" in the document but is missing here: a stat's category
        // comes from the table, not from the document category that held it.
        QCOMPARE(economy,
            QStringList({ "net_worth=-/4/0/0/0", "denies", "denies_at_10", "last_hits_at_10", "lane_farm_efficiency",
                "net_worth_at_10" }));
        QCOMPARE(all.front().key, QStringLiteral("net_worth"));
        // Compares the enum's integer values, so the display order of categories is the order in
        // which the enum declares them. Reordering the enum reorders the sheet.
        int previous = 0;
        for (const RiStat &stat : all) {
            QVERIFY(int(stat.category) >= previous);
            previous = int(stat.category);
        }
        const auto survivalStart
            = std::find_if(all.begin(), all.end(), [](const RiStat &s) { return s.category == RiCategory::survival; });
        // Under survival the document's "deaths" comes before the "death_type" placeholder, which
        // shows that the rule of data first holds beyond the first category.
        QCOMPARE(describe(*survivalStart), QStringLiteral("deaths=-/2/0/0/0"));
        QCOMPARE(std::next(survivalStart)->key, QStringLiteral("death_type"));

        // The performance stats are the groups' stats, placeholders included, in group order.
        QCOMPARE(keys(*sheet->perfStats, true), QStringList({ "net_worth", "kills", "deaths" }));
        QStringList perf = keys(*sheet->perfStats, true) + keys(*sheet->perfStats, false);
        QCOMPARE(perf.size(), int(sheet->perfStats->size()));
        QCOMPARE(sheet->perfStats->front().key, QStringLiteral("net_worth"));
        // "kills" directly follows "net_worth" here, while in allStats the economy placeholders
        // come between them. The performance stats are thus a separate selection with its own
        // order, not a prefix of the full sheet.
        QCOMPARE(sheet->perfStats->at(1).key, QStringLiteral("kills"));
        QCOMPARE(sheet->perfStats->back().key, QStringLiteral("gpm_efficiency"));
        QVERIFY(!find(*sheet->perfStats, "kda"));
    }

    // The short and long ward keys are separate stats when the document has both, but only the
    // short one may become a placeholder. A long key in the document suppresses that placeholder,
    // so one measure is not shown both with data and as missing.
    void wardAliases_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QStringList>("wardStats");
        QTest::addRow("both keys give two stats") << R"("obs_placed": %1, "observer_wards_placed": %1)"
                                                  << QStringList { "obs_placed", "observer_wards_placed" };
        QTest::addRow("long key alone, no short placeholder")
            << R"("observer_wards_placed": %1)" << QStringList { "observer_wards_placed" };
        QTest::addRow("neither: the short key's placeholder") << QString() << QStringList { "obs_placed" };
        // The key's presence is what counts, not its value: the number 4 gives no stat, yet it
        // still suppresses the short placeholder, leaving the list empty.
        QTest::addRow("long key not a map: still no short placeholder")
            << R"("observer_wards_placed": 4)" << QStringList {};
    }

    void wardAliases()
    {
        QFETCH(QString, present);
        QFETCH(QStringList, wardStats);
        // replace() fills each %1 in the row and leaves a row without one untouched, so the empty
        // row needs no special case. The verdict makes the stats valid under the default minimum
        // of 5 games, as no n is given.
        const QString stats = QString(present).replace(QStringLiteral("%1"), tagged(R"("verdict": "strength")"));
        const RoleInsightsData data = RoleInsightsPayload::parse(
            Json::parse(R"({"stat_classification": {"soft_support": {"categories": {"v": {"stats": {)"
                + stats.toStdString() + "}}}}}}"),
            {});
        QStringList found;
        for (const RiStat &stat : *data.sheetFor(RiRole::softSupport)->allStats) {
            if (stat.key.startsWith(u"obs") || stat.key.startsWith(u"observer"))
                found << stat.key;
        }
        QCOMPARE(found, wardStats);
        // No row mentions a sentry key, so its short placeholder must be there each time.
        // Suppression works per ward type, not for wards as a whole.
        QVERIFY(find(*data.sheetFor(RiRole::softSupport)->allStats, "sen_placed"));
    }

    // A sheet exists only when the role's entry is a map with "categories" as a map. An empty map
    // is enough, as for mid, while a missing one or a list is not. Role keys match exactly here:
    // the well-formed "Carry" entry does not produce a carry sheet.
    void sheetsPresentOrNot()
    {
        const RoleInsightsData data = parse(R"({"stat_classification": {
            "carry": {"games_in_window": 7},
            "mid": {"categories": {}},
            "offlane": [],
            "soft_support": {"categories": [], "games_in_window": 3},
            "hard_support": {"games_in_window": 40.6, "categories": {"x": {}}},
            "Carry": {"categories": {}}
        }})");
        QVERIFY(!data.sheetFor(RiRole::carry));
        QVERIFY(!data.sheetFor(RiRole::offlane));
        QVERIFY(!data.sheetFor(RiRole::softSupport));
        QCOMPARE(data.sheetFor(RiRole::mid)->gamesInWindow, 0);
        // No stats at all: every allowlisted key as a placeholder.
        QCOMPARE(keys(*data.sheetFor(RiRole::mid)->allStats, true), QStringList());
        QCOMPARE(data.sheetFor(RiRole::hardSupport)->gamesInWindow, 40);
        QCOMPARE(data.gamesByRole.at(RiRole::hardSupport), 40);
        // Carry's games_in_window of 7 does not count, because without a sheet there is nothing
        // for the games fallback to read.
        QCOMPARE(data.gamesByRole.at(RiRole::carry), 0);
    }

    // Unlike the classification keys, role names here ignore case and accept a blank for the
    // underscore, so "Soft Support" and "Hard_Support" both match. "Carry" and "carry" are then
    // the same role, and the second entry's 11 games are expected, not 3 or 14.
    void roleDistribution()
    {
        const RoleInsightsData data = parse(R"({
            "stat_classification": {"mid": {"games_in_window": 4, "categories": {}},
                                    "offlane": {"games_in_window": 6, "categories": {}}},
            "role_distribution": {
                "Carry": {"games": 3},
                "carry": {"games": 11, "win_rate": 54.5, "heroes": [
                    {"hero_id": 1, "games_played": 2, "win_rate": 50},
                    {"hero_id": 0, "games_played": 9},
                    {"hero_id": 5, "games_played": 0},
                    "not a hero",
                    {"hero_id": 7, "games_played": 6.9, "win_rate": "60"},
                    {"hero_id": 1e300, "games_played": 4}
                ]},
                "Mid": {"games": 40},
                "Soft Support": {"games": 2},
                "Offlane": {"heroes": {}},
                "hard support": 12,
                "Hard_Support": {"games": 5}
            },
            "overview_summary": {"total_matches_analyzed": 0}
        })");
        QCOMPARE(data.gamesByRole.at(RiRole::carry), 11);
        // The distribution's 40 games take precedence over the 4 in mid's sheet. The sheet is used
        // only when the distribution has no count.
        QCOMPARE(data.gamesByRole.at(RiRole::mid), 40);
        QCOMPARE(data.gamesByRole.at(RiRole::softSupport), 2);
        // No "games": the sheet's games in window; its summary says 0.
        QCOMPARE(data.gamesByRole.at(RiRole::offlane), 6);
        QCOMPARE(data.summaries.at(RiRole::offlane).games, 0);
        // "hard support" is not "hard_support" after normalisation (only blanks become "_") and is not a map;
        // "Hard_Support" lower-cases to the key.
        QCOMPARE(data.gamesByRole.at(RiRole::hardSupport), 5);

        const RiRoleSummary &carry = data.summaries.at(RiRole::carry);
        QCOMPARE(carry.reportedWinRate, 54.5);
        // Six entries give two heroes. Id 0, zero games and the plain text are dropped, and so is
        // id 1e300, which reads as 0.
        QCOMPARE(carry.heroes.size(), size_t(2));
        // Heroes are sorted by games, most first, so hero 7 with 6.9 cut to 6 precedes hero 1 with
        // 2, although the document lists them the other way round. The text "60" is not a win rate
        // and reads as 0.
        QCOMPARE(carry.heroes[0].heroId, 7);
        QCOMPARE(carry.heroes[0].gamesPlayed, 6);
        QCOMPARE(carry.heroes[0].winRate, 0.0);
        QCOMPARE(carry.heroes[1].heroId, 1);
        // A missing win rate stays unset, so it can be told apart from a reported rate of 0.
        QVERIFY(!data.summaries.at(RiRole::mid).reportedWinRate);
        QCOMPARE(data.summaries.size(), size_t(5));
        // Total 0: the sum of the summaries' games.
        QCOMPARE(data.totalMatchesAnalyzed, 11 + 40 + 2 + 0 + 5);
    }

    // Only a positive total is taken as given, even where it disagrees with the roles, as 80 does
    // with 4 + 5. Zero, negative, unusable or missing totals give the sum, 9.
    void totalMatches_data()
    {
        QTest::addColumn<QString>("overview");
        QTest::addColumn<qint64>("total");
        QTest::addRow("given") << R"({"total_matches_analyzed": 80})" << qint64(80);
        QTest::addRow("zero sums") << R"({"total_matches_analyzed": 0})" << qint64(9);
        QTest::addRow("negative sums") << R"({"total_matches_analyzed": -3})" << qint64(9);
        QTest::addRow("absent sums") << "{}" << qint64(9);
        QTest::addRow("1e300 sums") << R"({"total_matches_analyzed": 1e300})" << qint64(9);
        QTest::addRow("not a map sums") << "[80]" << qint64(9);
    }

    void totalMatches()
    {
        QFETCH(QString, overview);
        QFETCH(qint64, total);
        const std::string profile
            = R"({"role_distribution": {"Carry": {"games": 4}, "Mid": {"games": 5}}, "overview_summary": )"
            + overview.toStdString() + "}";
        QCOMPARE(RoleInsightsPayload::parse(Json::parse(profile), {}).totalMatchesAnalyzed, total);
    }

    // Adding the first two counts would already overflow a signed 64-bit integer, which is
    // undefined behaviour in C++. The sum has to stop at the maximum and stay there when the third
    // role adds 1.
    void summedGamesSaturate()
    {
        const RoleInsightsData data = parse(R"({"role_distribution": {"Carry": {"games": 9223372036854775807},
            "Mid": {"games": 9223372036854775807}, "Offlane": {"games": 1}}})");
        QCOMPARE(data.totalMatchesAnalyzed, std::numeric_limits<qint64>::max());
    }

    void names_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("player");
        QTest::addRow("lower-case rank") << R"({"rank_name": "ancient", "player_name": "Ana"})"
                                         << "Ancient"
                                         << "Ana";
        // Only the first letter is raised. The rest is not lower-cased, so "iV" stays as written.
        QTest::addRow("rest kept") << R"({"rank_name": "legend iV"})"
                                   << "Legend iV"
                                   << "Player";
        // An empty player name is a text and is kept. "Player" replaces only a missing value or
        // one that is not a text, as the next row shows with null.
        QTest::addRow("empty stays empty") << R"({"rank_name": "", "player_name": ""})"
                                           << ""
                                           << "";
        QTest::addRow("not texts") << R"({"rank_name": 80, "player_name": null})"
                                   << ""
                                   << "Player";
        // The JSON escape is é and the expected bytes are É in UTF-8, so capitalising must work on
        // Unicode characters and not just on ASCII letters.
        QTest::addRow("non-letter first")
            << R"({"rank_name": "\u00e9lite"})" << QString::fromUtf8("\xC3\x89lite") << "Player";
    }

    void names()
    {
        QFETCH(QString, profile);
        QFETCH(QString, rank);
        QFETCH(QString, player);
        const RoleInsightsData data = RoleInsightsPayload::parse(Json::parse(profile.toStdString()), {});
        QCOMPARE(data.rankName, rank);
        QCOMPARE(data.playerName, player);
    }

    // Role keys must match exactly, as in the classification, so "Soft_Support" gives nothing, and
    // the text under "offlane" is no map. That leaves carry and mid, where mid's empty map still
    // gets an entry with three empty lists.
    void coaching()
    {
        const RoleInsightsData data = parse("{}", R"({"ai_insights": {"insights_v2": {
            "carry": {
                "strengths": [
                    {"headline": "Farm", "explanation": "Good", "category": "  Hero IMPACT "},
                    7,
                    {"category": "utility"},
                    ["nested"],
                    {"headline": 5, "category": "vision"}
                ],
                "areas_to_improve": {"headline": "not a list"},
                "inconsistent": [{"headline": "Swingy", "category": "Objective Impact"}]
            },
            "mid": {},
            "offlane": "none",
            "Soft_Support": {"strengths": [{}]}
        }}})");
        QCOMPARE(data.coaching.size(), size_t(2));
        const RiRoleCoaching &carry = data.coaching.at(RiRole::carry);
        // The 7 and the nested list are skipped and the three maps remain in order. A map is kept
        // even if it has no usable headline.
        QCOMPARE(carry.strengths.size(), size_t(3));
        QCOMPARE(carry.strengths[0].headline, QStringLiteral("Farm"));
        QCOMPARE(carry.strengths[0].explanation, QStringLiteral("Good"));
        // Category names are trimmed and lower-cased before matching, so "  Hero IMPACT " is
        // recognised.
        QCOMPARE(carry.strengths[0].category, RiCategory::heroImpact);
        QCOMPARE(carry.strengths[1].headline, QString());
        // "utility" is accepted as another name for support contribution, while the unknown
        // "vision" below leaves the category unset and keeps the bullet.
        QCOMPARE(carry.strengths[1].category, RiCategory::supportContribution);
        QCOMPARE(carry.strengths[2].headline, QString());
        QVERIFY(!carry.strengths[2].category);
        QVERIFY(carry.areasToImprove.empty());
        QCOMPARE(carry.inconsistent.at(0).category, RiCategory::objectiveImpact);
        const RiRoleCoaching &mid = data.coaching.at(RiRole::mid);
        QVERIFY(mid.strengths.empty() && mid.areasToImprove.empty() && mid.inconsistent.empty());
    }

    // Of two equal keys the later value counts, in the first one's place.
    void duplicateKeys()
    {
        // Goes through parseJson() because the duplicates have to be resolved while the text is
        // read; the finished Json value has one entry per key. Duplicates are placed at four
        // depths, from the root down to a stat's n.
        const RoleInsightsData data = RoleInsightsPayload::parse(*parseJson(std::string_view(R"({
            "stat_classification": {"min_games": 3, "min_games": 7, "carry": {"games_in_window": 1,
                "categories": {"a": {"stats": {"kills": {"source": "qzv992_tagged", "n": 2, "n": 8}}}},
                "games_in_window": 9}},
            "rank_name": "herald", "rank_name": "guardian"})")),
            {});
        QCOMPARE(data.minGames, 7);
        QCOMPARE(data.sheetFor(RiRole::carry)->gamesInWindow, 9);
        QCOMPARE(find(carryStats(data), "kills")->n, 8);
        QCOMPARE(data.rankName, QStringLiteral("Guardian"));
    }

    // Every field of a full document replaced by hostile values in turn.
    void hostileValuesNeverThrow()
    {
        // Holds at least one of each field the profile parser reads, so that replacing each node
        // in turn reaches each conversion. A new profile field should be added here as well, or it
        // is not exercised.
        const Json friendly = json(R"({
            "stat_classification": {"window": 20, "min_games": 2, "carry": {"games_in_window": 10, "categories": {
                "economy": {"stats": {"net_worth": {"label": "x", "verdict": "strength", "n": 8,
                    "source": "qzv992_tagged", "score": 1, "good_pct": 50, "bad_pct": 10,
                    "tags": {"standout": 1, "solid": 2, "opportunity": 3, "critical": 4}}}}}}},
            "role_distribution": {"Carry": {"games": 10, "win_rate": 50, "heroes": [
                {"hero_id": 1, "games_played": 10, "win_rate": 50}]}},
            "overview_summary": {"total_matches_analyzed": 10},
            "rank_name": "legend",
            "player_name": "Ana"})");
        const Json insights = json(R"({"ai_insights": {"insights_v2": {"carry": {"strengths": [
            {"category": "economy", "headline": "h", "explanation": "e"}]}}}})");
        // Each replacement targets a typical failure: reals beyond 64 bits, negative zero, a
        // numeric text, both container kinds, null, a bool, and an unsigned integer above the
        // signed range.
        const Json hostile[] = { Json(1e300), Json(-1e300), Json(-0.0), Json("12"), Json::array({ 1, 2 }),
            Json::object(), Json(nullptr), Json(true), Json(std::numeric_limits<quint64>::max()) };

        // Every path of a leaf or container, depth first.
        std::vector<Json::json_pointer> paths;
        // A lambda cannot refer to itself by name, so it receives itself as `self`. The root's
        // empty pointer is left out, since wrong types at the root are covered by the test of
        // empty maps.
        const auto collect = [&paths](const Json &value, const Json::json_pointer &at, auto &self) -> void {
            if (!at.empty())
                paths.push_back(at);
            if (value.is_object()) {
                for (const auto &[key, child] : value.items())
                    self(child, at / key, self);
            } else if (value.is_array()) {
                for (size_t i = 0; i < value.size(); ++i)
                    self(value[i], at / i, self);
            }
        };
        collect(friendly, Json::json_pointer(), collect);
        // Guards the test itself: if the walk found few or no paths, the loops below would pass
        // without checking anything.
        QVERIFY(paths.size() > 30);

        for (const Json::json_pointer &path : paths) {
            for (const Json &value : hostile) {
                // Starts from a fresh copy each time, so exactly one node is wrong per round.
                // Replacing a container also removes all that was below it.
                Json profile = friendly;
                profile[path] = value;
                const RoleInsightsData data = RoleInsightsPayload::parse(profile, insights);
                QCOMPARE(data.gamesByRole.size(), size_t(5));
                // -0.0 is a real that truncates to 0.
                QVERIFY(data.minGames == 2 || data.minGames == 5 || data.minGames == 0);
                // Both stat lists must be non-null for each sheet that exists, since other code,
                // including these tests, dereferences them unchecked.
                for (const auto &[role, sheet] : data.sheets)
                    QVERIFY(sheet.allStats && sheet.perfStats);
            }
        }
        // The unmodified document must parse to real data. Otherwise the rounds above might all
        // have been running on a document the parser ignored anyway.
        const RoleInsightsData whole = RoleInsightsPayload::parse(friendly, insights);
        QCOMPARE(describe(*find(carryStats(whole), "net_worth")), QStringLiteral("net_worth=strength/8/1/50/10"));
        QCOMPARE(whole.coaching.at(RiRole::carry).strengths.at(0).category, RiCategory::economy);
    }

    void manyStatsAndBuckets()
    {
        // 10,000 stats, categories, heroes, bullets and distribution entries.
        Json stats = Json::object();
        Json categories = Json::object();
        Json heroes = Json::array();
        Json bullets = Json::array();
        Json distribution = Json::object();
        for (int i = 0; i < 10000; ++i) {
            // None of these names is on the allowlist, so all 10,000 have to be discarded without
            // adding to the sheet.
            stats["stat_" + std::to_string(i)] = { { "source", "qzv992_tagged" }, { "n", i } };
            // Json turns a nested brace list into an object when each element is a pair that
            // starts with a text, so this builds a category whose stats hold one "kills" map. It
            // has no source, so it is a placeholder whatever its n.
            categories["c" + std::to_string(i)] = { { "stats", { { "kills", { { "n", i } } } } } };
            heroes.push_back({ { "hero_id", i + 1 }, { "games_played", i % 7 } });
            bullets.push_back({ { "headline", std::to_string(i) } });
            distribution["Role " + std::to_string(i)] = { { "games", i } };
        }
        categories["first"] = { { "stats", stats } };
        distribution["Carry"] = { { "games", 3 }, { "heroes", heroes } };
        const Json profile = { { "stat_classification", { { "carry", { { "categories", categories } } } } },
            { "role_distribution", distribution } };
        const Json insights
            = { { "ai_insights", { { "insights_v2", { { "carry", { { "strengths", bullets } } } } } } } };

        const RoleInsightsData data = RoleInsightsPayload::parse(profile, insights);
        const RiStatVector &all = carryStats(data);
        // Here 2 and not 3 as in the ordering test: just the long ward keys are left out, as no
        // malformed entry claims another key.
        QCOMPARE(int(all.size()), riRoleStatAllowlist(RiRole::carry).size() - 2);
        // The first category in document order gave "kills": n 0, a placeholder.
        QVERIFY(!find(all, "kills")->hasData);
        const RiRoleSummary &carry = data.summaries.at(RiRole::carry);
        // Heroes with i % 7 equal to 0 have no games and are dropped. From 0 to 9999 there are
        // 10000 / 7 + 1 = 1429 of them, the extra one being i = 0, so 8571 remain.
        QCOMPARE(carry.heroes.size(), size_t(10000 - 10000 / 7 - 1));
        // The remaining counts run from 1 to 6, so the ends of the list show the descending order
        // over thousands of ties.
        QCOMPARE(carry.heroes.front().gamesPlayed, 6);
        QCOMPARE(carry.heroes.back().gamesPlayed, 1);
        QCOMPARE(data.coaching.at(RiRole::carry).strengths.size(), size_t(10000));
        // "Role 0" and its siblings normalise to no known role, which leaves the one entry for
        // Carry.
        QCOMPARE(data.summaries.size(), size_t(1));
    }

    // Goes through the typed profile model first, so it also proves that the model passes on the
    // parts the parser needs. The rank is a separate argument and is capitalised like one from the
    // document.
    void profileInputs()
    {
        PlayerStatsResponseModel profile = PlayerStatsResponseModel::fromJson(json(R"({
            "player_name": "Ana",
            "overview_summary": {"total_matches_analyzed": 0},
            "role_distribution": {"soft support": {"games": 7, "win_rate": 40, "heroes": [
                {"hero_id": 26, "games_played": 7, "win_rate": 40, "avg_kills": 2}]}},
            "stat_classification": {"min_games": 4, "soft_support": {"games_in_window": 7, "categories": {}}},
            "ai_insights": {"performance_summary": "s", "insights_v2": {"soft_support": {"strengths": [{}]}}}
        })"));
        const RoleInsightsInputs inputs = RoleInsightsInputs::of(&profile, QStringLiteral("crusader"));
        const std::shared_ptr<const RoleInsightsData> data = RoleInsightsPayload::parseInputs(inputs);
        QVERIFY(data);
        QCOMPARE(data->playerName, QStringLiteral("Ana"));
        QCOMPARE(data->rankName, QStringLiteral("Crusader"));
        QCOMPARE(data->minGames, 4);
        QCOMPARE(data->gamesByRole.at(RiRole::softSupport), 7);
        QCOMPARE(data->summaries.at(RiRole::softSupport).reportedWinRate, 40.0);
        QCOMPARE(data->summaries.at(RiRole::softSupport).heroes.at(0).heroId, 26);
        // The overview's total of 0 gives way to the sum of the summaries, which is soft support's
        // 7.
        QCOMPARE(data->totalMatchesAnalyzed, 7);
        QCOMPARE(data->coaching.size(), size_t(1));

        // Without a profile every part is none, and there is nothing to parse.
        QVERIFY(!RoleInsightsPayload::parseInputs(RoleInsightsInputs::of(nullptr, QStringLiteral("crusader"))));
        // Inputs built twice from one profile must compare equal, so that unchanged data can be
        // recognised without parsing it again.
        QVERIFY(RoleInsightsInputs::of(&profile, {}) == RoleInsightsInputs::of(&profile, {}));
        // An omitted rank and a null QString are different inputs, even though both lack any text.
        QVERIFY(!(RoleInsightsInputs::of(&profile, {}) == RoleInsightsInputs::of(&profile, QString())));
    }

    // Raw objects that cannot be read back count as no classification.
    void unreadableRawObjects_data()
    {
        QTest::addColumn<QByteArray>("classification");
        QTest::addColumn<bool>("readable");
        // Nesting of 10,000 levels must be refused and not followed, as a recursive reader could
        // run out of stack. The list variant buries the depth under a valid role key.
        const QByteArray deep = QByteArray("{\"a\":").repeated(10000) + "1" + QByteArray("}").repeated(10000);
        const QByteArray deepList
            = QByteArray("{\"carry\":") + QByteArray("[").repeated(10000) + QByteArray("]").repeated(10000) + "}";
        QTest::addRow("depth 10,000") << deep << false;
        QTest::addRow("depth 10,000 of lists") << deepList << false;
        QTest::addRow("a list") << QByteArray("[1,2]") << false;
        QTest::addRow("a number") << QByteArray("1e300") << false;
        QTest::addRow("not JSON") << QByteArray("{\"carry\":") << false;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("invalid UTF-8") << QByteArray("{\"\xff\xfe\":1}") << false;
        // An empty object is readable, so the result is a document full of defaults, in contrast
        // to the empty text above, which gives null.
        QTest::addRow("an object") << QByteArray("{}") << true;
        // 5 MiB: one label of that size, and a sheet still read.
        QTest::addRow("5 MiB") << QByteArray(R"({"carry": {"games_in_window": 5, "categories": {"e": {"stats":)"
                                             R"({"net_worth": {"source": "qzv992_tagged", "n": 9, "label": ")")
                + QByteArray(5 * 1024 * 1024, 'x')
                + "\"}}}}}}" << true;
    }

    void unreadableRawObjects()
    {
        QFETCH(QByteArray, classification);
        QFETCH(bool, readable);
        RoleInsightsInputs inputs;
        // The raw text is wrapped unparsed, so the reading, and any failure of it, happens inside
        // parseInputs().
        inputs.statClassification
            = std::make_shared<const RawJsonObject>(RawJsonObject { classification.toStdString() });
        // Unreadable insights never make the classification unreadable.
        inputs.aiInsightsRaw = inputs.statClassification;
        // Both inputs share one object, so in the bad rows the insights are unreadable as well.
        // The result is null exactly when the classification cannot be read.
        const std::shared_ptr<const RoleInsightsData> data = RoleInsightsPayload::parseInputs(inputs);
        QCOMPARE(bool(data), readable);
        if (data)
            QVERIFY(data->coaching.empty());
    }

    // What the panel, its screenshots and the end-to-end run expect of the
    // sample player the fake backend serves.
    void theSamplePlayer()
    {
        QFile profileFile(QStringLiteral(QUORVALIS_SAMPLE_DIR "/profile.json"));
        QVERIFY(profileFile.open(QIODevice::ReadOnly));
        const PlayerStatsDecodeResult decoded = decodePlayerStats(profileFile.readAll());
        QVERIFY(decoded.ok());
        const std::shared_ptr<const RoleInsightsData> data = RoleInsightsPayload::parseInputs(
            RoleInsightsInputs::of(decoded.document.get(), QStringLiteral("legend")));
        QVERIFY(data);

        for (const RiRole role : { RiRole::carry, RiRole::softSupport }) {
            QVERIFY(!data->isLocked(role));
            const RiRoleSheet &sheet = *data->sheetFor(role);
            // Collects the distinct verdicts. A size of 3 means that the sheet shows strength,
            // inconsistent and area at least once each, so no state goes missing from the sample.
            std::set<int> verdicts;
            for (const RiStat &stat : *sheet.allStats) {
                if (stat.verdict)
                    verdicts.insert(int(*stat.verdict));
            }
            QCOMPARE(verdicts.size(), size_t(3));
            // The lower bounds leave room to extend the sample files, while keeping enough
            // placeholders and enough filled performance stats in both roles.
            QVERIFY(keys(*sheet.allStats, false).size() >= 3);
            QVERIFY(keys(*sheet.perfStats, true).size() >= 10);
        }
        QVERIFY(find(*data->sheetFor(RiRole::softSupport)->perfStats, "watchers_captured")->hasData);
        // Mid: played 40 times, 4 in the window: locked. Hard support: no sheet.
        QCOMPARE(data->gamesByRole.at(RiRole::mid), 40);
        QCOMPARE(data->sheetFor(RiRole::mid)->gamesInWindow, 4);
        // The lock follows the games in the window, so 40 games played in all do not open mid when
        // only 4 fall inside it.
        QVERIFY(data->isLocked(RiRole::mid));
        QVERIFY(!data->sheetFor(RiRole::hardSupport));
        QCOMPARE(data->summaries.size(), size_t(5));

        const RiRoleCoaching &carry = data->coaching.at(RiRole::carry);
        QVERIFY(!carry.strengths.empty() && !carry.areasToImprove.empty() && !carry.inconsistent.empty());
        QCOMPARE(data->rankName, QStringLiteral("Legend"));

        // Soft support's run: 7 played, its goals from the supports' goal table.
        QFile goalsFile(QStringLiteral(QUORVALIS_SAMPLE_DIR "/minigoals.json"));
        QVERIFY(goalsFile.open(QIODevice::ReadOnly));
        const MiniGoalsDocument goals = MiniGoalsDocument::fromJson(readMiniGoalsJson(goalsFile.readAll()));
        const MiniGoalRun *run = goals.latestRunFor(QStringLiteral("soft_support"));
        QVERIFY(run);
        QCOMPARE(run->gamesPlayed(), 7);
        QStringList outcomes;
        for (const QString &goal : run->goals) {
            // Each goal in the run must be known to the goal table for this role. The goal's name
            // is printed on failure, because the loop would otherwise not tell which one was
            // missing.
            QVERIFY2(riGoalCategoryFor(QStringLiteral("soft_support"), goal), qPrintable(goal));
            // Writes each goal as hits, a slash and the outcome's integer value, so the expected
            // texts depend on the order of the outcome enum: 0 achieved, 1 open, 2 missed.
            outcomes << QString::number(run->hitsFor(goal)) + u'/'
                    + QString::number(int(run->outcomeFor(goal, goals.rules)));
        }
        // Achieved, still open at 2 of 5 with 3 left, missed.
        QCOMPARE(outcomes, QStringList({ "5/0", "2/1", "1/2" }));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display or a platform
// plugin.
QTEST_GUILESS_MAIN(TestRoleInsightsPayload)
#include "tst_role_insights_payload.moc"
