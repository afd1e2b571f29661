#pragma once

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace quorvalis::test {

// The release host's coach half: the signed manifest at
// "/coach/manifest.json" and "/coach/staging/manifest.json" (header
// "x-coach-manifest-signature", HMAC-SHA256 over the body), naming the
// bundle of the current version at "/coach/bundles/<version>.zip", served
// with a content ETag and single "bytes=N-" ranges. A test adds its bundles
// and picks the version; POST "/control/coach-release" with
// {"version": "..."} picks it from outside.
class CoachReleaseRole final : public FakeBackendRole
{
public:
    // `signingKey`: the 64 ASCII bytes the application verifies with.
    explicit CoachReleaseRole(QByteArray signingKey);

    QString name() const override { return QStringLiteral("coach-release"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // The zip's digest and size go into the manifest as they are on disk.
    bool addBundle(const QString &version, const QString &zipPath);
    void setCurrentVersion(const QString &version) { m_current = version; }
    // The manifest's body is signed with this key instead (a mis-signed release).
    void setSigningKeyOverride(QByteArray key) { m_keyOverride = std::move(key); }
    // The manifest names this digest instead of the bundle's own.
    void setShaOverride(QByteArray sha) { m_shaOverride = std::move(sha); }

    // The manifest as served for `baseUrl` (the bundle links point there).
    QByteArray manifestBody(const QString &baseUrl) const;

private:
    struct Bundle
    {
        QString path;
        QByteArray sha256Hex;
        qint64 size = 0;
    };

    QByteArray m_key;
    QByteArray m_keyOverride;
    QByteArray m_shaOverride;
    QMap<QString, Bundle> m_bundles;
    QString m_current;
};

} // namespace quorvalis::test
