#pragma once

// Per player, the unlocked public-profile verdict and the time from which a
// manual re-check is allowed, kept in the "cache_box" box. Every operation
// does nothing (reads give none) for an empty Steam id.

#include "data/models/player_public_account_check_model.h"

#include <QDateTime>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class StorageService;

class PublicCheckUnlockStore
{
public:
    virtual ~PublicCheckUnlockStore() = default;

    virtual std::optional<PublicCheckUnlock> read(const QString &steamId) const = 0;
    // Failures are printed and swallowed.
    virtual QCoro::Task<> write(const QString &steamId, const PublicCheckUnlock &unlock) const = 0;
    virtual QCoro::Task<> remove(const QString &steamId) const = 0;
    virtual std::optional<QDateTime> readRefreshAvailableAt(const QString &steamId) const = 0;
    virtual QCoro::Task<> writeRefreshAvailableAt(const QString &steamId, const QDateTime &time) const = 0;
};

// Holds no state of its own: it forwards to the given StorageService, or to
// StorageService::instance().
class BoxPublicCheckUnlockStore final : public PublicCheckUnlockStore
{
public:
    explicit BoxPublicCheckUnlockStore(StorageService *storage = nullptr) : m_storage(storage) { }

    static QString unlockKey(const QString &steamId);
    static QString refreshKey(const QString &steamId);

    std::optional<PublicCheckUnlock> read(const QString &steamId) const override;
    QCoro::Task<> write(const QString &steamId, const PublicCheckUnlock &unlock) const override;
    QCoro::Task<> remove(const QString &steamId) const override;
    std::optional<QDateTime> readRefreshAvailableAt(const QString &steamId) const override;
    QCoro::Task<> writeRefreshAvailableAt(const QString &steamId, const QDateTime &time) const override;

private:
    StorageService &storage() const;

    StorageService *m_storage;
};

} // namespace quorvalis
