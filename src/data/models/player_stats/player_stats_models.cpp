/*
 * Reads the statistics document into the record tree and writes it back in the form the cache
 * keeps. A record's writer uses keys its reader accepts, so a cached copy can be read again. Both
 * ways in, from a Json tree and from text, end in playerStatsFromParts, which fills the nested
 * records that the writers later dereference. The two raw objects travel beside the typed records
 * as text, so members the records do not know survive the cache.
 */
#include "data/models/player_stats/player_stats_models.h"

#include "core/utils/date_formatter.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "data/models/player_stats/read_rules.h"

#include <numeric>
#include <stdexcept>

namespace quorvalis {

using namespace stats;

namespace {

// A missing object becomes a default-constructed R, so the caller gets a record in either case.
// The absence itself is lost: a missing "radiant" is later written back as zeros.
template<typename R>
R recordOr(const Json &parent, const char *key)
{
    const Json *value = object(parent, key);
    return value ? R::fromJson(*value) : R {};
}

// Keeps absence apart from an empty record, unlike recordOr. A role the server left out stays
// unset here, and putIfSet then leaves its key out again.
template<typename R>
std::optional<R> optionalRecord(const Json &parent, const char *key)
{
    const Json *value = object(parent, key);
    return value ? std::optional<R>(R::fromJson(*value)) : std::nullopt;
}

template<typename R>
void putIfSet(Json &out, const char *key, const std::optional<R> &record)
{
    if (record)
        out[key] = record->toJson();
}

// "Soft_Support" and "soft support" are one role.
QString roleKey(const std::string &key)
{
    // One underscore becomes one blank, and blanks are neither trimmed nor joined, so
    // "soft__support" ends with two blanks and matches no role.
    return toQString(key).toLower().replace(u'_', u' ');
}

} // namespace

std::optional<Json> RawJsonObject::parse() const
{
    std::optional<Json> value = parseJson(std::string_view(text));
    // Valid JSON of another kind, such as [1] or 3, counts as a failure too, so a value returned
    // here is an object in every case.
    if (value && !value->is_object())
        return std::nullopt;
    return value;
}

RoleInsightsModel RoleInsightsModel::fromJson(const Json &o)
{
    // The braces fill members in declaration order. Both are QStringList, so a changed order would
    // still compile and swap strengths with areas to improve.
    return { textList(o, "strengths"), textList(o, "areas_to_improve") };
}

Json RoleInsightsModel::toJson() const
{
    Json out = Json::object();
    out["strengths"] = texts(strengths);
    out["areas_to_improve"] = texts(areasToImprove);
    return out;
}

// Reads either the full "ai_insights" object or the part of it that the text decoder picked out. A
// key added here must also join kInsightsKeys in player_stats_reader.cpp, or profiles decoded from
// text will lack it while those read from a Json tree have it.
AiInsightsModel AiInsightsModel::fromJson(const Json &o)
{
    AiInsightsModel r;
    r.performanceSummary = text(o, "performance_summary");
    r.carry = optionalRecord<RoleInsightsModel>(o, "carry");
    r.mid = optionalRecord<RoleInsightsModel>(o, "mid");
    r.offlane = optionalRecord<RoleInsightsModel>(o, "offlane");
    r.softSupport = optionalRecord<RoleInsightsModel>(o, "soft_support");
    r.hardSupport = optionalRecord<RoleInsightsModel>(o, "hard_support");
    return r;
}

Json AiInsightsModel::toJson() const
{
    Json out = Json::object();
    out["performance_summary"] = toStdString(performanceSummary);
    putIfSet(out, "carry", carry);
    putIfSet(out, "mid", mid);
    putIfSet(out, "offlane", offlane);
    putIfSet(out, "soft_support", softSupport);
    putIfSet(out, "hard_support", hardSupport);
    return out;
}

QuorvalisMetricsModel QuorvalisMetricsModel::fromJson(const Json &o)
{
    QuorvalisMetricsModel r;
    r.avgQuorvalisScore = decimal(o, "avg_quorvalis_score");
    r.lastQuorvalisScore = decimal(o, "last_quorvalis_score");
    // A null keeps the default, so the writer puts out 0 and not null. Any other kind is kept
    // without conversion, and a text would go back out as a text.
    const Json &improvement = jsonAt(o, "quorvalis_improvement_percentage");
    if (!improvement.is_null())
        r.quorvalisImprovementPercentage = improvement;
    r.hidden = flag(o, "hidden");
    return r;
}

Json QuorvalisMetricsModel::toJson() const
{
    Json out = Json::object();
    out["avg_quorvalis_score"] = avgQuorvalisScore;
    out["last_quorvalis_score"] = lastQuorvalisScore;
    out["quorvalis_improvement_percentage"] = quorvalisImprovementPercentage;
    out["hidden"] = hidden;
    return out;
}

QString OverviewSummaryModel::lastMatchDateFormatted() const
{
    // A timestamp the formatter rejects with out_of_range becomes an empty label instead of an
    // exception in the caller; other exceptions pass through.
    try {
        return DateFormatter::formatUnixToDayMonthNameYear(lastMatchDate);
    } catch (const std::out_of_range &) {
        return {};
    }
}

OverviewSummaryModel OverviewSummaryModel::fromJson(const Json &o)
{
    OverviewSummaryModel r;
    r.avgGameDurationFormatted = text(o, "avg_game_duration_formatted");
    r.currentStreak = text(o, "current_streak");
    r.lastMatchDate = integer(o, "last_match_date");
    r.totalLosses = integer(o, "total_losses");
    r.totalMatchesAnalyzed = integer(o, "total_matches_analyzed");
    r.totalWins = integer(o, "total_wins");
    r.winRatePercentage = decimal(o, "win_rate_percentage");
    return r;
}

Json OverviewSummaryModel::toJson() const
{
    Json out = Json::object();
    out["avg_game_duration_formatted"] = toStdString(avgGameDurationFormatted);
    out["current_streak"] = toStdString(currentStreak);
    out["last_match_date"] = lastMatchDate;
    out["total_losses"] = totalLosses;
    out["total_matches_analyzed"] = totalMatchesAnalyzed;
    out["total_wins"] = totalWins;
    out["win_rate_percentage"] = winRatePercentage;
    return out;
}

FactionStatsModel FactionStatsModel::fromJson(const Json &o)
{
    return { integer(o, "games"), decimal(o, "win_rate_percentage"), integer(o, "wins") };
}

Json FactionStatsModel::toJson() const
{
    Json out = Json::object();
    out["games"] = games;
    out["win_rate_percentage"] = winRatePercentage;
    out["wins"] = wins;
    return out;
}

FactionWinratesModel FactionWinratesModel::fromJson(const Json &o)
{
    return { recordOr<FactionStatsModel>(o, "radiant"), recordOr<FactionStatsModel>(o, "dire") };
}

Json FactionWinratesModel::toJson() const
{
    Json out = Json::object();
    out["radiant"] = radiant.toJson();
    out["dire"] = dire.toJson();
    return out;
}

// Members, keys and kinds once, for the reader and the writer.
#define QV_ROLE_HERO_FIELDS(X)                                                                                         \
    X(avgAssists, "avg_assists", decimal)                                                                              \
    X(avgDeaths, "avg_deaths", decimal)                                                                                \
    X(avgDenies, "avg_denies", decimal)                                                                                \
    X(avgGpm, "avg_gpm", decimal)                                                                                      \
    X(avgHeroDamage, "avg_hero_damage", decimal)                                                                       \
    X(avgKills, "avg_kills", decimal)                                                                                  \
    X(avgLastHits, "avg_last_hits", decimal)                                                                           \
    X(avgNetWorth, "avg_net_worth", decimal)                                                                           \
    X(avgTowerDamage, "avg_tower_damage", decimal)                                                                     \
    X(avgXpm, "avg_xpm", decimal)                                                                                      \
    X(winRate, "win_rate", decimal)                                                                                    \
    X(gamesPlayed, "games_played", integer)                                                                            \
    X(heroId, "hero_id", integer)
// Works only inside a function that has the record as r and the source as o. The kind is the name
// of the reader to call: X(avgGpm, "avg_gpm", decimal) turns into r.avgGpm = decimal(o,
// "avg_gpm");
#define QV_READ(member, key, kind) r.member = kind(o, key);
// Needs a local named out and ignores the kind. It assigns the member directly, which suits the
// numbers of the list above; texts go through QV_WRITE_ANY.
#define QV_WRITE(member, key, kind) out[key] = member;

RoleHeroStatsModel RoleHeroStatsModel::fromJson(const Json &o)
{
    RoleHeroStatsModel r;
    QV_ROLE_HERO_FIELDS(QV_READ)
    return r;
}

Json RoleHeroStatsModel::toJson() const
{
    Json out = Json::object();
    QV_ROLE_HERO_FIELDS(QV_WRITE)
    return out;
}

// Each hero counts once, however many games were played: win rates of 60 over 1 game and 40 over
// 99 games give 50.
double RoleStatsModel::averageWinRate() const
{
    // Without this, an empty list would divide 0.0 by 0.0 and return NaN.
    if (heroes.empty())
        return 0.0;
    // The start value has to be 0.0 and not 0, as accumulate keeps its running total in that type
    // and an int would drop the fraction at each step.
    const double sum = std::accumulate(
        heroes.begin(), heroes.end(), 0.0, [](double total, const RoleHeroStatsModel &h) { return total + h.winRate; });
    return sum / double(heroes.size());
}

RoleStatsModel RoleStatsModel::fromJson(const Json &o)
{
    RoleStatsModel r;
    r.games = integer(o, "games");
    r.heroes = recordList<RoleHeroStatsModel>(o, "heroes");
    r.percentage = decimal(o, "percentage");
    r.winRate = asDouble(jsonAt(o, "win_rate"));
    return r;
}

Json RoleStatsModel::toJson() const
{
    Json out = Json::object();
    out["games"] = games;
    out["heroes"] = records(heroes);
    out["percentage"] = percentage;
    // Left out when unset; a 0 written here would come back from the cache as a real rate.
    if (winRate)
        out["win_rate"] = *winRate;
    return out;
}

RoleDistributionModel RoleDistributionModel::fromJson(const Json &o)
{
    RoleDistributionModel r;
    if (!o.is_object())
        return r;
    // Which of two spellings counts as the later one follows from the order in which items()
    // yields the members.
    for (const auto &[key, value] : o.items()) {
        const QString role = roleKey(key);
        // Points at the field of r that the folded key names, so one assignment below serves all
        // five roles. "Soft_Support" folds to "soft support" and selects r.softSupport; "Jungle"
        // selects nothing and is skipped.
        std::optional<RoleStatsModel> *slot = role == u"carry" ? &r.carry
            : role == u"mid"                                   ? &r.mid
            : role == u"offlane"                               ? &r.offlane
            : role == u"soft support"                          ? &r.softSupport
            : role == u"hard support"                          ? &r.hardSupport
                                                               : nullptr;
        if (!slot)
            continue;
        // A later spelling of the role replaces an earlier one, even with
        // nothing when it is not an object.
        *slot = value.is_object() ? std::optional<RoleStatsModel>(RoleStatsModel::fromJson(value)) : std::nullopt;
    }
    return r;
}

// Writes one fixed spelling for each role, whatever the source used. roleKey folds these names
// back onto the same fields, so the cached copy reads into the same roles.
Json RoleDistributionModel::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "Carry", carry);
    putIfSet(out, "Mid", mid);
    putIfSet(out, "Offlane", offlane);
    putIfSet(out, "Soft Support", softSupport);
    putIfSet(out, "Hard Support", hardSupport);
    return out;
}

