/*
 * Converts the review, session, summary and metrics records from JSON to structs and back. Each
 * fromJson picks a reading mode per key, and that choice decides whether a malformed value is
 * dropped, defaulted or ends the whole read with ModelFormatError. Nested records are read by
 * their own fromJson, so an exception inside one passes up through its parent. Each toJson writes
 * the same keys its reader uses, but normalised: defaults are written out and dropped entries do
 * not come back.
 */
#include "data/models/pga_detailed/pga_review_records.h"

namespace quorvalis {

using namespace pga;

// Both the reader and the writer expand from the field list, so a field is added or renamed there
// alone. The writer emits every listed key, even when the member still holds its default.
PGA_FLAT_RECORD_IMPL(AiKeyStat, PGA_AI_KEY_STAT)
PGA_FLAT_RECORD_IMPL(AiConcern, PGA_AI_CONCERN)

namespace {

// Every element as text, empty ones dropped; a non-list is an empty list.
std::vector<QString> textList(const Json &object, const char *key)
{
    std::vector<QString> out;
    const Json &value = jsonAt(object, key);
    if (!value.is_array())
        return out;
    for (const Json &element : value) {
        // Null becomes an empty text and is dropped by the next test: ["a", null, "", 5] gives "a"
        // and "5".
        QString text = element.is_null() ? QString() : jsonValueText(element);
        if (!text.isEmpty())
            out.push_back(std::move(text));
    }
    return out;
}

// Keeps the numeric entries in iteration order and skips the rest without an error. {"a": 3, "b":
// "5", "metadata": 1} yields only a = 3.0, because texts are not parsed and "metadata" is excluded
// whatever its kind.
OrderedMap<double> numberMap(const Json &object, const char *key)
{
    OrderedMap<double> out;
    const Json &value = jsonAt(object, key);
    if (!value.is_object())
        return out;
    for (const auto &[name, number] : value.items()) {
        if (name != "metadata" && number.is_number())
            out.emplace_back(toQString(name), number.get<double>());
    }
    return out;
}

} // namespace

AiPhase AiPhase::fromJson(const Json &o)
{
    AiPhase r;
    r.areas_for_improvement = textList(o, "areas_for_improvement");
    r.did_well = textList(o, "did_well");
    // A key_stat or concern that is not an object is left unset, but once it is an object, a
    // refused value inside it still throws.
    r.key_stat = objectIfOne<AiKeyStat>(o, "key_stat");
    r.concern = objectIfOne<AiConcern>(o, "concern");
    // Strict, unlike the lists above: a score sent as text ends the read, while an absent one is
    // 0.0.
    r.score = realMode(o, "score");
    r.score_justification = anyText(o, "score_justification");
    r.score_logic = anyText(o, "score_logic");
    return r;
}

Json AiPhase::toJson() const
{
    Json out = Json::object();
    out["areas_for_improvement"] = toJsonValue(areas_for_improvement);
    out["did_well"] = toJsonValue(did_well);
    // Unset members are left out entirely rather than written as null.
    putIfSet(out, "key_stat", key_stat);
    putIfSet(out, "concern", concern);
    out["score"] = score;
    out["score_justification"] = toStdString(score_justification);
    out["score_logic"] = toStdString(score_logic);
    return out;
}

// Gives one shared default instance, built on first call, so callers can hold the reference
// without owning a copy.
const AiPhaseAnalysisModel &AiPhaseAnalysisModel::emptyReview()
{
    static const AiPhaseAnalysisModel empty;
    return empty;
}

AiPhaseAnalysisModel AiPhaseAnalysisModel::fromJson(const Json &o)
{
    AiPhaseAnalysisModel r;
    // A phase that is absent or not an object stays unset, and toJson then omits its key.
    r.laning = objectIfOne<AiPhase>(o, "0_10_min");
    r.mid_game = objectIfOne<AiPhase>(o, "10_30_min");
    r.late_game = objectIfOne<AiPhase>(o, "30_plus_min");
    r.score_logic = anyText(o, "score_logic");
    r.attempt_count = intMode(o, "attempt_count");
    // fallback and is_fallback are separate keys read independently; neither is derived from the
    // other.
    r.fallback = flagMode(o, "fallback");
    r.generated_at = anyText(o, "generated_at");
    r.generation_status = anyText(o, "generation_status");
    r.is_fallback = flagMode(o, "is_fallback");
    r.last_attempt_at = anyText(o, "last_attempt_at");
    r.model = anyText(o, "model");
    r.schema_version = intMode(o, "schema_version");
    return r;
}

Json AiPhaseAnalysisModel::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "0_10_min", laning);
    putIfSet(out, "10_30_min", mid_game);
    putIfSet(out, "30_plus_min", late_game);
    out["score_logic"] = toStdString(score_logic);
    out["attempt_count"] = attempt_count;
    out["fallback"] = fallback;
    out["generated_at"] = toStdString(generated_at);
    out["generation_status"] = toStdString(generation_status);
    out["is_fallback"] = is_fallback;
    out["last_attempt_at"] = toStdString(last_attempt_at);
    out["model"] = toStdString(model);
    out["schema_version"] = schema_version;
    return out;
}

