#pragma once

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>

namespace quorvalis::test {

// Player photos: GET "/avatars/player.png" answers a 184 x 184 PNG (a blue
// disc on a dark square, so a test can see it was drawn); GET
// "/avatars/missing.png" answers 404, as a photo host does for a removed
// picture.
class AvatarRole final : public FakeBackendRole
{
public:
    QString name() const override { return QStringLiteral("avatars"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    static constexpr int kSide = 184;
    static constexpr quint32 kDisc = 0xFF3D8BFF;
    static constexpr quint32 kBackground = 0xFF10141C;
    // The PNG the photo route serves.
    static QByteArray playerPng();
};

} // namespace quorvalis::test
