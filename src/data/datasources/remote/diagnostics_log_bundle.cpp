#include "data/datasources/remote/diagnostics_log_bundle.h"

#include "core/services/secret_redactor.h"

#include <QFile>
#include <QLoggingCategory>

#include <zlib.h>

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

QByteArray redactAndGzipLogBytes(const QByteArray &bytes, const QStringList &secrets)
{
    const QByteArray text = SecretRedactor::redact(QString::fromUtf8(bytes), secrets).toUtf8();

    z_stream stream {};
    // 15 + 16: a 32 KiB window with the gzip header and trailer.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw LogAttachError("gzip could not start");
    QByteArray out;
    out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(text.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw LogAttachError("gzip failed");
    out.truncate(written);
    return out;
}

} // namespace quorvalis
