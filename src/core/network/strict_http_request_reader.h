#pragma once

// An incremental, strict reader of one HTTP/1.1 request from a byte stream.
// It stops after the header block so that its owner can refuse the request
// before a byte of the body is taken, and then frames the body
// (Content-Length or chunked) against a hard size cap. CRLF framing only;
// anything ambiguous (two lengths, a length beside chunked, a bare line
// feed, a control character in a header) is a malformed request.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace quorvalis {

struct HttpReaderLimits
{
    qsizetype maxRequestLine = 4096;
    qsizetype maxHeaderBytes = 16 * 1024;
    int maxHeaders = 64;
    qsizetype maxBody = 64 * 1024;
    // Without it a chunked body is refused with 501.
    bool acceptChunked = true;
};

struct HttpRequestHead
{
    QByteArray method;
    // The request target as sent.
    QByteArray target;
    // The target's path, without the query (for the absolute form, the
    // path part of the address).
    QByteArray path;
    // The host named by an absolute-form target; empty for the origin form.
    QByteArray targetHost;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<qint64> contentLength;
    bool chunked = false;

    // Case-insensitive; the first value, null when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    int headerCount(QByteArrayView name) const;
};

class StrictHttpRequestReader
{
public:
    enum class State {
        // The header block has not ended yet.
        readingHead,
        // The head is parsed; nothing further is read until beginBody().
        headComplete,
        readingBody,
        complete,
        failed,
    };

    // Why reading failed, as an HTTP status: 400 malformed, 413 body too
    // large, 414 request line too long, 431 header block too large or too
    // many headers, 501 a transfer coding other than chunked, 505 a version
    // other than 1.0 or 1.1.
    struct Failure
    {
        int status = 400;
        QByteArray reason;
    };

    explicit StrictHttpRequestReader(HttpReaderLimits limits = {});

    // Takes more bytes from the peer. Bytes beyond the current stage are
    // kept until it moves on; bytes after the request are ignored.
    State feed(QByteArrayView bytes);
    // After headComplete: frame the body. A request with neither a length
    // nor chunked coding has an empty body and completes at once.
    State beginBody();

    State state() const { return m_state; }
    const HttpRequestHead &head() const { return m_head; }
    const Failure &failure() const { return m_failure; }
    const QByteArray &body() const { return m_body; }
    // Bytes of the body held so far (decoded, for chunked bodies).
    qsizetype bodyBytes() const { return m_body.size(); }
    // Bytes buffered and not yet consumed by any stage.
    qsizetype pendingBytes() const { return m_buffer.size(); }

private:
    State fail(int status, QByteArray reason);
    void parseHead();
    void readBody();
    void readChunks();

    enum class ChunkStage { size, data, dataEnd, trailer };

    HttpReaderLimits m_limits;
    State m_state = State::readingHead;
    HttpRequestHead m_head;
    Failure m_failure;
    QByteArray m_buffer;
    QByteArray m_body;
    ChunkStage m_chunkStage = ChunkStage::size;
    qint64 m_chunkRemaining = 0;
    qsizetype m_trailerBytes = 0;
};

} // namespace quorvalis
