/*
 * Checks whether the signed-in account's data is publicly readable, keeps the last verdict on show
 * and limits manual refreshes with a stored cooldown. updateAuth supplies the account and
 * repository, then starts checkOnLaunch, which shows a stored unlock before asking the server.
 * Requests go through runCheck, which lets one run at a time and shares its outcome, while check
 * does the request, updates the store and publishes the state. Signing out or changing account
 * raises m_generation, and coroutines resuming after a wait compare it before writing anything.
 */
#include "presentation/providers/profile_provider.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/performance_provider.h"

#include <QLoggingCategory>
#include <QPromise>
#include <qcorofuture.h>

#include <algorithm>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcProfileProvider, "quorvalis.profileprovider")

namespace {

const QString kTag = QStringLiteral("[ProfileProvider] ");

// Only status and result type are stored, so the model's other fields keep their defaults;
// fromCache marks the answer as not fresh.
PlayerPublicAccountCheckResult cachedVerdict(const PublicCheckUnlock &stored)
{
    PlayerPublicAccountCheckResult result;
    PlayerPublicAccountCheckModel model;
    model.status = stored.status;
    model.resultType = stored.resultType;
    result.data = model;
    result.fromCache = true;
    return result;
}

// Records are built in plain functions: GCC 12 miscounts the copies of an
// aggregate initialised inside a coroutine (a QString member freed twice).
PublicCheckUnlock unlockOf(const PlayerPublicAccountCheckModel &model, const QDateTime &checkedAt)
{
    PublicCheckUnlock unlock;
    unlock.status = model.status;
    unlock.resultType = model.resultType;
    unlock.checkedAt = checkedAt;
    return unlock;
}

PlayerPublicAccountCheckResult unknownFailure()
{
    PlayerPublicAccountCheckResult result;
    result.failure = std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
    return result;
}

} // namespace

ProfileProvider::ProfileProvider(PerformanceProvider *performance, QObject *parent)
    : ProfileProvider(performance, Dependencies {}, parent)
{ }

