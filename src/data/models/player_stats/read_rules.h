#pragma once

// The reading rules of the statistics documents. Absent and null are alike.
// Numbers and flags are lenient (asInt, asDouble, asBool: unreadable counts
// as absent); a text, an object or a list of another kind throws
// ModelFormatError, which ends the reading of the whole document.

#include "core/utils/json.h"
#include "data/models/model_format_error.h"

#include <QStringList>

#include <vector>

namespace quorvalis::stats {

[[noreturn]] void typeError(const char *key, const char *expected);

inline qint64 integer(const Json &object, const char *key, qint64 fallback = 0)
{
    return asInt(jsonAt(object, key)).value_or(fallback);
}
inline double decimal(const Json &object, const char *key, double fallback = 0.0)
{
    return asDouble(jsonAt(object, key)).value_or(fallback);
}
inline bool flag(const Json &object, const char *key)
{
    return asBool(jsonAt(object, key)).value_or(false);
}
// A string when present.
QString text(const Json &object, const char *key);
// An object when present: nullptr when absent.
const Json *object(const Json &parent, const char *key);
// A list when present: an empty list when absent.
const Json &list(const Json &object, const char *key);
// A list whose every element is a string.
QStringList textList(const Json &object, const char *key);
// The text form of any present value (123 gives "123"); absent gives "".
QString textForm(const Json &object, const char *key);

// A list whose every element is an object, each read as R.
template<typename R>
std::vector<R> recordList(const Json &parent, const char *key)
{
    std::vector<R> out;
    const Json &elements = list(parent, key);
    out.reserve(elements.size());
    for (const Json &element : elements) {
        if (!element.is_object())
            typeError(key, "a list of objects");
        out.push_back(R::fromJson(element));
    }
    return out;
}

// The match record's own readers (and the trend's "coached"): never absent.
// Any number truncated toward zero, a decimal integer text parsed; beyond a
// 64-bit integer, or anything else, 0.
qint64 matchInteger(const Json &value);
// A finite number as a real, a numeric text parsed; anything else 0.0.
double matchReal(const Json &value);
// true, a non-zero number, or a text that lower-cased (not trimmed) is
// "true" or "1"; anything else false.
bool matchFlag(const Json &value);

Json texts(const QStringList &list);

template<typename R>
Json records(const std::vector<R> &list)
{
    Json out = Json::array();
    for (const R &record : list)
        out.push_back(record.toJson());
    return out;
}

} // namespace quorvalis::stats
