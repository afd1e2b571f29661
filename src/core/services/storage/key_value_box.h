#pragma once

// One named box of the key-value store as the services that own a box's
// keys see it: typed JSON values by key. Writes complete when the store has
// taken them; the store applies them in order.

#include "core/utils/json.h"

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class KeyValueBox
{
public:
    virtual ~KeyValueBox() = default;

    // A null value when the key is absent.
    virtual Json get(const QString &key) const = 0;
    virtual QCoro::Task<> put(const QString &key, Json value) = 0;
    virtual QCoro::Task<> remove(const QString &key) = 0;
};

} // namespace quorvalis
