/*
 * Fetches match analyses along two paths: loadPGADetails makes one the current document, while
 * preloadTrendStatuses works through the chart's ids one request at a time and keeps a small
 * status or a failure record for each. Both wait on the repository, then check that the provider
 * still exists, is not disposed and still serves the same account before they touch any state.
 * Failure records feed scheduleTrendRetry, whose single timer starts the preload again. updateAuth
 * has to supply a repository first; until then neither path sends a request.
 */
#include "presentation/providers/pga_detail_provider.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/repositories/pga_detail_repository.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <typeinfo>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPgaProvider, "quorvalis.pga.provider")

namespace {

// The steps run 120, 240, 480, 960 and 1920 s, so the longest delay is the first one doubled four
// times, matching the clamp in retryDelay.
constexpr std::chrono::seconds kFirstRetryDelay { 120 };
constexpr std::chrono::seconds kLongestRetryDelay { 1920 };
// Floor for a retry that is already overdue, whose remaining time would be zero or negative.
constexpr std::chrono::seconds kShortestTimer { 1 };

const QString &noMatchIdMessage()
{
    static const QString message = QStringLiteral("This match has no match id, so it can't be analysed.");
    return message;
}

const QString &noMatchIdCode()
{
    static const QString code = QStringLiteral("no_match_id");
    return code;
}

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// These maps are plain vectors searched from the front, so position doubles as age: the first
// entry is the one dropped when the limit is passed.
template<typename T>
auto findKey(std::vector<std::pair<QString, T>> &map, const QString &key)
{
    return std::find_if(map.begin(), map.end(), [&key](const auto &entry) { return entry.first == key; });
}

// The pointer leads into the vector and is valid only until that map next gains or loses an entry.
template<typename T>
const T *valueOf(const std::vector<std::pair<QString, T>> &map, const QString &key)
{
    const auto it = std::find_if(map.begin(), map.end(), [&key](const auto &entry) { return entry.first == key; });
    return it == map.end() ? nullptr : &it->second;
}

// Moves the key to the end of the order, then drops the oldest entries
// above `limit`.
template<typename T>
void putLast(std::vector<std::pair<QString, T>> &map, const QString &key, T value, int limit)
{
    // Erasing first keeps each key unique and makes a re-recorded match count as the newest.
    if (const auto it = findKey(map, key); it != map.end())
        map.erase(it);
    map.emplace_back(key, std::move(value));
    // With a limit of 200 and 201 entries, end() - 200 is the second entry, so just the first is
    // erased.
    if (map.size() > size_t(limit))
        map.erase(map.begin(), map.end() - limit);
}

// Exactly these may succeed on a later attempt; a subclass of one of them
// is a different failure.
bool isRetryable(const Failure &failure)
{
    // typeid on a reference to a polymorphic object gives its dynamic type, which makes this an
    // exact match where a dynamic_cast would also accept subclasses.
    const std::type_info &kind = typeid(failure);
    return kind == typeid(PgaProcessingFailure) || kind == typeid(NetworkFailure) || kind == typeid(TimeoutFailure);
}

std::shared_ptr<const Failure> unknownFailure()
{
    return std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"), QStringLiteral("UNKNOWN"));
}

} // namespace

// Case is ignored, so "Won" gives true; any other non-empty text gives false, and an empty result
// leaves `won` absent rather than counting as a loss.
PGATrendStatus PGATrendStatus::of(const PGADetailsModel &document)
{
    PGATrendStatus status;
    status.pendingOrFailed = document.isPendingOrFailed();
    const QString result = document.hero_specific_info.result.toLower();
    if (!result.isEmpty())
        status.won = result == u"won";
    return status;
}

// The clock is kept as a reference and must outlive the provider; the lifecycle sits in a QPointer
// and may go away earlier.
PGADetailProvider::PGADetailProvider(Dependencies dependencies, QObject *parent)
    : AuthScopedProvider(parent)
    , m_factory(std::move(dependencies.repository))
    , m_clock(dependencies.clock ? *dependencies.clock : Clock::system())
    , m_lifecycle(dependencies.lifecycle)
{ }

PGADetailProvider::PGADetailProvider(QObject *parent) : PGADetailProvider(Dependencies {}, parent)
{ }

// Defined here because the header only forward-declares ClockTimer, and the unique_ptr needs the
// complete type to delete it.
PGADetailProvider::~PGADetailProvider() = default;

// steamId() and token() return the old values until the base call at the end, which the
// comparisons rely on. A new token for the same account keeps the documents, statuses and running
// fetches.
void PGADetailProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (token == this->token() && steamId == this->steamId())
        return;
    // Documents and statuses are keyed by match alone, and all ten players
    // of a match share its id: nothing held may reach another account.
    if (steamId != this->steamId())
        forgetAccount();
    m_repository = token.isEmpty() || !m_factory ? nullptr : m_factory(token, steamId);
    AuthScopedProvider::updateAuth(token, steamId);
}

