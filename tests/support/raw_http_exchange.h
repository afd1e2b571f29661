#pragma once

// One HTTP exchange over a plain loopback socket, byte for byte as the test
// writes it (QNAM would fix Host, lengths and framing itself). The blocking
// exchange runs on a worker; the served form turns the calling thread's event
// loop meanwhile, so an in-process server on that thread can answer.

#include <QByteArray>
#include <QList>

namespace quorvalis::test {

struct RawPiece
{
    QByteArray bytes;
    // Waited before these bytes are sent.
    int delayMs = 0;
};

struct RawHttpAnswer
{
    bool connected = false;
    // A status line arrived.
    bool answered = false;
    int status = 0;
    QByteArray headers;
    QByteArray body;
    QByteArray raw;
};

// 127.0.0.1 only. Reads until the server closes or `receiveTimeoutMs` passes
// without a byte.
RawHttpAnswer rawExchange(quint16 port, const QList<RawPiece> &pieces, int receiveTimeoutMs = 5000);
RawHttpAnswer rawExchangeServed(quint16 port, const QList<RawPiece> &pieces, int receiveTimeoutMs = 5000);
RawHttpAnswer rawExchangeServed(quint16 port, const QByteArray &request, int receiveTimeoutMs = 5000);

// A connected socket that the caller closes with closeRawSocket; -1 when
// the connection failed.
int openRawSocket(quint16 port);
bool sendRaw(int socket, const QByteArray &bytes);
void closeRawSocket(int socket);

} // namespace quorvalis::test
