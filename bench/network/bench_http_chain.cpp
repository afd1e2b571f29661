// Requests per second through the full backend interceptor chain against a
// loopback server, beside the same requests through a bare
// QNetworkAccessManager, with 1 and 6 requests in flight; then one 20 MB
// reply through the chain: the longest time the UI thread's event loop
// stood still during the call, and the decode against QJsonDocument's.

#include "core/network/backend_http_client.h"
#include "support/json_documents.h"
#include "support/loopback_server_thread.h"
#include "support/ui_thread_gap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvalis;

namespace {

// Both clients send the same number of small GETs to one server and are compared by rate; each
// keeps a fixed number in flight by starting a request when one of its own finishes. bare does
// this with a callback that calls itself again, chain with several coroutines that each work
// through a share. The large reply is then fetched through the chain and the same bytes are
// decoded directly by three readers. All client code runs on the main thread, where waitUntil
// turns the event loop, so what blocks that thread shows up in the figures.
constexpr int kRequests = 3000;
constexpr qsizetype kLargeReplyBytes = 20 * 1024 * 1024;
constexpr int kLargeRuns = 5;

// Takes the flag by reference, as it changes while this loops. Each pass sleeps until an event
// arrives, so the flag has to be set by work run from this thread's event loop; a change without
// an event would not wake it. There is no time limit.
void waitUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The lambdas capture locals by reference. That holds because the function returns only after all
// kRequests replies have finished, so no callback is left to run later. Replies are counted
// whether or not they succeeded.
double bare(QNetworkAccessManager &manager, const QString &url, int inFlight)
{
    int started = 0;
    int finished = 0;
    bool done = false;
    QElapsedTimer timer;
    std::function<void()> next = [&] {
        // With six in flight, the last finishes find nothing left to start and return here, while
        // the finished count still runs up to the total.
        if (started == kRequests)
            return;
        ++started;
        QNetworkRequest request { QUrl(url) };
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->readAll();
            // The reply is still emitting its signal, so it must not be deleted directly here.
            reply->deleteLater();
            if (++finished == kRequests)
                done = true;
            next();
        });
    };
    timer.start();
    for (int i = 0; i < inFlight; ++i)
        next();
    waitUntil(done);
    // Nanoseconds to seconds: 3000 requests in 1.5 s give 2000 per second.
    return kRequests / (double(timer.nsecsElapsed()) / 1e9);
}

// Sends its requests one after another, so one worker stands for one request in flight. The
// counter and the flag are shared by the workers without a lock, as they all resume on the same
// thread. They belong to the caller, which has to stay until the flag is set.
QCoro::Task<> chainWorker(BackendHttpClient &client, int count, int &finished, bool &done)
{
    for (int i = 0; i < count; ++i) {
        auto call = client.get(QStringLiteral("/bench"));
        co_await std::move(call);
        if (++finished == kRequests)
            done = true;
    }
}

double chain(BackendHttpClient &client, int inFlight)
{
    int finished = 0;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    // The first workers take the remainder, so the shares add up to exactly kRequests; otherwise
    // the flag would never be set. Six workers get 500 each; seven would get 429 four times and
    // 428 three times. The returned task is dropped, but a QCoro coroutine starts at once and runs
    // on without it.
    for (int i = 0; i < inFlight; ++i)
        chainWorker(client, kRequests / inFlight + (i < kRequests % inFlight ? 1 : 0), finished, done);
    waitUntil(done);
    return kRequests / (double(timer.nsecsElapsed()) / 1e9);
}

