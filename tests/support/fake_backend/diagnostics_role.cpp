/*
 * Receives diagnostics uploads, records them, and either plays back a scripted answer or unpacks
 * the parts to disk and returns a receipt. A request passes the size limit, then the multipart
 * parser, which inflates file parts, then the script, and only then reaches the disk. Tests queue
 * answers beforehand and read the recorded uploads afterwards.
 */
#include "support/fake_backend/diagnostics_role.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <zlib.h>

namespace quorvalis::test {

namespace {

// A gunzipped part larger than this is refused rather than inflated.
constexpr qsizetype kMaxInflatedBytes = 256 * 1024 * 1024;

// Appends to out as it goes, so after a false return out may hold part of the data.
bool gunzip(const QByteArray &in, QByteArray *out)
{
    z_stream stream {};
    // 15 selects the largest window (32 KiB) and adding 16 makes zlib expect a gzip header and
    // trailer, so a bare zlib stream is refused.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // avail_out is the unused room: with 60,000 of 65,536 bytes left, 5,536 were produced.
        out->append(buffer.constData(), buffer.size() - stream.avail_out);
        if (out->size() > kMaxInflatedBytes) {
            result = Z_MEM_ERROR;
            break;
        }
        // Room left in the buffer with no input remaining means inflate wanted more data. A full
        // buffer proves nothing yet, so the loop goes round again.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            result = Z_DATA_ERROR; // truncated stream
            break;
        }
    }
    // Leftover input counts as broken, so a second gzip member after the first is refused as well.
    // The loop leaves by break, never by return, so that inflateEnd below releases the stream.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

QString headerParameter(const QByteArray &headers, const char *name)
{
    // The word boundary keeps "name" from matching inside "filename". A missing parameter and an
    // empty one both come back empty.
    const QRegularExpression pattern(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    const auto match = pattern.match(QString::fromUtf8(headers));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

DiagnosticsRole::DiagnosticsRole(QString uploadsDir) : m_uploadsDir(std::move(uploadsDir))
{
    if (m_uploadsDir.isEmpty())
        m_uploadsDir = qEnvironmentVariable("QUORVALIS_FAKE_BACKEND_UPLOADS");
    // The folder is merely chosen here; mkpath creates it with the first upload that is unpacked.
    if (m_uploadsDir.isEmpty())
        m_uploadsDir = QDir::temp().filePath(QStringLiteral("fake_backend_uploads"));
}

void DiagnosticsRole::script(std::initializer_list<Answer> answers)
{
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

// Walks from delimiter to delimiter, with pos on a delimiter at the top of each round. Parts read
// before a failure stay in the list.
bool DiagnosticsRole::parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<Part> *parts)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return false;
    // Takes the rest of the header as the boundary, so it must be the last parameter and unquoted:
    // "boundary=abc" gives "--abc".
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    qsizetype pos = body.indexOf(delimiter);
    if (pos != 0)
        return false;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return body.mid(pos + 2) == "\r\n" || body.size() == pos + 2;
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        // A blank line found beyond the next delimiter belongs to a later part, so this one has no
        // end to its headers.
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return false;
        const QByteArray headers = body.mid(pos, headersEnd - pos);
        Part part { headerParameter(headers, "name"), headerParameter(headers, "filename"), {} };
        const QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4);
        if (part.name.isEmpty())
            return false;
        if (part.fileName.isEmpty())
            part.content = content;
        else if (!gunzip(content, &part.content))
            return false;
        parts->append(std::move(part));
        // Skips the line break before the delimiter, which is not part of the content, and so
        // restores the loop's starting position.
        pos = next + 2;
    }
}

void DiagnosticsRole::install(QHttpServer &server, const QDir &)
{
    server.route(QStringLiteral("/diagnostics/upload"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            Upload upload;
            upload.apiKey = request.value("X-API-Key");
            upload.contentType = request.value("Content-Type");
            const QByteArray body = request.body();
            if (body.size() > m_maxBytes) {
                // Recorded without parts, and partsReadable keeps its default of true. No scripted
                // answer is used up.
                m_uploads.append(upload);
                return QHttpServerResponse("application/json", R"({"error":"payload too large"})",
                    QHttpServerResponse::StatusCode::PayloadTooLarge);
            }
            upload.partsReadable = parseMultipart(upload.contentType, body, &upload.parts);
            m_uploads.append(upload);

            Answer answer;
            if (!m_script.empty()) {
                answer = m_script.front();
                m_script.pop_front();
            }
            const auto status = static_cast<QHttpServerResponse::StatusCode>(answer.status);
            // A scripted status or body wins over the multipart check and writes nothing to disk,
            // even when the status is 200.
            if (answer.status != 200 || !answer.body.isEmpty())
                return QHttpServerResponse(
                    "application/json", answer.body.isEmpty() ? R"({"error":"scripted"})" : answer.body, status);
            if (!upload.partsReadable)
                return QHttpServerResponse(
                    "application/json", R"({"error":"bad multipart"})", QHttpServerResponse::StatusCode::BadRequest);

            // Numbering starts at T-1 for each role object, so a later run with the same folder
            // writes into the earlier ticket folders.
            const QString ticket = QStringLiteral("T-%1").arg(++m_tickets);
            QDir folder(m_uploadsDir);
            folder.mkpath(ticket);
            folder.cd(ticket);
            QJsonArray received;
            for (const Part &part : upload.parts) {
                const bool isFile = !part.fileName.isEmpty();
                QFile out(folder.filePath(isFile ? part.name : QStringLiteral("metadata.json")));
                if (out.open(QIODevice::WriteOnly))
                    out.write(part.content);
                if (isFile)
                    received.append(part.name);
            }
            QJsonObject receipt { { "ticket_id", ticket }, { "files_received", received } };
            if (!answer.omitReceivedAt)
                receipt.insert("received_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            return QHttpServerResponse("application/json", QJsonDocument(receipt).toJson(QJsonDocument::Compact));
        });
}

} // namespace quorvalis::test
