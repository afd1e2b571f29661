#include "core/utils/json.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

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
    if (text.size() - pos > 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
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
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    constexpr auto maxPositive = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    if (negative) {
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
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Beyond the range of a 64-bit integer nothing sensible can be given.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2233720368547758e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.is_string())
        return parseIntegerLiteral(value.get_ref<const std::string &>());
    return std::nullopt;
}

std::optional<double> asDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::string text = trimmed(value.get_ref<const std::string &>());
        if (text.empty())
            return std::nullopt;
        const QByteArray bytes = QByteArray::fromStdString(text);
        bool ok = false;
        const double d = bytes.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return d;
    }
    return std::nullopt;
}

std::optional<QString> asString(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return toQString(value.get_ref<const std::string &>());
}

const Json &jsonAt(const Json &object, std::string_view key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

int jsonNestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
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

std::optional<Json> parseJson(std::string_view text, QString *error)
{
    // Counted before the parser runs, so no deep value is ever built.
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        if (error)
            *error = QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth);
        return std::nullopt;
    }
    try {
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

QByteArray toPrettyJson(const Json &value)
{
    return QByteArray::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

QByteArray toCompactJson(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

} // namespace quorvalis
