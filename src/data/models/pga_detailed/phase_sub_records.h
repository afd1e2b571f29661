/*
 * Declares value records for a phase's figures, each able to read itself from a JSON object and
 * write itself back. Flat records are generated from macro lists, one list feeding both the
 * declaration here and the implementation in the .cpp, while records with nested data are spelled
 * out as structs. Some flat records are also held in vectors by these structs, so reading the
 * outer record reads the inner ones with it. Totals and lists are stored as received, and no
 * record works one out from the other.
 */
#pragma once

// The small records inside a phase's role record. Their members are never
// unset: absent or null gives the default, and every member is written.

#include "data/models/pga_detailed/pga_read_modes.h"

namespace quorvalis {

// Each row names a value kind, the member and its JSON key. The key is spelled apart from the
// member, so renaming a member need not change the JSON.
#define PGA_DEATH_LOG(X)                                                                                               \
    X(Int, death_time, "death_time")                                                                                   \
    X(Flag, had_buyback, "had_buyback")                                                                                \
    X(Flag, used_buyback, "used_buyback")                                                                              \
    X(OptText, buyback_time, "buyback_time")
PGA_FLAT_RECORD(DeathLog, PGA_DEATH_LOG)

#define PGA_KDA_INFO(X) X(Int, kills, "kills") X(Int, deaths, "deaths") X(Int, assists, "assists")
PGA_FLAT_RECORD(KdaInfo, PGA_KDA_INFO)

#define PGA_WARDS_INFORMATION(X)                                                                                       \
    X(Int, obs_planted, "obs_planted") X(Int, sen_planted, "sen_planted") X(Int, dewarded, "dewarded")
PGA_FLAT_RECORD(WardsInformation, PGA_WARDS_INFORMATION)

#define PGA_DAMAGE_AND_HEALING(X) X(Int, hero_damage, "hero_damage") X(Int, hero_healing, "hero_healing")
PGA_FLAT_RECORD(DamageAndHealing, PGA_DAMAGE_AND_HEALING)

#define PGA_LEVEL_AT_TEN(X)                                                                                            \
    X(Int, level_gained, "level_gained")                                                                               \
    X(Int, current_xp, "current_xp")                                                                                   \
    X(Text, xp_progress_to_next_level, "xp_progress_to_next_level")
PGA_FLAT_RECORD(LevelAtTen, PGA_LEVEL_AT_TEN)

#define PGA_CC_DURATION_DEALT(X) X(Real, stun, "stun") X(Real, slow, "slow") X(Real, total, "total")
PGA_FLAT_RECORD(CcDurationDealt, PGA_CC_DURATION_DEALT)

#define PGA_SAVE_ITEM_PURCHASED(X)                                                                                     \
    X(Text, internal_name, "internal_name") X(Text, item, "item") X(Int, purchase_time, "purchase_time")
PGA_FLAT_RECORD(SaveItemPurchased, PGA_SAVE_ITEM_PURCHASED)

#define PGA_DEATH_SITUATION(X)                                                                                         \
    X(Int, deaths_in_teamfights, "deaths_in_teamfights") X(Int, deaths_not_in_teamfights, "deaths_not_in_teamfights")
PGA_FLAT_RECORD(DeathSituation, PGA_DEATH_SITUATION)

struct BuybackReadiness
{
    // Not tied to death_logs: the total may differ from the number of entries there.
    qint64 total_deaths = 0;
    // Whole numbers here, although the members of the same name in DeathLog are flags. In the JSON
    // this pair lies inside "buyback_status".
    qint64 had_buyback = 0;
    qint64 used_buyback = 0;
    std::vector<DeathLog> death_logs;

    // An object holding "Empty" is the zero record, whatever else it holds.
    static BuybackReadiness fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const BuybackReadiness &) const = default;
};

struct RunesSecured
{
    qint64 total_power_runes = 0;
    qint64 total_bounty_runes = 0;
    qint64 total_water_runes = 0;
    qint64 total_wisdom_runes = 0;
    // Filled by appending, so the names stay in reading order.
    pga::OrderedMap<qint64> rune_breakdown;

    static RunesSecured fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const RunesSecured &) const = default;
};

struct WisdomRunesSecured
{
    // Comes from its own key and may differ from the size of times.
    qint64 count = 0;
    // Game-time seconds, kept as the backend wrote them.
    std::vector<Json> times;

    static WisdomRunesSecured fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const WisdomRunesSecured &) const = default;
};

// One value of SaveItemsOnAllies::usage_details. The item it belongs to is the key of that map and
// is not repeated here.
struct SaveItemUsageDetail
{
    std::vector<QString> allies_healed;
    qint64 purchase_time = 0;
    qint64 total_healing_on_allies = 0;
    bool used_on_allies = false;

    static SaveItemUsageDetail fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SaveItemUsageDetail &) const = default;
};

struct SaveItemsOnAllies
{
    // An entry that arrived as a bare value has the same text in internal_name and item and a
    // purchase time of 0, so 0 can also mean that no time was given.
    std::vector<SaveItemPurchased> items_purchased;
    qint64 items_used_on_allies_count = 0;
    // The keys are taken from the JSON as they are and are not matched against items_purchased.
    pga::OrderedMap<SaveItemUsageDetail> usage_details;

    static SaveItemsOnAllies fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SaveItemsOnAllies &) const = default;
};

struct FarmingVelocity
{
    // The four series may differ in length or be empty, so check the sizes before pairing the
    // hero's element i with the opponent's.
    std::vector<qint64> hero_gold;
    std::vector<qint64> hero_networth;
    std::vector<qint64> opponent_gold;
    std::vector<qint64> opponent_networth;

    static FarmingVelocity fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const FarmingVelocity &) const = default;
};

} // namespace quorvalis
