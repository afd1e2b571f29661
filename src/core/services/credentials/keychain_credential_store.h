#pragma once

// The secure credential store of the platform through QtKeychain: the
// Secret Service (GNOME Keyring, KWallet) on Linux, the Credential Manager on
// Windows. There is deliberately no plain-text fallback: a machine without a
// keyring has no secure storage, and every job error says so.

#include "core/services/credentials/secure_credential_store.h"

#include <chrono>

namespace quorvalis {

class KeychainCredentialStore final : public SecureCredentialStore
{
public:
    // `service` names the application's entries in the keyring. A job that
    // has not finished within `jobLimit` counts as failed (a KWallet that
    // does not answer has been seen to block for 25 s).
    explicit KeychainCredentialStore(
        QString service = QStringLiteral("Quorvalis"), std::chrono::milliseconds jobLimit = std::chrono::seconds(15));

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_jobLimit;
};

} // namespace quorvalis

namespace quorvalis {

// The process's one front of the platform keyring.
SecureCredentialStore &systemSecureCredentialStore();

} // namespace quorvalis
