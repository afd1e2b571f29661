// The all-stats side column as values: chip tones, which categories get a
// group and in what order, which stat is focused, the focus dock's texts,
// the share bar's segments and the tick strip.
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats.h"

#include <QTest>

#include <limits>

using namespace quorvalis;
using namespace quorvalis::RiAllStats;

// QFETCH and addColumn carry values through Qt's metatype system, which has to know these types
// before a data function uses them. The macro must stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<RiVerdict>)
Q_DECLARE_METATYPE(PerfTone)
Q_DECLARE_METATYPE(RiTagCounts)

namespace {

// Builds a stat from its key alone where nothing else matters. The defaults describe a stat that
// has data but no verdict, which is not the same as one without data. Shares, score, tag counts
// and the number of games are left at RiStat's own defaults, so a test that depends on them sets
// them itself.
RiStat stat(QString key, RiCategory category = RiCategory::economy, std::optional<RiVerdict> verdict = std::nullopt,
    bool hasData = true)
{
    RiStat s;
    s.key = key;
    s.label = key.toUpper();
    s.shortLabel = key.left(3);
    s.category = category;
    s.verdict = verdict;
    s.hasData = hasData;
    return s;
}

// Translates colours back into tag numbers, so that a failed comparison prints something readable.
// This relies on the four tag colours being distinct: two equal ones would add two names for a
// single tick. A colour that belongs to no tag adds nothing, and the list comes out too short.
QStringList tickNames(const std::vector<QColor> &ticks)
{
    QStringList names;
    for (const QColor &tick : ticks) {
        for (const RiTag tag : { RiTag::standout, RiTag::solid, RiTag::opportunity, RiTag::critical }) {
            if (tickColor(tag) == tick)
                names << QString::number(int(tag));
        }
    }
    return names;
}

// Joins the parts without adding anything, so the blanks and commas in the expected texts must
// come from the parts themselves.
QString lineText(const TickStrip &strip)
{
    QString text;
    for (const TickPart &part : strip.line)
        text += part.text;
    return text;
}

} // namespace

