/*
 * Serves one request per loopback connection and then closes it. Each accepted socket gets a
 * Connection as its child, which feeds received bytes to the strict reader until the request is
 * complete or refused; takeRequest then calls the handler, fail builds an error, and both pass
 * their reply to answer. The Connection raises the server's m_open when built and lowers it when
 * destroyed, and onNewConnection checks that count against the limit. When the socket disconnects,
 * onGone runs the reply's afterSent callback and schedules the socket's deletion, which takes the
 * Connection with it.
 */
#include "strict_http_server.h"

#include "core/network/strict_http_request_reader.h"
#include "support/http_reason_phrase.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace fakecoach {

namespace {

using quorvalis::test::httpReasonPhrase;

} // namespace

// The first match in list order wins when a name is repeated. An absent header and one with an
// empty value both give an empty result, so hasHeader is the way to tell them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpReply HttpReply::json(int status, const QByteArray &body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Reads exactly one request, answers it, and closes.
class StrictHttpServer::Connection : public QObject
{
public:
    Connection(StrictHttpServer *server, QTcpSocket *socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
        , m_reader(quorvalis::HttpReaderLimits { server->m_limits.maxRequestLine, server->m_limits.maxHeaderBytes,
              server->m_limits.maxHeaders, server->m_limits.maxBody, false })
    {
        ++m_server->m_open;
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::onGone);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            if (!m_answered)
                fail(408, "request not received in time");
        });
        // The clock starts at accept, not at the first byte, so a client that connects and sends
        // nothing gets the 408 too.
        m_deadline.start(m_server->m_limits.requestTimeoutMs);
    }

    ~Connection() override
    {
        // Sockets are children of the QTcpServer, which is a child of the server, so this can run
        // while the server itself is being destroyed. The QPointer is already null by then and the
        // count is left alone.
        if (m_server)
            --m_server->m_open;
    }

private:
    enum class Stage { reading, done };

    void onReadyRead()
    {
        if (m_stage == Stage::done) {
            m_socket->readAll(); // whatever follows the one request is not read
            return;
        }
        using State = quorvalis::StrictHttpRequestReader::State;
        m_reader.feed(m_socket->readAll());
        // The state is read again after beginBody, so a failure or completion reached there is
        // handled in this call instead of waiting for a readyRead that may not come.
        if (m_reader.state() == State::headComplete)
            m_reader.beginBody();
        if (m_reader.state() == State::failed)
            return fail(m_reader.failure().status, m_reader.failure().reason);
        if (m_reader.state() == State::complete)
            takeRequest();
    }

    void takeRequest()
    {
        const quorvalis::HttpRequestHead &head = m_reader.head();
        m_request.method = head.method;
        m_request.path = head.path;
        // For the target "/state?a=1" the mark is at index 6 and the query is "a=1"; without a
        // mark indexOf gives -1 and the query stays null.
        const qsizetype question = head.target.indexOf('?');
        m_request.query = question < 0 ? QByteArray() : head.target.mid(question + 1);
        m_request.headers = head.headers;
        m_request.body = m_reader.body();
        // Set before the handler runs, so that later bytes are only drained and cannot lead to a
        // second request.
        m_stage = Stage::done;
        // Without stopping the deadline, the held request would be answered with a 408. The
        // connection counts in m_open until its socket goes.
        if (m_server->m_silent) {
            m_deadline.stop();
            return; // read and held, never answered
        }
        answer(m_server->m_handler(m_request));
    }

    void fail(int status, const QByteArray &why)
    {
        m_stage = Stage::done;
        m_lingering = true;
        HttpReply reply = HttpReply::json(status, R"({"detail": ")" + why + "\"}");
        answer(reply);
    }

    void answer(HttpReply reply)
    {
        // A reply may be delayed beyond the request limit; a deadline still running would send a
        // 408 ahead of it.
        m_deadline.stop();
        if (reply.hang)
            return;
        // Kept in the member because onGone runs it at the disconnect, which also covers a peer
        // that leaves before a delayed reply is due. A hanging reply returned above, so its
        // callback is not kept.
        m_afterSent = std::move(reply.afterSent);
        auto send = [this, reply] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return;
            m_answered = true;
            if (reply.drop) {
                // The disconnect caused by abort also reaches onGone, so afterSent runs for a
                // dropped reply as well.
                m_socket->abort();
                return;
            }
            QByteArray head
                = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + httpReasonPhrase(reply.status) + "\r\n";
            if (!reply.contentType.isEmpty())
                head += "Content-Type: " + reply.contentType + "\r\n";
            for (const auto &[name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            m_socket->write(head + reply.body);
            if (m_lingering) {
                // The peer may still be sending what was refused; closing
                // now would reset the connection and lose the reply. Close
                // our side, drain theirs, and give up after a moment.
                m_socket->flush();
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
                // The socket is the timer's context, so if the peer closes first and the socket is
                // deleted, the abort is cancelled with it. Until then onReadyRead discards what
                // still arrives.
                QTimer::singleShot(2000, m_socket, [socket = m_socket] { socket->abort(); });
                return;
            }
            // Unlike abort, this lets the bytes already written go out before the socket closes.
            m_socket->disconnectFromHost();
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    }

    void onGone()
    {
        if (m_afterSent) {
            auto after = std::move(m_afterSent);
            m_afterSent = nullptr;
            after();
        }
        // Deferred because the disconnect can be raised from inside send, while this Connection, a
        // child of the socket, is still on the call stack.
        m_socket->deleteLater();
    }

    QPointer<StrictHttpServer> m_server;
    QTcpSocket *m_socket;
    QTimer m_deadline;
    quorvalis::StrictHttpRequestReader m_reader;
    HttpRequest m_request;
    Stage m_stage = Stage::reading;
    bool m_answered = false;
    bool m_lingering = false;
    std::function<void()> m_afterSent;
};

StrictHttpServer::StrictHttpServer(Handler handler, HttpLimits limits, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &StrictHttpServer::onNewConnection);
}

bool StrictHttpServer::listen(quint16 port)
{
    // Port 0 lets the system pick a free port, which port() then gives.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 StrictHttpServer::port() const
{
    return m_server->serverPort();
}

void StrictHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // With the default limit of 32, a connection arriving while 32 are open is aborted without
        // any HTTP reply.
        if (m_open >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(this, socket);
    }
}

} // namespace fakecoach