ProfileProvider::ProfileProvider(PerformanceProvider *performance, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_performance(performance)
{
    setDependencies(std::move(dependencies));
    // name() and profileImage() read from the performance provider, so its changes are passed on
    // as this provider's own.
    if (performance)
        connect(performance, &PerformanceProvider::changed, this, &ProfileProvider::changed);
}

ProfileProvider::~ProfileProvider() = default;

// Afterwards clock and delay are both set, and the rest of the class uses them without a check. A
// repository already made stays until updateAuth makes another.
void ProfileProvider::setDependencies(Dependencies dependencies)
{
    m_deps = std::move(dependencies);
    if (!m_deps.clock)
        m_deps.clock = &Clock::system();
    if (!m_deps.delay) {
        // The lambda captures the clock pointer rather than `this`, because refreshProfile may
        // still be sleeping on it when the provider is gone.
        Clock *clock = m_deps.clock;
        m_deps.delay = [clock](std::chrono::milliseconds wait) { return clock->sleep(wait); };
    }
}

// The default store is created on first use and shared by all providers. Callers get a shared_ptr,
// so they can hold the store across a write.
std::shared_ptr<const PublicCheckUnlockStore> ProfileProvider::store() const
{
    static const auto box = std::make_shared<const BoxPublicCheckUnlockStore>();
    return m_deps.unlockStore ? m_deps.unlockStore : box;
}

QDateTime ProfileProvider::nowUtc() const
{
    return m_deps.clock->now().toUTC();
}

std::optional<int> ProfileProvider::status() const
{
    if (!m_checkResult || !m_checkResult->data)
        return std::nullopt;
    return m_checkResult->data->status;
}

// Decides between a quiet check and a visible one: while this is true, check() leaves the view
// alone until it has a definite answer.
bool ProfileProvider::isShowingUnlock() const
{
    const std::optional<int> s = status();
    return m_hasChecked && !m_failure && s && public_check_status::isUnlocked(*s);
}

std::optional<QString> ProfileProvider::name() const
{
    if (!m_performance || !m_performance->playerStats())
        return std::nullopt;
    return m_performance->playerStats()->playerName;
}

std::optional<QString> ProfileProvider::profileImage() const
{
    if (!m_performance || !m_performance->playerStats())
        return std::nullopt;
    return m_performance->playerStats()->playerPhoto;
}

// Emits nothing; callers decide whether anyone must be told. Raising the generation makes
// suspended checks and refreshes stop at their next comparison.
void ProfileProvider::clearState()
{
    ++m_generation;
    // Lets the next account start its own check at once instead of joining the old one.
    m_inFlight.reset();
    m_failure.reset();
    m_checkResult.reset();
    m_repository.reset();
    m_refreshAvailableAt.reset();
    m_token.clear();
    m_steamId.clear();
    m_isSignedIn = false;
    m_isChecking = false;
    m_hasChecked = false;
    m_isRefreshing = false;
    m_isWaitingForServer = false;
    m_refreshInconclusive = false;
    m_refreshAvailableAtLoaded = false;
}

void ProfileProvider::reset()
{
    clearState();
    Q_EMIT changed();
}

// authUpdated is emitted on every path, even when nothing changed. A new token for the same
// account keeps the verdict and gets a new repository; a new Steam id clears everything first.
void ProfileProvider::updateAuth(const QString &token, bool isSignedIn, const QString &steamId)
{
    if (isSignedIn) {
        if (steamId == m_steamId && token == m_token && m_isSignedIn) {
            Q_EMIT authUpdated();
            return;
        }
        if (steamId != m_steamId) {
            // Read before clearState wipes it, so that changed is sent only if there was something
            // on show.
            const bool hadState = m_hasChecked || m_isChecking || m_failure || m_checkResult;
            clearState();
            if (hadState)
                Q_EMIT changed();
        }
        m_steamId = steamId;
        m_token = token;
        m_isSignedIn = true;
        m_repository = m_deps.repository ? m_deps.repository(token) : nullptr;
        Q_EMIT authUpdated();
        if (!m_steamId.isEmpty() && !m_token.isEmpty())
            runDetached(checkOnLaunch(), QStringLiteral("ProfileProvider.checkOnLaunch"));
        return;
    }
    // A repeated sign-out finds nothing left to clear and sends no second changed.
    const bool anything = !m_steamId.isEmpty() || !m_token.isEmpty() || m_isSignedIn || m_isChecking || m_hasChecked
        || m_failure || m_checkResult || m_repository;
    if (anything) {
        clearState();
        Q_EMIT changed();
    }
    Q_EMIT authUpdated();
}

// The store holds unlocks only, so a stored record can be shown at once, while an account without
// one waits for the server's answer.
QCoro::Task<> ProfileProvider::checkOnLaunch()
{
    if (!m_repository || m_steamId.isEmpty())
        co_return;
    const QString steamId = m_steamId;
    if (!isShowingUnlock()) {
        if (const std::optional<PublicCheckUnlock> stored = store()->read(steamId)) {
            m_checkResult = cachedVerdict(*stored);
            m_failure.reset();
            m_isChecking = false;
            m_hasChecked = true;
            Q_EMIT changed();
        }
    }
    if (isShowingUnlock()) {
        // In the background, keeping the verdict on show.
        const std::optional<PublicCheckUnlock> stored = store()->read(steamId);
        // Covers an unlock just restored and one already on show. A missing record, or one at
        // least kUnlockTrust old, starts a new check; a younger one saves the request.
        if (!stored || stored->checkedAt.secsTo(nowUtc()) >= std::chrono::seconds(kUnlockTrust).count())
            runDetached(runCheck(), QStringLiteral("ProfileProvider background public check"));
        co_return;
    }
    co_await runCheck();
}

// Asks the server whatever the age of the stored record. The answer arrives through the state and
// changed(), not through the return value.
QCoro::Task<> ProfileProvider::isProfilePublic()
{
    if (!m_repository || m_steamId.isEmpty())
        co_return;
    co_await runCheck();
}

QCoro::Task<ProfileProvider::Wait> ProfileProvider::runCheck(bool keepState, CheckKind kind)
{
    if (m_inFlight) {
        // The running check, whatever this caller asked for.
        const QFuture<Wait> running = *m_inFlight;
        co_await running;
        // A future that ended without a result counts as no wait, since result() may not be called
        // on it.
        co_return running.resultCount() > 0 ? running.result() : Wait();
    }
    auto promise = std::make_shared<QPromise<Wait>>();
    promise->start();
    m_inFlight = promise->future();
    // Tells this check from a later one. If check 4 is dropped by a sign-out and check 5 starts, 4
    // finds the id at 5 when it ends and leaves the newer marker in place.
    const quint64 id = ++m_inFlightId;
    Q_EMIT changed();
    QPointer<ProfileProvider> self(this);
    Wait wait;
    try {
        wait = co_await check(keepState, kind);
    } catch (const std::exception &error) {
        qCWarning(lcProfileProvider).noquote()
            << kTag + QStringLiteral("check failed: ") + QString::fromUtf8(error.what());
    }
    // Reached after a std::exception as well, with an empty wait; callers who joined would
    // otherwise never resume. The promise is local, so this works even if the provider is gone.
    promise->addResult(wait);
    promise->finish();
    // Cleared only when it is still this check (a sign-out drops it first).
    if (self && self->m_inFlight && self->m_inFlightId == id) {
        self->m_inFlight.reset();
        Q_EMIT self->changed();
    }
    co_return wait;
}

// Returns a wait only when a refresh is still running on the server, and nullopt in all other
// cases; the verdict itself goes into the members.
QCoro::Task<ProfileProvider::Wait> ProfileProvider::check(bool keepState, CheckKind kind)
{
    const bool refresh = kind == CheckKind::refresh;
    const std::shared_ptr<PublicAccountCheckRepository> repository = m_repository;
    if (!repository || m_steamId.isEmpty())
        co_return std::nullopt;
    const QString steamId = m_steamId;
    const quint64 generation = m_generation;
    QPointer<ProfileProvider> self(this);
    // Needed after each wait: the provider may be destroyed, or another account signed in, while
    // the coroutine is suspended.
    const auto stale = [&self, &steamId, generation] {
        return !self || self->m_generation != generation || self->m_steamId != steamId;
    };

    // Fixed before the request, so the answer is handled by the view that was on show when it was
    // sent.
    const bool keep = keepState || isShowingUnlock();
    if (!keep) {
        m_isChecking = true;
        m_failure.reset();
        m_hasChecked = false;
        m_checkResult.reset();
        Q_EMIT changed();
    }

    PlayerPublicAccountCheckResult result;
    std::optional<QString> thrown;
    try {
        result = co_await repository->isProfilePublic(steamId, refresh);
    } catch (const std::exception &error) {
        thrown = QString::fromUtf8(error.what());
    }
    // An exception becomes an ordinary failure, so both take the same path below.
    if (thrown) {
        qCWarning(lcProfileProvider).noquote() << kTag + QStringLiteral("isProfilePublic failed: ") + *thrown;
        result = unknownFailure();
    }
    if (stale())
        co_return std::nullopt;

    const bool verdict = result.data && !result.failure;
    // The server is still working, so no state changes and the caller gets the time to wait. An
    // absent value becomes kServerWaitDefault, and the result is held between the two limits.
    if (refresh && verdict && result.data->refreshInProgress) {
        const std::chrono::seconds wait
            = std::clamp(result.data->refreshAfterSeconds ? std::chrono::seconds(*result.data->refreshAfterSeconds)
                                                          : kServerWaitDefault,
                kServerWaitMin, kServerWaitMax);
        co_return std::chrono::milliseconds(wait);
    }
    // The server can lengthen the cooldown but not shorten it. At 12:00 with an end of 12:10 held,
    // 300 s gives 12:05 and is ignored, while 900 s gives 12:15 and replaces it.
    if (refresh && result.data && result.data->refreshAfterSeconds) {
        const QDateTime candidate = nowUtc().addSecs(*result.data->refreshAfterSeconds);
        const std::optional<QDateTime> current = refreshAvailableAt();
        if (!current || *current < candidate) {
            co_await setRefreshAvailableAt(candidate);
            if (stale())
                co_return std::nullopt;
        }
    }

    // Only an answer that is neither a failure nor marked retryable may replace a kept view or
    // touch the store.
    const bool definitive = verdict && !result.data->retryable;
    if (keep && !definitive) {
        // Only a refresh or its follow-up raises the flag; a plain background check that brings no
        // verdict leaves it alone.
        if (kind != CheckKind::plain)
            m_refreshInconclusive = true;
        const QString reason = result.failure ? result.failure->message() : QStringLiteral("retryable answer");
        qCInfo(lcProfileProvider).noquote() << kTag + QStringLiteral("background public check gave no verdict (")
                + reason + QStringLiteral("); keeping the current view");
        co_return std::nullopt;
    }

    // Held here: the provider may go while the write runs.
    const std::shared_ptr<const PublicCheckUnlockStore> unlockStore = store();
    // Written under the Steam id the check began with, so the record lands with the right account
    // even after a sign-out.
    if (definitive && public_check_status::isUnlocked(result.data->status)) {
        const PublicCheckUnlock unlock = unlockOf(*result.data, nowUtc());
        co_await unlockStore->write(steamId, unlock);
    } else if (definitive) {
        // A definite answer without an unlock removes the record, or the next launch would show an
        // unlock that no longer holds.
        co_await unlockStore->remove(steamId);
    }
    if (stale())
        co_return std::nullopt;

    // The failure and the result are not both kept: a failed check leaves no result, and a
    // successful one sets m_failure to null.
    if (result.failure)
        m_checkResult.reset();
    else
        m_checkResult = result;
    m_failure = result.failure;
    m_isChecking = false;
    m_hasChecked = true;
    Q_EMIT changed();
    co_return std::nullopt;
}

// Read from the store once per account. The flag tells "nothing stored" from "not read yet", so an
// empty answer isn't looked up again.
std::optional<QDateTime> ProfileProvider::refreshAvailableAt()
{
    if (!m_refreshAvailableAtLoaded && !m_steamId.isEmpty()) {
        m_refreshAvailableAt = store()->readRefreshAvailableAt(m_steamId);
        m_refreshAvailableAtLoaded = true;
    }
    return m_refreshAvailableAt;
}

// An end time in the past gives 0 rather than a negative duration, which canRefresh compares
// against.
std::chrono::milliseconds ProfileProvider::refreshCooldownRemaining()
{
    const std::optional<QDateTime> at = refreshAvailableAt();
    if (!at)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<qint64>(0, nowUtc().msecsTo(*at)));
}

