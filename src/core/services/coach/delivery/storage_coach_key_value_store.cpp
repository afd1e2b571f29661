/*
 * Adapts the updater's box to a QVariant interface by converting values on the way in and out. The
 * two conversions recurse through lists and maps but are not exact inverses: a few kinds come back
 * in a different form. The box is fetched from the storage service on each call, so no reference
 * to it is kept between calls. Writes complete inside the coroutine body before it returns its
 * task.
 */
#include "core/services/coach/delivery/storage_coach_key_value_store.h"

#include "core/services/storage/box.h"
#include "core/services/storage/box_exception.h"
#include "core/services/storage/storage_service.h"

#include <QDateTime>

#include <limits>

namespace quorvalis {

namespace {

// Throws on the first value it cannot express, and a nested one makes the whole conversion fail,
// so a partial list or map is never returned.
BoxValue toBoxValue(const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid QVariant and a null pointer both become the box's null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Each type in this group fits in 64 signed bits, an unsigned 4,294,967,295 included, so
        // no range check is needed.
        return qint64(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // 9223372036854775807 is the largest number stored as an integer; one more would turn
        // negative in the cast, so it is kept as a big integer built from its decimal digits.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return BoxValue::bigInt(QString::number(number));
        return qint64(number);
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QVariantList: {
        BoxList list;
        for (const QVariant &item : value.toList())
            list.push_back(toBoxValue(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        BoxMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            map.emplace_back(it.key(), toBoxValue(it.value()));
        return map;
    }
    default:
        throw BoxException(
            QStringLiteral("a value of type %1 cannot be stored in a box").arg(QString::fromLatin1(value.typeName())));
    }
}

// Wraps each item in a QVariant of its own type, giving typed number and boolean lists the same
// shape as a mixed list.
template<typename T>
QVariantList variantList(const QList<T> &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const T &item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

// Each optional is dereferenced only under the case for its own type, which is why the accessors
// need no further test.
QVariant toVariant(const BoxValue &value)
{
    switch (value.type()) {
    case BoxValue::Type::Null:
        return {};
    case BoxValue::Type::Int:
        return qlonglong(*value.asInt());
    case BoxValue::Type::Double:
        return *value.asDouble();
    case BoxValue::Type::Bool:
        return *value.asBool();
    case BoxValue::Type::Text:
        return *value.asText();
    case BoxValue::Type::Bytes:
        return value.toBytes();
    // Items are widened to the type a single integer comes back as, so readers handle both alike.
    case BoxValue::Type::IntList: {
        QVariantList out;
        for (const qint64 item : value.toIntList())
            out.append(qlonglong(item));
        return out;
    }
    case BoxValue::Type::DoubleList:
        return variantList(value.toDoubleList());
    case BoxValue::Type::BoolList:
        return variantList(value.toBoolList());
    case BoxValue::Type::TextList:
        return value.toTextList();
    case BoxValue::Type::List: {
        QVariantList out;
        for (const BoxValue &item : value.toList())
            out.append(toVariant(item));
        return out;
    }
    case BoxValue::Type::Map: {
        // Other writers of the format may key a map by integers.
        QVariantMap out;
        // Integer keys become their decimal text, so 7 is found under "7"; if a text key "7"
        // exists too, the later one wins. Keys of other kinds are left out.
        for (const auto &[key, item] : value.toMap()) {
            if (const auto text = key.asText())
                out.insert(*text, toVariant(item));
            else if (key.type() == BoxValue::Type::Int)
                out.insert(QString::number(*key.asInt()), toVariant(item));
        }
        return out;
    }
    case BoxValue::Type::DateTime:
        return value.toDateTime();
    // Comes back as decimal text, since the number may not fit a 64-bit integer. A caller that
    // stored 9223372036854775808 therefore reads a string.
    case BoxValue::Type::BigInt:
        return value.bigIntText();
    }
    return {};
}

} // namespace

StorageCoachKeyValueStore::StorageCoachKeyValueStore(StorageService &storage) : m_storage(storage)
{ }

std::optional<QVariant> StorageCoachKeyValueStore::get(const QString &key) const
{
    Box &box = m_storage.coachUpdaterBox();
    // Asking first separates a missing key, which gives no value, from a stored null, which gives
    // an invalid QVariant inside the optional.
    if (!box.containsKey(key))
        return std::nullopt;
    return toVariant(box.get(key));
}

bool StorageCoachKeyValueStore::contains(const QString &key) const
{
    return m_storage.coachUpdaterBox().containsKey(key);
}

// The box writes synchronously, so these bodies finish before they return
// and never outlive the references they are given.
QCoro::Task<> StorageCoachKeyValueStore::put(const QString &key, const QVariant &value)
{
    // The value is converted before the box's put is entered, so a type that cannot be stored
    // throws with the old entry still in place. The exception is held in the task and surfaces
    // when the caller awaits it.
    m_storage.coachUpdaterBox().put(key, toBoxValue(value));
    co_return;
}

QCoro::Task<> StorageCoachKeyValueStore::remove(const QString &key)
{
    // As with put, a storage failure reaches the caller through the awaited task and not from the
    // call itself.
    m_storage.coachUpdaterBox().remove(key);
    co_return;
}

} // namespace quorvalis
