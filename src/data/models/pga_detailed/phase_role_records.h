/*
 * Defines one statistics record per role from lists of field rows, so that a member's type, JSON
 * key and phase are stated once. Three row macros expand the lists: PGA_ROLE_DECLARE makes the
 * members, PGA_ROLE_READ fills them and PGA_ROLE_WRITE puts them back. The first column of a row
 * selects the matching type, read and write macros by token pasting, and phaseApplies checks the
 * last column against the phase being handled. phaseStatsFromJson returns the filled record in the
 * PhaseStats variant; phaseStatsToJson must be told the phase again, since the record does not
 * store it.
 */
#pragma once

// The player's statistics in one game phase, one record per role. Every
// member is optional; a member that belongs to one phase is read and written
// only for that phase, so it never leaks into another one.

#include "data/models/pga_detailed/phase_sub_records.h"

#include <variant>

namespace quorvalis {

namespace pga {

// Serves both as the phase being handled and as the mark on a field row. Rows name the enumerators
// without a scope and the row macros add it, so renaming one means changing the rows too. On a
// row, Any means that the key is handled in every phase.
enum class Phase { Any, Laning, MidGame, LateGame };

// The key under which a phase is written: "0-10_min", "10-30_min", "30+_min".
const char *phaseKeyText(Phase phase);
// The test is not symmetric. A row marked Any passes for every phase, while a phaseKey of Any
// passes only the rows marked Any. So (Any, Laning) is true, but (Laning, MidGame) and (Laning,
// Any) are both false.
inline bool phaseApplies(Phase memberPhase, Phase phaseKey)
{
    return memberPhase == Phase::Any || memberPhase == phaseKey;
}

// _asMap: an object without "Empty" as it is; anything else an empty object.
Json asMapWithoutEmpty(const Json &value);
// Reads the buyback member of the carry record, through the Buyback kind. The other roles list the
// same record type as ObjReq and go through objectRequired instead.
std::optional<BuybackReadiness> buybackIfPresent(const Json &object, const char *key);

} // namespace pga

// X(kind, record type, member, "key", phase)
#define PGA_RTYPE_Int(t) std::optional<qint64>
// Numbers, texts and nested records are held in optionals, so an unset value stays distinct from
// zero or an empty text.
#define PGA_RTYPE_Real(t) std::optional<double>
#define PGA_RTYPE_Text(t) std::optional<QString>
// ObjReq and ObjIf give the member the same type and are written the same way; they differ only in
// the read helper, objectRequired or objectIfOne.
#define PGA_RTYPE_ObjReq(t) std::optional<t>
#define PGA_RTYPE_ObjIf(t) std::optional<t>
// The type argument is ignored here, as it is for Int, Real, Text, AsMap and List. Rows of these
// kinds fill that column with an underscore.
#define PGA_RTYPE_Buyback(t) std::optional<BuybackReadiness>
// Not an optional: for AsMap and List an empty value stands for absence, and their write macros
// test empty() before they store anything.
#define PGA_RTYPE_AsMap(t) Json
#define PGA_RTYPE_List(t) std::vector<Json>
// One read expression per kind, with the same suffixes as the type macros. A new kind needs a
// macro in all three groups, because the suffix is pasted onto PGA_RTYPE_, PGA_RREAD_ and
// PGA_RWRITE_. The helper names are qualified from the global namespace, so their lookup does not
// depend on where a list is expanded.
#define PGA_RREAD_Int(t, o, k) ::quorvalis::pga::optInt(o, k)
#define PGA_RREAD_Real(t, o, k) ::quorvalis::pga::optReal(o, k)
#define PGA_RREAD_Text(t, o, k) ::quorvalis::pga::optText(o, k)
// The type becomes a template argument, so an ObjReq or ObjIf row must name a real record type and
// cannot use the underscore.
#define PGA_RREAD_ObjReq(t, o, k) ::quorvalis::pga::objectRequired<t>(o, k)
#define PGA_RREAD_ObjIf(t, o, k) ::quorvalis::pga::objectIfOne<t>(o, k)
#define PGA_RREAD_Buyback(t, o, k) ::quorvalis::pga::buybackIfPresent(o, k)
// A map that contains "Empty" is stored as {}, and the write macro then leaves its key out.
#define PGA_RREAD_AsMap(t, o, k) ::quorvalis::pga::asMapWithoutEmpty(::quorvalis::jsonAt(o, k))
#define PGA_RREAD_List(t, o, k) ::quorvalis::pga::listRequiredCopy(o, k)
// The kinds held in optionals all write through putIfSet. These expansions end without a
// semicolon; PGA_ROLE_WRITE supplies it.
#define PGA_RWRITE_Int(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
#define PGA_RWRITE_Real(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
#define PGA_RWRITE_Text(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
#define PGA_RWRITE_ObjReq(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
#define PGA_RWRITE_ObjIf(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
#define PGA_RWRITE_Buyback(out, k, m) ::quorvalis::pga::putIfSet(out, k, m)
// Expands to a complete if statement, not an expression, and relies on the braces in
// PGA_ROLE_WRITE to keep it self-contained. An empty map writes no key, so {} in the input does
// not reappear in the output.
#define PGA_RWRITE_AsMap(out, k, m)                                                                                    \
    if (!(m).empty())                                                                                                  \
        out[k] = m;
// Follows the same rule as maps: an empty list leaves no key at all. A filled one is converted by
// toJsonValue first.
#define PGA_RWRITE_List(out, k, m)                                                                                     \
    if (!(m).empty())                                                                                                  \
        out[k] = ::quorvalis::pga::toJsonValue(m);
// The empty braces start a member as unset or empty, and a member that belongs to another phase
// still has that state after a read. Key and phase play no part in the declaration: X(Int, _,
// lh_10, "lh_10", Any) becomes "std::optional<qint64> lh_10 {};".
#define PGA_ROLE_DECLARE(kind, type, member, key, phase) PGA_RTYPE_##kind(type) member {};
// Expects o, r and phaseKey in the surrounding function. The row of gpm_diff_laning turns into a
// test of phaseApplies(Phase::Laning, phaseKey), followed by r.gpm_diff_laning = optReal(o,
// "gpm_diff"). When the test fails the key is not looked up for that member, so whatever the JSON
// holds there cannot reach it.
#define PGA_ROLE_READ(kind, type, member, key, phase)                                                                  \
    if (::quorvalis::pga::phaseApplies(::quorvalis::pga::Phase::phase, phaseKey))                                      \
        r.member = PGA_RREAD_##kind(type, o, key);
// Expects out and phaseKey in scope and uses the bare member name, so it has to expand inside a
// member function of the record. The phase test mirrors the one in PGA_ROLE_READ. It also keeps
// two members that share a key from both writing it, as long as their rows name different phases
// and neither is marked Any.
#define PGA_ROLE_WRITE(kind, type, member, key, phase)                                                                 \
    if (::quorvalis::pga::phaseApplies(::quorvalis::pga::Phase::phase, phaseKey)) {                                    \
        PGA_RWRITE_##kind(out, key, member);                                                                           \
    }

// Runs of totals that the core roles' phase objects share, in this order.
#define PGA_CORE_MID_GAME_TOTALS(X)                                                                                    \
    X(Int, _, kills_10_30, "kills_10_30", Any)                                                                         \
    X(Int, _, assists_10_30, "assists_10_30", Any)                                                                     \
    X(Int, _, last_hits_10_30, "last_hits_10_30", Any)                                                                 \
    X(Int, _, networth_10_30, "networth_10_30", Any)

// Contains deaths, which the mid-game run leaves out; the lists that use both runs have their own
// "deaths_10_30" row. A row added here reaches the carry, mid and offlane records at once, and a
// member name that one of them already has would be declared twice and fail to compile.
#define PGA_CORE_LATE_GAME_TOTALS(X)                                                                                   \
    X(Int, _, kills_30_plus, "kills_30_plus", Any)                                                                     \
    X(Int, _, deaths_30_plus, "deaths_30_plus", Any)                                                                   \
    X(Int, _, assists_30_plus, "assists_30_plus", Any)                                                                 \
    X(Int, _, last_hits_30_plus, "last_hits_30_plus", Any)                                                             \
    X(Int, _, networth_30_plus, "networth_30_plus", Any)

// Only the two gpm_diff rows are tied to a phase. They share a key but fill different members:
// read with Laning, {"gpm_diff": 42.5} sets gpm_diff_laning to 42.5 and leaves gpm_diff_mid_game
// unset. With LateGame or Any neither row applies and the key is ignored. The other rows are read
// in every phase, even those with a minute range in their name, such as kills_0_10. This is the
// only role list that uses the ObjIf, AsMap and Buyback kinds.
#define PGA_CARRY_PHASE(X)                                                                                             \
    X(Text, _, lane_result, "lane_result", Any)                                                                        \
    X(Int, _, networth_diff, "networth_diff", Any)                                                                     \
    X(Int, _, gold_diff, "gold_diff", Any)                                                                             \
    X(Int, _, deaths_10, "deaths_10", Any)                                                                             \
    X(Int, _, denies_10, "denies_10", Any)                                                                             \
    X(Int, _, networth_10, "networth_10", Any)                                                                         \
    X(Int, _, lh_10, "lh_10", Any)                                                                                     \
    X(Int, _, building_damage_10_30, "building_damage_10_30", Any)                                                     \
    X(Int, _, deaths_10_30, "deaths_10_30", Any)                                                                       \
    X(Real, _, gpm_diff_laning, "gpm_diff", Laning)                                                                    \
    X(Real, _, gpm_diff_mid_game, "gpm_diff", MidGame)                                                                 \
    X(Real, _, team_kills_participation, "team_kills_participation", Any)                                              \
    X(Real, _, teamfight_impact, "teamfight_impact", Any)                                                              \
    X(Int, _, hero_damage_dealt, "hero_damage_dealt", Any)                                                             \
    X(ObjIf, FarmingVelocity, farming_velocity, "farming_velocity", Any)                                               \
    X(ObjIf, DeathSituation, death_situation, "death_situation", Any)                                                  \
    X(AsMap, _, objective_focus, "objective_focus", Any)                                                               \
    X(AsMap, _, post_aegis_objective, "post_aegis_objective", Any)                                                     \
    X(Buyback, _, buyback_readiness, "buyback_readiness", Any)                                                         \
    X(Int, _, kills_0_10, "kills_0_10", Any)                                                                           \
    X(Int, _, assists_0_10, "assists_0_10", Any)                                                                       \
    X(Int, _, hero_damage_0_10, "hero_damage_0_10", Any)                                                               \
    X(Int, _, tower_damage_0_10, "tower_damage_0_10", Any)                                                             \
    PGA_CORE_MID_GAME_TOTALS(X)                                                                                        \
    X(Int, _, hero_damage_10_30, "hero_damage_10_30", Any)                                                             \
    PGA_CORE_LATE_GAME_TOTALS(X)                                                                                       \
    X(Int, _, tower_damage_30_plus, "tower_damage_30_plus", Any)

// The mid reads every key in every phase; "objective_damage" sits between
// these two halves.
#define PGA_MID_PHASE_BEFORE_OBJECTIVES(X)                                                                             \
    X(Text, _, lane_result, "lane_result", Any)                                                                        \
    X(Int, _, kills_at_10, "kills_at_10", Any)                                                                         \
    X(Int, _, deaths_at_10, "deaths_at_10", Any)                                                                       \
    X(Int, _, last_hits_at_10, "last_hits_at_10", Any)                                                                 \
    X(Int, _, denies_at_10, "denies_at_10", Any)                                                                       \
    X(Int, _, gold_diff_vs_opponent, "gold_diff_vs_opponent", Any)                                                     \
    X(Int, _, xp_diff_vs_opponent, "xp_diff_vs_opponent", Any)                                                         \
    X(Int, _, hero_damage_0_10, "hero_damage_0_10", Any)                                                               \
    X(Int, _, deaths_10_30, "deaths_10_30", Any)                                                                       \
    X(Int, _, tower_damage_10_30, "tower_damage_10_30", Any)                                                           \
    X(Int, _, total_hero_damage_30_plus, "total_hero_damage_30_plus", Any)                                             \
    X(Int, _, teamfight_damage, "teamfight_damage", Any)

// Together with the first half this makes up the mid's list, and the struct, fromJson and toJson
// each have to expand both halves. Leaving one out of toJson would still compile, but its keys
// would vanish from the output. The nested records in this half are all ObjReq, buyback_readiness
// included.
#define PGA_MID_PHASE_AFTER_OBJECTIVES(X)                                                                              \
    X(Real, _, kill_participation, "kill_participation", Any)                                                          \
    X(Real, _, gpm_diff_vs_opponent, "gpm_diff_vs_opponent", Any)                                                      \
    X(Real, _, teamfight_participation, "teamfight_participation", Any)                                                \
    X(ObjReq, LevelAtTen, level_at_10, "level_at_10", Any)                                                             \
    X(ObjReq, RunesSecured, runes_secured_0_10, "runes_secured_0_10", Any)                                             \
    X(ObjReq, RunesSecured, runes_secured_10_30, "runes_secured_10_30", Any)                                           \
    X(ObjReq, BuybackReadiness, buyback_readiness, "buyback_readiness", Any)                                           \
    X(Int, _, assists_0_10, "assists_0_10", Any)                                                                       \
    X(Int, _, networth_0_10, "networth_0_10", Any)                                                                     \
    X(Int, _, tower_damage_0_10, "tower_damage_0_10", Any)                                                             \
    PGA_CORE_MID_GAME_TOTALS(X)                                                                                        \
    X(Int, _, hero_damage_10_30, "hero_damage_10_30", Any)                                                             \
    PGA_CORE_LATE_GAME_TOTALS(X)                                                                                       \
    X(Int, _, tower_damage_30_plus, "tower_damage_30_plus", Any)

// "teamfight_participation" and "cc_duration_dealt" each feed two members, one for the mid game
// and one for the late game; in laning neither key is read. With LateGame,
// {"teamfight_participation": 0.6} sets teamfight_participation_late_game to 0.6, and toJson with
// LateGame writes it back under the plain key. Written with MidGame, the same record would have no
// such key, because its mid-game member is unset. "kill_participation" is marked Any here, while
// the soft support splits it by phase.
#define PGA_OFFLANE_PHASE(X)                                                                                           \
    X(Text, _, lane_result, "lane_result", Any)                                                                        \
    X(Int, _, last_hits_at_10, "last_hits_at_10", Any)                                                                 \
    X(Int, _, deaths_at_10, "deaths_at_10", Any)                                                                       \
    X(Int, _, denies_at_10, "denies_at_10", Any)                                                                       \
    X(Int, _, enemy_carry_cs_at_10, "enemy_carry_cs_at_10", Any)                                                       \
    X(Int, _, enemy_carry_nw_at_10, "enemy_carry_nw_at_10", Any)                                                       \
    X(Int, _, hero_damage_0_10, "hero_damage_0_10", Any)                                                               \
    X(Int, _, kills_at_10, "kills_at_10", Any)                                                                         \
    X(Int, _, deaths_10_30, "deaths_10_30", Any)                                                                       \
    X(Int, _, damage_taken_10_30, "damage_taken_10_30", Any)                                                           \
    X(Int, _, hero_damage_10_30, "hero_damage_10_30", Any)                                                             \
    X(Int, _, tower_damage_10_30, "tower_damage_10_30", Any)                                                           \
    X(Int, _, damage_taken_30_plus, "damage_taken_30_plus", Any)                                                       \
    X(Real, _, teamfight_participation_mid_game, "teamfight_participation", MidGame)                                   \
    X(Real, _, teamfight_participation_late_game, "teamfight_participation", LateGame)                                 \
    X(Real, _, kill_participation, "kill_participation", Any)                                                          \
    X(ObjReq, LevelAtTen, level_at_10, "level_at_10", Any)                                                             \
    X(ObjReq, CcDurationDealt, cc_duration_dealt_mid_game, "cc_duration_dealt", MidGame)                               \
    X(ObjReq, CcDurationDealt, cc_duration_dealt_late_game, "cc_duration_dealt", LateGame)                             \
    X(ObjReq, BuybackReadiness, buyback_readiness, "buyback_readiness", Any)                                           \
    X(Int, _, assists_0_10, "assists_0_10", Any)                                                                       \
    X(Int, _, networth_0_10, "networth_0_10", Any)                                                                     \
    X(Int, _, tower_damage_0_10, "tower_damage_0_10", Any)                                                             \
    PGA_CORE_MID_GAME_TOTALS(X)                                                                                        \
    PGA_CORE_LATE_GAME_TOTALS(X)                                                                                       \
    X(Int, _, tower_damage_30_plus, "tower_damage_30_plus", Any)                                                       \
    X(Int, _, hero_damage_30_plus, "hero_damage_30_plus", Any)

// The totals are listed row by row because the shared runs would also bring in networth_10_30 and
// networth_30_plus, which this record does not have. "wisdom_runes_secured" feeds three members,
// one per phase. "kill_participation", "teamfight_participation" and "save_items_on_allies" feed
// two each, for the mid and late game, so a read with Laning ignores these three keys. Keys that
// carry their own minute range, such as "obs_placed_10_30", are marked Any and need only one
// member.
#define PGA_SOFT_SUPPORT_PHASE(X)                                                                                      \
    X(Text, _, lane_result, "lane_result", Any)                                                                        \
    X(Int, _, kills_at_10, "kills_at_10", Any)                                                                         \
    X(Int, _, assists_at_10, "assists_at_10", Any)                                                                     \
    X(Int, _, deaths_at_10, "deaths_at_10", Any)                                                                       \
    X(Int, _, obs_placed_0_10, "obs_placed_0_10", Any)                                                                 \
    X(Int, _, sen_placed_0_10, "sen_placed_0_10", Any)                                                                 \
    X(Int, _, dewarded_0_10, "dewarded_0_10", Any)                                                                     \
    X(Int, _, smoke_used_0_10, "smoke_used_0_10", Any)                                                                 \
    X(Int, _, camps_stacked_0_10, "camps_stacked_0_10", Any)                                                           \
    X(Int, _, hero_damage_0_10, "hero_damage_0_10", Any)                                                               \
    X(Int, _, last_hits_0_10, "last_hits_0_10", Any)                                                                   \
    X(ObjReq, WisdomRunesSecured, wisdom_runes_secured_laning, "wisdom_runes_secured", Laning)                         \
    X(Int, _, kills_10_30, "kills_10_30", Any)                                                                         \
    X(Int, _, assists_10_30, "assists_10_30", Any)                                                                     \
    X(Int, _, deaths_10_30, "deaths_10_30", Any)                                                                       \
    X(Int, _, obs_placed_10_30, "obs_placed_10_30", Any)                                                               \
    X(Int, _, sen_placed_10_30, "sen_placed_10_30", Any)                                                               \
    X(Int, _, dewarded_10_30, "dewarded_10_30", Any)                                                                   \
    X(Int, _, smoke_used_10_30, "smoke_used_10_30", Any)                                                               \
    X(Int, _, last_hits_10_30, "last_hits_10_30", Any)                                                                 \
    X(Real, _, kill_participation_mid_game, "kill_participation", MidGame)                                             \
    X(Real, _, teamfight_participation_mid_game, "teamfight_participation", MidGame)                                   \
    X(ObjReq, WisdomRunesSecured, wisdom_runes_secured_mid_game, "wisdom_runes_secured", MidGame)                      \
    X(ObjReq, SaveItemsOnAllies, save_items_on_allies_mid_game, "save_items_on_allies", MidGame)                       \
    X(Int, _, kills_30_plus, "kills_30_plus", Any)                                                                     \
    X(Int, _, deaths_30_plus, "deaths_30_plus", Any)                                                                   \
    X(Int, _, assists_30_plus, "assists_30_plus", Any)                                                                 \
    X(Int, _, last_hits_30_plus, "last_hits_30_plus", Any)                                                             \
    X(Int, _, obs_placed_30_plus, "obs_placed_30_plus", Any)                                                           \
    X(Int, _, sen_placed_30_plus, "sen_placed_30_plus", Any)                                                           \
    X(Int, _, dewarded_30_plus, "dewarded_30_plus", Any)                                                               \
    X(Real, _, kill_participation_late_game, "kill_participation", LateGame)                                           \
    X(Real, _, teamfight_participation_late_game, "teamfight_participation", LateGame)                                 \
    X(ObjReq, WisdomRunesSecured, wisdom_runes_secured_late_game, "wisdom_runes_secured", LateGame)                    \
    X(ObjReq, SaveItemsOnAllies, save_items_on_allies_late_game, "save_items_on_allies", LateGame)                     \
    X(ObjReq, BuybackReadiness, buyback_readiness, "buyback_readiness", Any)

// Here lane_result is the only row marked Any, so a read with Phase::Any fills nothing else. Five
// keys, among them "KDA_info" and "camps_stacked", occur in all three phases and have three
// members each: with MidGame, {"camps_stacked": 3} sets camps_stacked_mid_game to 3 and leaves the
// laning and late-game members unset. "teamfight_participation" has no laning row. Even keys with
// a minute range are bound to a phase: "last_hits_0_10" is read in laning only, while the soft
// support reads it in every phase. Buyback is limited to the late game.
#define PGA_HARD_SUPPORT_PHASE(X)                                                                                      \
    X(Text, _, lane_result, "lane_result", Any)                                                                        \
    X(ObjReq, KdaInfo, KDA_info_laning, "KDA_info", Laning)                                                            \
    X(ObjReq, WardsInformation, wards_information_laning, "wards_information", Laning)                                 \
    X(Int, _, camps_stacked_laning, "camps_stacked", Laning)                                                           \
    X(ObjReq, DamageAndHealing, damage_and_healing_laning, "damage_and_healing", Laning)                               \
    X(List, _, shrine_of_wisdom_time_laning, "shrine_of_wisdom_time", Laning)                                          \
    X(Int, _, last_hits_0_10, "last_hits_0_10", Laning)                                                                \
    X(ObjReq, KdaInfo, KDA_info_mid_game, "KDA_info", MidGame)                                                         \
    X(ObjReq, WardsInformation, wards_information_mid_game, "wards_information", MidGame)                              \
    X(Int, _, camps_stacked_mid_game, "camps_stacked", MidGame)                                                        \
    X(ObjReq, DamageAndHealing, damage_and_healing_mid_game, "damage_and_healing", MidGame)                            \
    X(Real, _, teamfight_participation_mid_game, "teamfight_participation", MidGame)                                   \
    X(List, _, shrine_of_wisdom_time_mid_game, "shrine_of_wisdom_time", MidGame)                                       \
    X(Int, _, last_hits_10_30, "last_hits_10_30", MidGame)                                                             \
    X(ObjReq, KdaInfo, KDA_info_late_game, "KDA_info", LateGame)                                                       \
    X(ObjReq, WardsInformation, wards_information_late_game, "wards_information", LateGame)                            \
    X(ObjReq, DamageAndHealing, damage_and_healing_late_game, "damage_and_healing", LateGame)                          \
    X(Int, _, camps_stacked_late_game, "camps_stacked", LateGame)                                                      \
    X(Real, _, teamfight_participation_late_game, "teamfight_participation", LateGame)                                 \
    X(List, _, shrine_of_wisdom_time_late_game, "shrine_of_wisdom_time", LateGame)                                     \
    X(Int, _, last_hits_30_plus, "last_hits_30_plus", LateGame)                                                        \
    X(ObjReq, BuybackReadiness, buyback_readiness, "buyback_readiness", LateGame)

// Declares the record, while PGA_PHASE_RECORD_IMPL defines its two methods; both must be given the
// same list. A shorter list in the implementation would still compile, but the members left out
// would never be filled or written. Equality covers the members of all phases, so two records that
// hold the same number for different phases, one in gpm_diff_laning and one in gpm_diff_mid_game,
// are unequal.
#define PGA_PHASE_RECORD(Name, FIELDS)                                                                                 \
    struct Name                                                                                                        \
    {                                                                                                                  \
        FIELDS(PGA_ROLE_DECLARE)                                                                                       \
        static Name fromJson(const Json &phase, pga::Phase phaseKey);                                                  \
        Json toJson(pga::Phase phaseKey) const;                                                                        \
        bool operator==(const Name &) const = default;                                                                 \
    };

// These have to expand where the unqualified row types, such as FarmingVelocity and LevelAtTen,
// can be found. CarryPhaseStats is also the first alternative of PhaseStats, so a
// default-constructed variant holds an empty carry record.
PGA_PHASE_RECORD(CarryPhaseStats, PGA_CARRY_PHASE)
PGA_PHASE_RECORD(OfflanePhaseStats, PGA_OFFLANE_PHASE)
PGA_PHASE_RECORD(SoftSupportPhaseStats, PGA_SOFT_SUPPORT_PHASE)
PGA_PHASE_RECORD(HardSupportPhaseStats, PGA_HARD_SUPPORT_PHASE)

struct MidPhaseStats
{
    // The struct is spelled out because a row ties one member to one key of the phase object,
    // while the two objective values lie one level deeper. The two halves expand around them, in
    // the same order as in fromJson and toJson.
    PGA_MID_PHASE_BEFORE_OBJECTIVES(PGA_ROLE_DECLARE)
    // "objective_damage"."building_damage" and ."roshan_participation".
    std::optional<qint64> objective_building_damage;
    // Set or unset independently of the building damage. If only this one is set, toJson writes
    // "objective_damage" with the single key "roshan_participation"; if both are unset, it leaves
    // the whole object out.
    std::optional<qint64> objective_roshan_participation;
    PGA_MID_PHASE_AFTER_OBJECTIVES(PGA_ROLE_DECLARE)

    static MidPhaseStats fromJson(const Json &phase);
    // Takes a phase although fromJson does not, because phaseStatsToJson makes the same call on
    // every alternative of the variant. The value does not change the output, since each mid row
    // is marked Any.
    Json toJson(pga::Phase phaseKey) const;
    bool operator==(const MidPhaseStats &) const = default;
};

// One record per role; a view for one role treats another role's record as
// an empty phase.
using PhaseStats
    = std::variant<CarryPhaseStats, MidPhaseStats, OfflanePhaseStats, SoftSupportPhaseStats, HardSupportPhaseStats>;

namespace pga {
// The role's record, by normalizeRole of the position.
PhaseStats phaseStatsFromJson(const Json &phase, const QString &position, Phase phaseKey);
// Pass the phase that was given to phaseStatsFromJson. If a carry record read with Laning is
// written with MidGame, gpm_diff_laning is skipped and gpm_diff_mid_game is unset, so "gpm_diff"
// is lost without an error.
Json phaseStatsToJson(const PhaseStats &stats, Phase phaseKey);
} // namespace pga

} // namespace quorvalis
