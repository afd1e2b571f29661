/*
 * Drives the backend HTTP client over real loopback sockets while its timeouts and retry waits run
 * on a manual clock, so a minute of back-off passes in milliseconds. A typical case scripts the
 * server's replies, starts a call, waits until the request has arrived, lets the sockets settle
 * and then moves the clock to just before and onto the instant that matters. The task outcome
 * gives the value or the error, and the server's request count shows what was really sent. Cases
 * that use the per-role factories also change process-wide configuration and put the clock and
 * environment back at their end.
 */
#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "support/debug_categories.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::LoopbackHttpServer;
using quorvalis::test::ManualClock;
using quorvalis::test::ScriptedResponse;
using quorvalis::test::startTask;
using quorvalis::test::TaskOutcome;

namespace {

// Lets real sockets move while virtual time stands still.
void settle(int ms = 30)
{
    // Runs the event loop for a few real milliseconds. Before an advance it lets a reply reach the
    // client, whose wait then starts at the current virtual time; an advance made too early would
    // not count towards that wait. After an advance it gives an unwanted request the chance to
    // show up.
    QTest::qWait(ms);
}

// The default body is an empty JSON object, so that a 200 built without a body still parses. Tests
// with a local variable named status have to call this as ::status.
ScriptedResponse status(int code, const QByteArray &body = "{}")
{
    return ScriptedResponse::json(code, body);
}

} // namespace

