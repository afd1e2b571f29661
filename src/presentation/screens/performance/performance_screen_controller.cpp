/*
 * Supplies the performance tab's values from the performance and profile providers. Once the
 * component is complete it starts a load, or waits for the account if there is no Steam ID yet.
 * Provider changes arrive in onProviderChanged(), which rebuilds the trend points, hero rows and
 * mini goals only when their source has changed, and has role insights parsed on a thread pool.
 * The other getters read the held profile on each call and fall back to a neutral value when there
 * is none.
 */
#include "presentation/screens/performance/performance_screen_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/json_variant.h"
#include "core/utils/number_text.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace quorvalis {

namespace {

// Created on first use. The constructor without collaborators copies this set, so
// installCollaborators() has to run before such a controller is made; a later install does not
// reach existing ones.
PerformanceScreenController::Collaborators &installed()
{
    static PerformanceScreenController::Collaborators collaborators;
    return collaborators;
}

// QML's int is 32 bits and wraps what does not fit: the nearest end instead.
int qmlInt(qint64 value)
{
    // 3,000,000,000 comes out as 2,147,483,647.
    return static_cast<int>(
        std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 saturatingDifference(qint64 a, qint64 b)
{
    qint64 result = 0;
    // A subtraction can overflow only when the signs differ, so the sign of b tells the direction:
    // taking away a negative b runs past the top, a positive one past the bottom.
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return result;
}

// A trend value as the chart reads it: JSON null stays null.
QVariant trendValue(const Json &value)
{
    // QML sees a QVariant holding nullptr as null, whereas an invalid QVariant would arrive as
    // undefined.
    return value.is_null() ? QVariant::fromValue(nullptr) : jsonToVariant(value);
}

} // namespace

// The two locked statuses win over whatever the provider holds, even content. A missing status
// equals neither number, so the state decides.
PerformanceView choosePerformanceView(std::optional<int> status, ProfileViewState state)
{
    if (status == 15 || status == 16)
        return PerformanceView::locked;
    switch (state) {
    case ProfileViewState::content:
        return PerformanceView::content;
    case ProfileViewState::error:
        return PerformanceView::error;
    case ProfileViewState::building:
        // Leaves the switch for the return below, which also gives the function a result on every
        // path. Without a default case, the compiler can warn when a new state is not handled.
        break;
    }
    return PerformanceView::building;
}

QString performanceViewName(PerformanceView view)
{
    switch (view) {
    case PerformanceView::error:
        return QStringLiteral("error");
    case PerformanceView::content:
        return QStringLiteral("content");
    case PerformanceView::locked:
        return QStringLiteral("locked");
    case PerformanceView::building:
        break;
    }
    return QStringLiteral("building");
}

// The figures stay 64 bits wide here; the int getters narrow them through qmlInt(). Without rates
// the default figures are returned.
FactionFigures factionFiguresFor(const FactionWinratesModel *rates)
{
    if (!rates)
        return {};
    FactionFigures figures;
    figures.radiantWinRate = truncateSaturated(rates->radiant.winRatePercentage);
    figures.direWinRate = truncateSaturated(rates->dire.winRatePercentage);
    figures.radiantWins = rates->radiant.wins;
    // Losses are derived, not read: 30 games with 18 wins give 12. A difference that does not fit
    // stops at the nearest end.
    figures.radiantLosses = saturatingDifference(rates->radiant.games, rates->radiant.wins);
    figures.direWins = rates->dire.wins;
    figures.direLosses = saturatingDifference(rates->dire.games, rates->dire.wins);
    return figures;
}

QVariantList trendPointsFor(const MatchTrendList *trends)
{
    QVariantList points;
    if (!trends)
        return points;
    points.reserve(qsizetype(trends->size()));
    int game = 0;
    // Walked from the back, so the list's last match becomes game 1 and its first gets the highest
    // number.
    for (auto match = trends->rbegin(); match != trends->rend(); ++match) {
        points.append(QVariantMap {
            { QStringLiteral("game"), ++game },
            { QStringLiteral("match_id"), match->matchId },
            { QStringLiteral("quorvalis_score"), trendValue(match->quorvalisScore) },
            { QStringLiteral("gpm"), trendValue(match->gpm) },
            { QStringLiteral("xpm"), trendValue(match->xpm) },
            { QStringLiteral("start_time"), trendValue(match->startTime) },
            { QStringLiteral("isQuorvilas"), match->coached },
            { QStringLiteral("result"), match->result },
        });
    }
    return points;
}

// The sorter works on a QList, hence the copy in and the copy out. The provider's own vector is
// left in its order, and null gives an empty table.
std::vector<MostPlayedHeroModel> heroesForTable(const std::vector<MostPlayedHeroModel> *heroes)
{
    if (!heroes)
        return {};
    const QList<MostPlayedHeroModel> sorted
        = HeroSorter::sortByPopularityAndWinrate(QList<MostPlayedHeroModel>(heroes->begin(), heroes->end()));
    return { sorted.begin(), sorted.end() };
}

// With `always` set, the load starts without asking needsRefresh(). The load is detached, so
// nothing here waits for its result.
void loadPerformanceProfile(PerformanceProvider &provider, GoalSettingProvider *goalSetting, bool always)
{
    const QString steamId = provider.steamId();
    if (always || provider.needsRefresh(steamId))
        runDetached(provider.loadPlayerStats(steamId), QStringLiteral("profile load"));
    // The profile held now, not the one being loaded: the goal-setting page
    // should not wait for the network to know the player's rank.
    const std::shared_ptr<const PlayerStatsResponseModel> held = provider.playerStats();
    if (!held || !goalSetting)
        return;
    // A rank for which the helper has no name leaves the goal-setting page untouched.
    if (const std::optional<QString> rank = RankIconHelper::getRankName(QString::number(held->rankInfo)))
        goalSetting->updatePlayerRank(*rank);
}

PerformanceScreenController::PerformanceScreenController(QObject *parent)
    : PerformanceScreenController(installed(), parent)
{ }

PerformanceScreenController::PerformanceScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
    if (PerformanceProvider *provider = m_collaborators.provider)
        connect(provider, &PerformanceProvider::changed, this, &PerformanceScreenController::onProviderChanged);
    // Forwarded as it is: the getters read the profile provider live, so there is nothing cached
    // to rebuild.
    if (ProfileProvider *profile = m_collaborators.profile)
        connect(profile, &ProfileProvider::changed, this, &PerformanceScreenController::changed);
    // The sources are remembered here so that the first provider change is compared with what is
    // already shown. Otherwise it would signal new trends and heroes even when they are the same.
    if (const PlayerStatsResponseModel *profile = held()) {
        m_trendSource = profile->matchTrends;
        m_heroSource = profile->mostPlayedHeroes;
    }
    m_trendLoadingSeen = isTrendLoading();
    m_trendPoints = trendPointsFor(m_trendSource.get());
    m_heroRows = MostPlayedHeroesData::rows(heroesForTable(m_heroSource.get()));
    if (PerformanceProvider *provider = m_collaborators.provider)
        m_miniGoals = provider->miniGoals();
    updateRoleInsights();

    // The tab's state starts with the screen's C++.
    m_openedAt = clock().monotonic();
    if (m_collaborators.logScreenView)
        m_collaborators.logScreenView(QStringLiteral("pprofile"));
    if (m_collaborators.logEvent)
        m_collaborators.logEvent(QStringLiteral("tab_pprofile_open"), {});
}

PerformanceScreenController::~PerformanceScreenController()
{
    // Disconnecting a connection that was never made does nothing, so no check is needed.
    disconnect(m_authWait);
    if (m_collaborators.logEvent) {
        // The clock is used up to this point, so a clock passed in the collaborators has to
        // outlive the controller.
        const qint64 shownMs = (clock().monotonic() - m_openedAt).count();
        m_collaborators.logEvent(QStringLiteral("tab_pprofile_close"), { { QStringLiteral("duration_ms"), shownMs } });
    }
}

void PerformanceScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// Text of nothing but whitespace counts as empty. Other text is returned as it came, with its
// outer spaces.
QString PerformanceScreenController::summaryTextFor(const QString &text)
{
    return text.trimmed().isEmpty() ? kSummaryFallback : text;
}

QString PerformanceScreenController::photoUrlFor(const QString &playerPhoto)
{
    if (playerPhoto.isEmpty())
        return {};
    // Only the file names are compared, so the default avatar is recognised under another host or
    // path too. It gives an empty URL, the same as having no photo.
    const QString defaultFile = QUrl(kDefaultAvatarUrl).fileName();
    if (QUrl(playerPhoto).fileName() == defaultFile)
        return {};
    return playerPhoto;
}

Clock &PerformanceScreenController::clock() const
{
    return m_collaborators.clock ? *m_collaborators.clock : Clock::system();
}

void PerformanceScreenController::componentComplete()
{
    // After the tab's first frame, so that opening it never waits on the
    // load's start.
    QTimer::singleShot(0, this, [this] {
        if (m_collaborators.provider && m_collaborators.provider->steamId().isEmpty())
            waitForCredentials();
        else
            load();
    });
}

void PerformanceScreenController::load()
{
    if (PerformanceProvider *provider = m_collaborators.provider)
        loadPerformanceProfile(*provider, m_collaborators.goalSetting, false);
}

void PerformanceScreenController::retry()
{
    // Does not ask needsRefresh(), unlike load().
    if (PerformanceProvider *provider = m_collaborators.provider)
        runDetached(provider->retryLoad(), QStringLiteral("profile retry"));
}

void PerformanceScreenController::refreshProfile()
{
    if (ProfileProvider *profile = m_collaborators.profile)
        runDetached(profile->refreshProfile(), QStringLiteral("public check refresh"));
}

// Called only with a provider present; the lambda relies on that too.
void PerformanceScreenController::waitForCredentials()
{
    // Shown before the session was restored: the account arrives by
    // updateAuth, and the tab loads then, once.
    m_authWait = connect(m_collaborators.provider, &PerformanceProvider::authUpdated, this, [this] {
        // An update that still brings no Steam ID keeps the connection waiting.
        if (m_collaborators.provider->steamId().isEmpty())
            return;
        // Disconnected before loading, so that a further update during the load cannot start a
        // second one.
        disconnect(m_authWait);
        load();
    });
}

void PerformanceScreenController::onProviderChanged()
{
    // The chart reanimates on new points: only a new trend list or a change
    // of its loading flag builds them again.
    const PlayerStatsResponseModel *profile = held();
    std::shared_ptr<const MatchTrendList> trends = profile ? profile->matchTrends : nullptr;
    const bool loading = isTrendLoading();
    // Pointers are compared, not contents: a new list with equal matches counts as new. When only
    // the loading flag flips, the same points are built again and signalled.
    if (trends != m_trendSource || loading != m_trendLoadingSeen) {
        m_trendSource = std::move(trends);
        m_trendLoadingSeen = loading;
        m_trendPoints = trendPointsFor(m_trendSource.get());
        Q_EMIT trendChanged();
    }
    std::shared_ptr<const std::vector<MostPlayedHeroModel>> heroes = profile ? profile->mostPlayedHeroes : nullptr;
    // The same test by pointer. The hero rows are replaced only after trendChanged has gone out,
    // so a handler of that signal still reads the old ones.
    if (heroes != m_heroSource) {
        m_heroSource = std::move(heroes);
        m_heroRows = MostPlayedHeroesData::rows(heroesForTable(m_heroSource.get()));
        Q_EMIT heroesChanged();
    }
    std::shared_ptr<const MiniGoalsDocument> miniGoals
        = m_collaborators.provider ? m_collaborators.provider->miniGoals() : nullptr;
    if (miniGoals != m_miniGoals) {
        m_miniGoals = std::move(miniGoals);
        Q_EMIT miniGoalsChanged();
    }
    updateRoleInsights();
    // Sent on every provider change, with all the caches above up to date by then. Getters that
    // read the held profile directly depend on it.
    Q_EMIT changed();
}

// Starts a parse only when its inputs differ from the last ones, since provider changes often
// leave them as they were.
void PerformanceScreenController::updateRoleInsights()
{
    const PerformanceProvider *provider = m_collaborators.provider;
    RoleInsightsInputs inputs = RoleInsightsInputs::of(held(), provider ? provider->rankName() : std::nullopt);
    if (m_roleInsightsKey == inputs)
        return;
    m_roleInsightsKey = inputs;
    // Raised for every new key, also one without a classification, so that a parse still running
    // for the old key is dropped when it ends.
    const quint64 generation = ++m_roleInsightsGeneration;
    if (!inputs.statClassification) {
        setRoleInsights(nullptr);
        return;
    }
    // Pending is raised only when there is nothing to show; insights already held stay until the
    // new result replaces them. If an earlier parse set the flag, it stays up until the newest one
    // ends.
    if (!m_roleInsights && !m_roleInsightsPending) {
        m_roleInsightsPending = true;
        Q_EMIT roleInsightsChanged();
    }

    // A child watcher: gone with the tab, so a parse that ends after it
    // reaches nobody. A later key makes an earlier result stale.
    using Parsed = std::shared_ptr<const RoleInsightsData>;
    auto *watcher = new QFutureWatcher<Parsed>(this);
    // Connected before setFuture(), so that a parse that finishes at once is not missed. The
    // watcher is deleted whether or not its result is still wanted.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_roleInsightsGeneration)
            setRoleInsights(watcher->result());
    });
    QThreadPool *pool = m_collaborators.parsePool ? m_collaborators.parsePool : QThreadPool::globalInstance();
    // The inputs are moved into the task, which captures nothing else, so the worker thread
    // touches no member of the controller. The key keeps its own copy.
    watcher->setFuture(QtConcurrent::run(
        pool, [inputs = std::move(inputs)]() -> Parsed { return RoleInsightsPayload::parseInputs(inputs); }));
}

