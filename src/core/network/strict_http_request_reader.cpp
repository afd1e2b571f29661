/*
 * Parses one HTTP/1.x request that arrives in pieces of any size. feed() appends to m_buffer and
 * parses the head once its blank line is there, then stops at headComplete so the caller can
 * inspect the head. The body is read only after beginBody(), by Content-Length or by chunks, and
 * later feed() calls continue it. m_buffer holds the bytes not yet consumed. The complete and
 * failed states are final, and bytes fed after them are ignored.
 */
#include "core/network/strict_http_request_reader.h"

namespace quorvalis {

namespace {

// Longest chunk-size line (hex size and extensions) worth reading.
constexpr qsizetype kMaxChunkLine = 256;

// The characters HTTP allows in a method or header name. Explicit ranges keep the result
// independent of the locale.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// A field value may hold visible characters, blanks, tabs and bytes from
// 0x80 up; no other control character.
bool isFieldValue(QByteArrayView text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with
        // 0x20, hence the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t')
            return false;
        if (u == 0x7f)
            return false;
    }
    return true;
}

std::optional<qint64> parseDecimal(QByteArrayView text)
{
    // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the loop cannot overflow.
    // Signs and blanks are refused, and leading zeros count towards the limit.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> parseHex(QByteArrayView text)
{
    // Fifteen hex digits fill at most 60 bits, so the value stays positive in a qint64. "1A" gives
    // 1 * 16 + 10 = 26.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// Returns the first match. An absent header and an empty one look the same here; hasHeader() tells
// them apart.
QByteArray HttpRequestHead::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequestHead::hasHeader(QByteArrayView name) const
{
    return headerCount(name) > 0;
}

int HttpRequestHead::headerCount(QByteArrayView name) const
{
    int count = 0;
    for (const auto &entry : headers) {
        if (QByteArrayView(entry.first).compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

StrictHttpRequestReader::StrictHttpRequestReader(HttpReaderLimits limits) : m_limits(limits)
{ }

// Head fields parsed before the failure keep their values, so m_head is not a complete request
// after this. parseHead() and the body readers must return at once after calling it, since the
// buffer is gone.
StrictHttpRequestReader::State StrictHttpRequestReader::fail(int status, QByteArray reason)
{
    m_state = State::failed;
    m_failure = { status, std::move(reason) };
    m_buffer.clear();
    return m_state;
}

StrictHttpRequestReader::State StrictHttpRequestReader::feed(QByteArrayView bytes)
{
    if (m_state == State::complete || m_state == State::failed)
        return m_state;
    m_buffer.append(bytes.data(), bytes.size());
    if (m_state == State::readingHead)
        parseHead();
    // A head finished just above leaves the state at headComplete, so this does not run until
    // beginBody() has been called. Bytes fed in between simply wait in the buffer.
    if (m_state == State::readingBody)
        readBody();
    return m_state;
}

StrictHttpRequestReader::State StrictHttpRequestReader::beginBody()
{
    if (m_state != State::headComplete)
        return m_state;
    // With neither a chunked coding nor a non-zero Content-Length there is no body to wait for.
    if (!m_head.chunked && m_head.contentLength.value_or(0) == 0) {
        m_state = State::complete;
        return m_state;
    }
    // A declared length is refused before any of the body is read. Chunked bodies have no total,
    // so readChunks() checks them chunk by chunk.
    if (m_head.contentLength && *m_head.contentLength > m_limits.maxBody)
        return fail(413, "body too large");
    m_state = State::readingBody;
    // Body bytes may have arrived together with the head, and no further feed() may follow, so
    // what is buffered is consumed now.
    readBody();
    return m_state;
}

void StrictHttpRequestReader::parseHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    // The scan stops at the blank line because body bytes behind it may hold bare line feeds.
    // Afterwards every line feed in the head follows a carriage return, which lets the split below
    // use '\n' alone.
    const qsizetype scanTo = end < 0 ? m_buffer.size() : end;
    for (qsizetype i = 0; i < scanTo; ++i) {
        if (m_buffer[i] == '\n' && (i == 0 || m_buffer[i - 1] != '\r')) {
            fail(400, "bare line feed");
            return;
        }
    }
    // The limits also apply to an unfinished head; otherwise the buffer would keep growing while
    // the blank line is awaited.
    if (end < 0) {
        const qsizetype firstLine = m_buffer.indexOf("\r\n");
        if ((firstLine < 0 && m_buffer.size() > m_limits.maxRequestLine) || firstLine > m_limits.maxRequestLine)
            fail(414, "request line too long");
        else if (m_buffer.size() > m_limits.maxHeaderBytes)
            fail(431, "header block too large");
        return;
    }
    // The limit covers the request line, the headers and the four bytes of the closing blank line.
    if (end + 4 > m_limits.maxHeaderBytes) {
        fail(431, "header block too large");
        return;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    QList<QByteArray> clean;
    clean.reserve(lines.size());
    for (const QByteArray &line : lines) {
        // One carriage return belongs to the line end. Another one left in the text is an error.
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.contains('\r') || text.contains('\0')) {
            fail(400, "stray control character");
            return;
        }
        clean.append(text);
    }
    // A head that arrives whole in one feed() never passes the check for unfinished heads, so the
    // request line is measured again.
    if (clean.first().size() > m_limits.maxRequestLine) {
        fail(414, "request line too long");
        return;
    }
    // Splitting at every blank makes doubled blanks visible: "GET  / HTTP/1.1" gives four parts
    // and is refused.
    const QList<QByteArray> parts = clean.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty()) {
        fail(400, "malformed request line");
        return;
    }
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        fail(505, "unsupported HTTP version");
        return;
    }
    m_head.method = parts[0];
    m_head.target = parts[1];
    m_head.version = parts[2];
    QByteArray pathAndQuery = parts[1];
    // In the absolute form the host is split off into targetHost, and a target without a path gets
    // "/". Other targets must start with '/', so "*" and a bare host with port are refused.
    if (pathAndQuery.startsWith("http://") || pathAndQuery.startsWith("https://")) {
        const qsizetype hostStart = pathAndQuery.indexOf("//") + 2;
        qsizetype hostEnd = pathAndQuery.indexOf('/', hostStart);
        if (hostEnd < 0)
            hostEnd = pathAndQuery.size();
        m_head.targetHost = pathAndQuery.mid(hostStart, hostEnd - hostStart);
        pathAndQuery = hostEnd < parts[1].size() ? parts[1].mid(hostEnd) : QByteArray("/");
    } else if (!pathAndQuery.startsWith('/')) {
        fail(400, "malformed request target");
        return;
    }
    const qsizetype question = pathAndQuery.indexOf('?');
    m_head.path = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    if (clean.size() - 1 > m_limits.maxHeaders) {
        fail(431, "too many headers");
        return;
    }
    for (qsizetype i = 1; i < clean.size(); ++i) {
        const QByteArray &line = clean[i];
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1) and an empty name (0). The token check also refuses a blank
        // before the colon and continuation lines, which begin with a blank.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) {
            fail(400, "malformed header line");
            return;
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value)) {
            fail(400, "control character in a header");
            return;
        }
        m_head.headers.append({ line.left(colon), value });
    }
    // Two hosts, two lengths or a length beside a transfer coding would let
    // two readers of the same bytes see two different requests.
    if (m_head.headerCount("Host") > 1) {
        fail(400, "more than one Host");
        return;
    }
    const int codings = m_head.headerCount("Transfer-Encoding");
    if (codings > 0) {
        if (codings > 1 || m_head.hasHeader("Content-Length")) {
            fail(400, "ambiguous body framing");
            return;
        }
        // The value must be exactly "chunked", in any case; a list such as "gzip, chunked" gets
        // 501.
        if (!m_limits.acceptChunked
            || m_head.header("Transfer-Encoding").trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(501, "only chunked transfer coding is accepted");
            return;
        }
        m_head.chunked = true;
    }
    for (const auto &[name, value] : m_head.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<qint64> length = parseDecimal(value);
        // Repeated Content-Length headers pass only when their numbers agree. Values such as "+5"
        // or "5, 5" do not parse and are refused.
        if (!length || (m_head.contentLength && *m_head.contentLength != *length)) {
            fail(400, "bad Content-Length");
            return;
        }
        m_head.contentLength = length;
    }
    // What remains in the buffer is the beginning of the body.
    m_buffer.remove(0, end + 4);
    m_state = State::headComplete;
}

