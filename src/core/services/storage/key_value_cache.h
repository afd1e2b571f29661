#pragma once

#include <QString>

#include <optional>

namespace quorvalis {

// Text values in the key-value store's "cache_box". StorageService is the
// application's implementation; tests hand in an in-memory one. Either call
// may throw when the store is not open or a write fails; callers decide
// whether that matters.
class KeyValueCache
{
public:
    virtual ~KeyValueCache() = default;
    virtual std::optional<QString> getCachedString(const QString &key) = 0;
    virtual void cacheString(const QString &key, const QString &value) = 0;
};

} // namespace quorvalis
