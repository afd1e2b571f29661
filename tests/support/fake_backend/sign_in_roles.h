#pragma once

// The sign-in host of the fake backend, as two roles over one account table:
// "signin" (the Steam page that redirects to the quorvalis:// callback with a
// fresh token, the sign-up check and account deletion) and "account"
// (consent records, legal versions, the analytics mapping). Both accept only
// tokens that "signin" issued. Control routes under "/control/" script the
// next callback and the sign-up answers per Steam id.

#include "support/fake_backend/fake_backend_role.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <memory>

namespace quorvalis::test {

struct SignInHostState
{
    QString steamId = QStringLiteral("76561198000000042");
    // What the next callback does: "ok", "error", "missing" (no token),
    // "wrong-state". Reset to "ok" after use.
    QString nextCallback = QStringLiteral("ok");
    QSet<QString> issuedTokens;
    // Steam id -> scripted sign-up answer {"status", "headers", "body"}.
    QHash<QString, QJsonObject> signupScript;
    QSet<QString> registered;
    QJsonObject legalVersions { { "terms_of_use_version", "v1.0" }, { "privacy_policy_version", "v1.0" } };
    // Token -> records, newest first.
    QHash<QString, QJsonArray> records;
    int nextRecordId = 1;

    // What outlives a run of the fake (its "--state" file): the issued
    // tokens, the registered accounts and the consent records.
    QJsonObject toJson() const;
    // Takes what a file of toJson() holds; anything malformed is skipped.
    void restore(const QJsonObject &saved);
};

class SignInRole final : public FakeBackendRole
{
public:
    explicit SignInRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state)) { }
    QString name() const override { return QStringLiteral("signin"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

private:
    std::shared_ptr<SignInHostState> m_state;
};

class AccountRole final : public FakeBackendRole
{
public:
    explicit AccountRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state)) { }
    QString name() const override { return QStringLiteral("account"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

private:
    std::shared_ptr<SignInHostState> m_state;
};

} // namespace quorvalis::test
