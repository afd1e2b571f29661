#pragma once

#include <QString>

#include <optional>

namespace quorvalis {

class KeyValueCache;

// The disk copies of static documents. Never fails: a failed read is none,
// a failed write is forgotten.
class StaticDataDiskCache
{
public:
    virtual ~StaticDataDiskCache() = default;
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &text) = 0;
};

// Over the key-value store's "cache_box".
class StorageServiceStaticDataDiskCache final : public StaticDataDiskCache
{
public:
    explicit StorageServiceStaticDataDiskCache(KeyValueCache *store);
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &text) override;

private:
    KeyValueCache *m_store;
};

} // namespace quorvalis
