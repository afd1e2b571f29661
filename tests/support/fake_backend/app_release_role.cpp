/*
 * Plays the release host for an updater under test: it builds and signs a JSON manifest from
 * artifacts held in memory and serves those artifacts by file name. Manifest and downloads read
 * the same m_artifacts map, so URL, digest and size agree with the served bytes unless an override
 * is set. The route handlers capture the role's pointer and read its fields per request, so a
 * setter or a POST to the control route shows in the next answer without another install, and the
 * role has to outlive the routes.
 */
#include "support/fake_backend/app_release_role.h"

#include "support/fake_backend/release_responses.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvalis::test {

namespace {
// The benchmark's artifact is the largest a test serves.
constexpr qint64 kMaxArtifactBytes = qint64(512) << 20;
} // namespace

AppReleaseRole::AppReleaseRole(QByteArray signingKey) : m_key(std::move(signingKey))
{ }

void AppReleaseRole::setArtifact(const QString &platform, const QString &fileName, QByteArray bytes)
{
    // Hashed before the bytes are moved into the map; in the other order the digest would be that
    // of an emptied array. A second call for the same platform replaces its artifact.
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    m_artifacts.insert(platform, { fileName, std::move(bytes), sha });
}

QByteArray AppReleaseRole::manifestBody(const QString &baseUrl) const
{
    QJsonObject platforms;
    for (auto it = m_artifacts.cbegin(); it != m_artifacts.cend(); ++it) {
        // Percent-encoding turns "my app.exe" into "my%20app.exe" in the URL. The overrides alter
        // only what the manifest states, never the served bytes, so the client meets a mismatch.
        // An empty digest means no override, while a size override of 0 counts, as it is an
        // optional.
        platforms.insert(it.key(),
            QJsonObject {
                { QStringLiteral("url"),
                    baseUrl + QStringLiteral("/app/artifacts/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(it->fileName)) },
                { QStringLiteral("sha256"),
                    QString::fromLatin1(m_shaOverride.isEmpty() ? it->sha256Hex : m_shaOverride) },
                { QStringLiteral("size"), m_sizeOverride.value_or(it->bytes.size()) },
            });
    }
    QJsonObject manifest {
        { QStringLiteral("version"), m_version },
        { QStringLiteral("rollout_percent"), m_rollout },
        { QStringLiteral("platforms"), platforms },
    };
    // Left out when empty, so the client sees a missing key and not an empty version.
    if (!m_minSupported.isEmpty())
        manifest.insert(QStringLiteral("min_supported_version"), m_minSupported);
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

void AppReleaseRole::install(QHttpServer &server, const QDir &)
{
    auto serveManifest = [this](const QHttpServerRequest &request) {
        return signedJson(manifestBody(requestBaseUrl(request)), m_keyOverride.isEmpty() ? m_key : m_keyOverride,
            "x-app-manifest-signature");
    };
    server.route(QStringLiteral("/app/manifest.json"), QHttpServerRequest::Method::Get, serveManifest);
    server.route(QStringLiteral("/app/staging/manifest.json"), QHttpServerRequest::Method::Get, serveManifest);

    server.route(QStringLiteral("/app/artifacts/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &fileName, const QHttpServerRequest &request) {
            const Artifact *artifact = nullptr;
            // The loop runs to the end, so when two platforms share a file name the last in key
            // order wins: "windows" over "linux".
            for (const Artifact &candidate : std::as_const(m_artifacts)) {
                if (candidate.fileName == fileName)
                    artifact = &candidate;
            }
            if (!artifact)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            const QByteArray rangeHeader = request.value("Range");
            const QByteArray ifRange = request.value("If-Range");
            // Logged before the misbehaviour is applied, so failed answers count too, but an
            // unknown name has already left with 404. A request with neither header is logged as
            // "|".
            m_requests << QString::fromLatin1(rangeHeader + '|' + ifRange);

            const QByteArray &all = artifact->bytes;
            const QByteArray type = "application/octet-stream";
            QByteArray etag = '"' + artifact->sha256Hex.left(16) + '"';
            RangeQuirks quirks;
            switch (m_misbehaviour) {
            case Misbehaviour::status500:
                return QHttpServerResponse(QHttpServerResponse::StatusCode::InternalServerError);
            case Misbehaviour::status416:
                return QHttpServerResponse(QHttpServerResponse::StatusCode::RequestRangeNotSatisfiable);
            // This answer and the next bypass rangedFile, so they go out as a plain 200 without an
            // ETag.
            case Misbehaviour::oneByteMore:
                return QHttpServerResponse(type, all + 'x');
            case Misbehaviour::ignoreRange:
                return QHttpServerResponse(type, all);
            case Misbehaviour::noEtag:
                etag.clear();
                break;
            case Misbehaviour::weakEtag:
                etag = "W/" + etag;
                break;
            case Misbehaviour::rangeFromZero:
                quirks.forcedStart = 0;
                break;
            case Misbehaviour::changedEtag:
                quirks.partialEtag = "\"changed\"";
                break;
            case Misbehaviour::none:
                break;
            }
            return rangedFile(request, all, etag, type, quirks);
        });

    server.route(QStringLiteral("/control/app-release"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            if (request.body().size() > 4096)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::PayloadTooLarge);
            // A body that does not parse becomes an empty object and then acts like "{}".
            const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
            const QString artifactPath = body.value(QStringLiteral("artifact_path")).toString();
            if (!artifactPath.isEmpty()) {
                QFile file(artifactPath);
                // The size is checked before readAll, so an oversized file is not loaded.
                // Returning here leaves the current release as it was.
                if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxArtifactBytes)
                    return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
                setArtifact(body.value(QStringLiteral("platform")).toString(QStringLiteral("linux")),
                    body.value(QStringLiteral("file_name")).toString(QFileInfo(artifactPath).fileName()),
                    file.readAll());
            }
            // An absent version keeps the current one, but an absent minimum is cleared and an
            // absent rollout goes back to 100.
            setRelease(body.value(QStringLiteral("version")).toString(m_version),
                body.value(QStringLiteral("min_supported_version")).toString(),
                body.value(QStringLiteral("rollout_percent")).toInt(100));
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
        });
}

} // namespace quorvalis::test