// Raising both counters disowns the coroutines still waiting for an answer. They return without
// removing their ids from m_inFlight, so the set is emptied here, or the next account could never
// preload those matches.
void PGADetailProvider::forgetAccount()
{
    ++m_account;
    ++m_load;
    m_documents.clear();
    m_trendStatuses.clear();
    m_trendFailures.clear();
    m_inFlight.clear();
    m_trendIds.clear();
    if (m_retryTimer)
        m_retryTimer->stop();
    m_current.reset();
    m_currentMatchId.clear();
    m_failure.reset();
    m_state = PGADetailState::initial;
}

bool PGADetailProvider::isFetchableMatchId(const QString &matchId)
{
    // The one rule for what may go into a request path and a cache key.
    return LessonsRemoteDataSourceImpl::pathId(matchId, true).has_value();
}

// An unusable id is reported as an error state, even before sign-in. The other early exits leave
// state, failure and current document as they were and notify nobody.
QCoro::Task<> PGADetailProvider::loadPGADetails(QString matchId, QString steamId)
{
    if (!isFetchableMatchId(matchId)) {
        qCDebug(lcPgaProvider).noquote() << "[PGA] loadPGADetails skipped: no real match id (\"" + matchId + "\")";
        // Takes the current document away from a load still waiting, whose late answer would
        // otherwise replace this error.
        ++m_load;
        m_current.reset();
        m_currentMatchId.clear();
        m_failure = std::make_shared<ValidationFailure>(noMatchIdMessage(), noMatchIdCode());
        m_state = PGADetailState::error;
        notify();
        co_return;
    }
    if (steamId.isEmpty() || token().isEmpty()) {
        qCDebug(lcPgaProvider).noquote() << QStringLiteral(
            "[PGA] loadPGADetails skipped: credentials not yet loaded (steamId.isEmpty=%1, authToken.isEmpty=%2)")
                                                .arg(QLatin1String(boolText(steamId.isEmpty())),
                                                    QLatin1String(boolText(token().isEmpty())));
        co_return;
    }
    if (steamId != this->steamId()) {
        qCDebug(lcPgaProvider).noquote() << "[PGA] loadPGADetails skipped: not the signed-in account";
        co_return;
    }
    if (!m_repository || m_disposed)
        co_return;

    // The trimmed id is the cache key, and the lookups trim too, so " 123 " and "123" find the
    // same document.
    const QString match = matchId.trimmed();
    const quint64 account = m_account;
    const quint64 load = ++m_load;
    // The previous document and its match id stay readable while loading; only the answer replaces
    // or clears them.
    m_state = PGADetailState::loading;
    m_failure.reset();
    notify();

    // This copy keeps the repository alive during the wait, even if updateAuth swaps m_repository.
    const std::shared_ptr<PGADetailRepository> repository = m_repository;
    const QPointer<PGADetailProvider> self(this);
    PGADetailResult result;
    try {
        QCoro::Task<PGADetailResult> fetch = repository->fetchMatchAnalysis(match, steamId);
        result = co_await fetch;
    } catch (...) {
        result = PGADetailResult { nullptr, unknownFailure() };
    }
    // `self` has to be tested first, since no member may be read once the provider is destroyed.
    if (!self || m_disposed || m_account != account)
        co_return;
    // Without this an empty answer would end in the error state with no failure to show.
    if (!result.data && !result.failure)
        result.failure = unknownFailure();

    // Also records the trend status, which spares the chart a request for this match.
    if (result.data)
        addToCache(match, result.data);
    // A load started later owns the current document; this answer only
    // fills the held documents.
    if (load == m_load) {
        // Say load 1 asks for A and load 2 for B: if A answers last, m_load is 2, so A is cached
        // and B stays current.
        if (result.data) {
            m_current = result.data;
            m_currentMatchId = match;
            m_failure.reset();
            m_state = PGADetailState::loaded;
        } else {
            m_failure = result.failure;
            m_current.reset();
            m_currentMatchId.clear();
            m_state = PGADetailState::error;
        }
    } else if (!result.data) {
        // A superseded load that failed has changed nothing. One that brought data goes on to
        // notify, because the cache and the trend status did change.
        co_return;
    }
    notify();
}

std::shared_ptr<const PGADetailsModel> PGADetailProvider::getPGAForMatch(const QString &matchId) const
{
    const auto *document = valueOf(m_documents, matchId.trimmed());
    return document ? *document : nullptr;
}

