/*
 * Stands between the match history page and its providers: it starts loads, merges the provider's
 * matches into the list that is drawn, and answers the page's questions about state. Provider
 * signals drive it. A history change runs onHistoryChanged, which updates the shown matches,
 * rebuilds the rows and may ask for the next page; a performance change rebuilds the rows because
 * the profile score goes into them. Loads run detached and report back through those same signals.
 * Getters cope with absent providers by returning neutral values.
 */
#include "presentation/screens/game_analysis/game_analysis_controller.h"

#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/window_focus/focus_gated_periodic.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_variant.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/game_analysis/match_id.h"
#include "presentation/screens/goals/goals_screen_controller.h"

#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcGameAnalysisScreen, "quorvalis.gameanalysisscreen")

namespace {

// Shared by controllers built without explicit collaborators. Each takes a copy when it is
// constructed, so installing others later does not affect controllers that already exist.
GameAnalysisController::Collaborators &installed()
{
    static GameAnalysisController::Collaborators collaborators;
    return collaborators;
}

const QString kAnalysisRoute = QStringLiteral("/postgame-game-analysis/");

} // namespace

GameAnalysisController::GameAnalysisController(QObject *parent) : GameAnalysisController(installed(), parent) { }

GameAnalysisController::GameAnalysisController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // The destructor subtracts this from the current time to report how long the page was open, in
    // milliseconds.
    m_openedAtMs = clock().nowMsSinceEpoch();
    if (m_c.provider)
        connect(m_c.provider, &GameAnalysisProvider::changed, this, &GameAnalysisController::onHistoryChanged);
    if (m_c.profile)
        connect(m_c.profile, &ProfileProvider::changed, this, &GameAnalysisController::changed);
    if (m_c.performance)
        connect(m_c.performance, &PerformanceProvider::changed, this, [this] {
            rebuildRows();
            Q_EMIT changed();
        });
    if (m_c.logScreenView)
        m_c.logScreenView(QStringLiteral("ganalysis"));
    if (m_c.logEvent)
        m_c.logEvent(QStringLiteral("tab_ganalysis_open"), {});
    // The provider may already hold matches, and no signal would announce them, so the first list
    // is built here.
    onHistoryChanged();
}

GameAnalysisController::~GameAnalysisController()
{
    // The periodic callback captures this, so it is dropped before the rest is torn down.
    m_refresh.reset();
    if (m_c.logEvent) {
        m_c.logEvent(QStringLiteral("tab_ganalysis_close"),
            { { QStringLiteral("duration_ms"), clock().nowMsSinceEpoch() - m_openedAtMs } });
    }
}

void GameAnalysisController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// Falls back to the system clock for reading the time. startRefreshTimer does not use this
// fallback: without an injected clock there is no periodic refresh.
Clock &GameAnalysisController::clock() const
{
    return m_c.clock ? *m_c.clock : Clock::system();
}

void GameAnalysisController::componentComplete()
{
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        load();
        startRefreshTimer();
    });
}

// Does a full load when the provider asks for one for this Steam ID, and otherwise a silent
// refresh.
void GameAnalysisController::load()
{
    GameAnalysisProvider *provider = m_c.provider;
    if (!provider)
        return;
    const QString steamId = provider->steamId();
    if (provider->needsRefresh(steamId))
        runDetached(provider->loadGameAnalysis(steamId), QStringLiteral("match history load"));
    else
        runDetached(provider->silentRefresh(), QStringLiteral("match history refresh"));
}

// Always a full load, without asking needsRefresh. It prefers the id the provider is currently
// working with and falls back to its general Steam ID.
void GameAnalysisController::retry()
{
    GameAnalysisProvider *provider = m_c.provider;
    if (!provider)
        return;
    runDetached(provider->loadGameAnalysis(provider->currentSteamId().value_or(provider->steamId())),
        QStringLiteral("match history load"));
}

void GameAnalysisController::refreshProfile()
{
    if (ProfileProvider *profile = m_c.profile)
        runDetached(profile->refreshProfile(), QStringLiteral("public check refresh"));
}

void GameAnalysisController::loadMore()
{
    if (GameAnalysisProvider *provider = m_c.provider)
        runDetached(provider->loadMoreMatches(), QStringLiteral("match history page"));
}