// A running check of any kind blocks the refresh, because runCheck would join it and no refresh
// would be requested.
bool ProfileProvider::canRefresh()
{
    return m_repository && !m_steamId.isEmpty() && !m_inFlight && !m_isRefreshing && !m_isWaitingForServer
        && !m_isChecking && refreshCooldownRemaining() == std::chrono::milliseconds(0);
}

QCoro::Task<> ProfileProvider::setRefreshAvailableAt(QDateTime time)
{
    // Memory is updated before the write starts, so canRefresh sees the new cooldown while the
    // store is still busy.
    m_refreshAvailableAt = time.toUTC();
    m_refreshAvailableAtLoaded = true;
    const std::shared_ptr<const PublicCheckUnlockStore> unlockStore = store();
    // Copied because m_steamId may change while the write is suspended.
    const QString steamId = m_steamId;
    co_await unlockStore->writeRefreshAvailableAt(steamId, time);
}

// Sends a refresh and, if the server asks for time, waits once and then sends one follow-up. The
// current view stays throughout.
QCoro::Task<> ProfileProvider::refreshProfile()
{
    if (!canRefresh())
        co_return;
    const QString steamId = m_steamId;
    const quint64 generation = m_generation;
    QPointer<ProfileProvider> self(this);
    const auto stale = [&self, &steamId, generation] {
        return !self || self->m_generation != generation || self->m_steamId != steamId;
    };

    // The cooldown starts before the request, so a second call during the write is refused, and a
    // refresh that fails still uses it up.
    const QDateTime cooldownEnd = nowUtc().addSecs(kRefreshCooldown.count());
    co_await setRefreshAvailableAt(cooldownEnd);
    if (stale())
        co_return;
    m_isRefreshing = true;
    m_refreshInconclusive = false;
    Q_EMIT changed();

    const Wait wait = co_await runCheck(true, CheckKind::refresh);
    if (stale())
        co_return;
    // No wait means the refresh is over, with or without a verdict.
    if (!wait) {
        m_isRefreshing = false;
        m_isWaitingForServer = false;
        Q_EMIT changed();
        co_return;
    }

    m_isWaitingForServer = true;
    m_isRefreshing = false;
    Q_EMIT changed();
    // A copy, since m_deps may be replaced or the provider destroyed during the sleep.
    const Delay delay = m_deps.delay;
    co_await delay(*wait);
    if (stale())
        co_return;
    m_isWaitingForServer = false;
    m_isRefreshing = true;
    // The follow-up doesn't ask for a new refresh, so it reads what the first one produced and
    // can't return another wait to act on.
    co_await runCheck(true, CheckKind::followUp);
    if (stale())
        co_return;
    m_isRefreshing = false;
    m_isWaitingForServer = false;
    Q_EMIT changed();
}

