/*
 * Holds the latest lesson answer per match and keeps asking while a lesson is being generated.
 * Loads, refreshes and accepted requests put their answers through store, which arms a single-shot
 * timer for a generating match and stops it for any other answer. The timer leads through pollDue
 * back to refreshAvailability, until the answer changes or the poll limit is reached. Matches
 * waiting while the application is in the background are parked and asked again on resume. A new
 * token or player drops the held answers and timers, and answers that arrive for another player
 * are not stored.
 */
#include "presentation/providers/lessons_provider.h"

#include "core/network/backend_http_client.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "data/datasources/remote/lessons_remote_datasource.h"

#include <QPointer>

#include <utility>

namespace quorvalis {

namespace {

// The default when no factory is injected: each call builds a new client around the given token.
LessonsProvider::DataSourceFactory backendSource()
{
    return [](const QString &token) {
        return std::make_shared<LessonsRemoteDataSourceImpl>(
            std::shared_ptr<BackendHttpClient>(BackendHttpClient::lessonsApi(token)));
    };
}

} // namespace

LessonsProvider::LessonsProvider(QObject *parent) : LessonsProvider(Dependencies {}, parent)
{ }

LessonsProvider::LessonsProvider(DataSourceFactory factory, QObject *parent)
    : LessonsProvider(Dependencies { .dataSource = std::move(factory) }, parent)
{ }

LessonsProvider::LessonsProvider(Dependencies dependencies, QObject *parent)
    : AuthScopedProvider(parent)
    , m_factory(dependencies.dataSource ? std::move(dependencies.dataSource) : backendSource())
    , m_clock(dependencies.clock ? *dependencies.clock : Clock::system())
    , m_lifecycle(dependencies.lifecycle)
{
    // The current state is read once because the signal reports only later changes. Without a
    // lifecycle object the state stays empty, which appIsForeground counts as foreground.
    if (m_lifecycle) {
        m_lifecycleState = m_lifecycle->state();
        connect(m_lifecycle, &AppLifecycle::stateChanged, this, &LessonsProvider::didChangeAppLifecycleState);
    }
}

LessonsProvider::~LessonsProvider() = default;

void LessonsProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (token == this->token() && steamId == this->steamId())
        return;
    // Tells a load begun under the earlier session that the in-flight set is no longer the one it
    // entered itself into.
    ++m_authGeneration;
    m_availabilities.clear();
    m_inFlight.clear();
    cancelAllPolls();
    // Without a session there is nothing to ask with.
    m_dataSource = token.isEmpty() || !m_factory ? nullptr : m_factory(token);
    // The base takes the new pair last, when the old answers, timers and source are already gone.
    AuthScopedProvider::updateAuth(token, steamId);
}

// Cheap to call repeatedly: a held answer or a running load ends it early. Only an unreachable
// answer is tried again, until the match has kMaxUnreachable of them in a row.
void LessonsProvider::ensureLoaded(const QString &matchId)
{
    const QString match = matchId.trimmed();
    if (m_disposed || !canAsk(match) || m_inFlight.contains(match))
        return;
    if (const auto it = m_availabilities.constFind(match); it != m_availabilities.constEnd()) {
        if (it->availability != LessonAvailability::unreachable || m_unreachableCounts.value(match) >= kMaxUnreachable)
            return;
    }
    m_inFlight.insert(match);
    runDetached(load(match), QStringLiteral("LessonsProvider.ensureLoaded"));
}

QCoro::Task<> LessonsProvider::load(QString matchId)
{
    const QString steamId = this->steamId();
    const quint64 generation = m_authGeneration;
    const std::shared_ptr<LessonsRemoteDataSource> source = m_dataSource;
    const QPointer<LessonsProvider> self(this);
    const LessonFetchResult result = co_await source->getLaneLessons(matchId, steamId);
    if (!self)
        co_return;
    // After a sign-in the set may hold a newer load of the same match. If a load of match 7 began
    // in generation 1 and generation 2 started its own, the old one must not remove that entry.
    if (self->m_authGeneration == generation)
        self->m_inFlight.remove(matchId);
    // Compares the player, not the generation, so an answer is still kept when only the token was
    // renewed.
    if (!self->m_disposed && self->steamId() == steamId)
        self->store(matchId, result);
}

