/*
 * Loads, refreshes and pages one player's match history and hands the filtered result to two list
 * models. A fetch notes the generation number and takes a guarded pointer before it suspends, and
 * applies its answer only if the provider lives and the number is unchanged. Loads, good refreshes
 * and player changes raise the number, while a further page only reads it. m_allMatches,
 * m_pagination and m_received describe the same list and change together, and notify fills the
 * models before it emits changed.
 */
#include "presentation/providers/game_analysis_provider.h"

#include "core/errors/exception_text.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "data/repositories/game_analysis_repository.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcGameAnalysis, "quorvalis.gameanalysis")

namespace {

const QString &loadFailedReason()
{
    static const QString reason = QStringLiteral("Provider Error - GameAnalysisProvider.loadGameAnalysis failed");
    return reason;
}

// Stands in for a thrown exception and for a result with neither data nor failure, so the error
// path has a failure to show.
std::shared_ptr<const Failure> unknownFailure()
{
    return std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
}

// The most derived of the failure kinds the repositories hand out.
QString failureTypeName(const Failure &failure)
{
    // dynamic_cast also accepts classes derived from the one named, so a derived kind has to be
    // tested before its base.
    if (dynamic_cast<const TimeoutFailure *>(&failure))
        return QStringLiteral("TimeoutFailure");
    if (dynamic_cast<const NetworkFailure *>(&failure))
        return QStringLiteral("NetworkFailure");
    if (dynamic_cast<const UnauthorizedFailure *>(&failure))
        return QStringLiteral("UnauthorizedFailure");
    if (dynamic_cast<const AuthFailure *>(&failure))
        return QStringLiteral("AuthFailure");
    if (dynamic_cast<const NotFoundFailure *>(&failure))
        return QStringLiteral("NotFoundFailure");
    if (dynamic_cast<const ValidationFailure *>(&failure))
        return QStringLiteral("ValidationFailure");
    if (dynamic_cast<const ServerFailure *>(&failure))
        return QStringLiteral("ServerFailure");
    if (dynamic_cast<const UnknownFailure *>(&failure))
        return QStringLiteral("UnknownFailure");
    return QStringLiteral("Failure");
}

// Filtering happens on the way to the models. m_allMatches keeps the unfiltered rows, so counts
// and offsets go by what the repository returned.
std::optional<std::vector<GameAnalysisMatchModel>> shown(const std::vector<GameAnalysisMatchModel> &matches)
{
    return GameAnalysisMatchModel::withoutUnrecordedReplays(matches);
}

} // namespace

GameAnalysisProvider::GameAnalysisProvider(Dependencies dependencies, QObject *parent)
    : AuthScopedProvider(parent)
    , m_factory(std::move(dependencies.repository))
    , m_reporter(dependencies.reporter)
    , m_matches(this)
    , m_recentMatches(this)
{ }

GameAnalysisProvider::GameAnalysisProvider(QObject *parent) : GameAnalysisProvider(Dependencies {}, parent)
{ }

GameAnalysisProvider::~GameAnalysisProvider() = default;

void GameAnalysisProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (token == this->token() && steamId == this->steamId())
        return;
    // Worked out before the base class takes the new id, after which the two would compare equal.
    const bool newPlayer = steamId != this->steamId();
    if (newPlayer)
        forgetPlayer();
    // A session that has no token yet (or any more) asks nothing.
    m_repository = token.isEmpty() || !m_factory ? nullptr : m_factory(token);
    // A change of token alone does not raise the generation: a fetch already running holds its old
    // repository, and its answer is still taken.
    AuthScopedProvider::updateAuth(token, steamId);
    if (newPlayer)
        notify();
}

void GameAnalysisProvider::startGeneration()
{
    ++m_generation;
    // A further page on its way is dropped; the next one may be asked for.
    m_isLoadingMore = false;
}

// Does not notify; updateAuth does so once the new token and id are in place, so listeners see the
// emptied state with the new account.
void GameAnalysisProvider::forgetPlayer()
{
    startGeneration();
    m_state = State::initial;
    m_gameAnalysis.reset();
    m_allMatches.clear();
    m_pagination.reset();
    m_failure.reset();
    m_currentSteamId.reset();
    m_received = 0;
}

