#pragma once

// A LoopbackHttpServer on a thread of its own, so that serving a large body
// costs the thread under test nothing: what that thread's event loop shows
// is the client's work alone.

#include "support/loopback_http_server.h"

#include <QSemaphore>
#include <QThread>
#include <QUrl>

#include <functional>
#include <utility>

namespace quorvalis::test {

class LoopbackServerThread final : public QThread
{
public:
    // `routes` runs on the server's thread, before it listens.
    explicit LoopbackServerThread(std::function<void(LoopbackHttpServer &)> routes) : m_routes(std::move(routes))
    {
        start();
        m_ready.acquire();
    }
    ~LoopbackServerThread() override
    {
        quit();
        wait();
    }

    QUrl baseUrl() const { return m_baseUrl; }

protected:
    void run() override
    {
        LoopbackHttpServer server;
        m_routes(server);
        server.listen();
        m_baseUrl = server.baseUrl();
        m_ready.release();
        exec();
    }

private:
    std::function<void(LoopbackHttpServer &)> m_routes;
    QUrl m_baseUrl;
    QSemaphore m_ready;
};

} // namespace quorvalis::test
