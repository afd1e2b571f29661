/*
 * Sends real HTTP requests over loopback sockets to a scripted server living on the test's own
 * thread, so an answer arrives only while an event loop runs. A test scripts a response, installs
 * it for a method and path, then compares what the client received with what the server recorded.
 * The stall and hang tests handle the connection themselves because their answer never completes;
 * other requests go through fetch(). The server is new for each test and data row, while the
 * network manager is shared.
 */
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using quorvalis::test::LoopbackHttpServer;
using quorvalis::test::ScriptedResponse;

namespace {

// Plain copy of a reply that outlives it. Status stays 0 when no HTTP status arrived, and header()
// gives an empty array for a missing name, which the "no range" row relies on.
struct Outcome
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
    QHash<QByteArray, QByteArray> headers;
};

Outcome fetch(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method = "GET",
    const QByteArray &body = {})
{
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The wait runs the event loop that also drives the server. After five seconds the reply is
    // aborted, so the caller gets an error instead of a blocked run.
    if (!finished.wait(5000))
        reply->abort();
    Outcome outcome;
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.body = reply->readAll();
    outcome.error = reply->error();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        outcome.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return outcome;
}

} // namespace

class TestLoopbackHttpServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        QVERIFY(m_server->port() != 0);
    }
    void cleanup() { m_server.reset(); }

    void answersRouteAndRecordsRequest()
    {
        ScriptedResponse response = ScriptedResponse::json(201, {});
        // The parts join to the seven bytes {"a":1}. The second is held back 50 ms, and the
        // elapsed check below asks for 45 to tolerate a timer that fires slightly early.
        response.chunks = { "{\"a\":", "1}" };
        response.chunkDelays = { 0ms, 50ms };
        response.withHeader("ETag", "\"v1\"");
        // The route is given decoded while the URL carries %20, so a match shows that the path is
        // decoded before the lookup. The query takes no part in it.
        m_server->setRoute("POST", "/items/x y", response);

        QNetworkRequest request(m_server->url("/items/x%20y?limit=2&q=a"));
        request.setRawHeader("X-Probe", "yes");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = fetch(m_manager, request, "POST", "{\"n\":1}");
        QCOMPARE(outcome.status, 201);
        QCOMPARE(outcome.body, QByteArray("{\"a\":1}"));
        QCOMPARE(outcome.header("etag"), QByteArray("\"v1\""));
        QVERIFY(elapsed.elapsed() >= 45);

        QCOMPARE(m_server->requestCount(), 1);
        const auto recorded = m_server->requests().first();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.path, QStringLiteral("/items/x y"));
        QCOMPARE(recorded.query, QStringLiteral("limit=2&q=a"));
        QCOMPARE(recorded.header("x-probe"), QByteArray("yes"));
        QCOMPARE(recorded.body, QByteArray("{\"n\":1}"));
        QVERIFY(recorded.peer.isLoopback());
    }

    void queuedAnswersComeFirstThenRouteThenFallback()
    {
        // The route is set before the queue is filled, so the queued answers win by precedence and
        // not by age. Each is used up once: 503, 502, then the route's text.
        m_server->setRoute("GET", "/r", ScriptedResponse::text(200, "steady"));
        m_server->enqueue("GET", "/r", ScriptedResponse::text(503, "busy"));
        m_server->enqueue("GET", "/r", ScriptedResponse::text(502, "bad"));
        QCOMPARE(fetch(m_manager, QNetworkRequest(m_server->url("/r"))).status, 503);
        QCOMPARE(fetch(m_manager, QNetworkRequest(m_server->url("/r"))).status, 502);
        QCOMPARE(fetch(m_manager, QNetworkRequest(m_server->url("/r"))).body, QByteArray("steady"));
        QCOMPARE(fetch(m_manager, QNetworkRequest(m_server->url("/other"))).status, 404);
        // A route is per method.
        QCOMPARE(fetch(m_manager, QNetworkRequest(m_server->url("/r")), "DELETE").status, 404);
        // Three GETs and the DELETE: a request that ends in the 404 fallback is recorded too.
        QCOMPARE(m_server->requestsTo("/r").size(), 4);
    }

    void stallKeepsSocketOpenAfterNBytes()
    {
        ScriptedResponse response = ScriptedResponse::text(200, "0123456789");
        // The count covers body bytes only: the headers go out whole and still announce 10,
        // followed by 0123.
        response.stallAfterBytes = 4;
        m_server->setRoute("GET", "/stall", response);

        QTcpSocket socket;
        socket.connectToHost(m_server->address(), m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
        // Server and client share this thread: wait by running the loop.
        QByteArray received;
        // The loop uses up the full 600 ms rather than stopping at the fourth byte, so a surplus
        // byte has time to arrive and break the endsWith check.
        QDeadlineTimer deadline(600);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            received += socket.readAll();
        }
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("Content-Length: 10\r\n"));
        QVERIFY(received.endsWith("\r\n\r\n0123"));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_server->openConnectionCount(), 1);
    }

    void earlyCloseCutsTheBody()
    {
        ScriptedResponse response = ScriptedResponse::text(200, QByteArray(1000, 'z'));
        response.closeAfterBytes = 100;
        m_server->setRoute("GET", "/cut", response);
        const Outcome outcome = fetch(m_manager, QNetworkRequest(m_server->url("/cut")));
        QCOMPARE(outcome.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(outcome.body.size() <= 100);
    }

    void hangNeverAnswers()
    {
        ScriptedResponse response;
        response.hang = true;
        m_server->setRoute("GET", "/hang", response);
        QNetworkReply *reply = m_manager.get(QNetworkRequest(m_server->url("/hang")));
        // Waiting until the request is recorded makes the 300 ms of silence count against the
        // server, not against a request still on its way.
        QVERIFY(m_server->waitForRequests(1));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(!finished.wait(300));
        reply->abort();
        delete reply;
    }

    // Offsets count from 0 and both ends are inclusive. Over ten bytes, 3-6 is four of them, 34
    // from the first chunk and 56 from the second, while 10 is one past the last offset and gets
    // 416 with only the total length.
    void rangeIsHonouredWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addRow("open-ended") << QByteArray("bytes=6-") << 206 << QByteArray("6789")
                                    << QByteArray("bytes 6-9/10");
        QTest::addRow("across chunks") << QByteArray("bytes=3-6") << 206 << QByteArray("3456")
                                       << QByteArray("bytes 3-6/10");
        QTest::addRow("past the end") << QByteArray("bytes=10-") << 416 << QByteArray() << QByteArray("bytes */10");
        QTest::addRow("no range") << QByteArray() << 200 << QByteArray("0123456789") << QByteArray();
    }
    void rangeIsHonouredWhenAsked()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);
        ScriptedResponse response;
        response.chunks = { "01234", "56789" };
        response.honourRange = true;
        m_server->setRoute("GET", "/file", response);
        QNetworkRequest request(m_server->url("/file"));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Outcome outcome = fetch(m_manager, request);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.body, body);
        QCOMPARE(outcome.header("content-range"), contentRange);
    }

    void refusesNonLoopbackAddress()
    {
        LoopbackHttpServer other;
        // Has to be registered before the call that warns; the test also fails if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "LoopbackHttpServer listens on loopback addresses only");
        QVERIFY(!other.listen(QHostAddress::AnyIPv4));
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        QCOMPARE(other.baseUrl().host(), QStringLiteral("127.0.0.2"));
    }

private:
    QNetworkAccessManager m_manager;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

QTEST_GUILESS_MAIN(TestLoopbackHttpServer)
#include "tst_loopback_http_server.moc"