void GameAnalysisProvider::takeFirstPage(std::shared_ptr<const GameAnalysisResponseModel> page)
{
    m_gameAnalysis = std::move(page);
    m_allMatches = m_gameAnalysis->matches;
    m_pagination = m_gameAnalysis->pagination;
    m_received = qint64(m_allMatches.size());
    m_failure.reset();
    m_state = State::loaded;
}

QCoro::Task<> GameAnalysisProvider::loadGameAnalysis(QString steamId)
{
    if (!m_repository || m_disposed)
        co_return;
    startGeneration();
    // Read after startGeneration, so this load carries the newest number and earlier fetches fail
    // the comparison.
    const quint64 generation = m_generation;
    m_currentSteamId = steamId;
    m_state = State::loading;
    m_failure.reset();
    // m_gameAnalysis is left alone, so while the load runs notify falls back to the first page
    // already held.
    m_allMatches.clear();
    m_received = 0;
    notify();

    const std::shared_ptr<GameAnalysisRepository> repository = m_repository;
    const QPointer<GameAnalysisProvider> self(this);
    GameAnalysisResult result;
    try {
        QCoro::Task<GameAnalysisResult> fetch = repository->getGameAnalysis(steamId);
        result = co_await fetch;
    } catch (...) {
        result = GameAnalysisResult { nullptr, unknownFailure() };
    }
    // A later load, a good refresh or another player owns the list now.
    if (!self || m_disposed || generation != m_generation)
        co_return;

    if (result.data) {
        takeFirstPage(std::move(result.data));
        qCDebug(lcGameAnalysis).noquote()
            << QStringLiteral("[GameAnalysis] loadGameAnalysis: offset=0, matchesThisPage=%1, accumulatedTotal=%2, "
                              "pagination.total=%3, totalMatches=%4")
                   .arg(m_gameAnalysis->matches.size())
                   .arg(m_allMatches.size())
                   .arg(m_pagination->total)
                   .arg(m_gameAnalysis->totalMatches);
    } else {
        m_failure = result.failure ? result.failure : unknownFailure();
        reporter().setCustomKey(QStringLiteral("failure_type"), failureTypeName(*m_failure));
        report(m_failure->message(), loadFailedReason());
        if (m_gameAnalysis) {
            // The page held stays shown, and further pages follow it again.
            m_allMatches = m_gameAnalysis->matches;
            m_pagination = m_gameAnalysis->pagination;
            m_received = qint64(m_allMatches.size());
            m_state = State::loaded;
        } else {
            m_state = State::error;
        }
    }
    notify();
}

QCoro::Task<> GameAnalysisProvider::silentRefresh()
{
    // A running load is left to finish, and without a current Steam id there is nothing to
    // refresh.
    if (m_disposed || !m_currentSteamId || m_currentSteamId->isEmpty() || m_state == State::loading || !m_repository)
        co_return;
    const quint64 generation = m_generation;
    const std::shared_ptr<GameAnalysisRepository> repository = m_repository;
    const QPointer<GameAnalysisProvider> self(this);
    GameAnalysisResult result;
    try {
        QCoro::Task<GameAnalysisResult> fetch = repository->refreshGameAnalysis(*m_currentSteamId);
        result = co_await fetch;
    } catch (...) {
        co_return;
    }
    if (!self || m_disposed || generation != m_generation || !result.data)
        co_return;
    // The number is raised only once good data is in. Until then a load started meanwhile wins
    // over this refresh, and a failed refresh does not disturb a further page on its way.
    startGeneration();
    takeFirstPage(std::move(result.data));
    notify();
}

