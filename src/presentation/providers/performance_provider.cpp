/*
 * Loads a player's profile through a repository built per token and folds each answer into members
 * shared by all the methods. A load takes a number from a counter, starts the mini goals detached
 * with that number, waits for the repository, and writes only if the number is still current; a
 * trend reload does the same with its own counter. updateAuth() has to come first, because it
 * builds the sources the loads test for. The object may be destroyed during a wait, so the loads
 * hold a QPointer and test it before touching a member. Analytics, error reports and the milestone
 * are started detached rather than awaited.
 */
#include "presentation/providers/performance_provider.h"

#include "core/errors/exception_text.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/json.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "data/repositories/consent_service.h"
#include "data/repositories/player_stats_repository.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPerformanceProvider, "quorvalis.performance.provider")

namespace {

const QString kLoadFailedReason = QStringLiteral("Provider Error - PerformanceProvider.loadPlayerStats failed");
const QString kTrendFailedReason = QStringLiteral("Provider Error - PerformanceProvider.updateTrendData exception");

// The most derived kind first: a time-out is a network failure too.
QString failureTypeName(const Failure &failure)
{
    const Failure *f = &failure;
    if (dynamic_cast<const TimeoutFailure *>(f))
        return QStringLiteral("TimeoutFailure");
    if (dynamic_cast<const NetworkFailure *>(f))
        return QStringLiteral("NetworkFailure");
    if (dynamic_cast<const ServerFailure *>(f))
        return QStringLiteral("ServerFailure");
    if (dynamic_cast<const UnauthorizedFailure *>(f))
        return QStringLiteral("UnauthorizedFailure");
    if (dynamic_cast<const AuthFailure *>(f))
        return QStringLiteral("AuthFailure");
    if (dynamic_cast<const NotFoundFailure *>(f))
        return QStringLiteral("NotFoundFailure");
    if (dynamic_cast<const ValidationFailure *>(f))
        return QStringLiteral("ValidationFailure");
    if (dynamic_cast<const UnknownFailure *>(f))
        return QStringLiteral("UnknownFailure");
    // Reached by a kind that none of the tests above knows; a subclass of a tested kind is
    // reported under that kind's name instead.
    return QStringLiteral("Failure");
}

// Validation, not-found and unauthorised failures are about this player or
// this session: a stored copy would show what the backend just refused.
bool mayShowStoredCopy(const Failure &failure)
{
    const Failure *f = &failure;
    // A time-out passes as a network failure. A kind not derived from these three gets no stored
    // copy.
    return dynamic_cast<const ServerFailure *>(f) || dynamic_cast<const NetworkFailure *>(f)
        || dynamic_cast<const UnknownFailure *>(f);
}

// Used when a load throws or answers with neither data nor a failure, so a load that ends badly
// still has a failure to store and report.
std::shared_ptr<const Failure> unknownFailure()
{
    return std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
}

// Built in a plain function: GCC 12 miscounts the copies of an aggregate
// initialised inside a coroutine.
PlayerStatsResult failedResult(std::shared_ptr<const Failure> failure)
{
    PlayerStatsResult result;
    result.failure = std::move(failure);
    return result;
}

} // namespace

PerformanceProvider::PerformanceProvider(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Each unset hook gets a default here, so later code calls the hooks without testing them;
    // calling an empty std::function would throw. The two source factories get no default and are
    // tested in updateAuth().
    if (!m_deps.setAnalyticsContext) {
        // Coroutine lambdas keep captures in the closure, not in the coroutine frame. This one
        // captures nothing and takes its parameters by value, so it holds no reference to anything
        // that could end during the wait.
        m_deps.setAnalyticsContext = [](qint64 rankInfo, QString rankName, double averageScore) -> QCoro::Task<> {
            co_await AnalyticsService::instance().setProfileAnalyticsContext(rankInfo, rankName, averageScore);
        };
    }
    if (!m_deps.logEvent) {
        m_deps.logEvent = [](QString event) -> QCoro::Task<> { co_await AnalyticsService::instance().logEvent(event); };
    }
    if (!m_deps.isMilestonePending) {
        m_deps.isMilestonePending = [](QString milestone) -> QCoro::Task<bool> {
            co_return co_await ConsentService::instance().isMilestonePending(milestone);
        };
    }
    if (!m_deps.markMilestoneCompleted) {
        m_deps.markMilestoneCompleted = [](QString milestone) -> QCoro::Task<> {
            co_await ConsentService::instance().markMilestoneCompleted(milestone);
        };
    }
}

