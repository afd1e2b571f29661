#pragma once

// A small, strict HTTP/1.1 server for the fake coach's loopback ports. One
// request per connection (every reply says "Connection: close"), read by the
// application's own strict request reader: CRLF framing only, Content-Length
// bodies only, and hard limits on the request line, the header block, the
// body, the time a request may take to arrive and the number of open
// connections. Anything outside that gets a 4xx/5xx and the connection is
// closed.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace fakecoach {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpLimits
{
    qsizetype maxRequestLine = 4096;
    qsizetype maxHeaderBytes = 16 * 1024;
    int maxHeaders = 64;
    qsizetype maxBody = 64 * 1024;
    int requestTimeoutMs = 10'000;
    int maxConnections = 32;
};

struct HttpRequest
{
    QByteArray method;
    QByteArray path; // without the query
    QByteArray query;
    HeaderList headers;
    QByteArray body;

    // Case-insensitive; null when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;
    // Keep the connection open and never answer.
    bool hang = false;
    // Close the connection without answering.
    bool drop = false;
    // Runs once the reply has been handed to the peer (or the peer left).
    std::function<void()> afterSent;

    static HttpReply json(int status, const QByteArray &body);
};

class StrictHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit StrictHttpServer(Handler handler, HttpLimits limits = {}, QObject *parent = nullptr);

    // 127.0.0.1 only.
    bool listen(quint16 port);
    quint16 port() const;
    // Requests are still read but never answered; their sockets stay open.
    void setSilent(bool silent) { m_silent = silent; }

private:
    class Connection;
    void onNewConnection();

    Handler m_handler;
    HttpLimits m_limits;
    QTcpServer *m_server;
    int m_open = 0;
    bool m_silent = false;
};

} // namespace fakecoach
