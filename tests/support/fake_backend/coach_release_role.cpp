/*
 * Keeps a table of zip bundles by version and answers HTTP requests with a signed manifest for the
 * current one and with the zips themselves. The manifest is rebuilt from that table on each
 * request, so a newly picked version or an override shows in the next reply. Bundles have to be
 * added before the control route can pick them.
 */
#include "support/fake_backend/coach_release_role.h"

#include "support/fake_backend/release_responses.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvalis::test {

CoachReleaseRole::CoachReleaseRole(QByteArray signingKey) : m_key(std::move(signingKey))
{ }

// Stores the path, digest and size, not the bytes. The zip is opened again for each download, so
// it must stay in place and unchanged after this call, or the digest in the manifest no longer
// fits. Adding a version again replaces its entry.
bool CoachReleaseRole::addBundle(const QString &version, const QString &zipPath)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    m_bundles.insert(version, { zipPath, hash.result().toHex(), file.size() });
    // The first bundle becomes current unless a version was set before; later ones wait to be
    // picked.
    if (m_current.isEmpty())
        m_current = version;
    return true;
}

QByteArray CoachReleaseRole::manifestBody(const QString &baseUrl) const
{
    QJsonObject manifest { { QStringLiteral("schema"), 1 } };
    const auto bundle = m_bundles.constFind(m_current);
    // setCurrentVersion takes any string, so the current version may have no bundle; the manifest
    // then holds just the schema number.
    if (bundle != m_bundles.cend()) {
        const QJsonObject entry {
            { QStringLiteral("version"), m_current },
            { QStringLiteral("url"), baseUrl + QStringLiteral("/coach/bundles/") + m_current + QStringLiteral(".zip") },
            { QStringLiteral("sha256"),
                QString::fromLatin1(m_shaOverride.isEmpty() ? bundle->sha256Hex : m_shaOverride) },
            { QStringLiteral("size_bytes"), bundle->size },
        };
        manifest.insert(QStringLiteral("linux"), entry);
        manifest.insert(QStringLiteral("windows"), entry);
    }
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

void CoachReleaseRole::install(QHttpServer &server, const QDir &)
{
    auto serveManifest = [this](const QHttpServerRequest &request) {
        return signedJson(manifestBody(requestBaseUrl(request)), m_keyOverride.isEmpty() ? m_key : m_keyOverride,
            "x-coach-manifest-signature");
    };
    server.route(QStringLiteral("/coach/manifest.json"), QHttpServerRequest::Method::Get, serveManifest);
    server.route(QStringLiteral("/coach/staging/manifest.json"), QHttpServerRequest::Method::Get, serveManifest);

    server.route(QStringLiteral("/coach/bundles/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &fileName, const QHttpServerRequest &request) {
            QString version = fileName;
            if (!version.endsWith(QLatin1String(".zip")))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            // Drops ".zip", so "1.2.0.zip" looks up version "1.2.0".
            version.chop(4);
            const auto bundle = m_bundles.constFind(version);
            QFile file(bundle == m_bundles.cend() ? QString() : bundle->path);
            // The lookup is tested first, so an unknown version answers 404 without an attempt to
            // open the empty path.
            if (bundle == m_bundles.cend() || !file.open(QIODevice::ReadOnly))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            return rangedFile(request, file.readAll(), '"' + bundle->sha256Hex.left(16) + '"', "application/zip");
        });

    server.route(QStringLiteral("/control/coach-release"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
            const QString version = body.value(QStringLiteral("version")).toString();
            // A body that is not a JSON object yields an empty version, which ends here as 404
            // like any version not added, and the current one stays.
            if (!m_bundles.contains(version))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            m_current = version;
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
        });
}

} // namespace quorvalis::test
