/*
 * Keeps the records in a hash, so a reader sees just what its own input put there: each instance
 * starts empty and nothing reaches the disk.
 */
#pragma once

// A box record store in memory, for the targets whose readers take one.

#include "core/services/coach/delivery/coach_key_value_store.h"

#include <QHash>

namespace quorvalis::fuzz {

class MemoryStore final : public CoachKeyValueStore
{
public:
    std::optional<QVariant> get(const QString &key) const override
    {
        const auto found = m_values.constFind(key);
        return found == m_values.cend() ? std::nullopt : std::optional<QVariant>(*found);
    }
    bool contains(const QString &key) const override { return m_values.contains(key); }
    QCoro::Task<> put(const QString &key, const QVariant &value) override
    {
        // A QCoro task starts running at the call, so the value is readable as soon as put()
        // returns.
        m_values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        m_values.remove(key);
        co_return;
    }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace quorvalis::fuzz
