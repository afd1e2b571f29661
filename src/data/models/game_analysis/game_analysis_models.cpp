/*
 * Reads a page of match history into records and writes the records back as JSON. There are two
 * ways in: the fromJson methods work on a parsed tree, while decodeGameAnalysisPage walks the raw
 * bytes, builds the matches directly and hands the remaining members to
 * GameAnalysisResponseModel::fromJson as a small tree. The match keys and their conversions
 * therefore stand twice, in GameAnalysisMatchModel::fromJson and in readMatch, and have to change
 * together. The decode reports failures inside its result; fromJsonString turns them into an
 * exception, and the background variant runs the same decode on a thread pool.
 */
#include "data/models/game_analysis/game_analysis_models.h"

#include "core/utils/ondemand_json.h"
#include "data/models/player_stats/read_rules.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvalis {

using namespace stats;

namespace {

// Null gives nothing, while a value of another kind goes through jsonValueText, so an empty text
// stays distinct from an absent one.
std::optional<QString> optionalTextForm(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? std::nullopt : std::optional<QString>(jsonValueText(value));
}

// Nothing becomes a JSON null, so the key is still written, and optionalTextForm reads that null
// back as nothing.
Json written(const std::optional<QString> &text)
{
    return text ? Json(toStdString(*text)) : Json();
}

// Lets a nested fromJson run on an empty object when the member is absent, so its own defaults
// apply. The result refers either into parent, which must outlive it, or to the shared static
// object.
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

// The status matches in any letter case, but the reason must match exactly; an absent reason
// compares unequal and gives false.
bool GameAnalysisMatchModel::hasNoReplay() const
{
    return status.toLower() == u"failed" && failureReason == u"replay_never_recorded";
}

// Returns a filtered copy in the same order and leaves the input as it was.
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

// Assigns every member from the tree. A key added here also needs a branch in readMatch, or pages
// decoded from bytes will skip it.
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
    // The values are placed by position, so their order must follow the declaration of the
    // members; swapping two of the integers would still compile. A missing limit reads as 20.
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
    // An entry that asDouble cannot read counts as 0.0 instead of being dropped, so three entries
    // with an unreadable second one still give three scores, and the later ones keep their place.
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
    // Starting from an explicit array makes an empty trend come out as [] and not as null.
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
    // A null leaves the member at its initial value instead of overwriting it.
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

// The decode from bytes calls this with an object that has no "matches" and puts its own list in
// afterwards, so a missing list has to remain acceptable here.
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
    // The four counts are nested under data_status in the JSON but sit directly on the page
    // record; toJson nests them again.
    const Json &status = objectOrEmpty(o, "data_status");
    r.matchesAnalyzed = matchInteger(jsonAt(status, "matches_analyzed"));
    r.matchesFailed = matchInteger(jsonAt(status, "matches_failed"));
    r.matchesPending = matchInteger(jsonAt(status, "matches_pending"));
    r.totalMatches = matchInteger(jsonAt(status, "total_matches"));
    return r;
}

// Both kinds of failure leave as ModelFormatError, with the format message taking precedence over
// the type message. The page is copied out because the result holds it as a shared constant.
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

