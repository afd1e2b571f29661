/*
 * Keeps cached strings in a hash and lists the key of each read and write in call order. While
 * failing is set, both operations throw before they record or change anything.
 */
#pragma once

#include "core/services/storage/key_value_cache.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

namespace quorvalis::test {

// The "cache_box" in memory; can be told to fail like a closed store.
class MemoryKeyValueCache final : public KeyValueCache
{
public:
    std::optional<QString> getCachedString(const QString &key) override
    {
        if (failing)
            throw std::runtime_error("store is not open");
        // Noted before the lookup, so misses and repeated reads are listed too.
        reads << key;
        const auto found = values.constFind(key);
        return found == values.constEnd() ? std::nullopt : std::optional(found.value());
    }
    void cacheString(const QString &key, const QString &value) override
    {
        if (failing)
            throw std::runtime_error("store is not open");
        writes << key;
        values.insert(key, value);
    }

    // Public, so a test can fill or inspect it without adding to the two lists.
    QHash<QString, QString> values;
    QStringList reads;
    QStringList writes;
    bool failing = false;
};

} // namespace quorvalis::test
