#pragma once

#include "core/services/storage/key_value_cache.h"

namespace quorvalis {

class StorageService;

// The key-value store's "cache_box" as the static-data disk copies and the
// analytics identity use it. Writes are started and not awaited: nobody
// waits on a cache copy, and the store orders its own writes.
class StorageKeyValueCache final : public KeyValueCache
{
public:
    explicit StorageKeyValueCache(StorageService &storage);

    std::optional<QString> getCachedString(const QString &key) override;
    void cacheString(const QString &key, const QString &value) override;

private:
    StorageService &m_storage;
};

} // namespace quorvalis
