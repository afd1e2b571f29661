#pragma once

// The loopback server on which the coach reports match start, match end and
// session end. Our own strict HTTP/1.1 reader on QTcpServer, so that a
// request is refused on its head (host, origin, method, type, token,
// declared size) before any of its body is read, and a body is cut off at
// 64 KiB or after 5 s. One request per connection.

#include "core/services/coach/link/live_match_gate.h"
#include "core/services/coach/link/webhook_request_guard.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace quorvalis {

// What the live-coaching controller is given; unset members are "no handler".
struct WebhookHandlers
{
    std::function<void(const QString &matchId)> matchStarted;
    std::function<QCoro::Task<MatchEndDisposition>(Json payload)> matchEnded;
    std::function<void(Json payload)> sessionEnded;
};

// Where the gate's live-match evidence comes from.
struct LiveMatchEvidenceSources
{
    std::function<QCoro::Task<bool>()> isDotaRunning;
    std::function<bool()> lastKnownRunning;
    // The coach's current heartbeat; none when it cannot be read.
    std::function<std::optional<LiveMatchHeartbeat>()> readHeartbeat;
};

// Never fails: a failing game check gives the monitor's last answer, an
// unreadable heartbeat none.
QCoro::Task<LiveMatchEvidence> gatherLiveMatchEvidence(LiveMatchEvidenceSources sources, Clock &clock);

struct WebhookServerSettings
{
    int firstPort = CoachPorts::defaults().webhook;
    int portCount = 20;
    // A connection whose request head has not arrived by then is closed
    // without an answer.
    std::chrono::milliseconds headTimeout { 10'000 };
    // At this many open connections, a new one closes the oldest that has
    // not sent its whole request head yet; when every open one has, the new
    // one is closed as it arrives.
    int maxConnections = 128;
    // After refusing a request whose body is still coming, how long the
    // peer's bytes are drained before the connection is cut.
    std::chrono::milliseconds linger { 2'000 };
};

class WebhookServer : public QObject
{
    Q_OBJECT

public:
    using Line = std::function<void(const QString &)>;

    using Settings = WebhookServerSettings;

    // `debug` is the debug console, `log` the supervisor log.
    WebhookServer(WebhookRequestGuard &guard, LiveMatchWebhookGate::EvidenceProvider evidence, Line debug, Line log,
        Clock &clock = Clock::system(), Settings settings = {}, QObject *parent = nullptr);
    ~WebhookServer() override;

    // Binds 127.0.0.1 on the first free port of the range and stores it in
    // CoachPorts; a no-op once listening. Throws std::runtime_error when
    // every port of the range is taken.
    void start();
    bool isListening() const;
    int port() const;
    QHostAddress address() const;

    void setHandlers(WebhookHandlers handlers) { m_handlers = std::move(handlers); }
    void clearHandlers() { m_handlers = {}; }
    LiveMatchWebhookGate &gate() { return *m_gate; }
    WebhookRequestGuard &guard() { return m_guard; }
    // Connections accepted and not closed yet.
    int openConnections() const { return m_open; }

    // The answer to a request whose head passed the guard and whose body has
    // been read in full.
    QCoro::Task<WebhookReply> handleBody(QByteArray path, QByteArray body);

private:
    class Connection;
    friend class Connection;

    void onNewConnection();
    WebhookReply healthReply() const;
    QCoro::Task<WebhookReply> route(QByteArray path, Json payload);

    WebhookRequestGuard &m_guard;
    Line m_debug;
    Line m_log;
    Clock &m_clock;
    Settings m_settings;
    QTcpServer *m_server;
    std::unique_ptr<LiveMatchWebhookGate> m_gate;
    WebhookHandlers m_handlers;
    int m_open = 0;
    // Open connections still reading their request head, oldest first.
    QList<Connection *> m_awaitingHead;
};

} // namespace quorvalis
