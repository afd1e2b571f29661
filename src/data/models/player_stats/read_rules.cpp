/*
 * Turns members of a decoded JSON object into Qt values in two ways. The strict readers (text,
 * object, list, textList) look a member up by key, give an empty value for null, and throw through
 * typeError when the kind is wrong. The match readers take a value that is already looked up and
 * turn what they cannot use into 0, 0.0 or false. The references and pointers handed back lead
 * into the caller's document or to a shared empty list, so the document must outlive them.
 */
#include "data/models/player_stats/read_rules.h"

#include <cmath>
#include <limits>

namespace quorvalis::stats {

void typeError(const char *key, const char *expected)
{
    throw ModelFormatError(QStringLiteral("%1 is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

QString text(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return {};
    if (!value.is_string())
        typeError(key, "a text");
    return toQString(value.get_ref<const std::string &>());
}

const Json *object(const Json &parent, const char *key)
{
    const Json &value = jsonAt(parent, key);
    if (value.is_null())
        return nullptr;
    if (!value.is_object())
        typeError(key, "an object");
    return &value;
}

const Json &list(const Json &object, const char *key)
{
    // Static because a reference to it is returned: a local array would be gone before the caller
    // could iterate over it.
    static const Json empty = Json::array();
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        typeError(key, "a list");
    return value;
}

QStringList textList(const Json &object, const char *key)
{
    QStringList out;
    // One element of another kind, null included, throws, so no partly filled list gets out.
    for (const Json &element : list(object, key)) {
        if (!element.is_string())
            typeError(key, "a list of texts");
        out.append(toQString(element.get_ref<const std::string &>()));
    }
    return out;
}

QString textForm(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? QString() : jsonValueText(value);
}

qint64 matchInteger(const Json &value)
{
    // Tested before is_number_integer, which is true for unsigned values too; a value above
    // 9223372036854775807 gives 0 here instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // 2^63 is the first value a 64-bit integer cannot hold; converting
        // anything from there on would be undefined.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return 0;
        return qint64(d);
    }
    if (value.is_string()) {
        // " 42 " gives 42, while "4.5", "0x10" and an empty text fail the base 10 parse and give
        // 0.
        const QString trimmed = toQString(value.get_ref<const std::string &>()).trimmed();
        bool ok = false;
        const qint64 parsed = trimmed.toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

double matchReal(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const QString trimmed = toQString(value.get_ref<const std::string &>()).trimmed();
        bool ok = false;
        // Qt also parses "inf" and "nan" with ok set, so ok alone is not enough.
        const double parsed = trimmed.toDouble(&ok);
        // A non-finite real could not be written back as JSON.
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

bool matchFlag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Floats are compared as floats: read as an integer, 0.5 would become 0 and count as false.
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_number())
        return value.get<qint64>() != 0;
    if (value.is_string()) {
        const QString lowered = toQString(value.get_ref<const std::string &>()).toLower();
        return lowered == u"true" || lowered == u"1";
    }
    return false;
}

Json texts(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &item : list)
        out.push_back(toStdString(item));
    return out;
}

} // namespace quorvalis::stats
