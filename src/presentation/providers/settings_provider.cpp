/*
 * Keeps the latest token and emits authUpdated on every call, even when the token has not changed.
 */
#include "presentation/providers/settings_provider.h"

namespace quorvalis {

void SettingsProvider::updateAuth(const QString &token)
{
    m_token = token;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
