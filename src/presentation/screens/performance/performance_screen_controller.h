#pragma once

// The performance profile tab's C++: it loads the signed-in player's profile
// once the tab is up (unless the one held is already theirs) and hands the
// rank of the profile held at that moment to the goal-setting page; it picks
// the tab's view from the public-profile check and the profile's state, and
// gives every panel its inputs from the profile held. The load is not
// awaited: its progress arrives as the providers' notifications.

#include "presentation/providers/performance_provider.h"
#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QThreadPool;

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

class Clock;
class GoalSettingProvider;
class ProfileProvider;

// The tab's four views; a status of 15 or 16 locks it whatever the profile's
// state.
enum class PerformanceView { building, error, content, locked };

PerformanceView choosePerformanceView(std::optional<int> status, ProfileViewState state);
QString performanceViewName(PerformanceView view);

// The six integers of the faction card: win rates with their fraction
// dropped, losses as games minus wins; beyond 64 bits the nearest end, so
// the card's own clamps apply. All 0 without the win rates.
struct FactionFigures
{
    qint64 radiantWinRate = 0;
    qint64 direWinRate = 0;
    qint64 radiantWins = 0;
    qint64 radiantLosses = 0;
    qint64 direWins = 0;
    qint64 direLosses = 0;
};

FactionFigures factionFiguresFor(const FactionWinratesModel *rates);

// The chart's points, oldest match first, one map per match with "game"
// counted from 1 and the held values (a null score stays null).
QVariantList trendPointsFor(const MatchTrendList *trends);

// The most played heroes in the table's order: most games first, then the
// higher win rate; none without the list.
std::vector<MostPlayedHeroModel> heroesForTable(const std::vector<MostPlayedHeroModel> *heroes);

class PerformanceScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // "building", "error", "content" or "locked".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int lockedStatus READ lockedStatus NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool refreshInconclusive READ refreshInconclusive NOTIFY changed)
    // Invalid while there is no cooldown.
    Q_PROPERTY(QDateTime refreshAvailableAt READ refreshAvailableAt NOTIFY changed)
    Q_PROPERTY(QString errorBody READ errorBody NOTIFY changed)

    // The overview card.
    Q_PROPERTY(QString playerName READ playerName NOTIFY changed)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)
    // Undefined without a profile.
    Q_PROPERTY(QVariant rankInfo READ rankInfo NOTIFY changed)
    Q_PROPERTY(QString lastPlayed READ lastPlayed NOTIFY changed)
    Q_PROPERTY(int matchesInWindow READ matchesInWindow NOTIFY changed)
    Q_PROPERTY(double score READ score NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString deltaText READ deltaText NOTIFY changed)
    // true, false, or undefined when there is no figure to tone.
    Q_PROPERTY(QVariant deltaPositive READ deltaPositive NOTIFY changed)
    Q_PROPERTY(bool deltaPending READ deltaPending NOTIFY changed)
    Q_PROPERTY(bool scoreHidden READ scoreHidden NOTIFY changed)

    Q_PROPERTY(bool showRoleInsights READ showRoleInsights NOTIFY changed)
    Q_PROPERTY(bool miniGoalsUnavailable READ miniGoalsUnavailable NOTIFY changed)
    // The role insights of the held profile, parsed on a worker: the very
    // same object while the parse's six inputs stay the same, so the panel's
    // caches on it hold. Invalid without a classification or when it cannot
    // be read (the panel's unavailable card). While another profile parses,
    // the previous object stays; before the first result there is none and
    // roleInsightsPending holds. Each with its own signal: a provider
    // notification that changes neither rebinds nothing.
    Q_PROPERTY(quorvalis::RiDataHandle roleInsights READ roleInsights NOTIFY roleInsightsChanged)
    Q_PROPERTY(bool roleInsightsPending READ roleInsightsPending NOTIFY roleInsightsChanged)
    Q_PROPERTY(quorvalis::MiniGoalsHandle miniGoals READ miniGoals NOTIFY miniGoalsChanged)

    // The overall stats section.
    Q_PROPERTY(int totalMatches READ totalMatches NOTIFY changed)
    Q_PROPERTY(double winRate READ winRate NOTIFY changed)
    Q_PROPERTY(int wins READ wins NOTIFY changed)
    Q_PROPERTY(int losses READ losses NOTIFY changed)
    Q_PROPERTY(QString currentStreak READ currentStreak NOTIFY changed)
    Q_PROPERTY(QString avgGameDuration READ avgGameDuration NOTIFY changed)
    // Rebuilt only when the trend list or its loading flag changes.
    Q_PROPERTY(QVariantList trendPoints READ trendPoints NOTIFY trendChanged)
    Q_PROPERTY(bool isTrendLoading READ isTrendLoading NOTIFY trendChanged)

    // The faction card (each within the range of a QML int).
    Q_PROPERTY(int radiantWinRate READ radiantWinRate NOTIFY changed)
    Q_PROPERTY(int direWinRate READ direWinRate NOTIFY changed)
    Q_PROPERTY(int radiantWins READ radiantWins NOTIFY changed)
    Q_PROPERTY(int radiantLosses READ radiantLosses NOTIFY changed)
    Q_PROPERTY(int direWins READ direWins NOTIFY changed)
    Q_PROPERTY(int direLosses READ direLosses NOTIFY changed)

    // The most played heroes table, most games first.
    Q_PROPERTY(QVariantList heroRows READ heroRows NOTIFY heroesChanged)

