#pragma once

// The public-profile check of the fake backend: GET "/public-check-dev"
// ("steam_id", "refresh") for tokens the sign-in role issued. Each account
// answers by a mode:
//   "public"     status 1            "unlocked"  status 14
//   "private"    status 15           "no_match"  status 16
//   "no_data"    status 0            "error"     500
//   "rechecking" a request with "refresh" = "1" is told that the server
//                re-checks the account itself (status 0, "refresh_in_progress"
//                and "retryable" true, "refresh_after_seconds" when set);
//                every other request answers as the mode "then" (the
//                account's standing mode when not given).
// An account's mode is, first found: its own, set by the control route; the
// one mode set for everybody; its standing mode from the sample's
// "accounts.json"; "public".
//
// Control: POST "/control/public-check"
//   {"mode": <mode>}                                 everybody's mode;
//   {"steam_id": <id>, "mode": <mode>, "then": <mode>, "refresh_after_seconds": <n>}
//                                                    one account's ("then" and the
//                                                    seconds only for "rechecking");
//   {"steam_id": <id>, "mode": "default"}            drops the account's own.
// GET "/control/public-check/requests" lists every check asked for:
//   {"requests": [{"steam_id", "refresh" (null when not sent), "path", "api_key"}]}.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace quorvalis::test {

class PublicCheckRole final : public FakeBackendRole
{
public:
    struct Mode
    {
        QString name = QStringLiteral("public");
        // For "rechecking": how the other requests answer (empty: the
        // account's standing mode).
        QString then;
        std::optional<int> refreshAfterSeconds;
    };
    struct Request
    {
        QString steamId;
        // None when the request carried no "refresh".
        std::optional<QString> refresh;
        QByteArray pathWithQuery;
        QByteArray apiKey;
    };

    explicit PublicCheckRole(std::shared_ptr<SignInHostState> state) : m_state(std::move(state)) { }
    QString name() const override { return QStringLiteral("public-check"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    static bool knownMode(const QString &name);
    void setModeForEverybody(const QString &name) { m_everybody = name; }
    void setAccountMode(const QString &steamId, Mode mode) { m_accounts.insert(steamId, std::move(mode)); }
    void clearAccountMode(const QString &steamId) { m_accounts.remove(steamId); }
    const QList<Request> &requests() const { return m_requests; }

private:
    // The account's mode when it has none of its own.
    QString standingMode(const QString &steamId) const;

    std::shared_ptr<SignInHostState> m_state;
    std::optional<QString> m_everybody;
    QHash<QString, QString> m_standing;
    QHash<QString, Mode> m_accounts;
    QList<Request> m_requests;
};

} // namespace quorvalis::test
