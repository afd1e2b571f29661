/*
 * Reads and writes two texts per Steam id: the unlock verdict as compact JSON and the next refresh
 * time as an ISO date in UTC. The key helpers keep the two apart, and storage() picks the service
 * for every operation. The two writes log a storage exception and finish normally, so a caller
 * cannot tell from them whether the value was kept.
 */
#include "data/datasources/local/public_check_unlock_store.h"

#include "core/services/storage/storage_service.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPublicCheckUnlockStore, "quorvalis.publiccheck.store")

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QString BoxPublicCheckUnlockStore::unlockKey(const QString &steamId)
{
    // The id goes in as given, untrimmed, so reads and writes need the same spelling: "76" and "76
    // " are different entries.
    return QStringLiteral("public_check_unlock_") + steamId;
}

QString BoxPublicCheckUnlockStore::refreshKey(const QString &steamId)
{
    return QStringLiteral("public_check_refresh_") + steamId;
}

StorageService &BoxPublicCheckUnlockStore::storage() const
{
    // The shared instance is looked up at each use, so creating this object without a service does
    // not touch it.
    return m_storage ? *m_storage : StorageService::instance();
}

std::optional<PublicCheckUnlock> BoxPublicCheckUnlockStore::read(const QString &steamId) const
{
    if (steamId.isEmpty())
        return std::nullopt;
    // A missing entry is handed on as well, which leaves tryParse to answer for both absent and
    // unreadable text.
    return PublicCheckUnlock::tryParse(storage().getCachedString(unlockKey(steamId)));
}

QCoro::Task<> BoxPublicCheckUnlockStore::write(const QString &steamId, const PublicCheckUnlock &unlock) const
{
    // Without this check, players lacking an id would share the entry named by the bare prefix.
    if (steamId.isEmpty())
        co_return;
    std::optional<QString> failure;
    try {
        // Named, not temporaries: GCC 12 ends temporaries of a co_await
        // operand before the awaited write resumes.
        const QString key = unlockKey(steamId);
        // The reference parameters are read before the co_await only; a use after it would need
        // the caller's objects to live that long.
        const QString text = QString::fromUtf8(toCompactJson(unlock.toJson()));
        co_await storage().cacheString(key, text);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        qCWarning(lcPublicCheckUnlockStore).noquote()
            << QStringLiteral("[PublicCheckUnlockStore] write failed: ") + *failure;
}

QCoro::Task<> BoxPublicCheckUnlockStore::remove(const QString &steamId) const
{
    if (steamId.isEmpty())
        co_return;
    // Removes the verdict and leaves the refresh time. There is no try block here, so a storage
    // exception reaches the awaiting caller.
    const QString key = unlockKey(steamId);
    co_await storage().removeCached(key);
}

std::optional<QDateTime> BoxPublicCheckUnlockStore::readRefreshAvailableAt(const QString &steamId) const
{
    if (steamId.isEmpty())
        return std::nullopt;
    const std::optional<QString> text = storage().getCachedString(refreshKey(steamId));
    if (!text)
        return std::nullopt;
    // Text that is not an ISO date gives an invalid time, which is answered as none.
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time.toUTC()) : std::nullopt;
}

QCoro::Task<> BoxPublicCheckUnlockStore::writeRefreshAvailableAt(const QString &steamId, const QDateTime &time) const
{
    if (steamId.isEmpty())
        co_return;
    std::optional<QString> failure;
    try {
        const QString key = refreshKey(steamId);
        // Converted to UTC first, so the text carries its zone: 12:00 at +02:00 is stored as
        // 10:00:00.000Z and reads back as the same moment.
        const QString text = time.toUTC().toString(Qt::ISODateWithMs);
        co_await storage().cacheString(key, text);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        qCWarning(lcPublicCheckUnlockStore).noquote()
            << QStringLiteral("[PublicCheckUnlockStore] refresh write failed: ") + *failure;
}

} // namespace quorvalis
