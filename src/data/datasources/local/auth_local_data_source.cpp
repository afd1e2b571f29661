/*
 * Keeps the sign-in secrets in the credential store and the Steam id and account uid in the
 * storage service as well. Saving writes the secure entries first and the box metadata last, and
 * wipes the secure entries when a write fails. Reading treats a failed or empty secure entry as
 * absent. The migration carries secrets found in the box over to the credential store and then
 * purges them from the box.
 */
#include "data/datasources/local/auth_local_data_source.h"

#include "core/services/credentials/secure_credential_store.h"
#include "core/services/storage/storage_service.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcAuthLocal, "quorvalis.auth.local")

namespace {
const QString kSteamIdKey = QStringLiteral("steam_id");
const QString kApiKeyKey = QStringLiteral("api_key");
const QString kFirebaseTokenKey = QStringLiteral("firebase_token");

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
} // namespace

QString SecureStorageUnavailableException::text()
{
    return QStringLiteral("Couldn't save your sign-in securely: the system credential store is unavailable. "
                          "Restart the app and try again; on Linux, make sure a keyring service (GNOME Keyring or "
                          "KWallet) is running.");
}

const char *SecureStorageUnavailableException::what() const noexcept
{
    // Static, so the returned pointer stays valid after the exception object is gone.
    static const QByteArray bytes = text().toUtf8();
    return bytes.constData();
}

QString legacyCredentialMigrationName(LegacyCredentialMigration outcome)
{
    switch (outcome) {
    case LegacyCredentialMigration::none:
        return QStringLiteral("none");
    case LegacyCredentialMigration::moved:
        return QStringLiteral("moved");
    case LegacyCredentialMigration::duplicateRemoved:
        return QStringLiteral("duplicateRemoved");
    case LegacyCredentialMigration::dropped:
        return QStringLiteral("dropped");
    }
    return QStringLiteral("none");
}

AuthLocalDataSource::AuthLocalDataSource(SecureCredentialStore &store, StorageService *storage)
    : m_store(store), m_storage(storage)
{ }

StorageService &AuthLocalDataSource::storage() const
{
    // Resolved on each call, so the singleton is touched only when no storage was passed in.
    return m_storage ? *m_storage : StorageService::instance();
}

