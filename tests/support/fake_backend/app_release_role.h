#pragma once

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvalis::test {

// The release host's application half: the signed manifest at
// "/app/manifest.json" and "/app/staging/manifest.json" (header
// "x-app-manifest-signature", HMAC-SHA256 over the body bytes) and the
// installers at "/app/artifacts/<name>", served with a strong ETag and
// single "bytes=N-" ranges (If-Range honoured). A test adds its artifacts,
// sets the release and, to probe the client, a misbehaviour of the artifact
// route. POST "/control/app-release" with {"version", "min_supported_version",
// "rollout_percent"} and optionally {"artifact_path", "platform", "file_name"}
// (a local file of at most 512 MiB) changes the release from outside.
class AppReleaseRole final : public FakeBackendRole
{
public:
    enum class Misbehaviour {
        none,
        oneByteMore, // a full answer with one byte beyond the file
        ignoreRange, // always 200 with the whole file
        rangeFromZero, // a 206 that starts at byte 0 whatever was asked
        changedEtag, // 206 with an ETag other than the one of the first answer
        noEtag, // answers without ETag
        weakEtag, // answers with W/"..."
        status500,
        status416,
    };

    // `signingKey`: the 64 ASCII bytes the application verifies with.
    explicit AppReleaseRole(QByteArray signingKey);

    QString name() const override { return QStringLiteral("app-release"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // The installer of `platform` ("windows", "linux", "macos"), served as `fileName`.
    void setArtifact(const QString &platform, const QString &fileName, QByteArray bytes);
    void setRelease(const QString &version, const QString &minSupported = {}, int rolloutPercent = 100)
    {
        m_version = version;
        m_minSupported = minSupported;
        m_rollout = rolloutPercent;
    }
    // The manifest names this digest (or size) instead of the file's own.
    void setShaOverride(QByteArray sha) { m_shaOverride = std::move(sha); }
    void setSizeOverride(qint64 size) { m_sizeOverride = size; }
    // Signed with this key instead (a mis-signed release); empty: the right key.
    void setSigningKeyOverride(QByteArray key) { m_keyOverride = std::move(key); }
    void setMisbehaviour(Misbehaviour misbehaviour) { m_misbehaviour = misbehaviour; }

    QByteArray manifestBody(const QString &baseUrl) const;
    // "Range|If-Range" of every artifact request, in order.
    QStringList artifactRequests() const { return m_requests; }

private:
    struct Artifact
    {
        QString fileName;
        QByteArray bytes;
        QByteArray sha256Hex;
    };

    QByteArray m_key;
    QByteArray m_keyOverride;
    QByteArray m_shaOverride;
    std::optional<qint64> m_sizeOverride;
    QMap<QString, Artifact> m_artifacts; // by platform
    QString m_version = QStringLiteral("1.0.0");
    QString m_minSupported;
    int m_rollout = 100;
    Misbehaviour m_misbehaviour = Misbehaviour::none;
    QStringList m_requests;
};

} // namespace quorvalis::test
