/*
 * Drives the signed manifest fetch, mostly against loopback HTTP servers, and checks which answers
 * are accepted, which are asked for a second time and what gets reported. A test sets the answer
 * of a route, runs the fetch to its end and then reads the requests, breadcrumbs and messages that
 * were recorded. A refused signature leads to one more request that bypasses caches, while other
 * unusable answers end after the first. Signatures are made over the exact body bytes, so a
 * changed body has to be signed anew. The last test sends a folder of prepared answers through the
 * fetcher and the cache and checks that the stored manifest never changes.
 */
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_version.h"
#include "support/counting_network.h"
#include "support/fake_coach_key_value_store.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/recording_delivery_reporter.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Given in the same form to sign() and to the fetcher, so that the two sides agree on the
// signature.
const QByteArray kKey = "3c0f9b2e7a41d6850e2b9f7c4a1d3e6f8b0c2a5d7e9f1b3c5a7d9e0f2b4c6a8e";
// Both platforms carry the same entry, so currentPlatformEntry() yields 1.9.0 on Linux and on
// Windows. The digest only has to have the right shape, 64 hex digits, as no bundle is downloaded
// here.
const QByteArray kBody = R"({"schema": 1, "linux": {"version": "1.9.0", "sha256": ")" + QByteArray(64, 'a')
    + R"("}, "windows": {"version": "1.9.0", "sha256": ")" + QByteArray(64, 'a') + "\"}}";

// HMAC-SHA256 over the body, written as 64 hex characters. These are plain ASCII, so the Latin-1
// conversion loses nothing.
QByteArray sign(const QByteArray &body)
{
    return hmacSha256Hex(kKey, body).toLatin1();
}

ScriptedResponse manifestAnswer(
    const QByteArray &body, const QByteArray &signature, const QByteArray &contentType = "application/json")
{
    ScriptedResponse r = ScriptedResponse::text(200, body, contentType);
    // A null signature leaves the header out altogether, which is how a test gets the "header
    // missing" case; an empty but non-null one would still add the header.
    if (!signature.isNull())
        r.withHeader("x-coach-manifest-signature", signature);
    return r;
}

// The fetcher refers to the network, the clock and the reporter, so they are declared before it:
// members are built in this order and destroyed in reverse.
struct Fetch
{
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ManualClock clock;
    RecordingDeliveryReporter reporter;
    CoachManifestFetcher fetcher { network, clock, kKey, &reporter };

    Fetch() { server.listen(); }
    // Runs the fetch to its end. An empty result stands for a refused signature and for any other
    // unusable answer alike, so tests tell these apart by the request count and by what the
    // reporter recorded.
    std::optional<VerifiedCoachManifest> verified(const QString &pathAndQuery = "/coach/manifest.json")
    {
        return test::waitFor(fetcher.fetchVerifiedManifest(server.url(pathAndQuery).toString()));
    }
};

// The folder macro is a string literal and is joined with the rest of the path at compile time.
QString corpusDir()
{
    return QStringLiteral(QUORVALIS_FIXTURES_DIR "/coach/manifests");
}

Json readJsonFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return *parseJson(file.readAll());
}

} // namespace

class TestCoachManifestFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verifiedOnFirstTry_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addRow("as signed") << sign(kBody);
        // Blanks around the value and upper-case digits are accepted, and the result still carries
        // the plain lower-case form that sign() gives.
        QTest::addRow("upper case with blanks") << "  " + sign(kBody).toUpper() + " ";
    }
    void verifiedOnFirstTry()
    {
        QFETCH(QByteArray, signature);
        Fetch f;
        f.server.setRoute("GET", "/coach/manifest.json", manifestAnswer(kBody, signature));
        const auto result = f.verified();
        QVERIFY(result);
        QCOMPARE(result->body, QString::fromUtf8(kBody));
        QCOMPARE(result->signature, QString::fromLatin1(sign(kBody)));
        QCOMPARE(result->manifest.currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
        QCOMPARE(f.server.requestCount(), 1);
        // Without this header the network stack offers compression and unpacks the answer itself;
        // asking for identity keeps the body as the server signed it.
        QCOMPARE(f.server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(f.reporter.breadcrumbs.isEmpty() && f.reporter.messages.isEmpty());
    }

    void refusedThenVerifiedRetry()
    {
        Fetch f;
        // The queued answer is used up by the first request and the route set below serves the
        // second. Its signature is well formed but belongs to another body, as when a cache pairs
        // old and new parts.
        f.server.enqueue(
            "GET", "/coach/manifest.json", manifestAnswer(kBody, sign("stale")).withHeader("ETag", "\"s1\""));
        f.server.setRoute("GET", "/coach/manifest.json", manifestAnswer(kBody, sign(kBody)));
        // The address already has a query: the retry must keep `track` and replace the `cb` value.
        const auto result = f.verified("/coach/manifest.json?track=x&cb=1");
        QVERIFY(result);
        QCOMPARE(f.server.requestCount(), 2);
        const RecordedRequest retry = f.server.requests().last();
        QCOMPARE(retry.header("Cache-Control"), QByteArray("no-cache"));
        const QUrlQuery query(retry.query);
        QCOMPARE(query.queryItemValue("track"), QStringLiteral("x"));
        // Exactly one value is expected: cb=1 is replaced by the clock's milliseconds and not
        // joined by a second `cb`.
        QCOMPARE(query.allQueryItemValues("cb"), QStringList { QString::number(f.clock.nowMsSinceEpoch()) });
        QCOMPARE(f.reporter.breadcrumbs.size(), 1);
        const auto &crumb = f.reporter.breadcrumbs.first();
        QCOMPARE(crumb.message, QStringLiteral("manifest signature rejected; retrying cache-busted"));
        QCOMPARE(crumb.data.value("reason").toString(), QStringLiteral("signature_mismatch"));
        QCOMPARE(crumb.data.value("etag").toString(), QStringLiteral("\"s1\""));
        // The retry succeeded, so the refusal stays a breadcrumb and no error message is sent.
        QVERIFY(f.reporter.messages.isEmpty());
    }

    void refusedThenRetryTimesOut()
    {
        Fetch f;
        f.fetcher.setResponseLimit(15s);
        f.server.enqueue("GET", "/coach/manifest.json", manifestAnswer(kBody, QByteArray()));
        ScriptedResponse hang;
        hang.hang = true;
        f.server.setRoute("GET", "/coach/manifest.json", hang);
        // The outer optional tells whether the fetch has ended, the inner one what it returned. A
        // single one could not tell "still running" from "no manifest".
        std::optional<std::optional<VerifiedCoachManifest>> result;
        // The fetch has to run beside the test, which must move the clock while it waits. The
        // lambda is kept in a variable because the coroutine uses its captures until the end.
        auto runner = [&](QCoro::Task<std::optional<VerifiedCoachManifest>> task) -> QCoro::Task<> {
            result.emplace(co_await task);
        };
        auto running = runner(f.fetcher.fetchVerifiedManifest(f.server.url("/coach/manifest.json").toString()));
        // The clock may move only once the retry has reached the server; moved earlier, the 15
        // seconds would not count against the hanging request.
        QVERIFY(f.server.waitForRequests(2));
        f.clock.advance(15s);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        QCOMPARE(f.reporter.messages.size(), 1);
        const auto &message = f.reporter.messages.first();
        // The report names the first answer's refusal, the missing header, and not the timeout
        // that ended the retry.
        QCOMPARE(message.message, QStringLiteral("Coach manifest signature header missing"));
        QCOMPARE(message.level, ReportLevel::error);
        QCOMPARE(message.fingerprint, QStringList({ "coach_manifest", "signature_header_missing" }));
        QCOMPARE(message.tags.first(),
            qMakePair(QStringLiteral("coach_updater"), QStringLiteral("signature_header_missing")));
        QCOMPARE(message.tags.last(), qMakePair(QStringLiteral("retried"), QStringLiteral("true")));
        QVERIFY(message.tags.contains(qMakePair(QStringLiteral("header_present"), QStringLiteral("false"))));
        QVERIFY(message.tags.contains(qMakePair(QStringLiteral("http_status"), QStringLiteral("200"))));
        // The key never appears in what is reported.
        for (const auto &[tag, value] : message.tags)
            QVERIFY(!value.contains(QString::fromLatin1(kKey)));
    }

    void answersWithoutManifest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addRow("304") << 304 << kBody << QByteArray("application/json");
        QTest::addRow("404") << 404 << kBody << QByteArray("application/json");
        // Valid JSON with a valid signature, but a list where an object is needed.
        QTest::addRow("list") << 200 << QByteArray("[1]") << QByteArray("application/json");
        // The size is a string here instead of a number, which makes the whole manifest unusable.
        QTest::addRow("type error") << 200 << QByteArray(R"({"linux": {"size_bytes": "1"}})")
                                    << QByteArray("application/json");
        QTest::addRow("empty") << 200 << QByteArray() << QByteArray("application/json");
        // 100,000 nested lists in 200,000 bytes: the parser has to give up at its depth cap
        // instead of following them down.
        QTest::addRow("nested past the cap")
            << 200 << QByteArray("[").repeated(100'000) + QByteArray("]").repeated(100'000)
            << QByteArray("application/json");
        QTest::addRow("redirect to itself") << 302 << QByteArray() << QByteArray("application/json");
    }
    void answersWithoutManifest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        Fetch f;
        // Each row's body is signed correctly, so the refusal can only come from the status, the
        // content or the redirect.
        ScriptedResponse r = manifestAnswer(body, sign(body), contentType);
        r.status = status;
        // The target is the address just asked. The fetch has to notice the loop, as the server
        // may see no more than one request.
        if (status == 302)
            r.withHeader("Location", "/coach/manifest.json");
        f.server.setRoute("GET", "/coach/manifest.json", r);
        QVERIFY(!f.verified());
        // Not a signature refusal: no retry, no report.
        QCOMPARE(f.server.requestCount(), 1);
        QVERIFY(f.reporter.breadcrumbs.isEmpty() && f.reporter.messages.isEmpty());
    }

    // The manifest names what the coach installs: a plain-http host off this
    // machine is never asked; loopback http serves the fakes (above).
    void plainHttpOffLoopbackIsNeverAsked()
    {
        // Both hosts are from ranges reserved for documentation and testing, so no real server
        // could be reached in any case.
        for (const QString url : { QStringLiteral("http://192.0.2.1/coach/manifest.json"),
                 QStringLiteral("http://example.invalid/m.json") }) {
            test::CountingNetwork network;
            ManualClock clock;
            CoachManifestFetcher fetcher(network, clock, kKey);
            test::LogCapture log;
            QVERIFY(!test::waitFor(fetcher.fetchVerifiedManifest(url)));
            // Zero requests shows that the address is judged before the network is used, not after
            // an answer.
            QCOMPARE(network.requests, 0);
            QVERIFY2(log.contains(QStringLiteral("[CoachUpdater] RELEASE_HOST_URL \"%1\" refused").arg(url)),
                qPrintable(log.lines().join(u'\n')));
        }
    }

    // The manifest host may send the client on to another host; the answer
    // judged is the final one.
    void followsARedirectToAnotherHost()
    {
        Fetch f;
        LoopbackHttpServer mirror;
        // A second loopback address makes the mirror a different host for the client while all
        // traffic stays on this machine.
        QVERIFY(mirror.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        mirror.setRoute("GET", "/m.json", manifestAnswer(kBody, sign(kBody)));
        // The redirect carries no signature of its own; only the mirror's answer has one, and that
        // is the one checked.
        f.server.setRoute("GET", "/coach/manifest.json",
            ScriptedResponse::text(302, "").withHeader("Location", mirror.url("/m.json").toEncoded()));
        const auto result = f.verified();
        QVERIFY(result);
        QCOMPARE(result->body, QString::fromUtf8(kBody));
        QCOMPARE(mirror.requestCount(), 1);
    }

    void charsetRule()
    {
        // The accented letters make the character set matter: "é" is two bytes in UTF-8 and would
        // be two characters when read as Latin-1. The same bytes with the same signature are
        // refused as plain text and accepted as JSON in UTF-8, so the outcome hangs on the
        // Content-Type alone.
        const QByteArray body = QString::fromUtf8(R"({"schema": 1, "note": "été"})").toUtf8();
        Fetch f;
        f.server.setRoute("GET", "/coach/manifest.json", manifestAnswer(body, sign(body), "text/plain"));
        QVERIFY(!f.verified());
        // The raw-byte check of the application manifest passes the same bytes.
        QCOMPARE(
            evaluateManifestSignature(body, QString::fromLatin1(sign(body)), kKey), ManifestSignatureVerdict::verified);
        f.server.setRoute(
            "GET", "/coach/manifest.json", manifestAnswer(body, sign(body), "application/json; charset=UTF-8"));
        QVERIFY(f.verified());
    }

    // The tampered corpus served for real: duplicate header lines, padding
    // and statuses as the network stack delivers them.
    void corpusOverTheNetwork()
    {
        const Json baseline = readJsonFile(corpusDir() + "/baseline.json");
        const QByteArray key = QByteArray::fromStdString(baseline["key"].get<std::string>());
        const QString app = toQString(baseline["app_version"].get<std::string>());
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QNetworkAccessManager network;
        ManualClock clock;
        CoachManifestFetcher fetcher(network, clock, key);
        FakeCoachKeyValueStore box;
        CoachManifestCache cache(box, clock, key, app);
        // The good manifest is stored first, so that `before` is a real envelope and both an
        // overwrite and a removal would show.
        test::waitFor(cache.persistCachedManifest(QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(
                                                      baseline["body_base64"].get<std::string>()))),
            toQString(baseline["signature"].get<std::string>())));
        const QVariant before = box.values.value(CoachManifestCache::kEnvelopeKey);

        // The pattern takes the numbered cases and leaves baseline.json out; sorting by name keeps
        // the order the same on each machine.
        const QStringList files = QDir(corpusDir()).entryList({ "0*.json" }, QDir::Files, QDir::Name);
        // A missing or half-empty folder would let the loop pass without testing anything.
        QVERIFY(files.size() >= 60);
        for (const QString &name : files) {
            const Json item = readJsonFile(corpusDir() + u'/' + name);
            ScriptedResponse r;
            r.status = int(*asInt(item["status"]));
            QByteArray body = QByteArray::fromBase64(QByteArray::fromStdString(item["body_base64"].get<std::string>()));
            // The blanks go in before the closing byte: "{}" with a pad of 3 becomes "{   }",
            // still valid JSON but longer. Large bodies thus need no large fixture files.
            if (const qint64 pad = asInt(item["pad_before_last_byte"]).value_or(0); pad > 0)
                body = body.left(body.size() - 1) + QByteArray(pad, ' ') + body.right(1);
            r.chunks = { body };
            // Appended pair by pair, so a header name that occurs twice is sent as two separate
            // lines.
            for (const Json &pair : item["headers"])
                r.headers.append({ QByteArray::fromStdString(pair[0].get<std::string>()),
                    QByteArray::fromStdString(pair[1].get<std::string>()) });
            server.setRoute("GET", "/coach/manifest.json", r);
            const auto fetched
                = test::waitFor(fetcher.fetchVerifiedManifest(server.url("/coach/manifest.json").toString()));
            // An answer may pass the fetcher's signature check and still be unfit to install. It
            // then must not offer a valid version above 1.9.0 (1.9.1 would fail here), and the
            // cache must not take it.
            if (fetched) {
                test::waitFor(cache.persistCachedManifest(fetched->body, fetched->signature));
                const auto entry = installablePlatformEntry(fetched->manifest);
                QVERIFY2(!entry || !entry->hasValidVersion() || compareCoachVersions(entry->version(), "1.9.0") <= 0,
                    qPrintable(name));
            }
            // Compared after each case, so a change is blamed on the file that caused it.
            QVERIFY2(box.values.value(CoachManifestCache::kEnvelopeKey) == before, qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestCoachManifestFetch)
#include "tst_coach_manifest_fetch.moc"
