/*
 * Checks the JSON helpers from both ends: how single values are read as bool, integer or double,
 * and how whole texts are parsed, refused and written back. Most tests are pairs, where a function
 * ending in _data fills a table of rows and QtTest runs its partner once for each row. The value
 * readers answer with an empty optional where a value does not fit. The parser for large texts has
 * no expected results of its own: parseJson is the reference, so a change in parseJson's behaviour
 * must be matched there.
 */
#include "core/utils/json.h"
#include "support/json_documents.h"

#include <QTest>

#include <cmath>
#include <cstring>

using quorvalis::Json;

// QtTest stores the columns by metatype, so these types must be declared at namespace scope before
// addColumn or QFETCH uses them.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

class TestJsonReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        QTest::addColumn<Json>("input");
        QTest::addColumn<std::optional<bool>>("asBool");
        QTest::addColumn<std::optional<qint64>>("asInt");
        QTest::addColumn<std::optional<double>>("asDouble");
        // Empty optionals with a full type: each streamed value must have exactly the type of its
        // column, which a bare nullopt has not.
        const std::optional<bool> nb;
        const std::optional<qint64> ni;
        const std::optional<double> nd;

        QTest::addRow("null") << Json() << nb << ni << nd;
        // A bool is not taken for a number, so true does not read as 1.
        QTest::addRow("true") << Json(true) << std::optional(true) << ni << nd;
        QTest::addRow("int 2") << Json(2) << std::optional(true) << std::optional<qint64>(2) << std::optional(2.0);
        QTest::addRow("int 0") << Json(0) << std::optional(false) << std::optional<qint64>(0) << std::optional(0.0);
        QTest::addRow("real 0.0") << Json(0.0) << std::optional(false) << std::optional<qint64>(0)
                                  << std::optional(0.0);
        // Real numbers are cut toward zero: 4.9 gives 4, and -2.9 in the next row gives -2, not
        // -3.
        QTest::addRow("real 4.9") << Json(4.9) << std::optional(true) << std::optional<qint64>(4) << std::optional(4.9);
        QTest::addRow("real -2.9") << Json(-2.9) << std::optional(true) << std::optional<qint64>(-2)
                                   << std::optional(-2.9);
        QTest::addRow("text ' Yes '") << Json(" Yes ") << std::optional(true) << ni << nd;
        // Only certain words count as a bool. "off" is not one of them and gives nothing rather
        // than false, while "NO" in the next row is known in any case.
        QTest::addRow("text off") << Json("off") << nb << ni << nd;
        QTest::addRow("text no") << Json("NO") << std::optional(false) << ni << nd;
        // The number 42 reads as true, but the text "42" is no bool. The text "1" further down is.
        QTest::addRow("text 42") << Json("42") << nb << std::optional<qint64>(42) << std::optional(42.0);
        QTest::addRow("text ' 42 '") << Json(" 42 ") << nb << std::optional<qint64>(42) << std::optional(42.0);
        QTest::addRow("text 1") << Json("1") << std::optional(true) << std::optional<qint64>(1) << std::optional(1.0);
        // A text with a fraction is no integer and is not cut, unlike the real number 4.9 above.
        QTest::addRow("text 4.2") << Json("4.2") << nb << ni << std::optional(4.2);
        QTest::addRow("text 1e3") << Json("1e3") << nb << ni << std::optional(1000.0);
        // Hexadecimal with a sign is accepted for integers only: 0x1f is 16 + 15 = 31, so the
        // result is -31.
        QTest::addRow("text -0x1f") << Json("-0x1f") << nb << std::optional<qint64>(-31) << nd;
        QTest::addRow("text +7") << Json("+7") << nb << std::optional<qint64>(7) << std::optional(7.0);
        QTest::addRow("text empty") << Json("") << nb << ni << nd;
        QTest::addRow("text blanks") << Json("   ") << nb << ni << nd;
        // Twenty nines exceed the 64-bit range of about 9.22e18. The integer is refused instead of
        // wrapping, while the double rounds to 1e20.
        QTest::addRow("text overflow") << Json("99999999999999999999") << nb << ni << std::optional(1e20);
        QTest::addRow("text unicode") << Json("\u00e9t\u00e9") << nb << ni << nd;
        QTest::addRow("list") << Json::array({ 1 }) << nb << ni << nd;
        QTest::addRow("object") << Json::object({ { "a", 1 } }) << nb << ni << nd;
        // Above 2^53 a double cannot hold every integer: this one would round to
        // 76561198000000000. The integer reader must therefore not go through a double.
        QTest::addRow("big id") << Json(std::int64_t(76561198000000001)) << std::optional(true)
                                << std::optional<qint64>(76561198000000001) << std::optional(76561198000000001.0);
        QTest::addRow("unsigned beyond int64") << Json(std::uint64_t(18446744073709551615ULL)) << std::optional(true)
                                               << ni << std::optional(18446744073709551615.0);
        // Converting such a value to a 64-bit integer is undefined in C++, so the range has to be
        // checked before the cast.
        QTest::addRow("real beyond int64") << Json(1e300) << std::optional(true) << ni << std::optional(1e300);
    }

    void readers()
    {
        QFETCH(Json, input);
        QFETCH(std::optional<bool>, asBool);
        QFETCH(std::optional<qint64>, asInt);
        QFETCH(std::optional<double>, asDouble);
        // The fetched locals have the same names as the readers and hide them, which is why these
        // calls are qualified.
        QCOMPARE(quorvalis::asBool(input), asBool);
        QCOMPARE(quorvalis::asInt(input), asInt);
        QCOMPARE(quorvalis::asDouble(input), asDouble);
    }

    void helpersNeverThrow()
    {
        const Json doc = *quorvalis::parseJson(QByteArray(R"({"b":50,"a":50.0,"id":76561198000000001})"));
        // A missing key, and in the next line a value that is no object at all, both read as null,
        // so lookups can be chained without checks.
        QVERIFY(quorvalis::jsonAt(doc, "missing").is_null());
        QVERIFY(quorvalis::jsonAt(Json::array(), "a").is_null());
        QVERIFY(!quorvalis::parseJson(QByteArray("{not json")).has_value());
        // Key order and number kinds survive a round trip.
        QCOMPARE(quorvalis::toCompactJson(doc), QByteArray(R"({"b":50,"a":50.0,"id":76561198000000001})"));
        QCOMPARE(quorvalis::toPrettyJson(Json::object({ { "k", 1 } })), QByteArray("{\n  \"k\": 1\n}"));
    }

    // Outside input nested without end must fail as a format error before a
    // deep value exists (parsing, copying or freeing one would overflow the
    // stack).
    void nestingIsCapped_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        // Builds depth opening pieces followed by as many closing ones.
        const auto nested = [](int depth, const QByteArray &open, const QByteArray &close) {
            return open.repeated(depth) + close.repeated(depth);
        };
        QTest::addRow("arrays at the cap") << nested(512, "[", "]") << true;
        QTest::addRow("arrays one past the cap") << nested(513, "[", "]") << false;
        // The innermost object is left with a key and no value, which would be malformed anyway.
        // Replacing it with {} makes the text valid, so that depth alone is the reason for the
        // refusal.
        QTest::addRow("objects one past the cap") << nested(513, "{\"a\":", "}").replace("{\"a\":}", "{}") << false;
        QTest::addRow("200 KB of brackets") << QByteArray(200 * 1024, '[') << false;
        QTest::addRow("200 KB balanced") << nested(100 * 1024, "[", "]") << false;
        // Brackets within a string are text and must not count toward the depth.
        QTest::addRow("brackets inside a string") << "[\"" + QByteArray(5000, '[') + "\"]" << true;
        // A depth count that took the escaped quote for the end of the string would count the 5000
        // braces after it.
        QTest::addRow("escaped quote keeps the string open") << "[\"\\\"" + QByteArray(5000, '{') + "\"]" << true;
        // There are 50001 inner lists but never more than two levels open at once, so the count
        // must go down again at each closing bracket.
        QTest::addRow("wide, not deep") << "[" + QByteArray("[1],").repeated(50000) + "[2]]" << true;
        QTest::addRow("malformed") << QByteArray("[1,") << false;
    }
    void nestingIsCapped()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QString error;
        const std::optional<Json> parsed = quorvalis::parseJson(text, &error);
        QCOMPARE(parsed.has_value(), parses);
        // The reason is filled exactly when parsing fails, so callers may rely on either sign.
        QCOMPARE(error.isEmpty(), parses);
        if (parsed) {
            const Json copy = *parsed; // a deep value would overflow here
            QVERIFY(copy == *parsed);
        }
    }

    // The reader of large replies gives parseJson's answer for every text:
    // the same document, number kinds and member order included, or the
    // same refusal with the same reason.
    void largeReaderAgreesWithParseJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("statistics") << quorvalis::test::statsLikeReply(64 * 1024);
        QTest::addRow("doubles") << doubles();
        QTest::addRow("repeated key") << QByteArray(R"({"a":1,"b":2,"a":[3]})");
        QByteArray wide = "{";
        // 40 members over 37 names: k0, k1 and k2 come back at 37, 38 and 39. The object added
        // after the loop repeats a key one level deeper.
        for (int i = 0; i < 40; ++i)
            wide += "\"k" + QByteArray::number(i % 37) + "\":" + QByteArray::number(i) + ',';
        QTest::addRow("repeated keys in a wide object") << wide + R"("last":{"x":1,"x":2}})";
        QTest::addRow("minus zero") << QByteArray("-0");
        QTest::addRow("minus zero in a list") << QByteArray("[0,-0,-0.0,-0e1,-0.5]");
        QTest::addRow("minus zero in a text only") << QByteArray(R"({"t":"-0","n":5})");
        // The first number is 2^64 - 1 and the second is 2^63, one more than a signed 64-bit
        // integer holds.
        QTest::addRow("largest unsigned") << QByteArray("[18446744073709551615,9223372036854775808]");
        QTest::addRow("smallest signed") << QByteArray("-9223372036854775808");
        // Each number is one step outside the unsigned or the signed range, where an integer no
        // longer fits.
        QTest::addRow("beyond 64 bits") << QByteArray("[18446744073709551616,-9223372036854775809]");
        // The first is too small for a double, the second is the smallest subnormal, and the third
        // lies just below the smallest normal number, where rounding is delicate.
        QTest::addRow("underflow") << QByteArray("[1e-400,4.9e-324,2.2250738585072011e-308]");
        QTest::addRow("overflow") << QByteArray("1e400");
        QTest::addRow("leading zero") << QByteArray("[01]");
        QTest::addRow("surrogate pair") << QByteArray(R"(["\ud83d\ude00"])");
        QTest::addRow("lone surrogate") << QByteArray(R"(["\udc00"])");
        QTest::addRow("escaped nul") << QByteArray(R"(["a\u0000b"])");
        QTest::addRow("raw control byte") << QByteArray("[\"a\x01\"]");
        QTest::addRow("invalid UTF-8") << QByteArray("[\"\xff\"]");
        // These two bytes spell a slash in a longer form than needed, which UTF-8 forbids.
        QTest::addRow("overlong UTF-8") << QByteArray("[\"\xc0\xaf\"]");
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
        // A form feed is not among the blanks that JSON allows.
        QTest::addRow("form feed") << QByteArray("{}\f");
        QTest::addRow("trailing comma") << QByteArray("{\"a\":1,}");
        QTest::addRow("two documents") << QByteArray("1 2");
        QTest::addRow("scalar root") << QByteArray(" 42 ");
        QTest::addRow("text root") << QByteArray(R"("x")");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("blanks") << QByteArray(" \n ");
        QTest::addRow("one past the depth cap") << QByteArray(513, '[') + QByteArray(513, ']');
        // The replacement does not search its own output, so each of the 512 braces becomes one
        // key with an object inside, and the 1 sits in the innermost.
        QTest::addRow("at the depth cap") << QByteArray(512, '{').replace("{", "{\"a\":") + "1" + QByteArray(512, '}');
    }
    void largeReaderAgreesWithParseJson()
    {
        QFETCH(QByteArray, text);
        QString expectedReason;
        QString reason;
        const std::optional<Json> expected = quorvalis::parseJson(text, &expectedReason);
        const std::optional<Json> read = quorvalis::parseLargeJson(text, &reason);
        QCOMPARE(read.has_value(), expected.has_value());
        QCOMPARE(reason, expectedReason);
        // Reading both values is valid here, because the comparison above has already ended the
        // test if only one of them was there.
        if (expected)
            QVERIFY(quorvalis::test::sameJson(*read, *expected));
    }

