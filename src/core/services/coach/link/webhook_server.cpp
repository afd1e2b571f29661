/*
 * Answers webhook requests over loopback HTTP/1.1, one request per connection. Each accepted
 * socket gets a Connection, which feeds its bytes to the strict reader, has the guard judge the
 * head, then the body, and hands a complete body to handleBody and route. route calls the match
 * start handler directly and sends the two end events through the gate; the reply then travels
 * back to the socket. All connections share the server's open count and its list of those still
 * awaiting a head, which together enforce the connection limit.
 */
#include "core/services/coach/link/webhook_server.h"

#include "core/network/http_reason_phrase.h"
#include "core/network/strict_http_request_reader.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/utils/detached_task.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <exception>
#include <stdexcept>
#include <typeinfo>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace quorvalis {

namespace {

// Bounds one read, not the request: onReadyRead loops until the socket is empty, and the reader
// applies the size limits.
constexpr qsizetype kReadChunk = 64 * 1024;

// The reader's refusals of a malformed request, in the server's own words.
WebhookReply framingReply(const StrictHttpRequestReader::Failure &failure)
{
    if (failure.status == 413)
        return WebhookReply::text(413, QStringLiteral("Request body too large"));
    return WebhookReply::text(failure.status, QString::fromLatin1(httpReasonPhrase(failure.status)));
}

WebhookReply jsonReply(const Json &body)
{
    return WebhookReply::json(200, toCompactJson(body));
}

// Closes only the sending direction. QTcpSocket has no call for that, so it goes through the
// native descriptor; the receiving side stays open for draining.
void shutdownWrite(QTcpSocket *socket)
{
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(socket->socketDescriptor()), SD_SEND);
#else
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
#endif
}

} // namespace

// The sources are taken by value so that they live in the coroutine's frame across the await. The
// clock is only referenced and must outlive the task.
QCoro::Task<LiveMatchEvidence> gatherLiveMatchEvidence(LiveMatchEvidenceSources sources, Clock &clock)
{
    LiveMatchEvidence evidence;
    // Tells "the check said no" from "the check gave no answer". A check that returns false sets
    // this to true, and the monitor's last answer is then not asked for.
    bool known = false;
    if (sources.isDotaRunning) {
        try {
            QCoro::Task<bool> check = sources.isDotaRunning();
            evidence.dotaRunning = co_await check;
            known = true;
        } catch (...) { }
    }
    if (!known && sources.lastKnownRunning)
        evidence.dotaRunning = sources.lastKnownRunning();
    if (sources.readHeartbeat) {
        try {
            evidence.heartbeat = sources.readHeartbeat();
        } catch (...) {
            evidence.heartbeat.reset();
        }
    }
    // Stamped after both sources have answered, since the game check may suspend for a while and
    // the evidence should not look older than it is.
    evidence.observedAt = clock.now();
    co_return evidence;
}

