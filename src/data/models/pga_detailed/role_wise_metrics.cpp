/*
 * Reads and writes the score record that fits a player's role, together with the descriptions that
 * explain the statistics. RoleWiseMetricsModel::fromJson matches the position to a role, lets one
 * of three role records read the object, then reads the optional metadata beside it. The role
 * records read their nested records in turn, and the metadata is a tree that MetaDetail reads by
 * calling itself. Writing follows the same path downwards, and the order of the assignments in
 * each toJson sets the order in which keys are added.
 */
#include "data/models/pga_detailed/role_wise_metrics.h"

#include "core/utils/role_names.h"

#include <QLoggingCategory>

#include <algorithm>

namespace quorvalis {

using namespace pga;

namespace {

Q_LOGGING_CATEGORY(lcRoleMetrics, "quorvalis.pga.role_metrics")

QString lowerKey(const std::string &key)
{
    return toQString(key).toLower();
}

// When two keys differ only in case, the later value wins in the first one's
// place.
template<typename T>
void putLowerCased(OrderedMap<T> &map, QString key, T value)
{
    // With "Kills" read before "KILLS", one "kills" entry remains, at the first one's position and
    // with the second one's value. The scan is linear, so the cost grows with the number of keys
    // already held.
    for (auto &entry : map) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    map.emplace_back(std::move(key), std::move(value));
}

} // namespace

PGA_FLAT_RECORD_IMPL(RuneControl, PGA_RUNE_CONTROL)
PGA_FLAT_RECORD_IMPL(HeroHealingProvided, PGA_HERO_HEALING_PROVIDED)
PGA_FLAT_RECORD_IMPL(VisionStats, PGA_VISION_STATS)
PGA_FLAT_RECORD_IMPL(ObserversKilled, PGA_OBSERVERS_KILLED)

BenchmarkStat BenchmarkStat::fromJson(const Json &o)
{
    // Filled by position: benchmark comes first, as in the struct. Both members have the same
    // type, so a swap would compile unnoticed.
    return BenchmarkStat { numberAsGiven(o, "benchmark"), numberAsGiven(o, "raw") };
}

Json BenchmarkStat::toJson() const
{
    return Json { { "benchmark", benchmark }, { "raw", raw } };
}

MetaDetail MetaDetail::fromJson(const Json &o)
{
    MetaDetail r;
    r.display_name = textMode(o, "display_name");
    // "tool_tip" wins over "_description", which is asked only when the first gives no value; with
    // neither, the tip is an empty string. toJson writes the result as "tool_tip" whichever key it
    // came from.
    std::optional<QString> tip = optText(o, "tool_tip");
    if (!tip)
        tip = optText(o, "_description");
    r.tool_tip = tip.value_or(QString());
    for (const auto &[key, value] : o.items()) {
        // Only object members become children, so plain values beside them are dropped. The three
        // named keys belong to this level and are left out even when they hold objects.
        if (!value.is_object() || key == "display_name" || key == "tool_tip" || key == "_description")
            continue;
        // The child's whole subtree is read before the duplicate check, so a later key differing
        // only in case replaces the earlier subtree entirely and the two are not merged. This is
        // the rule of putLowerCased, repeated because children are structs and not map pairs.
        MetaDetailChild child { lowerKey(key), MetaDetail::fromJson(value) };
        auto same = std::find_if(r.children.begin(), r.children.end(),
            [&](const MetaDetailChild &existing) { return existing.key == child.key; });
        if (same != r.children.end())
            same->detail = std::move(child.detail);
        else
            r.children.push_back(std::move(child));
    }
    return r;
}

// Written out: clang 14 cannot default it here, where the children's type is
// complete.
bool MetaDetail::operator==(const MetaDetail &other) const
{
    // Comparing the children compares their details, so this descends the whole tree. The order of
    // children counts.
    return display_name == other.display_name && tool_tip == other.tool_tip && children == other.children;
}

// The two texts are written even when empty, and the children follow under their lower-case keys,
// not the spelling that was read.
Json MetaDetail::toJson() const
{
    Json out = Json::object();
    out["display_name"] = toStdString(display_name);
    out["tool_tip"] = toStdString(tool_tip);
    for (const MetaDetailChild &child : children)
        out[toStdString(child.key)] = child.detail.toJson();
    return out;
}

// The top level differs from MetaDetail: it has no display name, and its "_description" stays an
// optional text of its own instead of serving as a tip.
StatMetaData StatMetaData::fromJson(const Json &o)
{
    StatMetaData r;
    r.description = optText(o, "_description");
    for (const auto &[key, value] : o.items()) {
        if (value.is_object() && key != "_description")
            putLowerCased(r.details, lowerKey(key), MetaDetail::fromJson(value));
    }
    return r;
}

Json StatMetaData::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "_description", description);
    for (const auto &[key, detail] : details)
        out[toStdString(key)] = detail.toJson();
    return out;
}