void GameAnalysisController::startRefreshTimer()
{
    if (!m_c.lifecycle || !m_c.clock)
        return;
    // Destroys the old timer first. The assignment below alone would construct the new one while
    // the old one still existed.
    m_refresh.reset();
    m_refresh = std::make_unique<FocusGatedPeriodic>(
        QStringLiteral("game_analysis_refresh"), kRefreshPeriod,
        [this] {
            if (GameAnalysisProvider *provider = m_c.provider)
                runDetached(provider->silentRefresh(), QStringLiteral("match history refresh"));
        },
        *m_c.lifecycle, m_c.focus, *m_c.clock);
    m_refresh->start();
}

// Works out the drawn list from what the provider holds plus m_kept, the rows only this page still
// has. Say 60 rows are shown and a silent refresh leaves the provider with the newest 20, all
// among them: the 60 go into m_kept, the merge shows 60 again, and m_kept is then trimmed to the
// 40 the provider lacks. A full load clears m_kept instead, so old rows do not survive it.
void GameAnalysisController::onHistoryChanged()
{
    GameAnalysisProvider *provider = m_c.provider;
    const std::optional<std::vector<GameAnalysisMatchModel>> *held = provider ? &provider->matches() : nullptr;
    const std::shared_ptr<const GameAnalysisResponseModel> answer = provider ? provider->gameAnalysis() : nullptr;
    const bool loading = provider && provider->state() == GameAnalysisState::loading;

    if (!held || !*held || loading) {
        // A load starts the list afresh; what it brings is not a refresh.
        m_kept.clear();
        // Stays set until a notification arrives with loading over, so the answer a load brings is
        // not mistaken for a silent refresh.
        m_loadSeen = m_loadSeen || loading;
    } else if (answer != m_lastAnswer && m_lastAnswer && !m_loadSeen) {
        // A quiet refresh put the first page back: the rows the player had
        // scrolled to stay below it.
        m_kept = mergeMatchesById(m_shown, m_kept, GameAnalysisProvider::kMaxMatches);
    }
    // A new answer allows automatic paging again; -1 can't equal a received count.
    if (answer != m_lastAnswer)
        m_autoLoadedAt = -1;
    // Whatever the load brought (or kept, when it failed) is now the list.
    if (!loading)
        m_loadSeen = false;
    // Stored only after the comparisons above, which need the previous answer.
    m_lastAnswer = answer;

    std::vector<GameAnalysisMatchModel> shown;
    if (held && *held) {
        shown = mergeMatchesById(**held, m_kept, GameAnalysisProvider::kMaxMatches);
        QSet<QString> inHolder;
        for (const GameAnalysisMatchModel &match : **held)
            inHolder.insert(match.matchId);
        // Drops the rows the provider now holds itself, so m_kept shrinks as further pages bring
        // them back.
        std::erase_if(m_kept, [&inHolder](const GameAnalysisMatchModel &match) {
            return inHolder.contains(match.matchId);
        });
    }
    // The rows are rebuilt only when the list differs. The signal below goes out regardless, since
    // the loading state or hasMore may have changed alone.
    if (shown != m_shown) {
        m_shown = std::move(shown);
        rebuildRows();
    }
    Q_EMIT changed();

    if (provider && !loading && loadsNextPageAtOnce(rowCount(), hasMore(), isLoadingMore())) {
        const qsizetype received = qsizetype(provider->allMatches().size());
        // Asks at most once for each received count. If 20 matches triggered a page and the next
        // notification still reports 20, nothing more is requested, so a page that brings nothing
        // can't cause an endless loop.
        if (received != m_autoLoadedAt) {
            m_autoLoadedAt = received;
            // Not from inside the holder's notification.
            QTimer::singleShot(0, this, &GameAnalysisController::loadMore);
        }
    }
}

// None while the statistics or their metrics are missing; rebuildRows passes that on, while
// reviewHeader shows 0.
std::optional<double> GameAnalysisController::profileScore() const
{
    const PerformanceProvider *performance = m_c.performance;
    const std::shared_ptr<const PlayerStatsResponseModel> stats
        = performance ? performance->playerStats() : nullptr;
    if (!stats || !stats->quorvalisMetrics)
        return std::nullopt;
    return stats->quorvalisMetrics->avgQuorvalisScore;
}