// Reads one request, answers it and closes. Owned by its socket.
class WebhookServer::Connection : public QObject
{
public:
    // The socket is the parent, so deleting the socket deletes this object too. Construction takes
    // a place in the open count and goes to the end of the awaiting list, which keeps that list in
    // order of arrival.
    Connection(WebhookServer *server, QTcpSocket *socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
        , m_reader(HttpReaderLimits { 4096, 16 * 1024, 64, server->m_guard.maxBodyBytes() })
    {
        ++m_server->m_open;
        m_server->m_awaitingHead.append(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        // Deletion is deferred because abort and disconnectFromHost can emit disconnected while a
        // method of this object is still running.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_timer = server->m_clock.createTimer();
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &ClockTimer::timeout, this, &Connection::onTimeout);
        // One timer serves three waits in turn: for the head, for the body and for the linger.
        // onTimeout tells them apart by the stage.
        m_timer->start(server->m_settings.headTimeout);
    }

    // Also covers a peer that leaves by itself: the pointer must come off the awaiting list, and
    // the place in the count is given back if cut has not done so already.
    ~Connection() override
    {
        setStage(Stage::done);
        release();
    }

    // Makes room for a newer connection: the peer has had its chance.
    void evict()
    {
        // Leaving the head stage takes this connection off the awaiting list, and cut lowers the
        // open count, so both are up to date when onNewConnection tests for room again.
        setStage(Stage::done);
        m_timer->stop();
        cut();
    }

private:
    // Stages only move forward. A refusal jumps from head or body straight to done, which means
    // answered or given up; the socket may still be open and draining.
    enum class Stage { head, body, handling, done };

    // Every stage change goes through here, so that a connection is on the server's awaiting list
    // exactly as long as it is in the head stage.
    void setStage(Stage stage)
    {
        if (m_stage == Stage::head && stage != Stage::head && m_server)
            m_server->m_awaitingHead.removeOne(this);
        m_stage = stage;
    }

    // A connection stops counting once it is closed, not when its socket
    // object goes later.
    void release()
    {
        if (m_counted && m_server)
            --m_server->m_open;
        // Makes a second call harmless: cut releases first and the destructor calls again later,
        // which would otherwise subtract the same connection twice.
        m_counted = false;
    }

    void cut()
    {
        release();
        m_socket->abort();
    }

    void onReadyRead()
    {
        while (m_socket->bytesAvailable() > 0) {
            // Bytes are taken out in every stage, even where they are then dropped. Left in the
            // socket, they would keep the loop condition true for ever.
            const QByteArray bytes = m_socket->read(kReadChunk);
            // A failed read also gives an empty array, and going on would spin on the same bytes.
            if (bytes.isEmpty())
                return;
            if (m_stage == Stage::handling || m_stage == Stage::done)
                continue; // bytes after the one request are not read
            m_reader.feed(bytes);
            advance();
        }
    }

    // Runs after each chunk. The steps are separate tests rather than alternatives because one
    // chunk can carry both the head and the whole body.
    void advance()
    {
        using State = StrictHttpRequestReader::State;
        if (m_reader.state() == State::failed)
            return refuse(framingReply(m_reader.failure()));
        if (m_stage == Stage::head && m_reader.state() == State::headComplete)
            checkHead();
        if (m_stage == Stage::body) {
            // beginBody may have changed the reader's state since the test at the top, so failure
            // is looked for again.
            if (m_reader.state() == State::failed)
                return refuse(framingReply(m_reader.failure()));
            if (m_reader.state() == State::complete)
                handle();
        }
    }

    // The order matters: the origin is judged before the method, so even the health check is
    // answered only to a caller that passes checkOrigin. The POST checks come last, and the body
    // is begun only after them.
    void checkHead()
    {
        const HttpRequestHead &head = m_reader.head();
        WebhookRequestGuard &guard = m_server->m_guard;
        // Without a host in the request, the socket's own local address stands in, which is the
        // loopback address that start binds.
        const QString requestHost
            = head.targetHost.isEmpty() ? m_socket->localAddress().toString() : QString::fromUtf8(head.targetHost);
        if (auto refusal = guard.checkOrigin(head, requestHost))
            return refuse(*refusal);
        // Status 200, yet sent through refuse, because a GET may carry a body that nobody has read
        // and so needs the lingering close.
        if (head.method == "GET")
            return refuse(m_server->healthReply());
        if (head.method != "POST")
            return refuse(WebhookReply::text(
                405, QStringLiteral("Method not allowed. Use POST for webhooks, GET for health check.")));
        if (auto refusal = guard.checkPost(head))
            return refuse(*refusal);
        setStage(Stage::body);
        // The body gets an allowance of its own from this point, not what the head left over.
        m_timer->start(guard.bodyTimeout());
        m_reader.beginBody();
    }

    // The handling stage has no branch here because handle stops the timer: a slow handler is not
    // cut off by this connection.
    void onTimeout()
    {
        if (m_stage == Stage::head) {
            // Nothing worth answering arrived: a half-open or idle peer.
            setStage(Stage::done);
            cut();
            return;
        }
        if (m_stage == Stage::body) {
            m_server->m_log(
                QStringLiteral("[Webhook] %1: body not received in time").arg(QString::fromUtf8(m_reader.head().path)));
            refuse(WebhookReply::text(408, QStringLiteral("Request body timeout")));
            return;
        }
        if (m_stage == Stage::done)
            cut(); // the linger is over
    }

    void handle()
    {
        setStage(Stage::handling);
        m_timer->stop();
        QPointer<Connection> self(this);
        QPointer<WebhookServer> server(m_server);
        const QByteArray path = m_reader.head().path;
        // Path and body are copied out because the peer may disconnect, and the reader go with
        // this object, before the handling ends.
        const QByteArray body = m_reader.body();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine's frame, while captures would sit in the closure, which is gone once
        // handle returns.
        auto run = [](QPointer<Connection> self, QPointer<WebhookServer> server, QByteArray path,
                       QByteArray body) -> QCoro::Task<> {
            if (!server)
                co_return;
            QCoro::Task<WebhookReply> handling = server->handleBody(path, body);
            const WebhookReply reply = co_await handling;
            // If the peer has left meanwhile, only the reply is dropped; what the handlers did
            // stands. No linger is needed, as the body was read in full.
            if (self)
                self->answer(reply, false);
        };
        runDetached(run(self, server, path, body), QStringLiteral("webhook request"));
    }

    void refuse(const WebhookReply &reply)
    {
        // A request refused before its body was read may still be sending.
        answer(reply, true);
    }

    void answer(const WebhookReply &reply, bool linger)
    {
        // Lets at most one answer out: a connection already answered, evicted or timed out is in
        // the done stage.
        if (m_stage == Stage::done)
            return;
        setStage(Stage::done);
        m_timer->stop();
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head
            = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + httpReasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        // The length is that of the body alone: for {"status":"ok"} it is 15.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        m_socket->write(head + reply.body);
        if (!linger) {
            // Qt still sends what is buffered before it closes. If disconnected is emitted at
            // once, this object survives until the event loop runs, so the timer can still be
            // started.
            m_socket->disconnectFromHost();
            // A peer that never reads the answer is cut off all the same.
            m_timer->start(m_server->m_settings.linger);
            return;
        }
        // Closing with unread bytes would reset the connection and could
        // lose the answer: close our side, drain theirs, cut it after a
        // moment.
        m_socket->flush();
        // Must follow the flush: bytes still in Qt's own buffer could not be sent once the sending
        // side is shut.
        shutdownWrite(m_socket);
        m_timer->start(m_server->m_settings.linger);
    }

    // Null by the time the server's destructor deletes its child sockets, so the connections dying
    // with it leave its list and count alone.
    QPointer<WebhookServer> m_server;
    // The parent of this object. The destructor must not use it, because the socket is by then
    // being destroyed itself.
    QTcpSocket *m_socket;
    StrictHttpRequestReader m_reader;
    std::unique_ptr<ClockTimer> m_timer;
    Stage m_stage = Stage::head;
    bool m_counted = true;
};

// The guard and the clock are held by reference and must outlive the server. The gate's callbacks
// look into m_handlers when an event comes, so handlers may be set, replaced or cleared after
// construction.
WebhookServer::WebhookServer(WebhookRequestGuard &guard, LiveMatchWebhookGate::EvidenceProvider evidence, Line debug,
    Line log, Clock &clock, Settings settings, QObject *parent)
    : QObject(parent)
    , m_guard(guard)
    , m_debug(std::move(debug))
    , m_log(std::move(log))
    , m_clock(clock)
    , m_settings(settings)
    , m_server(new QTcpServer(this))
{
    auto dispatchMatchEnd = [this](Json payload) -> QCoro::Task<std::optional<MatchEndDisposition>> {
        if (!m_handlers.matchEnded)
            co_return MatchEndDisposition::noHandler;
        QCoro::Task<MatchEndDisposition> handled = m_handlers.matchEnded(std::move(payload));
        co_return co_await handled;
    };
    auto dispatchSessionEnd = [this](Json payload) {
        if (m_handlers.sessionEnded)
            m_handlers.sessionEnded(std::move(payload));
    };
    m_gate = std::make_unique<LiveMatchWebhookGate>(
        std::move(dispatchMatchEnd), std::move(dispatchSessionEnd), std::move(evidence),
        [this](const QString &line) { m_log(QStringLiteral("[Webhook] ") + line); }, clock);
    connect(m_server, &QTcpServer::newConnection, this, &WebhookServer::onNewConnection);
}

WebhookServer::~WebhookServer() = default;

void WebhookServer::start()
{
    if (m_server->isListening()) {
        m_debug(QStringLiteral("Webhook server already running"));
        return;
    }
    QString lastError;
    // Ports are tried upwards and the end is exclusive: a first port of 5000 with 20 ports gives
    // 5000 to 5019, hence the minus one in the error text.
    for (int port = m_settings.firstPort; port < m_settings.firstPort + m_settings.portCount; ++port) {
        if (!m_server->listen(QHostAddress::LocalHost, quint16(port))) {
            lastError = m_server->errorString();
            continue;
        }
        // Published only after listen has succeeded, so that a port that was merely tried is never
        // stored.
        CoachPorts::current().webhook = port;
        m_debug(QStringLiteral("Webhook server listening on port %1").arg(port));
        if (port != m_settings.firstPort)
            m_log(QStringLiteral("⚠ Port %1 was busy — webhook server bound to fallback port %2 (another app is "
                                 "holding %1).")
                      .arg(m_settings.firstPort)
                      .arg(port));
        return;
    }
    m_debug(QStringLiteral("Failed to start webhook server on any port: ") + lastError);
    throw std::runtime_error(QStringLiteral("Could not bind the Quorvalis webhook server on ports %1–%2. Another "
                                            "application is holding all of them. Last error: %3")
                                 .arg(m_settings.firstPort)
                                 .arg(m_settings.firstPort + m_settings.portCount - 1)
                                 .arg(lastError)
                                 .toStdString());
}

bool WebhookServer::isListening() const
{
    return m_server->isListening();
}

int WebhookServer::port() const
{
    return m_server->isListening() ? int(m_server->serverPort()) : 0;
}

QHostAddress WebhookServer::address() const
{
    return m_server->serverAddress();
}

// Takes every pending socket, because several connections may be waiting by the time the signal is
// handled.
void WebhookServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Connections that never finish their head would otherwise hold
        // every place until they time out, and any local program could keep
        // the coach's webhooks out that way.
        if (m_open >= m_settings.maxConnections && !m_awaitingHead.isEmpty())
            m_awaitingHead.first()->evict();
        // Still full only if no connection was awaiting its head. With a limit of 128 and 128
        // open, evicting one leaves 127, and the new connection makes it 128 again.
        if (m_open >= m_settings.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Not a leak: the socket owns the object, and the constructor enters it in the server's
        // count and list.
        new Connection(this, socket);
    }
}

