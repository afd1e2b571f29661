/*
 * Turns parsed JSON into the reference-data records and, for the hero meta, back into JSON. Two
 * policies live side by side: the meta, coaching and benchmark readers throw StaticDataFormatError
 * on a member of the wrong type, while the similar-heroes readers skip or default what they cannot
 * use and throw only for a bad outer shape. Each reader hands its nested blocks to the reader of
 * that type, so a nested throw ends the whole read. The small helpers at the top of each section
 * carry the policy of that section.
 */
#include "core/network/static_data/shared_data_models.h"

#include "core/network/static_data/static_data_exception.h"

namespace quorvalis {

namespace {

// Absent and null both give an empty text, so the caller cannot tell them from a real "". Another
// type throws and names the key.
QString optionalText(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw StaticDataFormatError(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
    return toQString(value.get<std::string>());
}

QStringList textList(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return {};
    if (!value.is_array())
        throw StaticDataFormatError(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
    QStringList texts;
    // Elements are turned into text instead of being checked for their type, unlike the ids in
    // meta_heroes, where a non-text element throws.
    for (const Json &element : value)
        texts.append(jsonValueText(element));
    return texts;
}

Json toJsonList(const QStringList &texts)
{
    // Starts as an array so that an empty list is written as []; a default Json would stay null.
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStdString(text));
    return list;
}

} // namespace

DrevanData DrevanData::fromJson(const Json &json)
{
    if (json.is_null())
        return {};
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("drevan is not an object"));
    // The braces fill the members in declaration order. Both are string lists, so swapping them
    // here or in the struct would still compile and silently exchange the two.
    return { textList(json, "low_rank_alternates"), textList(json, "heroes_to_avoid") };
}

Json DrevanData::toJson() const
{
    Json json = Json::object();
    json["low_rank_alternates"] = toJsonList(lowRankAlternates);
    json["heroes_to_avoid"] = toJsonList(heroesToAvoid);
    return json;
}

// Null gives an empty block, so a meta file without coaching data still loads. Any other
// non-object throws.
CoachingData CoachingData::fromJson(const Json &json)
{
    if (json.is_null())
        return {};
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("coaching_data is not an object"));
    return { DrevanData::fromJson(jsonAt(json, "drevan")) };
}

Json CoachingData::toJson() const
{
    Json json = Json::object();
    json["drevan"] = drevan.toJson();
    return json;
}

QStringList MetaDataModel::heroesFor(const QString &roleKey) const
{
    // A linear search with an exact, case-sensitive match; the first entry with the key wins. The
    // result does not tell a missing role from one with an empty list.
    for (const auto &entry : metaHeroes) {
        if (entry.first == roleKey)
            return entry.second;
    }
    return {};
}