namespace {

namespace od = simdjson::ondemand;

// The text form of a value read from the bytes, as textForm gives it.
// Members of a match, which sits in the list of matches.
constexpr int kMatchDepth = 3;

// Texts take the short way, straight from the bytes; other kinds are read into a Json first so
// that jsonValueText gives them the same form as in the tree path. Null becomes an empty text.
QString textFormOf(od::value value)
{
    const od::json_type type = value.type();
    if (type == od::json_type::string) {
        // The view points into memory of the parser; fromUtf8 copies it, so the returned text can
        // outlive the document.
        const std::string_view text = value.get_string();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    const Json read = ondemand::readValue(value, kMatchDepth);
    return read.is_null() ? QString() : jsonValueText(read);
}

std::optional<QString> optionalTextFormOf(od::value value)
{
    // Asking for the type only peeks at the value, so the null still has to be stepped over.
    if (value.type() == od::json_type::null) {
        ondemand::skipValue(value, kMatchDepth);
        return std::nullopt;
    }
    return textFormOf(value);
}

// The matches walked straight into records: they are the bulk of a page.
GameAnalysisMatchModel readMatch(od::object members)
{
    // Keys may come in any order, and a repeated key overwrites the earlier value. A key the match
    // lacks leaves the member at its initial value, whereas fromJson assigns every member.
    GameAnalysisMatchModel r;
    for (auto field : members) {
        const std::string_view key = field.unescaped_key();
        od::value v = field.value();
        // An on-demand value can be consumed only once, so the read is put off until the branch
        // that matches the key calls it.
        const auto integer = [&v] { return matchInteger(ondemand::readScalar(v, kMatchDepth)); };
        if (key == "match_id")
            r.matchId = textFormOf(v);
        else if (key == "hero_id")
            r.heroId = integer();
        else if (key == "hero_name")
            r.heroName = textFormOf(v);
        else if (key == "role")
            r.role = textFormOf(v);
        else if (key == "facet")
            r.facet = optionalTextFormOf(v);
        else if (key == "result")
            r.result = textFormOf(v);
        else if (key == "duration")
            r.duration = textFormOf(v);
        else if (key == "kills")
            r.kills = integer();
        else if (key == "deaths")
            r.deaths = integer();
        else if (key == "assists")
            r.assists = integer();
        else if (key == "kda")
            r.kda = textFormOf(v);
        else if (key == "gpm")
            r.gpm = integer();
        else if (key == "xpm")
            r.xpm = integer();
        else if (key == "net_worth")
            r.netWorth = integer();
        else if (key == "quorvalis_score")
            r.quorvalisScore = matchReal(ondemand::readScalar(v, kMatchDepth));
        else if (key == "start_time")
            r.startTime = integer();
        else if (key == "coached")
            r.coached = matchFlag(ondemand::readScalar(v, kMatchDepth));
        else if (key == "is_radiant")
            r.isRadiant = matchFlag(ondemand::readScalar(v, kMatchDepth));
        else if (key == "status")
            r.status = textFormOf(v);
        else if (key == "failure_reason")
            r.failureReason = optionalTextFormOf(v);
        else
            ondemand::skipValue(v, kMatchDepth);
    }
    return r;
}

} // namespace

GameAnalysisDecodeResult decodeGameAnalysisPage(const QByteArray &bytes)
{
    GameAnalysisDecodeResult result;
    // Records the thread that really does the work, which is a pool thread when the decode runs in
    // the background.
    result.decodedOn = QThread::currentThread();
    try {
        // The fields and values below are views into this document, so they must be used up while
        // it is alive and in the order of the text.
        ondemand::ObjectDocument document(bytes, kMaxStatsDocumentBytes);
        // The small members as a value, read once the whole text is known to
        // be JSON; a kind error met in the matches waits for that too.
        Json rest = Json::object();
        std::vector<GameAnalysisMatchModel> matches;
        QString kindError;
        for (auto field : document.root()) {
            const std::string_view key = field.unescaped_key();
            od::value value = field.value();
            if (key != "matches") {
                // The number is the nesting depth of the value: 1 for a member of the root, 2 for
                // an element of matches, 3 for a member of a match, which is kMatchDepth.
                rest[std::string(key)] = ondemand::readValue(value, 1);
                continue;
            }
            // If the key occurs twice, the later list replaces the earlier one instead of adding
            // to it.
            matches.clear();
            const od::json_type type = value.type();
            // A null counts as an empty list and is no kind error.
            if (type == od::json_type::null) {
                ondemand::skipValue(value, 1);
                continue;
            }
            if (type != od::json_type::array) {
                kindError = QStringLiteral("matches is not a list");
                // The walk goes on after a kind error, so the rest of the text is still read
                // before the page is refused.
                ondemand::skipValue(value, 1);
                continue;
            }
            for (auto element : value.get_array()) {
                od::value match = element.value();
                if (match.type() == od::json_type::object) {
                    matches.push_back(readMatch(match.get_object()));
                } else {
                    // One element that is not an object, null included, is enough to refuse the
                    // whole page, even though the other matches are still read.
                    kindError = QStringLiteral("matches is not a list of objects");
                    ondemand::skipValue(match, 2);
                }
            }
        }
        // This has to come before the kind error is thrown: a page with "matches": 5 and broken
        // text after it is then reported as bad JSON, and only an otherwise well-formed one as a
        // type error.
        document.finish();
        if (!kindError.isEmpty())
            throw ModelFormatError(kindError);
        // Kind errors in the small members surface here and land in the last handler, like those
        // of the matches.
        GameAnalysisResponseModel page = GameAnalysisResponseModel::fromJson(rest);
        page.matches = std::move(matches);
        // Set as the last step, so a decode that throws leaves no half-filled page behind. Copies
        // of the result share this one constant page.
        result.document = std::make_shared<const GameAnalysisResponseModel>(std::move(page));
    } catch (const ondemand::JsonFormatError &error) {
        // Errors from the wrapper and from simdjson itself both count as bad format; valid JSON of
        // the wrong shape goes to typeError below.
        refuseFormat(result, error.what());
    } catch (const simdjson::simdjson_error &error) {
        refuseFormat(result, error.what());
    } catch (const ModelFormatError &error) {
        result.typeError = error.message();
    }
    return result;
}

// Without a pool the global one is used; a pool passed in must live until the task is done. The
// task owns its bytes through the capture, so the caller need not keep the argument.
QFuture<GameAnalysisDecodeResult> decodeGameAnalysisPageInBackground(QByteArray bytes, QThreadPool *pool)
{
    return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
        [bytes = std::move(bytes)] { return decodeGameAnalysisPage(bytes); });
}

} // namespace quorvalis
