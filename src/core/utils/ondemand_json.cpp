#include "core/utils/ondemand_json.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvalis::ondemand {

namespace {

// Objects with more members than this get an index, so that a hostile object
// of many keys does not cost a quadratic search for duplicates.

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An integer beyond 64 bits, which the parser does not take: kept as a real.
Json wideInteger(od::value value)
{
    std::string_view token = value.raw_json_token();
    while (!token.empty() && isBlank(token.back()))
        token.remove_suffix(1);
    const size_t digitsFrom = !token.empty() && token.front() == '-' ? 1 : 0;
    // JSON's grammar: digits only, and no leading zero ("0883" is no number).
    if (token.size() <= digitsFrom || token.size() > 400
        || token.find_first_not_of("0123456789", digitsFrom) != std::string_view::npos
        || (token[digitsFrom] == '0' && token.size() > digitsFrom + 1))
        throw JsonFormatError("invalid number");
    const double v = std::strtod(std::string(token).c_str(), nullptr);
    if (!std::isfinite(v))
        throw JsonFormatError("number out of range");
    return Json(v);
}

// The depth of a container whose parent is at `parent`; refused past the cap
// before anything in it is read, so the walks recurse a bounded number of
// times.
int childDepth(int parent)
{
    if (parent + 1 > kMaxJsonDepth)
        throw JsonFormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth).toStdString());
    return parent + 1;
}

} // namespace

// Documents up to this size use their thread's parser.
constexpr qsizetype kSharedParserBytes = 256 * 1024;

ObjectDocument::ObjectDocument(const QByteArray &bytes, qint64 maxBytes)
{
    if (bytes.size() > maxBytes)
        throw JsonFormatError(QStringLiteral("the document exceeds %1 bytes").arg(maxBytes).toStdString());
    thread_local od::parser shared;
    thread_local bool sharedInUse = false;
    if (bytes.size() <= kSharedParserBytes && !sharedInUse) {
        sharedInUse = true;
        m_sharedInUse = &sharedInUse;
        m_parser = &shared;
    } else {
        m_ownParser = std::make_unique<od::parser>();
        m_parser = m_ownParser.get();
    }
    m_padded = simdjson::padded_string(bytes.constData(), size_t(bytes.size()));
    m_document = m_parser->iterate(m_padded);
    if (m_document.type() != od::json_type::object)
        throw JsonFormatError("the document is not a JSON object");
    m_root = m_document.get_object();
}

ObjectDocument::~ObjectDocument()
{
    if (m_sharedInUse)
        *m_sharedInUse = false;
}

const char *ObjectDocument::location()
{
    const char *at = nullptr;
    if (m_document.current_location().get(at) != simdjson::SUCCESS)
        return m_padded.data() + m_padded.size();
    return at;
}

void ObjectDocument::finish()
{
    // Past the last token there is no location to give.
    const char *rest = nullptr;
    if (m_document.current_location().get(rest) == simdjson::SUCCESS)
        throw JsonFormatError("text after the document");
}

Json readNumber(od::value value)
{
    od::number number;
    if (value.get_number().get(number))
        return wideInteger(value);
    switch (number.get_number_type()) {
    case od::number_type::signed_integer:
        return Json(number.get_int64());
    case od::number_type::unsigned_integer:
        return Json(number.get_uint64());
    case od::number_type::floating_point_number:
        break;
    }
    const double v = number.get_double();
    if (!std::isfinite(v))
        throw JsonFormatError("number out of range");
    return Json(v);
}

Json readScalar(od::value value, int depth)
{
    switch (value.type().value()) {
    case od::json_type::object:
    case od::json_type::array:
        skipValue(value, depth);
        return Json();
    case od::json_type::number:
        return readNumber(value);
    case od::json_type::string:
        return Json(std::string(std::string_view(value.get_string())));
    case od::json_type::boolean:
        return Json(bool(value.get_bool()));
    case od::json_type::null:
        if (!value.is_null())
            throw JsonFormatError("invalid null");
        return Json();
    }
    throw JsonFormatError("invalid value");
}

Json readObject(od::object members, int depth)
{
    Json out = Json::object();
    auto &map = out.get_ref<Json::object_t &>();
    KeyPositions places;
    for (auto field : members) {
        const std::string_view key = field.unescaped_key();
        Json child = readValue(field.value(), depth);
        if (const std::optional<size_t> at = places.placeOf(key))
            (map.begin() + std::ptrdiff_t(*at))->second = std::move(child);
        else
            map.Json::object_t::Container::emplace_back(std::string(key), std::move(child));
    }
    return out;
}

Json readValue(od::value value, int depth)
{
    switch (value.type().value()) {
    case od::json_type::array: {
        const int inner = childDepth(depth);
        Json out = Json::array();
        for (auto element : value.get_array())
            out.push_back(readValue(element.value(), inner));
        return out;
    }
    case od::json_type::object:
        return readObject(value.get_object(), childDepth(depth));
    default:
        return readScalar(value, depth);
    }
}

void skipValue(od::value value, int depth)
{
    switch (value.type().value()) {
    case od::json_type::array: {
        const int inner = childDepth(depth);
        for (auto element : value.get_array())
            skipValue(element.value(), inner);
        return;
    }
    case od::json_type::object: {
        const int inner = childDepth(depth);
        for (auto field : value.get_object()) {
            // The key's escapes are checked too.
            (void)field.unescaped_key().value();
            skipValue(field.value(), inner);
        }
        return;
    }
    case od::json_type::string:
        // Unescaped into the parser's buffer, so checked without a copy.
        (void)std::string_view(value.get_string());
        return;
    default:
        (void)readScalar(value, depth);
        return;
    }
}

const char *startOf(od::value value)
{
    return std::string_view(value.raw_json_token()).data();
}

std::string_view textSince(ObjectDocument &document, const char *start)
{
    std::string_view text(start, size_t(document.location() - start));
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace quorvalis::ondemand