private:
    // Doubles from random bit patterns written to 17 digits, and decimal
    // texts longer than a double holds with exponents at the edges of the
    // range: both readers must round each to the same double.
    static QByteArray doubles()
    {
        // The fixed start gives the same numbers on every run, so a failing row can be repeated.
        // It must not be zero, since the shifts below would then yield nothing but zeros.
        std::uint64_t seed = 0x9E3779B97F4A7C15ull;
        const auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        QByteArray out = "[";
        for (int i = 0; i < 3000; ++i) {
            const std::uint64_t bits = next();
            double value = 0;
            // Copies the bits into the double, because reading them through a cast pointer would
            // break the aliasing rules.
            std::memcpy(&value, &bits, sizeof value);
            // Infinity and NaN cannot be written in JSON, so those patterns are left out. For the
            // others, 17 digits are enough to give the exact double back.
            if (std::isfinite(value))
                out += QByteArray::number(value, 'g', 17) + ',';
            // The exponent runs from -330 to 309, past both ends of the double range. The
            // remainder is cast to int before the subtraction, as an unsigned 5 - 330 would wrap
            // to a huge number.
            out += QByteArray::number(next() % 10) + '.' + QByteArray::number(next())
                + QByteArray::number(next() % 1000) + 'e' + QByteArray::number(int(next() % 640) - 330) + ',';
        }
        // Every entry before this ends with a comma, so a last plain number closes the list
        // correctly.
        out += "0.1]";
        return out;
    }
};

QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"
