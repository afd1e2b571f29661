// Large JSON replies through the real transport against a loopback server on
// its own thread: decoded off the UI thread, with the same documents and the
// same refusals as the UI thread's reader, and safe when the client goes
// away or the call is cancelled while the body decodes.

#include "core/network/http_client.h"
#include "support/json_documents.h"
#include "support/loopback_server_thread.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype kLargeBody = 2 * 1024 * 1024;
// Above the size the transport hands to a worker.
constexpr qsizetype kOverWorkerSize = 300 * 1024;

// Every thread of the global pool waits here until released, so work handed
// to the pool cannot start: a call whose decode needs it cannot finish.
class PoolHold
{
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_release.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~PoolHold()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    void release()
    {
        if (!std::exchange(m_released, true))
            m_release.release(m_threads);
    }

private:
    int m_threads;
    bool m_released = false;
    QSemaphore m_started;
    QSemaphore m_release;
};

QByteArray padded(const QByteArray &member)
{
    return R"({"pad":")" + QByteArray(kOverWorkerSize, 'x') + "\"," + member + '}';
}

// What the UI thread's reader makes of `body`: the document, or the message
// the transport reports its refusal with.
struct Expected
{
    std::optional<Json> json;
    QString error;
};

Expected judgedOnTheUiThread(const QByteArray &body)
{
    Expected expected;
    if (body.trimmed().isEmpty())
        return expected;
    QString reason;
    expected.json = parseJson(body, &reason);
    if (!expected.json)
        expected.error = QStringLiteral("FormatException: the reply body is not valid JSON: ") + reason;
    return expected;
}