// The document must not be null. Its status is taken first because the pointer is moved into the
// map below.
void PGADetailProvider::addToCache(const QString &matchId, std::shared_ptr<const PGADetailsModel> document)
{
    const PGATrendStatus status = PGATrendStatus::of(*document);
    // A match already held keeps its place in the order.
    if (const auto it = findKey(m_documents, matchId); it != m_documents.end()) {
        it->second = std::move(document);
    } else {
        // The 16th distinct match pushes out the one first loaded. Its trend status can outlive
        // it, as that map holds 200 entries.
        m_documents.emplace_back(matchId, std::move(document));
        if (m_documents.size() > size_t(kMaxDocuments))
            m_documents.erase(m_documents.begin(), m_documents.end() - kMaxDocuments);
    }
    recordTrendStatus(matchId, status);
}

// Once a status is recorded, a pending one included, isDue no longer asks for the match; a later
// loadPGADetails that brings data replaces it.
void PGADetailProvider::recordTrendStatus(const QString &matchId, PGATrendStatus status)
{
    putLast(m_trendStatuses, matchId, status, kMaxTrendEntries);
}

void PGADetailProvider::recordTrendFailure(const QString &matchId, bool retryable)
{
    const PGATrendFailure *old = valueOf(m_trendFailures, matchId);
    // `old` is read before putLast, which erases the entry it points to. The first failure counts
    // as attempt 1.
    const PGATrendFailure failure { m_clock.now(), (old ? old->attempts : 0) + 1, retryable };
    putLast(m_trendFailures, matchId, failure, kMaxTrendEntries);
}

std::optional<PGATrendStatus> PGADetailProvider::trendStatusFor(const QString &matchId) const
{
    const QString match = matchId.trimmed();
    if (const PGATrendStatus *status = valueOf(m_trendStatuses, match))
        return *status;
    if (const auto *document = valueOf(m_documents, match))
        return PGATrendStatus::of(**document);
    return std::nullopt;
}

// Attempts 1 to 5 give 120, 240, 480, 960 and 1920 s. The clamp maps 0 to the first delay and
// keeps the shift small for large counts.
std::chrono::milliseconds PGADetailProvider::retryDelay(int attempts)
{
    const int doublings = std::clamp(attempts - 1, 0, 4);
    return std::min<std::chrono::milliseconds>(kFirstRetryDelay * (1 << doublings), kLongestRetryDelay);
}

bool PGADetailProvider::isDue(const QString &matchId, const QDateTime &now)
{
    // An id that cannot name a match is never asked for, so it never
    // fails and never comes back on the retry schedule.
    if (!isFetchableMatchId(matchId) || valueOf(m_trendStatuses, matchId) || m_inFlight.contains(matchId))
        return false;
    // A held document answers without a request. No notification is needed, since trendStatusFor
    // already derived the same value from it.
    if (const auto *document = valueOf(m_documents, matchId)) {
        recordTrendStatus(matchId, PGATrendStatus::of(**document));
        return false;
    }
    const PGATrendFailure *failure = valueOf(m_trendFailures, matchId);
    if (!failure)
        return true;
    // A match that failed twice, last at 12:00, is due from 12:04. A failure that is not retryable
    // keeps its match out for as long as the record is held.
    return failure->retryable && failure->at.addMSecs(retryDelay(failure->attempts).count()) <= now;
}

QCoro::Task<> PGADetailProvider::preloadTrendStatuses(QStringList matchIds)
{
    if (steamId().isEmpty() || !m_repository || m_disposed)
        co_return;
    // The retry timer passes m_trendIds itself, so matchIds has to be taken by value: clearing the
    // member would otherwise empty the argument.
    m_trendIds.clear();
    for (const QString &id : std::as_const(matchIds))
        m_trendIds.append(id.trimmed());
    const QDateTime now = m_clock.now();

    QStringList due;
    for (const QString &id : std::as_const(m_trendIds)) {
        if (!due.contains(id) && isDue(id, now))
            due.append(id);
    }
    // An earlier failure may still be sitting out its delay, so the timer is set even with nothing
    // to fetch now.
    if (due.isEmpty()) {
        scheduleTrendRetry();
        co_return;
    }
    // All due ids are marked before the first wait, so a second preload started meanwhile doesn't
    // request them again.
    for (const QString &id : std::as_const(due))
        m_inFlight.insert(id);

    const quint64 account = m_account;
    const QPointer<PGADetailProvider> self(this);
    bool changedAny = false;
    for (const QString &id : std::as_const(due)) {
        // A token refresh may have replaced the repository meanwhile.
        const std::shared_ptr<PGADetailRepository> repository = m_repository;
        // The token was cleared while the account stayed the same. The remaining ids are unmarked
        // so that a later preload can take them.
        if (!repository) {
            m_inFlight.remove(id);
            continue;
        }
        PGADetailResult result;
        bool threw = false;
        try {
            QCoro::Task<PGADetailResult> fetch = repository->fetchMatchAnalysis(id, steamId());
            result = co_await fetch;
        } catch (...) {
            threw = true;
        }
        // After a sign-out, a new account or a dispose the remaining ids
        // are no one's to fetch.
        if (!self || m_disposed || m_account != account)
            co_return;
        // Done only after the account check, as the same id may by now be in flight for a new
        // account.
        m_inFlight.remove(id);
        if (!threw && result.data) {
            recordTrendStatus(id, PGATrendStatus::of(*result.data));
            if (const auto it = findKey(m_trendFailures, id); it != m_trendFailures.end())
                m_trendFailures.erase(it);
            changedAny = true;
        } else {
            // An exception counts as retryable; an answer with neither data nor failure does not.
            recordTrendFailure(id, threw || (result.failure && isRetryable(*result.failure)));
        }
    }
    scheduleTrendRetry();
    // One notification covers the whole batch. Failures alone send none, because they don't alter
    // what trendStatusFor returns.
    if (changedAny)
        notify();
}