WebhookReply WebhookServer::healthReply() const
{
    return jsonReply(
        Json { { "status", "ok" }, { "message", "Quorvalis webhook server is running" }, { "port", port() } });
}

// Turns whatever goes wrong into a reply: an empty or unparsable body gives 400, an exception
// gives 500. The peer sees only "Internal error"; the cause goes to the debug console.
QCoro::Task<WebhookReply> WebhookServer::handleBody(QByteArray path, QByteArray body)
{
    const QString pathText = QString::fromUtf8(path);
    QString failure;
    try {
        const std::optional<QString> text = WebhookRequestGuard::decodeBody(body);
        // Caught below, so a body that cannot be decoded is answered with 500 and this word
        // appears in the debug line.
        if (!text)
            throw std::invalid_argument("FormatException");
        if (text->isEmpty())
            co_return WebhookReply::text(400, QStringLiteral("Empty request body"));
        std::optional<Json> payload = parseJson(body);
        if (!payload)
            co_return WebhookReply::text(400, QStringLiteral("Body is not valid JSON"));
        QCoro::Task<WebhookReply> routed = route(path, std::move(*payload));
        // Awaited inside the try block, so that exceptions from the gate and the handlers are
        // caught here too.
        co_return co_await routed;
    } catch (const std::invalid_argument &error) {
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        // Only the type's name is logged, not the message. The invalid_argument clause has to
        // stand before this one, which would otherwise catch it as well.
        failure = QString::fromUtf8(typeid(error).name());
    } catch (...) {
        failure = QStringLiteral("unknown");
    }
    m_debug(QStringLiteral("Error handling webhook %1: %2").arg(pathText, failure));
    co_return WebhookReply::text(500, QStringLiteral("Internal error"));
}

