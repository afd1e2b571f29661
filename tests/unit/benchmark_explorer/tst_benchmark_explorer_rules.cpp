// The benchmark explorer's pure rules: brackets and their notes, captions,
// the modal's size and grid, the legend's dashes, and the summary of a
// benchmark file's buckets (headline, bands, late-game stats, formatting),
// with hostile files that must neither throw nor give a wrong figure.
#include "core/utils/json.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_rules.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_summary.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::benchmark_explorer;

// Lets std::optional<QString> be used as a test data column. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The text must be valid JSON, which Q_ASSERT checks in debug builds. A document the reader
// refuses becomes an empty set here, so tests of the refusal itself call riReadBenchmarkBuckets()
// directly.
RiBenchmarkBuckets bucketsOf(const char *json)
{
    const std::optional<Json> document = parseJson(std::string_view(json));
    Q_ASSERT(document);
    return riReadBenchmarkBuckets(*document).value_or(RiBenchmarkBuckets {});
}

using Bands = std::vector<std::pair<double, double>>;

// Four buckets of which the 50-minute one has too few games; 30 and 40
// tie on games.
constexpr const char *kFourBuckets = R"({"by_duration": {
    "20_25": {"total_games": 12, "kills": 4, "net_worth": 9000},
    "30_35": {"total_games": 40, "kills": 7, "net_worth": 15000},
    "40_45": {"total_games": 40, "kills": 9, "net_worth": 21000},
    "50_plus": {"total_games": 9, "kills": 12, "net_worth": 30000}}})";

} // namespace

// Plain function calls with no network, files or event loop. Most of the tests are pairs: a _data
// slot fills a table and its partner fetches the columns by the same names, so a renamed column
// must change in both. The benchmark tests follow one path: JSON text is parsed, read into
// buckets, reduced to a headline and bands for one stat, and formatted as text.
class TestBenchmarkExplorerRules : public QObject
{
    Q_OBJECT

private slots:
    void brackets_data()
    {
        // An empty optional in the bracket column means the rank matches no bracket; an empty note
        // means none is shown.
        QTest::addColumn<QString>("rank");
        QTest::addColumn<std::optional<QString>>("bracket");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("caption");

        // Expected both when the bracket is the player's own and when no bracket was found, as no
        // other bracket can then be named.
        const QString ownRank = QStringLiteral("Typical per game at your rank");
        const QString entryNote
            = QStringLiteral("You're not ranked yet. These are Herald benchmarks, shown as a starting target.");
        // Divine is not the player's own rank here, so the note explains the change and the
        // caption names the bracket.
        QTest::addRow("immortal") << "Immortal" << std::optional<QString>("divine")
                                  << "BENCHMARKS \u00B7 DIVINE BRACKET"
                                  << "Immortal is measured against the Divine bracket, the same bar your mini goals "
                                     "are scored against."
                                  << "Typical per game at Divine";
        QTest::addRow("immortal, lower case")
            << "immortal" << std::optional<QString>("divine") << "BENCHMARKS \u00B7 DIVINE BRACKET"
            << "Immortal is measured against the Divine bracket, the same bar your "
               "mini goals are scored against."
            << "Typical per game at Divine";
        QTest::addRow("uncalibrated") << "Uncalibrated" << std::optional<QString>("herald")
                                      << "BENCHMARKS \u00B7 HERALD BRACKET" << entryNote
                                      << "Typical per game at Herald";
        // No rank at all is treated like Uncalibrated, not like an unknown rank.
        QTest::addRow("empty") << "" << std::optional<QString>("herald") << "BENCHMARKS \u00B7 HERALD BRACKET"
                               << entryNote << "Typical per game at Herald";
        // Blanks and tabs are trimmed first, so this ends up the same as the empty rank.
        QTest::addRow("blanks only") << " \t " << std::optional<QString>("herald") << "BENCHMARKS \u00B7 HERALD BRACKET"
                                     << entryNote << "Typical per game at Herald";
        // The star is dropped before the bracket is looked up, and a player's own bracket needs no
        // note.
        QTest::addRow("legend 5") << "Legend 5" << std::optional<QString>("legend")
                                  << "BENCHMARKS \u00B7 LEGEND BRACKET"
                                  << "" << ownRank;
        // An underscore may stand before the star as well as a blank, and the padding is trimmed.
        QTest::addRow("divine_5, padded")
            << "  divine_5 " << std::optional<QString>("divine") << "BENCHMARKS \u00B7 DIVINE BRACKET"
            << "" << ownRank;
        QTest::addRow("herald without a star")
            << "HERALD" << std::optional<QString>("herald") << "BENCHMARKS \u00B7 HERALD BRACKET"
            << "" << ownRank;
        // An unknown rank gets no bracket rather than falling back to Herald, and the eyebrow
        // loses its second half.
        QTest::addRow("titan") << "Titan" << std::optional<QString>() << "BENCHMARKS"
                               << "" << ownRank;
        // A second word is not dropped the way a star is, so the rank as a whole matches nothing
        // even though both words are brackets.
        QTest::addRow("two words") << "Legend Ancient" << std::optional<QString>() << "BENCHMARKS"
                                   << "" << ownRank;
        // A bare number is an unknown rank, not an empty one, so the Herald note must not appear.
        QTest::addRow("a number only") << "54" << std::optional<QString>() << "BENCHMARKS"
                                       << "" << ownRank;
        // Stars are recognised as digits only, so "IV" stays part of the name and the lookup
        // fails.
        QTest::addRow("roman star") << "Legend IV" << std::optional<QString>() << "BENCHMARKS"
                                    << "" << ownRank;
    }

