/*
 * Accepts loopback connections, parses the requests on them and plays back scripted answers step
 * by step. Bytes gather in a Connection's buffer until a request is complete; the request is
 * recorded and announced, responseFor picks the answer, and play turns it into a queue of timed
 * writes that nextStep works through. One request is served at a time per connection, and bytes
 * that arrive meanwhile wait in the buffer. Everything runs from the event loop of the server's
 * thread, so that loop must be turning for answers to go out.
 */
#include "support/loopback_http_server.h"

#include "support/http_reason_phrase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvalis::test {

namespace {

// Checked only while the blank line that ends the headers has not been found; a body is not
// measured against it.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

bool isLoopback(const QHostAddress &address)
{
    return address.isLoopback();
}

// The first match wins. An absent header and one with an empty value both give an empty result,
// which is why hasHeaderNamed exists beside it.
QByteArray headerValue(const HttpHeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeaderNamed(const HttpHeaderList &headers, const QByteArray &name)
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Applies "Range: bytes=a-[b]" to a scripted response.
ScriptedResponse applyRange(ScriptedResponse response, const QByteArray &rangeHeader)
{
    // Only a single range with a start position matches. A suffix such as "bytes=-5" or a list
    // such as "bytes=0-1,4-5" does not, and the response then goes out whole.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const auto match = pattern.match(QString::fromLatin1(rangeHeader.trimmed()));
    if (!match.hasMatch() || response.status != 200)
        return response;
    const QByteArray whole = response.body();
    const qint64 total = whole.size();
    const qint64 first = match.captured(1).toLongLong();
    qint64 last = match.captured(2).isEmpty() ? total - 1 : match.captured(2).toLongLong();
    // The refusal is a fresh response, so the script's own headers, chunks and delays are dropped
    // with the body.
    if (first >= total) {
        ScriptedResponse refused;
        refused.status = 416;
        refused.headers = { { "Content-Range", "bytes */" + QByteArray::number(total) } };
        return refused;
    }
    // An end past the body is pulled back to the last byte: with 10 bytes, "bytes=4-99" becomes 4
    // to 9 and is announced as "bytes 4-9/10".
    last = std::min(last, total - 1);
    response.status = 206;
    response.headers.append({ "Content-Range",
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(total) });
    // The slice keeps the script's pacing: cut each chunk to the range.
    QList<QByteArray> chunks;
    QList<std::chrono::milliseconds> delays;
    // Position of the current chunk within the whole body. With chunks of 4, 4 and 2 bytes and the
    // range 3-8, the loop keeps 1, 4 and 1 bytes. A chunk wholly outside the range is dropped
    // along with its delay.
    qint64 offset = 0;
    for (qsizetype i = 0; i < response.chunks.size(); ++i) {
        const QByteArray &chunk = response.chunks[i];
        const qint64 begin = std::max(first, offset);
        const qint64 end = std::min(last + 1, offset + chunk.size());
        if (begin < end) {
            chunks.append(chunk.mid(begin - offset, end - begin));
            delays.append(i < response.chunkDelays.size() ? response.chunkDelays[i] : std::chrono::milliseconds(0));
        }
        offset += chunk.size();
    }
    response.chunks = chunks;
    response.chunkDelays = delays;
    return response;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return hasHeaderNamed(headers, name);
}

// Joins the chunks without their delays; applyRange and play use the result for the total size.
QByteArray ScriptedResponse::body() const
{
    QByteArray all;
    for (const QByteArray &chunk : chunks)
        all += chunk;
    return all;
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedResponse response;
    response.status = status;
    response.headers = { { "Content-Type", contentType } };
    // An empty body adds no chunk, so the answer is the head alone, with a Content-Length of 0.
    if (!body.isEmpty())
        response.chunks = { body };
    return response;
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &body)
{
    return text(status, body, "application/json");
}

ScriptedResponse &ScriptedResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({ name, value });
    return *this;
}

// One accepted socket: reads requests one after another (keep-alive) and
// plays each scripted answer with its delays.
class LoopbackHttpServer::Connection : public QObject
{
public:
    // The connection is a child of its socket, and the socket deletes itself once disconnected, so
    // both go together and nobody else has to delete the connection.
    Connection(LoopbackHttpServer *server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // One timed write: wait for the delay, send the bytes if there are any, then close or go on to
    // the next step.
    struct Step
    {
        std::chrono::milliseconds delay { 0 };
        QByteArray bytes;
        bool closeAfter = false;
    };

    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        // While an answer is playing, new bytes are only stored; nextStep parses them when the
        // answer is done.
        if (!m_busy)
            parseNext();
    }

