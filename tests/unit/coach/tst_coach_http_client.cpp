// The coach control client: who gets the control token, what a hostile or
// silent peer does to a call, and the "/ready" probe's three outcomes.

#include "core/network/http_types.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/telemetry/secret_redactor.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Runs a real CoachHttpClient against small loopback servers and checks which requests carry the
// control token, how broken replies and silence are reported, and how the ready probe sorts them.
// Each test makes its own runtime directory and client, scripts a server where one is needed, then
// inspects both the outcome and the requests received. The launch token, the redactor's secrets
// and the ports are shared by the whole process, so they are reset around the tests that touch
// them. The two metatype declarations let the types be used as data columns.
Q_DECLARE_METATYPE(CoachProbeOutcome)
Q_DECLARE_METATYPE(quorvalis::test::ScriptedResponse)

namespace {

// The launch, webhook and published tokens all have different texts, so sending the wrong one
// fails a comparison.
const QString kToken = QStringLiteral("launch-token-AAAAAAAAAAAA");

// Gives the whole process a launch token. Tests that need the token from the runtime directory
// leave this call out.
void activateLaunchToken()
{
    CoachLocalAuth::instance().activate(
        CoachLaunchAuth(kToken, QStringLiteral("webhook-token-BBBBBBBBBB"), std::nullopt),
        WebhookTokenPolicy::requiredFromStart);
}

// Runs the event loop in small steps while `clock` moves `step` forward.
void advance(ManualClock &clock, std::chrono::milliseconds step)
{
    // The first pass lets a task that has just started reach its wait before time moves; the
    // second delivers whatever the move set off.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.advance(step);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits in real time, even when the client runs on a manual clock, so a stuck task ends the wait
// after the limit. It returns the state instead of failing, and the caller's own check then
// reports the place.
template<typename T>
bool spinUntil(const std::shared_ptr<TaskOutcome<T>> &outcome, std::chrono::milliseconds limit = 5s)
{
    QDeadlineTimer deadline(limit);
    while (!outcome->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return outcome->done;
}

// Port 0 lets the system pick a free port. The server closes on return, so a connection to that
// port is refused.
int unusedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

class TstCoachHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so a token left by one cannot decide the next.
    void init() { CoachLocalAuth::instance().reset(); }
    // Qt Test calls this after a failed test as well, so an early return does not leave tokens or
    // secrets behind.
    void cleanup()
    {
        CoachLocalAuth::instance().reset();
        SecretRedactor::clearSecrets();
    }

    void tokenGoesOnlyToLoopbackNames_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("carriesToken");
        QTest::addRow("localhost") << "http://localhost:39144/ready" << true;
        // Host names ignore case, and QUrl lower-cases the host when it parses the address.
        QTest::addRow("localhost upper case") << "http://LOCALHOST:39144/ready" << true;
        QTest::addRow("127.0.0.1") << "http://127.0.0.1:39144/patch_status" << true;
        QTest::addRow("[::1]") << "http://[::1]:39144/ready" << true;
        QTest::addRow("other 127/8 address") << "http://127.0.0.2:39144/ready" << false;
        QTest::addRow("any address") << "http://0.0.0.0:39144/ready" << false;
        QTest::addRow("mapped v4 in v6") << "http://[::ffff:127.0.0.1]:39144/ready" << false;
        QTest::addRow("lookalike suffix") << "http://localhost.example.com:39144/ready" << false;
        QTest::addRow("lookalike prefix") << "http://127.0.0.1.nip.io:39144/ready" << false;
        // The text before the @ is user information; the host is what follows it.
        QTest::addRow("user info names localhost") << "http://localhost@example.com:39144/ready" << false;
        QTest::addRow("remote host") << "http://example.com/ready" << false;
        // A relative address has no host, so there is nothing to match and no token.
        QTest::addRow("no host") << "/ready" << false;
    }

    // Asks for the headers without sending anything, so the foreign names in the rows are not
    // contacted.
    void tokenGoesOnlyToLoopbackNames()
    {
        QFETCH(QString, uri);
        QFETCH(bool, carriesToken);
        activateLaunchToken();
        TempDir runtime;
        // A published token too, so a foreign host cannot get one either way.
        runtime.write(QStringLiteral("coach_control.json"), R"({"token": "published-token-CCCCCCCCCC"})");
        // The lambda holds the directory by reference. It is declared before the client and
        // therefore outlives it.
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        const HttpHeaders headers = client.headersFor(QUrl(uri), HttpHeaders { { "X-Extra", "kept" } });
        // The caller's own header must survive whatever the rule decides about the token.
        QCOMPARE(headers.value("X-Extra"), std::optional<QByteArray>("kept"));
        QCOMPARE(headers.contains(CoachHttpClient::kTokenHeader), carriesToken);
        if (carriesToken)
            QCOMPARE(*headers.value(CoachHttpClient::kTokenHeader), kToken.toUtf8());
    }

    // The request goes to port 39150. A file that names a port must name that one, and a file
    // without a port is accepted.
    void publishedTokenWhenNoLaunchTokenIsHeld_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("port matches") << QByteArray(R"({"token": "published", "port": 39150})")
                                      << QByteArray("published");
        QTest::addRow("no port named") << QByteArray(R"({"token": "published"})") << QByteArray("published");
        QTest::addRow("other port") << QByteArray(R"({"token": "published", "port": 39151})") << QByteArray();
        QTest::addRow("empty token") << QByteArray(R"({"token": "", "port": 39150})") << QByteArray();
        QTest::addRow("not an object") << QByteArray(R"(["published"])") << QByteArray();
        // The file is valid JSON with a usable token and no port, so its size of just over 20,000
        // bytes is the sole reason to ignore it.
        QTest::addRow("oversized file") << QByteArray("{\"token\": \"published\", \"pad\": \"") + QByteArray(20000, 'x')
                + QByteArray("\"}") << QByteArray();
    }

