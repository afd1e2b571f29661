#include "core/network/static_data/static_data_disk_cache.h"

#include "core/services/storage/key_value_cache.h"

namespace quorvalis {

StorageServiceStaticDataDiskCache::StorageServiceStaticDataDiskCache(KeyValueCache *store) : m_store(store)
{ }

std::optional<QString> StorageServiceStaticDataDiskCache::read(const QString &key)
{
    if (!m_store)
        return std::nullopt;
    try {
        return m_store->getCachedString(key);
    } catch (...) {
        return std::nullopt;
    }
}

void StorageServiceStaticDataDiskCache::write(const QString &key, const QString &text)
{
    if (!m_store)
        return;
    try {
        m_store->cacheString(key, text);
    } catch (...) {
        // A lost disk copy only costs a refetch after the next start.
    }
}

} // namespace quorvalis