// Asks regardless of held answers, loads in flight and the unreachable count. The caller gets the
// result even if it was not stored because the player changed meanwhile; nullopt means no question
// was sent.
QCoro::Task<std::optional<LessonFetchResult>> LessonsProvider::refreshAvailability(QString matchId)
{
    const QString match = matchId.trimmed();
    if (!canAsk(match))
        co_return std::nullopt;
    const QString steamId = this->steamId();
    // The source and this provider may both go while the answer is awaited.
    const std::shared_ptr<LessonsRemoteDataSource> source = m_dataSource;
    const QPointer<LessonsProvider> self(this);
    LessonFetchResult result = co_await source->getLaneLessons(match, steamId);
    if (self && !self->m_disposed && self->steamId() == steamId)
        self->store(match, result);
    co_return result;
}

std::optional<LessonFetchResult> LessonsProvider::availabilityFor(const QString &matchId) const
{
    const auto it = m_availabilities.constFind(matchId.trimmed());
    if (it == m_availabilities.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<LessonRequestResult> LessonsProvider::requestLesson(QString matchId)
{
    const QString match = matchId.trimmed();
    if (!canAsk(match))
        co_return LessonRequestResult { .message = QStringLiteral("Not signed in.") };
    const QString steamId = this->steamId();
    const std::shared_ptr<LessonsRemoteDataSource> source = m_dataSource;
    const QPointer<LessonsProvider> self(this);
    const LessonRequestResult answer = co_await source->requestLaneLesson(match, steamId);
    // The caller still learns the outcome, but it must not enter the answers of another player or
    // a disposed provider.
    if (!self || self->m_disposed || self->steamId() != steamId)
        co_return answer;
    // Storing the generating state here starts the polling at once, without a fetch in between.
    if (answer.accepted && answer.availability == LessonAvailability::generating) {
        self->store(match,
            LessonFetchResult { .availability = LessonAvailability::generating,
                .used = answer.used,
                .limit = answer.limit,
                .message = answer.message });
    } else if (answer.accepted && answer.availability == LessonAvailability::ready) {
        // The answer to a request is not stored as a ready lesson; a refresh fetches the full
        // result instead.
        runDetached(self->refreshAvailability(match), QStringLiteral("LessonsProvider.requestLesson refresh"));
    } else if (answer.availability == LessonAvailability::expired) {
        self->store(
            match, LessonFetchResult { .availability = LessonAvailability::expired, .message = answer.message });
    } else {
        // Nothing is stored for a refusal or another outcome, but listeners are still told that
        // the request has ended.
        Q_EMIT self->changed();
    }
    co_return answer;
}

// Gives nullopt when no count is kept, as for a match parked before its first timer. A count of 0
// means the first poll is still waiting.
std::optional<int> LessonsProvider::pollCount(const QString &matchId) const
{
    const auto it = m_pollCounts.constFind(matchId.trimmed());
    if (it == m_pollCounts.constEnd())
        return std::nullopt;
    return *it;
}

// Expects an id that is already trimmed, since one of blanks alone would pass as not empty.
bool LessonsProvider::canAsk(const QString &matchId) const
{
    return !matchId.isEmpty() && !steamId().isEmpty() && m_dataSource;
}

bool LessonsProvider::appIsForeground() const
{
    return !m_lifecycleState || *m_lifecycleState == AppLifecycleState::resumed;
}

void LessonsProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (m_disposed)
        return;
    m_lifecycleState = state;
    if (state == AppLifecycleState::resumed) {
        // Emptied before the loop, because a refresh may park or unpark matches through store
        // while the old set is still being walked.
        const QSet<QString> parked = std::exchange(m_parked, {});
        for (const QString &match : parked)
            runDetached(refreshAvailability(match), QStringLiteral("LessonsProvider resume refresh"));
        return;
    }
    // Out of sight nothing is polled; each waiting match picks up where it
    // stopped once the application is back in front.
    for (auto &[match, timer] : m_pollTimers) {
        timer->stop();
        m_parked.insert(match);
    }
    // The counts are kept. A match parked after 4 polls is refreshed on resume without counting
    // that, and if it is still generating its next timer starts from 4.
    m_pollTimers.clear();
}

void LessonsProvider::dispose()
{
    m_disposed = true;
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    cancelAllPolls();
    // Whatever still emits changed after this reaches no listener.
    disconnect(this, &LessonsProvider::changed, nullptr, nullptr);
}

void LessonsProvider::store(const QString &matchId, const LessonFetchResult &result)
{
    if (result.availability == LessonAvailability::unreachable)
        m_unreachableCounts[matchId] += 1;
    else
        m_unreachableCounts.remove(matchId);
    // Must come before startPolling, which may call exhaust, and that rewrites the answer held
    // here.
    m_availabilities.insert(matchId, result);
    if (result.availability == LessonAvailability::generating)
        startPolling(matchId);
    else
        stopPolling(matchId);
    Q_EMIT changed();
}

// One timer per match, armed only after an answer, so the polls of one match don't pile up behind
// a slow reply. In the background the match is parked instead.
void LessonsProvider::startPolling(const QString &matchId)
{
    if (m_pollTimers.contains(matchId))
        return;
    if (!appIsForeground()) {
        m_parked.insert(matchId);
        return;
    }
    const int count = m_pollCounts.value(matchId, 0);
    m_pollCounts.insert(matchId, count);
    // Counts 0 to kMaxPolls - 1 each get a timer. If the answer after the last of those polls is
    // still generating, the match is given up.
    if (count >= kMaxPolls) {
        exhaust(matchId);
        return;
    }
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    timer->setSingleShot(true);
    connect(timer.get(), &ClockTimer::timeout, this, [this, matchId] { pollDue(matchId); });
    // The first kFastPolls waits, from count 0 on, are the fast ones.
    timer->start(count < kFastPolls ? kFastPollDelay : kSlowPollDelay);
    m_pollTimers.emplace(matchId, std::move(timer));
}

// The matchId reference points into the lambda connected to the timer, so deleting the timer here
// would leave it dangling for the lines that follow.
void LessonsProvider::pollDue(const QString &matchId)
{
    const auto it = m_pollTimers.find(matchId);
    if (it == m_pollTimers.end())
        return;
    // Its own timeout is running: the timer goes once that has returned.
    it->second.release()->deleteLater();
    // The entry has to go before the refresh, because startPolling does nothing while the match
    // still has one.
    m_pollTimers.erase(it);
    if (m_disposed)
        return;
    // Counted before asking, so that startPolling sees the new number when the answer is stored.
    m_pollCounts[matchId] += 1;
    if (appIsForeground())
        runDetached(refreshAvailability(matchId), QStringLiteral("LessonsProvider poll"));
    else
        m_parked.insert(matchId);
}

// The timer can be destroyed directly, since pollDue takes a timer out of the map before anything
// else runs in its timeout.
void LessonsProvider::stopPolling(const QString &matchId)
{
    if (const auto it = m_pollTimers.find(matchId); it != m_pollTimers.end()) {
        it->second->stop();
        m_pollTimers.erase(it);
    }
    m_pollCounts.remove(matchId);
    m_parked.remove(matchId);
}

void LessonsProvider::cancelAllPolls()
{
    for (auto &[match, timer] : m_pollTimers)
        timer->stop();
    m_pollTimers.clear();
    m_pollCounts.clear();
    m_parked.clear();
}

// Turns a match that used up its polls into one that can be requested again. Fields not reset
// here, such as used and limit, keep their last values, and with the count gone a new request
// starts again at poll 0.
void LessonsProvider::exhaust(const QString &matchId)
{
    m_pollCounts.remove(matchId);
    LessonFetchResult given = m_availabilities.value(matchId);
    given.availability = LessonAvailability::requestable;
    given.retryOfFailed = true;
    given.message
        = QStringLiteral("This is taking longer than expected \u2014 the attempt may have failed. You can try again.");
    given.stageLabel.reset();
    given.stageIndex.reset();
    given.stageTotal.reset();
    given.lesson.reset();
    m_availabilities.insert(matchId, given);
    Q_EMIT changed();
}

} // namespace quorvalis