#define QV_MOST_PLAYED_FIELDS(X)                                                                                       \
    X(attackType, "attack_type", text)                                                                                 \
    X(roles, "roles", textList)                                                                                        \
    X(avgK, "avg_k", decimal)                                                                                          \
    X(avgD, "avg_d", decimal)                                                                                          \
    X(avgA, "avg_a", decimal)                                                                                          \
    X(avgDenies, "avg_denies", decimal)                                                                                \
    X(avgGpm, "avg_gpm", decimal)                                                                                      \
    X(avgHeroDamage, "avg_hero_damage", decimal)                                                                       \
    X(avgLastHits, "avg_last_hits", decimal)                                                                           \
    X(avgNetWorth, "avg_net_worth", decimal)                                                                           \
    X(avgTowerDamage, "avg_tower_damage", decimal)                                                                     \
    X(avgXpm, "avg_xpm", decimal)                                                                                      \
    X(avgQuorvalisScore, "avg_quorvalis_score", decimal)                                                               \
    X(gamesPlayed, "games_played", integer)                                                                            \
    X(hero, "hero", text)                                                                                              \
    X(heroId, "hero_id", integer)                                                                                      \
    X(kda, "kda", text)                                                                                                \
    X(winRate, "win_rate", decimal)

namespace {

// Overloads that let one macro write members of different types. For a QString or QStringList the
// plain functions win over the template further down, as overload resolution prefers a
// non-template on an equal match.
Json written(const QString &value)
{
    return Json(toStdString(value));
}
Json written(const QStringList &value)
{
    return texts(value);
}
template<typename T>
Json written(const T &value)
{
    return Json(value);
}

} // namespace

