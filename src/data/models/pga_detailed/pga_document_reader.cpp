#include "data/models/pga_detailed/pga_document_reader.h"

#include "core/utils/ondemand_json.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace quorvalis {

namespace {

namespace od = simdjson::ondemand;

// Objects with more members than this get an index, so that a hostile object
// of many keys does not cost a quadratic search for duplicates.
constexpr size_t kIndexedObjectSize = ondemand::KeyPositions::kIndexedSize;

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
        // JSON's grammar: digits only, and no leading zero ("0883" is no
        // number, whatever a lenient reader would make of it).
        if (token.size() <= digitsFrom || token.size() > 400
            || token.find_first_not_of("0123456789", digitsFrom) != std::string_view::npos
            || (token[digitsFrom] == '0' && token.size() > digitsFrom + 1))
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
        // A repeated key keeps its first place and its last value.
        ondemand::KeyPositions places;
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
            if (const std::optional<size_t> at = places.placeOf(key))
                (map.begin() + std::ptrdiff_t(*at))->second = std::move(child);
            else
                map.emplace_back(std::string(key), std::move(child));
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

// The fast road: simdjson's DOM parser, which picks the widest kernel of the
// processor it runs on (the on-demand front end of this simdjson is built
// for the baseline x86-64 kernel only, a few times slower here), then the
// records read straight from the parse. Every rule of the Json road holds:
// a repeated key keeps its last value, integers keep their kind, and the
// small members go through the very readers the Json road uses.
namespace dom = simdjson::dom;

// The last member of that key, as the Json road keeps it; nothing when the
// object has none.
std::optional<dom::element> lastMember(dom::object object, std::string_view key)
{
    std::optional<dom::element> found;
    for (const dom::key_value_pair member : object) {
        if (member.key == key)
            found = member.value;
    }
    return found;
}

bool isNull(const std::optional<dom::element> &value)
{
    return !value || value->is_null();
}

// An object's members, first place and last value for a repeated key.
std::vector<std::pair<std::string_view, dom::element>> uniqueMembers(dom::object object)
{
    std::vector<std::pair<std::string_view, dom::element>> out;
    out.reserve(object.size());
    for (const dom::key_value_pair member : object)
        out.emplace_back(member.key, member.value);
    if (out.size() < 2)
        return out;
    if (out.size() <= kIndexedObjectSize) {
        bool repeated = false;
        for (size_t a = 0; a < out.size() && !repeated; ++a) {
            for (size_t b = a + 1; b < out.size() && !repeated; ++b)
                repeated = out[a].first == out[b].first;
        }
        if (!repeated)
            return out;
    }
    // Repeats are rare: found by sorting the places by key (a hostile object
    // of many keys costs n log n, never n squared), merged only when found.
    std::vector<uint32_t> places(out.size());
    for (uint32_t i = 0; i < places.size(); ++i)
        places[i] = i;
    std::stable_sort(
        places.begin(), places.end(), [&out](uint32_t a, uint32_t b) { return out[a].first < out[b].first; });
    std::vector<bool> dropped;
    for (size_t i = 1; i < places.size(); ++i) {
        if (out[places[i]].first != out[places[i - 1]].first)
            continue;
        // A run of one key: its first place takes the value of its last.
        size_t end = i;
        while (end + 1 < places.size() && out[places[end + 1]].first == out[places[i]].first)
            ++end;
        dropped.resize(out.size());
        out[places[i - 1]].second = out[places[end]].second;
        for (size_t k = i; k <= end; ++k)
            dropped[places[k]] = true;
        i = end;
    }
    if (!dropped.empty()) {
        size_t kept = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (!dropped[i])
                out[kept++] = out[i];
        }
        out.resize(kept);
    }
    return out;
}

