// The callout text rules: which texts the coach voice may be given (in the
// order the checks run, so a text failing two of them gets the first
// message), the m:ss form of times with hostile inputs beside the ordinary
// ones, rule and role names, and where the m:ss wheel starts.

#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

const QString kRequired = QStringLiteral("Message is required.");
const QString kTooLong = QStringLiteral("Message must be 120 characters or fewer.");
const QString kNumbers
    = QStringLiteral("Numbers can't be read aloud clearly. Spell them out, for example 'three'.");
const QString kSymbols = QStringLiteral("Use letters and simple punctuation only (, . ' - ! ?). Symbols and numbers "
                                        "are hard for the coach voice to read.");
const QString kClean = QStringLiteral("Keep the reminder clean. Offensive language is not allowed.");

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row. QFETCH finds a column by its variable name, so the string given to addColumn and the
// fetched variable must agree in name and type.
class TestCalloutTextRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin the order of the checks as well as their results: empty, too long, digits,
    // other symbols, blocked words. Swapping two checks in the validator changes the message for a
    // text that breaks both.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: valid

        QTest::newRow("empty") << QString() << kRequired;
        QTest::newRow("blank and line breaks") << QStringLiteral(" \n\t ") << kRequired;
        // 120 letters and a digit make 121 characters. The text breaks the length rule and the
        // digit rule, and the length message must win.
        QTest::newRow("121 letters with a digit") << QString(120, QLatin1Char('a')) + QStringLiteral("1") << kTooLong;
        QTest::newRow("120 letters") << QString(120, QLatin1Char('a')) << QString();
        // The raw text has 125 characters (3 before, 120 letters, 2 after), so it passes only if
        // the ends are trimmed before counting.
        QTest::newRow("120 letters padded") << QStringLiteral("  \n") + QString(120, QLatin1Char('a')) + "\n "
                                            << QString();
        QTest::newRow("1 MB text") << QString(1 << 20, QLatin1Char('a')) << kTooLong;
        QTest::newRow("digit") << QStringLiteral("Stack at 53") << kNumbers;
        // The '#' comes first in the text, yet the digit decides the message, because digits are
        // looked for before symbols.
        QTest::newRow("digit before a symbol") << QStringLiteral("#1 stack") << kNumbers;
        QTest::newRow("plain") << QStringLiteral("Stack now!") << QString();
        QTest::newRow("every allowed mark") << QStringLiteral("Go, go. It's up - now! Ready?") << QString();
        // '!' is an allowed mark, as the two rows above show, but a text may not start with it.
        QTest::newRow("leading mark") << QStringLiteral("!Stack now") << kSymbols;
        QTest::newRow("hash") << QStringLiteral("Stack #now") << kSymbols;
        // U+2019 is a different character from the plain apostrophe accepted in "It's".
        QTest::newRow("typographic apostrophe") << QStringLiteral("It\u2019s time") << kSymbols;
        QTest::newRow("accented letter") << QStringLiteral("Caf\u00e9 time") << kSymbols;
        // Trimming removes line breaks at the ends only; one between words counts as a symbol.
        QTest::newRow("inner line break") << QStringLiteral("Stack\nnow") << kSymbols;
        QTest::newRow("markup") << QStringLiteral("<img src=x> now") << kSymbols;
        QTest::newRow("blocked word upper case") << QStringLiteral("Stack the SHIT camp") << kClean;
        // No space separates the two words, so blocked words must be matched at punctuation too,
        // not just by splitting at spaces.
        QTest::newRow("blocked word by punctuation") << QStringLiteral("Well,shit.") << kClean;
        // Matching is by whole words, so a longer word that starts with a blocked one passes.
        QTest::newRow("blocked word with suffix") << QStringLiteral("Shits happen") << QString();
        QTest::newRow("blocked word inside a word") << QStringLiteral("Cockpit check") << QString();
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The validator returns no value for a valid text; value_or turns that into the empty
        // string the table uses.
        QCOMPARE(validateCalloutText(text).value_or(QString()), message);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1 with valid false: none
        QTest::addColumn<bool>("valid");

        QTest::newRow("padded m:ss") << QStringLiteral(" 2:05 ") << qint64(125) << true;
        QTest::newRow("leading zero") << QStringLiteral("02:05") << qint64(125) << true;
        // 999 * 60 + 59 = 59999 is the longest time the m:ss form takes, as four digit minutes are
        // refused below.
        QTest::newRow("three digit minutes") << QStringLiteral("999:59") << qint64(59999) << true;
        QTest::newRow("plain") << QStringLiteral("45") << qint64(45) << true;
        // A plain number is read as seconds and may carry a sign, whereas a signed m:ss is
        // refused.
        QTest::newRow("plain negative") << QStringLiteral("-90") << qint64(-90) << true;
        QTest::newRow("plain plus sign") << QStringLiteral("+90") << qint64(90) << true;
        QTest::newRow("32-bit top") << QStringLiteral("2147483647") << qint64(2147483647) << true;
        // The LL suffix makes the literal 64 bits wide before the minus is applied.
        QTest::newRow("32-bit bottom") << QStringLiteral("-2147483648") << qint64(-2147483648LL) << true;
        QTest::newRow("beyond 32 bits") << QStringLiteral("2147483648") << qint64(-1) << false;
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999999") << qint64(-1) << false;
        QTest::newRow("one second digit") << QStringLiteral("1:5") << qint64(-1) << false;
        QTest::newRow("sixty seconds") << QStringLiteral("1:60") << qint64(-1) << false;
        QTest::newRow("four digit minutes") << QStringLiteral("1000:00") << qint64(-1) << false;
        QTest::newRow("signed m:ss") << QStringLiteral("-1:30") << qint64(-1) << false;
        QTest::newRow("empty") << QStringLiteral("  ") << qint64(-1) << false;
        QTest::newRow("sign alone") << QStringLiteral("-") << qint64(-1) << false;
        QTest::newRow("letters") << QStringLiteral("abc") << qint64(-1) << false;
        QTest::newRow("fraction") << QStringLiteral("1.5") << qint64(-1) << false;
        QTest::newRow("two colons") << QStringLiteral("1:00:00") << qint64(-1) << false;
        // The text starts with a valid time, so the row fails a parser that matches a prefix or a
        // single line instead of the whole text.
        QTest::newRow("trailing line break inside") << QStringLiteral("1:30\nx") << qint64(-1) << false;
        // These are the Arabic-Indic digits for 1:30. They are digits in Unicode, but the parser
        // takes ASCII ones only.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661:\u0663\u0660") << qint64(-1) << false;
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        QFETCH(bool, valid);
        const std::optional<qint64> parsed = parseMmss(text);
        // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only
        // with a value present.
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, seconds);
    }

    void formatting_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("five") << qint64(5) << QStringLiteral("0:05");
        QTest::newRow("ninety") << qint64(90) << QStringLiteral("1:30");
        // There is no hour field: 3600 / 60 gives 60 minutes.
        QTest::newRow("hour") << qint64(3600) << QStringLiteral("60:00");
        QTest::newRow("limit") << qint64(5400) << QStringLiteral("90:00");
        // The minutes are 0 here and can't carry the sign, so it has to be written separately.
        QTest::newRow("minus five") << qint64(-5) << QStringLiteral("-0:05");
        QTest::newRow("minus ninety") << qint64(-90) << QStringLiteral("-1:30");
        QTest::newRow("2^62") << (qint64(1) << 62) << QStringLiteral("76861433640456465:04");
        // The positive counterpart of this value doesn't fit in qint64, so negating the seconds
        // before dividing would overflow. The 8 is what remains after 153722867280912930 full
        // minutes.
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min() << QStringLiteral("-153722867280912930:08");
    }
    void formatting()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The bound on the check below is 60000 because that value would print as 1000:00, which
        // the parser refuses; negative times print with a sign it refuses too.
        QCOMPARE(formatMmss(seconds), text);
        // What is written reads back, within the m:ss form's reach.
        if (seconds >= 0 && seconds < 1000 * 60)
            QCOMPARE(parseMmss(text), std::optional<qint64>(seconds));
    }

    void names_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");

        QTest::newRow("pos5") << QStringLiteral("block_pull_pos5") << QStringLiteral("Block pull (pos 5)");
        QTest::newRow("pos4") << QStringLiteral("harass_pos4") << QStringLiteral("Harass (pos 4)");
        // The position suffix needs "pos" and its digit to be a whole word, so "pos50" is only
        // capitalized.
        QTest::newRow("not a whole word") << QStringLiteral("pos50") << QStringLiteral("Pos50");
        QTest::newRow("plain") << QStringLiteral("lasthit_good") << QStringLiteral("Lasthit good");
        QTest::newRow("empty") << QString() << QString();
        // Each underscore becomes a space and the result isn't trimmed.
        QTest::newRow("only underscores") << QStringLiteral("__") << QStringLiteral("  ");
    }
    void names()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(humanizeRuleId(id), name);
    }

    void roles()
    {
        // "all" anywhere in the list outweighs the other roles, and an empty list reads the same
        // way.
        QCOMPARE(rolesSummary({ QStringLiteral("mid"), QStringLiteral("all") }), QStringLiteral("All roles"));
        QCOMPARE(rolesSummary({}), QStringLiteral("All roles"));
        // The labels keep the order of the list given, not that of kCalloutRoles.
        QCOMPARE(rolesSummary({ QStringLiteral("hard_support"), QStringLiteral("carry") }),
            QStringLiteral("Hard Support, Carry"));
        // An unknown role comes back as its key.
        QCOMPARE(roleLabel(QStringLiteral("jungle")), QStringLiteral("jungle"));
        QCOMPARE(kCalloutRoles.size(), 6);
        QCOMPARE(kCalloutRoles.first().key, QStringLiteral("all"));
    }

    void wholeNumbers()
    {
        // The threshold editor's reading: "12a" is none, which the tab ignores.
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral(" 100000 ")), std::optional<qint64>(100000));
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral("-1")), std::optional<qint64>(-1));
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral("12a")), std::nullopt);
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral("1e3")), std::nullopt);
        // This is 2^63, one more than the largest qint64, so it gives no value instead of
        // wrapping.
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral("9223372036854775808")), std::nullopt);
        QCOMPARE(parseCalloutWholeNumber(QStringLiteral("+")), std::nullopt);
    }

    void wheelStart_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("maxMinutes");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("wheelSeconds");

        // 14:30 on a wheel ending at 10 starts at 10:30: the minutes are clamped and the seconds
        // stay.
        QTest::newRow("clamped minutes") << qint64(14 * 60 + 30) << 10 << 10 << 30;
        QTest::newRow("top of the wheel") << qint64(5459) << 90 << 90 << 59;
        QTest::newRow("negative") << qint64(-30) << 90 << 0 << 30;
        // The full minutes don't fit in an int, so they must be clamped before they are narrowed.
        QTest::newRow("2^62") << (qint64(1) << 62) << 90 << 90 << 4;
        // The remainder of -2^62 by 60 is -4, which is wrapped to 60 - 4 = 56; dropping the sign
        // would give 4.
        QTest::newRow("-2^62") << -(qint64(1) << 62) << 90 << 0 << 56;
    }
    void wheelStart()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, maxMinutes);
        QFETCH(int, minutes);
        QFETCH(int, wheelSeconds);
        QCOMPARE(mmssWheelStart(seconds, maxMinutes), std::make_pair(minutes, wheelSeconds));
    }
};

// The tests run without an application object, so the rules called here must not need one or an
// event loop.
QTEST_APPLESS_MAIN(TestCalloutTextRules)
#include "tst_callout_text_rules.moc"
