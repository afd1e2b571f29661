/*
 * Holds a box value as a variant whose alternative index doubles as its Type, so the enum and the
 * variant in the header must keep the same order. The "as" readers give nothing for a wrong kind
 * and the "to" readers an empty value, so callers can read without checking the kind first.
 */
#include "core/services/storage/box_value.h"

#include <cmath>

namespace quorvalis {

namespace {

// Static because toList() returns a reference, which must outlive the call.
const BoxList &emptyList()
{
    static const BoxList list;
    return list;
}

const BoxMap &emptyMap()
{
    static const BoxMap map;
    return map;
}

// Gives alternative I, or a default-constructed one when another kind is held.
template<std::size_t I, typename Variant>
auto valueOr(const Variant &data) -> std::remove_cvref_t<decltype(std::get<I>(data))>
{
    if (data.index() == I)
        return std::get<I>(data);
    return {};
}

} // namespace

BoxValue::BoxValue(BoxList value) : m_data(std::in_place_index<10>, std::make_shared<const BoxList>(std::move(value)))
{ }

BoxValue::BoxValue(BoxMap value) : m_data(std::in_place_index<11>, std::make_shared<const BoxMap>(std::move(value)))
{ }

// 12:00 at offset +02:00 is held as 10:00 UTC.
BoxValue::BoxValue(const QDateTime &value)
    : m_data(std::in_place_index<12>, value.timeSpec() == Qt::LocalTime ? value : value.toUTC())
{ }

BoxValue BoxValue::bigInt(const QString &decimalText)
{
    // The text is kept as given, with no check that it is a number.
    BoxValue out;
    out.m_data.emplace<13>(BigIntText { decimalText });
    return out;
}

std::optional<bool> BoxValue::asBool() const
{
    if (type() == Type::Bool)
        return std::get<3>(m_data);
    return std::nullopt;
}

std::optional<qint64> BoxValue::asInt() const
{
    if (type() == Type::Int)
        return std::get<1>(m_data);
    if (type() == Type::Double) {
        // 3.0 gives 3, while 3.5, NaN and the infinities give nothing. The range check must
        // precede the cast, which is undefined for a double outside qint64.
        const double d = std::get<2>(m_data);
        // 2^63 itself is out of range, so the bound is exclusive.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<double> BoxValue::asDouble() const
{
    if (type() == Type::Double)
        return std::get<2>(m_data);
    // Beyond 2^53 an integer may be rounded here.
    if (type() == Type::Int)
        return static_cast<double>(std::get<1>(m_data));
    return std::nullopt;
}

std::optional<QString> BoxValue::asText() const
{
    if (type() == Type::Text)
        return std::get<4>(m_data);
    return std::nullopt;
}

QByteArray BoxValue::toBytes() const
{
    return valueOr<5>(m_data);
}

QList<qint64> BoxValue::toIntList() const
{
    return valueOr<6>(m_data);
}

QList<double> BoxValue::toDoubleList() const
{
    return valueOr<7>(m_data);
}

QList<bool> BoxValue::toBoolList() const
{
    return valueOr<8>(m_data);
}

QStringList BoxValue::toTextList() const
{
    return valueOr<9>(m_data);
}

const BoxList &BoxValue::toList() const
{
    return type() == Type::List ? *std::get<10>(m_data) : emptyList();
}

const BoxMap &BoxValue::toMap() const
{
    return type() == Type::Map ? *std::get<11>(m_data) : emptyMap();
}

QDateTime BoxValue::toDateTime() const
{
    return valueOr<12>(m_data);
}

QString BoxValue::bigIntText() const
{
    return type() == Type::BigInt ? std::get<13>(m_data).digits : QString();
}

BoxValue BoxValue::value(const QString &key) const
{
    // A linear search in which the first match wins. Keys that are not text never match, and a
    // stored null looks the same as a missing key.
    for (const auto &[entryKey, entryValue] : toMap()) {
        if (entryKey.asText() == key)
            return entryValue;
    }
    return {};
}

bool operator==(const BoxValue &a, const BoxValue &b)
{
    // Int 1 and Double 1.0 are therefore unequal, although asDouble() gives 1.0 for both.
    if (a.type() != b.type())
        return false;
    // Lists and maps are compared by content; comparing the variants would only compare their
    // shared pointers.
    switch (a.type()) {
    case BoxValue::Type::List:
        return a.toList() == b.toList();
    case BoxValue::Type::Map:
        return a.toMap() == b.toMap();
    case BoxValue::Type::DateTime:
        // Same instant and same zone flag, as the file would tell them apart.
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    default:
        return a.m_data == b.m_data;
    }
}

} // namespace quorvalis
