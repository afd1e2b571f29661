#include "data/models/game_analysis/game_analysis_models.h"

#include "core/utils/ondemand_json.h"
#include "data/models/player_stats/read_rules.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvalis {

using namespace stats;

namespace {

std::optional<QString> optionalTextForm(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? std::nullopt : std::optional<QString>(jsonValueText(value));
}

Json written(const std::optional<QString> &text)
{
    return text ? Json(toStdString(*text)) : Json();
}

const Json &objectOrEmpty(const Json &parent, const char *key)
{
    static const Json empty = Json::object();
    const Json *value = object(parent, key);
    return value ? *value : empty;
}

} // namespace

bool GameAnalysisMatchModel::isWon() const
{
    return result.toLower() == u"won";
}

bool GameAnalysisMatchModel::hasNoReplay() const
{
    return status.toLower() == u"failed" && failureReason == u"replay_never_recorded";
}

std::vector<GameAnalysisMatchModel> GameAnalysisMatchModel::withoutUnrecordedReplays(
    const std::vector<GameAnalysisMatchModel> &matches)
{
    std::vector<GameAnalysisMatchModel> out;
    out.reserve(matches.size());
    for (const GameAnalysisMatchModel &match : matches) {
        if (!match.hasNoReplay())
            out.push_back(match);
    }
    return out;
}

GameAnalysisMatchModel GameAnalysisMatchModel::fromJson(const Json &o)
{
    GameAnalysisMatchModel r;
    r.matchId = textForm(o, "match_id");
    r.heroId = matchInteger(jsonAt(o, "hero_id"));
    r.heroName = textForm(o, "hero_name");
    r.role = textForm(o, "role");
    r.facet = optionalTextForm(o, "facet");
    r.result = textForm(o, "result");
    r.duration = textForm(o, "duration");
    r.kills = matchInteger(jsonAt(o, "kills"));
    r.deaths = matchInteger(jsonAt(o, "deaths"));
    r.assists = matchInteger(jsonAt(o, "assists"));
    r.kda = textForm(o, "kda");
    r.gpm = matchInteger(jsonAt(o, "gpm"));
    r.xpm = matchInteger(jsonAt(o, "xpm"));
    r.netWorth = matchInteger(jsonAt(o, "net_worth"));
    r.quorvalisScore = matchReal(jsonAt(o, "quorvalis_score"));
    r.startTime = matchInteger(jsonAt(o, "start_time"));
    r.coached = matchFlag(jsonAt(o, "coached"));
    r.isRadiant = matchFlag(jsonAt(o, "is_radiant"));
    r.status = textForm(o, "status");
    r.failureReason = optionalTextForm(o, "failure_reason");
    return r;
}

Json GameAnalysisMatchModel::toJson() const
{
    Json out = Json::object();
    out["match_id"] = toStdString(matchId);
    out["hero_id"] = heroId;
    out["hero_name"] = toStdString(heroName);
    out["role"] = toStdString(role);
    out["facet"] = written(facet);
    out["result"] = toStdString(result);
    out["duration"] = toStdString(duration);
    out["kills"] = kills;
    out["deaths"] = deaths;
    out["assists"] = assists;
    out["kda"] = toStdString(kda);
    out["gpm"] = gpm;
    out["xpm"] = xpm;
    out["net_worth"] = netWorth;
    out["quorvalis_score"] = quorvalisScore;
    out["start_time"] = startTime;
    out["coached"] = coached;
    out["is_radiant"] = isRadiant;
    out["status"] = toStdString(status);
    out["failure_reason"] = written(failureReason);
    return out;
}

GameAnalysisPaginationModel GameAnalysisPaginationModel::fromJson(const Json &o)
{
    return { flag(o, "has_more"), integer(o, "limit", 20), integer(o, "offset"), integer(o, "total") };
}

Json GameAnalysisPaginationModel::toJson() const
{
    Json out = Json::object();
    out["has_more"] = hasMore;
    out["limit"] = limit;
    out["offset"] = offset;
    out["total"] = total;
    return out;
}

GameAnalysisRecent20Model GameAnalysisRecent20Model::fromJson(const Json &o)
{
    GameAnalysisRecent20Model r;
    r.wins = integer(o, "wins");
    r.losses = integer(o, "losses");
    r.winRate = decimal(o, "win_rate");
    for (const Json &score : list(o, "quorvalis_score_trend"))
        r.quorvalisScoreTrend.push_back(asDouble(score).value_or(0.0));
    return r;
}

Json GameAnalysisRecent20Model::toJson() const
{
    Json out = Json::object();
    out["wins"] = wins;
    out["losses"] = losses;
    out["win_rate"] = winRate;
    Json trend = Json::array();
    for (double score : quorvalisScoreTrend)
        trend.push_back(score);
    out["quorvalis_score_trend"] = trend;
    return out;
}