QCoro::Task<> GameAnalysisProvider::loadMoreMatches()
{
    if (m_disposed || !m_currentSteamId || m_currentSteamId->isEmpty() || !hasMore() || m_isLoadingMore
        || m_state != State::loaded || !m_repository)
        co_return;
    m_isLoadingMore = true;
    notify();

    // The offset counts received matches, not held ones. After a first page of 20 and ten more of
    // 20 the window holds 200 but m_received is 220, and the next page starts at 220.
    const qint64 offset = m_received;
    const quint64 generation = m_generation;
    const std::shared_ptr<GameAnalysisRepository> repository = m_repository;
    const QPointer<GameAnalysisProvider> self(this);
    GameAnalysisResult result;
    std::exception_ptr error;
    try {
        QCoro::Task<GameAnalysisResult> fetch = repository->getGameAnalysisPage(*m_currentSteamId, kPageSize, offset);
        result = co_await fetch;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_disposed) {
        m_isLoadingMore = false;
        co_return;
    }
    // Comes before the generation test, so an exception is reported even when its list has been
    // replaced.
    if (error)
        report(exceptionText(error), QStringLiteral("GameAnalysisProvider.loadMoreMatches(offset=%1)").arg(offset));
    // The list it was asked for has been replaced; the flag is the new
    // list's now.
    if (generation != m_generation)
        co_return;

    if (result.data) {
        const std::vector<GameAnalysisMatchModel> &page = result.data->matches;
        m_allMatches.insert(m_allMatches.end(), page.begin(), page.end());
        // With 200 held and 20 added there are 220, and the first 20 are erased to leave the last
        // 200.
        if (m_allMatches.size() > kMaxMatches)
            m_allMatches.erase(m_allMatches.begin(), m_allMatches.end() - qsizetype(kMaxMatches));
        m_received += qint64(page.size());
        m_pagination = result.data->pagination;
        qCDebug(lcGameAnalysis).noquote()
            << QStringLiteral("[GameAnalysis] loadMoreMatches: offset=%1, matchesThisPage=%2, accumulatedTotal=%3, "
                              "pagination.total=%4")
                   .arg(offset)
                   .arg(page.size())
                   .arg(m_allMatches.size())
                   .arg(m_pagination->total);
    }
    // After a failed page m_pagination and m_received are unchanged, so the same offset can be
    // asked for again.
    m_isLoadingMore = false;
    notify();
}

bool GameAnalysisProvider::needsRefresh(const QString &steamId) const
{
    return !(m_currentSteamId == steamId && m_gameAnalysis);
}

void GameAnalysisProvider::dispose()
{
    // Fetches test this flag after they resume, and notify tests it too, so a late answer reaches
    // neither the models nor listeners.
    m_disposed = true;
    disconnect(this, &GameAnalysisProvider::changed, nullptr, nullptr);
}

QString GameAnalysisProvider::stateText(State state)
{
    switch (state) {
    case State::initial:
        return QStringLiteral("GameAnalysisState.initial");
    case State::loading:
        return QStringLiteral("GameAnalysisState.loading");
    case State::loaded:
        return QStringLiteral("GameAnalysisState.loaded");
    case State::error:
        return QStringLiteral("GameAnalysisState.error");
    }
    return QStringLiteral("GameAnalysisState.initial");
}

void GameAnalysisProvider::notify()
{
    if (m_disposed)
        return;
    // m_allMatches is empty while a load runs; the held first page then keeps the rows on screen.
    // An absent list is passed on only before a first page.
    if (!m_allMatches.empty())
        m_matches.setMatches(shown(m_allMatches));
    else if (m_gameAnalysis)
        m_matches.setMatches(shown(m_gameAnalysis->matches));
    else
        m_matches.setMatches(std::nullopt);
    m_recentMatches.setMatches(m_gameAnalysis ? shown(m_gameAnalysis->matches) : std::nullopt);
    Q_EMIT changed();
}

void GameAnalysisProvider::report(const QString &error, const QString &reason)
{
    // Detached, so that callers go on to update their state without waiting for the report.
    runDetached(reporter().recordError(error, QString(), reason), QStringLiteral("game analysis report"),
        DetachedReport::logOnly);
}

ErrorReporter &GameAnalysisProvider::reporter() const
{
    return m_reporter ? *m_reporter : SentryService::instance();
}

} // namespace quorvalis
