/*
 * Parses JSON text into Json values, reads loosely typed values out of them and writes them back
 * as text or QVariant. Both parsers count the nesting before building anything; parseLargeJson
 * then tries simdjson and converts its result to the value nlohmann would give, falling back to
 * parseJson where the two could differ or simdjson refuses. Parse errors come back as an empty
 * optional with an optional message. The as... readers likewise return an empty optional for a
 * value they cannot convert.
 */
#include "core/utils/json.h"

#include "core/utils/json_variant.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_set>

namespace quorvalis {

namespace {

std::string trimmed(std::string_view text)
{
    const auto isBlank
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Reads an optional sign and then decimal or 0x digits, up to the end of the trimmed text: " -0x1F
// " gives -31, while "1.5" and "12a" give nothing.
std::optional<qint64> parseIntegerLiteral(std::string_view raw)
{
    const std::string text = trimmed(raw);
    if (text.empty())
        return std::nullopt;
    size_t pos = 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal and is refused at
    // the x.
    if (text.size() - pos > 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Reached with nothing left when the text is a lone sign.
    if (pos >= text.size())
        return std::nullopt;
    unsigned long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, since unsigned overflow would wrap silently. In base 10,
        // 1844674407370955161 may still take the digit 5, which gives the largest 64-bit value,
        // but not 6.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    constexpr auto maxPositive = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    if (negative) {
        // The negative side reaches one further than the positive. The magnitude of
        // -9223372036854775808 does not fit a qint64, so it cannot be cast and negated and is
        // returned as the minimum directly.
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return static_cast<qint64>(magnitude);
}

} // namespace

QString jsonValueText(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    // Other kinds become compact JSON, so null reads "null". The replace handler swaps invalid
    // UTF-8 for a replacement character where the default would throw.
    return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<bool> asBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>() != 0;
    if (value.is_number_unsigned())
        return value.get<quint64>() != 0;
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        // Blanks and case are ignored, so " YES " is true. Texts outside the two lists give
        // nothing: "2" has no answer although the number 2 is true.
        std::string text = trimmed(value.get_ref<const std::string &>());
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text == "true" || text == "1" || text == "yes")
            return true;
        if (text == "false" || text == "0" || text == "no")
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> asInt(const Json &value)
{
    // Unsigned first: nlohmann counts an unsigned value as an integer too,
    // and 2^64 - 1 read as a signed one is -1.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Beyond the range of a 64-bit integer nothing sensible can be given.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2233720368547758e18)
            return std::nullopt;
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The cast is defined only because the
        // range was checked above.
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.is_string())
        return parseIntegerLiteral(value.get_ref<const std::string &>());
    return std::nullopt;
}

std::optional<double> asDouble(const Json &value)
{
    // Integers beyond 2^53 may be rounded, as a double cannot hold them all.
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::string text = trimmed(value.get_ref<const std::string &>());
        if (text.empty())
            return std::nullopt;
        const QByteArray bytes = QByteArray::fromStdString(text);
        bool ok = false;
        // Reads with a dot as the decimal point whatever the system locale, and refuses trailing
        // text.
        const double d = bytes.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return d;
    }
    return std::nullopt;
}

std::optional<QString> asString(const Json &value)
{
    // Deliberately strict: numbers and booleans give nothing here, whereas jsonValueText turns
    // them into text.
    if (!value.is_string())
        return std::nullopt;
    return toQString(value.get_ref<const std::string &>());
}

// Returns a reference into the object or to a shared null, so calls can be chained without checks.
// The reference lasts no longer than the object, which must not be a temporary if the result is
// kept. A missing key and a stored null look the same.
const Json &jsonAt(const Json &object, std::string_view key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// Finds the deepest level of arrays and objects with a loop, so deep input costs no stack.
// [[1],{"a":[2]}] gives 3. Once the limit is passed it stops, so the result is then just the first
// depth above the limit and not the full one.
int jsonNestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to refuse.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

namespace {

// Counted before any parser runs, so no deep value is ever built.
bool refusedAsTooDeep(std::string_view text, QString *error)
{
    if (jsonNestingDepth(text) <= kMaxJsonDepth)
        return false;
    if (error)
        *error = QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth);
    return true;
}

// simdjson reads "-0" as the integer 0 and nlohmann as a signed zero
// integer; the text is the only place they can be told apart. Strings may
// hold the sequence too, which merely costs the slower reader.
bool holdsMinusZeroInteger(std::string_view text)
{
    for (size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        const size_t next = at + 2;
        if (next == text.size())
            return true;
        const char c = text[next];
        // "[-0]" counts because a bracket follows, while "-0.5" and "1e-07" do not: there the zero
        // is part of a longer number.
        if (c != '.' && c != 'e' && c != 'E' && (c < '0' || c > '9'))
            return true;
    }
    return false;
}

// nlohmann's parser keeps a repeated key at its first place with its last
// value; simdjson hands over every member as written.
bool hasRepeatedKeys(const Json::object_t &members)
{
    if (members.size() < 2)
        return false;
    // Comparing pairs takes at most 120 comparisons for 16 members and needs no allocation; larger
    // objects use a hash set.
    if (members.size() <= 16) {
        for (auto a = members.begin(); a != members.end(); ++a) {
            for (auto b = a + 1; b != members.end(); ++b) {
                if (a->first == b->first)
                    return true;
            }
        }
        return false;
    }
    // The views point into the members' own keys, so the members must not change while the set is
    // in use.
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const auto &member : members) {
        if (!seen.insert(member.first).second)
            return true;
    }
    return false;
}

Json::object_t mergeRepeatedKeys(Json::object_t &members)
{
    Json::object_t merged;
    // The index operator finds an existing key or appends a new one, so a:1, b:2, a:3 becomes a:3,
    // b:2. The values are moved out of the source, which the caller then overwrites.
    for (auto &member : members)
        merged[member.first] = std::move(member.second);
    return merged;
}

// Numbers take nlohmann's kinds: a value without sign or fraction is
// unsigned, a negative one signed, anything else a double.
Json fromSimdjson(simdjson::dom::element element)
{
    using Type = simdjson::dom::element_type;
    // Each unchecked getter below relies on its case having matched the element's type. The
    // recursion is bounded because parseLargeJson has already refused text that is nested too
    // deeply.
    switch (element.type()) {
    case Type::ARRAY: {
        Json out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        const simdjson::dom::array array = element.get_array().value_unsafe();
        items.reserve(array.size());
        for (simdjson::dom::element item : array)
            items.push_back(fromSimdjson(item));
        return out;
    }
    case Type::OBJECT: {
        Json out = Json::object();
        auto &members = out.get_ref<Json::object_t &>();
        const simdjson::dom::object object = element.get_object().value_unsafe();
        members.reserve(object.size());
        // The vector's own append: ordered_map's emplace looks every key up.
        for (const simdjson::dom::key_value_pair member : object)
            members.Json::object_t::Container::emplace_back(std::string(member.key), fromSimdjson(member.value));
        if (hasRepeatedKeys(members))
            members = mergeRepeatedKeys(members);
        return out;
    }
    case Type::INT64: {
        const int64_t value = element.get_int64().value_unsafe();
        // simdjson reports 5 as INT64 and uses UINT64 only above the signed maximum, so
        // non-negative values are recast here to get nlohmann's unsigned kind.
        return value < 0 ? Json(value) : Json(static_cast<uint64_t>(value));
    }
    case Type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case Type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

} // namespace

std::optional<Json> parseJson(std::string_view text, QString *error)
{
    if (refusedAsTooDeep(text, error))
        return std::nullopt;
    try {
        // Empty text and anything left over after the value make this throw, which the handler
        // turns into an empty result. On success the error text is not touched.
        return Json::parse(text.begin(), text.end());
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<Json> parseJson(const QByteArray &bytes, QString *error)
{
    return parseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

std::optional<Json> parseLargeJson(const QByteArray &bytes, QString *error)
{
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (refusedAsTooDeep(text, error))
        return std::nullopt;
    // Has to come before simdjson, whose result no longer shows the sign.
    if (holdsMinusZeroInteger(text))
        return parseJson(text, error);
    try {
        // The root refers to memory owned by the parser, so the parser must live until
        // fromSimdjson has finished. The Json returned holds its own copies.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // Whatever simdjson refuses (a number beyond 64 bits, a leading
        // byte-order mark, a fault) is judged, and worded, by parseJson.
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS)
            return parseJson(text, error);
        return fromSimdjson(root);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QByteArray toPrettyJson(const Json &value)
{
    // Indents by two spaces and, like toCompactJson, replaces invalid UTF-8 so that writing does
    // not throw on it.
    return QByteArray::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

QByteArray toCompactJson(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString toQString(const std::string &utf8)
{
    // Passing the length keeps text after an embedded NUL.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

// Converts recursively; null becomes an invalid QVariant.
QVariant jsonToVariant(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Must precede the integer test, which is true for unsigned values too and would turn 2^64 - 1
    // into -1. Parsed non-negative integers therefore arrive as quint64.
    if (value.is_number_unsigned())
        return QVariant::fromValue(value.get<quint64>());
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qint64>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    if (value.is_array()) {
        QVariantList list;
        for (const Json &item : value)
            list << jsonToVariant(item);
        return list;
    }
    if (value.is_object()) {
        // QVariantMap sorts by key, so the order of the members in the JSON is lost.
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(toQString(it.key()), jsonToVariant(it.value()));
        return map;
    }
    return {};
}

} // namespace quorvalis
