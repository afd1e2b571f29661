#pragma once

// The public-profile check of the fake backend: GET "/public-check-dev" for
// tokens the sign-in role issued, answering the verdict the control route
// "/control/public-check" chose ({"mode": "public" | "private" | "no_match"
// | "error"}); "public" until told otherwise, so the sample player passes.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <memory>

namespace quorvalis::test {

class PublicCheckRole final : public FakeBackendRole
{
public:
    explicit PublicCheckRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state)) { }
    QString name() const override { return QStringLiteral("public-check"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

private:
    std::shared_ptr<SignInHostState> m_state;
    std::shared_ptr<QString> m_mode = std::make_shared<QString>(QStringLiteral("public"));
};

} // namespace quorvalis::test
