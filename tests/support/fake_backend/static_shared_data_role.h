#pragma once

#include "support/fake_backend/fake_backend_role.h"

namespace quorvalis::test {

// The static file host: "/shared-data/v1/<path>" from
// "<fixtures>/static_data/shared-data/v1/<path>", with a content ETag,
// If-None-Match answered 304, and "Cache-Control: max-age=300".
class StaticSharedDataRole final : public FakeBackendRole
{
public:
    QString name() const override { return QStringLiteral("static-data"); }
    void install(QHttpServer &server, const QDir &fixtures) override;
};

} // namespace quorvalis::test