void PerformanceScreenController::setRoleInsights(std::shared_ptr<const RoleInsightsData> data)
{
    // Equal data is still let through while pending: a parse that gives null over null must lower
    // the flag and signal it, or the tab would stay in its loading state.
    if (data == m_roleInsights && !m_roleInsightsPending)
        return;
    m_roleInsights = std::move(data);
    m_roleInsightsPending = false;
    Q_EMIT roleInsightsChanged();
}

// The bare pointer is good only while the provider, or another owner, holds the profile. Use it
// within the call and do not store it; members that must last keep shared pointers to the parts
// instead.
const PlayerStatsResponseModel *PerformanceScreenController::held() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    return provider ? provider->playerStats().get() : nullptr;
}

const OverviewSummaryModel *PerformanceScreenController::overview() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile ? profile->overviewSummary.get() : nullptr;
}

std::optional<int> PerformanceScreenController::status() const
{
    const ProfileProvider *profile = m_collaborators.profile;
    return profile ? profile->status() : std::nullopt;
}

// Without a provider the view is "building", unless the status locks it.
QString PerformanceScreenController::view() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    const ProfileViewState state = provider ? provider->profileViewState() : ProfileViewState::building;
    return performanceViewName(choosePerformanceView(status(), state));
}

// 0 means not locked. The two numbers must agree with those in choosePerformanceView().
int PerformanceScreenController::lockedStatus() const
{
    const std::optional<int> s = status();
    return s == 15 || s == 16 ? *s : 0;
}

