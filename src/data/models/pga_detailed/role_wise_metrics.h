/*
 * Declares the records for role scores and for the tree of texts that describes statistics. A
 * RoleWiseMetricsModel holds exactly one of three role records in a variant, chosen from the
 * position when it is read, plus optional metadata. Optional members keep "not given" apart from
 * zero, while plain integers start at 0. The descriptions form a recursive structure in which a
 * MetaDetail owns its children by value.
 */
#pragma once

// The role's scores of the analysis document, the statistic descriptions
// shared with the phases, and the value-and-benchmark pair. The scorecard
// walks the written object in order, so key order is part of the contract.

#include "data/models/pga_detailed/pga_read_modes.h"

#include <variant>

namespace quorvalis {

// A raw value with its benchmark, each a number kept as given.
struct BenchmarkStat
{
    // Held as JSON and not as a double so that an integer stays an integer when written back. The
    // default is the number 0, not null.
    Json benchmark = Json(0);
    Json raw = Json(0);

    static BenchmarkStat fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const BenchmarkStat &) const = default;
};

// Declared ahead because the two types contain each other: MetaDetail has a vector of children,
// and each child holds a MetaDetail by value. A vector may name an incomplete element type, a
// direct member may not.
struct MetaDetailChild;

struct MetaDetail
{
    QString display_name;
    // Taken from "tool_tip" or, failing that, from "_description"; empty when neither gives a
    // text.
    QString tool_tip;
    // Keys in lower case, in the object's order; empty when no member is an
    // object.
    std::vector<MetaDetailChild> children;

    static MetaDetail fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const MetaDetail &) const;
};

// A named branch of the tree. Within one parent the lower-case key is unique, because reading
// replaces an earlier child that has the same key.
struct MetaDetailChild
{
    QString key;
    MetaDetail detail;

    bool operator==(const MetaDetailChild &) const = default;
};

struct StatMetaData
{
    std::optional<QString> description;
    // Keys are in lower case and unique, in the order of their first appearance, so look them up
    // in lower case.
    pga::OrderedMap<MetaDetail> details;

    static StatMetaData fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const StatMetaData &) const = default;
};

// Each row gives the value kind, the member and the JSON key. The same list is expanded again in
// the .cpp, so a change here needs no second edit there.
#define PGA_RUNE_CONTROL(X)                                                                                            \
    X(Int, total_bounty_runes, "total_bounty_runes")                                                                   \
    X(Int, total_power_runes, "total_power_runes")                                                                     \
    X(Int, total_water_runes, "total_water_runes")
PGA_FLAT_RECORD(RuneControl, PGA_RUNE_CONTROL)

#define PGA_HERO_HEALING_PROVIDED(X) X(Int, healing, "healing")
PGA_FLAT_RECORD(HeroHealingProvided, PGA_HERO_HEALING_PROVIDED)

#define PGA_VISION_STATS(X)                                                                                            \
    X(Int, dust_purchased, "dust_purchased")                                                                           \
    X(Int, gem_purchased, "gem_purchased")                                                                             \
    X(Int, obs_dewarded, "obs_dewarded")                                                                               \
    X(Int, obs_placed, "obs_placed")                                                                                   \
    X(Int, sen_placed, "sen_placed")                                                                                   \
    X(Int, smoke_used, "smoke_used")
PGA_FLAT_RECORD(VisionStats, PGA_VISION_STATS)

#define PGA_OBSERVERS_KILLED(X) X(Int, my_kills, "my_kills") X(Int, ally_kills, "ally_kills")
PGA_FLAT_RECORD(ObserversKilled, PGA_OBSERVERS_KILLED)

struct RoamingImpact
{
    qint64 kills = 0;
    qint64 assists = 0;
    // Unset when the JSON gives no value, which is different from a participation of 0.
    std::optional<double> kill_participation;

    static RoamingImpact fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const RoamingImpact &) const = default;
};

struct SentryEffectiveness
{
    qint64 total_observers_revealed = 0;
    // Innermost level of the dewarding data: Dewarding holds SentryEffectiveness, which holds
    // this, and each step may be absent on its own.
    std::optional<ObserversKilled> observers_killed;

    static SentryEffectiveness fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SentryEffectiveness &) const = default;
};

struct Dewarding
{
    qint64 total_dewards = 0;
    std::optional<SentryEffectiveness> sentry_effectiveness;

    static Dewarding fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const Dewarding &) const = default;
};

// Its two numbers may be missing independently, unlike in BenchmarkStat, where both fall back to
// 0.
struct SurvivalScore
{
    std::optional<double> raw;
    std::optional<double> benchmark;

    static SurvivalScore fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SurvivalScore &) const = default;
};

// Also the record for a position that matches no role, so its presence does not prove that the
// position was recognised.
struct CoreRoleMetrics
{
    std::optional<double> scaling_and_farming_efficiency_score;
    std::optional<double> relative_core_impact_score;
    std::optional<double> resilience_score;
    // A negative score reads as 0.0.
    std::optional<double> early_game_impact_score;
    std::optional<RuneControl> rune_control;

    static CoreRoleMetrics fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const CoreRoleMetrics &) const = default;
};

struct SoftSupportRoleMetrics
{
    std::optional<double> gank_participation;
    std::optional<double> tempo_setting_score;
    std::optional<RoamingImpact> roaming_impact;
    std::optional<double> resilience_score;
    std::optional<HeroHealingProvided> hero_healing_provided;
    // The same record type as in HardSupportRoleMetrics, read from the same "vision" key.
    std::optional<VisionStats> vision;

    static SoftSupportRoleMetrics fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SoftSupportRoleMetrics &) const = default;
};

// Every member is optional, so an object with none of these keys gives a record with nothing set.
struct HardSupportRoleMetrics
{
    std::optional<VisionStats> vision;
    std::optional<Dewarding> dewarding;
    std::optional<qint64> watchers_captured;
    std::optional<qint64> camps_stacked;
    std::optional<double> combat_score;
    std::optional<SurvivalScore> survival_score;

    static HardSupportRoleMetrics fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const HardSupportRoleMetrics &) const = default;
};

using RoleWiseMetrics = std::variant<CoreRoleMetrics, SoftSupportRoleMetrics, HardSupportRoleMetrics>;

struct RoleWiseMetricsModel
{
    // Use std::visit or std::get_if to reach the record. toJson writes no role name, so reading
    // the output back into the same type needs the same position again.
    RoleWiseMetrics metrics;
    std::optional<StatMetaData> metadata;

    // The role's record by normalizeRole of the position (also tried with
    // inner spaces removed); a position no role lists is a core one.
    static RoleWiseMetricsModel fromJson(const Json &object, const QString &position);
    Json toJson() const;
    bool operator==(const RoleWiseMetricsModel &) const = default;
};

} // namespace quorvalis