// Row i must describe m_shown[i]: the loop pairs them by index, and openRow uses the tapped index
// to look in m_shown. Call this whenever m_shown or the profile score changes.
void GameAnalysisController::rebuildRows()
{
    m_rows = GameHistoryData::rows(m_shown, profileScore());
    QList<QVariantMap> keyed;
    keyed.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const GameAnalysisMatchModel &match = m_shown[size_t(i)];
        keyed.append({ { QStringLiteral("matchId"), match.matchId }, { QStringLiteral("cells"), m_rows.at(i) },
            { QStringLiteral("name"), GameHistoryData::accessibleName(match) } });
    }
    m_rowsModel.setRows(std::move(keyed));
    Q_EMIT rowsChanged();
}

// A missing profile counts as having no status and a missing provider as the initial state, so a
// view name is always chosen.
QString GameAnalysisController::view() const
{
    const ProfileProvider *profile = m_c.profile;
    const GameAnalysisProvider *provider = m_c.provider;
    return gameAnalysisViewName(chooseGameAnalysisView(profile ? profile->status() : std::nullopt,
        provider ? provider->state() : GameAnalysisState::initial, provider && provider->gameAnalysis()));
}

int GameAnalysisController::lockedStatus() const
{
    const ProfileProvider *profile = m_c.profile;
    return profile ? profile->status().value_or(0) : 0;
}

bool GameAnalysisController::busy() const
{
    const ProfileProvider *profile = m_c.profile;
    return profile && profile->isBusy();
}

bool GameAnalysisController::refreshInconclusive() const
{
    const ProfileProvider *profile = m_c.profile;
    return profile && profile->refreshInconclusive();
}

// An invalid QDateTime stands for no known time.
QDateTime GameAnalysisController::refreshAvailableAt() const
{
    ProfileProvider *profile = m_c.profile;
    return profile ? profile->refreshAvailableAt().value_or(QDateTime()) : QDateTime();
}

QString GameAnalysisController::errorBody() const
{
    const GameAnalysisProvider *provider = m_c.provider;
    const std::shared_ptr<const Failure> failure = provider ? provider->failure() : nullptr;
    return failure && !failure->message().isEmpty() ? failure->message() : kErrorFallback;
}

bool GameAnalysisController::hasMore() const
{
    const GameAnalysisProvider *provider = m_c.provider;
    return provider && provider->hasMore();
}

bool GameAnalysisController::isLoadingMore() const
{
    const GameAnalysisProvider *provider = m_c.provider;
    return provider && provider->isLoadingMore();
}

QObject *GameAnalysisController::recentMatches() const
{
    GameAnalysisProvider *provider = m_c.provider;
    return provider ? provider->recentMatchesModel() : nullptr;
}

QVariantMap GameAnalysisController::graph() const
{
    const GameAnalysisProvider *provider = m_c.provider;
    const std::shared_ptr<const GameAnalysisResponseModel> answer = provider ? provider->gameAnalysis() : nullptr;
    // The same three keys are returned without an answer, so the page can read them without
    // checking that they exist.
    if (!answer)
        return { { QStringLiteral("recent"), QVariant() }, { QStringLiteral("pending"), 0 },
            { QStringLiteral("failed"), 0 } };
    // Fits a 64-bit count into the int handed to the page: -5 becomes 0 and 3000000000 becomes
    // 2147483647.
    const auto count = [](qint64 value) { return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())); };
    return { { QStringLiteral("recent"), jsonToVariant(answer->recent20.toJson()) },
        { QStringLiteral("pending"), count(answer->matchesPending) },
        { QStringLiteral("failed"), count(answer->matchesFailed) } };
}

QVariantMap GameAnalysisController::reviewHeader() const
{
    const GameAnalysisProvider *provider = m_c.provider;
    const std::shared_ptr<const GameAnalysisResponseModel> answer = provider ? provider->gameAnalysis() : nullptr;
    const PerformanceProvider *performance = m_c.performance;
    const std::shared_ptr<const PlayerStatsResponseModel> profile
        = performance ? performance->playerStats() : nullptr;
    // positive is optional: when it is unset, the map below carries an empty QVariant, which the
    // page can tell apart from false.
    const ImprovementImpact impact = performance ? performance->improvementImpact() : ImprovementImpact();
    const qint64 analysed = profile && profile->overviewSummary ? profile->overviewSummary->totalMatchesAnalyzed : 0;
    return {
        { QStringLiteral("stats"), answer ? jsonToVariant(answer->stats.toJson()) : QVariant() },
        { QStringLiteral("score"), profileScore().value_or(0.0) },
        { QStringLiteral("analysedMatches"), int(std::clamp<qint64>(analysed, 0, std::numeric_limits<int>::max())) },
        { QStringLiteral("deltaText"), impact.text },
        { QStringLiteral("deltaPositive"), impact.positive ? QVariant(*impact.positive) : QVariant() },
        { QStringLiteral("hidden"), profile && profile->quorvalisMetrics && profile->quorvalisMetrics->hidden },
    };
}

