/*
 * Stores the new token and Steam id before signalling, so listeners read both updated.
 */
#include "presentation/providers/auth_scoped_provider.h"

namespace quorvalis {

void AuthScopedProvider::updateAuth(const QString &token, const QString &steamId)
{
    m_token = token;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