// The value as the Json road builds it (the depth was counted before the
// parse, so the recursion is bounded).
Json toJson(dom::element element)
{
    switch (element.type()) {
    case dom::element_type::OBJECT: {
        Json out = Json::object();
        auto &members = out.get_ref<Json::object_t &>();
        const auto unique = uniqueMembers(element.get_object().value_unsafe());
        members.reserve(unique.size());
        // The vector's own append: the keys are already unique.
        for (const auto &[key, value] : unique)
            members.Json::object_t::Container::emplace_back(std::string(key), toJson(value));
        return out;
    }
    case dom::element_type::ARRAY: {
        Json out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        const dom::array array = element.get_array().value_unsafe();
        items.reserve(array.size());
        for (const dom::element item : array)
            items.push_back(toJson(item));
        return out;
    }
    case dom::element_type::INT64:
        return Json(element.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case dom::element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Json();
}

Json toJson(const std::optional<dom::element> &value)
{
    return value ? toJson(*value) : Json();
}

// Object mode: absent or null is nothing, another kind a type error.
std::optional<dom::object> objectOrNothing(const std::optional<dom::element> &value, const char *key)
{
    if (isNull(value))
        return std::nullopt;
    if (!value->is_object())
        pga::typeError(key, "an object");
    return value->get_object().value_unsafe();
}

template<typename Entry, typename Read>
std::vector<Entry> series(std::optional<dom::element> value, Read read)
{
    std::vector<Entry> out;
    if (!value || !value->is_array())
        return out;
    const dom::array elements = value->get_array().value_unsafe();
    out.reserve(elements.size());
    for (const dom::element element : elements) {
        // A 64-bit integer is the one kind both rules keep as it is.
        if (element.type() == dom::element_type::INT64) {
            out.push_back(element.get_int64().value_unsafe());
            continue;
        }
        // Any other scalar costs nothing to hold as Json, so the element
        // rules of the Json road decide.
        const Json item = toJson(element);
        if constexpr (std::is_same_v<Entry, qint64>) {
            if (const auto entry = read(item))
                out.push_back(*entry);
        } else {
            out.push_back(read(item));
        }
    }
    return out;
}

GraphInfo graphInfo(dom::object o)
{
    const std::optional<dom::object> raw = objectOrNothing(lastMember(o, "raw"), "raw");
    const std::optional<dom::object> benchmarks = objectOrNothing(lastMember(o, "benchmarks"), "benchmarks");
    const std::optional<dom::element> metadata = lastMember(o, "metadata");
    objectOrNothing(metadata, "metadata");
    const dom::object rawBlock = raw ? *raw : o;
    GraphInfo r;
    const auto rawSeries = [&](const char *key) {
        return series<qint64>(
            lastMember(rawBlock, key), [key](const Json &item) { return pga::rawSeriesElement(item, key); });
    };
    r.gold = rawSeries("gold");
    r.net_worth = rawSeries("net_worth");
    r.xp = rawSeries("xp");
    const auto benchmarkSeries = [&](const char *key) {
        return benchmarks ? series<std::optional<qint64>>(lastMember(*benchmarks, key), &pga::benchmarkSeriesElement)
                          : std::vector<std::optional<qint64>> {};
    };
    r.benchmark_gold = benchmarkSeries("gold");
    r.benchmark_net_worth = benchmarkSeries("net_worth");
    r.benchmark_xp = benchmarkSeries("xp");
    r.metadata = GraphMetadata::fromJson(isNull(metadata) ? Json::object() : toJson(metadata));
    return r;
}

pga::OrderedMap<KeyItem> keyItems(const std::optional<dom::element> &value)
{
    pga::OrderedMap<KeyItem> out;
    if (!value || !value->is_object())
        return out;
    const auto members = uniqueMembers(value->get_object().value_unsafe());
    out.reserve(members.size());
    for (const auto &[key, item] : members) {
        if (key == "metadata" || (!key.empty() && key.front() == '_'))
            continue;
        if (!item.is_object())
            pga::typeError("key_items_timing", "a map of objects");
        // One pass over the item, the last of each key kept.
        static constexpr std::string_view kFields[] = { "id", "img_name", "time", "count" };
        std::optional<dom::element> found[4];
        const dom::object fields = item.get_object().value_unsafe();
        for (const dom::key_value_pair field : fields) {
            for (int i = 0; i < 4; ++i) {
                if (field.key == kFields[i])
                    found[i] = field.value;
            }
        }
        // A nested object counts as absent.
        const auto member = [&found](int i) { return found[i] && found[i]->is_object() ? Json() : toJson(found[i]); };
        out.emplace_back(QString::fromUtf8(key.data(), qsizetype(key.size())),
            KeyItem::fromMembers(member(0), member(1), member(2), member(3)));
    }
    return out;
}

UniversalMetrics universalMetrics(dom::object o)
{
    // Everything but the metadata is a few numbers; the metadata is kept as
    // given, so it is built once, straight into the record.
    Json small = Json::object();
    std::optional<dom::element> metadata;
    for (const auto &[key, value] : uniqueMembers(o)) {
        if (key == "metadata")
            metadata = value;
        else
            small[std::string(key)] = toJson(value);
    }
    UniversalMetrics r = UniversalMetrics::fromJson(small);
    if (const std::optional<dom::object> object = objectOrNothing(metadata, "metadata"))
        r.metadata = toJson(*metadata);
    return r;
}

// The other members the records read; the rest of a document is never read.
const std::set<std::string_view> kSmallRootMembers { "status", "failure_display", "failure_reason", "detection_vision",
    "general_match_info", "hero_specific_info", "level_progress", "phase_wise_stats", "role_wise_metrics",
    "session_screen", "summary", "total_hero_healing_done", "ai_phase_analysis" };

// Nothing when the parser refuses the bytes; the caller then takes the Json
// road, which words the refusal (or, for an integer beyond 64 bits, reads it).
std::optional<PGADecodeResult> decodeFromDom(std::string_view view)
{
    // The parser's own depth limit is the cap, counted as jsonNestingDepth
    // counts it, so the text needs no count of its own first.
    dom::parser parser;
    dom::element root;
    if (parser.allocate(view.size(), kMaxJsonDepth) != simdjson::SUCCESS
        || parser.parse(view.data(), view.size()).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    PGADecodeResult result;
    result.decodedOn = QThread::currentThread();
    if (!root.is_object()) {
        result.formatError = HttpUnderlyingError { HttpUnderlyingError::Type::format,
            QStringLiteral("FormatException: the document is not a JSON object") };
        return result;
    }
    std::optional<dom::element> graph;
    std::optional<dom::element> items;
    std::optional<dom::element> universal;
    Json small = Json::object();
    for (const auto &[key, value] : uniqueMembers(root.get_object().value_unsafe())) {
        if (key == "graph_info")
            graph = value;
        else if (key == "key_items_timing")
            items = value;
        else if (key == "universal_metrics")
            universal = value;
        else if (kSmallRootMembers.contains(key))
            small.get_ref<Json::object_t &>().Json::object_t::Container::emplace_back(std::string(key), toJson(value));
    }
    const PGALargeMembers large {
        [&] {
            const std::optional<dom::object> object = objectOrNothing(graph, "graph_info");
            return object ? graphInfo(*object) : GraphInfo::fromJson(Json::object());
        },
        [&] { return keyItems(items); },
        [&] {
            const std::optional<dom::object> object = objectOrNothing(universal, "universal_metrics");
            return object ? universalMetrics(*object) : UniversalMetrics::fromJson(Json::object());
        },
    };
    try {
        result.document = std::make_shared<const PGADetailsModel>(PGADetailsModel::fromJson(small, large));
    } catch (const ModelFormatError &error) {
        result.typeError = error.message();
    }
    return result;
}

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
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    if (bytes.size() <= kMaxPgaDocumentBytes) {
        if (std::optional<PGADecodeResult> fast = decodeFromDom(view))
            return std::move(*fast);
    }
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
