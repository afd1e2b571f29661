/*
 * Runs StaticDataClient against a loopback HTTP server, with a clock moved by hand and a key-value
 * store in memory, so that caching can be checked without real waits or a disk. A test scripts the
 * server's routes, runs getJson or pointer to the end, then looks at the outcome, the requests the
 * server saw and the text left in the store. Expiry is reached by advancing the clock between
 * calls on the same client. init builds all of it anew, so request counts and stored entries start
 * empty.
 */
#include "core/network/static_data/static_data_client.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::LoopbackHttpServer;
using quorvalis::test::ManualClock;
using quorvalis::test::MemoryKeyValueCache;
using quorvalis::test::runUntilDone;
using quorvalis::test::ScriptedResponse;
using quorvalis::test::startTask;

namespace {

// A StaticDataException gives its bare message; another std::exception gets the prefix "other: ",
// so an error of the wrong type cannot pass for an expected message.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StaticDataException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

// The etag goes in unescaped, so pass one without quotes; the body goes in as raw JSON. The
// four-argument arg() replaces its markers in one pass, so a percent sign in the URL or body is
// not taken for another marker.
QString diskEntry(const QString &url, const QString &etag, const QDateTime &expires, const QString &body)
{
    return QStringLiteral("{\"url\":\"%1\",\"etag\":\"%2\",\"expires_at\":\"%3\",\"body\":%4}")
        .arg(url, etag, expires.toUTC().toString(Qt::ISODateWithMs), body);
}

} // namespace

