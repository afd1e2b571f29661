#pragma once

// A scriptable HTTP/1.1 server on a loopback socket for integration tests.
// Real sockets, real (short) timers: what a client sees is what it would see
// from a slow, stalling or misbehaving peer. Each route answers with a
// ScriptedResponse; every request that arrives is recorded.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace quorvalis::test {

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray method;
    QString path; // decoded path, without the query
    QString query; // raw query, without '?'
    HttpHeaderList headers;
    QByteArray body;
    QHostAddress peer;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct ScriptedResponse
{
    int status = 200;
    HttpHeaderList headers;
    // The body, sent chunk by chunk; chunkDelays[i] is waited before chunk i
    // (missing entries mean no wait).
    QList<QByteArray> chunks;
    QList<std::chrono::milliseconds> chunkDelays;
    // Waited before the status line.
    std::chrono::milliseconds headerDelay { 0 };
    // Accept the request and never answer; the socket stays open.
    bool hang = false;
    // Send this many body bytes, then go silent with the socket open.
    std::optional<qint64> stallAfterBytes;
    // Send this many body bytes, then close the connection.
    std::optional<qint64> closeAfterBytes;
    // Answer "Range: bytes=a-[b]" with 206 and the slice (416 past the end).
    bool honourRange = false;
    // After the chunks, send this chunk again and again, as fast as the
    // client reads, until the client goes away or `endlessLimit` bytes have
    // gone out (then the connection is closed). Set no Content-Length with it
    // (sendContentLength false), or a lying one by header.
    std::optional<QByteArray> endlessChunk;
    qint64 endlessLimit = qint64(1) << 30;
    // Content-Length is the whole body unless turned off (then the body is
    // delimited by closing the connection).
    bool sendContentLength = true;

    QByteArray body() const;

    static ScriptedResponse text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static ScriptedResponse json(int status, const QByteArray &body);
    ScriptedResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    using Responder = std::function<ScriptedResponse(const RecordedRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Loopback addresses only (127.0.0.0/8, ::1).
    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    void close();
    quint16 port() const;
    QHostAddress address() const;
    // "http://<address>:<port>" and that with a path (and query) appended.
    QUrl baseUrl() const;
    QUrl url(const QString &pathAndQuery) const;

    // A fixed answer, or one computed per request, for `method` and `path`
    // (the path without query). A later call for the same route replaces it.
    void setRoute(const QByteArray &method, const QString &path, ScriptedResponse response);
    void setRoute(const QByteArray &method, const QString &path, Responder responder);
    // One-shot answers taken in order before the route's own.
    void enqueue(const QByteArray &method, const QString &path, ScriptedResponse response);
    // What unknown routes get (404 by default).
    void setFallback(ScriptedResponse response);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Processes events until `count` requests in all have arrived.
    bool waitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    int openConnectionCount() const;
    // Bytes of endless bodies sent so far, over all connections.
    qint64 endlessBytesSent() const { return m_endlessBytesSent; }

Q_SIGNALS:
    void requestReceived(const quorvalis::test::RecordedRequest &request);

private:
    struct Route
    {
        Responder responder;
        std::deque<ScriptedResponse> queued;
    };
    class Connection;

    ScriptedResponse responseFor(const RecordedRequest &request);
    void onNewConnection();

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes; // key "METHOD path"
    ScriptedResponse m_fallback;
    QList<RecordedRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    qint64 m_endlessBytesSent = 0;
};

} // namespace quorvalis::test
