/*
 * Lets services that work with JSON values use a typed box by converting at the boundary: reads
 * pass through toJson(), writes through toBoxValue(). The coroutine methods do their work without
 * waiting, so the box has changed by the time they return.
 */
#include "startup/storage_box_adapter.h"

#include "core/services/storage/box.h"

namespace quorvalis {

namespace {

Json toJson(const BoxValue &value)
{
    using T = BoxValue::Type;
    switch (value.type()) {
    case T::Bool:
        return *value.asBool();
    case T::Int:
        return *value.asInt();
    case T::Double:
        return *value.asDouble();
    case T::Text:
        return toStdString(*value.asText());
    case T::IntList: {
        Json list = Json::array();
        for (qint64 v : value.toIntList())
            list.push_back(v);
        return list;
    }
    case T::List: {
        Json list = Json::array();
        for (const BoxValue &v : value.toList())
            list.push_back(toJson(v));
        return list;
    }
    default:
        return nullptr;
    }
}

BoxValue toBoxValue(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // is_number() is true for integers too, so this test has to come first, or 3 would be stored
    // as 3.0.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return toQString(value.get<std::string>());
    if (value.is_array()) {
        // Integers are collected until another kind turns up; then the whole array is converted
        // again as a mixed list. [1, 2] becomes an integer list, [1, "a"] a BoxList, and [] an
        // empty integer list.
        QList<qint64> ints;
        for (const Json &v : value) {
            if (!v.is_number_integer()) {
                BoxList list;
                for (const Json &item : value)
                    list.push_back(toBoxValue(item));
                return BoxValue(std::move(list));
            }
            ints.append(v.get<qint64>());
        }
        return ints;
    }
    // Null and objects end up as a default-constructed value.
    return {};
}

} // namespace

StorageBoxAdapter::StorageBoxAdapter(Box &box) : m_box(box)
{ }

Json StorageBoxAdapter::get(const QString &key) const
{
    return toJson(m_box.get(key));
}

QCoro::Task<> StorageBoxAdapter::put(const QString &key, Json value)
{
    m_box.put(key, toBoxValue(value));
    co_return;
}

QCoro::Task<> StorageBoxAdapter::remove(const QString &key)
{
    m_box.remove(key);
    co_return;
}

} // namespace quorvalis