void StrictHttpRequestReader::readBody()
{
    if (m_head.chunked) {
        readChunks();
        return;
    }
    // Without chunks, beginBody() enters this state only with a non-zero length, so the optional
    // is set. With length 10, 6 bytes stored and 9 buffered, 4 are taken and the other 5 dropped.
    const qint64 wanted = *m_head.contentLength - m_body.size();
    const qsizetype take = qsizetype(std::min<qint64>(wanted, m_buffer.size()));
    m_body.append(m_buffer.constData(), take);
    m_buffer.remove(0, take);
    if (m_body.size() == *m_head.contentLength) {
        m_buffer.clear();
        m_state = State::complete;
    }
}

// Each stage consumes its bytes and moves on, or returns to wait for more; the stage and remaining
// count are members, so the next feed() resumes there. "5\r\nhello\r\n0\r\n\r\n" goes through
// size, data, dataEnd, size and trailer, and completes with the body "hello".
void StrictHttpRequestReader::readChunks()
{
    while (m_state == State::readingBody) {
        switch (m_chunkStage) {
        case ChunkStage::size: {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0) {
                if (m_buffer.size() > kMaxChunkLine)
                    fail(400, "chunk size line too long");
                return;
            }
            if (lineEnd > kMaxChunkLine) {
                fail(400, "chunk size line too long");
                return;
            }
            // line is a view into m_buffer, so the buffer must not change until the size has been
            // parsed. Extensions after a semicolon are dropped: "1a;x=y" is 26 bytes.
            QByteArrayView line = QByteArrayView(m_buffer).first(lineEnd);
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line = line.first(semicolon);
            const std::optional<qint64> size = parseHex(line.trimmed());
            if (!size) {
                fail(400, "bad chunk size");
                return;
            }
            // The declared size is checked before its data is taken, so the body never exceeds
            // maxBody and the difference is never negative. With a limit of 100 and 60 bytes held,
            // a chunk of 40 fits and one of 41 fails.
            if (*size > m_limits.maxBody - m_body.size()) {
                fail(413, "body too large");
                return;
            }
            m_buffer.remove(0, lineEnd + 2);
            m_chunkRemaining = *size;
            m_chunkStage = *size == 0 ? ChunkStage::trailer : ChunkStage::data;
            break;
        }
        case ChunkStage::data: {
            const qsizetype take = qsizetype(std::min<qint64>(m_chunkRemaining, m_buffer.size()));
            m_body.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_chunkRemaining -= take;
            if (m_chunkRemaining > 0)
                return;
            m_chunkStage = ChunkStage::dataEnd;
            break;
        }
        case ChunkStage::dataEnd:
            // The two bytes of the line end may arrive in separate feeds, so a lone first byte is
            // not judged yet.
            if (m_buffer.size() < 2)
                return;
            if (!m_buffer.startsWith("\r\n")) {
                fail(400, "chunk without its line end");
                return;
            }
            m_buffer.remove(0, 2);
            m_chunkStage = ChunkStage::size;
            break;
        case ChunkStage::trailer: {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0) {
                if (m_trailerBytes + m_buffer.size() > m_limits.maxHeaderBytes)
                    fail(431, "trailer too large");
                return;
            }
            // Trailer lines are counted in total, not one by one, and dropped without being added
            // to the headers. An empty line ends the request.
            m_trailerBytes += lineEnd + 2;
            if (m_trailerBytes > m_limits.maxHeaderBytes) {
                fail(431, "trailer too large");
                return;
            }
            m_buffer.remove(0, lineEnd + 2);
            if (lineEnd == 0) {
                m_buffer.clear();
                m_state = State::complete;
            }
            break;
        }
        }
    }
}

} // namespace quorvalis