// Fetches already running go on and still record their results, but with no ids left they schedule
// no retry.
void PGADetailProvider::releaseTrendIds()
{
    m_trendIds.clear();
    if (m_retryTimer)
        m_retryTimer->stop();
}

// Rebuilds the schedule from the failure records on each call. With retries due at 12:02 and 12:04
// the timer is set for 12:02, and the run it starts schedules the next one.
void PGADetailProvider::scheduleTrendRetry()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    if (m_disposed)
        return;
    std::optional<QDateTime> earliest;
    for (const QString &id : std::as_const(m_trendIds)) {
        const PGATrendFailure *failure = valueOf(m_trendFailures, id);
        // Ids in flight are left out because the preload fetching them schedules again when it
        // ends.
        if (!failure || !failure->retryable || m_inFlight.contains(id))
            continue;
        const QDateTime at = failure->at.addMSecs(retryDelay(failure->attempts).count());
        if (!earliest || at < *earliest)
            earliest = at;
    }
    if (!earliest)
        return;
    // Has to come before the visibility check, or a window hidden now would have no signal to
    // restart the schedule.
    observeLifecycle();
    // Nothing runs behind a hidden window; becoming visible schedules again.
    if (!windowVisible())
        return;
    // Created once and reused, so the timeout is connected a single time.
    if (!m_retryTimer) {
        m_retryTimer = m_clock.createTimer();
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] {
            if (!m_disposed)
                runDetached(preloadTrendStatuses(m_trendIds), QStringLiteral("PGA trend retry"));
        });
    }
    const std::chrono::milliseconds wait { m_clock.now().msecsTo(*earliest) };
    m_retryTimer->start(std::max<std::chrono::milliseconds>(wait, kShortestTimer));
}

void PGADetailProvider::observeLifecycle()
{
    if (m_observingLifecycle || !m_lifecycle)
        return;
    m_observingLifecycle = true;
    connect(m_lifecycle.data(), &AppLifecycle::stateChanged, this, &PGADetailProvider::didChangeAppLifecycleState);
}

// Without a service or a known state the window counts as visible, so retries are not held back.
// An inactive window counts as visible too.
bool PGADetailProvider::windowVisible() const
{
    if (!m_lifecycle)
        return true;
    const LifecycleState state = m_lifecycle->state();
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

void PGADetailProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (m_disposed)
        return;
    switch (state) {
    case AppLifecycleState::resumed:
    case AppLifecycleState::inactive:
        // Moving between resumed and inactive leaves a running timer alone.
        if (!m_retryTimer || !m_retryTimer->isActive())
            scheduleTrendRetry();
        break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        // Only the timer stops; a fetch under way finishes, and its own scheduling then sees the
        // hidden window.
        if (m_retryTimer)
            m_retryTimer->stop();
        break;
    }
}

// The flag is set first, because suspended coroutines and the timer callback test it before
// acting. Nothing sets it back.
void PGADetailProvider::dispose()
{
    m_disposed = true;
    if (m_retryTimer)
        m_retryTimer->stop();
    if (m_observingLifecycle && m_lifecycle)
        disconnect(
            m_lifecycle.data(), &AppLifecycle::stateChanged, this, &PGADetailProvider::didChangeAppLifecycleState);
    m_observingLifecycle = false;
    disconnect(this, &PGADetailProvider::changed, nullptr, nullptr);
}

QString PGADetailProvider::stateText(PGADetailState state)
{
    switch (state) {
    case PGADetailState::initial:
        return QStringLiteral("PGADetailState.initial");
    case PGADetailState::loading:
        return QStringLiteral("PGADetailState.loading");
    case PGADetailState::loaded:
        return QStringLiteral("PGADetailState.loaded");
    case PGADetailState::error:
        return QStringLiteral("PGADetailState.error");
    }
    return QStringLiteral("PGADetailState.initial");
}

void PGADetailProvider::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

} // namespace quorvalis