RoamingImpact RoamingImpact::fromJson(const Json &o)
{
    return RoamingImpact { intMode(o, "kills"), intMode(o, "assists"), optReal(o, "kill_participation") };
}

Json RoamingImpact::toJson() const
{
    Json out = Json::object();
    out["kills"] = kills;
    out["assists"] = assists;
    putIfSet(out, "kill_participation", kill_participation);
    return out;
}

SentryEffectiveness SentryEffectiveness::fromJson(const Json &o)
{
    // The inner record is optional while the total beside it is a plain number, so a missing total
    // cannot be told from a zero one.
    return SentryEffectiveness { intMode(o, "total_observers_revealed"),
        objectIfOne<ObserversKilled>(o, "observers_killed") };
}

Json SentryEffectiveness::toJson() const
{
    Json out = Json::object();
    out["total_observers_revealed"] = total_observers_revealed;
    putIfSet(out, "observers_killed", observers_killed);
    return out;
}

Dewarding Dewarding::fromJson(const Json &o)
{
    return Dewarding { intMode(o, "total_dewards"), objectIfOne<SentryEffectiveness>(o, "sentry_effectiveness") };
}

Json Dewarding::toJson() const
{
    Json out = Json::object();
    out["total_dewards"] = total_dewards;
    putIfSet(out, "sentry_effectiveness", sentry_effectiveness);
    return out;
}

SurvivalScore SurvivalScore::fromJson(const Json &o)
{
    // Here raw comes before benchmark, the reverse of BenchmarkStat. Both are optional doubles, so
    // the order in the braces has to be kept by hand.
    return SurvivalScore { optReal(o, "raw"), optReal(o, "benchmark") };
}

Json SurvivalScore::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "raw", raw);
    putIfSet(out, "benchmark", benchmark);
    return out;
}

CoreRoleMetrics CoreRoleMetrics::fromJson(const Json &o)
{
    CoreRoleMetrics r;
    r.scaling_and_farming_efficiency_score = optReal(o, "scaling_and_farming_efficiency_score");
    r.relative_core_impact_score = optReal(o, "relative_core_impact_score");
    r.resilience_score = optReal(o, "resilience_score");
    r.early_game_impact_score = optReal(o, "early_game_impact_score");
    // A score of -3.5 becomes 0.0 and 2.0 stays as it is. The first test keeps a missing score
    // unset instead of turning it into zero, and it must come before the dereference.
    if (r.early_game_impact_score && *r.early_game_impact_score < 0.0)
        r.early_game_impact_score = 0.0;
    r.rune_control = objectIfOne<RuneControl>(o, "rune_control");
    return r;
}

Json CoreRoleMetrics::toJson() const
{
    // The four score keys are assigned whether or not a score is set, so they are present in the
    // output; rune_control is left to putIfSet.
    Json out = Json::object();
    out["scaling_and_farming_efficiency_score"] = toJsonValue(scaling_and_farming_efficiency_score);
    out["relative_core_impact_score"] = toJsonValue(relative_core_impact_score);
    out["resilience_score"] = toJsonValue(resilience_score);
    out["early_game_impact_score"] = toJsonValue(early_game_impact_score);
    putIfSet(out, "rune_control", rune_control);
    return out;
}

