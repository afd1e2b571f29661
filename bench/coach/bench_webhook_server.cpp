// Webhook server throughput and memory on loopback, beside a bare Qt
// HttpServer answering the same route: valid requests per second and the
// p50/p99 latency of one request (connect to close), the same for ours beside
// 200 connections that each hold half a request head (more than its
// connection cap), then the process's resident memory while 64 connections
// each trickle an oversize body.
//
//   bench_webhook_server [requests]

#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "support/raw_http_exchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QThread>
#include <QtConcurrent>

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// main activates this same token before the first request goes out, and both request() and the
// trickle heads send it, so the two sides stay in step through this one constant.
constexpr auto kToken = "bench-token-0123456789";
// Each client is one QtConcurrent task on the global thread pool, so on a machine with fewer than
// four pool threads some clients wait for a thread and the real concurrency is lower.
constexpr int kClients = 4;
constexpr int kTricklers = 64;
// Has to stay above the default connection cap, or the half-open run would no longer fill the
// server.
constexpr int kHalfOpen = 200;

// Listening on port 0 makes the system pick an unused port. The probe closes when it goes out of
// scope, which leaves the number free for the real server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The body length depends on the digits of the id, so Content-Length is taken from the finished
// body: id 2000000 gives 14 + 7 + 32 = 53 bytes.
QByteArray request(quint16 port, qint64 id)
{
    const QByteArray body = R"({"match_id": ")" + QByteArray::number(id) + R"(", "session_data": {"kills": 3}})";
    return "POST /match_end HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nX-Quorvalis-Webhook-Token: " + kToken
        + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Takes the number out of a line such as "VmRSS: 10240 kB", here 10240, and gives -1 when the file
// or the line is not there. The figure is for the whole process, so the client threads and their
// buffers count as well as the servers.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The servers live on the calling thread's event loop, so blocking on the future here would
// deadlock: the clients would wait for answers that this thread could not send. Call it from the
// main thread, with the clients on other threads.
template<typename T>
T waitServed(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return future.result();
}

// One request on a new connection; done once the answer's Content-Length
// has arrived (a server that keeps the connection open is not waited for).
int exchange(quint16 port, const QByteArray &bytes)
{
    // Blocking socket calls, so this must run off the thread that serves. A connection or send
    // that fails gives status 0, which measure() does not count as answered.
    const int socket = openRawSocket(port);
    if (socket < 0 || !sendRaw(socket, bytes)) {
        closeRawSocket(socket);
        return 0;
    }
    // The five seconds apply to each recv, not to the whole exchange; a silent server ends the
    // loop through the n <= 0 branch instead of hanging the client.
    timeval timeout { 5, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        // The answer may arrive in pieces of any size, so the head is searched for again after
        // each one, and the loop ends when head, blank line (4 bytes) and body are all there.
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        if (headEnd > 0) {
            const QByteArray lower = answer.left(headEnd).toLower();
            const qsizetype at = lower.indexOf("content-length:");
            // Skips the 15 characters of "content-length:" and reads up to the end of that header
            // line. If it is the last header, no '\r' follows within the head and the negative
            // length makes mid() take the rest. An answer without the header counts as having no
            // body.
            const qsizetype length
                = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (answer.size() >= headEnd + 4 + length)
                break;
        }
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    closeRawSocket(socket);
    // "HTTP/1.1 " is 9 characters, so the status code is the three after it: "HTTP/1.1 200 OK"
    // gives 200.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// The rate and the latencies include requests that failed, so they mean little unless ok is close
// to the number of requests.
struct Throughput
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int ok = 0;
};

// Deals the requests out by stride: with 10 requests, client 0 sends 0, 4 and 8 and client 3 sends
// 3 and 7. Callers pass a firstId far from that of earlier runs on the same server, so a match id
// is not repeated there. requests must be above zero, since the percentiles index into the
// results.
Throughput measure(quint16 port, int requests, qint64 firstId)
{
    QElapsedTimer wall;
    wall.start();
    // The tasks hold this by reference, so the function must not return before each of them has
    // finished; the waitServed loop below sees to that.
    std::atomic<int> ok { 0 };
    QList<QFuture<std::vector<double>>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients << QtConcurrent::run([=, &ok] {
            std::vector<double> latencies;
            for (int i = c; i < requests; i += kClients) {
                QElapsedTimer one;
                one.start();
                const int status = exchange(port, request(port, firstId + i));
                latencies.push_back(double(one.nsecsElapsed()) / 1e6);
                if (status == 200)
                    ++ok;
            }
            return latencies;
        });
    }
    std::vector<double> all;
    for (auto &client : clients) {
        const std::vector<double> part = waitServed(client);
        all.insert(all.end(), part.begin(), part.end());
    }
    // Taken before the sort, so that sorting does not count as serving time.
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::sort(all.begin(), all.end());
    Throughput t;
    t.perSecond = double(requests) / seconds;
    t.p50Ms = all[all.size() / 2];
    // With 4000 requests p50 is the element at index 2000 and p99 the one at 3960; the min keeps
    // the index inside the list.
    t.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    t.ok = ok;
    return t;
}

// `count` connections that each send half a request head and then wait,
// opened while this thread's event loop accepts them.
std::vector<int> holdHalfOpen(quint16 port, int count)
{
    // Breaks off inside a header line, with no blank line to end the head, so the server has to go
    // on waiting for the rest.
    const QByteArray half
        = "POST /match_end HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-Type: appl";
    // Connecting from a pool thread leaves this one free to accept. The sockets come back still
    // open, and the caller must close them once it has measured.
    return waitServed(QtConcurrent::run([=] {
        std::vector<int> sockets;
        for (int i = 0; i < count; ++i) {
            const int s = openRawSocket(port);
            if (s >= 0 && sendRaw(s, half))
                sockets.push_back(s);
        }
        return sockets;
    }));
}

// 64 connections at once, each sending `head` and then `piece` every 20 ms
// until `total` bytes have gone or the server has closed; the largest
// growth of resident memory seen meanwhile.
qint64 trickleGrowthKiB(quint16 port, const QByteArray &head, const QByteArray &piece, qint64 total)
{
    // The baseline is read before the first connection, so what the connections themselves cost is
    // part of the growth.
    const qint64 before = residentKiB();
    std::atomic<bool> done { false };
    QFuture<void> trickle = QtConcurrent::run([&] {
        std::vector<int> sockets;
        for (int i = 0; i < kTricklers; ++i) {
            const int s = openRawSocket(port);
            if (s >= 0 && sendRaw(s, head))
                sockets.push_back(s);
        }
        std::vector<bool> open(sockets.size(), true);
        // sent counts the bytes of one connection, not of all 64. With 4 MiB in 16 KiB pieces that
        // is 256 rounds, at least 5.1 seconds with the pauses.
        for (qint64 sent = 0; sent < total; sent += piece.size()) {
            for (size_t i = 0; i < sockets.size(); ++i) {
                // Once a send fails, the connection is skipped for the remaining rounds, while the
                // others go on at the same pace.
                if (open[i])
                    open[i] = sendRaw(sockets[i], piece);
            }
            QThread::msleep(20);
        }
        for (int s : sockets)
            closeRawSocket(s);
        done = true;
    });
    qint64 peak = before;
    while (!trickle.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sampled after each turn of the event loop, so a spike that comes and goes within one
        // turn can be missed. The result is never negative, as the peak starts at the baseline.
        peak = std::max(peak, residentKiB());
    }
    return peak - before;
}

// A server on a free loopback port whose match-end handler records every
// match.
std::unique_ptr<WebhookServer> startedServer(WebhookRequestGuard &guard, int maxConnections)
{
    WebhookServerSettings settings;
    settings.firstPort = freePort();
    settings.portCount = 1;
    settings.maxConnections = maxConnections;
    // Both servers in main share one guard, which is declared before them and so is destroyed
    // after them.
    auto server = std::make_unique<WebhookServer>(
        guard,
        []() -> QCoro::Task<LiveMatchEvidence> {
            co_return LiveMatchEvidence { false, std::nullopt, QDateTime::currentDateTimeUtc() };
        },
        [](const QString &) {}, [](const QString &) {}, Clock::system(), settings);
    WebhookHandlers handlers;
    // The coroutine lambdas here capture nothing. A coroutine reaches captures through its lambda
    // object, so adding one would require that object to outlive the suspended coroutine.
    handlers.matchEnded = [](Json) -> QCoro::Task<MatchEndDisposition> { co_return MatchEndDisposition::recorded; };
    server->setHandlers(handlers);
    server->start();
    return server;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Text that is not a number becomes 0 and is raised to 100, so the percentiles have enough
    // samples.
    const int requests = argc > 1 ? std::max(100, atoi(argv[1])) : 4000;
    CoachLocalAuth::instance().activate(
        CoachLaunchAuth(QStringLiteral("control"), QString::fromLatin1(kToken), std::nullopt),
        WebhookTokenPolicy::requiredFromStart);

    WebhookRequestGuard guard([](const QString &) {});
    // The cap of 256 leaves room for the 4 clients or the 64 tricklers, so it does not shape the
    // comparison with the bare server.
    const std::unique_ptr<WebhookServer> ours = startedServer(guard, 256);

    // Runs on the same thread and event loop as the webhook server, so both are measured under the
    // same conditions.
    QHttpServer bare;
    bare.route(QStringLiteral("/match_end"), QHttpServerRequest::Method::Post, [](const QHttpServerRequest &) {
        return QHttpServerResponse(
            QByteArrayLiteral("application/json"), QByteArrayLiteral(R"({"status":"ok","disposition":"recorded"})"));
    });
    const quint16 barePort = quint16(bare.listen(QHostAddress::LocalHost, 0));

    // A warm-up of each, then the measured runs.
    measure(quint16(ours->port()), 200, 1'000'000);
    measure(barePort, 200, 1'000'000);
    const Throughput o = measure(quint16(ours->port()), requests, 2'000'000);
    const Throughput b = measure(barePort, requests, 2'000'000);
    std::printf("valid requests, %d clients, one connection each:\n", kClients);
    std::printf("  webhook server : %8.0f req/s  p50 %.3f ms  p99 %.3f ms  (%d/%d answered 200)\n", o.perSecond,
        o.p50Ms, o.p99Ms, o.ok, requests);
    std::printf("  bare HttpServer: %8.0f req/s  p50 %.3f ms  p99 %.3f ms  (%d/%d answered 200)\n", b.perSecond,
        b.p50Ms, b.p99Ms, b.ok, requests);
    // Above 1 is in our favour for the throughput, but below 1 is for the two latencies.
    std::printf("  ratio ours/bare: %.2f (throughput), %.2f (p50), %.2f (p99)\n", o.perSecond / b.perSecond,
        o.p50Ms / b.p50Ms, o.p99Ms / b.p99Ms);

    // The shipped connection cap, below the number of half-open connections.
    const int shippedCap = WebhookServerSettings().maxConnections;
    // The cap comes from default settings, so this run follows a change of the default without an
    // edit here.
    const std::unique_ptr<WebhookServer> capped = startedServer(guard, shippedCap);
    const quint16 cappedPort = quint16(capped->port());
    const std::vector<int> halfOpen = holdHalfOpen(cappedPort, kHalfOpen);
    // Gives the event loop 200 ms to work through connections still queued or being closed, so
    // that the count below is a settled one.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int heldBefore = capped->openConnections();
    const Throughput h = measure(cappedPort, requests, 3'000'000);
    const int heldAfter = capped->openConnections();
    for (int s : halfOpen)
        closeRawSocket(s);
    std::printf(
        "valid requests beside %zu connections holding half a request head (cap %d):\n", halfOpen.size(), shippedCap);
    std::printf("  webhook server : %8.0f req/s  p50 %.3f ms  p99 %.3f ms  (%d/%d answered 200; goal p99 < 5 ms)\n",
        h.perSecond, h.p50Ms, h.p99Ms, h.ok, requests);
    std::printf("  connections open on the server: %d before, %d after\n", heldBefore, heldAfter);

    // 4 MiB declared, trickled 16 KiB at a time; and for ours also streamed
    // chunked, where no length is declared and the cap is met while reading.
    const auto head = [](quint16 port, const QByteArray &framing) {
        // framing must end its own header line; the extra line break after it is the blank line
        // that ends the head.
        return "POST /match_end HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nContent-Type: application/json\r\nX-Quorvalis-Webhook-Token: " + kToken + "\r\n" + framing + "\r\n";
    };
    const QByteArray piece(16 * 1024, ' ');
    const qint64 total = 4 * 1024 * 1024;
    const QByteArray declared = "Content-Length: " + QByteArray::number(total) + "\r\n";
    // 4000 is the chunk size in hexadecimal, 16384 bytes, and has to change together with the size
    // of piece.
    const QByteArray chunk = "4000\r\n" + piece + "\r\n";
    const qint64 oursDeclared
        = trickleGrowthKiB(quint16(ours->port()), head(quint16(ours->port()), declared), piece, total);
    // Each chunk is 16392 bytes with its framing, so the 128 KiB limit is passed after 8 rounds,
    // which carry 128 KiB of body. No closing zero chunk is sent, so the body never ends by
    // itself.
    const qint64 oursChunked = trickleGrowthKiB(
        quint16(ours->port()), head(quint16(ours->port()), "Transfer-Encoding: chunked\r\n"), chunk, 128 * 1024);
    const qint64 bareDeclared = trickleGrowthKiB(barePort, head(barePort, declared), piece, total);
    std::printf("resident memory growth while %d connections trickle an oversize body:\n", kTricklers);
    std::printf("  webhook server, 4 MiB declared     : %6lld KiB\n", qlonglong(oursDeclared));
    std::printf("  webhook server, chunked past 64 KiB: %6lld KiB\n", qlonglong(oursChunked));
    std::printf("  bare HttpServer, 4 MiB declared    : %6lld KiB\n", qlonglong(bareDeclared));
    std::printf("  resident now: %lld KiB\n", qlonglong(residentKiB()));
    // The goals are only printed: a slow or failing run still exits with 0.
    return 0;
}
