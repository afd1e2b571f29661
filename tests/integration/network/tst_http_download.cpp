/*
 * Runs HttpClient against a loopback server to check where the bytes of a download go when a call
 * has a body sink, and how the call ends. Each test scripts a reply, starts a GET, lets the event
 * loop turn until the task is done, then compares the collected bytes and the error kind. Server
 * and client are new for each test, while the manual clock belongs to the test object and keeps
 * its advanced time.
 */
#include "core/network/http_client.h"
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

namespace {

// The 26-letter cycle does not divide 4000, so a badly joined resume shows: offset 4000 holds 'w'
// (4000 % 26 = 22), where a restart from zero would put 'a'.
QByteArray bundleBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 10'000; ++i)
        bytes.append(char('a' + i % 26));
    return bytes;
}

ScriptedResponse bundle()
{
    ScriptedResponse response = ScriptedResponse::text(200, {}, "application/zip");
    const QByteArray bytes = bundleBytes();
    // Ten slices of 1000 cover the 10'000 bytes exactly; a new size in bundleBytes() needs new
    // numbers here.
    for (int i = 0; i < 10; ++i)
        response.chunks.append(bytes.mid(i * 1000, 1000));
    response.honourRange = true;
    return response;
}

} // namespace

// Streaming downloads with resume, as the coach bundle delivery uses them.
class TestHttpDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        HttpClientOptions options;
        options.baseUrl = m_server->baseUrl();
        options.connectTimeout = 10s;
        // Measured on m_clock, not in real time. The stall test advances by exactly this much, so
        // change both together.
        options.receiveTimeout = 5s;
        options.responseType = HttpResponseType::plainText;
        m_client = std::make_unique<HttpClient>(options, m_clock);
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void stalledDownloadResumesWithRange()
    {
        ScriptedResponse stalled = bundle();
        stalled.stallAfterBytes = 4000;
        m_server->enqueue("GET", "/bundle.zip", stalled);
        // The first GET must get the queued stalling reply and the second this full one.
        m_server->setRoute("GET", "/bundle.zip", bundle());

        QByteArray file;
        qint64 lastTotal = 0;
        qint64 lastReceived = 0;
        HttpRequestOptions options;
        options.bodySink = [&file](const QByteArray &chunk) {
            file += chunk;
            return true;
        };
        options.onProgress = [&](qint64 got, qint64 total) {
            lastReceived = got;
            lastTotal = total;
        };
        auto first = startTask(m_client->get("/bundle.zip", {}, options));
        // Wait for all 4000 bytes before moving the clock, or the time-out could strike while some
        // are still on their way.
        QTRY_COMPARE(file.size(), 4000);
        QCOMPARE(lastTotal, 10'000);
        QCOMPARE(lastReceived, 4000);
        m_clock.advance(5s);
        QTRY_VERIFY(first->done);
        QCOMPARE(first->errorAs<HttpClientError>()->kind(), HttpErrorKind::receiveTimeout);
        QCOMPARE(file.size(), 4000);

        options.headers.set("Range", "bytes=4000-");
        // The copied options still carry the sink that appends to `file`, so 4000 old bytes and
        // 6000 new ones make up the whole bundle.
        auto resumed = startTask(m_client->get("/bundle.zip", {}, options));
        QTRY_VERIFY(resumed->done);
        QVERIFY(!resumed->error);
        QCOMPARE(resumed->value->statusCode, 206);
        QCOMPARE(resumed->value->header("Content-Range"), QByteArray("bytes 4000-9999/10000"));
        QVERIFY(resumed->value->body.isEmpty());
        QCOMPARE(file, bundleBytes());
        // Progress counts only the resumed reply, 10'000 - 4000 = 6000; a caller showing
        // whole-file progress must add the offset itself.
        QCOMPARE(lastReceived, 6000);
        QCOMPARE(lastTotal, 6000);
    }

    void errorBodiesStayOutOfTheSink()
    {
        m_server->setRoute("GET", "/missing.zip", ScriptedResponse::text(404, "no such bundle"));
        QByteArray file;
        HttpRequestOptions options;
        options.bodySink = [&file](const QByteArray &chunk) {
            file += chunk;
            return true;
        };
        auto outcome = startTask(m_client->get("/missing.zip", {}, options));
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QCOMPARE(error->kind(), HttpErrorKind::badResponse);
        // The error text travels with the exception, so it cannot end up inside a partly saved
        // file.
        QCOMPARE(error->response()->body, QByteArray("no such bundle"));
        QVERIFY(file.isEmpty());
    }

    void refusingSinkCancels()
    {
        m_server->setRoute("GET", "/bundle.zip", bundle());
        HttpRequestOptions options;
        options.bodySink = [](const QByteArray &) { return false; }; // disk full
        auto outcome = startTask(m_client->get("/bundle.zip", {}, options));
        QTRY_VERIFY(outcome->done);
        // A sink returning false ends the call with the same kind as a cancelled one.
        QCOMPARE(outcome->errorAs<HttpClientError>()->kind(), HttpErrorKind::cancelled);
    }

    void earlyCloseIsASocketFailureAfterTheHeaders()
    {
        ScriptedResponse cut = bundle();
        // Falls in the middle of the third chunk, so the sink must receive 1000 + 1000 + 500 bytes
        // before the failure.
        cut.closeAfterBytes = 2500;
        m_server->setRoute("GET", "/bundle.zip", cut);
        QByteArray file;
        HttpRequestOptions options;
        options.bodySink = [&file](const QByteArray &chunk) {
            file += chunk;
            return true;
        };
        auto outcome = startTask(m_client->get("/bundle.zip", {}, options));
        QTRY_VERIFY(outcome->done);
        const auto error = outcome->errorAs<HttpClientError>();
        QCOMPARE(error->kind(), HttpErrorKind::unknown);
        QVERIFY(error->hasUnderlying(HttpUnderlyingError::Type::socket));
        QCOMPARE(file, bundleBytes().left(2500));
    }

private:
    // Declared before the client that is built on it, so it is destroyed after it.
    ManualClock m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

QTEST_GUILESS_MAIN(TestHttpDownload)
#include "tst_http_download.moc"
