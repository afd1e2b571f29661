#include "data/datasources/remote/diagnostics_log_bundle.h"

#include "core/services/telemetry/secret_redactor.h"

#include <QFile>
#include <QLoggingCategory>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcDiagnosticsBundle, "quorvalis.diagnostics")

QByteArray readLogTail(const QString &path, const QString &fieldName, qint64 cap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LogAttachError(file.errorString().toStdString());
    const qint64 length = file.size();
    if (length <= cap) {
        QByteArray whole = file.read(length);
        if (whole.size() != length)
            throw LogAttachError(file.errorString().toStdString());
        return whole;
    }
    if (!file.seek(length - cap))
        throw LogAttachError(file.errorString().toStdString());
    QByteArray tail = file.read(cap);
    if (tail.size() != cap)
        throw LogAttachError(file.errorString().toStdString());
    const qsizetype newline = tail.indexOf('\n');
    if (newline >= 0 && newline != tail.size() - 1)
        tail.remove(0, newline + 1);
    qCDebug(lcDiagnosticsBundle).noquote().nospace() << "[DiagnosticsUpload] " << fieldName << ": tail-truncated "
                                                     << length << "B -> " << tail.size() << "B (cap " << cap << "B)";
    return tail;
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// True when a credential's name may end before `cut` and its value begin
// after it ("password:" with the value on the next line, or "Bearer" then a
// line break): the redactor lets blank space between the two span lines, so
// a cut there would let the value through unmasked.
bool valueMayFollow(QByteArrayView text, qsizetype cut)
{
    qsizetype i = cut;
    while (i > 0 && isSpace(text[i - 1]))
        --i;
    if (i > 0 && (text[i - 1] == '"' || text[i - 1] == '\''))
        --i;
    if (i > 0 && (text[i - 1] == ':' || text[i - 1] == '='))
        return true;
    constexpr QByteArrayView bearer("bearer");
    return i >= bearer.size()
        && text.sliced(i - bearer.size(), bearer.size()).compare(bearer, Qt::CaseInsensitive) == 0;
}

// The end of the piece that starts at `from`: just after a line break at
// least `chunkBytes` on, moved on past breaks that could split a credential.
qsizetype pieceEnd(QByteArrayView text, qsizetype from, qsizetype chunkBytes)
{
    qsizetype searchFrom = from + chunkBytes - 1;
    while (searchFrom < text.size()) {
        const qsizetype newline = text.indexOf('\n', searchFrom);
        if (newline < 0)
            return text.size();
        const qsizetype cut = newline + 1;
        if (!valueMayFollow(text, cut))
            return cut;
        searchFrom = cut;
    }
    return text.size();
}

} // namespace

QByteArray redactAndGzipLogBytes(const QByteArray &bytes, const QStringList &secrets, qsizetype chunkBytes)
{
    z_stream stream {};
    // 15 + 16: a 32 KiB window with the gzip header and trailer.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw LogAttachError("gzip could not start");
    // Piece by piece, so that besides the tail only one piece's text and the
    // compressed output are held, not the whole tail again in UTF-16 and in
    // each step of the redaction.
    QByteArray out;
    std::array<char, 64 * 1024> buffer {};
    const QByteArrayView all(bytes);
    qsizetype from = 0;
    int result = Z_OK;
    do {
        const qsizetype to = pieceEnd(all, from, std::max<qsizetype>(chunkBytes, 1));
        const QByteArray text
            = SecretRedactor::redact(QString::fromUtf8(all.sliced(from, to - from)), secrets).toUtf8();
        from = to;
        const int flush = from >= all.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
        stream.avail_in = static_cast<uInt>(text.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR)
                break;
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (from < all.size() && result != Z_STREAM_ERROR);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw LogAttachError("gzip failed");
    return out;
}

} // namespace quorvalis
