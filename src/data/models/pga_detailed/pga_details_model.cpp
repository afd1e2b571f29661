/*
 * Turns the parsed JSON of one post-game analysis into typed records and writes those records out
 * again under the same keys. PGADetailsModel::fromJson drives the reading: it takes the members in
 * a fixed order, hands each to its record's own reader and gets the three large ones through
 * callbacks, so a document held as Json and one read straight from a DOM parse share one assembly.
 * The helpers at the top settle what counts as absent and what is refused with a type error. Which
 * error a bad document reports depends on the order of these reads.
 */
#include "data/models/pga_detailed/pga_details_model.h"

namespace quorvalis {

using namespace pga;

// The field lists from the header are expanded a second time here, so a row added to a list
// reaches the declaration and the conversions together.
PGA_FLAT_RECORD_IMPL(TeamWiseScore, PGA_TEAM_WISE_SCORE)
PGA_FLAT_RECORD_IMPL(DetectionVision, PGA_DETECTION_VISION)
PGA_FLAT_RECORD_IMPL(MetricMetadata, PGA_METRIC_METADATA)

namespace {

// A copy without "metadata" and "_" keys; a non-object gives nothing.
std::vector<std::pair<std::string, const Json *>> entriesOf(const Json &value)
{
    // The pointers reach into value, so the result must not outlive the document it came from, nor
    // may that document change meanwhile.
    std::vector<std::pair<std::string, const Json *>> out;
    if (!value.is_object())
        return out;
    for (const auto &[key, member] : value.items()) {
        // front() on an empty string is undefined, hence the empty() test first; an entry with an
        // empty key is therefore kept. Of the keys "metadata", "_note" and "10", only "10" passes.
        if (key == "metadata" || (!key.empty() && key.front() == '_'))
            continue;
        out.emplace_back(key, &member);
    }
    return out;
}

// _parseIntList: a non-list is empty; nulls are dropped; any other non-number
// is a type error.
std::vector<qint64> intSeries(const Json &block, const char *key)
{
    std::vector<qint64> out;
    const Json &value = jsonAt(block, key);
    if (!value.is_array())
        return out;
    out.reserve(value.size());
    for (const Json &element : value) {
        // Skipping a null closes the gap: [5, null, 7] becomes 5, 7, so positions after a null no
        // longer match those of the source list.
        if (const auto entry = rawSeriesElement(element, key))
            out.push_back(*entry);
    }
    return out;
}

// _parseNullableIntList: one entry per element.
std::vector<std::optional<qint64>> nullableIntSeries(const Json &block, const char *key)
{
    std::vector<std::optional<qint64>> out;
    const Json &value = jsonAt(block, key);
    if (!value.is_array())
        return out;
    out.reserve(value.size());
    // Nothing is skipped here: [5, null, 7] gives three entries with the middle one empty, and an
    // element such as true becomes a gap as well instead of an error.
    for (const Json &element : value)
        out.push_back(benchmarkSeriesElement(element));
    return out;
}

// Object mode where a non-object value fails, absent or null is nothing.
const Json *optionalObject(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return nullptr;
    if (!value.is_object())
        typeError(key, "an object");
    // Points into object, so it is good only as long as object is.
    return &value;
}

// A number or a text read as a key-item member; a nested object counts as
// absent (as does null), anything else is the mode's type error.
const Json &unlessObject(const Json &object, const char *key)
{
    // Static because the function returns a reference; a local null would be gone by the time the
    // caller read it.
    static const Json none;
    const Json &value = jsonAt(object, key);
    return value.is_object() ? none : value;
}

// An absent or null block gives a default record, while a value of another kind, such as a list,
// is refused. GraphMetadata reads its raw metrics this way, but not its benchmark ones.
MetricMetadata metricRequired(const Json &block, const char *key)
{
    const Json &value = jsonAt(block, key);
    if (value.is_null())
        return {};
    if (!value.is_object())
        typeError(key, "an object");
    return MetricMetadata::fromJson(value);
}

Json metricTexts(const MetricMetadata &gold, const MetricMetadata &netWorth, const MetricMetadata &xp)
{
    // Each inner pair of a text and a value becomes a member: the JSON library turns an
    // initializer list into an object when every element is a two-item list that starts with a
    // string.
    return Json { { "gold", gold.toJson() }, { "net_worth", netWorth.toJson() }, { "xp", xp.toJson() } };
}

} // namespace

namespace pga {

// intSeries calls this, and so does the document reader on the elements of its own parse, so a
// change here alters both routes alike.
std::optional<qint64> rawSeriesElement(const Json &element, const char *key)
{
    if (element.is_null())
        return std::nullopt;
    return requiredInt(element, key);
}

std::optional<qint64> benchmarkSeriesElement(const Json &element)
{
    if (element.is_number())
        return asInt(element);
    if (element.is_string()) {
        bool ok = false;
        // With base 10 fixed, "42" gives 42, while "4.5", "0x2A" and a number beyond 64 bits leave
        // ok false and end as gaps.
        const qint64 parsed = toQString(element.get_ref<const std::string &>()).toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

} // namespace pga

// The members are read one after another, so when several are of a refused kind, the earliest in
// this order is the one reported.
GeneralMatchInfo GeneralMatchInfo::fromJson(const Json &o)
{
    GeneralMatchInfo r;
    r.benchmark_interval = textMode(o, "benchmark_interval");
    r.combined_score = realMode(o, "combined_score");
    r.comparison_rank = intMode(o, "comparison_rank");
    r.dire_score = intMode(o, "dire_score");
    r.duration_display = textMode(o, "duration_display");
    r.duration_seconds = intMode(o, "duration_seconds");
    r.game_mode = textMode(o, "game_mode");
    r.lobby_type = textMode(o, "lobby_type");
    r.match_id = intMode(o, "match_id");
    r.radiant_score = intMode(o, "radiant_score");
    r.radiant_win = flagMode(o, "radiant_win");
    r.team_wise_score = TeamWiseScore::fromJson(objectMode(o, "team_wise_score"));
    return r;
}

Json GeneralMatchInfo::toJson() const
{
    Json out = Json::object();
    out["benchmark_interval"] = toStdString(benchmark_interval);
    out["combined_score"] = combined_score;
    out["comparison_rank"] = comparison_rank;
    out["dire_score"] = dire_score;
    out["duration_display"] = toStdString(duration_display);
    out["duration_seconds"] = duration_seconds;
    out["game_mode"] = toStdString(game_mode);
    out["lobby_type"] = toStdString(lobby_type);
    out["match_id"] = match_id;
    out["radiant_score"] = radiant_score;
    out["radiant_win"] = radiant_win;
    out["team_wise_score"] = team_wise_score.toJson();
    return out;
}

KeyItem KeyItem::fromJson(const Json &o)
{
    // A nested object is filtered out before the checks, so a time of {} reads as if time were
    // missing instead of raising an error. The document reader does the same on its own parse and
    // then calls fromMembers directly.
    return fromMembers(
        unlessObject(o, "id"), unlessObject(o, "img_name"), unlessObject(o, "time"), unlessObject(o, "count"));
}

// Both routes end here, which keeps the defaults in one place: a missing id or time is 0 and a
// missing count is 1. The checks run in the order id, img_name, time, count, and the first bad
// member throws.
KeyItem KeyItem::fromMembers(const Json &id, const Json &img_name, const Json &time, const Json &count)
{
    KeyItem r;
    r.id = id.is_null() ? 0 : requiredInt(id, "id");
    if (!img_name.is_null()) {
        if (!img_name.is_string())
            typeError("img_name", "a text");
        r.img_name = toQString(img_name.get_ref<const std::string &>());
    }
    r.time = time.is_null() ? 0 : requiredInt(time, "time");
    r.count = count.is_null() ? 1 : requiredInt(count, "count");
    return r;
}

Json KeyItem::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["img_name"] = toStdString(img_name);
    out["time"] = time;
    out["count"] = count;
    return out;
}

HeroSpecificInfo HeroSpecificInfo::fromJson(const Json &o)
{
    HeroSpecificInfo r;
    PGA_HERO_SPECIFIC_INFO(PGA_READ_FIELD)
    const Json &steamId = jsonAt(o, "steam_id");
    bool ok = false;
    // Going through text lets a number and a quoted number share one parse. A null never reaches
    // toLongLong, so ok stays false and it ends at 0 just as "abc" does.
    const qint64 parsed = steamId.is_null() ? 0 : jsonValueText(steamId).toLongLong(&ok, 10);
    r.steam_id = ok ? parsed : 0;
    return r;
}

// steam_id goes out as a number even when the source held it as text; fromJson reads both.
Json HeroSpecificInfo::toJson() const
{
    Json out = Json::object();
    PGA_HERO_SPECIFIC_INFO(PGA_WRITE_FIELD)
    out["steam_id"] = steam_id;
    return out;
}

GraphMetadata GraphMetadata::fromJson(const Json &o)
{
    GraphMetadata r;
    r.description = textMode(o, "_description");
    const Json &raw = jsonAt(o, "raw");
    // Without a "raw" object the metrics are taken from the top level. A "raw" of another kind
    // also falls back to it here, whereas GraphInfo::fromJson refuses one.
    const Json &rawBlock = raw.is_object() ? raw : o;
    r.gold = metricRequired(rawBlock, "gold");
    r.net_worth = metricRequired(rawBlock, "net_worth");
    r.xp = metricRequired(rawBlock, "xp");
    const Json &benchmarks = jsonAt(o, "benchmarks");
    // Benchmarks that are missing or no object leave the three optionals empty without an error.
    if (benchmarks.is_object()) {
        r.benchmark_gold = objectIfOne<MetricMetadata>(benchmarks, "gold");
        r.benchmark_net_worth = objectIfOne<MetricMetadata>(benchmarks, "net_worth");
        r.benchmark_xp = objectIfOne<MetricMetadata>(benchmarks, "xp");
    }
    return r;
}

Json GraphMetadata::toJson() const
{
    Json out = Json::object();
    out["_description"] = toStdString(description);
    out["gold"] = gold.toJson();
    out["net_worth"] = net_worth.toJson();
    out["xp"] = xp.toJson();
    out["benchmarks"] = Json { { "gold", toJsonValue(benchmark_gold) },
        { "net_worth", toJsonValue(benchmark_net_worth) }, { "xp", toJsonValue(benchmark_xp) } };
    // The same texts as the flat members above. The reader prefers this block, so a change made
    // only to the flat copies would be ignored on the next read.
    out["raw"] = metricTexts(gold, net_worth, xp);
    return out;
}

GraphInfo GraphInfo::fromJson(const Json &o)
{
    static const Json empty = Json::object();
    GraphInfo r;
    // All three blocks are checked before any series is read, so a "metadata" of the wrong kind is
    // reported ahead of a bad element in "gold". The document reader's graphInfo keeps this order
    // too; change both together, or the two routes will name different errors for one document.
    const Json *raw = optionalObject(o, "raw");
    const Json &rawBlock = raw ? *raw : o;
    const Json *benchmarks = optionalObject(o, "benchmarks");
    const Json *metadata = optionalObject(o, "metadata");
    r.gold = intSeries(rawBlock, "gold");
    r.net_worth = intSeries(rawBlock, "net_worth");
    r.xp = intSeries(rawBlock, "xp");
    // The empty object lets the same calls run without benchmarks; each series then comes out
    // empty.
    const Json &benchmarkBlock = benchmarks ? *benchmarks : empty;
    r.benchmark_gold = nullableIntSeries(benchmarkBlock, "gold");
    r.benchmark_net_worth = nullableIntSeries(benchmarkBlock, "net_worth");
    r.benchmark_xp = nullableIntSeries(benchmarkBlock, "xp");
    r.metadata = GraphMetadata::fromJson(metadata ? *metadata : empty);
    return r;
}

Json GraphInfo::toJson() const
{
    Json out = Json::object();
    out["gold"] = toJsonValue(gold);
    out["net_worth"] = toJsonValue(net_worth);
    out["xp"] = toJsonValue(xp);
    out["raw"] = Json { { "gold", out["gold"] }, { "net_worth", out["net_worth"] }, { "xp", out["xp"] } };
    out["benchmarks"] = Json { { "gold", toJsonValue(benchmark_gold) },
        { "net_worth", toJsonValue(benchmark_net_worth) }, { "xp", toJsonValue(benchmark_xp) } };
    out["metadata"] = metadata.toJson();
    return out;
}

PGADetailsModel PGADetailsModel::fromJson(const Json &o)
{
    // The lambdas hold o by reference, which is sound because they run before this call returns.
    const PGALargeMembers large {
        [&o] { return GraphInfo::fromJson(objectMode(o, "graph_info")); },
        [&o] {
            OrderedMap<KeyItem> items;
            for (const auto &[key, item] : entriesOf(jsonAt(o, "key_items_timing"))) {
                // One entry that is not an object fails the whole document, while a
                // key_items_timing that is itself a list or missing just gives an empty map.
                if (!item->is_object())
                    typeError("key_items_timing", "a map of objects");
                items.emplace_back(toQString(key), KeyItem::fromJson(*item));
            }
            return items;
        },
        [&o] { return UniversalMetrics::fromJson(objectMode(o, "universal_metrics")); },
    };
    return fromJson(o, large);
}

PGADetailsModel PGADetailsModel::fromJson(const Json &o, const PGALargeMembers &large)
{
    PGADetailsModel r;
    // Lower-cased because isPending and isFailed compare exactly: "Pending" becomes "pending".
    r.status = anyText(o, "status").toLower();
    r.failure_display = anyText(o, "failure_display");
    r.failure_reason = anyText(o, "failure_reason");
    r.detection_vision = DetectionVision::fromJson(objectMode(o, "detection_vision"));
    r.general_match_info = GeneralMatchInfo::fromJson(objectMode(o, "general_match_info"));
    // The callbacks run at their member's turn and not up front, so a bad general_match_info is
    // still reported before a bad graph_info.
    r.graph_info = large.graph_info();
    const Json &hero = objectMode(o, "hero_specific_info");
    r.hero_specific_info = HeroSpecificInfo::fromJson(hero);
    r.key_items_timing = large.key_items_timing();
    for (const auto &[key, level] : entriesOf(jsonAt(o, "level_progress")))
        r.level_progress.emplace_back(toQString(key), jsonValueText(*level));
    // The role comes from the raw position, whatever kind of value it is.
    const Json &position = jsonAt(hero, "position");
    // A missing position counts as "carry", and the two role-dependent records below both get this
    // same text.
    const QString role = position.is_null() ? QStringLiteral("carry") : jsonValueText(position);
    r.phase_wise_stats = PhaseWiseStatsModel::fromJson(objectMode(o, "phase_wise_stats"), role);
    r.role_wise_metrics = RoleWiseMetricsModel::fromJson(objectMode(o, "role_wise_metrics"), role);
    r.session_screen = SessionScreen::fromJson(objectMode(o, "session_screen"));
    r.summary = Summary::fromJson(objectMode(o, "summary"));
    r.total_hero_healing_done = numberAsGiven(o, "total_hero_healing_done");
    r.universal_metrics = large.universal_metrics();
    const Json &review = jsonAt(o, "ai_phase_analysis");
    // A missing or wrong-kind review gives the empty one, with no type error.
    r.ai_phase_analysis
        = review.is_object() ? AiPhaseAnalysisModel::fromJson(review) : AiPhaseAnalysisModel::emptyReview();
    return r;
}

Json PGADetailsModel::toJson() const
{
    Json out = Json::object();
    out["status"] = toStdString(status);
    out["failure_display"] = toStdString(failure_display);
    out["failure_reason"] = toStdString(failure_reason);
    out["detection_vision"] = detection_vision.toJson();
    out["general_match_info"] = general_match_info.toJson();
    out["graph_info"] = graph_info.toJson();
    out["hero_specific_info"] = hero_specific_info.toJson();
    out["key_items_timing"] = toJsonValue(key_items_timing);
    out["level_progress"] = toJsonValue(level_progress);
    out["phase_wise_stats"] = phase_wise_stats.toJson();
    out["role_wise_metrics"] = role_wise_metrics.toJson();
    out["session_screen"] = session_screen.toJson();
    out["summary"] = summary.toJson();
    // Written as held, so an integer stays an integer and a real stays a real.
    out["total_hero_healing_done"] = total_hero_healing_done;
    out["universal_metrics"] = universal_metrics.toJson();
    out["ai_phase_analysis"] = ai_phase_analysis.toJson();
    return out;
}

// Needs the whole document as Json. decodePGADetails comes here when the DOM route gives no
// result, and it catches the ModelFormatError this can throw.
PGADetailsModel parsePGADetailsForCompute(const Json &object)
{
    return PGADetailsModel::fromJson(object);
}

} // namespace quorvalis
