/*
 * Passes the dialogs' reads and requests straight on to the AuthProvider, keeping only a guarded
 * pointer to it. The provider's change signal is re-emitted as this source's own, so views listen
 * in one place. With the provider gone, reads give an empty text, no error and false, and requests
 * do nothing.
 */
#include "presentation/screens/settings/account/account_deletion_source.h"

#include "presentation/providers/auth_provider.h"

namespace quorvalis {

AuthAccountDeletionSource::AuthAccountDeletionSource(AuthProvider *auth, QObject *parent)
    : AccountDeletionSource(parent), m_auth(auth)
{
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, &AccountDeletionSource::changed);
}

QString AuthAccountDeletionSource::typedText() const
{
    return m_auth ? m_auth->deleteConfirmationInput() : QString();
}

std::optional<QString> AuthAccountDeletionSource::deletionError() const
{
    return m_auth ? m_auth->deleteAccountError() : std::nullopt;
}

bool AuthAccountDeletionSource::deleting() const
{
    return m_auth && m_auth->isDeletingAccount();
}

bool AuthAccountDeletionSource::canSubmitAccountDeletion() const
{
    return m_auth && m_auth->canSubmitDeleteMyAccount();
}

void AuthAccountDeletionSource::updateTypedText(const QString &text)
{
    if (m_auth)
        m_auth->updateDeleteConfirmationInput(text);
}

void AuthAccountDeletionSource::resetFlow()
{
    if (m_auth)
        m_auth->resetDeleteAccountFlow();
}

QCoro::Task<bool> AuthAccountDeletionSource::submitAccountDeletion()
{
    // Copied into the coroutine's frame, so nothing after the await reads this object, which may
    // be gone by then.
    QPointer<AuthProvider> auth = m_auth;
    if (!auth)
        co_return false;
    co_return co_await auth->submitDeleteMyAccount();
}

QCoro::Task<> AuthAccountDeletionSource::logout()
{
    QPointer<AuthProvider> auth = m_auth;
    if (auth)
        co_await auth->logout();
}

} // namespace quorvalis