PerformanceProvider::PerformanceProvider(QObject *parent) : PerformanceProvider(Dependencies {}, parent)
{ }

PerformanceProvider::~PerformanceProvider() = default;

ErrorReporter &PerformanceProvider::reporter() const
{
    return m_deps.reporter ? *m_deps.reporter : static_cast<ErrorReporter &>(SentryService::instance());
}

void PerformanceProvider::notify()
{
    // reset() does not test m_disposed itself, so this test is what keeps it from emitting
    // changed() after dispose().
    if (!m_disposed)
        Q_EMIT changed();
}

void PerformanceProvider::forgetPlayer()
{
    // All three counters move, so a waiting load, trend reload and milestone run each find their
    // number outdated. Nothing is signalled here; the callers decide on that.
    ++m_generation;
    ++m_trendGeneration;
    ++m_playerGeneration;
    m_playerStats.reset();
    m_failure.reset();
    m_miniGoals.reset();
    m_miniGoalsUnavailable = false;
    // The outdated trend reload returns without touching this flag, so it would stay true if it
    // were not cleared here.
    m_isTrendLoading = false;
    m_currentSteamId.reset();
    m_state = PlayerStatsState::initial;
    // Otherwise the next player's first load would be sized by the previous player's chart.
    m_trendLimit = kDefaultTrendLimit;
    // The milestone belongs to the player's own consent record.
    m_milestoneHandled = false;
}

void PerformanceProvider::updateAuth(const QString &token, bool accountCreated, const QString &steamId)
{
    if (token == m_token && accountCreated == m_accountCreated && steamId == m_steamId)
        return;
    bool cleared = false;
    if (steamId != m_steamId) {
        // Worked out before forgetPlayer() empties the members it reads. On a first sign-in
        // nothing is held yet, so authUpdated() goes out without changed().
        cleared = m_playerStats || m_failure || m_miniGoals || m_miniGoalsUnavailable || m_isTrendLoading
            || m_currentSteamId || m_state != PlayerStatsState::initial;
        forgetPlayer();
    }
    m_token = token;
    m_accountCreated = accountCreated;
    m_steamId = steamId;
    // No session, no sources: nothing goes to the backend without a token.
    const bool session = !token.isEmpty();
    // When only the token or accountCreated changed, the profile and the counters stay, so a load
    // already running still delivers through the old repository it holds.
    m_repository = session && m_deps.repository ? m_deps.repository(token) : nullptr;
    m_miniGoalsSource = session && m_deps.miniGoals ? m_deps.miniGoals(token) : nullptr;
    // Emitted once the account and its sources are in place, so a slot may start a load at once.
    Q_EMIT authUpdated();
    if (cleared)
        notify();
}

