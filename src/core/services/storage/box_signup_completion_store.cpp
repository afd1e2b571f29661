/*
 * Forwards sign-up completion marks to a StorageService and hands back the service's own task
 * unchanged, so a failure reaches whoever awaits it.
 */
#include "core/services/storage/box_signup_completion_store.h"

#include "core/services/storage/storage_service.h"

namespace quorvalis {

StorageService &BoxSignupCompletionStore::storage() const
{
    // Looked up on each call, so this object can be built before the shared service is installed.
    return m_storage ? *m_storage : StorageService::instance();
}

QCoro::Task<> BoxSignupCompletionStore::markComplete(const QString &steamId) const
{
    return storage().markSignupCompleteForSteamId(steamId);
}

bool BoxSignupCompletionStore::isComplete(const QString &steamId) const
{
    return storage().isSignupCompleteForSteamId(steamId);
}

QCoro::Task<> BoxSignupCompletionStore::clear(const QString &steamId) const
{
    return storage().clearSignupCompleteForSteamId(steamId);
}

} // namespace quorvalis
