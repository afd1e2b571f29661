// The patch index as outside input: the signature before anything is
// parsed, then caps and lying fields.

#include "core/config/app_config.h"
#include "core/services/app_update/code_push/code_push_index.h"
#include "core/services/coach/delivery/manifest_signature.h"

#include <QTest>

using namespace quorvalis;

Q_DECLARE_METATYPE(CodePushFailure)

namespace {
// Serves as text: the 64 characters themselves are the key bytes, as keySetting shows by comparing
// them undecoded.
const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// Has the shape of a digest, 64 lowercase hex characters, but is the hash of nothing here; parsing
// looks at the form alone.
const QByteArray kSha(64, 'a');

// Builds a body from raw JSON fragments, quotes included and nothing escaped. That lets a row
// choose the type as well as the value: 3 is a number, 3.0 a float, and a 3 with its own quotes a
// string.
QByteArray index(const QByteArray &patch, const QByteArray &sha = '"' + kSha + '"', const QByteArray &size = "100",
    const QByteArray &version = "\"1.4.2+37\"")
{
    return "{\"app_version\":" + version + ",\"track\":\"stable\",\"patch_number\":" + patch + ",\"sha256\":" + sha
        + ",\"size\":" + size + "}";
}
} // namespace

// Most bodies go straight to parseCodePushIndex, which tests the field rules without a signature;
// signature() covers the step that comes before them.
class TestCodePushIndex : public QObject
{
    Q_OBJECT

private slots:
    void accepted()
    {
        const CodePushIndexResult read = parseCodePushIndex(index("3"));
        QVERIFY2(read.index, qPrintable(read.error));
        QCOMPARE(read.index->appVersion, QStringLiteral("1.4.2+37"));
        QCOMPARE(read.index->track, QStringLiteral("stable"));
        QCOMPARE(read.index->patchNumber, std::optional(3));
        QCOMPARE(read.index->sha256Hex, kSha);
        QCOMPARE(read.index->size, 100);

        // A null patch number is a valid index that offers no patch, and the hash and size may
        // then be left out.
        const CodePushIndexResult none
            = parseCodePushIndex(R"({"app_version":"1.4.2+37","track":"stable","patch_number":null})");
        QVERIFY(none.index && !none.index->patchNumber);
    }

