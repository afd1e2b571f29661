#pragma once

// The signed-in player's credentials between runs. The two secrets (the
// session token, stored as the API key, and the account token) live only in
// the secure credential store; the Steam id is written there too and, with
// the account uid, into "auth_box", where the rest of the application reads
// them without touching the keyring. Reads never fail (a broken keyring looks
// like no saved session); writes fail loudly and leave no half-written
// session behind.

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <optional>

namespace quorvalis {

class SecureCredentialStore;
class StorageService;

class SecureStorageUnavailableException : public std::exception
{
public:
    static QString text();
    const char *what() const noexcept override;
};

enum class LegacyCredentialMigration { none, moved, duplicateRemoved, dropped };
QString legacyCredentialMigrationName(LegacyCredentialMigration outcome);

class AuthLocalDataSource
{
public:
    // `storage` defaults to StorageService::instance(). Holds no state of its
    // own; every instance reaches the same keyring entries and boxes.
    explicit AuthLocalDataSource(SecureCredentialStore &store, StorageService *storage = nullptr);

    QCoro::Task<std::optional<QString>> getSteamId();
    QCoro::Task<std::optional<QString>> getApiKey();
    QCoro::Task<std::optional<QString>> getFirebaseToken();
    QCoro::Task<std::optional<QString>> getFirebaseUidFromBox();

    // Throws SecureStorageUnavailableException when the store refuses a write.
    QCoro::Task<> saveSession(
        QString apiKey, std::optional<QString> firebaseToken, std::optional<QString> firebaseUid, QString steamId);
    // Never throws.
    QCoro::Task<> clear();
    // Throws only when purging the box fails.
    QCoro::Task<LegacyCredentialMigration> migrateLegacyBoxCredentials();

    // Never throws; the keyring's failures are logged and give none.
    QCoro::Task<std::optional<QString>> readSecure(const QString &key);
    // Never throws; every key is tried.
    QCoro::Task<> deleteSecureCredentials();

private:
    StorageService &storage() const;

    SecureCredentialStore &m_store;
    StorageService *m_storage;
};

} // namespace quorvalis