public:
    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;
    using LogScreenView = std::function<void(const QString &screenName)>;

    // The platform's default avatar: a player without a picture of their own
    // has this one, and the card shows its own placeholder instead.
    static inline const QString kDefaultAvatarUrl
        = QStringLiteral("https://avatars.steamstatic.com/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_full.jpg");
    static inline const QString kSummaryFallback
        = QStringLiteral("Your coach is still reading your recent matches. Your performance summary appears here "
                         "once they have been analysed.");
    static inline const QString kErrorFallback = QStringLiteral("Something went wrong. Try again.");

    struct Collaborators
    {
        QPointer<PerformanceProvider> provider;
        QPointer<GoalSettingProvider> goalSetting;
        QPointer<ProfileProvider> profile;
        LogEvent logEvent;
        LogScreenView logScreenView;
        // The system clock when unset.
        Clock *clock = nullptr;
        // Where the role insights parse; the global pool when unset.
        QThreadPool *parsePool = nullptr;
    };

    // Over the collaborators start-up installed.
    explicit PerformanceScreenController(QObject *parent = nullptr);
    explicit PerformanceScreenController(Collaborators collaborators, QObject *parent = nullptr);
    // The tab's state ends: logs how long it was open.
    ~PerformanceScreenController() override;

    static void installCollaborators(Collaborators collaborators);

    // The text when it is not blank, else the fixed sentence.
    static QString summaryTextFor(const QString &text);
    // Empty for the platform's default avatar, whatever its host.
    static QString photoUrlFor(const QString &playerPhoto);

    // The tab's own load: only when the held profile is not the signed-in
    // player's.
    Q_INVOKABLE void load();
    // The error view's button.
    Q_INVOKABLE void retry();
    // The locked view's manual re-check.
    Q_INVOKABLE void refreshProfile();

    QString view() const;
    int lockedStatus() const;
    bool busy() const;
    bool refreshInconclusive() const;
    QDateTime refreshAvailableAt() const;
    QString errorBody() const;

    QString playerName() const;
    QString photoUrl() const;
    QVariant rankInfo() const;
    QString lastPlayed() const;
    int matchesInWindow() const;
    double score() const;
    QString summary() const;
    QString deltaText() const;
    QVariant deltaPositive() const;
    bool deltaPending() const;
    bool scoreHidden() const;
    bool showRoleInsights() const;
    bool miniGoalsUnavailable() const;
    RiDataHandle roleInsights() const { return RiDataHandle(m_roleInsights); }
    bool roleInsightsPending() const { return m_roleInsightsPending; }
    MiniGoalsHandle miniGoals() const { return MiniGoalsHandle(m_miniGoals); }

    int totalMatches() const;
    double winRate() const;
    int wins() const;
    int losses() const;
    QString currentStreak() const;
    QString avgGameDuration() const;
    QVariantList trendPoints() const { return m_trendPoints; }
    bool isTrendLoading() const;

    FactionFigures factionFigures() const;
    int radiantWinRate() const;
    int direWinRate() const;
    int radiantWins() const;
    int radiantLosses() const;
    int direWins() const;
    int direLosses() const;
    QVariantList heroRows() const { return m_heroRows; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void trendChanged();
    void heroesChanged();
    void roleInsightsChanged();
    void miniGoalsChanged();

private:
    void waitForCredentials();
    void onProviderChanged();
    void updateRoleInsights();
    void setRoleInsights(std::shared_ptr<const RoleInsightsData> data);
    std::optional<int> status() const;
    const PlayerStatsResponseModel *held() const;
    const OverviewSummaryModel *overview() const;
    Clock &clock() const;

    Collaborators m_collaborators;
    QMetaObject::Connection m_authWait;
    std::chrono::milliseconds m_openedAt { 0 };
    // What the chart's points were built from: the list object and the flag.
    std::shared_ptr<const MatchTrendList> m_trendSource;
    bool m_trendLoadingSeen = false;
    QVariantList m_trendPoints;
    // The table's rows, made again only for another list of heroes: a
    // trend reload keeps the very same list, and the table then keeps its
    // rows.
    std::shared_ptr<const std::vector<MostPlayedHeroModel>> m_heroSource;
    QVariantList m_heroRows;
    // The inputs of the last parse asked for, and the result shown.
    std::optional<RoleInsightsInputs> m_roleInsightsKey;
    quint64 m_roleInsightsGeneration = 0;
    std::shared_ptr<const RoleInsightsData> m_roleInsights;
    bool m_roleInsightsPending = false;
    std::shared_ptr<const MiniGoalsDocument> m_miniGoals;
};

// What the tab and the shell's pull-to-refresh share: the load (every time
// when `always`, else only when the held profile is not the signed-in
// player's), then the rank hand-over from the profile held before it.
void loadPerformanceProfile(PerformanceProvider &provider, GoalSettingProvider *goalSetting, bool always);

} // namespace quorvalis