MetaDataModel MetaDataModel::fromJson(const Json &json)
{
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("meta is not an object"));
    MetaDataModel model;
    model.game = optionalText(json, "game");
    model.version = optionalText(json, "version");
    const Json &updated = jsonAt(json, "updated_at");
    // Two kinds of bad date are kept apart: a number here throws, while a text that is no ISO date
    // leaves updatedAt unset and the rest of the model still loads.
    if (!updated.is_null()) {
        if (!updated.is_string())
            throw StaticDataFormatError(QStringLiteral("updated_at is not a text"));
        QDateTime parsed = QDateTime::fromString(toQString(updated.get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            model.updatedAt = parsed;
    }
    model.selectedRole = optionalText(json, "selected_role");
    const Json &heroes = jsonAt(json, "meta_heroes");
    // Null passes and leaves the model without roles. The object test further down is still
    // needed, since null reaches it too.
    if (!heroes.is_null() && !heroes.is_object())
        throw StaticDataFormatError(QStringLiteral("meta_heroes is not an object"));
    if (heroes.is_object()) {
        for (const auto &[role, list] : heroes.items()) {
            if (!list.is_array())
                throw StaticDataFormatError(QStringLiteral("meta_heroes.%1 is not a list").arg(toQString(role)));
            QStringList ids;
            // One non-text id rejects the whole model, not just its role, so a caller never gets a
            // shortened hero list without notice.
            for (const Json &id : list) {
                if (!id.is_string())
                    throw StaticDataFormatError(
                        QStringLiteral("meta_heroes.%1 holds a non-text id").arg(toQString(role)));
                ids.append(toQString(id.get<std::string>()));
            }
            model.metaHeroes.append({ toQString(role), ids });
        }
    }
    model.coachingData = CoachingData::fromJson(jsonAt(json, "coaching_data"));
    model.dataAvailable = asBool(jsonAt(json, "data_available")).value_or(false);
    return model;
}

Json MetaDataModel::toJson() const
{
    Json json = Json::object();
    json["game"] = toStdString(game);
    json["version"] = toStdString(version);
    // An unset time leaves the key out, whereas the plain texts are written even when empty.
    // Reading the result back gives an unset time again.
    if (updatedAt)
        json["updated_at"] = toStdString(updatedAt->toString(Qt::ISODateWithMs));
    json["selected_role"] = toStdString(selectedRole);
    // Made an object up front so that a model without roles writes {} and not null.
    Json heroes = Json::object();
    for (const auto &entry : metaHeroes)
        heroes[toStdString(entry.first)] = toJsonList(entry.second);
    json["meta_heroes"] = heroes;
    json["coaching_data"] = coachingData.toJson();
    json["data_available"] = dataAvailable;
    return json;
}

namespace {

// A non-empty text, else nothing.
std::optional<QString> presentText(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    // The type test has to come first, because get_ref throws on a mismatch. A wrong type counts
    // as absent here, unlike in optionalText. Nothing is trimmed, so a text of blanks counts as
    // present.
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        return std::nullopt;
    return toQString(value.get_ref<const std::string &>());
}

// The strings of a list, trimmed, without the empty ones.
QStringList trimmedTexts(const Json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json &element : value) {
        if (!element.is_string())
            continue;
        // Trimmed before the empty test, so " " is dropped and " same lane " is kept as "same
        // lane". Order and duplicates stay.
        const QString text = toQString(element.get_ref<const std::string &>()).trimmed();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// A hero id above 0, as anchors and candidates need.
std::optional<qint64> heroIdOf(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // Zero and negative ids are refused together with missing ones, so the heroId of a parsed
    // record is at least 1.
    const std::optional<qint64> id = asInt(jsonAt(json, "hero_id"));
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

} // namespace

MetaSummary MetaSummary::fromJson(const Json &json)
{
    MetaSummary meta;
    if (!json.is_object())
        return meta;
    meta.score = asDouble(jsonAt(json, "score"));
    meta.rank = asInt(jsonAt(json, "rank"));
    meta.of = asInt(jsonAt(json, "of")).value_or(0);
    // An explicit flag wins over the score: a score of 52 with insufficient_data true stays
    // insufficient. Without the flag, a score gives false and no score gives true.
    meta.insufficientData = asBool(jsonAt(json, "insufficient_data")).value_or(!meta.score.has_value());
    return meta;
}

std::optional<SimilarCandidate> SimilarCandidate::fromJson(const Json &json)
{
    const std::optional<qint64> id = heroIdOf(json);
    if (!id)
        return std::nullopt;
    // Only the id decides whether the candidate exists. A missing name, reason list or meta block
    // falls back to an empty or default value. The order must follow the struct's members.
    return SimilarCandidate { *id, presentText(json, "hero_display").value_or(QString()),
        trimmedTexts(jsonAt(json, "reasons")), MetaSummary::fromJson(jsonAt(json, "meta")) };
}

std::optional<SimilarAnchor> SimilarAnchor::fromJson(const Json &json)
{
    const std::optional<qint64> id = heroIdOf(json);
    if (!id)
        return std::nullopt;
    SimilarAnchor anchor { *id, presentText(json, "hero_display").value_or(QString()),
        MetaSummary::fromJson(jsonAt(json, "meta")), {} };
    const Json &similar = jsonAt(json, "similar");
    // An unusable candidate is dropped alone and the anchor stays. If similar is no array, the
    // anchor is kept with an empty list.
    if (similar.is_array()) {
        for (const Json &element : similar) {
            if (std::optional<SimilarCandidate> candidate = SimilarCandidate::fromJson(element))
                anchor.similar.append(std::move(*candidate));
        }
    }
    return anchor;
}

std::optional<SharedDataPatch> SharedDataPatch::fromJson(const Json &json)
{
    // An empty object already counts as a patch block; the result says no more than that the block
    // was there.
    if (!json.is_object())
        return std::nullopt;
    return SharedDataPatch {};
}

std::optional<SharedDataCorpus> SharedDataCorpus::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    SharedDataCorpus corpus;
    const Json &shares = jsonAt(json, "bracket_shares");
    if (shares.is_object()) {
        for (const auto &[name, value] : shares.items()) {
            // Names are normalised before the insert, so " Gold " and "gold" share one key and the
            // later usable share replaces the earlier one.
            const QString key = toQString(name).trimmed().toLower();
            // Booleans are turned away before asDouble sees them, so true cannot end up as a
            // share.
            if (key.isEmpty() || value.is_boolean())
                continue;
            const std::optional<double> share = asDouble(value);
            // NaN fails both comparisons; infinities fail one.
            if (!share || !(*share >= 0.0 && *share <= 1.0))
                continue;
            corpus.bracketShares.insert(key, *share);
        }
    }
    corpus.through = presentText(json, "through");
    return corpus;
}

SharedDataVersion SharedDataVersion::fromJson(const Json &json)
{
    SharedDataVersion version;
    if (!json.is_object())
        return version;
    version.etag = presentText(json, "etag");
    const Json &generated = jsonAt(json, "generated_utc");
    // A date that does not parse leaves generatedUtc unset and the other members are still read.
    if (!generated.is_null()) {
        const QDateTime parsed = QDateTime::fromString(jsonValueText(generated), Qt::ISODateWithMs);
        if (parsed.isValid())
            version.generatedUtc = parsed;
    }
    version.model = presentText(json, "model");
    version.vocab = presentText(json, "vocab");
    version.patch = SharedDataPatch::fromJson(jsonAt(json, "patch"));
    // Stays unset when the block is no object, so a caller can tell a missing corpus from one
    // without shares.
    version.corpus = SharedDataCorpus::fromJson(jsonAt(json, "corpus"));
    return version;
}

SimilarHeroesFile SimilarHeroesFile::fromJson(const Json &json)
{
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("similar is not an object"));
    const Json &heroes = jsonAt(json, "heroes");
    // The list must be there but may be empty, which gives a file without anchors. This and the
    // object test are the only throws in the similar-heroes readers shown here.
    if (!heroes.is_array())
        throw StaticDataFormatError(QStringLiteral("similar has no heroes list"));
    SimilarHeroesFile file;
    file.contractVersion = asInt(jsonAt(json, "contract_version")).value_or(0);
    file.schema = presentText(json, "schema").value_or(QString());
    file.roleName = presentText(json, "role_name").value_or(QString());
    file.dataVersion = SharedDataVersion::fromJson(jsonAt(json, "data_version"));
    for (const Json &element : heroes) {
        if (std::optional<SimilarAnchor> anchor = SimilarAnchor::fromJson(element))
            file.anchors.insert(anchor->heroId, std::move(*anchor));
    }
    return file;
}

namespace {

// Ties a JSON key to the double it fills, through a pointer to member, so that reading and lookup
// share one table.
struct BenchmarkKey
{
    const char *key;
    double BenchmarGCSModel::*member;
};

// A new benchmark value needs a field and a row here. Without the row, fromJson leaves the field
// at 0.0 and value() does not find it.
constexpr BenchmarkKey kBenchmarkKeys[] = {
    { "net_worth", &BenchmarGCSModel::netWorth },
    { "xp_per_min", &BenchmarGCSModel::xpPerMin },
    { "gold_per_min", &BenchmarGCSModel::goldPerMin },
    { "last_hits", &BenchmarGCSModel::lastHits },
    { "denies", &BenchmarGCSModel::denies },
    { "kills", &BenchmarGCSModel::kills },
    { "deaths", &BenchmarGCSModel::deaths },
    { "assists", &BenchmarGCSModel::assists },
    { "kill_participation", &BenchmarGCSModel::killParticipation },
    { "death_participation", &BenchmarGCSModel::deathParticipation },
    { "obs_placed", &BenchmarGCSModel::obsPlaced },
    { "sen_placed", &BenchmarGCSModel::senPlaced },
    { "hero_damage", &BenchmarGCSModel::heroDamage },
    { "tower_damage", &BenchmarGCSModel::towerDamage },
    { "hero_healing", &BenchmarGCSModel::heroHealing },
    { "camps_stacked", &BenchmarGCSModel::campsStacked },
    { "stuns", &BenchmarGCSModel::stuns },
    { "kda", &BenchmarGCSModel::kda },
};

QString realText(double value)
{
    // The JSON writer keeps the decimal point of a whole double, so 2650 prints as "2650.0", where
    // QString::number would give "2650".
    return QString::fromStdString(Json(value).dump());
}

} // namespace

std::optional<double> BenchmarGCSModel::value(const QString &key) const
{
    // A known key that the file lacked gives 0.0, since the table is searched and not the file.
    // Only a key outside the table gives nothing.
    for (const BenchmarkKey &entry : kBenchmarkKeys) {
        if (key == QLatin1String(entry.key))
            return this->*entry.member;
    }
    return std::nullopt;
}

QString BenchmarGCSModel::toString() const
{
    return QStringLiteral("BenchmarkModel(netWorth: %1, kda: %2, xpm: %3, gpm: %4)")
        .arg(realText(netWorth), realText(kda), realText(xpPerMin), realText(goldPerMin));
}

BenchmarGCSModel BenchmarGCSModel::fromJson(const Json &json)
{
    if (!json.is_object())
        throw StaticDataFormatError(QStringLiteral("benchmark bucket is not an object"));
    BenchmarGCSModel model;
    // Walks the table and not the JSON, so unknown keys in the file are ignored.
    for (const BenchmarkKey &entry : kBenchmarkKeys) {
        const Json &value = jsonAt(json, entry.key);
        if (value.is_null())
            continue;
        // Integers pass and are widened to double; a number written as text, such as "12", throws.
        // Null was let through above and keeps the default.
        if (!value.is_number())
            throw StaticDataFormatError(QStringLiteral("%1 is not a number").arg(QLatin1String(entry.key)));
        model.*entry.member = value.get<double>();
    }
    return model;
}

} // namespace quorvalis
