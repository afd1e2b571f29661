#include "strict_http_server.h"

#include "support/http_reason_phrase.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace fakecoach {

namespace {

using quorvalis::test::httpReasonPhrase;

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool isDigits(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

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
    Connection(StrictHttpServer *server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        ++m_server->m_open;
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::onGone);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            if (!m_answered)
                fail(408, "request not received in time");
        });
        m_deadline.start(m_server->m_limits.requestTimeoutMs);
    }

    ~Connection() override
    {
        if (m_server)
            --m_server->m_open;
    }

private:
    enum class Stage { head, body, done };

    void onReadyRead()
    {
        if (m_stage == Stage::done) {
            m_socket->readAll(); // whatever follows the one request is not read
            return;
        }
        m_buffer += m_socket->readAll();
        if (m_stage == Stage::head)
            parseHead();
        if (m_stage == Stage::body)
            takeBody();
    }

    void parseHead()
    {
        const HttpLimits &limits = m_server->m_limits;
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        const qsizetype scanTo = end < 0 ? m_buffer.size() : end;
        for (qsizetype i = 0; i < scanTo; ++i) {
            if (m_buffer[i] == '\n' && (i == 0 || m_buffer[i - 1] != '\r'))
                return fail(400, "bare line feed");
        }
        if (end < 0) {
            const qsizetype firstLine = m_buffer.indexOf("\r\n");
            if ((firstLine < 0 && m_buffer.size() > limits.maxRequestLine) || firstLine > limits.maxRequestLine)
                return fail(414, "request line too long");
            if (m_buffer.size() > limits.maxHeaderBytes)
                return fail(431, "header block too large");
            return;
        }
        if (end + 4 > limits.maxHeaderBytes)
            return fail(431, "header block too large");
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        QList<QByteArray> clean;
        for (const QByteArray &line : lines) {
            const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
            if (body.contains('\r') || body.contains('\0'))
                return fail(400, "stray control character");
            clean.append(body);
        }
        if (clean.first().size() > limits.maxRequestLine)
            return fail(414, "request line too long");
        const QList<QByteArray> parts = clean.first().split(' ');
        if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/'))
            return fail(400, "malformed request line");
        if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
            return fail(505, "unsupported HTTP version");
        m_request.method = parts[0];
        const qsizetype question = parts[1].indexOf('?');
        m_request.path = question < 0 ? parts[1] : parts[1].left(question);
        m_request.query = question < 0 ? QByteArray() : parts[1].mid(question + 1);
        if (clean.size() - 1 > limits.maxHeaders)
            return fail(431, "too many headers");
        for (qsizetype i = 1; i < clean.size(); ++i) {
            const QByteArray &line = clean[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.left(colon)))
                return fail(400, "malformed header line");
            m_request.headers.append({ line.left(colon), line.mid(colon + 1).trimmed() });
        }
        if (m_request.hasHeader("Transfer-Encoding"))
            return fail(501, "only Content-Length bodies are accepted");
        qint64 length = 0;
        bool seenLength = false;
        for (const auto &[name, value] : m_request.headers) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
                continue;
            if (!isDigits(value) || (seenLength && value.toLongLong() != length))
                return fail(400, "bad Content-Length");
            length = value.toLongLong();
            seenLength = true;
        }
        if (length > limits.maxBody)
            return fail(413, "body too large");
        m_length = length;
        m_buffer.remove(0, end + 4);
        m_stage = Stage::body;
    }

    void takeBody()
    {
        if (m_buffer.size() < m_length)
            return;
        m_request.body = m_buffer.left(m_length);
        m_buffer.clear();
        m_stage = Stage::done;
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
        m_deadline.stop();
        if (reply.hang)
            return;
        m_afterSent = std::move(reply.afterSent);
        auto send = [this, reply] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return;
            m_answered = true;
            if (reply.drop) {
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
                QTimer::singleShot(2000, m_socket, [socket = m_socket] { socket->abort(); });
                return;
            }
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
        m_socket->deleteLater();
    }

    QPointer<StrictHttpServer> m_server;
    QTcpSocket *m_socket;
    QTimer m_deadline;
    QByteArray m_buffer;
    HttpRequest m_request;
    qint64 m_length = 0;
    Stage m_stage = Stage::head;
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
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 StrictHttpServer::port() const
{
    return m_server->serverPort();
}

void StrictHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_open >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(this, socket);
    }
}

} // namespace fakecoach