QCoro::Task<> PerformanceProvider::loadPlayerStats(QString steamId)
{
    if (!m_repository || m_disposed)
        co_return;
    // If load 1 is still waiting when load 2 starts, answer 1 finds the counter at 2 and is
    // dropped, even when it arrives last.
    const quint64 generation = ++m_generation;
    // A trend reload already running belongs to the profile this load
    // replaces.
    ++m_trendGeneration;
    m_isTrendLoading = false;
    m_currentSteamId = steamId;
    // m_playerStats is left as it is, so profileViewState() stays at content during a reload.
    m_state = PlayerStatsState::loading;
    m_failure.reset();
    notify();

    // Carries the same number as the profile fetch, so either answer may come first and both are
    // outdated together.
    runDetached(loadMiniGoals(steamId, generation), QStringLiteral("PerformanceProvider mini goals"));

    // The local copy keeps the repository alive during the wait, when updateAuth() or reset() may
    // replace the member.
    const std::shared_ptr<PlayerStatsRepository> repository = m_repository;
    // A chart of 10 games still asks for 20, one of 50 asks for 50. The value is compared again
    // after the wait: a chart moved to 50 meanwhile no longer matches 20 and has its trend fetched
    // again, unless a trend reload is still running.
    const int limit = std::max(kDefaultTrendLimit, m_trendLimit);
    const QPointer<PerformanceProvider> self(this);
    PlayerStatsResult result;
    try {
        QCoro::Task<PlayerStatsResult> fetch = repository->getPlayerStats(steamId, limit);
        result = co_await fetch;
    } catch (...) {
        result = failedResult(unknownFailure());
    }
    // self is tested first, since the other operands read members that are gone once the object is
    // destroyed.
    if (!self || m_disposed || generation != m_generation)
        co_return;
    // An empty answer is turned into a failure, so the else branch below can dereference
    // result.failure.
    if (!result.data && !result.failure)
        result = failedResult(unknownFailure());

    // Data wins when an answer carries both. The profile is stored before the two helpers run
    // because they read it from the members.
    if (result.data) {
        m_playerStats = result.data;
        m_failure.reset();
        m_state = PlayerStatsState::loaded;
        syncAnalyticsProfileContext();
        logProfileCompleteIfNeeded();
        // The chart changed its number of games while this load ran and its
        // own reload has already answered: the trend just loaded is for the
        // old number.
        if (!m_isTrendLoading && std::max(kDefaultTrendLimit, m_trendLimit) != limit)
            runDetached(updateTrendData(m_trendLimit), QStringLiteral("PerformanceProvider trend after load"));
    } else {
        // Stored first, because restoreLastGoodStats() reads it to decide whether a stored copy
        // may be shown.
        m_failure = result.failure;
        reportLoadFailure(*result.failure);
        // This waits once more, so the same checks are repeated after it.
        co_await restoreLastGoodStats(generation);
        if (!self || m_disposed || generation != m_generation)
            co_return;
        // An earlier profile or the stored copy counts as loaded, with m_failure still set beside
        // it; error is left for having nothing to show.
        m_state = m_playerStats ? PlayerStatsState::loaded : PlayerStatsState::error;
    }
    notify();
}

void PerformanceProvider::reportLoadFailure(const Failure &failure)
{
    ErrorReporter &errors = reporter();
    const QString type = failureTypeName(failure);
    // A ServerFailure with message "down" and code "503" gives "ServerFailure: down (code 503)";
    // without a code the bracket is left out.
    QString text = type + QStringLiteral(": ") + failure.message();
    if (failure.code())
        text += QStringLiteral(" (code ") + *failure.code() + u')';
    runDetached(errors.recordError(text, QString(), kLoadFailedReason), QStringLiteral("PerformanceProvider report"),
        DetachedReport::logOnly);
    errors.setCustomKey(QStringLiteral("failure_type"), type);
    if (dynamic_cast<const NetworkFailure *>(&failure))
        errors.setCustomKey(QStringLiteral("error_code"), failure.code().value_or(QString()));
}

QCoro::Task<> PerformanceProvider::restoreLastGoodStats(quint64 generation)
{
    // A profile already held is kept, so a failed reload does not replace it. Setting the state
    // and notifying are left to loadPlayerStats().
    if (m_playerStats || !m_failure || !mayShowStoredCopy(*m_failure) || !m_currentSteamId
        || m_currentSteamId->isEmpty())
        co_return;
    const std::shared_ptr<PlayerStatsRepository> repository = m_repository;
    if (!repository)
        co_return;
    const QString steamId = *m_currentSteamId;
    const QPointer<PerformanceProvider> self(this);
    std::shared_ptr<const PlayerStatsResponseModel> stored;
    try {
        QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> read = repository->getCachedPlayerStats(steamId);
        stored = co_await read;
    } catch (...) {
        // A failing read counts as no stored copy; m_failure keeps the failure of the load itself.
        stored.reset();
    }
    if (!self || m_disposed || generation != m_generation)
        co_return;
    if (stored)
        m_playerStats = std::move(stored);
}

QCoro::Task<> PerformanceProvider::loadMiniGoals(QString steamId, quint64 generation)
{
    const std::shared_ptr<MiniGoalsRemoteDataSource> source = m_miniGoalsSource;
    // Without a source the flag is not raised: unavailable means that a fetch was made and brought
    // nothing.
    if (!source)
        co_return;
    const QPointer<PerformanceProvider> self(this);
    std::shared_ptr<const MiniGoalsDocument> document;
    try {
        QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> fetch = source->fetchMiniGoals(steamId);
        document = co_await fetch;
    } catch (...) {
        document.reset();
    }
    // Matched to the load that asked: a later load, another player or a
    // reset owns the mini goals now.
    if (!self || m_disposed || generation != m_generation || m_currentSteamId != steamId)
        co_return;
    // Has to precede the move, which empties document. A failed fetch and a null answer are
    // treated alike: goals from an earlier load are dropped and the flag is set.
    m_miniGoalsUnavailable = !document;
    m_miniGoals = std::move(document);
    notify();
}

