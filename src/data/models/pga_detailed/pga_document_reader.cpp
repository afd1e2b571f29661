#include "data/models/pga_detailed/pga_document_reader.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace quorvalis {

namespace {

namespace od = simdjson::ondemand;

// Objects with more members than this get an index, so that a hostile object
// of many keys does not cost a quadratic search for duplicates.
constexpr size_t kIndexedObjectSize = 16;

struct Converter
{
    QString failure;

    bool fail(const char *what, simdjson::error_code code = simdjson::SUCCESS)
    {
        failure = code == simdjson::SUCCESS
            ? QString::fromLatin1(what)
            : QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(simdjson::error_message(code)));
        return false;
    }

    // An integer beyond 64 bits, which the parser does not take: kept as a
    // real, so the real mode can read it and the integer mode refuses it.
    bool wideInteger(od::value value, Json &out, simdjson::error_code code)
    {
        std::string_view token = value.raw_json_token();
        while (!token.empty()
            && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
            token.remove_suffix(1);
        const size_t digitsFrom = !token.empty() && token.front() == '-' ? 1 : 0;
        if (token.size() <= digitsFrom || token.size() > 400
            || token.find_first_not_of("0123456789", digitsFrom) != std::string_view::npos)
            return fail("invalid number", code);
        const double v = std::strtod(std::string(token).c_str(), nullptr);
        if (!std::isfinite(v))
            return fail("number out of range");
        out = Json(v);
        return true;
    }

    bool number(od::value value, Json &out)
    {
        od::number_type type;
        if (auto code = value.get_number_type().get(type))
            return wideInteger(value, out, code);
        switch (type) {
        case od::number_type::signed_integer: {
            int64_t v = 0;
            if (auto code = value.get_int64().get(v))
                return wideInteger(value, out, code);
            out = Json(v);
            return true;
        }
        case od::number_type::unsigned_integer: {
            uint64_t v = 0;
            if (auto code = value.get_uint64().get(v))
                return wideInteger(value, out, code);
            out = Json(v);
            return true;
        }
        case od::number_type::floating_point_number:
            break;
        }
        double v = 0.0;
        if (auto code = value.get_double().get(v))
            return fail("number out of range", code);
        if (!std::isfinite(v))
            return fail("number out of range");
        out = Json(v);
        return true;
    }

    bool object(od::object members, Json &out, int depth)
    {
        out = Json::object();
        auto &map = out.get_ref<Json::object_t &>();
        // The keys as unescaped into the parser's buffer, which outlives the
        // walk (the map's own strings move as it grows).
        std::vector<std::string_view> keys;
        std::unordered_map<std::string_view, size_t> index;
        for (auto field : members) {
            std::string_view key;
            if (auto code = field.unescaped_key().get(key))
                return fail("invalid key", code);
            od::value member;
            if (auto code = field.value().get(member))
                return fail("invalid member", code);
            Json child;
            if (!convert(member, child, depth + 1))
                return false;
            if (keys.size() >= kIndexedObjectSize && index.empty()) {
                for (size_t i = 0; i < keys.size(); ++i)
                    index.emplace(keys[i], i);
            }
            std::optional<size_t> at;
            if (!index.empty()) {
                if (auto found = index.find(key); found != index.end())
                    at = found->second;
            } else {
                for (size_t i = 0; i < keys.size(); ++i) {
                    if (keys[i] == key) {
                        at = i;
                        break;
                    }
                }
            }
            // A repeated key keeps its first place and its last value.
            if (at) {
                (map.begin() + std::ptrdiff_t(*at))->second = std::move(child);
                continue;
            }
            map.emplace_back(std::string(key), std::move(child));
            keys.push_back(key);
            if (!index.empty())
                index.emplace(key, keys.size() - 1);
        }
        return true;
    }

    bool convert(od::value value, Json &out, int depth)
    {
        if (depth > kMaxJsonDepth)
            return fail("JSON nested too deeply");
        od::json_type type;
        if (auto code = value.type().get(type))
            return fail("invalid value", code);
        switch (type) {
        case od::json_type::object: {
            od::object members;
            if (auto code = value.get_object().get(members))
                return fail("invalid object", code);
            return object(members, out, depth);
        }
        case od::json_type::array: {
            od::array elements;
            if (auto code = value.get_array().get(elements))
                return fail("invalid list", code);
            out = Json::array();
            for (auto element : elements) {
                od::value item;
                if (auto code = element.get(item))
                    return fail("invalid list element", code);
                Json child;
                if (!convert(item, child, depth + 1))
                    return false;
                out.push_back(std::move(child));
            }
            return true;
        }
        case od::json_type::number:
            return number(value, out);
        case od::json_type::string: {
            std::string_view text;
            if (auto code = value.get_string().get(text))
                return fail("invalid text", code);
            out = Json(std::string(text));
            return true;
        }
        case od::json_type::boolean: {
            bool flag = false;
            if (auto code = value.get_bool().get(flag))
                return fail("invalid truth value", code);
            out = Json(flag);
            return true;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto code = value.is_null().get(isNull); code || !isNull)
                return fail("invalid null", code);
            out = Json();
            return true;
        }
        }
        return fail("invalid value");
    }
};

} // namespace

std::optional<Json> readPgaJson(const QByteArray &bytes, QString *error)
{
    const auto refuse = [error](QString reason) -> std::optional<Json> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    if (bytes.size() > kMaxPgaDocumentBytes)
        return refuse(QStringLiteral("the document exceeds %1 bytes").arg(kMaxPgaDocumentBytes));
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    // Counted before parsing: the walk below recurses once per level.
    if (jsonNestingDepth(view) > kMaxJsonDepth)
        return refuse(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth));

    // One parser per document: a pooled one would keep the index of the
    // largest document ever read for the life of the worker thread.
    od::parser parser;
    const simdjson::padded_string padded(view);
    od::document document;
    if (auto code = parser.iterate(padded).get(document))
        return refuse(QString::fromLatin1(simdjson::error_message(code)));
    od::json_type type;
    if (auto code = document.type().get(type))
        return refuse(QString::fromLatin1(simdjson::error_message(code)));
    if (type != od::json_type::object)
        return refuse(QStringLiteral("the document is not a JSON object"));
    od::object root;
    if (auto code = document.get_object().get(root))
        return refuse(QString::fromLatin1(simdjson::error_message(code)));
    Converter converter;
    Json out;
    if (!converter.object(root, out, 1))
        return refuse(converter.failure);
    // Past the last token there is no location to give.
    const char *rest = nullptr;
    if (document.current_location().get(rest) == simdjson::SUCCESS)
        return refuse(QStringLiteral("text after the document"));
    return out;
}

PGADecodeResult decodePGADetails(const QByteArray &bytes)
{
    PGADecodeResult result;
    result.decodedOn = QThread::currentThread();
    QString reason;
    std::optional<Json> json = readPgaJson(bytes, &reason);
    if (!json) {
        const QString detail = QStringLiteral("FormatException: ") + reason;
        result.formatError = HttpUnderlyingError { HttpUnderlyingError::Type::format, detail };
        return result;
    }
    try {
        result.document = std::make_shared<const PGADetailsModel>(parsePGADetailsForCompute(*json));
    } catch (const ModelFormatError &error) {
        result.typeError = error.message();
    }
    return result;
}

QFuture<PGADecodeResult> decodePGADetailsInBackground(QByteArray bytes, QThreadPool *pool)
{
    return QtConcurrent::run(
        pool ? pool : QThreadPool::globalInstance(), [bytes = std::move(bytes)] { return decodePGADetails(bytes); });
}

} // namespace quorvalis
