#include "presentation/providers/auth_provider.h"

namespace quorvalis {

void AuthProvider::applySession(const Session &session)
{
    if (session.state == m_state && session.steamId == m_steamId && session.token == m_token
        && session.isNewAccount == m_isNewAccount && session.isReconsentRequired == m_isReconsentRequired)
        return;
    m_state = session.state;
    m_steamId = session.steamId;
    m_token = session.token;
    m_isNewAccount = session.isNewAccount;
    m_isReconsentRequired = session.isReconsentRequired;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::restoreManualSession()
{
    m_isLoading = true;
    Q_EMIT changed();
    // No credential store is wired in yet, so there is never a saved session.
    m_state = AuthState::unauthenticated;
    m_restoreStep.reset();
    m_isLoading = false;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> AuthProvider::handleAuthCallback(QUrl uri)
{
    Q_UNUSED(uri);
    // The browser sign-in is not built yet, so none is ever pending and the
    // callback is ignored, as it is whenever no sign-in waits for it.
    co_return;
}

void AuthProvider::cancelSteamLogin(const QString &reason)
{
    if (!m_isLoading)
        return;
    m_isLoading = false;
    m_errorText = reason.isEmpty() ? QStringLiteral("Steam login failed or was cancelled. Please try again.") : reason;
    m_state = AuthState::error;
    Q_EMIT changed();
}

} // namespace quorvalis
