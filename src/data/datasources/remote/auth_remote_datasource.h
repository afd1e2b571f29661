#pragma once

// The client of the sign-in host: the Steam sign-in page address, the
// sign-up check and the account deletion. Every request builds its own
// short-lived client and drops it when the request ends.

#include "core/utils/clock.h"
#include "data/datasources/remote/sign_in_host_client.h"
#include "data/models/signup_throttle.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class AuthRemoteDatasourceImpl
{
public:
    // Connect 10 s, receive 30 s, send 10 s.
    static SignInHostTimeouts defaultTimeouts();

    explicit AuthRemoteDatasourceImpl(
        QUrl baseUrl, Clock &clock = Clock::system(), SignInHostTimeouts timeouts = defaultTimeouts());
    // On the configured sign-in host.
    AuthRemoteDatasourceImpl();

    QString getSteamLoginUrl(const std::optional<QString> &nonce) const;
    // The reply's status; 503 for a failed request, 504 for a time-out.
    QCoro::Task<int> signup(QString token, QString steamId);
    // True when accepted; throws AppException otherwise.
    QCoro::Task<bool> deleteMyAccount(QString token);

    const std::optional<SignupThrottle> &lastSignupThrottle() const { return m_lastSignupThrottle; }
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QUrl m_baseUrl;
    Clock &m_clock;
    SignInHostTimeouts m_timeouts;
    std::optional<SignupThrottle> m_lastSignupThrottle;
};

} // namespace quorvalis