    // Takes one complete request off the front of the buffer and starts its answer. Until headers
    // and body are all there it removes nothing and returns, and the next readyRead parses again
    // from the start.
    void parseNext()
    {
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                m_socket->abort();
            return;
        }
        // Splitting on the line feed leaves a carriage return at the end of each line, which
        // trimmed() takes off.
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            m_socket->abort();
            return;
        }
        RecordedRequest request;
        request.method = requestLine[0];
        request.peer = m_socket->peerAddress();
        const QByteArray target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        // The target is cut at the first literal question mark before it is decoded, so an encoded
        // one stays in the path: "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
        request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        // Without a Content-Length header this is 0, and the request counts as complete with an
        // empty body.
        const qint64 length = request.header("Content-Length").toLongLong();
        if (m_buffer.size() < headerEnd + 4 + length)
            return; // the rest of the body is still on its way
        request.body = m_buffer.mid(headerEnd + 4, length);
        // Whatever follows the body stays in the buffer as the start of the next request.
        m_buffer.remove(0, headerEnd + 4 + length);
        // HTTP/1.1 connections persist unless the client asks for them to be closed.
        m_keepAlive = request.header("Connection").compare("close", Qt::CaseInsensitive) != 0;

        // Recorded before the signal and the responder, so both already find this request in
        // requests().
        m_server->m_requests.append(request);
        Q_EMIT m_server->requestReceived(request);
        ScriptedResponse response = m_server->responseFor(request);
        if (response.honourRange && request.hasHeader("Range"))
            response = applyRange(response, request.header("Range"));
        play(response, request.method == "HEAD");
    }

    // Builds the head, then queues it and the body pieces as steps. The stall and close limits
    // count body bytes only, so the head is sent in full either way.
    void play(const ScriptedResponse &response, bool headOnly)
    {
        m_busy = true;
        // Busy stays set with no steps queued, so later requests on this socket are buffered but
        // never parsed.
        if (response.hang)
            return;
        const QByteArray body = response.body();
        const bool delimitByClose = !response.sendContentLength;
        QByteArray head
            = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + httpReasonPhrase(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        const bool bodyless = response.status == 204 || response.status == 304;
        // Announces the full body even when a limit cuts it short or the request is HEAD. With a
        // 10-byte body and closeAfterBytes 4, the client is promised 10 bytes and gets 4. A
        // Content-Length given by the script is kept instead.
        if (!delimitByClose && !bodyless && !hasHeaderNamed(response.headers, "Content-Length"))
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (delimitByClose || !m_keepAlive)
            head += "Connection: close\r\n";
        head += "\r\n";

        m_steps.clear();
        m_steps.push_back({ response.headerDelay, head, false });
        qint64 budget = std::numeric_limits<qint64>::max();
        bool endsByStall = false;
        bool endsByClose = delimitByClose || !m_keepAlive;
        // When both limits are set, the stall wins and closeAfterBytes is ignored.
        if (response.stallAfterBytes) {
            budget = *response.stallAfterBytes;
            endsByStall = true;
        } else if (response.closeAfterBytes) {
            budget = *response.closeAfterBytes;
            endsByClose = true;
        }
        if (!headOnly && !bodyless) {
            // With two chunks of 4 bytes and a budget of 6, the pieces are 4 and 2 bytes, and the
            // loop ends at 0. A shortened piece still waits its chunk's full delay.
            for (qsizetype i = 0; i < response.chunks.size() && budget > 0; ++i) {
                const QByteArray piece = response.chunks[i].left(budget);
                budget -= piece.size();
                const auto delay
                    = i < response.chunkDelays.size() ? response.chunkDelays[i] : std::chrono::milliseconds(0);
                m_steps.push_back({ delay, piece, false });
            }
        }
        if (endsByStall) {
            m_steps.push_back({ std::chrono::milliseconds(0), {}, false });
            m_stallAtEnd = true;
        } else {
            m_stallAtEnd = false;
        }
        // The head is always queued, so there is a last step to mark. For HEAD, 204 or 304 it can
        // be the head itself that closes.
        m_steps.back().closeAfter = endsByClose && !endsByStall;
        nextStep();
    }

    // Runs the front step and is called again by it once its bytes are written. An empty queue
    // ends the answer and lets a buffered request start, unless the script stalls; then the
    // connection stays busy.
    void nextStep()
    {
        if (m_steps.empty()) {
            if (m_stallAtEnd)
                return; // silent, socket open, until the client gives up
            m_busy = false;
            if (!m_buffer.isEmpty())
                parseNext();
            return;
        }
        const Step step = m_steps.front();
        m_steps.pop_front();
        auto send = [this, step] {
            // The client may have gone during the delay; the remaining steps are then left unsent.
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (!step.bytes.isEmpty())
                m_socket->write(step.bytes);
            if (step.closeAfter) {
                m_socket->flush();
                // Closes only after pending bytes are written, unlike abort(), which would discard
                // them.
                m_socket->disconnectFromHost();
                return;
            }
            nextStep();
        };
        // Having this as the timer's context cancels the call if the connection is destroyed
        // first. Steps without a delay run at once, without going back to the event loop.
        if (step.delay.count() > 0)
            QTimer::singleShot(step.delay, this, send);
        else
            send();
    }

    LoopbackHttpServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    std::deque<Step> m_steps;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_stallAtEnd = false;
};

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_fallback(ScriptedResponse::text(404, "not found"))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    close();
}

