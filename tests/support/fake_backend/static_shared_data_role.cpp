/*
 * Serves fixture files over HTTP with revalidation. The single GET route reads the file anew on
 * each request, derives the ETag from its bytes and answers either the content or a 304. Nothing
 * is kept between requests, so an edited fixture shows up with a new ETag at once.
 */
#include "support/fake_backend/static_shared_data_role.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServer>

namespace quorvalis::test {

void StaticSharedDataRole::install(QHttpServer &server, const QDir &fixtures)
{
    const QString root = fixtures.filePath(QStringLiteral("static_data/shared-data/v1"));
    // A QUrl argument matches the rest of the path, slashes included, so files in subfolders are
    // reachable too.
    server.route(QStringLiteral("/shared-data/v1/<arg>"), QHttpServerRequest::Method::Get,
        [root](const QUrl &relative, const QHttpServerRequest &request) {
            const QString path = relative.path();
            // The test is on text, not on path segments: "a..b.json" is refused as well.
            if (path.contains(QStringLiteral("..")) || path.startsWith(u'/'))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
            QFile file(root + u'/' + path);
            if (!file.open(QIODevice::ReadOnly))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            const QByteArray body = file.readAll();
            const QByteArray etag
                = '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(16) + '"';
            // The quotes are part of the compared value, so only a header holding exactly this one
            // tag gives a 304.
            if (request.value("If-None-Match") == etag) {
                QHttpServerResponse notModified(QHttpServerResponse::StatusCode::NotModified);
                notModified.addHeader("ETag", etag);
                notModified.addHeader("Cache-Control", "max-age=300");
                return notModified;
            }
            QHttpServerResponse response("application/json", body);
            response.addHeader("ETag", etag);
            response.addHeader("Cache-Control", "max-age=300");
            return response;
        });
}

} // namespace quorvalis::test