bool PerformanceScreenController::busy() const
{
    const ProfileProvider *profile = m_collaborators.profile;
    return profile && profile->isBusy();
}

bool PerformanceScreenController::refreshInconclusive() const
{
    const ProfileProvider *profile = m_collaborators.profile;
    return profile && profile->refreshInconclusive();
}

QDateTime PerformanceScreenController::refreshAvailableAt() const
{
    // The provider reads its stored time on first use.
    ProfileProvider *profile = m_collaborators.profile;
    // An invalid date stands for no stored time as well as for no provider.
    return profile ? profile->refreshAvailableAt().value_or(QDateTime()) : QDateTime();
}

QString PerformanceScreenController::errorBody() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    if (!provider || !provider->failure())
        return kErrorFallback;
    return provider->failure()->message();
}

QString PerformanceScreenController::playerName() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile ? profile->playerName : QStringLiteral("Unknown");
}

QString PerformanceScreenController::photoUrl() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile ? photoUrlFor(profile->playerPhoto) : QString();
}

// Without a profile the variant is invalid, which QML reads as undefined, so a missing rank
// differs from a rank of 0.
QVariant PerformanceScreenController::rankInfo() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile ? QVariant::fromValue(profile->rankInfo) : QVariant();
}

QString PerformanceScreenController::lastPlayed() const
{
    const OverviewSummaryModel *summary = overview();
    // The model's own formatting: a date beyond the calendar gives none.
    return summary ? summary->lastMatchDateFormatted() : QString();
}