    void brackets()
    {
        QFETCH(QString, rank);
        QFETCH(std::optional<QString>, bracket);
        QFETCH(QString, eyebrow);
        QFETCH(QString, note);
        QFETCH(QString, caption);
        QCOMPARE(riBenchmarkBracketFor(rank), bracket);
        QCOMPARE(headerEyebrow(rank), eyebrow);
        QCOMPARE(bracketNote(rank), note);
        // The function needs its namespace because the fetched variable of the same name hides it.
        // Kills is used as the key because its caption names the bracket; the captions for net
        // worth and deaths do not.
        QCOMPARE(benchmark_explorer::caption(QStringLiteral("kills"), captionBracketLabel(rank)), caption);
    }

    void rankKeysAndReasons()
    {
        // The key is the rank in lower case without its star, with inner blanks turned into
        // underscores.
        QCOMPARE(rankKey(QStringLiteral("Legend 3")), std::optional<QString>("legend"));
        QCOMPARE(rankKey(QStringLiteral("Ancient   2")), std::optional<QString>("ancient"));
        // One trailing number only, and only at the end.
        QCOMPARE(rankKey(QStringLiteral("Rank 12 3")), std::optional<QString>("rank_12"));
        QCOMPARE(rankKey(QStringLiteral("   ")), std::nullopt);
        // Folded means measured against another bracket, entry means no rank yet. A player in
        // their own bracket has no reason at all, which is why Legend 5 gives an empty optional.
        QCOMPARE(riBracketReasonFor(QStringLiteral("Immortal")), RiBracketReason::folded);
        QCOMPARE(riBracketReasonFor(QStringLiteral("uncalibrated")), RiBracketReason::entry);
        QCOMPARE(riBracketReasonFor(QString()), RiBracketReason::entry);
        QCOMPARE(riBracketReasonFor(QStringLiteral("Legend 5")), std::nullopt);
        // The rest of the word is lowered too, not just the first letter raised.
        QCOMPARE(titleCase(QStringLiteral("dIVINE")), QStringLiteral("Divine"));
        QCOMPARE(titleCase(QString()), QString());
        QCOMPARE(shortRole(RiRole::softSupport), QStringLiteral("SOFT SUP"));
        QCOMPARE(shortRole(RiRole::hardSupport), QStringLiteral("HARD SUP"));
    }