    // No launch token is activated and init has cleared any earlier one, so the client has to turn
    // to the published file.
    void publishedTokenWhenNoLaunchTokenIsHeld()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        TempDir runtime;
        runtime.write(QStringLiteral("coach_control.json"), file);
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        const HttpHeaders headers = client.headersFor(QUrl(QStringLiteral("http://localhost:39150/ready")));
        // A missing header becomes empty bytes, so the refused rows can be written as an empty
        // expectation.
        QCOMPARE(headers.value(CoachHttpClient::kTokenHeader).value_or(QByteArray()), expected);
    }

    // On the wire: an address in 127/8 that is not one of the loopback names
    // receives the request but never the token; the coach's name does.
    void tokenOnTheWireFollowsTheHostRule()
    {
        activateLaunchToken();
        LoopbackHttpServer named;
        LoopbackHttpServer unnamed;
        QVERIFY(named.listen());
        if (!unnamed.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
            QSKIP("127.0.0.2 is not configured on the loopback interface");
        for (LoopbackHttpServer *server : { &named, &unnamed })
            server->setRoute("GET", "/ready", ScriptedResponse::json(200, R"({"ready": true})"));
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });

        auto toNamed = runUntilDone(client.get(named.url(QStringLiteral("/ready")), 5s));
        auto toUnnamed = runUntilDone(client.get(unnamed.url(QStringLiteral("/ready")), 5s));
        QVERIFY(toNamed->done && !toNamed->error);
        QVERIFY(toUnnamed->done && !toUnnamed->error);
        QCOMPARE(toNamed->value->status, 200);
        QCOMPARE(named.requests().value(0).header("X-Quorvalis-Coach-Token"), kToken.toUtf8());
        // The request must have arrived; otherwise a missing token header would prove nothing.
        QCOMPARE(unnamed.requestCount(), 1);
        QVERIFY(!unnamed.requests().value(0).hasHeader("X-Quorvalis-Coach-Token"));
    }

    // A coach never redirects; a reply that tries is the final answer, so
    // the token cannot be carried on to wherever it points.
    void redirectIsNotFollowed()
    {
        activateLaunchToken();
        LoopbackHttpServer coach;
        LoopbackHttpServer elsewhere;
        QVERIFY(coach.listen());
        QVERIFY(elsewhere.listen());
        // The second server answers any path with success, so a followed redirect would work and
        // be counted.
        elsewhere.setFallback(ScriptedResponse::json(200, R"({"ready": true})"));
        // Status 307 keeps the method and the body, so a client that followed it would repeat the
        // POST at the new address.
        coach.setRoute("POST", "/set_player",
            ScriptedResponse::text(307, "").withHeader(
                "Location", elsewhere.url(QStringLiteral("/steal")).toEncoded()));
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        auto outcome = runUntilDone(client.postJson(coach.url(QStringLiteral("/set_player")), Json { { "a", 1 } }, 5s));
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(outcome->value->status, 307);
        // Gives a late second request time to arrive; a zero read straight away could be too
        // early.
        QTest::qWait(100);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // Sends one call with a body and one without to the same server, then reads both back in the
    // order of arrival.
    void postCarriesJsonOrNothing()
    {
        activateLaunchToken();
        LoopbackHttpServer coach;
        QVERIFY(coach.listen(QHostAddress(QHostAddress::LocalHost)));
        coach.setFallback(ScriptedResponse::json(200, R"({"status": "ok"})"));
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });

        const QUrl volume = coach.url(QStringLiteral("/volume_set"));
        QVERIFY(!runUntilDone(client.postJson(volume, Json { { "volume", 55 } }, 5s))->error);
        CoachPostOptions bare;
        // With authentication off, the caller's extra headers are expected to be left out along
        // with the token.
        bare.authenticate = false;
        bare.headers.set("X-Ignored", "1");
        QVERIFY(!runUntilDone(client.post(coach.url(QStringLiteral("/stop")), 5s, bare))->error);

        QCOMPARE(coach.requestCount(), 2);
        const RecordedRequest json = coach.requests().at(0);
        QCOMPARE(json.method, QByteArray("POST"));
        QCOMPARE(json.header("Content-Type"), QByteArray("application/json"));
        // The body is compared byte for byte, so it must be compact JSON with the number left as a
        // number.
        QCOMPARE(json.body, QByteArray(R"({"volume":55})"));
        QCOMPARE(json.header("X-Quorvalis-Coach-Token"), kToken.toUtf8());
        const RecordedRequest stop = coach.requests().at(1);
        QVERIFY(stop.body.isEmpty());
        QVERIFY(!stop.hasHeader("X-Quorvalis-Coach-Token"));
        QVERIFY(!stop.hasHeader("X-Ignored"));
    }

    // Each reply breaks a limit or contradicts itself. Switching off the server's own length
    // header leaves the scripted one, or none at all, on the wire.
    void hostileRepliesFailAsFormatErrors_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        ScriptedResponse declared = ScriptedResponse::json(200, "{}");
        // One byte over the cap is declared although the body is two bytes long, so the claim by
        // itself must fail the call.
        declared.headers.append({ "Content-Length", QByteArray::number(CoachHttpClient::kMaxReplyBytes + 1) });
        declared.sendContentLength = false;
        QTest::addRow("declared length over the cap") << declared;
        ScriptedResponse endless = ScriptedResponse::json(200, "{\"pad\": \"");
        endless.sendContentLength = false;
        endless.endlessChunk = QByteArray(64 * 1024, 'x');
        // The server is willing to send 64 times the cap. It stops early if the client hangs up,
        // which the byte count in the test relies on.
        endless.endlessLimit = 64 * CoachHttpClient::kMaxReplyBytes;
        QTest::addRow("streamed past the cap, no length") << endless;
        // The cap has to hold for error statuses too, where a client might read the body just for
        // its message.
        ScriptedResponse errorBody = ScriptedResponse::text(500, "");
        errorBody.sendContentLength = false;
        errorBody.endlessChunk = QByteArray(64 * 1024, 'e');
        errorBody.endlessLimit = 64 * CoachHttpClient::kMaxReplyBytes;
        QTest::addRow("error status with an endless body") << errorBody;
        ScriptedResponse lying = ScriptedResponse::json(200, R"({"ready": true})");
        // The body is 15 bytes long, so the first length is true and the second contradicts it.
        lying.headers.append({ QByteArray("Content-Length"), QByteArray("15") });
        lying.headers.append({ QByteArray("Content-Length"), QByteArray("16") });
        lying.sendContentLength = false;
        QTest::addRow("conflicting lengths") << lying;
    }

    void hostileRepliesFailAsFormatErrors()
    {
        QFETCH(ScriptedResponse, response);
        LoopbackHttpServer coach;
        QVERIFY(coach.listen());
        coach.setRoute("GET", "/voice_list", response);
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        // The outer wait is longer than the call's own 10 s limit, so a call that ends by running
        // out of time is still seen as finished.
        auto outcome = runUntilDone(client.get(coach.url(QStringLiteral("/voice_list")), 10s), 15s);
        QVERIFY(outcome->done);
        const std::optional<HttpClientError> error = outcome->errorAs<HttpClientError>();
        QVERIFY2(error, "a hostile reply must fail the call");
        // Either kind is accepted, since a broken reply may be reported as bad format or as a
        // failed connection.
        QVERIFY2(error->hasUnderlying(HttpUnderlyingError::Type::format)
                || error->hasUnderlying(HttpUnderlyingError::Type::socket),
            qPrintable(error->message()));
        QCOMPARE(coachErrorType(outcome->error).isEmpty(), false);
        // The client hung up long before the server ran out (loopback socket
        // buffers may still have taken a few MiB).
        QVERIFY2(coach.endlessBytesSent() < 32 * CoachHttpClient::kMaxReplyBytes,
            qPrintable(QString::number(coach.endlessBytesSent())));
    }

    // Reading as JSON and reading as an object are separate questions: an array passes the first
    // and fails the second.
    void replyBodyReaders_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isJson");
        QTest::addColumn<bool>("isObject");
        QTest::addRow("object") << QByteArray(R"({"voice": "af_heart"})") << true << true;
        QTest::addRow("array") << QByteArray("[1,2]") << true << false;
        QTest::addRow("text") << QByteArray("Internal Server Error") << false << false;
        QTest::addRow("empty") << QByteArray() << false << false;
        QTest::addRow("truncated") << QByteArray("{\"voice\": \"af_") << false << false;
        // The brackets balance, so the text is well formed; the depth of 600 is what gets it
        // refused.
        QTest::addRow("nested past the cap") << QByteArray(600, '[') + QByteArray(600, ']') << false << false;
        // Bytes that are not UTF-8 refuse the whole body instead of being replaced inside the
        // string.
        QTest::addRow("invalid utf-8 in a string") << QByteArray("{\"voice\": \"\xff\xfe\"}") << false << false;
    }

    void replyBodyReaders()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isJson);
        QFETCH(bool, isObject);
        // The reply is filled in by hand, so this test covers the two readers without a server.
        CoachReply reply;
        reply.status = 200;
        reply.body = body;
        QCOMPARE(reply.json().has_value(), isJson);
        QCOMPARE(reply.jsonObject().has_value(), isObject);
    }

    // Ready takes a 200 status and an object whose ready is the JSON value true. Other complete
    // replies count as answered, which tells a coach that is still starting from one that is not
    // there.
    void probeOutcomes_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<CoachProbeOutcome>("expected");
        QTest::addRow("ready") << ScriptedResponse::json(200, R"({"ready": true, "state": "ready"})")
                               << CoachProbeOutcome::ready;
        // The content type plays no part; the body is read as JSON either way.
        QTest::addRow("ready as text/plain")
            << ScriptedResponse::text(200, R"({"ready": true})") << CoachProbeOutcome::ready;
        QTest::addRow("not ready yet") << ScriptedResponse::json(200, R"({"ready": false})")
                                       << CoachProbeOutcome::answered;
        QTest::addRow("ready as a text") << ScriptedResponse::json(200, R"({"ready": "true"})")
                                         << CoachProbeOutcome::answered;
        QTest::addRow("ready as 1") << ScriptedResponse::json(200, R"({"ready": 1})") << CoachProbeOutcome::answered;
        QTest::addRow("array body") << ScriptedResponse::json(200, R"([{"ready": true}])")
                                    << CoachProbeOutcome::answered;
        QTest::addRow("unreadable body") << ScriptedResponse::text(200, "ready") << CoachProbeOutcome::answered;
        // The status comes first: a 503 is not ready whatever its body says.
        QTest::addRow("503 that says ready")
            << ScriptedResponse::json(503, R"({"ready": true})") << CoachProbeOutcome::answered;
        QTest::addRow("401") << ScriptedResponse::json(401, R"({"detail": "token"})") << CoachProbeOutcome::answered;
        // The scripted body says ready, but the connection is cut before any of it counts, so the
        // probe must not report ready or answered.
        ScriptedResponse closed = ScriptedResponse::json(200, R"({"ready": true})");
        closed.closeAfterBytes = 0;
        closed.headerDelay = 0ms;
        QTest::addRow("connection closed mid-body") << closed << CoachProbeOutcome::noAnswer;
    }

    // The probe has to finish without an error in every row; a dead connection is an outcome, not
    // an exception.
    void probeOutcomes()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(CoachProbeOutcome, expected);
        LoopbackHttpServer coach;
        QVERIFY(coach.listen());
        coach.setRoute("GET", "/ready", response);
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        auto outcome = runUntilDone(client.probeReady(coach.baseUrl()));
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(*outcome->value, expected);
    }

    void probeOfAClosedPortIsNoAnswer()
    {
        TempDir runtime;
        CoachHttpClient client({ nullptr, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()));
        auto outcome = runUntilDone(client.probeReady(base));
        // The probe turns the refused connection into an outcome, while the plain get below passes
        // the same refusal on as an error.
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(*outcome->value, CoachProbeOutcome::noAnswer);
        // A refusal is an error of its own kind, not a call that ran out of time.
        auto refused = runUntilDone(client.get(base.resolved(QUrl(QStringLiteral("/voice_get"))), 5s));
        QVERIFY(refused->done && refused->error);
        QVERIFY(!isCoachTimeout(refused->error));
        QCOMPARE(coachErrorType(refused->error), QStringLiteral("connectionError"));
    }

    // The limit runs on the client's clock, and the silent request is torn
    // down when it passes rather than left open.
    void limitOnTheClientsClock()
    {
        LoopbackHttpServer coach;
        QVERIFY(coach.listen());
        ScriptedResponse hang;
        hang.hang = true;
        coach.setRoute("GET", "/voice_get", hang);
        coach.setRoute("GET", "/ready", hang);
        ManualClock clock;
        TempDir runtime;
        // The client gets the manual clock, so its limits pass when the test moves time and five
        // seconds need not be waited out.
        CoachHttpClient client({ &clock, nullptr, [&] { return CoachRuntimeDir(runtime.path()); } });

        // Starts the call without waiting for it, so the clock can be moved while the request is
        // open.
        auto call = startTask(client.get(coach.url(QStringLiteral("/voice_get")), 5s));
        // Time stands still until the server has the request, so the timeout is about a silent
        // peer and not a slow connection.
        QVERIFY(coach.waitForRequests(1));
        // One millisecond short of the limit the call must still be open; the next step makes it
        // exactly five seconds.
        advance(clock, 4999ms);
        QVERIFY(!call->done);
        advance(clock, 1ms);
        QVERIFY(spinUntil(call));
        const std::optional<HttpClientError> error = call->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::receiveTimeout);
        QCOMPARE(error->message(), QStringLiteral("TimeoutException after 0:00:05.000000: Future not completed"));
        QCOMPARE(coachErrorType(call->error), QStringLiteral("receiveTimeout"));
        QVERIFY(isCoachTimeout(call->error));
        // Closing a socket takes a few turns of the event loop, so the count is polled rather than
        // read once.
        QTRY_COMPARE_WITH_TIMEOUT(coach.openConnectionCount(), 0, 5000);

        auto probe = startTask(client.probeReady(coach.baseUrl()));
        // The server's count runs on from the first call, so the probe is request number two.
        QVERIFY(coach.waitForRequests(2));
        // The probe takes no limit from the caller and uses its own constant, after which silence
        // counts as no answer.
        advance(clock, CoachHttpClient::kProbeTimeout);
        QVERIFY(spinUntil(probe));
        QCOMPARE(*probe->value, CoachProbeOutcome::noAnswer);
    }

    // A client registers itself as the process-wide instance when it is built and clears that on
    // destruction. The clients of the other tests are locals, so none is registered at the start.
    void processWideInstance()
    {
        QCOMPARE(CoachHttpClient::instance(), nullptr);
        {
            CoachHttpClient client({});
            QCOMPARE(CoachHttpClient::instance(), &client);
        }
        QCOMPARE(CoachHttpClient::instance(), nullptr);
        // The address is built from the port in force at the time of the call. The ports are
        // shared by the process, so the default is put back at the end.
        CoachPorts::current().coachHttp = 39150;
        // The coach's own address uses localhost, one of the names that the token rule accepts.
        QCOMPARE(
            CoachHttpClient::coachUrl(QStringLiteral("/ready")), QUrl(QStringLiteral("http://localhost:39150/ready")));
        CoachPorts::current().coachHttp = CoachPorts::kDefaultCoachHttp;
    }
};

// The core application supplies the event loop that the sockets and servers in these tests depend
// on.
QTEST_GUILESS_MAIN(TstCoachHttpClient)
#include "tst_coach_http_client.moc"