// Paths are compared exactly, and an event that is ignored still gets status 200 with the reason
// in the JSON; only an unknown path gives 404.
QCoro::Task<WebhookReply> WebhookServer::route(QByteArray path, Json payload)
{
    QPointer<WebhookServer> self(this);
    if (path == "/match_started") {
        const QString id = webhookMatchId(payload);
        if (id.isEmpty())
            co_return jsonReply(Json { { "status", "ignored" }, { "reason", "missing match_id" } });
        if (m_handlers.matchStarted)
            m_handlers.matchStarted(id);
        co_return jsonReply(Json { { "status", "ok" } });
    }
    if (path == "/match_end") {
        // The gate is given an object in every case: a body such as [1,2] counts as {}.
        if (!payload.is_object())
            payload = Json::object();
        QCoro::Task<GatedMatchEndResult> gated = m_gate->onMatchEnd(std::move(payload));
        const GatedMatchEndResult result = co_await gated;
        if (result.outcome == GatedMatchEnd::dispatched && result.result) {
            // Only a recorded match reports "ok". With no handler set, for example, the gate can
            // dispatch and the status is still "ignored", with the disposition saying why.
            const bool recorded = *result.result == MatchEndDisposition::recorded;
            co_return jsonReply(Json { { "status", recorded ? "ok" : "ignored" },
                { "disposition", toStdString(matchEndDispositionName(*result.result)) } });
        }
        co_return jsonReply(
            Json { { "status", "ignored" }, { "disposition", toStdString(gatedMatchEndName(result.outcome)) } });
    }
    if (path == "/session_end") {
        m_debug(QStringLiteral("Session ended (Dota 2 closed)"));
        if (!payload.is_object())
            payload = Json::object();
        QCoro::Task<GatedSessionEnd> gated = m_gate->onSessionEnd(std::move(payload));
        const GatedSessionEnd outcome = co_await gated;
        if (outcome != GatedSessionEnd::dispatched)
            co_return jsonReply(
                Json { { "status", "ignored" }, { "disposition", toStdString(gatedSessionEndName(outcome)) } });
        co_return jsonReply(Json { { "status", "ok" } });
    }
    co_return WebhookReply::text(
        404, QStringLiteral("Not found. Valid paths: /match_started, /match_end, /session_end"));
}

} // namespace quorvalis
