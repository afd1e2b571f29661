// The install's view of the coach manifest against a loopback release host:
// one fetch per run shared by every waiter, the stored manifest when the host
// fails, a bounded wait, and the production fetch of another track.

#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "event_wait.h"
#include "support/fake_coach_key_value_store.h"
#include "support/loopback_http_server.h"
#include "support/task_probe.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Signs the manifests here and is also given to every fetcher and cache, so both sides have to use
// this one constant.
const QByteArray kKey = "0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c";
const QString kApp = QStringLiteral("2.3.1+6");

// Both platforms get the same entry, so the current one is found on Linux and Windows alike. The
// signature covers the exact bytes of the body, so any change to the body has to come before it is
// computed. The checksum is 64 hex digits, the length of a SHA-256; the tests read only the
// version and never download the archive.
test::ScriptedResponse signedManifest(const QString &version)
{
    const QByteArray entry = "{\"version\":\"" + version.toUtf8()
        + "\",\"url\":\"http://127.0.0.1:9/coach.zip\",\"sha256\":\"" + QByteArray(64, 'a') + "\",\"size_bytes\":4096}";
    const QByteArray body = "{\"schema\":1,\"linux\":" + entry + ",\"windows\":" + entry + "}";
    return test::ScriptedResponse::json(200, body).withHeader(
        "x-coach-manifest-signature", hmacSha256Hex(kKey, body).toLatin1());
}

// No manifest and a manifest without an entry for this platform both give an empty string, so a
// comparison fails with a readable value where a direct access would dereference an empty
// optional.
QString versionOf(const std::optional<CoachManifest> &manifest)
{
    if (!manifest || !manifest->currentPlatformEntry())
        return QString();
    return manifest->currentPlatformEntry()->version();
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s)
{
    return test::waitUntil(condition, limit);
}

} // namespace

class TstCoachManifestSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the method of the same name without _data and runs that once per
    // row. The column names must match the names fetched there.
    void manifestUrlForTrack_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("url");
        QTest::addRow("production") << "https://h.example"
                                    << "production"
                                    << "https://h.example/coach/manifest.json";
        // The host ends in a slash here and not in the other rows; the result must still have a
        // single slash before the path.
        QTest::addRow("staging") << "https://h.example/"
                                 << "staging"
                                 << "https://h.example/coach/staging/manifest.json";
        QTest::addRow("staging in capitals") << "https://h.example"
                                             << "STAGING"
                                             << "https://h.example/coach/staging/manifest.json";
        // A track that is not recognised gets the production path, not one built from its name.
        QTest::addRow("unknown track") << "https://h.example"
                                       << "nightly"
                                       << "https://h.example/coach/manifest.json";
    }
    void manifestUrlForTrack()
    {
        QFETCH(QString, host);
        QFETCH(QString, track);
        QFETCH(QString, url);
        QCOMPARE(coachManifestUrlForTrack(host, track), url);
    }

    // Plays two runs of the application over one store: the first fetches and stores, the second
    // finds its host failing.
    void concurrentWaitsShareOneFetchThenTheCacheServesAFailedRun()
    {
        QNetworkAccessManager network;
        test::LoopbackHttpServer host;
        QVERIFY(host.listen());
        host.setRoute("GET", QStringLiteral("/coach/manifest.json"), signedManifest(QStringLiteral("1.8.4")));
        // Declared outside the inner scope because it is the only thing carried from the first
        // run's cache to the second's.
        test::FakeCoachKeyValueStore box;
        {
            // The scope ends the first run: its source, fetcher and cache are destroyed, so the
            // second run cannot answer from memory.
            CoachManifestFetcher fetcher(network, Clock::system(), kKey);
            CoachManifestCache cache(box, Clock::system(), kKey, kApp);
            FetchedCoachManifestSource source(fetcher, &cache, host.baseUrl().toString(), Clock::system());
            QVERIFY(source.isOnProductionManifest());
            // Both waits are started before the test waits for either result, so the second joins
            // while the first is still pending.
            auto first = test::startTask(source.waitForManifest());
            auto second = test::startTask(source.waitForManifest());
            QVERIFY(waitUntil([&] { return first->done && second->done; }));
            QCOMPARE(versionOf(*first->value), QStringLiteral("1.8.4"));
            QCOMPARE(versionOf(*second->value), QStringLiteral("1.8.4"));
            // A wait begun after the fetch has finished is answered from what the source already
            // holds, which the request count below confirms: three waits, one request.
            QCOMPARE(versionOf(test::waitFor(source.waitForManifest())), QStringLiteral("1.8.4"));
            QCOMPARE(host.requestsTo(QStringLiteral("/coach/manifest.json")).size(), 1);
        }
        // The next run's host is down: the signed manifest stored last time
        // is what the install gets.
        host.setRoute("GET", QStringLiteral("/coach/manifest.json"), test::ScriptedResponse::text(503, "down"));
        CoachManifestFetcher fetcher(network, Clock::system(), kKey);
        CoachManifestCache cache(box, Clock::system(), kKey, kApp);
        FetchedCoachManifestSource source(fetcher, &cache, host.baseUrl().toString(), Clock::system());
        bool finished = false;
        // Connected before the wait starts the check, so the signal cannot be missed.
        connect(&source, &FetchedCoachManifestSource::checkFinished, this, [&] { finished = true; });
        QCOMPARE(versionOf(test::waitFor(source.waitForManifest())), QStringLiteral("1.8.4"));
        QVERIFY(waitUntil([&] { return finished; }));
        // One request from the first run plus the one answered with 503. The second run therefore
        // did ask the host and used the stored manifest only after that failed.
        QCOMPARE(host.requestsTo(QStringLiteral("/coach/manifest.json")).size(), 2);
        QCOMPARE(versionOf(source.manifest()), QStringLiteral("1.8.4"));
    }

    // Two limits are at work: 300 ms for the waiter and 2 s for the fetch underneath. The waiter
    // has to be released by the shorter one while the fetch is still open.
    void aHostThatNeverAnswersEndsTheWaitAtItsLimit()
    {
        QNetworkAccessManager network;
        test::LoopbackHttpServer host;
        QVERIFY(host.listen());
        test::ScriptedResponse hang;
        hang.hang = true;
        host.setRoute("GET", QStringLiteral("/coach/manifest.json"), hang);
        CoachManifestFetcher fetcher(network, Clock::system(), kKey);
        fetcher.setResponseLimit(2s);
        QStringList debug;
        // Without a cache there is nothing to fall back on, so the wait can only end empty.
        FetchedCoachManifestSource source(fetcher, nullptr, host.baseUrl().toString(), Clock::system(),
            QStringLiteral("production"), [&](const QString &line) { debug << line; });
        source.setWaitLimit(300ms);
        bool finished = false;
        connect(&source, &FetchedCoachManifestSource::checkFinished, this, [&] { finished = true; });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(test::waitFor(source.waitForManifest()), std::nullopt);
        // The bound lies between the two limits: a wait that lasted until the fetch gave up would
        // take about 2000 ms and fail, one ended at 300 ms passes with room for a slow machine.
        QVERIFY(timer.elapsed() < 1500);
        QVERIFY(debug.contains(QStringLiteral("[CoachUpdater] waitForManifest timed out after 30s")));
        // The fetch itself is bounded too; let it end before the teardown.
        QVERIFY(waitUntil([&] { return finished; }));
        // The late end of the fetch must not leave a manifest behind either.
        QCOMPARE(source.manifest(), std::nullopt);
    }

    void anotherTrackStillFetchesTheProductionManifest()
    {
        QNetworkAccessManager network;
        test::LoopbackHttpServer host;
        QVERIFY(host.listen());
        // The two routes serve different versions, so the version alone shows which address was
        // fetched.
        host.setRoute("GET", QStringLiteral("/coach/staging/manifest.json"), signedManifest(QStringLiteral("1.9.0")));
        host.setRoute("GET", QStringLiteral("/coach/manifest.json"), signedManifest(QStringLiteral("1.8.4")));
        CoachManifestFetcher fetcher(network, Clock::system(), kKey);
        FetchedCoachManifestSource source(
            fetcher, nullptr, host.baseUrl().toString(), Clock::system(), QStringLiteral("staging"));
        QVERIFY(!source.isOnProductionManifest());
        QCOMPARE(versionOf(test::waitFor(source.waitForManifest())), QStringLiteral("1.9.0"));
        // Goes to the production path although the source is set to staging, and hands the result
        // only to the caller.
        QCOMPARE(versionOf(test::waitFor(source.fetchProductionManifest())), QStringLiteral("1.8.4"));
        // Fetching production changes nothing the source holds.
        QCOMPARE(versionOf(source.manifest()), QStringLiteral("1.9.0"));
    }
};

QTEST_GUILESS_MAIN(TstCoachManifestSource)
#include "tst_coach_manifest_source.moc"
