#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/delivery/coach_version.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/telemetry/secret_redactor.h"

#include <QTest>

using namespace quorvalis;

namespace {

Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

} // namespace

class TestCoachManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::addRow("build 0 implied") << "1.8.3"
                                         << "1.8.3+0" << 0;
        QTest::addRow("build 1 higher") << "1.8.3+1"
                                        << "1.8.3" << 1;
        QTest::addRow("numeric minor") << "1.10.0"
                                       << "1.9.9" << 1;
        QTest::addRow("empty vs 1.8") << ""
                                      << "1.8" << 0;
        QTest::addRow("word vs empty") << "beta"
                                       << "" << 0;
        QTest::addRow("junk below 0.0.1") << "1.8"
                                          << "0.0.1" << -1;
        QTest::addRow("suffix invalid") << "1.8.3-beta"
                                        << "0.0.0" << 0;
        QTest::addRow("prefix v invalid") << "v1.8.3"
                                          << "0.0.0" << 0;
        QTest::addRow("blank in front invalid") << " 1.8.3"
                                                << "0.0.0" << 0;
        QTest::addRow("trailing newline invalid") << "1.8.3\n"
                                                  << "0.0.0" << 0;
        QTest::addRow("arabic digits invalid") << QString::fromUtf8("\u0661.0.0") << "0.0.0" << 0;
        QTest::addRow("overflow counts as zero") << "99999999999999999999.0.0"
                                                 << "0.0.0" << 0;
        QTest::addRow("huge but in range") << "9223372036854775807.0.0"
                                           << "9223372036854775806.9.9" << 1;
        QTest::addRow("overflowing build") << "1.0.0+99999999999999999999"
                                           << "1.0.0" << 0;
        QTest::addRow("major wins") << "2.0.0"
                                    << "1.99.99+99" << 1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = compareCoachVersions(a, b);
        QCOMPARE((result > 0) - (result < 0), sign);
        const int reverse = compareCoachVersions(b, a);
        QCOMPARE((reverse > 0) - (reverse < 0), -sign);
    }

    void versionTextAndHash()
    {
        const auto v = parseCoachVersion("1.8.3");
        QVERIFY(v);
        QCOMPARE(v->toString(), QStringLiteral("1.8.3+0"));
        QCOMPARE(parseCoachVersion("1.8.3+12")->build, 12);
        QCOMPARE(qHash(*parseCoachVersion("1.8.3+0")), qHash(*v));
        QVERIFY(!parseCoachVersion("1.8"));
        QCOMPARE(formatAppVersion("2.4.0", "57"), QStringLiteral("2.4.0+57"));
        QCOMPARE(formatAppVersion("2.4.0", ""), QStringLiteral("2.4.0"));
    }

    void entryFields()
    {
        const auto manifest = CoachManifest::fromJson(parsed(
            R"({"schema": 1.9, "windows": {"version": "1.9.0", "url": "http://x/b.zip", "size_bytes": 1234.9, )"
            R"("released_at": "2026-01-02T03:04:05Z", "allow_downgrade": "true", "sha256": "AB"}, )"
            R"("linux": {"allow_downgrade": true, "released_at": "soon"}, "macos": [1, 2], "other": {"version": 5}})"));
        QVERIFY(manifest);
        QCOMPARE(manifest->schema(), 1);
        QVERIFY(!manifest->macos());
        const auto &win = *manifest->windows();
        QCOMPARE(win.sizeBytes(), 1234);
        QCOMPARE(win.rolloutPct(), 100);
        QVERIFY(!win.allowDowngrade());
        QVERIFY(win.hasValidVersion());
        QVERIFY(!win.hasValidSha256());
        QCOMPARE(win.releasedAt()->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        const auto &lin = *manifest->linux();
        QVERIFY(lin.allowDowngrade());
        QVERIFY(!lin.releasedAt());
        QVERIFY(!lin.hasValidVersion());
        QCOMPARE(lin.version(), QString());
        // Written back in the table's order; defaults and unset optionals as specified.
        QCOMPARE(toCompactJson(lin.toJson()),
            QByteArray(
                R"({"version":"","url":"","sha256":"","size_bytes":0,"rollout_pct":100,"allow_downgrade":true})"));
        QCOMPARE(toCompactJson(manifest->toJson()).left(40), QByteArray(R"({"schema":1,"windows":{"version":"1.9.0")"));
    }

    void typeErrorsFailTheWholeManifest_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addRow("size_bytes text") << QByteArray(R"({"windows": {"size_bytes": "1234"}})");
        QTest::addRow("version number") << QByteArray(R"({"windows": {"version": 5}})");
        QTest::addRow("schema text") << QByteArray(R"({"schema": "1"})");
        QTest::addRow("other platform sha list") << QByteArray(R"({"macos": {"sha256": []}, "windows": {}})");
        QTest::addRow("rollout bool") << QByteArray(R"({"linux": {"rollout_pct": true}})");
        QTest::addRow("min_app object") << QByteArray(R"({"windows": {"min_app_version": {}}})");
        QTest::addRow("notes number") << QByteArray(R"({"windows": {"release_notes_url": 1}})");
        QTest::addRow("top-level list") << QByteArray(R"([{"windows": {}}])");
    }
    void typeErrorsFailTheWholeManifest()
    {
        QFETCH(QByteArray, document);
        QString error;
        QVERIFY(!CoachManifest::fromJson(*parseJson(document), &error));
        QVERIFY(!error.isEmpty());
    }

    void nullsTakeDefaults()
    {
        const auto manifest = CoachManifest::fromJson(parsed(
            R"({"schema": null, "windows": {"version": null, "size_bytes": null, "rollout_pct": null, "min_app_version": null}})"));
        QVERIFY(manifest);
        QCOMPARE(manifest->windows()->rolloutPct(), 100);
        QVERIFY(!manifest->windows()->minAppVersion());
    }

    void appGate_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("gate");
        QTest::addColumn<QString>("text");
        const QByteArray bounded = R"({"version": "1.9.0", "min_app_version": "2.4.0", "max_app_version": "2.4.0"})";
        QTest::addRow("build passes min, fails max") << bounded << "2.4.0+57" << int(CoachAppGate::appTooNew)
                                                     << "Coach 1.9.0 is pinned to app <= 2.4.0 (have 2.4.0+57)";
        QTest::addRow("exact") << bounded << "2.4.0" << int(CoachAppGate::eligible) << "Coach 1.9.0 accepts app 2.4.0";
        QTest::addRow("too old") << bounded << "2.3.9+99" << int(CoachAppGate::appTooOld)
                                 << "Coach 1.9.0 requires app >= 2.4.0 (have 2.3.9+99)";
        QTest::addRow("unparsable app below min")
            << bounded << "dev" << int(CoachAppGate::appTooOld) << "Coach 1.9.0 requires app >= 2.4.0 (have dev)";
        const QByteArray open = R"({"version": "1.9.0", "min_app_version": "", "max_app_version": ""})";
        QTest::addRow("empty bounds, empty app")
            << open << "" << int(CoachAppGate::eligible) << "Coach 1.9.0 accepts app ";
        QTest::addRow("exact build bound")
            << QByteArray(R"({"version": "1.9.0", "max_app_version": "2.4.0+57"})") << "2.4.0+57"
            << int(CoachAppGate::eligible) << "Coach 1.9.0 accepts app 2.4.0+57";
    }
    void appGate()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, app);
        QFETCH(int, gate);
        QFETCH(QString, text);
        const auto parsedEntry = CoachPlatformEntry::fromJson(*parseJson(entry));
        QVERIFY(parsedEntry);
        QCOMPARE(int(parsedEntry->appGate(app)), gate);
        QCOMPARE(parsedEntry->isEligibleForApp(app), gate == int(CoachAppGate::eligible));
        QCOMPARE(parsedEntry->describeAppGate(app), text);
    }

    void entryWithoutWellFormedDigestIsNotInstallable_data()
    {
        QTest::addColumn<QString>("sha");
        QTest::addColumn<bool>("installable");
        QTest::addRow("empty") << "" << false;
        QTest::addRow("63 hex") << QString(63, u'a') << false;
        QTest::addRow("65 hex") << QString(65, u'a') << false;
        QTest::addRow("non-hex") << QString(63, u'a') + u'g' << false;
        QTest::addRow("blank padded") << u' ' + QString(64, u'a') << false;
        QTest::addRow("upper case") << QString(64, u'A') << true;
        QTest::addRow("lower case") << QString(64, u'0') << true;
    }
    void entryWithoutWellFormedDigestIsNotInstallable()
    {
        QFETCH(QString, sha);
        QFETCH(bool, installable);
        Json entry = { { "version", "1.9.0" }, { "sha256", toStdString(sha) } };
        Json doc = { { "windows", entry }, { "linux", entry }, { "macos", entry } };
        const auto manifest = CoachManifest::fromJson(doc);
        QVERIFY(manifest);
        QCOMPARE(installablePlatformEntry(*manifest).has_value(), installable);
    }

    void hmac_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<bool>("verified");
        const QByteArray body = R"({"schema":1})";
        const QString good = hmacSha256Hex(kKey, body);
        QTest::addRow("exact") << body << good << true;
        QTest::addRow("upper case with blanks") << body << " \t" + good.toUpper() + "  \n" << true;
        QTest::addRow("63 chars") << body << good.left(63) << false;
        QTest::addRow("65 chars") << body << good + u'0' << false;
        QTest::addRow("last char flipped") << body << good.left(63) + (good.endsWith(u'0') ? u'1' : u'0') << false;
        QTest::addRow("body changed") << QByteArray(R"({"schema":2})") << good << false;
        QTest::addRow("empty") << body << QString() << false;
        QTest::addRow("key spelled as bytes") << body << hmacSha256Hex(QByteArray::fromHex(kKey), body) << false;
        QTest::addRow("non-ascii signature") << body << QString::fromUtf8("é").repeated(64) << false;
    }
    void hmac()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, signature);
        QFETCH(bool, verified);
        QCOMPARE(verifyHmacSha256Hex(kKey, body, signature), verified);
    }

    void evaluateVerdicts()
    {
        const QByteArray body = R"({"version":"2.5.0"})";
        QCOMPARE(evaluateManifestSignature(body, std::nullopt, kKey), ManifestSignatureVerdict::signatureMissing);
        QCOMPARE(
            evaluateManifestSignature(body, QStringLiteral("   "), kKey), ManifestSignatureVerdict::signatureMissing);
        QCOMPARE(evaluateManifestSignature(body, hmacSha256Hex(kKey, body), kKey), ManifestSignatureVerdict::verified);
        QCOMPARE(evaluateManifestSignature(body, hmacSha256Hex(kKey, body + ' '), kKey),
            ManifestSignatureVerdict::signatureMismatch);
        // The build's key is 64 lowercase hex characters used as ASCII bytes.
        QCOMPARE(manifestSigningKey().size(), 64);
        QVERIFY(QByteArray::fromHex(manifestSigningKey()).toHex() == manifestSigningKey());
    }

    void serverTextForReports()
    {
        // No log filter installed: the redactor is applied on its own.
        SecretRedactor::registerSecret(QStringLiteral("s3cr3t-token"));
        const QString text = reportableServerText(
            "denied for user 76561198000000001 key s3cr3t-token etag 9f86d081884c7d659a2feaa0c55ad015 id "
            "123e4567-e89b-12d3-a456-426614174000 "
            + QString(200, u'x'));
        QVERIFY(text.startsWith("denied for user <id> key [REDACTED] etag <id> id <id> xxx"));
        QCOMPARE(text.size(), 150);
        // A credential that straddles the cut leaves no prefix behind.
        const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJwbGF5ZXIifQ.c2lnbmF0dXJlMDAw");
        const QString straddling = reportableServerText(QString(140, u'.') + "token=" + jwt);
        QVERIFY(!straddling.contains("eyJ"));
        QVERIFY(straddling.endsWith("token=[RED"));
        QVERIFY(!reportableServerText("{\"error\":\"expired\",\"access_token\":\"" + jwt + "\"}").contains(jwt));
        SecretRedactor::clearSecrets();
        QCOMPARE(reportableServerText("version 1.9.0 at 12:00"), QStringLiteral("version 1.9.0 at 12:00"));
    }
};

QTEST_GUILESS_MAIN(TestCoachManifest)
#include "tst_coach_manifest.moc"
