/*
 * Reads three game phases from one JSON object and writes them back, giving a phase without data
 * one agreed form. The model hands each phase's JSON, the position and the phase key to PhaseData,
 * which either returns the empty phase or stores statistics and optional metadata. Writing needs
 * the phase key again, because PhaseData does not store it.
 */
#include "data/models/pga_detailed/phase_wise_stats.h"

namespace quorvalis {

using namespace pga;

const PhaseData &PhaseData::emptyPhase()
{
    static const PhaseData empty;
    return empty;
}

PhaseData PhaseData::fromJson(const Json &value, const QString &position, Phase phaseKey)
{
    const Json &phase = asStringMap(value);
    const Json &damage = jsonAt(phase, "hero_damage_dealt");
    // A marker inside the damage object is enough: { "hero_damage_dealt": { "Empty": 1 } } makes
    // the whole phase empty, and its other members, metadata included, are dropped.
    if (phase.empty() || phase.contains("Empty") || phase.contains("error")
        || (damage.is_object() && damage.contains("Empty")))
        return emptyPhase();
    PhaseData r;
    r.empty = false;
    r.stats = phaseStatsFromJson(phase, position, phaseKey);
    const Json &metadata = jsonAt(phase, "metadata");
    if (!metadata.is_null())
        r.metadata = StatMetaData::fromJson(asStringMap(metadata));
    return r;
}

Json PhaseData::toJson(Phase phaseKey) const
{
    // fromJson tests for this key, so an empty phase reads back as empty.
    if (empty || !stats)
        return Json { { "Empty", "Match ended before this phase" } };
    Json out = phaseStatsToJson(*stats, phaseKey);
    if (metadata)
        out["metadata"] = metadata->toJson();
    return out;
}

PhaseWiseStatsModel PhaseWiseStatsModel::fromJson(const Json &o, const QString &position)
{
    PhaseWiseStatsModel r;
    r.laning = PhaseData::fromJson(jsonAt(o, "0-10_min"), position, Phase::Laning);
    r.mid_game = PhaseData::fromJson(jsonAt(o, "10-30_min"), position, Phase::MidGame);
    const Json &late = jsonAt(o, "30+_min");
    // The second spelling is tried only when the first gives null; toJson writes "30+_min" in
    // either case.
    r.late_game = PhaseData::fromJson(late.is_null() ? jsonAt(o, "30_plus_min") : late, position, Phase::LateGame);
    return r;
}

Json PhaseWiseStatsModel::toJson() const
{
    Json out = Json::object();
    out["0-10_min"] = laning.toJson(Phase::Laning);
    out["10-30_min"] = mid_game.toJson(Phase::MidGame);
    out["30+_min"] = late_game.toJson(Phase::LateGame);
    return out;
}

} // namespace quorvalis