int PerformanceScreenController::matchesInWindow() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? qmlInt(summary->totalMatchesAnalyzed) : 0;
}

double PerformanceScreenController::score() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile && profile->quorvalisMetrics ? profile->quorvalisMetrics->avgQuorvalisScore : 0.0;
}

QString PerformanceScreenController::summary() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    return summaryTextFor(provider ? provider->aiPerformanceSummary().value_or(QString()) : QString());
}

QString PerformanceScreenController::deltaText() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    return provider ? provider->improvementImpact().text : ImprovementImpact().text;
}

// Three answers: true, false, and undefined when the direction is not known.
QVariant PerformanceScreenController::deltaPositive() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    const std::optional<bool> positive = provider ? provider->improvementImpact().positive : std::nullopt;
    return positive ? QVariant(*positive) : QVariant();
}

bool PerformanceScreenController::deltaPending() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    if (!provider)
        return false;
    const bool loading = provider->state() == PlayerStatsState::loading || provider->isTrendLoading();
    // "0%" counts as a placeholder only while something loads. Any other text stays on show
    // through a reload, and "0%" after the load is taken as the real figure.
    return loading && deltaText() == QLatin1String("0%");
}

bool PerformanceScreenController::scoreHidden() const
{
    const PlayerStatsResponseModel *profile = held();
    return profile && profile->quorvalisMetrics && profile->quorvalisMetrics->hidden;
}