// Sets the state directly, without a request and without touching the store. A failure already
// present is kept when hasError is true, and a missing status drops the result.
void ProfileProvider::setCheckResult(bool hasChecked, bool hasError, std::optional<int> status)
{
    if (hasChecked == m_hasChecked && hasError == this->hasError() && status == this->status())
        return;
    m_hasChecked = hasChecked;
    if (!hasError)
        m_failure.reset();
    else if (!m_failure)
        m_failure = std::make_shared<UnknownFailure>(QStringLiteral("An unknown error occurred"));
    if (status) {
        PlayerPublicAccountCheckModel model;
        model.status = *status;
        m_checkResult = PlayerPublicAccountCheckResult { model, nullptr, false };
    } else {
        m_checkResult.reset();
    }
    Q_EMIT changed();
}

void ProfileProvider::setCheckState(bool loading, std::optional<QString> failure)
{
    // Compared by message, because each call builds a new failure object and pointers would always
    // differ.
    const std::optional<QString> current = m_failure ? std::optional(m_failure->message()) : std::nullopt;
    if (loading == m_isChecking && failure == current)
        return;
    // The last result and m_hasChecked stay as they are; only the checking flag and the failure
    // change.
    m_isChecking = loading;
    m_failure = failure ? std::make_shared<UnknownFailure>(*failure) : nullptr;
    Q_EMIT changed();
}

} // namespace quorvalis
