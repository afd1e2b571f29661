#pragma once

// The coach delivery caches over the key-value store's "coach_updater" box.
// Every call reaches the box through StorageService, so before the store is
// open each one throws StorageNotInitializedException; the caches treat that
// as nothing stored, as they do any other storage failure.

#include "core/services/coach/delivery/coach_key_value_store.h"

namespace quorvalis {

class StorageService;

class StorageCoachKeyValueStore final : public CoachKeyValueStore
{
public:
    explicit StorageCoachKeyValueStore(StorageService &storage);

    std::optional<QVariant> get(const QString &key) const override;
    bool contains(const QString &key) const override;
    // A value the box format cannot hold (a type outside texts, numbers,
    // booleans, bytes, date-times and their lists and maps) throws
    // BoxException and leaves the box unchanged.
    QCoro::Task<> put(const QString &key, const QVariant &value) override;
    QCoro::Task<> remove(const QString &key) override;

private:
    StorageService &m_storage;
};

} // namespace quorvalis