bool PerformanceScreenController::showRoleInsights() const
{
    const PlayerStatsResponseModel *profile = held();
    // Needs at least five matches: 4 hides the insights, 5 shows them.
    return profile && profile->totalMatchesAvailable > 4;
}

bool PerformanceScreenController::miniGoalsUnavailable() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    return provider && provider->miniGoalsUnavailable();
}

int PerformanceScreenController::totalMatches() const
{
    // The same figure as matchesInWindow(), under a second name.
    return matchesInWindow();
}

double PerformanceScreenController::winRate() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? summary->winRatePercentage : 0.0;
}

int PerformanceScreenController::wins() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? qmlInt(summary->totalWins) : 0;
}

int PerformanceScreenController::losses() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? qmlInt(summary->totalLosses) : 0;
}

QString PerformanceScreenController::currentStreak() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? summary->currentStreak : QString();
}

QString PerformanceScreenController::avgGameDuration() const
{
    const OverviewSummaryModel *summary = overview();
    return summary ? summary->avgGameDurationFormatted : QString();
}

bool PerformanceScreenController::isTrendLoading() const
{
    const PerformanceProvider *provider = m_collaborators.provider;
    return provider && provider->isTrendLoading();
}

// Worked out anew for each of the six getters below, so they follow the held profile without a
// cache to keep in step.
FactionFigures PerformanceScreenController::factionFigures() const
{
    const PlayerStatsResponseModel *profile = held();
    return factionFiguresFor(profile ? profile->factionWinrates.get() : nullptr);
}

int PerformanceScreenController::radiantWinRate() const
{
    return qmlInt(factionFigures().radiantWinRate);
}

int PerformanceScreenController::direWinRate() const
{
    return qmlInt(factionFigures().direWinRate);
}

int PerformanceScreenController::radiantWins() const
{
    return qmlInt(factionFigures().radiantWins);
}

int PerformanceScreenController::radiantLosses() const
{
    return qmlInt(factionFigures().radiantLosses);
}

int PerformanceScreenController::direWins() const
{
    return qmlInt(factionFigures().direWins);
}

int PerformanceScreenController::direLosses() const
{
    // Limited twice: the subtraction stops at the 64-bit ends, then qmlInt() at the 32-bit ones,
    // so an extreme count never changes sign.
    return qmlInt(factionFigures().direLosses);
}

} // namespace quorvalis
