/*
 * Stores an error's message as UTF-8, the encoding message() decodes from.
 */
#include "core/services/credentials/secure_credential_store.h"

namespace quorvalis {

SecureCredentialStoreError::SecureCredentialStoreError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

} // namespace quorvalis
