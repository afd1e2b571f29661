#pragma once

// The account state every screen and the router read. The sign-in roads
// themselves (browser callback, manual sign-in, sign-up check, restore from
// the credential store) arrive with the live-coaching issue; until then no
// credentials are ever stored, so a restore finds none and the player stays
// signed out.

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class AuthProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AuthState state READ state NOTIFY changed)
    Q_PROPERTY(QString steamId READ steamIdText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isReconsentRequired READ isReconsentRequired NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum class AuthState {
        initializing,
        unauthenticated,
        authenticating,
        checkingEligibility,
        authenticated,
        restricted,
        error,
    };
    Q_ENUM(AuthState)

    using QObject::QObject;

    AuthState state() const { return m_state; }
    std::optional<QString> steamId() const { return m_steamId; }
    QString steamIdText() const { return m_steamId.value_or(QString()); }
    std::optional<QString> token() const { return m_token; }
    bool isLoading() const { return m_isLoading; }
    bool isNewAccount() const { return m_isNewAccount; }
    bool isReconsentRequired() const { return m_isReconsentRequired; }
    std::optional<QString> restoreStep() const { return m_restoreStep; }
    QString errorText() const { return m_errorText; }
    bool isSignedIn() const { return m_state == AuthState::authenticated; }

    // The one way the sign-in roads change the account; notifies on a change.
    struct Session
    {
        AuthState state = AuthState::unauthenticated;
        std::optional<QString> steamId;
        std::optional<QString> token;
        bool isNewAccount = false;
        bool isReconsentRequired = false;
    };
    void applySession(const Session &session);

    // The restore step the restore has reached, kept while it runs.
    void setRestoreStep(std::optional<QString> step) { m_restoreStep = std::move(step); }

    // Restores the saved sign-in. Never throws.
    QCoro::Task<> restoreManualSession();

    // Handles the browser sign-in's callback link; acts only while a browser
    // sign-in is pending.
    QCoro::Task<> handleAuthCallback(QUrl uri);

    // Gives up on a browser sign-in that is still waiting for its callback.
    void cancelSteamLogin(const QString &reason = {});

Q_SIGNALS:
    void changed();

private:
    AuthState m_state = AuthState::unauthenticated;
    std::optional<QString> m_steamId;
    std::optional<QString> m_token;
    std::optional<QString> m_restoreStep;
    QString m_errorText;
    bool m_isLoading = false;
    bool m_isNewAccount = false;
    bool m_isReconsentRequired = false;
};

} // namespace quorvalis
