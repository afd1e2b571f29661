#include "data/models/pga_detailed/pga_read_modes.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvalis::pga {

void typeError(const char *key, const char *expected)
{
    throw ModelFormatError(QStringLiteral("%1 is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

namespace {

// Truncates toward zero, so 3.9 gives 3 and -3.9 gives -3. Null, text and truth values fall
// through to the last typeError; optInt filters null out beforehand, requiredInt does not.
qint64 truncatedInteger(const Json &value, const char *key)
{
    // Unsigned first: nlohmann counts an unsigned value as an integer too.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        // 9223372036854775808 would turn negative in the cast, so it is refused here.
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            typeError(key, "a 64-bit integer");
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined. -2^63 itself fits and is accepted.
        const double d = std::trunc(value.get<double>());
        // 2^63 is the first value a 64-bit integer cannot hold.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            typeError(key, "a 64-bit integer");
        return static_cast<qint64>(d);
    }
    typeError(key, "a number");
}

} // namespace

std::optional<qint64> optInt(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    return truncatedInteger(value, key);
}

qint64 requiredInt(const Json &value, const char *key)
{
    return truncatedInteger(value, key);
}

std::optional<double> optReal(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    // Checked before get, since nlohmann would otherwise throw its own exception type instead of
    // ModelFormatError.
    if (!value.is_number())
        typeError(key, "a number");
    return value.get<double>();
}

std::optional<QString> optText(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        typeError(key, "a text");
    return toQString(value.get_ref<const std::string &>());
}

QString anyText(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? QString() : jsonValueText(value);
}

bool flagMode(const Json &object, const char *key)
{
    return asBool(jsonAt(object, key)).value_or(false);
}

Json numberAsGiven(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return Json(0);
    if (!value.is_number())
        typeError(key, "a number");
    return value;
}

const Json &objectMode(const Json &object, const char *key)
{
    // The function returns a reference, so the default needs static lifetime; otherwise the result
    // points into the caller's object and must not outlive it.
    static const Json empty = Json::object();
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_object())
        typeError(key, "an object");
    return value;
}

const Json &listRequired(const Json &object, const char *key)
{
    static const Json empty = Json::array();
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        typeError(key, "a list");
    return value;
}

std::vector<Json> listRequiredCopy(const Json &object, const char *key)
{
    const Json &value = listRequired(object, key);
    return std::vector<Json>(value.begin(), value.end());
}

const Json &asStringMap(const Json &value)
{
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

double toDoubleLenient(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        const QString trimmed = toQString(text).trimmed();
        bool ok = false;
        const double parsed = trimmed.toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

} // namespace quorvalis::pga
