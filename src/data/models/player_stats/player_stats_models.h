#pragma once

// The player's performance profile: an immutable record tree read from the
// statistics service's document and written back, key for key, as the
// cached copy. Nested records and the two raw objects are shared as const,
// so a copy made for new trends holds the very same objects and a memo on
// them stays valid. There is no value equality: equality is identity.

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvalis {

// An object kept unparsed, as the exact text it arrived in; the role
// insights parse it themselves.
struct RawJsonObject
{
    std::string text;

    // The object as a value; nothing when the text is not one object.
    std::optional<Json> parse() const;
};

struct RoleInsightsModel
{
    QStringList strengths;
    QStringList areasToImprove;

    static RoleInsightsModel fromJson(const Json &object);
    Json toJson() const;
};

struct AiInsightsModel
{
    QString performanceSummary;
    std::optional<RoleInsightsModel> carry;
    std::optional<RoleInsightsModel> mid;
    std::optional<RoleInsightsModel> offlane;
    std::optional<RoleInsightsModel> softSupport;
    std::optional<RoleInsightsModel> hardSupport;

    static AiInsightsModel fromJson(const Json &object);
    Json toJson() const;
};

struct QuorvalisMetricsModel
{
    double avgQuorvalisScore = 0.0;
    double lastQuorvalisScore = 0.0;
    // As received: 12 stays 12, -12.5 stays -12.5.
    Json quorvalisImprovementPercentage = Json(0);
    bool hidden = false;

    static QuorvalisMetricsModel fromJson(const Json &object);
    Json toJson() const;
};

struct OverviewSummaryModel
{
    QString avgGameDurationFormatted;
    QString currentStreak;
    qint64 lastMatchDate = 0;
    qint64 totalLosses = 0;
    qint64 totalMatchesAnalyzed = 0;
    qint64 totalWins = 0;
    double winRatePercentage = 0.0;

    // "d MMM y" in local time.
    QString lastMatchDateFormatted() const;

    static OverviewSummaryModel fromJson(const Json &object);
    Json toJson() const;
};

struct FactionStatsModel
{
    qint64 games = 0;
    double winRatePercentage = 0.0;
    qint64 wins = 0;

    static FactionStatsModel fromJson(const Json &object);
    Json toJson() const;
};

struct FactionWinratesModel
{
    FactionStatsModel radiant;
    FactionStatsModel dire;

    static FactionWinratesModel fromJson(const Json &object);
    Json toJson() const;
};

struct RoleHeroStatsModel
{
    double avgAssists = 0.0;
    double avgDeaths = 0.0;
    double avgDenies = 0.0;
    double avgGpm = 0.0;
    double avgHeroDamage = 0.0;
    double avgKills = 0.0;
    double avgLastHits = 0.0;
    double avgNetWorth = 0.0;
    double avgTowerDamage = 0.0;
    double avgXpm = 0.0;
    double winRate = 0.0;
    qint64 gamesPlayed = 0;
    qint64 heroId = 0;

    static RoleHeroStatsModel fromJson(const Json &object);
    Json toJson() const;
};

struct RoleStatsModel
{
    qint64 games = 0;
    std::vector<RoleHeroStatsModel> heroes;
    double percentage = 0.0;
    // Kept unset, not 0, when absent or unreadable.
    std::optional<double> winRate;

    // Mean of the heroes' win rates; 0 without heroes.
    double averageWinRate() const;

    static RoleStatsModel fromJson(const Json &object);
    Json toJson() const;
};

struct RoleDistributionModel
{
    std::optional<RoleStatsModel> carry;
    std::optional<RoleStatsModel> mid;
    std::optional<RoleStatsModel> offlane;
    std::optional<RoleStatsModel> softSupport;
    std::optional<RoleStatsModel> hardSupport;

    // Keys in any mix of case, blanks and underscores; the later of two
    // spellings of one role wins; a role that is not an object is absent.
    static RoleDistributionModel fromJson(const Json &object);
    // Under "Carry", "Mid", "Offlane", "Soft Support", "Hard Support".
    Json toJson() const;
};

struct MostPlayedHeroModel
{
    QString attackType;
    QStringList roles;
    double avgK = 0.0;
    double avgD = 0.0;
    double avgA = 0.0;
    double avgDenies = 0.0;
    double avgGpm = 0.0;
    double avgHeroDamage = 0.0;
    double avgLastHits = 0.0;
    double avgNetWorth = 0.0;
    double avgTowerDamage = 0.0;
    double avgXpm = 0.0;
    double avgQuorvalisScore = 0.0;
    qint64 gamesPlayed = 0;
    QString hero;
    qint64 heroId = 0;
    QString kda;
    double winRate = 0.0;

    static MostPlayedHeroModel fromJson(const Json &object);
    Json toJson() const;
};

// One point of the recent-match trend, in the server's order.
struct MatchTrendModel
{
    QString matchId;
    Json heroId;
    Json gpm;
    Json xpm;
    Json quorvalisScore;
    QString result;
    Json startTime;
    bool coached = false;

    static MatchTrendModel fromJson(const Json &object);
    Json toJson() const;
};

using MatchTrendList = std::vector<MatchTrendModel>;

struct PlayerStatsResponseModel
{
    std::shared_ptr<const AiInsightsModel> aiInsights;
    std::shared_ptr<const FactionWinratesModel> factionWinrates;
    std::shared_ptr<const MatchTrendList> matchTrends;
    std::shared_ptr<const QuorvalisMetricsModel> quorvalisMetrics;
    std::shared_ptr<const std::vector<MostPlayedHeroModel>> mostPlayedHeroes;
    std::shared_ptr<const OverviewSummaryModel> overviewSummary;
    QString playerName;
    QString playerPhoto;
    // As received, null when absent.
    Json playerSteamId;
    qint64 rankInfo = 0;
    std::shared_ptr<const RoleDistributionModel> roleDistribution;
    qint64 totalMatchesAvailable = 0;
    QString rankName;
    // Null when absent.
    std::shared_ptr<const RawJsonObject> statClassification;
    std::shared_ptr<const RawJsonObject> aiInsightsRaw;

    // Throws ModelFormatError where a text, object or list member has
    // another kind. The raw objects are kept as their compact text.
    static PlayerStatsResponseModel fromJson(const Json &object);
    // Decodes the text (which must be one object) and reads it; throws
    // ModelFormatError for either failure.
    static PlayerStatsResponseModel fromJsonString(const QByteArray &text);
    // The cache form with the raw objects parsed.
    Json toJson() const;
    // The cache form as text, the raw objects written back verbatim.
    QByteArray toJsonString() const;
    // A new root with `trends` in place of the trends (a null keeps them);
    // every other nested object is the very same.
    PlayerStatsResponseModel copyWith(std::shared_ptr<const MatchTrendList> trends) const;
};

} // namespace quorvalis
