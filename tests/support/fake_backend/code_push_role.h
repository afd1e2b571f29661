#pragma once

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvalis::test {

// The code-push service: per track and app version a signed index at
// "/codepush/<track>/<version>/index.json" (header "x-code-push-signature",
// HMAC-SHA256 over the body bytes) and its pack at
// "/codepush/<track>/<version>/patch-<n>.rcc". A version with nothing
// published answers an index without a patch. POST "/control/code-push" with
// {"app_version", "track" (default "stable"), "patch_number", "pack_path" (a
// local file of at most 64 MiB), "misbehaviour"} publishes from outside;
// the misbehaviours are "bad_signature", "wrong_hash", "wrong_version" and
// "long_pack".
class CodePushRole final : public FakeBackendRole
{
public:
    enum class Misbehaviour {
        none,
        badSignature, // the index signed with another key
        wrongHash, // the index names a digest the pack does not have
        wrongVersion, // the index names another app version than its path
        longPack, // the pack served with more bytes than the index names
    };

    explicit CodePushRole(QByteArray signingKey);

    QString name() const override { return QStringLiteral("code-push"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    void publish(const QString &track, const QString &appVersion, int patchNumber, QByteArray pack,
        Misbehaviour misbehaviour = Misbehaviour::none);
    QByteArray indexBody(const QString &track, const QString &appVersion) const;
    QByteArray indexSignature(const QString &track, const QString &appVersion) const;
    // The paths of every pack request, in order.
    QStringList packRequests() const { return m_packRequests; }

private:
    struct Release
    {
        int patchNumber = 0;
        QByteArray pack;
        Misbehaviour misbehaviour = Misbehaviour::none;
    };
    static QString keyOf(const QString &track, const QString &appVersion) { return track + u'|' + appVersion; }

    QByteArray m_key;
    QMap<QString, Release> m_releases; // by keyOf
    QStringList m_packRequests;
};

} // namespace quorvalis::test
