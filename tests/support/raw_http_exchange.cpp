/*
 * Plays a scripted request over a blocking TCP socket and splits the collected reply into status,
 * headers and body. rawExchange opens the socket, writes the pieces in order, reads until recv
 * yields nothing more, and only then parses. The served overloads run that same function on a pool
 * thread, with their own copy of the pieces, while the caller keeps processing events.
 */
#include "support/raw_http_exchange.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace quorvalis::test {

int openRawSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendRaw(int socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may accept only part of the bytes, so each round resumes at `sent`. MSG_NOSIGNAL
        // makes a closed peer a failed send instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void closeRawSocket(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

RawHttpAnswer rawExchange(quint16 port, const QList<RawPiece> &pieces, int receiveTimeoutMs)
{
    RawHttpAnswer answer;
    const int fd = openRawSocket(port);
    if (fd < 0)
        return answer;
    answer.connected = true;
    // 1500 ms becomes 1 s and 500000 µs. The limit applies to each recv, not to the whole
    // exchange.
    timeval timeout { receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    for (const RawPiece &piece : pieces) {
        if (piece.delayMs > 0)
            QThread::msleep(ulong(piece.delayMs));
        if (!sendRaw(fd, piece.bytes))
            break; // refused early: read what was answered
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.raw.append(buffer, n);
    }
    ::close(fd);
    const qsizetype headEnd = answer.raw.indexOf("\r\n\r\n");
    if (answer.raw.startsWith("HTTP/1.1 ") && headEnd > 0) {
        answer.answered = true;
        // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 404 Not Found" gives 404. The body
        // stays as received, with any chunk framing still in it.
        answer.status = answer.raw.mid(9, 3).toInt();
        answer.headers = answer.raw.left(headEnd);
        answer.body = answer.raw.mid(headEnd + 4);
    }
    return answer;
}

RawHttpAnswer rawExchangeServed(quint16 port, const QList<RawPiece> &pieces, int receiveTimeoutMs)
{
    QFuture<RawHttpAnswer> exchange
        = QtConcurrent::run([port, pieces, receiveTimeoutMs] { return rawExchange(port, pieces, receiveTimeoutMs); });
    while (!exchange.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return exchange.result();
}

RawHttpAnswer rawExchangeServed(quint16 port, const QByteArray &request, int receiveTimeoutMs)
{
    return rawExchangeServed(port, QList<RawPiece> { { request, 0 } }, receiveTimeoutMs);
}

} // namespace quorvalis::test