QByteArray failureOf(const test::TaskOutcome<HttpResponse> &call)
{
    if (!call.error)
        return "no failure";
    const std::optional<HttpClientError> error = call.errorAs<HttpClientError>();
    return error ? error->message().toUtf8() : QByteArray("a failure other than HttpClientError");
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestReplyDecoding : public QObject
{
    Q_OBJECT

    QMutex m_bodyLock;
    QByteArray m_body;
    std::unique_ptr<test::LoopbackServerThread> m_server;
    test::ManualClock *m_clock = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    HttpClient *m_client = nullptr;

    void serve(const QByteArray &body)
    {
        QMutexLocker lock(&m_bodyLock);
        m_body = body;
    }

    // A client of its own clock and manager, so a test can destroy all three.
    void newClient(qint64 maxBodyBytes = kDefaultMaxBodyBytes)
    {
        dropClient();
        HttpClientOptions options;
        options.baseUrl = m_server->baseUrl();
        options.connectTimeout = 60s;
        options.sendTimeout = 60s;
        options.receiveTimeout = 60s;
        options.maxBodyBytes = maxBodyBytes;
        m_clock = new test::ManualClock;
        m_manager = new QNetworkAccessManager;
        m_client = new HttpClient(options, *m_clock, m_manager);
    }
    void dropClient()
    {
        delete std::exchange(m_client, nullptr);
        delete std::exchange(m_manager, nullptr);
        delete std::exchange(m_clock, nullptr);
    }

    // The attempt's time-outs run on the manual clock from the first byte
    // out to the last byte in; once none is armed the wire is done and only
    // the decode is left.
    bool waitUntilTheWireIsDone(const std::shared_ptr<test::TaskOutcome<HttpResponse>> &call)
    {
        if (m_clock->activeTimerCount() == 0)
            return false; // the attempt never started
        QDeadlineTimer deadline(20s);
        while (m_clock->activeTimerCount() > 0 && !call->done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A few more turns of the loop: a decode on this thread would end now.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_clock->activeTimerCount() == 0;
    }

    static void requireDecoded(const test::TaskOutcome<HttpResponse> &call, const QByteArray &body)
    {
        QVERIFY(call.done);
        QVERIFY2(!call.error, failureOf(call).constData());
        QVERIFY(call.value->json);
        QVERIFY(test::sameJson(*call.value->json, *parseJson(body)));
        QCOMPARE(call.value->body, body);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<test::LoopbackServerThread>([this](test::LoopbackHttpServer &server) {
            server.setRoute("GET", QStringLiteral("/reply"), [this](const test::RecordedRequest &) {
                QMutexLocker lock(&m_bodyLock);
                return test::ScriptedResponse::json(200, m_body);
            });
        });
        QVERIFY(m_server->baseUrl().isValid());
    }
    void init() { newClient(); }
    void cleanup() { dropClient(); }
    void cleanupTestCase() { m_server.reset(); }

    void largeReplyDecodesOffTheUiThread()
    {
        const QByteArray body = test::statsLikeReply(kLargeBody);
        serve(body);

        {
            PoolHold hold;
            const auto call = test::startTask(m_client->get(QStringLiteral("/reply")));
            QVERIFY(waitUntilTheWireIsDone(call));
            QVERIFY2(!call->done, "the reply was decoded on the UI thread");
            hold.release();
            QTRY_VERIFY_WITH_TIMEOUT(call->done, 20000);
            requireDecoded(*call, body);
        }

        // The longest the event loop stood still during a whole call, as a
        // figure: how fast is the benchmark's business.
        double longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        connect(&tick, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
        const auto call = test::runUntilDone(m_client->get(QStringLiteral("/reply")), 20s);
        tick.stop();
        requireDecoded(*call, body);
        qInfo("longest UI-thread gap during a %.1f MB reply: %.1f ms", body.size() / 1048576.0, longestGapMs);
    }

    void workerDecodeMatchesTheUiThreadReader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<Expected>("expected");
        const qint64 noCap = kDefaultMaxBodyBytes;
        const auto row = [&](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body << noCap << judgedOnTheUiThread(body);
        };
        row("statistics", test::statsLikeReply(kOverWorkerSize));
        row("repeated keys", padded(R"("a":1,"b":[true,null],"a":{"c":2.5})"));
        row("minus zero", padded(R"("zero":-0,"list":[-0,-0.0,0])"));
        row("integers of every width",
            padded(R"("u":18446744073709551615,"min":-9223372036854775808,"beyond":123456789012345678901234567890)"));
        // (No raw string: moc loses its way in one that holds \".)
        row("escapes", padded("\"t\":\"\\ud83d\\ude00 \\u00e9 \\u0000 \\\" \\\\ \\/\""));
        row("byte-order mark", "\xEF\xBB\xBF" + padded(R"("a":1)"));
        row("truncated", test::statsLikeReply(kOverWorkerSize).chopped(1));
        row("lone surrogate", padded(R"("t":"\ud800")"));
        row("invalid UTF-8", padded("\"t\":\"\xff\""));
        row("number overflow", padded(R"("n":1e400)"));
        row("trailing text", padded(R"("a":1)") + " x");
        row("too deep", padded("\"deep\":" + QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']')));
        row("as deep as allowed",
            padded("\"deep\":" + QByteArray(kMaxJsonDepth - 1, '[') + QByteArray(kMaxJsonDepth - 1, ']')));
        row("blank", QByteArray(kOverWorkerSize, ' ') + "\r\n\t");
        row("empty", QByteArray());

        const QByteArray overCap = test::statsLikeReply(kOverWorkerSize + 64 * 1024);
        Expected refused;
        refused.error = QStringLiteral("FormatException: the reply body exceeds %1 bytes").arg(kOverWorkerSize);
        QTest::newRow("over the cap") << overCap << qint64(kOverWorkerSize) << refused;
    }
    void workerDecodeMatchesTheUiThreadReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, cap);
        QFETCH(Expected, expected);
        serve(body);
        newClient(cap);

        const auto call = test::runUntilDone(m_client->get(QStringLiteral("/reply")), 20s);
        QVERIFY(call->done);
        if (expected.error.isEmpty()) {
            QVERIFY2(!call->error, failureOf(*call).constData());
            QCOMPARE(call->value->json.has_value(), expected.json.has_value());
            if (expected.json)
                QVERIFY(test::sameJson(*call->value->json, *expected.json));
            return;
        }
        const std::optional<HttpClientError> error = call->errorAs<HttpClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::unknown);
        QCOMPARE(error->message(), expected.error);
        QVERIFY(error->hasUnderlying(HttpUnderlyingError::Type::format));
    }

    void endsSafelyWhenItsOwnersGoDuringTheDecode_data()
    {
        QTest::addColumn<bool>("destroyClient");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("client, manager and clock destroyed") << true << false;
        QTest::newRow("call cancelled") << false << true;
        QTest::newRow("cancelled, then the client destroyed") << true << true;
    }
    void endsSafelyWhenItsOwnersGoDuringTheDecode()
    {
        QFETCH(bool, destroyClient);
        QFETCH(bool, cancel);
        const QByteArray body = test::statsLikeReply(kLargeBody);
        serve(body);

        PoolHold hold;
        HttpRequestPtr request = m_client->newRequest("GET", QStringLiteral("/reply"));
        const auto call = test::startTask(m_client->fetch(request));
        QVERIFY(waitUntilTheWireIsDone(call));
        QVERIFY2(!call->done, "the reply was decoded on the UI thread");
        if (cancel)
            request->control->cancel();
        if (destroyClient)
            dropClient();
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 20000);

        if (!cancel) {
            // The call's own state outlives its client: the reply is whole.
            requireDecoded(*call, body);
            return;
        }
        const std::optional<HttpClientError> error = call->errorAs<HttpClientError>();
        QVERIFY2(error, "a cancelled call was answered");
        QCOMPARE(error->kind(), HttpErrorKind::cancelled);
        QVERIFY(!error->response());
    }
};

QTEST_GUILESS_MAIN(TestReplyDecoding)
#include "tst_reply_decoding.moc"