// The key is a reference that is used again after the await, in the log line, so it must outlive
// the task; the file-level constants do.
QCoro::Task<std::optional<QString>> AuthLocalDataSource::readSecure(const QString &key)
{
    try {
        const std::optional<QString> value = co_await m_store.read(key);
        // An empty entry counts as absent, which lets getSteamId go on to the box.
        if (!value || value->isEmpty())
            co_return std::nullopt;
        co_return value;
    } catch (const std::exception &error) {
        qCWarning(lcAuthLocal).noquote() << QStringLiteral("[AuthLocal] secure storage read failed (") + key
                + QStringLiteral("): ") + errorText(error);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthLocalDataSource::getSteamId()
{
    if (auto secure = co_await readSecure(kSteamIdKey))
        co_return secure;
    // The box copy written by saveSession still answers when the keyring fails or has no entry.
    co_return storage().getAuthSteamId();
}

QCoro::Task<std::optional<QString>> AuthLocalDataSource::getApiKey()
{
    return readSecure(kApiKeyKey);
}

QCoro::Task<std::optional<QString>> AuthLocalDataSource::getFirebaseToken()
{
    return readSecure(kFirebaseTokenKey);
}

QCoro::Task<std::optional<QString>> AuthLocalDataSource::getFirebaseUidFromBox()
{
    co_return storage().getAuthFirebaseUid();
}

QCoro::Task<> AuthLocalDataSource::saveSession(
    QString apiKey, std::optional<QString> firebaseToken, std::optional<QString> firebaseUid, QString steamId)
{
    // co_await is not allowed inside a catch handler, so the handler only notes the failure and
    // the cleanup runs after it.
    bool failed = false;
    try {
        co_await m_store.write(kSteamIdKey, steamId);
        co_await m_store.write(kApiKeyKey, apiKey);
        // Without a new token the entry is removed, not left alone; otherwise a token from an
        // earlier session would stay next to the new API key.
        if (firebaseToken && !firebaseToken->isEmpty())
            co_await m_store.write(kFirebaseTokenKey, *firebaseToken);
        else
            co_await m_store.remove(kFirebaseTokenKey);
    } catch (const std::exception &error) {
        qCWarning(lcAuthLocal).noquote() << QStringLiteral("[AuthLocal] secure storage write failed: ")
                + errorText(error);
        failed = true;
    }
    if (failed) {
        // The writes may have stopped halfway, for example with the new Steam id beside the old
        // API key. Removing all three entries leaves no mixed session.
        co_await deleteSecureCredentials();
        throw SecureStorageUnavailableException();
    }
    // Reached only when every secure step succeeded, so a refused save does not change the box. A
    // missing uid is passed on as an empty string.
    co_await storage().saveAuthMetadata(firebaseUid.value_or(QString()), steamId);
}

QCoro::Task<> AuthLocalDataSource::deleteSecureCredentials()
{
    // The try sits inside the loop so that one key that cannot be removed does not keep the others
    // from being tried.
    for (const QString &key : { kApiKeyKey, kFirebaseTokenKey, kSteamIdKey }) {
        try {
            co_await m_store.remove(key);
        } catch (const std::exception &error) {
            qCWarning(lcAuthLocal).noquote() << QStringLiteral("[AuthLocal] secure storage delete failed (") + key
                    + QStringLiteral("): ") + errorText(error);
        }
    }
}

QCoro::Task<> AuthLocalDataSource::clear()
{
    // Failures of single keys are swallowed in there, so the box is cleared even when the keyring
    // does not work.
    co_await deleteSecureCredentials();
    co_await storage().clearAuthSession();
}

QCoro::Task<LegacyCredentialMigration> AuthLocalDataSource::migrateLegacyBoxCredentials()
{
    StorageService &box = storage();
    const std::optional<QString> legacyApiKey = box.legacyAuthApiKey();
    const std::optional<QString> legacyToken = box.legacyAuthFirebaseToken();
    if (!legacyApiKey && !legacyToken) {
        co_await box.purgeLegacyAuthSecrets();
        co_return LegacyCredentialMigration::none;
    }
    // Stays `dropped` unless the block below succeeds. A token without an API key, or an API key
    // without a Steam id, is not carried over.
    LegacyCredentialMigration outcome = LegacyCredentialMigration::dropped;
    const std::optional<QString> steamId = box.getAuthSteamId();
    if (legacyApiKey && steamId) {
        bool failed = false;
        try {
            const std::optional<QString> current = co_await m_store.read(kApiKeyKey);
            // The store already holds this very key, so its entries are left as they are. A
            // missing or different key is overwritten by the one from the box.
            if (current == legacyApiKey) {
                outcome = LegacyCredentialMigration::duplicateRemoved;
            } else {
                co_await m_store.write(kSteamIdKey, *steamId);
                co_await m_store.write(kApiKeyKey, *legacyApiKey);
                if (legacyToken)
                    co_await m_store.write(kFirebaseTokenKey, *legacyToken);
                else
                    co_await m_store.remove(kFirebaseTokenKey);
                // Checked before the purge below removes the box copy; a mismatch throws into the
                // handler that follows and counts as a failed migration.
                if (co_await m_store.read(kApiKeyKey) != legacyApiKey)
                    throw SecureCredentialStoreError(QStringLiteral("secure storage read-back mismatch"));
                outcome = LegacyCredentialMigration::moved;
            }
        } catch (const std::exception &error) {
            qCWarning(lcAuthLocal).noquote()
                << QStringLiteral("[AuthLocal] legacy credential migration failed: ") + errorText(error);
            failed = true;
        }
        // Any failure ends here, the first read of the current key included: all three secure
        // entries are removed.
        if (failed) {
            co_await deleteSecureCredentials();
            outcome = LegacyCredentialMigration::dropped;
        }
    }
    // Runs for every outcome, `dropped` included, so the box copy is not kept for another attempt.
    co_await box.purgeLegacyAuthSecrets();
    qCInfo(lcAuthLocal).noquote() << QStringLiteral("[AuthLocal] legacy credential migration: ")
            + legacyCredentialMigrationName(outcome);
    co_return outcome;
}

} // namespace quorvalis
