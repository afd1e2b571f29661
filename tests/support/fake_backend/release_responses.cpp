/*
 * Answers a request with signed JSON or with a file that can be resumed from a byte offset.
 * rangedFile picks 200, 206 or 416 from the Range and If-Range headers and passes the first two
 * through withRangeHeaders, so both carry the ETag a client needs to resume later. Nothing is kept
 * between calls.
 */
#include "support/fake_backend/release_responses.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

namespace quorvalis::test {

namespace {

QHttpServerResponse withRangeHeaders(QHttpServerResponse response, const QByteArray &etag)
{
    if (!etag.isEmpty())
        response.addHeader("ETag", etag);
    response.addHeader("Accept-Ranges", "bytes");
    return response;
}

} // namespace

QString requestBaseUrl(const QHttpServerRequest &request)
{
    QUrl url = request.url();
    url.setPath(QString());
    url.setQuery(QString());
    return url.toString(QUrl::StripTrailingSlash);
}

QHttpServerResponse signedJson(const QByteArray &body, const QByteArray &key, const QByteArray &signatureHeader)
{
    QHttpServerResponse response("application/json", body);
    response.addHeader(
        signatureHeader, QMessageAuthenticationCode::hash(body, key, QCryptographicHash::Sha256).toHex());
    return response;
}

QHttpServerResponse rangedFile(const QHttpServerRequest &request, const QByteArray &all, const QByteArray &etag,
    const QByteArray &contentType, const RangeQuirks &quirks)
{
    static const QRegularExpression rangeForm(QStringLiteral(R"(^bytes=(\d+)-$)"));
    const QRegularExpressionMatch range = rangeForm.match(QString::fromLatin1(request.value("Range")));
    const QByteArray ifRange = request.value("If-Range");
    // A different If-Range means the client holds part of another version, so it gets the whole
    // file with 200 rather than bytes it would join to the wrong start.
    if (range.hasMatch() && (ifRange.isEmpty() || ifRange == etag)) {
        qint64 start = range.captured(1).toLongLong();
        if (start >= all.size()) {
            QHttpServerResponse refused(QHttpServerResponse::StatusCode::RequestRangeNotSatisfiable);
            refused.addHeader("Content-Range", "bytes */" + QByteArray::number(all.size()));
            return refused;
        }
        // Replaced after the 416 check, which so judges the offset asked for. Body and
        // Content-Range both follow the new start: asking for 4 of 10 bytes with 2 forced gives
        // "bytes 2-9/10".
        start = quirks.forcedStart.value_or(start);
        QHttpServerResponse partial(contentType, all.mid(start), QHttpServerResponse::StatusCode::PartialContent);
        partial.addHeader("Content-Range",
            "bytes " + QByteArray::number(start) + '-' + QByteArray::number(all.size() - 1) + '/'
                + QByteArray::number(all.size()));
        return withRangeHeaders(std::move(partial), quirks.partialEtag.isEmpty() ? etag : quirks.partialEtag);
    }
    return withRangeHeaders(QHttpServerResponse(contentType, all), etag);
}

} // namespace quorvalis::test