SessionScreen SessionScreen::fromJson(const Json &o)
{
    SessionScreen r;
// objectMode hands BenchmarkStat an empty object when the key is missing, so each stat is built
// either way; a non-object value throws.
#define PGA_SESSION_STAT_READ(member, key) r.member = BenchmarkStat::fromJson(objectMode(o, key));
    PGA_SESSION_SCREEN_STATS(PGA_SESSION_STAT_READ)
#undef PGA_SESSION_STAT_READ
    const Json &metadata = jsonAt(o, "metadata");
    // Absent or null leaves metadata unset, whereas {} is kept as a set, empty object.
    if (!metadata.is_null()) {
        if (!metadata.is_object())
            typeError("metadata", "an object");
        r.metadata = metadata;
    }
    return r;
}

Json SessionScreen::toJson() const
{
    Json out = Json::object();
#define PGA_SESSION_STAT_WRITE(member, key) out[key] = member.toJson();
    PGA_SESSION_SCREEN_STATS(PGA_SESSION_STAT_WRITE)
#undef PGA_SESSION_STAT_WRITE
    out["metadata"] = metadata.value_or(Json());
    return out;
}

KeyStat KeyStat::fromJson(const Json &o)
{
    KeyStat r;
    // The three numbers never fail: "7.5" reads as 7.5 and is written back as a number. stat and
    // type are strict and throw on anything but text or null.
    r.benchmark = toDoubleLenient(jsonAt(o, "benchmark"));
    r.delta_percent = toDoubleLenient(jsonAt(o, "delta_percent"));
    r.raw = toDoubleLenient(jsonAt(o, "raw"));
    r.stat = textMode(o, "stat");
    r.type = textMode(o, "type");
    return r;
}

Json KeyStat::toJson() const
{
    Json out = Json::object();
    out["benchmark"] = benchmark;
    out["delta_percent"] = delta_percent;
    out["raw"] = raw;
    out["stat"] = toStdString(stat);
    out["type"] = toStdString(type);
    return out;
}

Summary Summary::fromJson(const Json &o)
{
    Summary r;
    r.defining_statement = textMode(o, "defining_statement");
    r.text = textMode(o, "text");
    // One element that is not an object, null included, throws and discards the whole summary.
    r.key_stats = recordList<KeyStat>(o, "key_stats");
    return r;
}

Json Summary::toJson() const
{
    Json out = Json::object();
    out["defining_statement"] = toStdString(defining_statement);
    out["text"] = toStdString(text);
    out["key_stats"] = toJsonValue(key_stats);
    return out;
}

UniversalMetrics UniversalMetrics::fromJson(const Json &o)
{
    UniversalMetrics r;
    r.combat_effectiveness = numberMap(o, "combat_effectiveness");
    r.economic_efficiency = numberMap(o, "economic_efficiency");
    r.strategic_decision_making = realMode(o, "strategic_decision_making");
    // Absent or null metadata reads as {} and is written as {}, so the two cases cannot be told
    // apart afterwards.
    r.metadata = objectMode(o, "metadata");
    return r;
}

Json UniversalMetrics::toJson() const
{
    Json out = Json::object();
    out["combat_effectiveness"] = toJsonValue(combat_effectiveness);
    out["economic_efficiency"] = toJsonValue(economic_efficiency);
    out["strategic_decision_making"] = strategic_decision_making;
    out["metadata"] = metadata;
    return out;
}

} // namespace quorvalis