#define QV_WRITE_ANY(member, key, kind) out[key] = written(member);

MostPlayedHeroModel MostPlayedHeroModel::fromJson(const Json &o)
{
    MostPlayedHeroModel r;
    QV_MOST_PLAYED_FIELDS(QV_READ)
    return r;
}

Json MostPlayedHeroModel::toJson() const
{
    Json out = Json::object();
    QV_MOST_PLAYED_FIELDS(QV_WRITE_ANY)
    return out;
}

// The hero id, gpm, xpm, score and start time stay Json without conversion, so a null or a text in
// place of a number is not turned into 0 and goes back to the cache in the same form.
MatchTrendModel MatchTrendModel::fromJson(const Json &o)
{
    MatchTrendModel r;
    r.matchId = textForm(o, "match_id");
    r.heroId = jsonAt(o, "hero_id");
    r.gpm = jsonAt(o, "gpm");
    r.xpm = jsonAt(o, "xpm");
    r.quorvalisScore = jsonAt(o, "quorvalis_score");
    r.result = textForm(o, "result");
    r.startTime = jsonAt(o, "start_time");
    r.coached = matchFlag(jsonAt(o, "coached"));
    return r;
}

Json MatchTrendModel::toJson() const
{
    Json out = Json::object();
    out["gpm"] = gpm;
    out["hero_id"] = heroId;
    out["match_id"] = toStdString(matchId);
    out["quorvalis_score"] = quorvalisScore;
    out["result"] = toStdString(result);
    out["start_time"] = startTime;
    out["xpm"] = xpm;
    out["coached"] = coached;
    return out;
}

