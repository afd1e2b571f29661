#pragma once

// What both halves of the fake release host answer with: signed JSON and
// files served with a strong ETag and single "bytes=N-" ranges.

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

#include <optional>

namespace quorvalis::test {

// The scheme, host and port the request came in on.
QString requestBaseUrl(const QHttpServerRequest &request);

// `body` with its HMAC-SHA256 under `key` in the header `signatureHeader`.
QHttpServerResponse signedJson(const QByteArray &body, const QByteArray &key, const QByteArray &signatureHeader);

struct RangeQuirks
{
    std::optional<qint64> forcedStart; // a 206 that starts here whatever was asked
    QByteArray partialEtag; // the ETag of a 206, when not `etag`
};

// 206 for a single "bytes=N-" range while If-Range is absent or equals
// `etag`; 416 past the end; otherwise 200 with everything. An empty `etag`
// sends none.
QHttpServerResponse rangedFile(const QHttpServerRequest &request, const QByteArray &all, const QByteArray &etag,
    const QByteArray &contentType, const RangeQuirks &quirks = {});

} // namespace quorvalis::test
