/*
 * Reads and writes the focus areas of a player as JSON, with one RoleGoals record per role.
 * AreasToFocusResponse::fromJson hands each role's object to RoleGoals::fromJson and stores it
 * through setGoals, which keeps a role from appearing twice. Wrong kinds in the main fields throw,
 * while missing values fall back to defaults.
 */
#include "data/models/areas_to_focus_response.h"

#include "data/models/model_format_error.h"

namespace quorvalis {

RoleGoals RoleGoals::fromJson(const Json &json)
{
    RoleGoals goals;
    const Json &areas = jsonAt(json, "focus_areas");
    // Absent and null both leave the list empty; only a present value of another kind is an error.
    if (!areas.is_null()) {
        if (!areas.is_array())
            throw ModelFormatError(QStringLiteral("focus_areas is not a list"));
        for (const Json &area : areas)
            goals.focusAreas.append(jsonValueText(area));
    }
    // A count that is missing or cannot be read as a number becomes 0 instead of failing the
    // record.
    goals.gamesAnalyzed = asInt(jsonAt(json, "games_analyzed")).value_or(0);
    goals.personalized = asBool(jsonAt(json, "personalized")).value_or(false);
    return goals;
}

Json RoleGoals::toJson() const
{
    Json json = Json::object();
    Json areas = Json::array();
    for (const QString &area : focusAreas)
        areas.push_back(toStdString(area));
    json["focus_areas"] = areas;
    json["games_analyzed"] = gamesAnalyzed;
    json["personalized"] = personalized;
    return json;
}

// The result points into the list, so it is valid only until goals changes; null means the role is
// not there.
const RoleGoals *AreasToFocusResponse::goalsFor(const QString &role) const
{
    for (const auto &entry : goals) {
        if (entry.first == role)
            return &entry.second;
    }
    return nullptr;
}

// A linear search keeps the list order and one entry per role: setting a role again changes its
// goals and not its position.
void AreasToFocusResponse::setGoals(const QString &role, const RoleGoals &roleGoals)
{
    for (auto &entry : goals) {
        if (entry.first == role) {
            entry.second = roleGoals;
            return;
        }
    }
    goals.append({ role, roleGoals });
}

QStringList AreasToFocusResponse::roles() const
{
    QStringList keys;
    for (const auto &entry : goals)
        keys.append(entry.first);
    return keys;
}

AreasToFocusResponse AreasToFocusResponse::fromJson(const Json &json)
{
    AreasToFocusResponse response;
    const Json &goals = jsonAt(json, "goals");
    if (!goals.is_null()) {
        if (!goals.is_object())
            throw ModelFormatError(QStringLiteral("goals is not an object"));
        for (const auto &[role, value] : goals.items()) {
            // A bad role is dropped here, yet an error inside a role's object is not caught and
            // fails the whole response.
            if (value.is_object())
                response.setGoals(toQString(role), RoleGoals::fromJson(value));
        }
    }
    const Json &steamId = jsonAt(json, "steam_id");
    if (!steamId.is_null()) {
        if (!steamId.is_string())
            throw ModelFormatError(QStringLiteral("steam_id is not a text"));
        response.steamId = toQString(steamId.get<std::string>());
    }
    response.success = asBool(jsonAt(json, "success")).value_or(false);
    return response;
}

// The three keys are written even when nothing is set: no roles give an empty object and an unset
// id an empty text.
Json AreasToFocusResponse::toJson() const
{
    Json json = Json::object();
    Json goalsJson = Json::object();
    for (const auto &entry : goals)
        goalsJson[toStdString(entry.first)] = entry.second.toJson();
    json["goals"] = goalsJson;
    json["steam_id"] = toStdString(steamId);
    json["success"] = success;
    return json;
}

} // namespace quorvalis