SoftSupportRoleMetrics SoftSupportRoleMetrics::fromJson(const Json &o)
{
    SoftSupportRoleMetrics r;
    r.gank_participation = optReal(o, "gank_participation");
    r.tempo_setting_score = optReal(o, "tempo_setting_score");
    r.roaming_impact = objectIfOne<RoamingImpact>(o, "roaming_impact");
    r.resilience_score = optReal(o, "resilience_score");
    r.hero_healing_provided = objectIfOne<HeroHealingProvided>(o, "hero_healing_provided");
    r.vision = objectIfOne<VisionStats>(o, "vision");
    return r;
}

Json SoftSupportRoleMetrics::toJson() const
{
    // As in the core record, the plain scores are assigned directly and the nested records go
    // through putIfSet. The two kinds are interleaved to keep the key order, so do not group them.
    Json out = Json::object();
    out["gank_participation"] = toJsonValue(gank_participation);
    out["tempo_setting_score"] = toJsonValue(tempo_setting_score);
    putIfSet(out, "roaming_impact", roaming_impact);
    out["resilience_score"] = toJsonValue(resilience_score);
    putIfSet(out, "hero_healing_provided", hero_healing_provided);
    putIfSet(out, "vision", vision);
    return out;
}

HardSupportRoleMetrics HardSupportRoleMetrics::fromJson(const Json &o)
{
    HardSupportRoleMetrics r;
    r.vision = objectIfOne<VisionStats>(o, "vision");
    r.dewarding = objectIfOne<Dewarding>(o, "dewarding");
    r.watchers_captured = optInt(o, "watchers_captured");
    r.camps_stacked = optInt(o, "camps_stacked");
    r.combat_score = optReal(o, "combat_score");
    r.survival_score = objectIfOne<SurvivalScore>(o, "survival_score");
    return r;
}

Json HardSupportRoleMetrics::toJson() const
{
    // Unlike in the other two role records, the plain scores and counts go through putIfSet here
    // as well.
    Json out = Json::object();
    putIfSet(out, "vision", vision);
    putIfSet(out, "dewarding", dewarding);
    putIfSet(out, "watchers_captured", watchers_captured);
    putIfSet(out, "camps_stacked", camps_stacked);
    putIfSet(out, "combat_score", combat_score);
    putIfSet(out, "survival_score", survival_score);
    return out;
}

RoleWiseMetricsModel RoleWiseMetricsModel::fromJson(const Json &o, const QString &position)
{
    RoleWiseMetricsModel r { CoreRoleMetrics {}, std::nullopt };
    // Second spelling for the match: " Soft Support " becomes "softsupport". The position as given
    // is tried first, and this form only if that finds no role.
    const QString spaceless = position.trimmed().toLower().remove(u' ');
    std::optional<QString> role = matchRole(position);
    if (!role)
        role = matchRole(spaceless);
    if (!role) {
        qCDebug(lcRoleMetrics).noquote() << QStringLiteral(
            "DEBUG RoleWiseMetrics: Role '%1' did not match any. Defaulting to CoreRoleMetrics.")
                                                .arg(spaceless);
    }
    // An unset role equals neither text, so an unmatched position ends in the last branch, as does
    // any matched role other than these two.
    if (role == u"soft_support")
        r.metrics = SoftSupportRoleMetrics::fromJson(o);
    else if (role == u"hard_support")
        r.metrics = HardSupportRoleMetrics::fromJson(o);
    else
        r.metrics = CoreRoleMetrics::fromJson(o);
    // Null counts as no metadata, but any other value that is not an object is an error and is not
    // ignored.
    const Json &metadata = jsonAt(o, "metadata");
    if (!metadata.is_null()) {
        if (!metadata.is_object())
            typeError("metadata", "an object");
        r.metadata = StatMetaData::fromJson(metadata);
    }
    return r;
}

Json RoleWiseMetricsModel::toJson() const
{
    // The lambda is generic, so each type in the variant must offer a const toJson returning the
    // same type. Metadata is added after the role's own keys, which puts it last in insertion
    // order.
    Json out = std::visit([](const auto &record) { return record.toJson(); }, metrics);
    if (metadata)
        out["metadata"] = metadata->toJson();
    return out;
}

} // namespace quorvalis
