/*
 * Exercises the texts, score bands and layout rules behind the profile cards, mostly as
 * data-driven Qt tests in which a slot X runs once per row of X_data. The rank tests share one
 * static table inside RankIconHelper, so each of them loads the table it needs before asking for a
 * label. The other tests call static rules that take plain values, apart from one that measures
 * real text and so depends on the fonts registered at the start. Some rules are reached through
 * Qml-named wrappers as well, which take doubles, strings or a QVariant.
 */
#include "core/theme/ds_type.h"
#include "core/theme/font_registry.h"
#include "core/utils/icon_helpers.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_rules.h"
#include "presentation/screens/performance/performance_profile_widget/profile_card/profile_overview_text.h"
#include "support/task_probe.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace quorvalis;

namespace {

using Verdict = OverallScoreBand::Verdict;

// A table named as the design names ranks: the tier alone, stars left to
// the code's last digit.
const QByteArray kTierTable = R"({
    "rankIconMap": {"54": "assets/ranks/rank_5_4.png", "80": "assets/ranks/rank_8.png"},
    "rankNameMap": {"54": "Legend", "50": "Legend", "56": "Legend", "80": "Immortal", "7": "Herald", "75": "",
                    "9223372036854775807": "Divine"}
})";

// Swaps the rank table for one test and tells whether it loaded. A given table is served for
// whatever path is asked, so the tests do not depend on asset paths. An empty one installs a
// default AssetReader, which rankLabelOverTheAppTable uses to get the app's own table.
bool loadRanks(const QByteArray &table)
{
    // The helper's table outlives a test function, so the old one is dropped before the reader
    // changes and initialize() runs again.
    RankIconHelper::reset();
    // The lambda holds its own copy of the table, because the reader stays installed after this
    // function and its argument are gone.
    setIconAssetReader(table.isEmpty() ? AssetReader() : AssetReader([table](const QString &) { return table; }));
    // The task having finished is not enough; the helper must also report a loaded table, or a
    // later empty label would prove nothing.
    return test::runUntilDone(RankIconHelper::initialize())->done && RankIconHelper::isLoaded();
}

} // namespace

class TestProfileCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // stackingMeasured needs the app's fonts to get real widths. When this check fails, Qt Test
    // runs none of the test functions.
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    void cleanupTestCase()
    {
        // The default reader goes back first, so a load after the reset would not read through a
        // test's lambda.
        setIconAssetReader({});
        RankIconHelper::reset();
    }

    void rankLabel_data()
    {
        // The name is found by the whole code and the last digit gives the stars: 54 finds
        // "Legend", 54 % 10 is 4, hence "LEGEND 4". Only digits 1 to 5 count as stars, so 50, 56,
        // 80 and 7 show the upper-cased name alone.
        QTest::addColumn<std::optional<qint64>>("rankInfo");
        QTest::addColumn<QString>("label");
        QTest::addRow("54 legend four") << std::optional<qint64>(54) << QStringLiteral("LEGEND 4");
        QTest::addRow("50 no star digit") << std::optional<qint64>(50) << QStringLiteral("LEGEND");
        QTest::addRow("56 beyond five stars") << std::optional<qint64>(56) << QStringLiteral("LEGEND");
        QTest::addRow("80 name alone") << std::optional<qint64>(80) << QStringLiteral("IMMORTAL");
        QTest::addRow("7 under ten no stars") << std::optional<qint64>(7) << QStringLiteral("HERALD");
        // The last digit of 75 would be a valid star count, but with an empty name there is no
        // label at all, not a lone "5".
        QTest::addRow("empty name is none") << std::optional<qint64>(75) << QString();
        QTest::addRow("missing code") << std::optional<qint64>(33) << QString();
        QTest::addRow("no rank") << std::optional<qint64>() << QString();
        // The table has this code as a key, so the lookup must keep all 64 bits. It ends in 7,
        // which adds no stars.
        QTest::addRow("largest code") << std::optional<qint64>(std::numeric_limits<qint64>::max())
                                      << QStringLiteral("DIVINE");
    }
    void rankLabel()
    {
        QFETCH(std::optional<qint64>, rankInfo);
        QFETCH(QString, label);
        QVERIFY(loadRanks(kTierTable));
        // A missing label comes back as an empty optional; value_or lets the rows state that case
        // as an empty QString.
        QCOMPARE(ProfileOverviewText::rankLabel(rankInfo).value_or(QString()), label);
    }

    // The app's own table already names each star ("Legend 4"); the label
    // must not repeat it.
    void rankLabelOverTheAppTable()
    {
        QVERIFY(loadRanks({}));
        QCOMPARE(ProfileOverviewText::rankLabel(54).value_or(QString()), QStringLiteral("LEGEND 4"));
        QCOMPARE(ProfileOverviewText::rankLabel(80).value_or(QString()), QStringLiteral("IMMORTAL"));
        // The app's table has no entry for 7, so both the label and the icon are absent. The tier
        // table above does name 7, which shows that the reload took effect.
        QVERIFY(!ProfileOverviewText::rankLabel(7));
        QVERIFY(ProfileOverviewTextQml::hasRankIcon(54));
        QVERIFY(!ProfileOverviewTextQml::hasRankIcon(7));
    }

    // QML hands the code over as whatever the binding holds.
    void rankCodeFromQml_data()
    {
        // A number may arrive as a double, undefined as an invalid QVariant and null as a nullptr
        // value. What cannot be read as a finite number must give an empty label.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::addRow("number") << QVariant(54.0) << QStringLiteral("LEGEND 4");
        QTest::addRow("undefined") << QVariant() << QString();
        QTest::addRow("null") << QVariant::fromValue(nullptr) << QString();
        QTest::addRow("nan") << QVariant(std::nan("")) << QString();
        QTest::addRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << QString();
        // A finite value too large for qint64 is held at 9223372036854775807, which the tier table
        // names "Divine". Infinity in the row before is not clamped this way and gives no label.
        QTest::addRow("beyond 64 bits") << QVariant(1e300) << QStringLiteral("DIVINE");
        QTest::addRow("text") << QVariant(QStringLiteral("legend")) << QString();
    }
    void rankCodeFromQml()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        QVERIFY(loadRanks(kTierTable));
        QCOMPARE(ProfileOverviewTextQml::rankLabel(value), label);
    }

    void identityLine_data()
    {
        // The count part appears only for a count above zero, so 0, -3 and NaN leave the date
        // alone. An empty date turns into "Not Available" without dropping the count. The wording
        // has no singular: 1 gives "1 matches".
        QTest::addColumn<QString>("lastPlayed");
        QTest::addColumn<double>("matches");
        QTest::addColumn<QString>("line");
        QTest::addRow("no matches") << QStringLiteral("7 Mar 2025") << 0.0 << QStringLiteral("Last played 7 Mar 2025");
        QTest::addRow("23 matches") << QStringLiteral("7 Mar 2025") << 23.0
                                    << QStringLiteral("Last played 7 Mar 2025 \u00B7 23 matches in window");
        QTest::addRow("one match") << QStringLiteral("7 Mar 2025") << 1.0
                                   << QStringLiteral("Last played 7 Mar 2025 \u00B7 1 matches in window");
        QTest::addRow("negative") << QStringLiteral("7 Mar 2025") << -3.0 << QStringLiteral("Last played 7 Mar 2025");
        QTest::addRow("not played") << QString() << 23.0
                                    << QStringLiteral("Last played Not Available \u00B7 23 matches in window");
        // The count comes in as a double and is held at the largest qint64; an unchecked cast of
        // 1e300 would be undefined behaviour.
        QTest::addRow("beyond 64 bits") << QString() << 1e300
                                        << QStringLiteral("Last played Not Available \u00B7 9223372036854775807"
                                                          " matches in window");
        QTest::addRow("nan") << QString() << std::nan("") << QStringLiteral("Last played Not Available");
    }
    void identityLine()
    {
        QFETCH(QString, lastPlayed);
        QFETCH(double, matches);
        QFETCH(QString, line);
        QCOMPARE(ProfileOverviewTextQml::identityLine(lastPlayed, matches), line);
    }

    void bands_data()
    {
        // Each limit belongs to the band above it: below 4 is areaToImprove, from 4 up to but not
        // including 7 is inconsistent, and 7 or more is strength. Scores outside the usual range
        // are not rejected, so 12 and 1e300 still count as strength.
        QTest::addColumn<double>("score");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<PerfTone>("tone");
        QTest::addColumn<QString>("text");
        const QString improve = QStringLiteral("AREA TO IMPROVE");
        const QString inconsistent = QStringLiteral("INCONSISTENT");
        const QString strength = QStringLiteral("STRENGTH");
        QTest::addRow("3.99") << 3.99 << Verdict::areaToImprove << PerfTone::dire << improve;
        QTest::addRow("4.0") << 4.0 << Verdict::inconsistent << PerfTone::warn << inconsistent;
        QTest::addRow("6.999") << 6.999 << Verdict::inconsistent << PerfTone::warn << inconsistent;
        QTest::addRow("7.0") << 7.0 << Verdict::strength << PerfTone::radiant << strength;
        QTest::addRow("12") << 12.0 << Verdict::strength << PerfTone::radiant << strength;
        // NaN compares false with every number and must land in the middle band. Rewriting the
        // rule as a chain of "at least 7, at least 4, else" would send it to areaToImprove and
        // fail this row.
        QTest::addRow("nan") << std::nan("") << Verdict::inconsistent << PerfTone::warn << inconsistent;
        QTest::addRow("-0") << -0.0 << Verdict::areaToImprove << PerfTone::dire << improve;
        QTest::addRow("-1e300") << -1e300 << Verdict::areaToImprove << PerfTone::dire << improve;
        QTest::addRow("1e300") << 1e300 << Verdict::strength << PerfTone::radiant << strength;
    }
    void bands()
    {
        QFETCH(double, score);
        QFETCH(Verdict, verdict);
        QFETCH(PerfTone, tone);
        QFETCH(QString, text);
        const OverallScoreBand band = OverallScoreRules::bandFor(score);
        QCOMPARE(band.verdict, verdict);
        QCOMPARE(band.tone, tone);
        QCOMPARE(band.text, text);
        // The wrapper returns the tone as an int, which must equal the enum's own value.
        QCOMPARE(OverallScoreRulesQml::bandTone(score), int(tone));
    }

    void caption_data()
    {
        // Zero, negative and NaN counts share the general wording, and 1e300 is held at the
        // largest qint64, the same treatment identityLine gives its count.
        QTest::addColumn<double>("matches");
        QTest::addColumn<QString>("caption");
        QTest::addRow("0") << 0.0 << QStringLiteral("Average across analysed matches");
        QTest::addRow("1") << 1.0 << QStringLiteral("Average across 1 matches");
        QTest::addRow("23") << 23.0 << QStringLiteral("Average across 23 matches");
        QTest::addRow("-5") << -5.0 << QStringLiteral("Average across analysed matches");
        QTest::addRow("nan") << std::nan("") << QStringLiteral("Average across analysed matches");
        QTest::addRow("1e300") << 1e300 << QStringLiteral("Average across 9223372036854775807 matches");
    }
    void caption()
    {
        QFETCH(double, matches);
        QFETCH(QString, caption);
        QCOMPARE(OverallScoreRulesQml::captionText(matches), caption);
    }

    void watermarkSize_data()
    {
        // In a compact card the size follows the height, kept between 0 and 190: 120 stays 120,
        // 300 becomes 190 and -4 becomes 0. A wide card gets 190 whatever its height. An infinite
        // or NaN height must also end at 190, so neither can reach the layout.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("size");
        const qreal inf = std::numeric_limits<qreal>::infinity();
        QTest::addRow("compact 120") << true << qreal(120) << qreal(120);
        QTest::addRow("compact 300") << true << qreal(300) << qreal(190);
        QTest::addRow("compact negative") << true << qreal(-4) << qreal(0);
        QTest::addRow("compact unbounded") << true << inf << qreal(190);
        QTest::addRow("compact nan") << true << qreal(std::nan("")) << qreal(190);
        QTest::addRow("wide 120") << false << qreal(120) << qreal(190);
        QTest::addRow("wide unbounded") << false << inf << qreal(190);
    }
    void watermarkSize()
    {
        QFETCH(bool, compact);
        QFETCH(qreal, height);
        QFETCH(qreal, size);
        QCOMPARE(OverallScoreRules::watermarkSizeFor(compact, height), size);
    }

    void boxClasses()
    {
        QVERIFY(OverallScoreRules::isCompact(400));
        QVERIFY(OverallScoreRules::isCompact(419.9));
        // The limit is exclusive: 419.9 is compact, 420 is not. For short cards the rows fix only
        // that 150 is short and 180 is not.
        QVERIFY(!OverallScoreRules::isCompact(420));
        QVERIFY(OverallScoreRules::isShort(150));
        QVERIFY(!OverallScoreRules::isShort(180));
    }

    // A 400 x 200 card has 360 px for the caption line.
    void stacking_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<qreal>("caption");
        QTest::addColumn<qreal>("band");
        QTest::addColumn<bool>("stacks");
        QTest::addRow("compact, fits") << true << false << qreal(200) << qreal(100) << false;
        // The two texts need a gap of 8 between them: 252 + 8 + 100 is exactly 360 and fits, while
        // 253 makes 361 and stacks.
        QTest::addRow("compact, exactly fits") << true << false << qreal(252) << qreal(100) << false;
        QTest::addRow("compact, a pixel over") << true << false << qreal(253) << qreal(100) << true;
        // 400 + 8 + 100 is far over 360, yet the line stays unstacked, because stacking needs a
        // card that is compact and not short. The wide row below fails the first of these
        // conditions.
        QTest::addRow("compact and short, over") << true << true << qreal(400) << qreal(100) << false;
        QTest::addRow("wide, over") << false << false << qreal(400) << qreal(100) << false;
    }
    void stacking()
    {
        QFETCH(bool, compact);
        QFETCH(bool, isShort);
        QFETCH(qreal, caption);
        QFETCH(qreal, band);
        QFETCH(bool, stacks);
        QCOMPARE(OverallScoreRules::captionStacks(compact, isShort, 360, caption, band), stacks);
    }

    // The widths are measured in the styles the card draws them in.
    void stackingMeasured()
    {
        const QString caption = OverallScoreRules::captionText(23);
        const QString band = QStringLiteral("AREA TO IMPROVE");
        const qreal captionWidth = OverallScoreRules::textWidth(DsType::small(), caption);
        const qreal bandWidth = OverallScoreRules::textWidth(DsType::eyebrow(), band);
        // Guards the checks that follow: if measuring gave zero widths, the comparisons around the
        // tight width would say nothing about real text.
        QVERIFY(captionWidth > 60 && bandWidth > 40);
        QVERIFY(!OverallScoreRulesQml::captionStacks(true, false, 360, caption, band));
        // The exact need is caption, gap of 8 and band. It may be fractional, so the checks step
        // to whole pixels on both sides: a need of 250.4 fits in 251 and must stack in 249.
        const qreal tight = captionWidth + 8 + bandWidth;
        QVERIFY(!OverallScoreRulesQml::captionStacks(true, false, std::ceil(tight), caption, band));
        QVERIFY(OverallScoreRulesQml::captionStacks(true, false, std::floor(tight) - 1, caption, band));
        // The width guard above means the texts need more than 60 + 8 + 40 = 108, so 100 is too
        // narrow; only the short flag prevents stacking.
        QVERIFY(!OverallScoreRulesQml::captionStacks(true, true, 100, caption, band));
    }
};

// Measuring text needs a GUI application object, which this macro creates when the target links Qt
// Gui. The moc include has to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestProfileCards)
#include "tst_profile_cards.moc"
