// Requests per second through the full backend interceptor chain against a
// loopback server, beside the same requests through a bare
// QNetworkAccessManager, with 1 and 6 requests in flight.

#include "core/network/backend_http_client.h"
#include "support/loopback_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>

#include <cstdio>

using namespace quorvalis;

namespace {

constexpr int kRequests = 3000;

// The server runs on its own thread so that its work is not counted
// against either client.
class ServerThread : public QThread
{
public:
    void run() override
    {
        test::LoopbackHttpServer server;
        server.setFallback(test::ScriptedResponse::json(200, "{\"ok\":true,\"items\":[1,2,3]}"));
        server.listen();
        url = server.url(QStringLiteral("/bench")).toString();
        base = server.baseUrl().toString();
        ready.release();
        exec();
    }
    QString url;
    QString base;
    QSemaphore ready;
};

void waitUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double bare(QNetworkAccessManager &manager, const QString &url, int inFlight)
{
    int started = 0;
    int finished = 0;
    bool done = false;
    QElapsedTimer timer;
    std::function<void()> next = [&] {
        if (started == kRequests)
            return;
        ++started;
        QNetworkRequest request { QUrl(url) };
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->readAll();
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
    return kRequests / (double(timer.nsecsElapsed()) / 1e9);
}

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
    for (int i = 0; i < inFlight; ++i)
        chainWorker(client, kRequests / inFlight + (i < kRequests % inFlight ? 1 : 0), finished, done);
    waitUntil(done);
    return kRequests / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerThread server;
    server.start();
    server.ready.acquire();

    BackendHttpEnvironment environment;
    environment.recordOperation = [](const QString &, double, bool) {};
    BackendHttpClient client(server.base, environment);
    QNetworkAccessManager manager;

    // Warm both paths (connections, first-use statics).
    bare(manager, server.url, 6);
    chain(client, 6);

    std::printf("HTTP chain vs bare QNetworkAccessManager, %d GETs per run, loopback\n", kRequests);
    std::printf("%-10s %16s %16s %8s\n", "in flight", "chain req/s", "bare req/s", "ratio");
    for (int inFlight : { 1, 6 }) {
        const double bareRate = bare(manager, server.url, inFlight);
        const double chainRate = chain(client, inFlight);
        std::printf("%-10d %16.0f %16.0f %8.2f\n", inFlight, chainRate, bareRate, chainRate / bareRate);
    }
    server.quit();
    server.wait();
    return 0;
}
