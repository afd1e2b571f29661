/*
 * Forwards the token store's reads and writes to StorageService, which it references and so must
 * not outlive.
 */
#include "core/services/gsi/gsi_auth_token_store.h"

#include "core/services/storage/storage_service.h"

namespace quorvalis {

std::optional<QString> BoxGsiAuthTokenStore::read() const
{
    return m_storage.gsiAuthToken();
}

QCoro::Task<bool> BoxGsiAuthTokenStore::write(QString token)
{
    co_return co_await m_storage.setGsiAuthToken(token);
}

} // namespace quorvalis
