/*
 * Tests version parsing, manifest validation, rollout buckets, manifest addresses and the signed
 * manifest fetch without touching a network. manifestWith writes a JSON body by hand with one
 * value swapped or dropped, so a bad row starts from a good manifest. formatError turns the
 * parser's exception into text that a row can compare, and fetchWith runs an AppManifestFetcher
 * over a scripted answer and a clock that stands still. The rejection rows pin whole messages, so
 * rewording one in the parser means changing it here too.
 */
#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/app_release_manifest.h"
#include "support/manual_clock.h"
#include "support/wait_for.h"

#include <QTest>
#include <QTimer>
#include <qcorosignal.h>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// signedResponse signs with this key and the fetchers are built with it; if the two differed, rows
// that expect a verified body would end as a mismatch.
const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// 64 characters, the first six in upper case so that validManifest can see the digest come back in
// lower case. The length rows are cut from it: left(63) is one short, and one added character
// makes 65.
const QByteArray kSha = "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789";

// A valid manifest with one key's raw JSON value replaced (or dropped when
// `value` is null) at the top level or inside the windows entry.
QByteArray manifestWith(const char *key = nullptr, const char *value = nullptr, bool inWindows = false)
{
    // Values are raw JSON, so a string carries its own quotes. That lets a row put a number, true
    // or a list where a string belongs.
    QMap<QByteArray, QByteArray> top {
        { "version", "\"1.4.0\"" },
        { "min_supported_version", "\"1.2.0\"" },
        { "release_notes_url", "\"https://example.test/notes\"" },
        { "rollout_percent", "50" },
    };
    QMap<QByteArray, QByteArray> windows {
        { "url", "\"https://dl.example.test/Setup.exe\"" },
        { "sha256", '"' + kSha + '"' },
        { "size", "1234" },
    };
    auto &target = inWindows ? windows : top;
    // A null pointer and the text "null" are two cases: the first leaves the key out of the body,
    // the second writes a JSON null. A key the map lacks, such as "extra", is added.
    if (key && value)
        target[key] = value;
    else if (key)
        target.remove(key);
    auto render = [](const QMap<QByteArray, QByteArray> &map) {
        QByteArrayList members;
        // QMap walks its keys in sorted order, so the same arguments give the same bytes on each
        // call.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members << '"' + it.key() + "\":" + it.value();
        return '{' + members.join(',') + '}';
    };
    // Both platforms get the same entry, so a bad value given with inWindows sits in linux as
    // well. The rejection rows still name platforms.windows, so the parser has to report that one
    // first.
    QByteArray platforms = "{\"windows\":" + render(windows) + ",\"linux\":" + render(windows) + '}';
    // Here the value stands for the whole object instead of one member. With a null value the text
    // stays empty and the block below adds no platforms key.
    if (key && QByteArray(key) == "platforms")
        platforms = value ? QByteArray(value) : QByteArray();
    QByteArray body = render(top);
    // Goes in just before the closing brace. The leading comma is valid because `top` still holds
    // at least three members: one call can drop no more than one of the four.
    if (!platforms.isEmpty())
        body.insert(body.size() - 1, ",\"platforms\":" + platforms);
    return body;
}