namespace {

// The text is rendered from the parsed value, so spacing can differ from what arrived, while the
// text decoder keeps the exact slice of its input. A null pointer stays null, which leaves the key
// out when writing.
std::shared_ptr<const RawJsonObject> rawObject(const Json *value)
{
    if (!value)
        return nullptr;
    return std::make_shared<const RawJsonObject>(RawJsonObject { toCompactJson(*value).toStdString() });
}

// Every key but the raw objects, in the cache form's order.
Json structuredJson(const PlayerStatsResponseModel &m)
{
    // Precondition: every nested record pointer of m is set, as playerStatsFromParts leaves them.
    // A default-constructed profile does not meet it.
    Json out = Json::object();
    out["ai_insights"] = m.aiInsights->toJson();
    out["faction_winrates"] = m.factionWinrates->toJson();
    out["match_trends"] = records(*m.matchTrends);
    out["quorvalis_metrics"] = m.quorvalisMetrics->toJson();
    out["most_played_heroes"] = records(*m.mostPlayedHeroes);
    out["overview_summary"] = m.overviewSummary->toJson();
    out["player_name"] = toStdString(m.playerName);
    out["player_photo"] = toStdString(m.playerPhoto);
    out["player_steam_id"] = m.playerSteamId;
    out["rank_info"] = m.rankInfo;
    out["role_distribution"] = m.roleDistribution->toJson();
    out["total_matches_available"] = m.totalMatchesAvailable;
    out["rank_name"] = toStdString(m.rankName);
    return out;
}

} // namespace

