/*
 * Turns JSON objects of a phase's figures into small value records and writes them back under the
 * same keys. Each hand-written fromJson starts from a default record and fills it through the
 * shared read helpers of the pga namespace, and its toJson builds a fresh object from the members.
 * Records made of plain members come from the macro lines, while those with nested objects, series
 * or maps have their own pair of methods. No state is kept between calls, so reader and writer are
 * tied together only by their key names.
 */
#include "data/models/pga_detailed/phase_sub_records.h"

namespace quorvalis {

using namespace pga;

// Each line takes the same member list that declares the record in the header, so a row added
// there reaches both halves.
PGA_FLAT_RECORD_IMPL(DeathLog, PGA_DEATH_LOG)
PGA_FLAT_RECORD_IMPL(KdaInfo, PGA_KDA_INFO)
PGA_FLAT_RECORD_IMPL(WardsInformation, PGA_WARDS_INFORMATION)
PGA_FLAT_RECORD_IMPL(DamageAndHealing, PGA_DAMAGE_AND_HEALING)
PGA_FLAT_RECORD_IMPL(LevelAtTen, PGA_LEVEL_AT_TEN)
PGA_FLAT_RECORD_IMPL(CcDurationDealt, PGA_CC_DURATION_DEALT)
PGA_FLAT_RECORD_IMPL(SaveItemPurchased, PGA_SAVE_ITEM_PURCHASED)
PGA_FLAT_RECORD_IMPL(DeathSituation, PGA_DEATH_SITUATION)

namespace {

// _toIntList: a non-list gives an empty series; inside one, every element
// must be a number.
std::vector<qint64> intList(const Json &object, const char *key)
{
    std::vector<qint64> out;
    const Json &value = jsonAt(object, key);
    if (!value.is_array())
        return out;
    out.reserve(value.size());
    for (const Json &element : value)
        out.push_back(requiredInt(element, key));
    return out;
}

} // namespace

// The two buyback numbers sit one level down, under "buyback_status", and are lifted into the
// record itself; toJson nests them again.
BuybackReadiness BuybackReadiness::fromJson(const Json &o)
{
    BuybackReadiness r;
    // Presence alone decides, whatever the value of the marker. The return must stay ahead of the
    // reads, or the other members of such an object would be read into the zero record.
    if (o.contains("Empty"))
        return r;
    r.total_deaths = intMode(o, "total_deaths");
    const Json &status = objectMode(o, "buyback_status");
    r.had_buyback = intMode(status, "had_buyback");
    r.used_buyback = intMode(status, "used_buyback");
    r.death_logs = recordList<DeathLog>(o, "death_logs");
    return r;
}

// A record read from an "Empty" object is written out with its zeros; the marker is not restored.
Json BuybackReadiness::toJson() const
{
    Json out = Json::object();
    out["total_deaths"] = total_deaths;
    out["buyback_status"] = Json { { "had_buyback", had_buyback }, { "used_buyback", used_buyback } };
    out["death_logs"] = toJsonValue(death_logs);
    return out;
}

RunesSecured RunesSecured::fromJson(const Json &o)
{
    RunesSecured r;
    r.total_power_runes = intMode(o, "total_power_runes");
    r.total_bounty_runes = intMode(o, "total_bounty_runes");
    r.total_water_runes = intMode(o, "total_water_runes");
    r.total_wisdom_runes = intMode(o, "total_wisdom_runes");
    // Entries are appended in the order the object yields them. Their counts go through
    // requiredInt, not intMode like the four totals, and are not compared with those totals.
    for (const auto &[name, count] : objectMode(o, "rune_breakdown").items())
        r.rune_breakdown.emplace_back(toQString(name), requiredInt(count, "rune_breakdown"));
    return r;
}

Json RunesSecured::toJson() const
{
    Json out = Json::object();
    out["total_power_runes"] = total_power_runes;
    out["total_bounty_runes"] = total_bounty_runes;
    out["total_water_runes"] = total_water_runes;
    out["total_wisdom_runes"] = total_wisdom_runes;
    out["rune_breakdown"] = toJsonValue(rune_breakdown);
    return out;
}

WisdomRunesSecured WisdomRunesSecured::fromJson(const Json &o)
{
    WisdomRunesSecured r;
    r.count = intMode(o, "count");
    r.times = listRequiredCopy(o, "times");
    return r;
}

Json WisdomRunesSecured::toJson() const
{
    Json out = Json::object();
    out["count"] = count;
    out["times"] = toJsonValue(times);
    return out;
}

SaveItemUsageDetail SaveItemUsageDetail::fromJson(const Json &o)
{
    SaveItemUsageDetail r;
    // Every element is turned into text, without a check that it was a string.
    for (const Json &ally : listRequired(o, "allies_healed"))
        r.allies_healed.push_back(jsonValueText(ally));
    r.purchase_time = intMode(o, "purchase_time");
    r.total_healing_on_allies = intMode(o, "total_healing_on_allies");
    r.used_on_allies = flagMode(o, "used_on_allies");
    return r;
}

Json SaveItemUsageDetail::toJson() const
{
    Json out = Json::object();
    out["allies_healed"] = toJsonValue(allies_healed);
    out["purchase_time"] = purchase_time;
    out["total_healing_on_allies"] = total_healing_on_allies;
    out["used_on_allies"] = used_on_allies;
    return out;
}

SaveItemsOnAllies SaveItemsOnAllies::fromJson(const Json &o)
{
    SaveItemsOnAllies r;
    for (const Json &item : listRequired(o, "items_purchased")) {
        if (item.is_object()) {
            r.items_purchased.push_back(SaveItemPurchased::fromJson(item));
        } else {
            // A bare element has only one text to offer, so it fills both internal_name and item,
            // with purchase time 0: "x" becomes { "x", "x", 0 }. The braces fill the members by
            // position, in the order of PGA_SAVE_ITEM_PURCHASED.
            const QString text = jsonValueText(item);
            r.items_purchased.push_back(SaveItemPurchased { text, text, 0 });
        }
    }
    r.items_used_on_allies_count = intMode(o, "items_used_on_allies_count");
    for (const auto &[item, detail] : objectMode(o, "usage_details").items()) {
        // Stricter than the purchase list above: a bare value has no fallback here, and the error
        // names the whole map, not the item.
        if (!detail.is_object())
            typeError("usage_details", "a map of objects");
        r.usage_details.emplace_back(toQString(item), SaveItemUsageDetail::fromJson(detail));
    }
    return r;
}

Json SaveItemsOnAllies::toJson() const
{
    Json out = Json::object();
    out["items_purchased"] = toJsonValue(items_purchased);
    out["items_used_on_allies_count"] = items_used_on_allies_count;
    out["usage_details"] = toJsonValue(usage_details);
    return out;
}

FarmingVelocity FarmingVelocity::fromJson(const Json &o)
{
    FarmingVelocity r;
    // Each side is fetched once and gives two series. They are read independently, so a series
    // that is not a list comes back empty and leaves the other three as they are.
    const Json &hero = objectMode(o, "hero");
    const Json &opponent = objectMode(o, "opponent");
    r.hero_gold = intList(hero, "gold");
    r.hero_networth = intList(hero, "networth");
    r.opponent_gold = intList(opponent, "gold");
    r.opponent_networth = intList(opponent, "networth");
    return r;
}

Json FarmingVelocity::toJson() const
{
    // The JSON library makes an object from a braced list only when every entry is a pair starting
    // with a string; an entry of another shape would turn the result into an array.
    return Json { { "hero", Json { { "gold", toJsonValue(hero_gold) }, { "networth", toJsonValue(hero_networth) } } },
        { "opponent",
            Json { { "gold", toJsonValue(opponent_gold) }, { "networth", toJsonValue(opponent_networth) } } } };
}

} // namespace quorvalis
