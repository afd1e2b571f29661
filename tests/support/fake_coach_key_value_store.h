#pragma once

#include "core/services/coach/delivery/coach_key_value_store.h"

#include <QHash>
#include <QStringList>

namespace quorvalis::test {

// An in-memory box. `failAll` makes every access throw, as a box that is not
// open yet does; `failWrites` makes puts and deletes throw.
class FakeCoachKeyValueStore final : public CoachKeyValueStore
{
public:
    std::optional<QVariant> get(const QString &key) const override;
    bool contains(const QString &key) const override;
    QCoro::Task<> put(const QString &key, const QVariant &value) override;
    QCoro::Task<> remove(const QString &key) override;

    QHash<QString, QVariant> values;
    bool failAll = false;
    bool failWrites = false;
    QStringList writeLog; // "put key" / "delete key", in order
};

} // namespace quorvalis::test