// Builds the root for both readers. The text decoder passes insights it has already read, since
// its o holds no "ai_insights"; without that argument they are taken from o, or default to an
// empty record. Only the two raw pointers can be null afterwards.
PlayerStatsResponseModel playerStatsFromParts(const Json &o, std::shared_ptr<const RawJsonObject> statClassification,
    std::shared_ptr<const RawJsonObject> aiInsightsRaw, std::optional<AiInsightsModel> aiInsights)
{
    PlayerStatsResponseModel r;
    r.aiInsights = std::make_shared<const AiInsightsModel>(
        aiInsights ? std::move(*aiInsights) : recordOr<AiInsightsModel>(o, "ai_insights"));
    r.factionWinrates
        = std::make_shared<const FactionWinratesModel>(recordOr<FactionWinratesModel>(o, "faction_winrates"));
    r.matchTrends = std::make_shared<const MatchTrendList>(recordList<MatchTrendModel>(o, "match_trends"));
    r.quorvalisMetrics
        = std::make_shared<const QuorvalisMetricsModel>(recordOr<QuorvalisMetricsModel>(o, "quorvalis_metrics"));
    r.mostPlayedHeroes = std::make_shared<const std::vector<MostPlayedHeroModel>>(
        recordList<MostPlayedHeroModel>(o, "most_played_heroes"));
    r.overviewSummary
        = std::make_shared<const OverviewSummaryModel>(recordOr<OverviewSummaryModel>(o, "overview_summary"));
    r.playerName = text(o, "player_name");
    r.playerPhoto = text(o, "player_photo");
    r.playerSteamId = jsonAt(o, "player_steam_id");
    r.rankInfo = integer(o, "rank_info");
    r.roleDistribution
        = std::make_shared<const RoleDistributionModel>(recordOr<RoleDistributionModel>(o, "role_distribution"));
    r.totalMatchesAvailable = integer(o, "total_matches_available");
    r.rankName = text(o, "rank_name");
    r.statClassification = std::move(statClassification);
    r.aiInsightsRaw = std::move(aiInsightsRaw);
    return r;
}

PlayerStatsResponseModel PlayerStatsResponseModel::fromJson(const Json &o)
{
    if (!o.is_object())
        typeError("the profile", "an object");
    // The raw key comes first because a cached copy can hold both: "ai_insights" then has only the
    // typed members, and "ai_insights_raw" the whole object. Where only "ai_insights" is present,
    // it serves as its own raw form.
    const Json *raw = object(o, "ai_insights_raw");
    // Checked even when the raw key wins, as the structured reader reads it.
    const Json *insights = object(o, "ai_insights");
    return playerStatsFromParts(o, rawObject(object(o, "stat_classification")), rawObject(raw ? raw : insights), {});
}

PlayerStatsResponseModel PlayerStatsResponseModel::fromJsonString(const QByteArray &text)
{
    PlayerStatsDecodeResult result = decodePlayerStats(text);
    // The decoder reports these failures in its result and does not throw them; here both kinds
    // become one exception, with the format error taking precedence.
    if (!result.ok())
        throw ModelFormatError(result.formatError ? result.formatError->message : result.typeError);
    return *result.document;
}

Json PlayerStatsResponseModel::toJson() const
{
    Json out = structuredJson(*this);
    // Text that does not parse to an object is written as {}, so the key stays present; a null
    // pointer writes no key.
    if (statClassification)
        out["stat_classification"] = statClassification->parse().value_or(Json::object());
    if (aiInsightsRaw)
        out["ai_insights_raw"] = aiInsightsRaw->parse().value_or(Json::object());
    return out;
}

QByteArray PlayerStatsResponseModel::toJsonString() const
{
    // Splices the raw text in where toJson parses it, which keeps its number forms and spacing. A
    // structured part {"a":1} is cut to {"a":1 and grows to {"a":1,"ai_insights_raw":{...} before
    // the closing brace goes back on.
    QByteArray out = toCompactJson(structuredJson(*this));
    // The structured part is a non-empty object: its last byte is the brace.
    out.chop(1);
    // Copies the text in unescaped and unchecked, so it has to be one complete JSON object for the
    // output to be readable.
    const auto append = [&out](const char *key, const std::shared_ptr<const RawJsonObject> &raw) {
        if (!raw)
            return;
        out += ",\"";
        out += key;
        out += "\":";
        out.append(raw->text.data(), qsizetype(raw->text.size()));
    };
    append("stat_classification", statClassification);
    append("ai_insights_raw", aiInsightsRaw);
    out += '}';
    return out;
}

PlayerStatsResponseModel PlayerStatsResponseModel::copyWith(std::shared_ptr<const MatchTrendList> trends) const
{
    PlayerStatsResponseModel copy = *this;
    // A null is not stored, since structuredJson dereferences the trends.
    if (trends)
        copy.matchTrends = std::move(trends);
    return copy;
}

} // namespace quorvalis
