#pragma once

// The small key-value access the coach delivery caches need of the
// "coach_updater" box: synchronous reads, asynchronous writes and deletes.
// Values are texts (QString) or maps (QVariantMap). Every operation may fail
// with a std::exception (for example before the store is open); callers catch.

#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class CoachKeyValueStore
{
public:
    virtual ~CoachKeyValueStore() = default;

    virtual std::optional<QVariant> get(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    virtual QCoro::Task<> put(const QString &key, const QVariant &value) = 0;
    virtual QCoro::Task<> remove(const QString &key) = 0;
};

} // namespace quorvalis
