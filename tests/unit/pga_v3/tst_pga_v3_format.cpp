// The post-game number texts and benchmark comparisons: exact halves away
// from zero, the adaptive decimals of deltas, grouping after rounding, and
// hostile numbers (NaN, infinities, 1e300) that must still give a text.

#include "core/utils/number_text.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QTest>

#include <cstdio>
#include <limits>

using namespace quorvalis;

// Test columns are kept by meta type, so the optional seconds of the time rows and the tones of
// the benchmark rows have to be known to Qt before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(PgaV3Tone)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The text expected wherever there is no number to show: NaN, both infinities and, for times, an
// empty optional.
const QString kDash = QStringLiteral("\u2014");

// An integer-valued double in full, by glibc (exact, and never at a tie).
QString printed(double integral)
{
    // Room for the longest finite double: 309 digits before the point, a sign and the terminating
    // zero make 311 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", integral);
    return QString::fromLatin1(buffer);
}

} // namespace

// QtTest pairs a slot named x with x_data: the data slot fills a table and x runs once per row,
// fetching the columns by name and type. A new case is therefore usually one more row, while a
// renamed or retyped column must change in both slots. Slots without a data partner run once and
// stop at their first failed comparison.
class TestPgaV3Format : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows for plain fixed-point text. The expected strings are ungrouped, because fixedPoint()
    // takes the commas out of the grouped form before it compares.
    void fixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // Exact binary halves go away from zero, where printf goes to even.
        QTest::addRow("0.5") << 0.5 << 0 << "1";
        // Half to even would give 2 here, so this row tells the two rules apart; 0.5 and -2.5 do
        // the same.
        QTest::addRow("2.5") << 2.5 << 0 << "3";
        QTest::addRow("-2.5") << -2.5 << 0 << "-3";
        QTest::addRow("0.25 at 1") << 0.25 << 1 << "0.3";
        // 0.125 is 1/8 and exact in binary, so it is a true tie at two decimals: 0.13 away from
        // zero, 0.12 under half to even.
        QTest::addRow("0.125 at 2") << 0.125 << 2 << "0.13";
        QTest::addRow("-0.125 at 2") << -0.125 << 2 << "-0.13";
        // Not a half in binary: 2.675 is stored as 2.67499999..., 1.005 as
        // 1.00499999..., 0.15 as 0.1499999...
        QTest::addRow("2.675 at 2") << 2.675 << 2 << "2.67";
        QTest::addRow("1.005 at 2") << 1.005 << 2 << "1.00";
        QTest::addRow("0.15 at 1") << 0.15 << 1 << "0.1";
        // 0.0055 is stored as 0.0054999...; 0.0055 * 1000 is 5.5 exactly, so
        // scaling and rounding would give 0.006.
        QTest::addRow("0.0055 at 3") << 0.0055 << 3 << "0.005";
        // Here the nearest double lies slightly above 1.0055, so the same trailing digits as in
        // the row before round up. The stored value decides, not the decimal literal.
        QTest::addRow("1.0055 at 3") << 1.0055 << 3 << "1.006";
        // Just above a half by one ulp.
        QTest::addRow("0.5 + ulp") << std::nextafter(0.5, 1.0) << 0 << "1";
        // The largest double below a half. Adding 0.5 and taking the floor would fail here, as the
        // sum itself rounds to 1.0.
        QTest::addRow("0.5 - ulp") << std::nextafter(0.5, 0.0) << 0 << "0";
        // Carries through nines into a new digit.
        QTest::addRow("9.995 at 2") << 9.9951 << 2 << "10.00";
        // A tie whose carry runs through three nines and adds a fourth digit; the grouped form has
        // to gain a comma at the same moment.
        QTest::addRow("999.5") << 999.5 << 0 << "1000";
        QTest::addRow("padding") << 12.0 << 3 << "12.000";
        // A negative count of decimals acts as 0: 12.7 becomes 13 and is not rounded to hundreds.
        QTest::addRow("negative decimals") << 12.7 << -2 << "13";
        // A negative that rounds to zero keeps its sign; -0.0 is not negative.
        QTest::addRow("-0.4") << -0.4 << 0 << "-0";
        QTest::addRow("-0.0") << -0.0 << 2 << "0.00";
        QTest::addRow("zero") << 0.0 << 0 << "0";
        // Integers in doubles print in full; glibc's printf writes them exactly.
        QTest::addRow("1e300") << 1e300 << 0 << printed(1e300);
        // The least subnormal is about 4.9e-324, so no digit of it reaches the second decimal, yet
        // the zero must still be padded.
        QTest::addRow("least subnormal") << std::numeric_limits<double>::denorm_min() << 2 << "0.00";
        QTest::addRow("largest double") << std::numeric_limits<double>::max() << 0
                                        << printed(std::numeric_limits<double>::max());
        // For non-finite values the count of decimals plays no part: the dash comes back without
        // digits or sign, also for minus infinity.
        QTest::addRow("NaN") << kNaN << 2 << kDash;
        QTest::addRow("inf") << kInf << 0 << kDash;
        QTest::addRow("-inf") << -kInf << 0 << kDash;
    }
    void fixedPoint()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        // Both functions must give the same digits, so a change of the rounding in one of them
        // alone fails here.
        QCOMPARE(formatFixed(value, decimals), expected);
        // Grouped and ungrouped agree up to the commas.
        QCOMPARE(PgaV3Format::fmtNum(value, decimals, true).remove(u','), expected);
    }

    // Conversion to qint64 toward zero. A bare cast of NaN or of a value outside the range is
    // undefined in C++, so these cases have fixed answers: 0 for NaN, the nearer limit for the
    // rest.
    void saturatingTruncation()
    {
        QCOMPARE(truncateSaturated(7.9), 7);
        QCOMPARE(truncateSaturated(-2.5), -2);
        QCOMPARE(truncateSaturated(kNaN), 0);
        QCOMPARE(truncateSaturated(1e300), std::numeric_limits<qint64>::max());
        QCOMPARE(truncateSaturated(-kInf), std::numeric_limits<qint64>::min());
        // This is 2^63, one more than the largest qint64. A double cannot hold 2^63 - 1, so a
        // range check that compares with the limit converted to double must count equality as
        // overflow.
        QCOMPARE(truncateSaturated(9223372036854775808.0), std::numeric_limits<qint64>::max());
        // -2^63 is itself the least qint64, so clamping and exact conversion agree on this value.
        QCOMPARE(truncateSaturated(-9223372036854775808.0), std::numeric_limits<qint64>::min());
        // The largest double below 2^63: doubles of this size lie 1024 apart. It fits and must
        // come through unchanged rather than be clamped too early.
        QCOMPARE(truncateSaturated(9223372036854774784.0), Q_INT64_C(9223372036854774784));
    }

    void saturatingRounding()
    {
        // Ties go away from zero here too, matching the texts; both signs are checked because
        // floor(x + 0.5) would turn -2.5 into -2.
        QCOMPARE(roundSaturated(2.5), 3);
        QCOMPARE(roundSaturated(-2.5), -3);
        QCOMPARE(roundSaturated(0.4), 0);
        QCOMPARE(roundSaturated(-0.4), 0);
        // The double just below 0.5 again, this time for the integer result: adding a half first
        // would give 1.
        QCOMPARE(roundSaturated(0.49999999999999994), 0);
        QCOMPARE(roundSaturated(kNaN), 0);
        QCOMPARE(roundSaturated(1e300), std::numeric_limits<qint64>::max());
        QCOMPARE(roundSaturated(-kInf), std::numeric_limits<qint64>::min());
    }

    void fmtTime_data()
    {
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::addRow("null") << std::optional<double>() << kDash;
        QTest::addRow("NaN") << std::optional(kNaN) << kDash;
        QTest::addRow("inf") << std::optional(kInf) << kDash;
        QTest::addRow("0") << std::optional(0.0) << "0:00";
        // Time is cut, not rounded: 59.9 must not show as 1:00 before the minute is over.
        QTest::addRow("59.9") << std::optional(59.9) << "0:59";
        QTest::addRow("60") << std::optional(60.0) << "1:00";
        QTest::addRow("65") << std::optional(65.0) << "1:05";
        QTest::addRow("125.7") << std::optional(125.7) << "2:05";
        QTest::addRow("547") << std::optional(547.0) << "9:07";
        // There is no hour field, so the minutes simply run past 59: 3660 / 60 = 61.
        QTest::addRow("3660") << std::optional(3660.0) << "61:00";
        // Minutes toward zero, seconds the non-negative remainder.
        QTest::addRow("-65") << std::optional(-65.0) << "-1:55";
        // The exact remainder is a hair under 60, which a double can only hold as 60.0; the text
        // must still say 59, since 0:60 is no time.
        QTest::addRow("tiny negative") << std::optional(-1e-20) << "0:59";
        // The minutes stop at the largest qint64 instead of overflowing, and the seconds read 00.
        QTest::addRow("1e300 saturates") << std::optional(1e300) << "9223372036854775807:00";
    }
    void fmtTime()
    {
        QFETCH(std::optional<double>, seconds);
        QFETCH(QString, expected);
        QCOMPARE(PgaV3Format::fmtTime(seconds), expected);
    }

    // Here d is the number of decimals tried first. A nonzero value that rounds to zero at d gets
    // a second try at d + 2, and if that is zero as well the text is a bare 0.
    void fmtDelta_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("d");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("expected");
        QTest::addRow("12.3") << 12.3 << 0 << false << "+12";
        QTest::addRow("0.04 takes two more decimals") << 0.04 << 0 << false << "+0.04";
        // 0.004 is 0 at no decimals and 0.00 at two, so both tries fail and neither a sign nor
        // decimals remain.
        QTest::addRow("0.004 too small") << 0.004 << 0 << false << "0";
        // Starting from one decimal the second try has three, and 0.004 survives it.
        QTest::addRow("0.004 at d 1") << 0.004 << 1 << false << "+0.004";
        // The first rounding already gives -1, so no decimals are added although the value is
        // below one.
        QTest::addRow("-0.5 away from zero") << -0.5 << 0 << false << "-1";
        QTest::addRow("-0.001 no sign") << -0.001 << 0 << false << "0";
        QTest::addRow("0.25 at d 1") << 0.25 << 1 << false << "+0.3";
        QTest::addRow("zero never +0") << 0.0 << 0 << false << "0";
        // A zero drops its padding as well: 0, not 0.0, at one decimal.
        QTest::addRow("-0.0") << -0.0 << 1 << false << "0";
        QTest::addRow("-3") << -3.0 << 0 << false << "-3";
        QTest::addRow("grouped") << 12345.0 << 0 << true << "+12,345";
        QTest::addRow("grouped negative") << -1234567.891 << 1 << true << "-1,234,567.9";
        QTest::addRow("NaN") << kNaN << 0 << false << kDash;
        QTest::addRow("inf") << kInf << 0 << true << kDash;
    }
    void fmtDelta()
    {
        QFETCH(double, value);
        QFETCH(int, d);
        QFETCH(bool, group);
        QFETCH(QString, expected);
        QCOMPARE(PgaV3Format::fmtDelta(value, d, group), expected);
    }

    void groupingAndCompact()
    {
        // Rounding happens before grouping.
        QCOMPARE(PgaV3Format::fmtNum(999.5, 0, true), "1,000");
        // Two commas, so grouping has to go on after the first three digits from the right.
        QCOMPARE(PgaV3Format::fmtNum(1000000, 0, true), "1,000,000");
        QCOMPARE(PgaV3Format::fmtNum(1234.5, 1, false), "1234.5");
        QCOMPARE(PgaV3Format::_groupThousands("1234"), "1,234");
        // _groupThousands works on finished text: it groups the digits before the point and leaves
        // the sign and the fraction as they are.
        QCOMPARE(PgaV3Format::_groupThousands("-1234567.89"), "-1,234,567.89");
        QCOMPARE(PgaV3Format::_groupThousands("999"), "999");
        // Three digits after a minus sign take no comma, and six decimals are not grouped.
        QCOMPARE(PgaV3Format::_groupThousands("-999.123456"), "-999.123456");
        QCOMPARE(PgaV3Format::_groupThousands(""), "");

        QCOMPARE(PgaV3Format::fmtK(999.4), "999");
        // The limit of 1000 is tested on the value, not on its rounded text: 999.5 is still below
        // it, so the result is 1000 and not 1.0k.
        QCOMPARE(PgaV3Format::fmtK(999.5), "1000");
        QCOMPARE(PgaV3Format::fmtK(1000), "1.0k");
        QCOMPARE(PgaV3Format::fmtK(1049), "1.0k");
        // 1050 / 1000 gives 1.05, which one decimal turns into 1.1, while 1049 stays at 1.0.
        QCOMPARE(PgaV3Format::fmtK(1050), "1.1k");
        QCOMPARE(PgaV3Format::fmtK(15432), "15.4k");
        // Negative numbers are not shortened, however large their magnitude; -1500 is below the
        // limit of 1000.
        QCOMPARE(PgaV3Format::fmtK(-1500), "-1500");
        QCOMPARE(PgaV3Format::fmtK(kNaN), kDash);
        QCOMPARE(PgaV3Format::fmtK(kInf), kDash);
        // About 1e297 written in full has 298 digits before the point, so the test checks both
        // ends of the text instead of the whole.
        QVERIFY(PgaV3Format::fmtK(1e300).startsWith("100000000000000001765280146"));
        QVERIFY(PgaV3Format::fmtK(1e300).endsWith("037696.0k"));
    }

    // The fill is half the ratio to the benchmark, clamped to 0..1, so meeting the benchmark gives
    // 0.5. When lower is better the ratio is turned over: bench / you instead of you / bench.
    void benchFill_data()
    {
        QTest::addColumn<double>("you");
        QTest::addColumn<double>("bench");
        QTest::addColumn<bool>("higherIsBetter");
        QTest::addColumn<double>("fill");
        QTest::addRow("at the benchmark") << 20.0 << 20.0 << true << 0.5;
        QTest::addRow("half, higher") << 10.0 << 20.0 << true << 0.25;
        // 20 / 10 / 2 = 1.0: half the benchmark already fills completely when lower is better.
        QTest::addRow("half, lower") << 10.0 << 20.0 << false << 1.0;
        QTest::addRow("twice, higher, clamped") << 50.0 << 20.0 << true << 1.0;
        // Turned over, this would divide by zero; a zero is the best possible result here and
        // fills completely.
        QTest::addRow("zero you, lower") << 0.0 << 6.0 << false << 1.0;
        QTest::addRow("zero you, higher") << 0.0 << 6.0 << true << 0.0;
        // A benchmark of zero or less gives no usable ratio, so the fill is 0 in either direction.
        QTest::addRow("zero bench") << 5.0 << 0.0 << true << 0.0;
        QTest::addRow("negative bench") << 5.0 << -1.0 << false << 0.0;
        QTest::addRow("negative you") << -5.0 << 10.0 << false << 0.0;
        QTest::addRow("NaN you") << kNaN << 10.0 << true << 0.0;
        QTest::addRow("NaN bench") << 10.0 << kNaN << true << 0.0;
        QTest::addRow("inf you") << kInf << 10.0 << true << 1.0;
        // Infinity over infinity is NaN, which has to end as 0 and not slip through the clamp.
        QTest::addRow("inf both") << kInf << kInf << true << 0.0;
        QTest::addRow("inf bench, lower") << 3.0 << kInf << false << 1.0;
    }
    void benchFill()
    {
        QFETCH(double, you);
        QFETCH(double, bench);
        QFETCH(bool, higherIsBetter);
        QFETCH(double, fill);
        QCOMPARE(PgaV3Format::benchFill(you, bench, higherIsBetter), fill);
    }

    // A difference counts from max(1, 5 % of the benchmark) on, that amount included. The key then
    // decides whether more is good, as it does for xpm, or bad, as for deaths.
    void tone_data()
    {
        QTest::addColumn<double>("you");
        QTest::addColumn<double>("bench");
        QTest::addColumn<QString>("key");
        QTest::addColumn<PgaV3Tone>("expected");
        // 5 % of 10 is only 0.5, so the floor of 1 applies and a difference of 0.9 stays flat.
        QTest::addRow("within the floor of 1") << 10.9 << 10.0 << "kills" << PgaV3Tone::flat;
        QTest::addRow("delta equal to 5 pct") << 105.0 << 100.0 << "xpm" << PgaV3Tone::up;
        QTest::addRow("just inside 5 pct") << 104.99 << 100.0 << "xpm" << PgaV3Tone::flat;
        QTest::addRow("below") << 90.0 << 100.0 << "xpm" << PgaV3Tone::down;
        QTest::addRow("fewer deaths") << 3.0 << 6.0 << "deaths" << PgaV3Tone::up;
        QTest::addRow("more deaths") << 8.0 << 6.0 << "deaths" << PgaV3Tone::down;
        // The difference is -20 against a threshold of 1.5; for this key less is better, so the
        // tone is up.
        QTest::addRow("lower death share") << 10.0 << 30.0 << "death_participation" << PgaV3Tone::up;
        QTest::addRow("negative bench") << -50.0 << -100.0 << "kills" << PgaV3Tone::up;
        QTest::addRow("NaN") << kNaN << 5.0 << "kills" << PgaV3Tone::flat;
        // The difference is NaN, which lies on neither side of the threshold and so stays flat; an
        // infinite value against a finite benchmark still has a direction.
        QTest::addRow("inf minus inf") << kInf << kInf << "kills" << PgaV3Tone::flat;
        QTest::addRow("inf above") << kInf << 5.0 << "kills" << PgaV3Tone::up;
    }
    void tone()
    {
        QFETCH(double, you);
        QFETCH(double, bench);
        QFETCH(QString, key);
        QFETCH(PgaV3Tone, expected);
        // The direction comes from the key here, so a row also fails if higherIsBetter() misjudges
        // its key.
        QCOMPARE(PgaV3Format::tone(you, bench, PgaV3Format::higherIsBetter(key)), expected);
    }

    void roles()
    {
        QCOMPARE(PgaV3Format::normalizeRole("  Pos 4 "), "soft_support");
        // The pair of words counts as one role: stopping at the first word would give offlane.
        QCOMPARE(PgaV3Format::normalizeRole("Offlane Support"), "soft_support");
        QCOMPARE(PgaV3Format::normalizeRole("safesupport"), "hard_support");
        QCOMPARE(PgaV3Format::normalizeRole("MID"), "mid");
        QCOMPARE(PgaV3Format::normalizeRole("off"), "offlane");
        // Unknown texts fall back to carry, the bare word support included. Adding one of these as
        // an alias of another role would break this loop.
        for (const char *unlisted : { "", "support", "pos_1", "position 1", "core" })
            QCOMPARE(PgaV3Format::normalizeRole(QString::fromUtf8(unlisted)), "carry");
    }

    // Two initials for a name. Blanks, hyphens and apostrophes separate words; several words give
    // the first letter of the first two, a single word gives its first two letters, and no word at
    // all gives two question marks.
    void heroInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty") << ""
                               << "??";
        QTest::addRow("one word") << "Axe"
                                  << "AX";
        QTest::addRow("two letters") << "Io"
                                     << "IO";
        QTest::addRow("one letter") << "x"
                                    << "X";
        QTest::addRow("hyphen") << "Anti-Mage"
                                << "AM";
        QTest::addRow("three words") << "Queen of Pain"
                                     << "QO";
        // The apostrophe splits off the s as a word of its own, so the second initial is S and not
        // the P of Prophet.
        QTest::addRow("apostrophe in the first word") << "Nature's Prophet"
                                                      << "NS";
        QTest::addRow("separators around") << "  -Lina' "
                                           << "LI";
        QTest::addRow("separators only") << " '-' "
                                         << "??";
        // Each of these two letters takes two UTF-16 units. Cutting the first two units would
        // return the first letter alone, so the cut has to count code points.
        QTest::addRow("outside the basic plane") << QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9D\x90\x81")
                                                 << QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9D\x90\x81");
    }
    void heroInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(PgaV3Format::heroInitials(name), expected);
    }

    void deltaBackgrounds()
    {
        // 10 % of the tone over 0xFF0A111B, each channel rounded.
        QCOMPARE(PgaV3Format::deltaBgColor(PgaV3Tone::up), 0xFF102425u);
        // The base gives 0.9 * 10 = 9 to red, and the tone the other 26 of 35 (0x23). The blend is
        // already done in the value, so alpha stays 0xFF.
        QCOMPARE(PgaV3Format::deltaBgColor(PgaV3Tone::down), 0xFF231720u);
        QCOMPARE(PgaV3Format::deltaBgColor(PgaV3Tone::flat), 0xFF141D29u);
    }
};

// No application object is created: the slots call plain functions on values and need no event
// loop.
QTEST_APPLESS_MAIN(TestPgaV3Format)
#include "tst_pga_v3_format.moc"