// Lets a test column hold an optional string, so that a row can tell a missing header from a blank
// one.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestStaticDataClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The server listens first
    // because the client takes the index address in its constructor.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_store = std::make_shared<MemoryKeyValueCache>();
        // The disk cache gets a bare pointer, so m_store must outlive the client; the tests use
        // m_store to plant entries and read back writes.
        m_client = std::make_unique<StaticDataClient>(m_server->url("/shared-data/v1/index.json").toString(),
            std::make_shared<StorageServiceStaticDataDiskCache>(m_store.get()), *m_clock);
    }
    void cleanup()
    {
        // The client goes first, while the server and clock it was built with still exist.
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void cacheLifetime_data()
    {
        QTest::addColumn<std::optional<QString>>("header");
        QTest::addColumn<int>("seconds");
        QTest::addRow("public max-age") << std::optional<QString>("public, max-age=600") << 600;
        // A max-age that is not a number does not end the search: abc is passed over and the later
        // 60 counts.
        QTest::addRow("bad max-age skipped") << std::optional<QString>("max-age=abc, max-age=60") << 60;
        QTest::addRow("no-cache wins") << std::optional<QString>("no-cache, max-age=600") << 0;
        QTest::addRow("no-store") << std::optional<QString>("No-Store") << 0;
        // With no max-age beside it, immutable gives a year: 365 * 24 * 3600 = 31,536,000 s.
        QTest::addRow("immutable") << std::optional<QString>("public, immutable") << 31'536'000;
        QTest::addRow("blank") << std::optional<QString>("   ") << 3600;
        QTest::addRow("none") << std::optional<QString>() << 3600;
    }
    void cacheLifetime()
    {
        QFETCH(std::optional<QString>, header);
        QFETCH(int, seconds);
        QCOMPARE(StaticDataClient::cacheLifetime(header, 3600s).count(), seconds);
    }

    // Walks one entry over its expiry. At 599 s of 600 the second call is served without a
    // request; 2 s more make 601, so the third asks again and sends the stored ETag along.
    void freshCopyCostsNoRequestUntilItExpires()
    {
        m_server->setRoute("GET", "/f.json",
            ScriptedResponse::json(200, "{\"v\":1}")
                .withHeader("Cache-Control", "max-age=600")
                .withHeader("ETag", "\"e1\""));
        const QString url = m_server->url("/f.json").toString();
        QVERIFY(*runUntilDone(m_client->getJson(url, "f"))->value == Json({ { "v", 1 } }));
        m_clock->advance(599s);
        QVERIFY(*runUntilDone(m_client->getJson(url, "f"))->value == Json({ { "v", 1 } }));
        QCOMPARE(m_server->requestCount(), 1);
        m_clock->advance(2s);
        runUntilDone(m_client->getJson(url, "f"));
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(m_server->requests().last().header("If-None-Match"), QByteArray("\"e1\""));
        // Disk form: url, etag, expires_at, body, in this order.
        QVERIFY(m_store->values.value("static_data:f")
                    .startsWith("{\"url\":\"" + url + "\",\"etag\":\"\\\"e1\\\"\",\"expires_at\":\""));
        QVERIFY(m_store->values.value("static_data:f").endsWith("Z\",\"body\":{\"v\":1}}"));
    }

    // A 304 brings no body, so the value has to come from the planted entry, which then gets a new
    // expiry.
    void notModifiedExtendsTheDiskCopy()
    {
        const QString url = m_server->url("/g.json").toString();
        // Ten seconds past its expiry, the entry is too old to use unasked but still supplies the
        // ETag for the request.
        m_store->values.insert(
            "static_data:g", diskEntry(url, "e7", m_clock->now().addSecs(-10), "{\"from\":\"disk\"}"));
        m_server->setRoute("GET", "/g.json", ScriptedResponse::text(304, {}).withHeader("Cache-Control", "max-age=60"));
        const auto outcome = runUntilDone(m_client->getJson(url, "g"));
        QVERIFY(!outcome->error);
        QVERIFY(**outcome->value == Json({ { "from", "disk" } }));
        QCOMPARE(m_server->requests().first().header("If-None-Match"), QByteArray("e7"));
        // The clock has not moved since the call, so the new expiry can be compared to the
        // millisecond.
        const QDateTime expires = m_clock->now().addSecs(60).toUTC();
        QVERIFY(m_store->values.value("static_data:g").contains(expires.toString(Qt::ISODateWithMs)));
    }

    // With nothing in memory or in the store, a 304 leaves no value to return, so it must end as
    // an error.
    void notModifiedWithoutCopyFails()
    {
        m_server->setRoute("GET", "/h.json", ScriptedResponse::text(304, {}));
        const auto outcome = runUntilDone(m_client->getJson(m_server->url("/h.json").toString(), "h"));
        QCOMPARE(errorText(outcome->error), QStringLiteral("304 without a cached copy"));
    }

    void unusableDiskEntriesCountAsAbsent_data()
    {
        QTest::addColumn<QString>("stored");
        // A well-formed entry with a far expiry, but for another address: a moved file must not be
        // answered from the old copy.
        QTest::addRow("other url") << diskEntry(
            "http://127.0.0.1:1/moved.json", "e1", QDateTime::currentDateTimeUtc().addYears(1), "{}");
        QTest::addRow("not json") << QStringLiteral("{not json");
        QTest::addRow("no url") << QStringLiteral(
            "{\"etag\":null,\"expires_at\":\"2099-01-01T00:00:00.000Z\",\"body\":{}}");
        QTest::addRow("nested past the cap")
            << QString(QStringLiteral("[").repeated(600) + QStringLiteral("]").repeated(600));
        QTest::addRow("bad expiry") << QStringLiteral(
            "{\"url\":\"x\",\"etag\":null,\"expires_at\":\"soon\",\"body\":{}}");
    }
    // The request must go out without If-None-Match. An ETag from a rejected entry could bring
    // back a 304, with no usable body to go with it.
    void unusableDiskEntriesCountAsAbsent()
    {
        QFETCH(QString, stored);
        m_store->values.insert("static_data:k", stored);
        m_server->setRoute("GET", "/k.json", ScriptedResponse::json(200, "{\"fresh\":true}"));
        const auto outcome = runUntilDone(m_client->getJson(m_server->url("/k.json").toString(), "k"));
        QVERIFY(!outcome->error);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!m_server->requests().first().hasHeader("If-None-Match"));
    }

    // Sends several bad answers through one client, each under its own address and key, and checks
    // at the end that none reached the store or memory.
    void failuresLeaveCachesAlone()
    {
        m_server->setRoute("GET", "/e.json", ScriptedResponse::json(500, "{}"));
        auto outcome = runUntilDone(m_client->getJson(m_server->url("/e.json").toString(), "e"));
        QCOMPARE(errorText(outcome->error), QStringLiteral("GET failed: badResponse 500"));
        m_server->setRoute("GET", "/missing.json", ScriptedResponse::json(404, "{}"));
        outcome = runUntilDone(m_client->getJson(m_server->url("/missing.json").toString(), "m"));
        // A 404 is an answer, not an error: the task succeeds and its value is empty, unlike the
        // 500 above.
        QVERIFY(!outcome->error);
        QVERIFY(!*outcome->value);
        m_server->setRoute("GET", "/text.json", ScriptedResponse::text(200, "<html>"));
        outcome = runUntilDone(m_client->getJson(m_server->url("/text.json").toString(), "t"));
        QCOMPARE(errorText(outcome->error), QStringLiteral("body is not JSON"));
        // Nested without end (decoded on a worker at this size): refused
        // before a deep value exists, not a crash.
        const QByteArray deep = QByteArray("[").repeated(100'000) + QByteArray("]").repeated(100'000);
        m_server->setRoute("GET", "/deep.json", ScriptedResponse::json(200, deep));
        outcome = runUntilDone(m_client->getJson(m_server->url("/deep.json").toString(), "d"));
        QCOMPARE(errorText(outcome->error), QStringLiteral("body is not JSON"));
        QVERIFY(m_store->writes.isEmpty());
        QCOMPARE(m_client->memoryCount(), 0);
    }

    // Listening first yields an address with a real port; closing the server afterwards leaves
    // nothing there to accept the connection.
    void refusedConnection()
    {
        LoopbackHttpServer gone;
        QVERIFY(gone.listen());
        const QString url = gone.url("/x.json").toString();
        gone.close();
        const auto outcome = runUntilDone(m_client->getJson(url, "x"));
        QCOMPARE(errorText(outcome->error), QStringLiteral("GET failed: connectionError"));
    }

    void concurrentCallsShareOneRequest()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"n\":3}");
        // The delay keeps the first request open while the other two calls start, so there is
        // something for them to share.
        slow.headerDelay = 100ms;
        m_server->setRoute("GET", "/shared.json", slow);
        const QString url = m_server->url("/shared.json").toString();
        auto a = startTask(m_client->getJson(url, "s"));
        auto b = startTask(m_client->getJson(url, "s"));
        auto c = startTask(m_client->getJson(url, "s"));
        QTRY_VERIFY(a->done && b->done && c->done);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!a->error && !b->error && !c->error);
        QVERIFY(*a->value == *c->value);
        QVERIFY(*b->value == Json({ { "n", 3 } }));
    }

    // One file more than memory holds: loading 0 to 256 pushes out file 0, the oldest, and keeps
    // file 1. The pushed-out file is still in the store.
    void memoryKeeps256Files()
    {
        m_server->setFallback(ScriptedResponse::json(200, "{}"));
        for (int i = 0; i < 257; ++i) {
            const auto outcome = runUntilDone(m_client->getJson(
                m_server->url(QStringLiteral("/d/%1.json").arg(i)).toString(), QStringLiteral("d/%1").arg(i)));
            QVERIFY(!outcome->error);
        }
        QCOMPARE(m_client->memoryCount(), 256);
        QVERIFY(!m_client->inMemory(m_server->url("/d/0.json").toString()));
        QVERIFY(m_client->inMemory(m_server->url("/d/1.json").toString()));
        QVERIFY(m_store->values.contains("static_data:d/0"));
        // Back from disk while still fresh: no request.
        const int before = m_server->requestCount();
        runUntilDone(m_client->getJson(m_server->url("/d/0.json").toString(), "d/0"));
        QCOMPARE(m_server->requestCount(), before);
    }

    // An empty message marks the row that must succeed.
    void indexContract_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("message");
        QTest::addRow("version 2") << QByteArray("{\"contract_version\":2}") << "pointer file does not match contract";
        QTest::addRow("no version") << QByteArray("{\"meta\":{}}") << "pointer file does not match contract";
        QTest::addRow("not an object") << QByteArray("[1]") << "pointer file does not match contract";
        QTest::addRow("valid") << QByteArray("{\"contract_version\":1}") << QString();
    }
    void indexContract()
    {
        QFETCH(QByteArray, index);
        QFETCH(QString, message);
        m_server->setRoute("GET", "/shared-data/v1/index.json", ScriptedResponse::json(200, index));
        for (int call = 0; call < 2; ++call) {
            const auto outcome = runUntilDone(m_client->pointer());
            if (message.isEmpty())
                QVERIFY(!outcome->error);
            else
                QCOMPARE(errorText(outcome->error), message);
        }
        m_server->setRoute("GET", "/shared-data/v1/index.json", ScriptedResponse::json(404, "{}"));
        // The index is reused at 299 s and asked for again at 301 s, so this step forces a
        // request, and the 404 must show even after a valid index was loaded.
        m_clock->advance(301s);
        QCOMPARE(errorText(runUntilDone(m_client->pointer())->error), QStringLiteral("pointer file not found (404)"));
    }

    // Two calls at once cost one request and a third at 299 s adds none. At 301 s the index is
    // asked for again with its ETag. The route sends no Cache-Control, so this lifetime is the
    // client's own.
    void indexIsSharedAndKeptInMemoryOnly()
    {
        m_server->setRoute("GET", "/shared-data/v1/index.json",
            ScriptedResponse::json(200, "{\"contract_version\":1}").withHeader("ETag", "i1"));
        auto a = startTask(m_client->pointer());
        auto b = startTask(m_client->pointer());
        QTRY_VERIFY(a->done && b->done);
        QCOMPARE(m_server->requestCount(), 1);
        m_clock->advance(299s);
        runUntilDone(m_client->pointer());
        QCOMPARE(m_server->requestCount(), 1);
        m_clock->advance(2s);
        runUntilDone(m_client->pointer());
        QCOMPARE(m_server->requests().last().header("If-None-Match"), QByteArray("i1"));
        QVERIFY(m_store->writes.isEmpty());
    }

    // The thread used is not visible here; the test checks that a body of 120,000 letters arrives
    // whole and is stored.
    void largeBodiesDecodeOnAWorker()
    {
        const QByteArray big = "{\"pad\":\"" + QByteArray(120'000, 'p') + "\"}";
        m_server->setRoute("GET", "/big.json", ScriptedResponse::json(200, big));
        const auto outcome = runUntilDone(m_client->getJson(m_server->url("/big.json").toString(), "big"));
        QVERIFY(!outcome->error);
        QCOMPARE(asString(jsonAt(**outcome->value, "pad"))->size(), 120'000);
        QVERIFY(m_store->values.value("static_data:big").size() > 120'000);
    }

    void brokenStoreNeverFailsACall()
    {
        m_store->failing = true;
        m_server->setRoute("GET", "/s.json", ScriptedResponse::json(200, "{}"));
        QVERIFY(!runUntilDone(m_client->getJson(m_server->url("/s.json").toString(), "s"))->error);
    }

private:
    // Members are destroyed in reverse order: the client before the store, server and clock it was
    // given, even without cleanup.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<MemoryKeyValueCache> m_store;
    std::unique_ptr<StaticDataClient> m_client;
};

QTEST_GUILESS_MAIN(TestStaticDataClient)
#include "tst_static_data_client.moc"
