#pragma once

// One page of the player's match history, read from the statistics
// service's page and written back as the cached first page. Immutable
// values; a page read back from its written form equals the page written.

#include "core/utils/json.h"
#include "data/models/player_stats/player_stats_reader.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QThreadPool;

namespace quorvalis {

struct GameAnalysisMatchModel
{
    QString matchId;
    qint64 heroId = 0;
    QString heroName;
    QString role;
    std::optional<QString> facet;
    QString result;
    QString duration;
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;
    QString kda;
    qint64 gpm = 0;
    qint64 xpm = 0;
    qint64 netWorth = 0;
    double quorvalisScore = 0.0;
    qint64 startTime = 0;
    bool coached = false;
    bool isRadiant = false;
    QString status;
    std::optional<QString> failureReason;

    bool isWon() const;
    // Failed because the replay was never recorded: never shown.
    bool hasNoReplay() const;
    static std::vector<GameAnalysisMatchModel> withoutUnrecordedReplays(
        const std::vector<GameAnalysisMatchModel> &matches);

    static GameAnalysisMatchModel fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GameAnalysisMatchModel &) const = default;
};

struct GameAnalysisPaginationModel
{
    bool hasMore = false;
    qint64 limit = 20;
    qint64 offset = 0;
    qint64 total = 0;

    static GameAnalysisPaginationModel fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GameAnalysisPaginationModel &) const = default;
};

struct GameAnalysisRecent20Model
{
    qint64 wins = 0;
    qint64 losses = 0;
    double winRate = 0.0;
    std::vector<double> quorvalisScoreTrend;

    static GameAnalysisRecent20Model fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GameAnalysisRecent20Model &) const = default;
};

struct GameAnalysisMostPlayedHero
{
    qint64 heroId = 0;
    QString heroName;
    qint64 matches = 0;

    static GameAnalysisMostPlayedHero fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GameAnalysisMostPlayedHero &) const = default;
};

struct GameAnalysisStatsModel
{
    qint64 avgGpm = 0;
    qint64 avgXpm = 0;
    QString avgKda = QStringLiteral("0/0/0");
    qint64 gamesWithQuorvalis = 0;
    GameAnalysisMostPlayedHero mostPlayedHero;
    QString mostPlayedRole;
    double overallScore = 0.0;
    qint64 totalGames = 0;
    double winRate = 0.0;

    static GameAnalysisStatsModel fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GameAnalysisStatsModel &) const = default;
};

struct GameAnalysisResponseModel
{
    std::vector<GameAnalysisMatchModel> matches;
    GameAnalysisPaginationModel pagination;
    GameAnalysisRecent20Model recent20;
    GameAnalysisStatsModel stats;
    QString steamId;
    QString state;
    qint64 matchesAnalyzed = 0;
    qint64 matchesFailed = 0;
    qint64 matchesPending = 0;
    qint64 totalMatches = 0;

    // Throws ModelFormatError for a container or text of another kind.
    static GameAnalysisResponseModel fromJson(const Json &object);
    // Decodes the text (one object) and reads it; throws ModelFormatError.
    static GameAnalysisResponseModel fromJsonString(const QByteArray &text);
    Json toJson() const;
    QByteArray toJsonString() const;
    bool operator==(const GameAnalysisResponseModel &) const = default;
};

using GameAnalysisDecodeResult = StatsDecodeResult<GameAnalysisResponseModel>;

// The bytes exactly as they arrived to the page; never throws.
GameAnalysisDecodeResult decodeGameAnalysisPage(const QByteArray &bytes);
QFuture<GameAnalysisDecodeResult> decodeGameAnalysisPageInBackground(QByteArray bytes, QThreadPool *pool = nullptr);

} // namespace quorvalis