// Any other address is refused before a port is bound. Port 0 lets the system choose a free one,
// which port() then reports.
bool LoopbackHttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!isLoopback(address)) {
        qWarning("LoopbackHttpServer listens on loopback addresses only");
        return false;
    }
    return m_server->listen(address, port);
}

void LoopbackHttpServer::close()
{
    m_server->close();
    // Sockets delete themselves after a disconnect, so the list holds QPointers and entries may be
    // null.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
    m_sockets.clear();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QHostAddress LoopbackHttpServer::address() const
{
    return m_server->serverAddress();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address().toString());
    url.setPort(port());
    return url;
}

QUrl LoopbackHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void LoopbackHttpServer::setRoute(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    setRoute(method, path, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::setRoute(const QByteArray &method, const QString &path, Responder responder)
{
    // Replaces only the responder; answers already queued for the route stay and are still served
    // first.
    m_routes[QString::fromLatin1(method) + u' ' + path].responder = std::move(responder);
}

void LoopbackHttpServer::enqueue(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    // May create a route without a responder; once its queue is empty, such a route gets the
    // fallback.
    m_routes[QString::fromLatin1(method) + u' ' + path].queued.push_back(std::move(response));
}

void LoopbackHttpServer::setFallback(ScriptedResponse response)
{
    m_fallback = std::move(response);
}

// Compares decoded paths without the query and takes in every method.
QList<RecordedRequest> LoopbackHttpServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

// The count covers all requests recorded since the last clearRequests(), not just those that
// arrive during the call.
bool LoopbackHttpServer::waitForRequests(int count, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    // Short slices of event processing let the count and the deadline be checked again while the
    // server does its work.
    while (requestCount() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return requestCount() >= count;
}

int LoopbackHttpServer::openConnectionCount() const
{
    int open = 0;
    for (const QPointer<QTcpSocket> &socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

// The order is queued answer, then responder, then fallback. A queued answer is used up by one
// request. The method is part of the key and its case matters.
ScriptedResponse LoopbackHttpServer::responseFor(const RecordedRequest &request)
{
    const auto found = m_routes.find(QString::fromLatin1(request.method) + u' ' + request.path);
    if (found == m_routes.end())
        return m_fallback;
    Route &route = found.value();
    if (!route.queued.empty()) {
        ScriptedResponse next = std::move(route.queued.front());
        route.queued.pop_front();
        return next;
    }
    return route.responder ? route.responder(request) : m_fallback;
}

void LoopbackHttpServer::onNewConnection()
{
    // Several connections may be waiting behind one signal, so the loop drains them all.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Drops the entries of sockets that have since been deleted, so the list does not grow
        // with every past connection.
        m_sockets.removeAll(nullptr);
        m_sockets.append(socket);
        new Connection(this, socket);
    }
}

} // namespace quorvalis::test
