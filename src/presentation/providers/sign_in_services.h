#pragma once

// What the sign-in and consent screens reach outside themselves: the auth
// provider, the router, the key-value store's consent and GSI reads, the
// consent service, the telemetry switch, analytics, the clipboard, the
// external browser and the configured addresses. Start-up fills it with the
// application's services and installs it; tests fill it with fakes.

#include "data/repositories/consent_service.h"

#include <QObject>
#include <QUrl>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class AuthProvider;
class Router;

class SignInServices : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        AuthProvider *auth = nullptr;
        Router *router = nullptr;
        std::function<bool(const QString &steamId)> isEulaAcceptedForSteamId;
        std::function<bool()> isGsiConfigured;
        std::function<void(const QString &name)> logEvent;
        // Opens an address in the external browser when the platform can.
        std::function<void(const QUrl &address)> openExternal;
        std::function<void(const QString &text)> setClipboardText;
        // Never raises.
        std::function<QCoro::Task<ConsentSnapshot>(QString steamId)> consentSnapshot;
        // Raises when the record could not be posted.
        std::function<QCoro::Task<>(QString steamId, bool telemetry)> recordConsent;
        std::function<QCoro::Task<>(bool telemetry)> storeTelemetryChoice;
        std::function<QCoro::Task<>()> clearTelemetryChoice;
        std::function<void(bool enabled)> setTelemetryEnabled;
        std::function<QCoro::Task<>(QString steamId)> acceptEula;
        QUrl termsOfUseUrl;
        QUrl privacyPolicyUrl;
        QUrl steamJoinUrl;
    };

    explicit SignInServices(Collaborators collaborators, QObject *parent = nullptr);
    ~SignInServices() override;

    // The installed set; null before start-up installs one.
    static SignInServices *instance();
    static void setInstance(SignInServices *services);

    const Collaborators &c() const { return m_c; }
    AuthProvider *auth() const { return m_c.auth; }

private:
    Collaborators m_c;
};

} // namespace quorvalis