GameAnalysisMostPlayedHero GameAnalysisMostPlayedHero::fromJson(const Json &o)
{
    return { integer(o, "hero_id"), text(o, "hero_name"), integer(o, "matches") };
}

Json GameAnalysisMostPlayedHero::toJson() const
{
    Json out = Json::object();
    out["hero_id"] = heroId;
    out["hero_name"] = toStdString(heroName);
    out["matches"] = matches;
    return out;
}

GameAnalysisStatsModel GameAnalysisStatsModel::fromJson(const Json &o)
{
    GameAnalysisStatsModel r;
    r.avgGpm = integer(o, "avg_gpm");
    r.avgXpm = integer(o, "avg_xpm");
    if (!jsonAt(o, "avg_kda").is_null())
        r.avgKda = text(o, "avg_kda");
    r.gamesWithQuorvalis = integer(o, "games_with_quorvalis");
    r.mostPlayedHero = GameAnalysisMostPlayedHero::fromJson(objectOrEmpty(o, "most_played_hero"));
    r.mostPlayedRole = text(o, "most_played_role");
    r.overallScore = decimal(o, "overall_score");
    r.totalGames = integer(o, "total_games");
    r.winRate = decimal(o, "win_rate");
    return r;
}

Json GameAnalysisStatsModel::toJson() const
{
    Json out = Json::object();
    out["avg_gpm"] = avgGpm;
    out["avg_xpm"] = avgXpm;
    out["avg_kda"] = toStdString(avgKda);
    out["games_with_quorvalis"] = gamesWithQuorvalis;
    out["most_played_hero"] = mostPlayedHero.toJson();
    out["most_played_role"] = toStdString(mostPlayedRole);
    out["overall_score"] = overallScore;
    out["total_games"] = totalGames;
    out["win_rate"] = winRate;
    return out;
}

GameAnalysisResponseModel GameAnalysisResponseModel::fromJson(const Json &o)
{
    if (!o.is_object())
        typeError("the history page", "an object");
    GameAnalysisResponseModel r;
    r.matches = recordList<GameAnalysisMatchModel>(o, "matches");
    r.pagination = GameAnalysisPaginationModel::fromJson(objectOrEmpty(o, "pagination"));
    r.recent20 = GameAnalysisRecent20Model::fromJson(objectOrEmpty(o, "recent_20"));
    r.stats = GameAnalysisStatsModel::fromJson(objectOrEmpty(o, "stats"));
    r.steamId = text(o, "steam_id");
    r.state = text(o, "state");
    const Json &status = objectOrEmpty(o, "data_status");
    r.matchesAnalyzed = matchInteger(jsonAt(status, "matches_analyzed"));
    r.matchesFailed = matchInteger(jsonAt(status, "matches_failed"));
    r.matchesPending = matchInteger(jsonAt(status, "matches_pending"));
    r.totalMatches = matchInteger(jsonAt(status, "total_matches"));
    return r;
}

GameAnalysisResponseModel GameAnalysisResponseModel::fromJsonString(const QByteArray &text)
{
    GameAnalysisDecodeResult result = decodeGameAnalysisPage(text);
    if (!result.ok())
        throw ModelFormatError(result.formatError ? result.formatError->message : result.typeError);
    return *result.document;
}

Json GameAnalysisResponseModel::toJson() const
{
    Json out = Json::object();
    out["matches"] = records(matches);
    out["pagination"] = pagination.toJson();
    out["recent_20"] = recent20.toJson();
    out["stats"] = stats.toJson();
    out["steam_id"] = toStdString(steamId);
    out["state"] = toStdString(state);
    Json status = Json::object();
    status["matches_analyzed"] = matchesAnalyzed;
    status["matches_failed"] = matchesFailed;
    status["matches_pending"] = matchesPending;
    status["total_matches"] = totalMatches;
    out["data_status"] = status;
    return out;
}

QByteArray GameAnalysisResponseModel::toJsonString() const
{
    return toCompactJson(toJson());
}

GameAnalysisDecodeResult decodeGameAnalysisPage(const QByteArray &bytes)
{
    GameAnalysisDecodeResult result;
    result.decodedOn = QThread::currentThread();
    try {
        ondemand::ObjectDocument document(bytes, kMaxStatsDocumentBytes);
        Json page = ondemand::readObject(document.root());
        document.finish();
        result.document = std::make_shared<const GameAnalysisResponseModel>(GameAnalysisResponseModel::fromJson(page));
    } catch (const ondemand::JsonFormatError &error) {
        refuseFormat(result, error.what());
    } catch (const simdjson::simdjson_error &error) {
        refuseFormat(result, error.what());
    } catch (const ModelFormatError &error) {
        result.typeError = error.message();
    }
    return result;
}

QFuture<GameAnalysisDecodeResult> decodeGameAnalysisPageInBackground(QByteArray bytes, QThreadPool *pool)
{
    return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
        [bytes = std::move(bytes)] { return decodeGameAnalysisPage(bytes); });
}

} // namespace quorvalis
