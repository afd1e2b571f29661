#pragma once

// The reading modes of the analysis document. Absent and null never fail; a
// value of a kind its mode refuses throws ModelFormatError, which ends the
// reading of the whole document.

#include "core/utils/json.h"
#include "data/models/model_format_error.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvalis::pga {

// An insertion-ordered map: the document's key order is part of what is
// written back.
template<typename T>
using OrderedMap = std::vector<std::pair<QString, T>>;

[[noreturn]] void typeError(const char *key, const char *expected);

// Any number, truncated toward zero; beyond a 64-bit integer is a type error.
std::optional<qint64> optInt(const Json &object, const char *key);
std::optional<double> optReal(const Json &object, const char *key);
std::optional<QString> optText(const Json &object, const char *key);

inline qint64 intMode(const Json &object, const char *key, qint64 fallback = 0)
{
    return optInt(object, key).value_or(fallback);
}
inline double realMode(const Json &object, const char *key)
{
    return optReal(object, key).value_or(0.0);
}
inline QString textMode(const Json &object, const char *key)
{
    return optText(object, key).value_or(QString());
}
// A text as it is, a number or a truth value in its ordinary spelling.
QString anyText(const Json &object, const char *key);
// asBool, false for anything it does not recognise.
bool flagMode(const Json &object, const char *key);
// A number as given (integer or real); 0 when absent.
Json numberAsGiven(const Json &object, const char *key);

// The value of an object-mode key: an empty object when absent or null, a
// type error for any other non-object.
const Json &objectMode(const Json &object, const char *key);
// An object as it is, a map with other keys copied with text keys (nothing
// to do for JSON), anything else an empty object.
const Json &asStringMap(const Json &value);
// _toDouble: a number, a decimal text, else 0.0; never fails.
double toDoubleLenient(const Json &value);
// Whole JSON number truncated to an integer; a non-number is a type error
// (null included, for list elements and map values).
qint64 requiredInt(const Json &value, const char *key);

// A list required: absent or null is an empty list, any other non-list a
// type error.
const Json &listRequired(const Json &object, const char *key);
// The same, its elements taken unchanged.
std::vector<Json> listRequiredCopy(const Json &object, const char *key);

// A list required whose every element must be an object, each read as R.
template<typename R>
std::vector<R> recordList(const Json &object, const char *key)
{
    std::vector<R> out;
    for (const Json &element : listRequired(object, key)) {
        if (!element.is_object())
            typeError(key, "a list of objects");
        out.push_back(R::fromJson(element));
    }
    return out;
}

template<typename R>
std::optional<R> objectRequired(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        typeError(key, "an object");
    return R::fromJson(value);
}

template<typename R>
std::optional<R> objectIfOne(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (!value.is_object())
        return std::nullopt;
    return R::fromJson(value);
}

// Writers. A record is anything with toJson().
inline Json toJsonValue(qint64 v)
{
    return Json(v);
}
inline Json toJsonValue(double v)
{
    return Json(v);
}
inline Json toJsonValue(bool v)
{
    return Json(v);
}
inline Json toJsonValue(const QString &v)
{
    return Json(toStdString(v));
}
inline Json toJsonValue(const Json &v)
{
    return v;
}
template<typename R>
requires requires(const R &r)
{
    r.toJson();
}
Json toJsonValue(const R &record)
{
    return record.toJson();
}
template<typename T>
Json toJsonValue(const std::optional<T> &value)
{
    return value ? toJsonValue(*value) : Json();
}
template<typename T>
Json toJsonValue(const std::vector<T> &list)
{
    Json out = Json::array();
    for (const T &item : list)
        out.push_back(toJsonValue(item));
    return out;
}
template<typename T>
Json toJsonValue(const OrderedMap<T> &map)
{
    Json out = Json::object();
    for (const auto &[key, value] : map)
        out[toStdString(key)] = toJsonValue(value);
    return out;
}

// Writes a set member; leaves an unset one out.
template<typename T>
void putIfSet(Json &out, const char *key, const std::optional<T> &value)
{
    if (value)
        out[key] = toJsonValue(*value);
}

} // namespace quorvalis::pga

// Flat records are declared once as a field list, X(kind, member, "key"),
// from which the members, the reader and the writer follow in one order.
#define PGA_TYPE_Int qint64
#define PGA_TYPE_Real double
#define PGA_TYPE_Text QString
#define PGA_TYPE_AnyText QString
#define PGA_TYPE_Flag bool
#define PGA_TYPE_OptText std::optional<QString>
#define PGA_READ_Int(o, k) ::quorvalis::pga::intMode(o, k)
#define PGA_READ_Real(o, k) ::quorvalis::pga::realMode(o, k)
#define PGA_READ_Text(o, k) ::quorvalis::pga::textMode(o, k)
#define PGA_READ_AnyText(o, k) ::quorvalis::pga::anyText(o, k)
#define PGA_READ_Flag(o, k) ::quorvalis::pga::flagMode(o, k)
#define PGA_READ_OptText(o, k) ::quorvalis::pga::optText(o, k)
#define PGA_DECLARE_FIELD(kind, member, key) PGA_TYPE_##kind member {};
#define PGA_READ_FIELD(kind, member, key) r.member = PGA_READ_##kind(o, key);
#define PGA_WRITE_FIELD(kind, member, key) out[key] = ::quorvalis::pga::toJsonValue(member);

#define PGA_FLAT_RECORD(Name, FIELDS)                                                                                  \
    struct Name                                                                                                        \
    {                                                                                                                  \
        FIELDS(PGA_DECLARE_FIELD)                                                                                      \
        static Name fromJson(const Json &object);                                                                      \
        Json toJson() const;                                                                                           \
        bool operator==(const Name &) const = default;                                                                 \
    };

#define PGA_FLAT_RECORD_IMPL(Name, FIELDS)                                                                             \
    Name Name::fromJson(const Json &o)                                                                                 \
    {                                                                                                                  \
        Name r;                                                                                                        \
        FIELDS(PGA_READ_FIELD)                                                                                         \
        return r;                                                                                                      \
    }                                                                                                                  \
    Json Name::toJson() const                                                                                          \
    {                                                                                                                  \
        Json out = Json::object();                                                                                     \
        FIELDS(PGA_WRITE_FIELD)                                                                                        \
        return out;                                                                                                    \
    }
