#pragma once

// The signed-in player's performance profile: loaded through the player's
// repository, kept on screen when a reload fails (the stored copy stands in
// when nothing is shown yet and the backend or the connection failed), the
// player's mini goals beside it, and a trend-only reload for the chart's
// number of games. It feeds the profile's rank and score into the analytics
// and error-report context and logs the one-time profile milestone.
//
// Everything held belongs to one Steam id and one load: a new player, a
// reset and every load start a new generation, and an answer that belongs
// to an older one is dropped, so the latest-started load wins and another
// player's profile is never shown.

#include "core/errors/failure.h"
#include "data/models/mini_goals/mini_goals_models.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class ErrorReporter;
class MiniGoalsRemoteDataSource;
class PlayerStatsRepository;

enum class PlayerStatsState { initial, loading, loaded, error };

// The profile screen dispatches on the index.
enum class ProfileViewState { building = 0, error = 1, content = 2 };

// The overview card's improvement figure.
struct ImprovementImpact
{
    // The absolute value with one decimal and "%", "0%" when there is none.
    QString text = QStringLiteral("0%");
    // Unset when there is no figure to tone.
    std::optional<bool> positive;
    double value = 0.0;
};

class PerformanceProvider : public QObject
{
    Q_OBJECT

public:
    using RepositoryFactory = std::function<std::shared_ptr<PlayerStatsRepository>(const QString &token)>;
    using MiniGoalsFactory = std::function<std::shared_ptr<MiniGoalsRemoteDataSource>(const QString &token)>;

    static constexpr int kDefaultTrendLimit = 20;
    static inline const QString kMilestoneKey = QStringLiteral("_is_mls_pp");
    static inline const QString kMilestoneEvent = QStringLiteral("mls_pprofile");

    struct Dependencies
    {
        // Per session token; none: nothing is ever loaded.
        RepositoryFactory repository;
        // Per session token; none: the mini goals stay unloaded.
        MiniGoalsFactory miniGoals;
        // Null: the app's error reporting.
        ErrorReporter *reporter = nullptr;
        // What the profile tells analytics and the consent records; an unset
        // hook goes to the app's analytics or consent service.
        std::function<QCoro::Task<>(qint64 rankInfo, QString rankName, double averageScore)> setAnalyticsContext;
        std::function<QCoro::Task<>(QString event)> logEvent;
        std::function<QCoro::Task<bool>(QString milestone)> isMilestonePending;
        std::function<QCoro::Task<>(QString milestone)> markMilestoneCompleted;
    };

    explicit PerformanceProvider(Dependencies dependencies, QObject *parent = nullptr);
    // Without sources: nothing is ever loaded.
    explicit PerformanceProvider(QObject *parent = nullptr);
    ~PerformanceProvider() override;

    // The same three values as before change nothing. New values rebuild the
    // sources for the token; a new Steam id also forgets everything held for
    // the previous one (notifying when there was something). Loads nothing.
    void updateAuth(const QString &token, bool accountCreated, const QString &steamId);

    // Loads the profile and, beside it, the mini goals. Never throws.
    QCoro::Task<> loadPlayerStats(QString steamId);
    // Reloads unless a load runs: the signed-in id, else the last loaded one.
    QCoro::Task<> retryLoad();
    // Reloads only the trend for `matchLimit` games; the rest of the profile
    // stays the very same objects. Never throws.
    QCoro::Task<> updateTrendData(int matchLimit);
    // False only when the profile of `steamId` is loaded.
    bool needsRefresh(const QString &steamId) const;

    ImprovementImpact improvementImpact() const;
    // From the rank table by the profile's rank code (not the document's own
    // name); none without a profile or for an unknown code.
    std::optional<QString> rankName() const;
    // None without a profile.
    std::optional<QString> aiPerformanceSummary() const;
    ProfileViewState profileViewState() const;

    // Forgets everything, the account included; notifies.
    void reset();
    // Answers that arrive afterwards change nothing and notify nobody.
    void dispose();

    QString token() const { return m_token; }
    QString steamId() const { return m_steamId; }
    bool accountCreated() const { return m_accountCreated; }
    PlayerStatsState state() const { return m_state; }
    std::shared_ptr<const PlayerStatsResponseModel> playerStats() const { return m_playerStats; }
    std::shared_ptr<const Failure> failure() const { return m_failure; }
    std::shared_ptr<const MiniGoalsDocument> miniGoals() const { return m_miniGoals; }
    bool miniGoalsUnavailable() const { return m_miniGoalsUnavailable; }
    bool isTrendLoading() const { return m_isTrendLoading; }
    std::optional<QString> currentSteamId() const { return m_currentSteamId; }

    // "PlayerStatsState." and "ProfileViewState." and the member's name.
    static QString stateText(PlayerStatsState state);
    static QString stateText(ProfileViewState state);

Q_SIGNALS:
    // After every updateAuth that changed the account.
    void authUpdated();
    void changed();

private:
    void notify();
    void forgetPlayer();
    ErrorReporter &reporter() const;
    QCoro::Task<> loadMiniGoals(QString steamId, quint64 generation);
    QCoro::Task<> restoreLastGoodStats(quint64 generation);
    void reportLoadFailure(const Failure &failure);
    void syncAnalyticsProfileContext();
    void logProfileCompleteIfNeeded();
    QCoro::Task<> runProfileMilestone(quint64 generation);

    Dependencies m_deps;
    std::shared_ptr<PlayerStatsRepository> m_repository;
    std::shared_ptr<MiniGoalsRemoteDataSource> m_miniGoalsSource;

    QString m_token;
    QString m_steamId;
    bool m_accountCreated = false;
    PlayerStatsState m_state = PlayerStatsState::initial;
    std::shared_ptr<const PlayerStatsResponseModel> m_playerStats;
    std::shared_ptr<const Failure> m_failure;
    std::shared_ptr<const MiniGoalsDocument> m_miniGoals;
    bool m_miniGoalsUnavailable = false;
    bool m_isTrendLoading = false;
    std::optional<QString> m_currentSteamId;
    // The chart's last number of games: a full load brings at least as many
    // trend points back, so its range keeps its points.
    int m_trendLimit = kDefaultTrendLimit;
    bool m_milestoneHandled = false;
    bool m_disposed = false;
    // Bumped by a reset, a new player and every load: what an older one
    // asked for is dropped when it answers.
    quint64 m_generation = 0;
    // Bumped by every trend reload and with every bump of the generation:
    // only the latest trend reload of the latest load applies.
    quint64 m_trendGeneration = 0;
    // Bumped by a reset and a new player only.
    quint64 m_playerGeneration = 0;
};

} // namespace quorvalis