// Needs at least one value, since an empty vector has no element to index. Of five runs it gives
// the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<typename Work>
double millisecondsOf(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct LargeCall
{
    double longestGapMs = 0;
    double callMs = 0;
    double dropMs = 0;
};

// The response is stored before the flag is set, so the caller finds it in place when its wait
// ends. Both references have to stay valid until then.
QCoro::Task<> fetchInto(BackendHttpClient &client, std::optional<HttpResponse> &response, bool &done)
{
    auto call = client.get(QStringLiteral("/large"));
    response = co_await std::move(call);
    done = true;
}

// One 20 MB call, and how long the UI thread stood still during it.
LargeCall largeCall(BackendHttpClient &client)
{
    LargeCall result;
    test::UiThreadGapProbe gaps;
    std::optional<HttpResponse> response;
    bool done = false;
    QElapsedTimer call;
    call.start();
    // The probe starts before the request and stops after the reply is decoded, so a stall at
    // either end of the call is included.
    gaps.start();
    fetchInto(client, response, done);
    waitUntil(done);
    result.longestGapMs = gaps.stop();
    result.callMs = double(call.nsecsElapsed()) / 1e6;
    // A failed decode is only reported; the figures of that run are still returned and enter the
    // medians.
    if (!response || !response->json || !response->json->contains("matches"))
        std::printf("the 20 MB reply did not decode\n");
    // What a caller pays on its own thread when it lets the document go.
    result.dropMs = millisecondsOf([&] { response.reset(); });
    return result;
}

void largeReplyRow(BackendHttpClient &client, const QByteArray &body)
{
    largeCall(client); // warm
    std::vector<double> gaps, calls, drops, qt, transport, nlohmann;
    for (int run = 0; run < kLargeRuns; ++run) {
        const LargeCall call = largeCall(client);
        gaps.push_back(call.longestGapMs);
        calls.push_back(call.callMs);
        drops.push_back(call.dropMs);
        // Each document is let go outside the timed part.
        QJsonDocument qtDocument;
        std::optional<Json> document;
        qt.push_back(millisecondsOf([&] { qtDocument = QJsonDocument::fromJson(body); }));
        transport.push_back(millisecondsOf([&] { document = parseLargeJson(body); }));
        // Without this the assignment below would destroy the first decoded tree inside the timed
        // part and charge it to the other reader.
        document.reset();
        nlohmann.push_back(millisecondsOf([&] { document = parseJson(body); }));
    }
    // The yardstick for both ratios: a reader that takes 50 ms where Qt takes 100 ms prints 0.50x.
    const double qtMs = median(qt);
    std::printf("\n%.1f MB JSON reply through the chain, median of %d runs\n", body.size() / 1048576.0, kLargeRuns);
    std::printf("%-46s %9.1f ms  (goal under 16 ms)\n", "longest UI-thread gap during the call", median(gaps));
    std::printf("%-46s %9.1f ms\n", "call, request to decoded reply", median(calls));
    std::printf("%-46s %9.1f ms\n", "decode, QJsonDocument::fromJson", qtMs);
    std::printf("%-46s %9.1f ms  %.2fx  (goal at most 1x)\n", "decode, the transport's reader (parseLargeJson)",
        median(transport), median(transport) / qtMs);
    std::printf(
        "%-46s %9.1f ms  %.2fx\n", "decode, nlohmann's reader (parseJson)", median(nlohmann), median(nlohmann) / qtMs);
    std::printf("%-46s %9.1f ms\n", "caller dropping the decoded reply", median(drops));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the server, whose setup function captures it by reference.
    const QByteArray largeBody = test::statsLikeReply(kLargeReplyBytes);
    // The server runs on its own thread so that its work is not counted
    // against either client.
    test::LoopbackServerThread server([&largeBody](test::LoopbackHttpServer &routes) {
        // No route is set for /bench, so the fallback answers it with a tiny body; the rate then
        // reflects the cost per request rather than decoding.
        routes.setFallback(test::ScriptedResponse::json(200, "{\"ok\":true,\"items\":[1,2,3]}"));
        routes.setRoute("GET", QStringLiteral("/large"), test::ScriptedResponse::json(200, largeBody));
    });
    const QString url = server.baseUrl().toString() + QStringLiteral("/bench");

    BackendHttpEnvironment environment;
    // Does nothing, so that keeping operation records adds no work to the chain's figures.
    environment.recordOperation = [](const QString &, double, bool) {};
    BackendHttpClient client(server.baseUrl().toString(), environment);
    QNetworkAccessManager manager;

    // Warm both paths (connections, first-use statics).
    bare(manager, url, 6);
    chain(client, 6);

    std::printf("HTTP chain vs bare QNetworkAccessManager, %d GETs per run, loopback\n", kRequests);
    std::printf("%-10s %16s %16s %8s\n", "in flight", "chain req/s", "bare req/s", "ratio");
    for (int inFlight : { 1, 6 }) {
        // The clients take turns, so they do not compete for the server. A ratio below 1 means
        // that the chain is slower.
        const double bareRate = bare(manager, url, inFlight);
        const double chainRate = chain(client, inFlight);
        std::printf("%-10d %16.0f %16.0f %8.2f\n", inFlight, chainRate, bareRate, chainRate / bareRate);
    }
    largeReplyRow(client, largeBody);
    return 0;
}