void GameAnalysisController::openRow(int index)
{
    // The list can have become shorter since the row was drawn, so an index outside it is ignored.
    if (index < 0 || size_t(index) >= m_shown.size())
        return;
    // The row as it was drawn, whatever arrives while the tap is handled.
    const GameAnalysisMatchModel match = m_shown[size_t(index)];
    GameHistoryOpenActions actions;
    actions.logEvent = m_c.logEvent;
    actions.debug = [](const QString &line) { qCDebug(lcGameAnalysisScreen).noquote() << line; };
    actions.notice = [notice = m_c.notice](const QString &text) {
        if (notice)
            notice(text, std::chrono::milliseconds(0));
    };
    actions.go = m_c.go;
    // Captures the tour and not this controller, so the step can still be reported if opening the
    // match destroys the page.
    actions.opened = [tour = m_c.tour] {
        if (!tour)
            return;
        // After the next frame, once the analysis page stands.
        QTimer::singleShot(0, tour, [tour] {
            if (tour)
                tour->notifyAnchorActionTaken(kMatchHistoryTourStop);
        });
    };
    openGameHistoryMatch(actions, match, true);
}

// The id becomes part of the route, so one that does not parse is logged and dropped. An accepted
// id 123 opens "/postgame-game-analysis/123".
void GameAnalysisController::openRecentMatch(const QString &matchId)
{
    if (!parseGameHistoryMatchId(matchId)) {
        qCDebug(lcGameAnalysisScreen).noquote()
            << QStringLiteral("[GameHistory] graph tap ignored \u2014 invalid matchId \"") + matchId + u'"';
        return;
    }
    if (m_c.go)
        m_c.go(kAnalysisRoute + matchId);
}

// The default logger captures nothing of this controller, so the launch coroutine can use it after
// the page is gone.
GameAnalysisController::SessionLog GameAnalysisController::sessionLog() const
{
    if (m_c.sessionLog)
        return m_c.sessionLog;
    return [](const QString &message, const QString &tag) {
        runDetached(QuorvalisLogger::instance().log(message, tag), QStringLiteral("session log"));
    };
}

void GameAnalysisController::launch(const QString &role)
{
    runDetached(launchRoutine(QPointer<GameAnalysisController>(this), m_c.goalSetting, role, m_c.notice, sessionLog()),
        QStringLiteral("locked card launch"));
}

// Uses its parameters and no members, because a game start can outlast the page. self only tells
// whether the page still exists: once it is gone notices are withheld, but a failure is still
// passed to reportLaunchFailure with the session log.
QCoro::Task<> GameAnalysisController::launchRoutine(QPointer<GameAnalysisController> self,
    QPointer<GoalSettingProvider> provider, QString role, Notice notice, SessionLog sessionLog)
{
    if (!provider)
        co_return;
    const auto show = [&self, &notice](const QString &text, std::chrono::milliseconds time) {
        if (self && notice)
            notice(text, time);
    };
    // The game start's failures are the goals tab's: the same messages,
    // shown here rather than left to the application-wide handler.
    try {
        QCoro::Task<> launching = provider->launch(role);
        co_await launching;
    } catch (...) {
        const GoalsScreenController::LaunchFailureNotice failure
            = GoalsScreenController::reportLaunchFailure(std::current_exception(), sessionLog);
        show(failure.text, failure.time);
    }
    // Both may have gone during the wait. If only the page has gone, the role error is left
    // uncleared in the provider.
    if (!self || !provider)
        co_return;
    // Checked after failures too, so a failed start can be followed by a second notice about the
    // role. Clearing it afterwards keeps the next launch from showing it again.
    const QString roleError = provider->roleOverrideErrorText();
    if (!roleError.isEmpty()) {
        show(roleError, kRoleOverrideNoticeTime);
        provider->clearRoleOverrideError();
    }
}

} // namespace quorvalis
