/*
 * Fills the per-role phase records from JSON and writes them back. phaseStatsFromJson picks the
 * record type from the normalised position, and phaseStatsToJson visits whichever record the
 * variant holds. Four of the five records get their bodies from one macro that expands their field
 * lists; the mid record is written by hand because two of its members sit in a nested object. A
 * record must be written with the phase it was read with, or the members tied to that phase are
 * dropped.
 */
#include "data/models/pga_detailed/phase_role_records.h"

#include "core/utils/role_names.h"

namespace quorvalis {

namespace pga {

// Any shares the last branch with LateGame, so it also yields "30+_min".
const char *phaseKeyText(Phase phase)
{
    switch (phase) {
    case Phase::Laning:
        return "0-10_min";
    case Phase::MidGame:
        return "10-30_min";
    case Phase::LateGame:
    case Phase::Any:
        break;
    }
    return "30+_min";
}

// The presence of the key decides, whatever its value: {"Empty": false, "a": 1} also becomes {}.
Json asMapWithoutEmpty(const Json &value)
{
    return value.is_object() && !value.contains("Empty") ? value : Json::object();
}

// Only null gives an unset result; a value of another kind still goes through asStringMap and
// produces a record.
std::optional<BuybackReadiness> buybackIfPresent(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    return BuybackReadiness::fromJson(asStringMap(value));
}

} // namespace pga

// The names o, r, out and phaseKey are fixed, because the row macros refer to them directly.
#define PGA_PHASE_RECORD_IMPL(Name, FIELDS)                                                                            \
    Name Name::fromJson(const Json &o, pga::Phase phaseKey)                                                            \
    {                                                                                                                  \
        Name r;                                                                                                        \
        FIELDS(PGA_ROLE_READ)                                                                                          \
        return r;                                                                                                      \
    }                                                                                                                  \
    Json Name::toJson(pga::Phase phaseKey) const                                                                       \
    {                                                                                                                  \
        Json out = Json::object();                                                                                     \
        FIELDS(PGA_ROLE_WRITE)                                                                                         \
        return out;                                                                                                    \
    }

PGA_PHASE_RECORD_IMPL(CarryPhaseStats, PGA_CARRY_PHASE)
PGA_PHASE_RECORD_IMPL(OfflanePhaseStats, PGA_OFFLANE_PHASE)
PGA_PHASE_RECORD_IMPL(SoftSupportPhaseStats, PGA_SOFT_SUPPORT_PHASE)
PGA_PHASE_RECORD_IMPL(HardSupportPhaseStats, PGA_HARD_SUPPORT_PHASE)

MidPhaseStats MidPhaseStats::fromJson(const Json &o)
{
    // PGA_ROLE_READ needs a phaseKey in scope. Any is enough, since the mid's rows are all marked
    // Any.
    constexpr pga::Phase phaseKey = pga::Phase::Any;
    MidPhaseStats r;
    PGA_MID_PHASE_BEFORE_OBJECTIVES(PGA_ROLE_READ)
    const Json &objectives = pga::objectMode(o, "objective_damage");
    r.objective_building_damage = pga::optInt(objectives, "building_damage");
    r.objective_roshan_participation = pga::optInt(objectives, "roshan_participation");
    PGA_MID_PHASE_AFTER_OBJECTIVES(PGA_ROLE_READ)
    return r;
}

Json MidPhaseStats::toJson(pga::Phase phaseKey) const
{
    Json out = Json::object();
    PGA_MID_PHASE_BEFORE_OBJECTIVES(PGA_ROLE_WRITE)
    if (objective_building_damage || objective_roshan_participation) {
        // Reached when at least one of the two is set, zero included, since the test is on the
        // optional and not on its number.
        Json objectives = Json::object();
        pga::putIfSet(objectives, "building_damage", objective_building_damage);
        pga::putIfSet(objectives, "roshan_participation", objective_roshan_participation);
        out["objective_damage"] = std::move(objectives);
    }
    PGA_MID_PHASE_AFTER_OBJECTIVES(PGA_ROLE_WRITE)
    return out;
}

namespace pga {

PhaseStats phaseStatsFromJson(const Json &phase, const QString &position, Phase phaseKey)
{
    // A role that matches none of the four tests below ends up as a carry record.
    const QString role = normalizeRole(position);
    if (role == u"mid")
        return MidPhaseStats::fromJson(phase);
    if (role == u"offlane")
        return OfflanePhaseStats::fromJson(phase, phaseKey);
    if (role == u"soft_support")
        return SoftSupportPhaseStats::fromJson(phase, phaseKey);
    if (role == u"hard_support")
        return HardSupportPhaseStats::fromJson(phase, phaseKey);
    return CarryPhaseStats::fromJson(phase, phaseKey);
}

Json phaseStatsToJson(const PhaseStats &stats, Phase phaseKey)
{
    // The generic lambda compiles only if every alternative has a const toJson that takes a Phase.
    return std::visit([phaseKey](const auto &record) { return record.toJson(phaseKey); }, stats);
}

} // namespace pga

} // namespace quorvalis
