#pragma once

// The statistics host of the local sample setup: the sample player's
// performance profile and recent match history from the "sample_backend"
// fixtures, for tokens the sign-in role issued; plus the analytics and
// error-report ingest routes, which accept and drop what they are sent.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <memory>

namespace quorvalis::test {

class SamplePlayerRole final : public FakeBackendRole
{
public:
    explicit SamplePlayerRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state)) { }
    QString name() const override { return QStringLiteral("sample"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

private:
    std::shared_ptr<SignInHostState> m_state;
};

} // namespace quorvalis::test