QCoro::Task<> PerformanceProvider::updateTrendData(int matchLimit)
{
    if (!m_currentSteamId || !m_repository || m_disposed)
        co_return;
    const QString steamId = *m_currentSteamId;
    // m_generation is left alone, so a profile load under way stays valid.
    const quint64 trend = ++m_trendGeneration;
    // Kept even if the fetch fails, so the next full load asks for at least this many games.
    m_trendLimit = matchLimit;
    m_isTrendLoading = true;
    notify();

    const std::shared_ptr<PlayerStatsRepository> repository = m_repository;
    const QPointer<PerformanceProvider> self(this);
    PlayerStatsResult result;
    std::exception_ptr error;
    try {
        QCoro::Task<PlayerStatsResult> fetch = repository->getPlayerStats(steamId, matchLimit);
        result = co_await fetch;
    } catch (...) {
        // Only remembered here, so that an outdated or disposed reload returns below without
        // reporting anything.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // dispose() moves no counter, so it is handled apart from an outdated reload, which must leave
    // the flag alone because a newer reload may own it.
    if (m_disposed) {
        m_isTrendLoading = false;
        co_return;
    }
    // A later trend reload, a load, another player or a reset took over.
    if (trend != m_trendGeneration)
        co_return;
    if (error) {
        const QString text = exceptionText(error);
        qCDebug(lcPerformanceProvider).noquote() << "Trend Update Error:" << text;
        ErrorReporter &errors = reporter();
        runDetached(errors.recordError(text, QString(), kTrendFailedReason),
            QStringLiteral("PerformanceProvider trend report"), DetachedReport::logOnly);
        errors.setCustomKey(QStringLiteral("limit"), matchLimit);
    } else if (result.data && m_playerStats) {
        // The held model is const and may be shared with callers of playerStats(), so a new one
        // with the new trend takes its place. Without a profile there is nothing to merge into and
        // the answer is dropped.
        m_playerStats
            = std::make_shared<const PlayerStatsResponseModel>(m_playerStats->copyWith(result.data->matchTrends));
    }
    m_isTrendLoading = false;
    notify();
}

QCoro::Task<> PerformanceProvider::retryLoad()
{
    // A second load would outdate the running one and throw away its answer.
    if (m_state == PlayerStatsState::loading)
        co_return;
    const QString steamId = m_steamId.isEmpty() ? m_currentSteamId.value_or(QString()) : m_steamId;
    if (steamId.isEmpty())
        co_return;
    co_await loadPlayerStats(steamId);
}

bool PerformanceProvider::needsRefresh(const QString &steamId) const
{
    // An unset id compares unequal to every string, so it needs no test of its own.
    return !(m_currentSteamId == steamId && m_playerStats);
}

ImprovementImpact PerformanceProvider::improvementImpact() const
{
    if (!m_playerStats || !m_playerStats->quorvalisMetrics || m_playerStats->quorvalisMetrics->hidden)
        return {};
    // A figure that does not read as a number counts as none.
    const double v = asDouble(m_playerStats->quorvalisMetrics->quorvalisImprovementPercentage).value_or(0.0);
    // Zero keeps the defaults, "0%" with positive unset. NaN is unequal to zero and goes on.
    if (v == 0.0)
        return {};
    ImprovementImpact impact;
    impact.value = std::fabs(v);
    // The text drops the sign, which positive carries: -12.34 gives "12.3%" and false. NaN gives
    // "NaN%" and also false, since NaN > 0 does not hold.
    impact.text = (std::isnan(v) ? QStringLiteral("NaN") : QString::number(impact.value, 'f', 1)) + u'%';
    impact.positive = v > 0;
    return impact;
}

std::optional<QString> PerformanceProvider::rankName() const
{
    if (!m_playerStats)
        return std::nullopt;
    return RankIconHelper::getRankNameFromRankInfo(m_playerStats->rankInfo);
}

std::optional<QString> PerformanceProvider::aiPerformanceSummary() const
{
    if (!m_playerStats)
        return std::nullopt;
    // A profile without insights gives an empty string, which callers can tell from the nullopt of
    // no profile.
    return m_playerStats->aiInsights ? m_playerStats->aiInsights->performanceSummary : QString();
}

ProfileViewState PerformanceProvider::profileViewState() const
{
    // Tested before the state, so a profile on screen outlasts a reload. Without one, initial and
    // loading both show as building.
    if (m_playerStats)
        return ProfileViewState::content;
    return m_state == PlayerStatsState::error ? ProfileViewState::error : ProfileViewState::building;
}

void PerformanceProvider::syncAnalyticsProfileContext()
{
    const qint64 rankInfo = m_playerStats->rankInfo;
    const QString name = rankName().value_or(QString());
    const double average = m_playerStats->quorvalisMetrics ? m_playerStats->quorvalisMetrics->avgQuorvalisScore : 0.0;
    runDetached(
        m_deps.setAnalyticsContext(rankInfo, name, average), QStringLiteral("PerformanceProvider analytics context"));
    ErrorReporter &errors = reporter();
    errors.setCustomKey(QStringLiteral("rank_info"), rankInfo);
    // A rank code without a name leaves this key unset, while the analytics call above still gets
    // the empty name.
    if (!name.isEmpty())
        errors.setCustomKey(QStringLiteral("rank_name"), name);
    errors.setCustomKey(QStringLiteral("average_quorvalis_score"), average);
}

void PerformanceProvider::logProfileCompleteIfNeeded()
{
    if (m_milestoneHandled || !m_currentSteamId || m_currentSteamId->isEmpty())
        return;
    // Set before the run rather than after it, so a second load that finishes meanwhile does not
    // log the event twice.
    m_milestoneHandled = true;
    // The player's counter is passed, not the load's: an ordinary reload must not make this run
    // look outdated.
    runDetached(runProfileMilestone(m_playerGeneration), QStringLiteral("PerformanceProvider milestone"));
}

QCoro::Task<> PerformanceProvider::runProfileMilestone(quint64 generation)
{
    const QPointer<PerformanceProvider> self(this);
    // Copied into the coroutine frame, because m_deps goes with the object if it is destroyed
    // during a wait.
    const auto pending = m_deps.isMilestonePending;
    const auto logEvent = m_deps.logEvent;
    const auto markCompleted = m_deps.markMilestoneCompleted;
    std::exception_ptr error;
    try {
        // Marked only after the event was logged: if logEvent throws, the milestone is still
        // pending on the next try.
        if (co_await pending(kMilestoneKey)) {
            co_await logEvent(kMilestoneEvent);
            co_await markCompleted(kMilestoneKey);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A milestone that was not pending ends here too, with the flag left set, so later loads for
    // this player do not ask again.
    if (!error)
        co_return;
    qCWarning(lcPerformanceProvider).noquote()
        << "[PerformanceProvider] mls_pprofile check/update failed:" << exceptionText(error);
    // The next successful load tries again; after a reset or a new player
    // the flag is already clear.
    if (self && generation == m_playerGeneration)
        m_milestoneHandled = false;
}

void PerformanceProvider::reset()
{
    // Together with the cleared token and id, this makes a later updateAuth() for the same account
    // count as a change and rebuild the sources. Until then loads return at once.
    forgetPlayer();
    m_repository.reset();
    m_miniGoalsSource.reset();
    m_accountCreated = false;
    m_steamId.clear();
    m_token.clear();
    notify();
}

void PerformanceProvider::dispose()
{
    // Running fetches are not cancelled; they test this flag when they answer. What is held stays
    // readable.
    m_disposed = true;
}

QString PerformanceProvider::stateText(PlayerStatsState state)
{
    switch (state) {
    case PlayerStatsState::initial:
        return QStringLiteral("PlayerStatsState.initial");
    case PlayerStatsState::loading:
        return QStringLiteral("PlayerStatsState.loading");
    case PlayerStatsState::loaded:
        return QStringLiteral("PlayerStatsState.loaded");
    case PlayerStatsState::error:
        return QStringLiteral("PlayerStatsState.error");
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new member has no case.
    return {};
}

QString PerformanceProvider::stateText(ProfileViewState state)
{
    switch (state) {
    case ProfileViewState::building:
        return QStringLiteral("ProfileViewState.building");
    case ProfileViewState::error:
        return QStringLiteral("ProfileViewState.error");
    case ProfileViewState::content:
        return QStringLiteral("ProfileViewState.content");
    }
    return {};
}

} // namespace quorvalis