    void captionsAndNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        // Net worth and tower damage are captioned as end-of-game figures, so the bracket passed
        // in plays no part.
        QTest::addRow("net worth") << "net_worth"
                                   << "Typical at end of game"
                                   << "Net worth";
        QTest::addRow("tower damage") << "tower_damage"
                                      << "Typical at end of game"
                                      << "Tower damage";
        QTest::addRow("deaths") << "deaths"
                                << "Typical per game, lower is better"
                                << "Deaths";
        // Without a label of its own, a stat shows its key as it stands.
        QTest::addRow("gpm has no label row") << "gpm"
                                              << "Typical per game at Divine"
                                              << "gpm";
        // Underscores become blanks, but no capital is added.
        QTest::addRow("unknown key") << "camps_big_stacked"
                                     << "Typical per game at Divine"
                                     << "camps big stacked";
    }

    void captionsAndNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QCOMPARE(benchmark_explorer::caption(key, QStringLiteral("Divine")), caption);
        QCOMPARE(statName(key), name);
    }

    void grid_data()
    {
        // The expected widths are 0.82 of the screen, held between 720 and 1080. A screen of 1440
        // would give 1180.8 and is cut to 1080; 800 would give 656 and is raised to 720. Tiles
        // share what is left after gaps of 8, so five columns lose 32: (1032 - 32) / 5 = 200.
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<double>("panelWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        // The grid is the panel less the data view's 24 px either side.
        QTest::addRow("wide screen, 1080 panel") << QSizeF(1440, 900) << 1080.0 << 5 << (1032.0 - 32) / 5;
        QTest::addRow("screen 1000, 820 panel") << QSizeF(1000, 800) << 820.0 << 4 << (772.0 - 24) / 4;
        QTest::addRow("screen 800, 720 minimum") << QSizeF(800, 600) << 720.0 << 3 << (672.0 - 16) / 3;
        // The panel is 1049.6 wide and the grid 1001.6, just enough for a fifth column.
        QTest::addRow("screen 1280") << QSizeF(1280, 800) << 1049.6 << 5 << (1001.6 - 32) / 5;
        // A screen of size zero still gets the minimum width, so the layout has usable numbers
        // before the real size is known.
        QTest::addRow("no screen yet") << QSizeF(0, 0) << 720.0 << 3 << (672.0 - 16) / 3;
    }

    void grid()
    {
        QFETCH(QSizeF, screen);
        QFETCH(double, panelWidth);
        QFETCH(int, columns);
        QFETCH(double, tileWidth);
        const QSizeF panel = panelSize(screen);
        QCOMPARE(panel.width(), panelWidth);
        // Unlike the width, the height has no minimum: a screen of height 0 gives a panel of
        // height 0.
        QCOMPARE(panel.height(), 0.86 * screen.height());
        const GridLayout layout = gridLayout(panel.width() - 2 * kDataInset);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.tileWidth, tileWidth);
    }

    void gridEdges()
    {
        // Strictly above the thresholds.
        QCOMPARE(gridLayout(1000).columns, 4);
        // The limits themselves belong to the smaller layout: 1000 has four columns and 1000.5
        // five, while 700 still has three.
        QCOMPARE(gridLayout(1000.5).columns, 5);
        QCOMPARE(gridLayout(700).columns, 3);
        // A width that is not a number, or is negative, must give a tile width of zero, so neither
        // reaches the layout.
        QCOMPARE(gridLayout(qQNaN()).tileWidth, 0.0);
        QCOMPARE(gridLayout(-50).tileWidth, 0.0);
    }

    void legendDashes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<Bands>("spans");
        QTest::addRow("one on 24") << 1 << 24.0 << Bands { { 1.25, 22.75 } };
        // The line is inset by 1.25 at both ends and the dashes lie 4 apart. That leaves 24 - 2.5
        // - 8 = 13.5 for three dashes, 4.5 each: 1.25 to 5.75, then 9.75 to 14.25, then 18.25 to
        // 22.75.
        QTest::addRow("three on 24") << 3 << 24.0 << Bands { { 1.25, 5.75 }, { 9.75, 14.25 }, { 18.25, 22.75 } };
        QTest::addRow("zero counts as one") << 0 << 24.0 << Bands { { 1.25, 22.75 } };
        // Four gaps of 4 and the two ends need 18.5, more than the 18 there is, so nothing is
        // drawn.
        QTest::addRow("no room") << 5 << 18.0 << Bands {};
        // Four dashes would fit, but at (24 - 2.5 - 12) / 4 = 2.375 each they are too short, and
        // the result is empty rather than a row of dots.
        QTest::addRow("dashes under the cap") << 4 << 24.0 << Bands {};
        QTest::addRow("no width") << 1 << 0.0 << Bands {};
        QTest::addRow("NaN width") << 1 << qQNaN() << Bands {};
    }

    void legendDashes()
    {
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(Bands, spans);
        const Bands got = riLegendDashSpans(count, width);
        // Checked before the loop so that the index stays inside the expected list. The ends are
        // then compared one by one, because QCOMPARE allows doubles a small rounding difference
        // and comparing the vectors would not.
        QCOMPARE(got.size(), spans.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].first, spans[i].first);
            QCOMPARE(got[i].second, spans[i].second);
        }
    }

    void summaries_data()
    {
        // A false in the present column means no summary at all, and the headline and bands in
        // that row are then not looked at.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("headline");
        QTest::addColumn<Bands>("bands");

        // The headline is the value from the bucket with the most games. The 30 and 40 minute
        // buckets tie at 40 games, so the shorter one wins with 7. Bands hold the lowest and
        // highest value of their stretch: 20 minutes gives 4 to 4, while 30 and 40 together give 7
        // to 9. The long stretch has no bucket left and is omitted, not shown empty.
        QTest::addRow("kills: 9 games dropped, tie to the shorter")
            << QByteArray(kFourBuckets) << "kills" << true << 7.0 << Bands { { 4, 4 }, { 7, 9 } };
        // The 20 minute bucket has enough games but is too early for this stat, so its 9000
        // appears in neither the headline nor the band.
        QTest::addRow("net worth: late games only")
            << QByteArray(kFourBuckets) << "net_worth" << true << 15000.0 << Bands { { 15000, 21000 } };
        QTest::addRow("a stat outside the sixteen")
            << QByteArray(kFourBuckets) << "gpm_efficiency" << false << 0.0 << Bands {};
        // Denies is a known stat, but with no values to read there is no summary, rather than one
        // full of zeros.
        QTest::addRow("no bucket carries the field")
            << QByteArray(kFourBuckets) << "denies" << false << 0.0 << Bands {};
        // The count is compared as it stands: 9.99 is not rounded up to 10.
        QTest::addRow("all under 10 games")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 9, "kills": 3}, "30": {"total_games": 9.99,
                "kills": 5}}})")
            << "kills" << false << 0.0 << Bands {};
        // With 10 games everywhere the shortest bucket wins, which is 15 minutes with 2 kills,
        // although it comes second in the text. The bands come out by minute too: 2, 6, 11.
        QTest::addRow("exactly 10 qualifies; keys in any order")
            << QByteArray(R"({"by_duration": {"45_50": {"total_games": 10, "kills": 11},
                "15_20": {"total_games": 10, "kills": 2}, "30_35": {"total_games": 10, "kills": 6}}})")
            << "kills" << true << 2.0 << Bands { { 2, 2 }, { 6, 6 }, { 11, 11 } };
        // Each bucket that must be skipped carries 50 kills, so letting one in would change the
        // band or the headline. They fail on a key without a leading minute, a game count written
        // as text, a missing count and a negative minute.
        QTest::addRow("key without underscore, letters, text games skipped")
            << QByteArray(R"({"by_duration": {"30": {"total_games": 20, "kills": 5},
                "late_game": {"total_games": 99, "kills": 50}, "20_25": {"total_games": "99", "kills": 50},
                "25_30": {"kills": 50}, "-5_0": {"total_games": 99, "kills": 50}}})")
            << "kills" << true << 5.0 << Bands { { 5, 5 } };
        // The split goes by the starting minute, so "34_35" is in the first band and "35_40" in
        // the second. The headline is 3 because 31 games beat 30, and the second band is 3 to 4 by
        // size, not in order of time.
        QTest::addRow("plateau: two bands at 35")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 30, "denies": 6},
                "34_35": {"total_games": 30, "denies": 8}, "35_40": {"total_games": 30, "denies": 4},
                "60_65": {"total_games": 31, "denies": 3}}})")
            << "denies" << true << 3.0 << Bands { { 6, 8 }, { 3, 4 } };
        // A fast stat is not split by time: the 20 and 50 minute buckets form a single band from
        // 120 to 400.
        QTest::addRow("fast: one band over all")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 30, "last_hits": 120},
                "50_55": {"total_games": 20, "last_hits": 400}}})")
            << "last_hits" << true << 120.0 << Bands { { 120, 400 } };
        // The 20 minute bucket has the most games, 90, but is not a late one. Of the late two, 60
        // games beat 50, so the headline is 560.
        QTest::addRow("flat gpm: late games, no bands")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 90, "gold_per_min": 400},
                "30_35": {"total_games": 50, "gold_per_min": 520}, "40_45": {"total_games": 60,
                "gold_per_min": 560}}})")
            << "gpm" << true << 560.0 << Bands {};
        // The stat key and the file's field differ here: total_camps_stacked is read from
        // camps_stacked. The early bucket counts, so this stat is not limited to late games.
        QTest::addRow("coarse camps: no bands")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 90, "camps_stacked": 3}}})")
            << "total_camps_stacked" << true << 3.0 << Bands {};
        // The text "7" is skipped, not converted. The headline comes from the 1e308 games, so it
        // is -1e300, and both huge values fall in one band.
        QTest::addRow("hostile numbers: text and huge values")
            << QByteArray(R"({"by_duration": {"20_25": {"total_games": 1e300, "kills": "7"},
                "30_35": {"total_games": 1e300, "kills": 1e300}, "40_45": {"total_games": 1e308,
                "kills": -1e300}}})")
            << "kills" << true << -1e300 << Bands { { -1e300, 1e300 } };
        // The later entry replaces the earlier one both for the whole bucket and inside it, so 50
        // games and 9 kills remain.
        QTest::addRow("duplicate keys: the last value, no throw")
            << QByteArray(R"({"by_duration": {"30_35": {"total_games": 5, "kills": 1},
                "30_35": {"total_games": 50, "kills": 8, "kills": 9}}})")
            << "kills" << true << 9.0 << Bands { { 9, 9 } };
    }

    void summaries()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(double, headline);
        QFETCH(Bands, bands);
        // A refused file and one with no usable bucket look the same here, as bucketsOf() turns
        // both into an empty set.
        const std::optional<RiBenchmarkSummary> summary = RiBenchmarkSummary::from(bucketsOf(file.constData()), key);
        QCOMPARE(summary.has_value(), present);
        if (!summary)
            return;
        QCOMPARE(summary->headline, headline);
        // Vector equality is exact, so the bands must carry the file's numbers unchanged.
        QCOMPARE(summary->bands, bands);
    }

    void readsOnlyObjectBuckets()
    {
        // Dereferences the parse result directly, so it may only be given valid JSON.
        const auto read = [](const char *json) { return riReadBenchmarkBuckets(*parseJson(std::string_view(json))); };
        QVERIFY(!read(R"([1, 2])"));
        QVERIFY(!read(R"({"by_duration": [1]})"));
        QVERIFY(!read(R"({"buckets": {}})"));
        // An empty object is a readable file without buckets, which differs from the refusals
        // above.
        QCOMPARE(read(R"({"by_duration": {}})")->size(), 0u);
        // One bad entry does not spoil the file: the number, the null and the list are passed over
        // and the single object stays.
        const std::optional<RiBenchmarkBuckets> mixed
            = read(R"({"by_duration": {"10_15": 3, "20_25": {"total_games": 12}, "x": null, "30_35": []}})");
        QCOMPARE(mixed->size(), 1u);
        QCOMPARE(mixed->front().key, QStringLiteral("20_25"));
    }

    void tenThousandBuckets()
    {
        // The starting minutes repeat from 20 to 59, but the index after the underscore keeps the
        // 10000 keys distinct. Counts start at 10, so no bucket falls below the limit.
        Json byDuration = Json::object();
        for (int i = 0; i < 10000; ++i)
            byDuration[std::to_string(20 + i % 40) + "_" + std::to_string(i)]
                = Json { { "total_games", 10 + i }, { "kills", i }, { "deaths", "many" } };
        const RiBenchmarkBuckets buckets = *riReadBenchmarkBuckets(Json { { "by_duration", byDuration } });
        QCOMPARE(buckets.size(), 10000u);
        const std::optional<RiBenchmarkSummary> kills = RiBenchmarkSummary::from(buckets, QStringLiteral("kills"));
        // The last bucket has the most games, 10009, and so its 9999 kills are the headline.
        // Minutes 20 to 59 reach into the three bands.
        QCOMPARE(kills->headline, 9999.0);
        QCOMPARE(kills->bands.size(), 3u);
        // Deaths is text in every bucket, so a known field with no number in it gives no summary.
        QVERIFY(!RiBenchmarkSummary::from(buckets, QStringLiteral("deaths")));
        // The sum of 10 + i over 10000 buckets: 100000 + 49995000 = 50095000.
        QCOMPARE(riBenchmarkTotalGames(buckets), qint64(10000) * 10 + qint64(9999) * 10000 / 2);
    }

    void totalGamesSaturates()
    {
        // A sum beyond the 64-bit range stops at the largest value instead of overflowing, and the
        // count given as text adds nothing.
        QCOMPARE(riBenchmarkTotalGames(bucketsOf(R"({"by_duration": {"a": {"total_games": 1e300},
            "b": {"total_games": 1e300}, "c": {"total_games": "12"}}})")),
            std::numeric_limits<qint64>::max());
        // 12.9 and 30 give 42, the fraction being cut off and not rounded. The keys have no
        // minutes and still count, so the total does not depend on the rules for bands. A bucket
        // without a count adds nothing.
        QCOMPARE(riBenchmarkTotalGames(bucketsOf(R"({"by_duration": {"a": {"total_games": 12.9},
            "b": {"total_games": 30}, "c": {}}})")),
            42);
    }

    void formatting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Participation is already a percentage, so it is rounded and not multiplied by 100.
        QTest::addRow("participation") << "kill_participation" << 57.5 << "58%";
        // The choice of the short form is made before rounding: 999.6 is under 1000, so it is
        // written out in full and becomes "1000", not "1.0k".
        QTest::addRow("net worth under 1000 rounds up") << "net_worth" << 999.6 << "1000";
        QTest::addRow("net worth in thousands") << "net_worth" << 12345.0 << "12.3k";
        // Exactly 1000 already takes the short form and keeps its decimal.
        QTest::addRow("hero damage at 1000") << "hero_damage" << 1000.0 << "1.0k";
        // A whole value is shown without a decimal.
        QTest::addRow("whole kda") << "kda" << 3.0 << "3";
        QTest::addRow("kda with a decimal") << "kda" << 2.74 << "2.7";
        // 2.25 is exact in binary, so this is a true half; rounding to even would give 2.2.
        QTest::addRow("half away from zero") << "kills" << 2.25 << "2.3";
        QTest::addRow("NaN") << "kills" << qQNaN() << "-";
        QTest::addRow("infinity") << "net_worth" << qInf() << "-";
        // 1e20 is larger than a 64-bit integer can hold, so whole values must be written without
        // passing through one.
        QTest::addRow("huge whole value") << "kills" << 1e20 << "100000000000000000000";
    }

    void formatting()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(riFormatBenchmark(key, value), text);
    }

    void groupTexts()
    {
        // A missing value gets the same dash as one that is not a number.
        QCOMPARE(riFormatBenchmark(QStringLiteral("kills"), std::nullopt), QStringLiteral("-"));
        RiBenchmarkSummary summary;
        // The first band differs as numbers but not as text: both ends show as 3.0, so it is
        // written once instead of as "3.0-3.0". The same bands are formatted again below as net
        // worth, where the thousands form applies to both ends.
        summary.bands = { { 3.04, 3.01 }, { 4, 9 }, { 12000, 15500 } };
        QCOMPARE(riBenchmarkGroupText(QStringLiteral("kda"), summary),
            QStringList({ QStringLiteral("3.0"), QStringLiteral("4-9"), QStringLiteral("12000-15500") }));
        QCOMPARE(riBenchmarkGroupText(QStringLiteral("net_worth"), summary).last(), QStringLiteral("12.0k-15.5k"));
        // Takes the number of bands, so a stat without bands gets no heading.
        QCOMPARE(bandEyebrow(0), QString());
        QCOMPARE(bandEyebrow(1), QStringLiteral("TYPICAL RANGE"));
        QCOMPARE(bandEyebrow(2), QStringLiteral("LOW \u00B7 HIGH"));
        QCOMPARE(bandEyebrow(3), QStringLiteral("LOW \u00B7 MID \u00B7 HIGH"));
    }

    void shapes()
    {
        // The first and last keys are pinned as well as the size, so a reordered list fails here.
        QCOMPARE(riBenchmarkStatKeys().size(), 16);
        QCOMPARE(riBenchmarkStatKeys().first(), QStringLiteral("net_worth"));
        QCOMPARE(riBenchmarkStatKeys().last(), QStringLiteral("total_camps_stacked"));
        QCOMPARE(riBenchmarkShapeFor(QStringLiteral("denies")), RiBenchmarkShape::plateau);
        QCOMPARE(riBenchmarkShapeFor(QStringLiteral("sen_placed")), RiBenchmarkShape::fast);
        // An unknown stat still gets a shape, slow, but no field. It is the missing field that
        // marks it as unknown.
        QCOMPARE(riBenchmarkShapeFor(QStringLiteral("no_such_stat")), RiBenchmarkShape::slow);
        QCOMPARE(riBenchmarkFieldFor(QStringLiteral("xpm")), std::optional<QString>("xp_per_min"));
        QCOMPARE(riBenchmarkFieldFor(QStringLiteral("no_such_stat")), std::nullopt);
    }
};

// The types used here come from Qt Core, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBenchmarkExplorerRules)
#include "tst_benchmark_explorer_rules.moc"