    // Malformed fields give index, while a body or an integer size outside its range gives
    // tooLarge, so a caller can tell the two apart.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<CodePushFailure>("failure");
        // The trailing underscore keeps the helper index() visible; a local of the same name would
        // hide it in the rows below.
        const auto index_ = CodePushFailure::index;
        QTest::newRow("not JSON") << QByteArray("{\"app_version\":") << index_;
        QTest::newRow("an array") << QByteArray("[1,2]") << index_;
        QTest::newRow("deep nesting") << QByteArray(R"({"app_version":"1","track":"s","x":[[[[[[1]]]]]]})") << index_;
        // Has to come back as an ordinary refusal, without the parser running out of stack on the
        // nesting.
        QTest::newRow("five thousand brackets") << (QByteArray(5000, '[') + QByteArray(5000, ']')) << index_;
        // Reopens a good body by cutting its closing brace and pads it by the full cap. The result
        // is valid JSON, so its length is the reason for the refusal.
        QTest::newRow("past the size cap")
            << (index("3").chopped(1) + ",\"pad\":\"" + QByteArray(CodePushIndex::kMaxBodyBytes, 'x') + "\"}")
            << CodePushFailure::tooLarge;
        QTest::newRow("patch as text") << index("\"3\"") << index_;
        QTest::newRow("patch as float") << index("3.0") << index_;
        QTest::newRow("patch zero") << index("0") << index_;
        QTest::newRow("patch negative") << index("-4") << index_;
        QTest::newRow("patch past the cap") << index("1000001") << index_;
        // This is 2^64 + 1, which would pass as patch 1 if it wrapped. The next row, 2^64 - 1,
        // would turn into -1 in a signed 64-bit value.
        QTest::newRow("patch past 64 bits") << index("18446744073709551617") << index_;
        QTest::newRow("patch at 2^64-1") << index("18446744073709551615") << index_;
        QTest::newRow("sha uppercase") << index("3", '"' + QByteArray(64, 'A') + '"') << index_;
        QTest::newRow("sha short") << index("3", '"' + QByteArray(63, 'a') + '"') << index_;
        QTest::newRow("sha missing") << index("3", "null") << index_;
        QTest::newRow("size zero") << index("3", '"' + kSha + '"', "0") << CodePushFailure::tooLarge;
        QTest::newRow("size negative") << index("3", '"' + kSha + '"', "-1") << CodePushFailure::tooLarge;
        // 64 MiB is 67108864 bytes, so this is one byte more.
        QTest::newRow("size past the pack cap")
            << index("3", '"' + kSha + '"', "67108865") << CodePushFailure::tooLarge;
        // 2^63 + 1 still fits an unsigned 64-bit integer and so counts as a size out of range. The
        // next row no longer fits one and is refused as a malformed field instead.
        QTest::newRow("size past 63 bits")
            << index("3", '"' + kSha + '"', "9223372036854775809") << CodePushFailure::tooLarge;
        QTest::newRow("size huge") << index("3", '"' + kSha + '"', "99999999999999999999") << index_;
        QTest::newRow("size as text") << index("3", '"' + kSha + '"', "\"100\"") << index_;
        QTest::newRow("version with a slash") << index("3", '"' + kSha + '"', "100", "\"../1.0\"") << index_;
        QTest::newRow("version empty") << index("3", '"' + kSha + '"', "100", "\"\"") << index_;
        // 65 characters, so a version may have 64 at the most.
        QTest::newRow("version too long")
            << index("3", '"' + kSha + '"', "100", '"' + QByteArray(65, '1') + '"') << index_;
        QTest::newRow("version as number") << index("3", '"' + kSha + '"', "100", "1") << index_;
        QTest::newRow("track missing") << QByteArray(R"({"app_version":"1","patch_number":null})") << index_;
    }
    void refused()
    {
        QFETCH(QByteArray, body);
        QFETCH(CodePushFailure, failure);
        const CodePushIndexResult read = parseCodePushIndex(body);
        QVERIFY(!read.index);
        QCOMPARE(read.failure, failure);
        QVERIFY(!read.error.isEmpty());
    }

    // The signature covers the bytes as delivered; a bad one stops the parse.
    void signature()
    {
        const QByteArray body = index("3");
        const QString good = hmacSha256Hex(kKey, body);
        QVERIFY(readSignedCodePushIndex(body, good, kKey).index);
        // Spaces around the signature and uppercase hex digits are accepted; the body gets no such
        // leeway, as the added space below shows.
        QVERIFY(readSignedCodePushIndex(body, QStringLiteral("  ") + good.toUpper() + QStringLiteral(" "), kKey).index);

        QCOMPARE(readSignedCodePushIndex(body, std::nullopt, kKey).failure, CodePushFailure::signature);
        QCOMPARE(readSignedCodePushIndex(body, QString(), kKey).failure, CodePushFailure::signature);
        QCOMPARE(readSignedCodePushIndex(body, hmacSha256Hex("other", body), kKey).failure, CodePushFailure::signature);
        // Same meaning, other bytes: a re-serialised body is not what was signed.
        QCOMPARE(readSignedCodePushIndex(body + ' ', good, kKey).failure, CodePushFailure::signature);
        // A mis-signed body is refused even when it would not parse.
        QCOMPARE(
            readSignedCodePushIndex("[[[", hmacSha256Hex("other", "[[["), kKey).failure, CodePushFailure::signature);
    }

    void keySetting()
    {
        // With no setting of its own, code push uses the manifest key.
        QCOMPARE(codePushSigningKey(), manifestSigningKey());
        AppConfig::setEnvironmentValues({ { QStringLiteral("CODE_PUSH_SIGNING_KEY"), QString::fromLatin1(kKey) } });
        QCOMPARE(codePushSigningKey(), kKey);
        // The values are shared by the whole process, so they are cleared again after the test.
        AppConfig::clearEnvironment();
    }
};

QTEST_GUILESS_MAIN(TestCodePushIndex)
#include "tst_code_push_index.moc"
