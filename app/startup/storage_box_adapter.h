#pragma once

// A box of the store as the services that own its keys see it (JSON values
// by key). The guard's keys hold flags, texts and lists of integers.

#include "core/services/storage/key_value_box.h"

namespace quorvalis {

class Box;

class StorageBoxAdapter final : public KeyValueBox
{
public:
    explicit StorageBoxAdapter(Box &box);

    Json get(const QString &key) const override;
    QCoro::Task<> put(const QString &key, Json value) override;
    QCoro::Task<> remove(const QString &key) override;

private:
    Box &m_box;
};

} // namespace quorvalis