// Holds no state between tests; stats are built inside the test that needs them. A slot whose name
// ends in _data fills the table for the slot of the same name, which Qt Test then runs once per
// row.
class TestRiAllStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tonesFollowTheVerdict_data()
    {
        QTest::addColumn<std::optional<RiVerdict>>("verdict");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QRgb>("rail");
        QTest::addColumn<PerfTone>("tone");
        QTest::addColumn<QString>("tag");
        QTest::newRow("strength") << std::optional(RiVerdict::strength) << true << QRgb(0xFF44D37A) << PerfTone::radiant
                                  << "Consistent strength";
        QTest::newRow("to improve") << std::optional(RiVerdict::areaToImprove) << true << QRgb(0xFFFF4D4D)
                                    << PerfTone::dire << "Area to improve";
        QTest::newRow("swing") << std::optional(RiVerdict::inconsistent) << true << QRgb(0xFFF5C542) << PerfTone::warn
                               << "Unstable swing";
        // This row and the next share the neutral tone and the lack of a verdict. hasData alone
        // separates them, and it has to change both the rail colour and the tag.
        QTest::newRow("unjudged") << std::optional<RiVerdict>() << true << QRgb(0xFF8FA6C4) << PerfTone::neutral
                                  << "Unjudged";
        QTest::newRow("no data") << std::optional<RiVerdict>() << false << QRgb(0xFF7088A8) << PerfTone::neutral
                                 << "No data";
    }
    void tonesFollowTheVerdict()
    {
        QFETCH(std::optional<RiVerdict>, verdict);
        QFETCH(bool, hasData);
        QFETCH(QRgb, rail);
        QFETCH(PerfTone, tone);
        QFETCH(QString, tag);
        const RiStat s = stat(QStringLiteral("gpm"), RiCategory::economy, verdict, hasData);
        // rgba() includes the alpha byte, so a change in opacity fails here as well as a change of
        // hue.
        QCOMPARE(railToneOf(s).rgba(), rail);
        QCOMPARE(verdictTone(s), tone);
        const StatDetail detail = statDetail(s, std::nullopt);
        QCOMPARE(detail.tag, tag);
        // The dock's tone must equal the one verdictTone gave above, otherwise a chip and its
        // details would disagree.
        QCOMPARE(detail.tone, tone);
    }

    void groupsKeepTheDeclaredOrder()
    {
        // The input starts with survival and has economy second, yet economy is expected first, so
        // the order does not come from the input. net_worth is filed under survival to show that
        // grouping goes by the category field and not by the key.
        const RiStatVector stats { stat("deaths", RiCategory::survival), stat("gpm", RiCategory::economy),
            stat("tower_damage", RiCategory::otherStats), stat("net_worth", RiCategory::survival) };
        const std::vector<RiCategory> expected { RiCategory::economy, RiCategory::survival, RiCategory::otherStats };
        QCOMPARE(presentCategories(stats), expected);
        // The results are positions in the full vector, in ascending order: deaths at 0 and
        // net_worth at 3. They index stats directly, not a filtered copy.
        QCOMPARE(statsIn(stats, RiCategory::survival), (std::vector<int> { 0, 3 }));
        QVERIFY(statsIn(stats, RiCategory::heroImpact).empty());
        QVERIFY(presentCategories({}).empty());
    }

    void focusIsTheHoveredElseThePinnedStat_data()
    {
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<int>("index");
        QTest::newRow("none") << ""
                              << "" << -1;
        QTest::newRow("hovered") << "kills"
                                 << "" << 1;
        QTest::newRow("pinned") << ""
                                << "deaths" << 2;
        QTest::newRow("hover over pin") << "kills"
                                        << "deaths" << 1;
        // A hovered key among no stats hides the pin: the dock summarises.
        QTest::newRow("unknown hover hides pin") << "gone"
                                                 << "deaths" << -1;
        // gpm stands at 0 and again at 3; the search stops at the first match.
        QTest::newRow("first of twins") << "gpm"
                                        << "" << 0;
    }
    void focusIsTheHoveredElseThePinnedStat()
    {
        QFETCH(QString, hovered);
        QFETCH(QString, pinned);
        QFETCH(int, index);
        const RiStatVector stats { stat("gpm"), stat("kills"), stat("deaths"), stat("gpm") };
        QCOMPARE(focusIndex(stats, hovered, pinned), index);
    }

    void scoreReadsAsTheShortestDecimal_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("text");
        QTest::newRow("7.2") << 7.2 << "7.2";
        // A whole number keeps one decimal, so "10" alone would fail.
        QTest::newRow("10") << 10.0 << "10.0";
        QTest::newRow("0") << 0.0 << "0.0";
        // Negative zero loses its sign, which a plain number conversion could let through as "-0".
        QTest::newRow("-0") << -0.0 << "0.0";
        // The sum is not exactly 0.3 in binary. The shortest text that reads back as the same
        // double needs all these digits, so the function must not round for display.
        QTest::newRow("long") << 0.1 + 0.2 << "0.30000000000000004";
        // NaN and infinity have no sensible decimal, so both fall back to the text of zero.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0.0";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "0.0";
        // Exponent form is left as it is, with no ".0" added.
        QTest::newRow("1e300") << 1e300 << "1e+300";
    }
    void scoreReadsAsTheShortestDecimal()
    {
        QFETCH(double, score);
        QFETCH(QString, text);
        QCOMPARE(scoreText(score), text);
    }

    void detailTakesTheRubricOrItsFallback()
    {
        // A placeholder: no data, no verdict, the rubric's words, no games.
        RiStat placeholder = RiStat::noData(RiCategory::survival, "deaths", "Deaths", "DTH");
        // The rubric has a description but no grading note, so the description is used while the
        // grading block stays absent.
        StatDetail detail = statDetail(placeholder, RiRubric { "Times you died.", std::nullopt });
        QCOMPARE(detail.tag, QStringLiteral("No data"));
        QCOMPARE(detail.tone, PerfTone::neutral);
        QCOMPARE(detail.score, QStringLiteral("0.0"));
        QCOMPARE(detail.category, QStringLiteral("Survival"));
        QCOMPARE(detail.title, QStringLiteral("Deaths"));
        QCOMPARE(detail.description, QStringLiteral("Times you died."));
        QVERIFY(!detail.grading);
        QVERIFY(!detail.hasData);

        RiStat judged = stat("gpm", RiCategory::supportContribution, RiVerdict::strength);
        judged.score = 7.2;
        detail = statDetail(judged, RiRubric { "Gold per minute.", QStringLiteral("Against your bracket.") });
        // The category's caption is a text of its own: supportContribution reads "Utility", so it
        // cannot be derived from the enumerator's name.
        QCOMPARE(detail.category, QStringLiteral("Utility"));
        QCOMPARE(detail.score, QStringLiteral("7.2"));
        // Has to come before the two lines that dereference grading; a failure here ends the test.
        QVERIFY(detail.grading);
        QCOMPARE(detail.grading->heading, QStringLiteral("HOW THIS IS GRADED"));
        QCOMPARE(detail.grading->note, QStringLiteral("Against your bracket."));
        QVERIFY(detail.hasData);

        // The same stat without a rubric. The description falls back to a stock sentence and
        // grading goes away, so neither may linger from the stat itself.
        detail = statDetail(judged, std::nullopt);
        QCOMPARE(detail.description, QStringLiteral("Judged stat from your recent games."));
        QVERIFY(!detail.grading);
    }

    void sharesClampTheNeutralPart_data()
    {
        QTest::addColumn<qint64>("good");
        QTest::addColumn<qint64>("bad");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("fractions");
        QTest::addColumn<QList<QRgb>>("colours");
        // Neutral is what remains of 100: 100 - 60 - 50 = -10, held at 0. The bar then divides by
        // the actual total of 110, giving about 0.545 and 0.455, so it is still filled exactly.
        // The zero part gets no segment, which is why two fractions face three texts.
        QTest::newRow("over 100") << qint64(60) << qint64(50) << QStringList { "60%", "0%", "50%" }
                                  << QList<double> { 60.0 / 110, 50.0 / 110 } << QList<QRgb> { 0xFF44D37A, 0xFFFF4D4D };
        // 100 - 10 - 20 leaves 70 for neutral. The total is 100, so the fractions are simply the
        // percentages.
        QTest::newRow("three parts") << qint64(10) << qint64(20) << QStringList { "10%", "70%", "20%" }
                                     << QList<double> { 0.1, 0.7, 0.2 }
                                     << QList<QRgb> { 0xFF44D37A, 0x29FFFFFF, 0xFFFF4D4D };
        QTest::newRow("all neutral") << qint64(0) << qint64(0) << QStringList { "0%", "100%", "0%" }
                                     << QList<double> { 1.0 } << QList<QRgb> { 0x29FFFFFF };
        // Shares from a document may be anything: the bar holds each to
        // 0..100, the texts say what was written.
        QTest::newRow("hostile") << std::numeric_limits<qint64>::max() << qint64(-5)
                                 << QStringList { "9223372036854775807%", "0%", "-5%" } << QList<double> { 1.0 }
                                 << QList<QRgb> { 0xFF44D37A };
    }
    void sharesClampTheNeutralPart()
    {
        QFETCH(qint64, good);
        QFETCH(qint64, bad);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, fractions);
        QFETCH(QList<QRgb>, colours);
        RiStat s = stat("gpm");
        s.goodPct = good;
        s.badPct = bad;
        const StatDetail detail = statDetail(s, std::nullopt);
        // The order of the shares is fixed as good, neutral, bad, and it matches the order of the
        // texts in the rows.
        const QStringList words { "strong", "neutral", "problem" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(detail.shares[size_t(i)].percent, texts[i]);
            QCOMPARE(detail.shares[size_t(i)].word, words[i]);
        }
        const std::vector<ShareSegment> bar = shareBar(s);
        // The number of segments varies from one to three, so it is compared before the loop
        // indexes the bar.
        QCOMPARE(int(bar.size()), fractions.size());
        for (int i = 0; i < fractions.size(); ++i) {
            // qFuzzyCompare is relative and unsuited to comparing with zero. That does not arise
            // here, because the expected fractions leave out empty parts.
            QVERIFY2(qFuzzyCompare(bar[size_t(i)].fraction, fractions[i]), qPrintable(QString::number(i)));
            QCOMPARE(bar[size_t(i)].color.rgba(), colours[i]);
        }
    }

    void summaryCountsTheVerdicts()
    {
        // Two strengths, one swing and one to improve make four judged stats. "e" has no verdict
        // and "f" has no data, so both count towards the total of six but appear in none of the
        // three verdict figures.
        const RiStatVector stats { stat("a", RiCategory::economy, RiVerdict::strength),
            stat("b", RiCategory::economy, RiVerdict::strength),
            stat("c", RiCategory::survival, RiVerdict::inconsistent),
            stat("d", RiCategory::survival, RiVerdict::areaToImprove), stat("e"),
            stat("f", RiCategory::otherStats, std::nullopt, false) };
        const RoleSummary summary = roleSummary(stats, QStringLiteral("Soft Support"));
        QCOMPARE(summary.eyebrow, QStringLiteral("All signals live"));
        QCOMPARE(summary.title, QStringLiteral("Your full Soft Support footprint"));
        QCOMPARE(summary.count, qint64(6));
        QCOMPARE(summary.countWord, QStringLiteral("stats"));
        // The words do not follow the number: a count of one still reads "1 swings".
        QCOMPARE(summary.body,
            QStringLiteral("Every point is one stat: 2 strengths, 1 to improve, 1 swings. Hover a chip or a point, and "
                           "click a chip to pin it."));
    }

    void ticksKeepTheirOrderPerKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<RiTagCounts>("tags");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("line");
        const auto names = [](std::initializer_list<RiTag> tags) {
            QStringList out;
            for (const RiTag tag : tags)
                out << QString::number(int(tag));
            return out;
        };
        // The ticks are expected in an order other than that of the counts, and always the same
        // one for this key. A change to how the key arranges the ticks therefore shows up here.
        // The text keeps standout, solid, opportunity, critical whatever the ticks do.
        QTest::newRow("deaths, one of each")
            << "deaths" << RiTagCounts { 1, 1, 1, 1 }
            << names({ RiTag::standout, RiTag::critical, RiTag::solid, RiTag::opportunity })
            << "1 standout   1 solid   1 opportunity   1 critical, of 12 games";
        // Without tags there are no ticks, but the line still lists the zeros and the number of
        // games.
        QTest::newRow("none") << "deaths" << RiTagCounts {} << QStringList {}
                              << "0 standout   0 solid   0 opportunity   0 critical, of 12 games";
        // A single tick has just one possible order, so this row tests the mapping from count to
        // colour apart from any arranging. The third count belongs to opportunity.
        QTest::newRow("one, unshuffled") << "gpm" << RiTagCounts { 0, 0, 1, 0 } << names({ RiTag::opportunity })
                                         << "0 standout   0 solid   1 opportunity   0 critical, of 12 games";
    }
    void ticksKeepTheirOrderPerKey()
    {
        QFETCH(QString, key);
        QFETCH(RiTagCounts, tags);
        QFETCH(QStringList, order);
        QFETCH(QString, line);
        RiStat s = stat(key);
        s.tags = tags;
        // Set apart from the tags on purpose: the rows hold four, none and one tag, yet the line
        // says 12, so the number of games is not a sum of the tag counts.
        s.n = 12;
        const TickStrip strip = tickStrip(s);
        QCOMPARE(tickNames(strip.ticks), order);
        QCOMPARE(lineText(strip), line);
        // The five counts are the line's numbers.
        QStringList numbers;
        for (const TickPart &part : strip.line) {
            if (part.number)
                numbers << part.text;
        }
        // Four tag counts and the number of games. The words between them must not be flagged as
        // numbers.
        QCOMPARE(numbers.size(), 5);
    }

    void anotherKeyKeepsTheColourCounts()
    {
        RiStat s = stat("kills");
        s.tags = { 3, 2, 1, 4 };
        QStringList sorted = tickNames(tickStrip(s).ticks);
        // Sorting removes the arrangement that belongs to the key and leaves the amounts: 3 + 2 +
        // 1 + 4 = 10 ticks, with no colour gained or lost.
        sorted.sort();
        QCOMPARE(sorted, (QStringList { "0", "0", "0", "1", "1", "2", "3", "3", "3", "3" }));
    }

    void aHugeTagCountDrawsAtMostTheCapButSaysTheCount()
    {
        RiStat s = stat("deaths");
        // 2^31 is one more than a 32-bit int can hold, so narrowing would show. Together with the
        // largest qint64 the plain sum of the counts would overflow, so the cap has to be applied
        // without relying on that sum.
        s.tags = { qint64(1) << 31, 0, 0, std::numeric_limits<qint64>::max() };
        s.n = std::numeric_limits<qint64>::max();
        const TickStrip strip = tickStrip(s);
        QCOMPARE(int(strip.ticks.size()), kRiMaxTimelineTicks);
        QCOMPARE(strip.line.front().text, QStringLiteral("2147483648"));
        // Parts 0, 6 and 8 are the standout count, the critical count and the number of games.
        // Splitting the words into more or fewer parts would shift these positions.
        QCOMPARE(strip.line[6].text, QStringLiteral("9223372036854775807"));
        QCOMPARE(strip.line[8].text, QStringLiteral("9223372036854775807"));
    }
};

// QColor is a plain value type, so the colours can be compared without a GUI application.
QTEST_GUILESS_MAIN(TestRiAllStats)
#include "tst_ri_all_stats.moc"