QString formatError(const QByteArray &body)
{
    // Another exception type is not caught here and fails the test by itself. The marker for an
    // accepted body matches no expected message, so a row whose body wrongly passes shows up as a
    // plain text difference.
    try {
        AppReleaseManifest::parse(body);
    } catch (const AppManifestFormatException &error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// Signs the exact body bytes, whatever the status. The hex is put in upper case, so the "ok" row
// also shows that verification ignores case. The header is entry 0, which fetchOutcomes overwrites
// by index.
ManifestHttpResponse signedResponse(const QByteArray &body, int status = 200)
{
    ManifestHttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({ "X-App-Manifest-Signature", hmacSha256Hex(kKey, body).toUpper().toLatin1() });
    return response;
}

// The clock is never advanced, so the fetcher's own limit cannot run out here. Clock and fetcher
// are locals, so the task has to finish before they go; waitFor sees to that by returning its
// result.
AppManifestFetchResult fetchWith(std::function<WholeResponseOutcome()> answer)
{
    test::ManualClock clock;
    AppManifestFetcher fetcher(
        [answer](QUrl, std::chrono::milliseconds) -> QCoro::Task<WholeResponseOutcome> { co_return answer(); }, clock,
        kKey);
    return test::waitFor(fetcher.fetch(QUrl("https://releases.example.test/app/manifest.json")));
}

} // namespace

// Qt Test calls each test slot by itself, and a slot ending in _data fills the table for the slot
// of the same name beforehand. The class has no data members, so nothing carries over between
// tests.
class TestAppReleaseManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strictVersions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // empty: none
        QTest::addRow("plain") << "1.2.3"
                               << "1.2.3";
        QTest::addRow("zeros") << "0.0.0"
                               << "0.0.0";
        // Six digits is the most a part may have: 1234567.0.0, with seven, is among the bad rows
        // below.
        QTest::addRow("six digits") << "999999.0.0"
                                    << "999999.0.0";
        for (const char *bad : { "01.2.3", "1.2", "1.2.3.4", "V1.2.3", " 1.2.3", "1.2.3 ", "1.2.3-beta", "1234567.0.0",
                 "1..3", "", "1.2.3\n", "\u0661.2.3", "+1.2.3" })
            QTest::addRow("bad %s", bad) << QString::fromUtf8(bad) << "";
    }
    void strictVersions()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto version = AppVersion::tryParse(text);
        // A refusal becomes an empty string, which no parsed version can equal because even the
        // lowest prints as 0.0.0.
        QCOMPARE(version ? version->toString() : QString(), parsed);
        QVERIFY(!AppVersion::tryParse(std::nullopt));
    }

    void installedVersions()
    {
        // Installed text gets more room: blanks around it are trimmed and a build suffix is cut at
        // the plus sign. What is left must still be strict, so 1.2.3-rc+4 is refused for its -rc.
        QCOMPARE(AppVersion::tryParseInstalled("1.2.3+45")->toString(), "1.2.3");
        QCOMPARE(AppVersion::tryParseInstalled("  1.2.3 \t")->toString(), "1.2.3");
        QVERIFY(!AppVersion::tryParseInstalled("1.2.3-rc+4"));
        QVERIFY(!AppVersion::tryParseInstalled("1.4"));
    }

    void ordering()
    {
        // Dereferences without a check, so pass it nothing but valid versions.
        const auto v = [](const char *text) { return *AppVersion::tryParse(QString::fromLatin1(text)); };
        // Parts compare as numbers; as text, "1.10.0" would sort before "1.9.9".
        QVERIFY(v("1.10.0") > v("1.9.9"));
        QVERIFY(v("2.0.0") > v("1.99.99"));
        QVERIFY(v("1.2.3") < v("1.2.4"));
        QVERIFY(v("1.2.3").atLeast(v("1.2.3")));
        QVERIFY(!v("1.2.3").atLeast(v("1.3.0")));
        QCOMPARE(v("1.2.3").compareTo(v("1.2.3")), 0);
        QVERIFY(v("3.0.0") == v("3.0.0"));
        QCOMPARE(qHash(v("3.1.4")), qHash(v("3.1.4")));
        // Both versions hold the numbers 1, 3 and 4, so a hash that merely adds or XORs the parts
        // would give the same value for both.
        QVERIFY(qHash(v("3.1.4")) != qHash(v("4.1.3")));
    }

    void validManifest()
    {
        const AppReleaseManifest manifest = AppReleaseManifest::parse(manifestWith());
        QCOMPARE(manifest.version.toString(), "1.4.0");
        QCOMPARE(manifest.minSupportedVersion->toString(), "1.2.0");
        QCOMPARE(manifest.releaseNotesUrl->toString(), "https://example.test/notes");
        QCOMPARE(manifest.rolloutPercent, 50);
        const auto artifact = manifest.artifactFor(QStringLiteral("windows"));
        QVERIFY(artifact);
        QCOMPARE(artifact->sha256, QString::fromLatin1(kSha).toLower());
        QCOMPARE(artifact->size, 1234);
        QCOMPARE(artifact->url.host(), "dl.example.test");
        // This build installs the entry of its own platform.
        QVERIFY(manifest.artifactFor());
        QCOMPARE(currentReleasePlatform(), QStringLiteral("linux"));
    }

    void defaultsAndOptionalKeys()
    {
        // Absent and null both mean 100. A given 0 has to stay 0 and must not be taken for a
        // missing value, or a release held back would go to everyone.
        QCOMPARE(AppReleaseManifest::parse(manifestWith("rollout_percent")).rolloutPercent, 100);
        QCOMPARE(AppReleaseManifest::parse(manifestWith("rollout_percent", "null")).rolloutPercent, 100);
        QCOMPARE(AppReleaseManifest::parse(manifestWith("rollout_percent", "0")).rolloutPercent, 0);
        QVERIFY(!AppReleaseManifest::parse(manifestWith("min_supported_version", "null")).minSupportedVersion);
        // An empty address counts as no address; it is not refused as a non-https URL.
        QVERIFY(!AppReleaseManifest::parse(manifestWith("release_notes_url", "\"\"")).releaseNotesUrl);
        QVERIFY(!AppReleaseManifest::parse(manifestWith("release_notes_url")).releaseNotesUrl);
        QCOMPARE(AppReleaseManifest::parse(manifestWith("size", "0", true)).artifactFor("windows")->size, 0);
        QVERIFY(AppReleaseManifest::parse(manifestWith("extra", "{\"deep\":[1,2]}")).artifactFor("windows"));

        // A null entry reads as an absent one, and an unknown platform is ignored whatever it
        // holds. That leaves the platform list empty, which is allowed: such a manifest just has
        // no installer to give.
        const auto linuxOnly = AppReleaseManifest::parse(
            manifestWith("platforms", "{\"linux\":null,\"beos\":{\"x\":1},\"windows\":null}"));
        QVERIFY(linuxOnly.platforms.isEmpty());
        const auto onlyLinux = AppReleaseManifest::parse(manifestWith(
            "platforms", "{\"linux\":{\"url\":\"https://x.test/q.deb\",\"sha256\":\"" + kSha + "\",\"size\":5}}"));
        QVERIFY(!onlyLinux.artifactFor(QStringLiteral("windows")));
        QVERIFY(onlyLinux.artifactFor(QStringLiteral("linux")));
    }

    void rejections_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("version missing") << manifestWith("version") << "version is missing or not a string";
        QTest::addRow("version number") << manifestWith("version", "140") << "version is missing or not a string";
        QTest::addRow("version loose") << manifestWith("version", "\"v1.4.0\"")
                                       << "version \"v1.4.0\" is not a strict x.y.z version";
        QTest::addRow("min not string") << manifestWith("min_supported_version", "true")
                                        << "min_supported_version is missing or not a string";
        QTest::addRow("min loose") << manifestWith("min_supported_version", "\"1.2\"")
                                   << "min_supported_version \"1.2\" is not a strict x.y.z version";
        QTest::addRow("notes not string")
            << manifestWith("release_notes_url", "3") << "release_notes_url is not a string";
        QTest::addRow("notes http") << manifestWith("release_notes_url", "\"http://example.test/n\"")
                                    << "release_notes_url \"http://example.test/n\" is not an https URL";
        // The scheme is https but no host stands between the second and third slash, so a check of
        // the scheme alone would pass it.
        QTest::addRow("notes no host") << manifestWith("release_notes_url", "\"https:///n\"")
                                       << "release_notes_url \"https:///n\" is not an https URL";
        QTest::addRow("rollout string") << manifestWith("rollout_percent", "\"50\"")
                                        << "rollout_percent must be an integer 0..100, got 50";
        QTest::addRow("rollout 101") << manifestWith("rollout_percent", "101")
                                     << "rollout_percent must be an integer 0..100, got 101";
        QTest::addRow("rollout -1") << manifestWith("rollout_percent", "-1")
                                    << "rollout_percent must be an integer 0..100, got -1";
        // The written form counts: 50.0 equals 50 but is a floating-point number and refused. In
        // the next row 5e1 is read the same way, and the message prints the value as 50.0, not the
        // original text.
        QTest::addRow("rollout 50.0") << manifestWith("rollout_percent", "50.0")
                                      << "rollout_percent must be an integer 0..100, got 50.0";
        QTest::addRow("rollout 5e1") << manifestWith("rollout_percent", "5e1")
                                     << "rollout_percent must be an integer 0..100, got 50.0";
        QTest::addRow("rollout bool") << manifestWith("rollout_percent", "true")
                                      << "rollout_percent must be an integer 0..100, got true";
        // 2^64 - 1 fits an unsigned 64-bit number and turns into -1 when cast to a signed one. The
        // message must show the full number, so it cannot be built from such a cast.
        QTest::addRow("rollout huge") << manifestWith("rollout_percent", "18446744073709551615")
                                      << "rollout_percent must be an integer 0..100, got 18446744073709551615";
        QTest::addRow("platforms missing") << manifestWith("platforms") << "platforms is not an object";
        QTest::addRow("platforms list") << manifestWith("platforms", "[]") << "platforms is not an object";
        QTest::addRow("windows list") << manifestWith("platforms", "{\"windows\":[]}")
                                      << "platforms.windows is not an object";
        QTest::addRow("url missing") << manifestWith("url", nullptr, true) << "platforms.windows.url missing";
        QTest::addRow("url number") << manifestWith("url", "7", true) << "platforms.windows.url missing";
        QTest::addRow("url http") << manifestWith("url", "\"http://dl.test/S.exe\"", true)
                                  << "platforms.windows.url \"http://dl.test/S.exe\" is not an https URL";
        QTest::addRow("url file") << manifestWith("url", "\"file:///etc/passwd\"", true)
                                  << "platforms.windows.url \"file:///etc/passwd\" is not an https URL";
        QTest::addRow("sha 63") << manifestWith("sha256", '"' + kSha.left(63) + '"', true)
                                << "platforms.windows.sha256 is not 64 hex characters";
        QTest::addRow("sha 65") << manifestWith("sha256", '"' + kSha + "a\"", true)
                                << "platforms.windows.sha256 is not 64 hex characters";
        // The doubled backslash puts the JSON escape \n into the body, so the decoded string is 64
        // hex characters plus a real newline.
        QTest::addRow("sha newline") << manifestWith("sha256", '"' + kSha + "\\n\"", true)
                                     << "platforms.windows.sha256 is not 64 hex characters";
        QTest::addRow("sha not hex") << manifestWith("sha256", '"' + kSha.left(63) + "g\"", true)
                                     << "platforms.windows.sha256 is not 64 hex characters";
        QTest::addRow("size -1") << manifestWith("size", "-1", true)
                                 << "platforms.windows.size must be a non-negative integer";
        QTest::addRow("size 12.5") << manifestWith("size", "12.5", true)
                                   << "platforms.windows.size must be a non-negative integer";
        QTest::addRow("size string") << manifestWith("size", "\"12\"", true)
                                     << "platforms.windows.size must be a non-negative integer";
        QTest::addRow("size missing") << manifestWith("size", nullptr, true)
                                      << "platforms.windows.size must be a non-negative integer";
        // 2^63, one more than a signed 64-bit size can hold; a plain cast would make it negative.
        QTest::addRow("size above int64") << manifestWith("size", "9223372036854775808", true)
                                          << "platforms.windows.size must be a non-negative integer";
        QTest::addRow("top list") << QByteArray("[1]") << "top level is not an object";
        // The first violation in key order wins.
        QTest::addRow("order") << manifestWith("rollout_percent", "101").replace("1.2.0", "x")
                               << "min_supported_version \"x\" is not a strict x.y.z version";
    }
    void rejections()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(formatError(body), message);
    }

    void hostileBodies()
    {
        // Malformed UTF-8, even inside a string that would be ignored.
        QVERIFY(formatError(manifestWith("x", "\"\xC3\x28\"")).startsWith("not valid UTF-8 JSON: "));
        QVERIFY(formatError("").startsWith("not valid UTF-8 JSON: "));
        QVERIFY(formatError("{\"version\":").startsWith("not valid UTF-8 JSON: "));
        // The brackets balance, so this is well-formed JSON 100,000 levels deep. It has to be
        // turned down by depth, since a parser that recurses once per level could use up the
        // stack.
        QVERIFY(formatError(QByteArray(100000, '[') + QByteArray(100000, ']')).startsWith("not valid UTF-8 JSON: "));
        // 2 << 20 is 2,097,152 blanks. The JSON behind them is well formed and would otherwise
        // fail for its missing version, so the prefix shows that the length got it refused.
        QVERIFY(formatError(QByteArray(2 << 20, ' ') + "{}").startsWith("not valid UTF-8 JSON: "));
        QCOMPARE(AppManifestFormatException("boom").toString(), "AppManifestFormatException: boom");
    }

    void rolloutBuckets()
    {
        // Pins the mapping itself. If it changed, installs would move to other buckets and a
        // running rollout would reach a different set of them.
        QCOMPARE(rolloutBucket(QStringLiteral("abc")), 19);
        for (int i = 0; i < 200; ++i) {
            const int bucket = rolloutBucket(QString::number(i, 16).repeated(3));
            QVERIFY(bucket >= 0 && bucket < 100);
        }
    }

    void manifestLocations()
    {
        const QString host = QStringLiteral("https://releases.example.test");
        QCOMPARE(appManifestUrlForTrack("stable", host), host + "/app/manifest.json");
        // Blanks around the track name and its case do not matter. "beta" is not a track name and
        // falls back to the stable address, just like an empty one.
        QCOMPARE(appManifestUrlForTrack(" STAGING ", host), host + "/app/staging/manifest.json");
        QCOMPARE(appManifestUrlForTrack("beta", host), host + "/app/manifest.json");
        QCOMPARE(appManifestUrlForTrack("", host), host + "/app/manifest.json");
    }

    void fetchOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("signature"); // "sign": the body's own; empty: no header
        QTest::addColumn<int>("error"); // -1: success
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("verdict"); // -1: none
        const int verified = int(ManifestSignatureVerdict::verified);
        QTest::addRow("ok") << 200 << manifestWith() << QByteArray("sign") << -1 << "" << verified;
        // The body is signed and valid, yet the status decides first and the verdict stays empty.
        // The 204 row shows that a success code other than 200 is turned down too.
        QTest::addRow("304") << 304 << manifestWith() << QByteArray("sign") << int(AppManifestFetchError::http)
                             << "HTTP 304" << -1;
        QTest::addRow("204") << 204 << QByteArray() << QByteArray("sign") << int(AppManifestFetchError::http)
                             << "HTTP 204" << -1;
        QTest::addRow("no header") << 200 << manifestWith() << QByteArray() << int(AppManifestFetchError::signature)
                                   << "signatureMissing" << int(ManifestSignatureVerdict::signatureMissing);
        // Neither signed nor readable. The signature error has to win, so a body must not be
        // parsed before its signature holds.
        QTest::addRow("no header, junk body")
            << 200 << QByteArray("\xff\xfe") << QByteArray() << int(AppManifestFetchError::signature)
            << "signatureMissing" << int(ManifestSignatureVerdict::signatureMissing);
        QTest::addRow("wrong signature") << 200 << manifestWith() << hmacSha256Hex(kKey, "other").toLatin1()
                                         << int(AppManifestFetchError::signature) << "signatureMismatch"
                                         << int(ManifestSignatureVerdict::signatureMismatch);
        QTest::addRow("signed non-JSON") << 200 << QByteArray("<html>") << QByteArray("sign")
                                         << int(AppManifestFetchError::parse) << "not valid UTF-8 JSON: " << verified;
        QTest::addRow("signed bad rollout")
            << 200 << manifestWith("rollout_percent", "101") << QByteArray("sign") << int(AppManifestFetchError::parse)
            << "rollout_percent must be an integer 0..100, got 101" << verified;
    }
    void fetchOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, signature);
        QFETCH(int, error);
        QFETCH(QString, detail);
        QFETCH(int, verdict);
        // Signs first and then spoils the header, so the signature rows differ from the good
        // answer in that header. Capturing by reference works because the fetch is over before
        // fetchWith returns.
        const AppManifestFetchResult result = fetchWith([&] {
            ManifestHttpResponse response = signedResponse(body, status);
            if (signature.isEmpty())
                response.headers.clear();
            else if (signature != "sign")
                response.headers[0].second = signature;
            return WholeResponseOutcome { response, {}, false };
        });
        QCOMPARE(result.error ? int(*result.error) : -1, error);
        QCOMPARE(bool(result.manifest), error < 0);
        // A success carries no detail at all, not an empty one. Other rows compare the start only,
        // which leaves the wording after the JSON prefix open.
        if (detail.isEmpty())
            QVERIFY(!result.detail);
        else
            QVERIFY(result.detail->startsWith(detail));
        QCOMPARE(result.verdict ? int(*result.verdict) : -1, verdict);
    }

    void fetchNetworkFailures()
    {
        const auto timedOut = fetchWith([] { return WholeResponseOutcome { std::nullopt, {}, true }; });
        QCOMPARE(*timedOut.error, AppManifestFetchError::network);
        QCOMPARE(*timedOut.detail, "timeout");
        const auto refused = fetchWith([] {
            return WholeResponseOutcome { std::nullopt, "Connection refused", false };
        });
        QCOMPARE(*refused.error, AppManifestFetchError::network);
        QCOMPARE(*refused.detail, "Connection refused");
        QVERIFY(!refused.verdict);

        // A get that never answers is cut off at the fetcher's own limit.
        test::ManualClock clock;
        // Answers only long after the fetcher gave up, so its frame is freed.
        AppManifestFetcher hanging(
            [&clock](QUrl, std::chrono::milliseconds) -> QCoro::Task<WholeResponseOutcome> {
                co_await clock.sleep(std::chrono::hours(1));
                co_return WholeResponseOutcome {};
            },
            clock, kKey);
        std::optional<AppManifestFetchResult> result;
        // Named, so the closure outlives the suspended coroutine that uses it.
        auto fetchOnce = [&]() -> QCoro::Task<> { result = co_await hanging.fetch(QUrl("https://x.test/m.json")); };
        // A QCoro task starts at the call, so the fetch is already waiting here. The steps below
        // bracket the limit: no result at 14 s, a time-out by 16 s.
        auto running = fetchOnce();
        clock.advance(14s);
        QVERIFY(!result);
        clock.advance(2s);
        QTRY_VERIFY(result);
        QCOMPARE(*result->detail, "timeout");
        // 16 s plus an hour is past the hour that the get sleeps for, so its coroutine wakes and
        // returns.
        clock.advance(std::chrono::hours(1));
    }
};

// Gives the tests an event loop without a display. The .moc include that follows is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAppReleaseManifest)
#include "tst_app_release_manifest.moc"
