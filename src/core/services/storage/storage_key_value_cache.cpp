/*
 * Passes reads straight to StorageService and starts writes as detached tasks, so the caller goes
 * on without learning the outcome of a write that suspends or fails.
 */
#include "core/services/storage/storage_key_value_cache.h"

#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

StorageKeyValueCache::StorageKeyValueCache(StorageService &storage) : m_storage(storage)
{ }

std::optional<QString> StorageKeyValueCache::getCachedString(const QString &key)
{
    return m_storage.getCachedString(key);
}

void StorageKeyValueCache::cacheString(const QString &key, const QString &value)
{
    runDetached(m_storage.cacheString(key, value), QStringLiteral("cache write"));
}

} // namespace quorvalis