// init() and cleanup() run around every data row, so clock, server, client and recorded operations
// never carry over from one row to the next.
class TestBackendHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // rateLimitGivesUpAfterThreeRetries() expects debug messages of this category, and they must
    // be enabled to be seen at all.
    void initTestCase() { quorvalis::test::forceDebugCategory("quorvalis.network.ratelimit"); }

    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_environment = BackendHttpEnvironment {};
        m_environment.clock = m_clock.get();
        // Reads the member at each draw, so a test can still set m_random after the client has
        // been built.
        m_environment.random = [this] { return m_random; };
        // Keeps one entry for each timed operation, with " (failed)" appended on failure, so tests
        // can check both the number of attempts and how each was judged.
        m_environment.recordOperation = [this](const QString &name, double, bool failed) {
            m_recorded << QStringLiteral("%1%2").arg(name, failed ? QStringLiteral(" (failed)") : QString());
        };
        m_client = std::make_unique<BackendHttpClient>(m_server->baseUrl().toString(), m_environment);
        m_recorded.clear();
        m_random = 0.5;
    }
    void cleanup()
    {
        // The environment holds a plain pointer to the clock, so the clock goes last. The short
        // settle between lets work left over from the client and its sockets finish while the
        // clock still exists.
        m_client.reset();
        m_server.reset();
        settle(5);
        m_clock.reset();
    }

    void hangingServerGivesReceiveTimeoutAndNoRetry()
    {
        ScriptedResponse hang;
        hang.hang = true;
        m_server->setRoute("GET", "/hang", hang);
        auto outcome = startTask(m_client->get("/hang"));
        QVERIFY(m_server->waitForRequests(1));
        settle();
        // The receive limit is 30 s: at 29.9 s the call must still be waiting, and the next 100 ms
        // end it.
        m_clock->advance(29'900ms);
        settle();
        QVERIFY(!outcome->done);
        m_clock->advance(100ms);
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::receiveTimeout);
        // Ten seconds is well past the first transient wait of about one second, so a retry after
        // the timeout would have reached the server by now.
        m_clock->advance(10s);
        settle();
        QCOMPARE(m_server->requestCount(), 1);
    }

    void stalledBodyTripsReceiveTimeout()
    {
        ScriptedResponse stalled = status(200, "{\"a\":\"0123456789\"}");
        // The server starts its reply and then goes quiet. The beginning of an answer does not
        // lift the limit: 30 s later the call ends just as it does with a silent server.
        stalled.stallAfterBytes = 5;
        m_server->setRoute("GET", "/stall", stalled);
        auto outcome = startTask(m_client->get("/stall"));
        QVERIFY(m_server->waitForRequests(1));
        settle();
        m_clock->advance(30s);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->errorAs<HttpClientError>()->kind(), HttpErrorKind::receiveTimeout);
    }

    // The safety net limits the whole call, waits included, to 90 s. The first 429 costs 60 s and
    // the second would wait until 120 s, so the net must fire in the middle of that second
    // back-off.
    void safetyNetFiresDuringRateLimitBackoff()
    {
        m_server->setRoute("GET", "/limited", status(429).withHeader("Retry-After", "60"));
        auto outcome = startTask(m_client->get("/limited"));
        QVERIFY(m_server->waitForRequests(1));
        settle();
        m_clock->advance(60s);
        QVERIFY(m_server->waitForRequests(2));
        settle();
        // This brings the clock to 89 s since the call began, where it must still be pending; the
        // next second reaches 90.
        m_clock->advance(29s);
        settle();
        QVERIFY(!outcome->done);
        m_clock->advance(1s);
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::receiveTimeout);
        // The kind is the same as for an ordinary receive timeout, so only the message shows which
        // limit fired.
        QCOMPARE(error->message(), QStringLiteral("Request timed out (safety net)"));
        QCOMPARE(error->request()->path, QStringLiteral("/limited"));
        // The abandoned call sends nothing more once its back-off ends.
        m_clock->advance(60s);
        // The clock now stands at 150 s, past the 120 s at which the abandoned back-off would have
        // ended.
        settle(100);
        QCOMPARE(m_server->requestCount(), 2);
    }

    void safetyNetAbortsTheAttemptOnTheWire()
    {
        ScriptedResponse hang;
        hang.hang = true;
        m_server->setRoute("GET", "/slow", hang);
        HttpRequestOptions noReceiveLimit;
        // Zero switches the receive limit off. With it on, the hanging request would fail at 30 s
        // and the safety net would never be reached.
        noReceiveLimit.receiveTimeout = 0ms;
        auto outcome = startTask(m_client->get("/slow", {}, noReceiveLimit));
        QVERIFY(m_server->waitForRequests(1));
        settle();
        // Confirms that a connection is open before the abort, so that the zero checked at the end
        // means it was closed.
        QCOMPARE(m_server->openConnectionCount(), 1);
        m_clock->advance(90s);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->errorAs<HttpClientError>()->message(), QStringLiteral("Request timed out (safety net)"));
        // No socket outlives the call.
        QTRY_COMPARE(m_server->openConnectionCount(), 0);
    }

    void transientFailuresRetryWithJitteredWaits_data()
    {
        // The waits are 1, 3 and 7 s times a factor from 0.8 to 1.2 that follows the random value:
        // 0.0 gives 800 ms for the first, 0.5 gives 1000 and 1.0 would give 1200. The last row
        // passes 7.0, which is held to 1.0, so its first wait is 1200 ms and not several seconds.
        QTest::addColumn<double>("random");
        QTest::addColumn<QList<int>>("waitsMs");
        QTest::addRow("middle") << 0.5 << QList<int> { 1000, 3000, 7000 };
        QTest::addRow("low end") << 0.0 << QList<int> { 800, 2400, 5600 };
        QTest::addRow("high end, clamped") << 7.0 << QList<int> { 1200, 3600, 8400 };
    }
    void transientFailuresRetryWithJitteredWaits()
    {
        QFETCH(double, random);
        QFETCH(QList<int>, waitsMs);
        m_random = random;
        // Three failures are queued ahead of the standing success, so the third retry, which is
        // the fourth request, gets the 200.
        for (int i = 0; i < 3; ++i)
            m_server->enqueue("GET", "/flaky", status(503));
        m_server->setRoute("GET", "/flaky", status(200, "{\"ok\":true}"));
        auto outcome = startTask(m_client->get("/flaky"));
        QVERIFY(m_server->waitForRequests(1));
        for (int attempt = 0; attempt < 3; ++attempt) {
            settle();
            // Stops one millisecond short and checks that nothing was sent, then adds the last
            // one. In the middle row, 999 ms still shows one request and 1000 ms brings the
            // second.
            m_clock->advance(std::chrono::milliseconds(waitsMs[attempt] - 1));
            settle();
            QCOMPARE(m_server->requestCount(), attempt + 1);
            m_clock->advance(1ms);
            QVERIFY(m_server->waitForRequests(attempt + 2));
        }
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(asBool(jsonAt(*outcome->value->json, "ok")), true);
        // The retries travel with the request as a count in its extra values, so the caller can
        // see that the success took three of them.
        QCOMPARE(outcome->value->request->extra.value("transient_retry_count").toInt(), 3);
        // Each attempt is timed on its own: three failed entries and one good one, not a single
        // entry for the whole call.
        QCOMPARE(m_recorded.size(), 4);
        QCOMPARE(m_recorded.first(), QStringLiteral("http GET /flaky (failed)"));
        QCOMPARE(m_recorded.last(), QStringLiteral("http GET /flaky"));
    }

    void fourthTransientFailureReachesCaller()
    {
        m_server->setRoute("GET", "/down", status(503));
        auto outcome = startTask(m_client->get("/down"));
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QVERIFY(m_server->waitForRequests(attempt));
            settle();
            // Eight seconds is longer than the longest wait, 7 s at the middle random value, so
            // each round releases the next attempt. Four rounds add up to 32 s, which stays below
            // the 90 s safety net.
            m_clock->advance(8s);
        }
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        QCOMPARE(error->statusCode(), 503);
        // One first attempt and three retries. The last advance in the loop came after the fourth
        // request and must not have produced a fifth.
        QCOMPARE(m_server->requestCount(), 4);
    }

    void postIsNotRetried()
    {
        m_server->setRoute("POST", "/update", status(503));
        auto outcome = startTask(m_client->post("/update", Json { { "match_id", 1 } }));
        // The clock is never moved here, so a call that went into a retry wait would not finish
        // and this line would fail.
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->errorAs<HttpClientError>()->statusCode(), 503);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().first().body, QByteArray("{\"match_id\":1}"));
        QCOMPARE(m_server->requests().first().header("Content-Type"), QByteArray("application/json"));
    }

    // How long each retry waits, or -1 when the failure goes to the caller
    // at once.
    void serverAdviceShapesTheWait_data()
    {
        // An empty retryAfter means that the header is not sent. Advice in the header or the body
        // replaces the usual first wait of 1000 ms.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("waitMs");
        QTest::addRow("503 retry-after 2") << 503 << QByteArray("2") << QByteArray("{}") << 2000;
        // A 503 with advice beyond the retry budget is handed to the caller, whereas a 429 with
        // long advice is shortened to 60 s and still retried, as the next row shows.
        QTest::addRow("503 retry-after 40 exceeds budget") << 503 << QByteArray("40") << QByteArray("{}") << -1;
        QTest::addRow("429 retry-after 120 capped") << 429 << QByteArray("120") << QByteArray("{}") << 60000;
        QTest::addRow("429 body seconds as text")
            << 429 << QByteArray() << QByteArray("{\"retry_after_seconds\":\"5\"}") << 5000;
        QTest::addRow("429 no advice") << 429 << QByteArray() << QByteArray("{}") << 1000;
        // The body overrides the status here: a 429 that says limit_reached is not retried,
        // although the same status without advice waits a second.
        QTest::addRow("429 limit_reached") << 429 << QByteArray() << QByteArray("{\"status\":\"limit_reached\"}") << -1;
        QTest::addRow("404 not retried") << 404 << QByteArray() << QByteArray("{}") << -1;
        // This many seconds fits a signed 64-bit integer but overflows once converted to
        // milliseconds. It must count as far too long and not wrap round to a short or negative
        // wait.
        QTest::addRow("503 retry-after 2^63-1") << 503 << QByteArray("9223372036854775807") << QByteArray("{}") << -1;
        // Too large even for an unsigned 64-bit integer. If the header were dropped as unreadable,
        // the 503 would be retried after 1000 ms; the -1 shows that it still counts as a very long
        // wait.
        QTest::addRow("503 retry-after 2^64") << 503 << QByteArray("18446744073709551616") << QByteArray("{}") << -1;
        QTest::addRow("429 retry-after 2^64 capped")
            << 429 << QByteArray("18446744073709551616") << QByteArray("{}") << 60000;
    }
    void serverAdviceShapesTheWait()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, body);
        QFETCH(int, waitMs);
        ScriptedResponse first = ::status(status, body);
        // withHeader changes the reply in place, so its return value can be ignored here.
        if (!retryAfter.isEmpty())
            first.withHeader("Retry-After", retryAfter);
        m_server->enqueue("GET", "/r", first);
        m_server->setRoute("GET", "/r", ::status(200));
        auto outcome = startTask(m_client->get("/r"));
        QVERIFY(m_server->waitForRequests(1));
        settle();
        // The failure must arrive while the clock stands still, which shows that no wait was begun
        // before it was passed on.
        if (waitMs < 0) {
            QTRY_VERIFY(outcome->done);
            QVERIFY(outcome->errorAs<HttpClientError>());
            QCOMPARE(outcome->errorAs<HttpClientError>()->statusCode(), status);
            QCOMPARE(m_server->requestCount(), 1);
            return;
        }
        // The same check on both sides of the limit as for the jittered waits: one request a
        // millisecond early, two at the exact time.
        m_clock->advance(std::chrono::milliseconds(waitMs - 1));
        settle();
        QCOMPARE(m_server->requestCount(), 1);
        m_clock->advance(1ms);
        QVERIFY(m_server->waitForRequests(2));
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
    }

    void rateLimitGivesUpAfterThreeRetries()
    {
        m_server->setRoute("GET", "/busy", status(429));
        auto outcome = startTask(m_client->get("/busy"));
        // Without advice from the server the rate-limit wait doubles each time, unlike the 1, 3
        // and 7 s of transient failures.
        const QList<int> waits { 1000, 2000, 4000 };
        // An expected message that never arrives fails the test, so these four lines also check
        // the wording and the waits. The first three number the retries, while the last counts all
        // four requests.
        QTest::ignoreMessage(QtDebugMsg, "[RateLimit] 429 on /busy (attempt 1/3) — backing off 1000ms");
        QTest::ignoreMessage(QtDebugMsg, "[RateLimit] 429 on /busy (attempt 2/3) — backing off 2000ms");
        QTest::ignoreMessage(QtDebugMsg, "[RateLimit] 429 on /busy (attempt 3/3) — backing off 4000ms");
        QTest::ignoreMessage(QtDebugMsg, "[RateLimit] giving up on /busy after 4 attempts — letting 429 propagate");
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(m_server->waitForRequests(attempt + 1));
            settle();
            m_clock->advance(std::chrono::milliseconds(waits[attempt]));
        }
        QVERIFY(m_server->waitForRequests(4));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->errorAs<HttpClientError>()->statusCode(), 429);
    }

    void nonUtf8HeaderIsAConnectionError()
    {
        // The byte 0xE9 is "é" in Latin-1 but is not valid UTF-8 on its own. It makes a reply with
        // status 200 fail before its body matters.
        m_server->setRoute("GET", "/bad-header", status(200).withHeader("X-Odd", "caf\xe9"));
        auto outcome = startTask(m_client->get("/bad-header"));
        // Unlike a refused connection, this connection error is not retried: the clock stands
        // still and the call ends all the same.
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::connectionError);
        QVERIFY(error->message().startsWith(
            "HTTP header parsing failed (non-UTF-8 bytes in GCP response headers): FormatException"));
        QVERIFY(error->hasUnderlying(HttpUnderlyingError::Type::format));
    }

    void bodyArrivesRawWithIdentityEncoding()
    {
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end.
        const QByteArray gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
        ScriptedResponse reply = ScriptedResponse::text(200, gzipped, "application/octet-stream");
        reply.withHeader("Content-Encoding", "gzip");
        m_server->setRoute("GET", "/blob", reply);
        auto outcome = startTask(m_client->get("/blob"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        // The reply is labelled gzip, yet the caller gets the bytes exactly as sent. The client
        // asks for identity and does not decode a reply that ignores the request.
        QCOMPARE(outcome->value->body, gzipped);
        QCOMPARE(m_server->requests().first().header("Accept-Encoding"), QByteArray("identity"));
    }

    void hibernationStopsTransientRetries()
    {
        bool suspended = true;
        m_environment.suspended = [&suspended] { return suspended; };
        // A client of its own is needed because m_client was built in init(), before the suspended
        // callback was set.
        BackendHttpClient client(m_server->baseUrl().toString(), m_environment);
        m_server->setRoute("GET", "/h", status(503));
        auto atOnce = startTask(client.get("/h"));
        // The clock has not moved, so while suspended the 503 goes to the caller without any wait.
        QTRY_VERIFY(atOnce->done);
        QCOMPARE(m_server->requestCount(), 1);

        // Hibernation that begins during the wait: passed on after the wait.
        suspended = false;
        auto duringWait = startTask(client.get("/h"));
        QVERIFY(m_server->waitForRequests(2));
        settle();
        suspended = true;
        // Ends the first retry wait. The flag is looked at again at that point, so the original
        // 503 is returned and the count stays at two, one request for each of the two calls.
        m_clock->advance(1s);
        QTRY_VERIFY(duringWait->done);
        QCOMPARE(duringWait->errorAs<HttpClientError>()->statusCode(), 503);
        settle();
        QCOMPARE(m_server->requestCount(), 2);
    }

    void acceptedErrorStatusIsStillTimedAsFailed()
    {
        m_server->setRoute("GET", "/gone", status(404));
        HttpRequestOptions options;
        // The caller accepts 404 and therefore gets a value and no error. The timing still follows
        // the status itself, so the entry reads "(failed)".
        options.validateStatus = [](int code) { return code == 200 || code == 404; };
        auto outcome = startTask(m_client->client().get("/gone", {}, options));
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(m_recorded, QStringList { QStringLiteral("http GET /gone (failed)") });
    }

    void refusedConnectionIsConnectionError()
    {
        // Listening and closing again yields an address with a real port on which nothing answers,
        // so the connection is refused at once instead of timing out.
        LoopbackHttpServer closed;
        QVERIFY(closed.listen());
        const QString base = closed.baseUrl().toString();
        closed.close();
        BackendHttpClient client(base, m_environment);
        auto outcome = startTask(client.get("/x"));
        // Retried as transient: drive the waits.
        for (int i = 0; i < 40 && !outcome->done; ++i) {
            settle(10);
            // The waits add up to 11 s, so up to 40 rounds of one second are ample. The settle
            // before each advance lets the attempt fail and its next wait begin.
            m_clock->advance(1s);
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->errorAs<HttpClientError>()->kind(), HttpErrorKind::connectionError);
    }

    void identityHeadersOnlyForBackendHosts()
    {
        // 127.0.0.2 is loopback to the socket layer but not to the identity
        // rule, which spares only 127.0.0.1, localhost and ::1.
        LoopbackHttpServer backend;
        QVERIFY(backend.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        AppConfig::setEnvironmentValues({ { "MAIN_API_URL", backend.baseUrl().toString() },
            { "CLOUD_FUNCTIONS_URL", m_server->baseUrl().toString() },
            { "BENCHMARK_STORAGE_URL", m_server->baseUrl().toString() } });
        // The set of backend hosts depends on the addresses just configured, so it has to be reset
        // after they change, here and again once they are cleared.
        resetBackendHostSet();
        ClientIdentity identity;
        identity.appVersion = QStringLiteral("1.4.2");
        identity.patch = 3;
        identity.os = QStringLiteral("linux");
        identity.osVersion = QStringLiteral("6.1.0");
        identity.arch = QStringLiteral("x64");
        ClientIdentity::setCurrent(identity);
        // The role factories take no environment argument and use the process-wide one, so the
        // test clock has to be placed there.
        BackendHttpEnvironment::process().clock = m_clock.get();
        backend.setRoute("GET", "/match", status(200));
        // The routes include the prefixes each role adds itself: the calls below ask only for
        // /player/1 and /1.json.
        m_server->setRoute("GET", "/stats-api-dev/player/1", status(200));
        m_server->setRoute("GET", "/benchmarks/hero_specific/current_week/1.json", status(200));

        auto update = BackendHttpClient::updateMatchApi(QStringLiteral("tok-main"));
        auto stats = BackendHttpClient::statsApi(QStringLiteral("tok-stats"));
        auto benchmark = BackendHttpClient::benchmarkApi();
        auto a = startTask(update->get(QStringLiteral("/match")));
        auto b = startTask(stats->get(QStringLiteral("/player/1")));
        auto c = startTask(benchmark->get(QStringLiteral("/1.json")));
        QTRY_VERIFY(a->done && b->done && c->done);
        QVERIFY(!a->error && !b->error && !c->error);

        // Compares names byte for byte, because the spelling is part of the check: the main API is
        // sent X-API-KEY and the statistics API X-API-Key.
        const auto exactHeader = [](const quorvalis::test::RecordedRequest &request, const QByteArray &name) {
            for (const auto &[key, value] : request.headers) {
                if (key == name)
                    return value;
            }
            return QByteArray();
        };
        const auto toBackend = backend.requests().first();
        QCOMPARE(toBackend.header("X-Quorvalis-Client"), QByteArray("desktop"));
        QCOMPARE(toBackend.header("X-Quorvalis-Os"), QByteArray("linux"));
        // Put together from the identity set above: version, OS name with a capital, OS version,
        // architecture and patch number.
        QCOMPARE(toBackend.header("User-Agent"), QByteArray("Quorvalis/1.4.2 (Linux 6.1.0; x64) patch/3"));
        QCOMPARE(exactHeader(toBackend, "X-API-KEY"), QByteArray("tok-main"));

        const auto toLoopback = m_server->requestsTo("/stats-api-dev/player/1").first();
        QVERIFY(!toLoopback.hasHeader("X-Quorvalis-Client"));
        QVERIFY(!toLoopback.header("User-Agent").startsWith("Quorvalis"));
        // The token and the identity follow separate rules: the loopback host gets no identity
        // headers but still receives its role's key.
        QCOMPARE(exactHeader(toLoopback, "X-API-Key"), QByteArray("tok-stats"));
        QCOMPARE(toLoopback.header("Accept"), QByteArray("application/json"));

        const auto toBucket = m_server->requestsTo("/benchmarks/hero_specific/current_week/1.json").first();
        // The benchmark role is created without a token, so no key header may appear at all.
        QVERIFY(!toBucket.hasHeader("X-API-Key"));

        // cleanup() destroys the test clock, so the process-wide environment must stop pointing at
        // it first.
        BackendHttpEnvironment::process().clock = &Clock::system();
        AppConfig::clearEnvironment();
        resetBackendHostSet();
    }

    // Callers that retry or handle 429 themselves switch the interceptors
    // off per request; the same replies without the flags are retried.
    void callerFlagsSwitchTheInterceptorsOff_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("flag");
        // A status of 0 is no HTTP code: it tells the test to break the connection in the middle
        // of a reply.
        QTest::addRow("503, no_transient_retry") << 503 << QStringLiteral("no_transient_retry");
        QTest::addRow("connection reset, no_transient_retry") << 0 << QStringLiteral("no_transient_retry");
        QTest::addRow("429, no_retry_on_429") << 429 << QStringLiteral("no_retry_on_429");
    }
    void callerFlagsSwitchTheInterceptorsOff()
    {
        QFETCH(int, status);
        QFETCH(QString, flag);
        ScriptedResponse failing = ::status(status ? status : 200, "{\"a\":\"0123456789\"}");
        // A 200 that stops after three bytes stands for the lost connection, so there is no status
        // to compare further down.
        if (!status)
            failing.closeAfterBytes = 3;
        m_server->setRoute("GET", "/flagged", failing);

        HttpRequestOptions options;
        options.extra.insert(flag, true);
        auto flagged = startTask(m_client->get("/flagged", {}, options));
        QTRY_VERIFY(flagged->done);
        QVERIFY(flagged->errorAs<HttpClientError>());
        if (status)
            QCOMPARE(flagged->errorAs<HttpClientError>()->statusCode(), status);
        // Sixty seconds covers any first wait, so the count of one shows that the flag prevented
        // the retry and did not just delay it.
        m_clock->advance(60s);
        settle(100);
        QCOMPARE(m_server->requestCount(), 1);

        // A true-ish text is not the flag: the interceptor retries.
        HttpRequestOptions textual;
        textual.extra.insert(flag, QStringLiteral("true"));
        auto retried = startTask(m_client->get("/flagged", {}, textual));
        QVERIFY(m_server->waitForRequests(2));
        settle();
        // Both interceptors wait one second before the first retry without advice. The third
        // request is this call's second, since the flagged call had already sent one.
        m_clock->advance(1s);
        QVERIFY(m_server->waitForRequests(3));
        // The route keeps failing, so the clock is driven on until the call runs out of retries
        // and no task is left waiting.
        for (int i = 0; i < 20 && !retried->done; ++i) {
            m_clock->advance(10s);
            settle(20);
        }
        QTRY_VERIFY(retried->done);
    }

    // The token and the identity never follow a redirect off the role's
    // host; within the host they do; only the final reply is judged.
    void redirectsCarryCredentialsOnlyWithinTheRole()
    {
        // Each loopback address counts as a host of its own, so two local servers can stand for
        // the role's host and a foreign one.
        LoopbackHttpServer backend;
        LoopbackHttpServer elsewhere;
        QVERIFY(backend.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.3"))));
        AppConfig::setEnvironmentValues({ { "MAIN_API_URL", backend.baseUrl().toString() } });
        resetBackendHostSet();
        ClientIdentity identity;
        identity.appVersion = QStringLiteral("1.4.2");
        identity.os = QStringLiteral("linux");
        ClientIdentity::setCurrent(identity);
        BackendHttpEnvironment::process().clock = m_clock.get();

        backend.setRoute("GET", "/moved", status(302, "").withHeader("Location", "/here"));
        backend.setRoute("GET", "/here", status(200, "{\"ok\":1}"));
        // An absolute address moves the call to the other server, while the relative one in /moved
        // stays on the same host.
        backend.setRoute("GET", "/away", status(302, "").withHeader("Location", elsewhere.url("/take").toEncoded()));
        elsewhere.setRoute("GET", "/take", status(200, "{\"ok\":2}"));

        auto client = BackendHttpClient::updateMatchApi(QStringLiteral("tok-secret"));
        auto within = startTask(client->get(QStringLiteral("/moved")));
        QTRY_VERIFY(within->done);
        QVERIFY(!within->error);
        // The caller sees the status of the last reply; the 302 on the way is neither returned nor
        // treated as a failure.
        QCOMPARE(within->value->statusCode, 200);
        QVERIFY(within->value->json->at("ok") == 1);
        // value(0) gives an empty record if the redirect was not followed, so the header checks
        // then fail instead of reading past the end of the list.
        const auto here = backend.requestsTo("/here").value(0);
        QCOMPARE(here.header("X-API-KEY"), QByteArray("tok-secret"));
        QCOMPARE(here.header("X-Quorvalis-Client"), QByteArray("desktop"));

        auto away = startTask(client->get(QStringLiteral("/away")));
        QTRY_VERIFY(away->done);
        QVERIFY(!away->error);
        QVERIFY(away->value->json->at("ok") == 2);
        // The foreign server must have been reached, or the missing headers below would prove
        // nothing.
        QCOMPARE(elsewhere.requestCount(), 1);
        const auto taken = elsewhere.requests().first();
        QVERIFY(!taken.hasHeader("X-API-KEY"));
        QVERIFY(!taken.hasHeader("X-Quorvalis-Client"));
        QVERIFY(!taken.hasHeader("X-Quorvalis-App-Version"));
        QVERIFY(!taken.header("User-Agent").startsWith("Quorvalis"));

        BackendHttpEnvironment::process().clock = &Clock::system();
        AppConfig::clearEnvironment();
        resetBackendHostSet();
        ClientIdentity::setCurrent(ClientIdentity::detect());
    }

    // A refused redirect is the final reply: a failure with its status, not
    // a retry and not a hang.
    void refusedRedirectsAreTheFinalReply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("requests");
        // The loop sends /r0 and /r1 and stops when it is pointed back to /r0. The chain follows
        // five redirects, so /r0 to /r5 are requested and the sixth redirect is refused. A missing
        // or unusable Location stops after the first request.
        QTest::addRow("loop") << QStringLiteral("loop") << 2;
        QTest::addRow("chain of seven") << QStringLiteral("chain") << 6;
        QTest::addRow("no Location") << QStringLiteral("bare") << 1;
        QTest::addRow("to a file") << QStringLiteral("file") << 1;
    }
    void refusedRedirectsAreTheFinalReply()
    {
        QFETCH(QString, kind);
        QFETCH(int, requests);
        if (kind == u"loop") {
            m_server->setRoute("GET", "/r0", status(302, "").withHeader("Location", "/r1"));
            m_server->setRoute("GET", "/r1", status(301, "").withHeader("Location", "/r0"));
        } else if (kind == u"chain") {
            for (int i = 0; i < 7; ++i) {
                m_server->setRoute("GET", QStringLiteral("/r%1").arg(i),
                    status(307, "").withHeader("Location", "/r" + QByteArray::number(i + 1)));
            }
        } else if (kind == u"bare") {
            m_server->setRoute("GET", "/r0", status(302, ""));
        } else {
            // A redirect may not leave HTTP: the file address is not opened, and the 302 itself
            // becomes the result.
            m_server->setRoute("GET", "/r0", status(302, "").withHeader("Location", "file:///etc/passwd"));
        }
        auto outcome = startTask(m_client->get("/r0"));
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        // The error carries the status of the redirect that was refused, for example 301 from /r1
        // in the loop and 307 in the chain.
        QVERIFY(error->statusCode() >= 301 && error->statusCode() <= 308);
        // Moves past the retry waits, so the count that follows also excludes a late retry of the
        // refused redirect.
        m_clock->advance(60s);
        settle(50);
        QCOMPARE(m_server->requestCount(), requests);
    }

    // Bodies are counted as they arrive: an endless or oversized body is
    // aborted at the role's cap and fails (never a success, never a crash);
    // an error body is cut at its own cap and the status still decides.
    void bodiesAreCappedAsTheyArrive_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shape");
        // True where a 200 must fail with a format error. False is for the 500, whose status is
        // kept as the failure while its body is only cut short.
        QTest::addColumn<bool>("formatFailure");
        QTest::addRow("endless, no length") << 200 << QStringLiteral("endless") << true;
        QTest::addRow("endless behind a lying small length") << 200 << QStringLiteral("lying") << true;
        QTest::addRow("announced beyond the cap") << 200 << QStringLiteral("announced") << true;
        QTest::addRow("endless error body") << 500 << QStringLiteral("endless") << false;
    }
    void bodiesAreCappedAsTheyArrive()
    {
        QFETCH(int, status);
        QFETCH(QString, shape);
        QFETCH(bool, formatFailure);
        constexpr qint64 cap = 1024 * 1024;
        // The limit is set through the statistics role's own configuration value, so the client
        // has to be built after this line.
        AppConfig::setEnvironmentValues({ { "CLOUD_FUNCTIONS_URL", m_server->baseUrl().toString() },
            { "MAX_RESPONSE_BYTES_STATS", QString::number(cap) } });
        BackendHttpEnvironment::process().clock = m_clock.get();

        ScriptedResponse reply = ::status(status, "[");
        // Each chunk is 65,000 bytes, so the 1 MiB cap is crossed in the seventeenth. After the
        // opening "[" the chunks continue a well-formed array, so it is the size and not the
        // syntax that stops the endless 200.
        reply.endlessChunk = QByteArray("[0,1,2,3],").repeated(6500);
        reply.endlessLimit = 512 * cap; // the server's own bound, never reached
        if (shape == u"endless") {
            reply.sendContentLength = false;
        } else if (shape == u"lying") {
            // Ten bytes of this body are "[[0,1,2,3]", an array that is never closed, so a reader
            // that trusts the length does not obtain a document either.
            reply.withHeader("Content-Length", "10");
        } else {
            reply.withHeader("Content-Length", QByteArray::number(cap + 1));
            reply.endlessChunk.reset();
            // The announced length is true this time: the body is cap + 1 spaces, a single byte
            // too many.
            reply.chunks = { QByteArray(cap + 1, ' ') };
        }
        m_server->setRoute("GET", "/stats-api-dev/endless", reply);

        auto client = BackendHttpClient::statsApi(QStringLiteral("tok"));
        auto outcome = startTask(client->get(QStringLiteral("/endless")));
        // Much more data moves here than in the other cases, so the usual five seconds of
        // QTRY_VERIFY are raised to twenty.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        if (formatFailure) {
            QVERIFY(error->hasUnderlying(HttpUnderlyingError::Type::format));
        } else {
            QCOMPARE(error->kind(), HttpErrorKind::badResponse);
            QCOMPARE(error->statusCode(), 500);
            QVERIFY(error->response()->bodyTruncated);
            // The body kept with the error has exactly the size of the error cap, and
            // bodyTruncated tells the caller that there was more.
            QCOMPARE(error->response()->body.size(), kDefaultMaxErrorBodyBytes);
        }
        // Socket buffers let the server send somewhat more than the client reads, hence the wide
        // margin of 64 MiB. It still lies far below the 512 MiB the server would send if the
        // transfer were never aborted.
        QVERIFY2(m_server->endlessBytesSent() < 64 * cap, qPrintable(QString::number(m_server->endlessBytesSent())));

        BackendHttpEnvironment::process().clock = &Clock::system();
        AppConfig::clearEnvironment();
    }

    // Replies built to break the reader: each fails as a format error.
    void hostileRepliesFailAsFormatErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("extraLength"); // a second Content-Length
        QTest::addRow("200 KB of brackets") << QByteArray(200 * 1024, '[') << QByteArray();
        // Valid JSON, but deep enough to exhaust the stack of a parser that recurses once for each
        // level, so it has to be stopped by depth.
        QTest::addRow("100 000 deep, balanced")
            << QByteArray("[").repeated(100'000) + QByteArray("]").repeated(100'000) << QByteArray();
        // One level past the limit of 512; the end of the test sends exactly 512 and expects
        // success.
        QTest::addRow("nested past the cap")
            << QByteArray("[").repeated(513) + QByteArray("]").repeated(513) << QByteArray();
        QTest::addRow("two Content-Length values") << QByteArray("{\"a\":1}") << QByteArray("3");
        QTest::addRow("Content-Length not a number") << QByteArray("{\"a\":1}") << QByteArray("-7");
    }
    void hostileRepliesFailAsFormatErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, extraLength);
        ScriptedResponse reply = ::status(200, body);
        if (!extraLength.isEmpty()) {
            // The first length is correct, 7 for {"a":1}, and the second contradicts it with 3 or
            // -7. The reply must be refused although one of the two fits the body.
            reply.withHeader("Content-Length", QByteArray::number(body.size()));
            reply.withHeader("Content-Length", extraLength);
        }
        m_server->setRoute("GET", "/hostile", reply);
        auto outcome = startTask(m_client->get("/hostile"));
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QVERIFY(error);
        QVERIFY(error->hasUnderlying(HttpUnderlyingError::Type::format));
        // A malformed reply is not a transient failure, so it is not asked for again.
        QCOMPARE(m_server->requestCount(), 1);

        // Nesting at the cap is still a document.
        m_server->setRoute(
            "GET", "/deep", ::status(200, QByteArray("[").repeated(512) + QByteArray("]").repeated(512)));
        auto deep = startTask(m_client->get("/deep"));
        QTRY_VERIFY(deep->done);
        QVERIFY(!deep->error);
    }

private:
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Kept as a member so that tests which need another base URL or a suspended callback can build
    // their own client on the same clock and recorder.
    BackendHttpEnvironment m_environment;
    std::unique_ptr<BackendHttpClient> m_client;
    QStringList m_recorded;
    double m_random = 0.5;
};

// Runs on a QCoreApplication, which provides the event loop for sockets and qWait without needing
// a display.
QTEST_GUILESS_MAIN(TestBackendHttpClient)
#include "tst_backend_http_client.moc"
