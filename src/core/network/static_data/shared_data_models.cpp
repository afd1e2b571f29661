#include "core/network/static_data/shared_data_models.h"

#include "core/network/static_data/static_data_exception.h"

namespace quorvalis {

namespace {

QString optionalText(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw StaticDataFormatError(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
    return toQString(value.get<std::string>());
}

} // namespace

MetaDataModel MetaDataModel::fromJson(const Json &json)
{
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("meta is not an object"));
    MetaDataModel model;
    model.game = optionalText(json, "game");
    model.version = optionalText(json, "version");
    model.updatedAt = optionalText(json, "updated_at");
    model.selectedRole = optionalText(json, "selected_role");
    const Json &heroes = jsonAt(json, "meta_heroes");
    if (!heroes.is_null() && !heroes.is_array())
        throw StaticDataFormatError(QStringLiteral("meta_heroes is not a list"));
    if (heroes.is_array()) {
        for (const Json &hero : heroes)
            model.metaHeroes.append(hero);
    }
    model.raw = json;
    return model;
}

SimilarHeroesFile SimilarHeroesFile::fromJson(const Json &json)
{
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("similar is not an object"));
    const Json &heroes = jsonAt(json, "heroes");
    if (!heroes.is_array())
        throw StaticDataFormatError(QStringLiteral("similar has no heroes list"));
    SimilarHeroesFile file;
    file.contractVersion = asInt(jsonAt(json, "contract_version")).value_or(0);
    file.schema = asString(jsonAt(json, "schema")).value_or(QString());
    file.roleName = asString(jsonAt(json, "role_name")).value_or(QString());
    file.dataVersion = asString(jsonAt(json, "data_version")).value_or(QString());
    for (const Json &anchor : heroes) {
        if (anchor.is_object())
            file.anchors.append(anchor);
    }
    return file;
}

std::optional<double> BenchmarGCSModel::value(const QString &name) const
{
    const auto found = values.constFind(name);
    return found == values.constEnd() ? std::nullopt : std::optional(found.value());
}

BenchmarGCSModel BenchmarGCSModel::fromJson(const Json &json)
{
    static const char *const kNames[] = { "net_worth", "xp_per_min", "gold_per_min", "last_hits", "denies", "kills",
        "deaths", "assists", "kill_participation", "death_participation", "obs_placed", "sen_placed", "hero_damage",
        "tower_damage", "hero_healing", "camps_stacked", "stuns", "kda" };
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("benchmark bucket is not an object"));
    BenchmarGCSModel model;
    for (const char *name : kNames) {
        const Json &value = jsonAt(json, name);
        if (value.is_null())
            continue;
        if (!value.is_number())
            throw StaticDataFormatError(QStringLiteral("%1 is not a number").arg(QLatin1String(name)));
        model.values.insert(QLatin1String(name), value.get<double>());
    }
    return model;
}

} // namespace quorvalis
