/*
 * Keeps the player known to the coach in step with the application: it registers a player, has the
 * previous one forgotten, and gives a respawned coach its settings again. A registration first
 * waits a bounded time for an open clear; a clear that does not settle stays pending and is tried
 * again by timer, before the next registration or at a restore. Posted registrations are numbered,
 * and those generations decide whether a clear is still wanted. Callers that arrive during a clear
 * share the running request through a Pending object. The object can be destroyed during any wait,
 * so methods check a QPointer before they touch members again.
 */
#include "core/services/coach/link/coach_player_registration.h"

#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QPointer>

#include <cmath>

namespace quorvalis {

namespace {

CoachPlayerRegistration *s_instance = nullptr;

// Written once per run: an older coach answers every clear the same way.
bool s_unsupportedLogged = false;

// The value or error must be stored before this call. The done flag is set before the signal, so a
// waiter woken by it already finds the request marked as finished.
template<typename T>
void finish(CoachPlayerRegistration::Pending<T> &pending)
{
    pending.done = true;
    Q_EMIT pending.settled();
}

// The clear needs to know just that the registration has ended; a registration that failed must
// not make the clear fail too.
QCoro::Task<> awaitIgnoringErrors(std::shared_ptr<CoachPlayerRegistration::Pending<CoachReply>> pending)
{
    try {
        co_await CoachPlayerRegistration::awaitPending(std::move(pending));
    } catch (...) { }
}

std::optional<QString> replyStatus(const CoachReply &reply)
{
    const std::optional<Json> body = reply.jsonObject();
    return body ? asString(jsonAt(*body, "status")) : std::nullopt;
}

// Both the HTTP status and the "status" member must agree. "already_set" counts as accepted, since
// the coach then holds the player that was asked for.
bool setPlayerAccepted(const CoachReply &reply)
{
    const std::optional<QString> status = replyStatus(reply);
    return reply.status == 200 && (status == u"success" || status == u"already_set");
}

Json setPlayerBody(
    const QString &steamId, const QString &apiKey, bool matchLogAutoUpload, const SetPlayerOptions &options)
{
    Json body = Json::object();
    body["steam_id"] = toStdString(steamId);
    body["api_key"] = toStdString(apiKey);
    body["force"] = options.force;
    // An empty uid or role list is left out of the body altogether, not sent as an empty value.
    if (!options.firebaseUid.isEmpty())
        body["firebase_uid"] = toStdString(options.firebaseUid);
    if (!options.selectedRoles.isEmpty()) {
        Json roles = Json::array();
        for (const QString &role : options.selectedRoles)
            roles.push_back(toStdString(role));
        body["selected_roles"] = std::move(roles);
    }
    body["match_log_auto_upload"] = matchLogAutoUpload;
    return body;
}

// Stands in for a coach reply when a registration is dropped before sending, so the caller of
// setPlayer reads a "status" member as usual.
Json cancelledReply()
{
    Json reply = Json::object();
    reply["status"] = "cancelled";
    reply["message"] = "Player changed";
    return reply;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString clearPlayerOutcomeName(ClearPlayerOutcome outcome)
{
    switch (outcome) {
    case ClearPlayerOutcome::cleared:
        return QStringLiteral("cleared");
    case ClearPlayerOutcome::unsupported:
        return QStringLiteral("unsupported");
    case ClearPlayerOutcome::notRunning:
        return QStringLiteral("notRunning");
    case ClearPlayerOutcome::unreachable:
        return QStringLiteral("unreachable");
    case ClearPlayerOutcome::busy:
        return QStringLiteral("busy");
    case ClearPlayerOutcome::failed:
        return QStringLiteral("failed");
    case ClearPlayerOutcome::superseded:
        break;
    }
    return QStringLiteral("superseded");
}

CoachPlayerRegistration::CoachPlayerRegistration(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_clock(m_deps.clock ? *m_deps.clock : Clock::system())
{
    s_instance = this;
}

CoachPlayerRegistration::~CoachPlayerRegistration()
{
    if (s_instance == this)
        s_instance = nullptr;
}

CoachPlayerRegistration *CoachPlayerRegistration::instance()
{
    return s_instance;
}

// With no callback set this counts as no process: clears are then deferred and no retry timer is
// started.
bool CoachPlayerRegistration::hasProcess() const
{
    return m_deps.hasProcess && m_deps.hasProcess();
}

void CoachPlayerRegistration::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
}

const std::optional<Json> CoachPlayerRegistration::rememberedRegistration() const
{
    return m_registration ? std::optional<Json>(*m_registration) : std::nullopt;
}

// Reads the wait in seconds, fractions allowed: "1.5" becomes 1500 ms, which is then held between
// kMinBusyDelay and kMaxBusyDelay. A missing, negative or non-numeric value, such as an HTTP date,
// gives kDefaultBusyDelay.
std::chrono::milliseconds CoachPlayerRegistration::clearPlayerBackoff(const std::optional<QByteArray> &retryAfter)
{
    if (!retryAfter)
        return kDefaultBusyDelay;
    bool ok = false;
    const double seconds = QString::fromLatin1(retryAfter->trimmed()).toDouble(&ok);
    // NaN has to be caught here, because it compares false with both bounds below and would reach
    // the integer conversion.
    if (!ok || std::isnan(seconds) || seconds < 0)
        return kDefaultBusyDelay;
    const double ms = std::round(seconds * 1000.0);
    // The bounds are compared as doubles before the conversion, so a huge or infinite value ends
    // at the maximum and does not overflow qint64.
    if (ms <= double(kMinBusyDelay.count()))
        return kMinBusyDelay;
    if (ms >= double(kMaxBusyDelay.count()))
        return kMaxBusyDelay;
    return std::chrono::milliseconds(qint64(ms));
}

QCoro::Task<Json> CoachPlayerRegistration::setPlayer(
    QString steamId, QString apiKey, bool matchLogAutoUpload, SetPlayerOptions options)
{
    QPointer<CoachPlayerRegistration> self(this);
    // The pointer serves as this call's identity. Two calls with equal content still get different
    // pointers, so the later one wins.
    const auto registration = std::make_shared<const Json>(setPlayerBody(steamId, apiKey, matchLogAutoUpload, options));
    // Stored before the wait, so that a later setPlayer or forgetUserSettings during the wait
    // shows up as a changed pointer. It stays remembered even if the coach then refuses the
    // player.
    m_registration = registration;
    // An open clear goes first, as it could otherwise remove the player registered below. This
    // registration is not in flight yet, so the clear, which waits for registrations in flight,
    // cannot be waiting for this one.
    co_await settleClearPlayer();
    if (!self)
        throw std::runtime_error("the player registration was closed");
    if (m_registration != registration) {
        log(QStringLiteral("set_player: superseded while a clear was pending; not sent"));
        co_return cancelledReply();
    }
    const CoachReply reply = co_await postSetPlayer(*registration);
    // A JSON object is returned whatever the HTTP status was, so a refusal reaches the caller as a
    // body and not as an exception.
    std::optional<Json> body = reply.jsonObject();
    if (!body)
        throw std::invalid_argument(
            "FormatException: the /set_player reply (" + std::to_string(reply.status) + ") is not a JSON object");
    co_return std::move(*body);
}

QCoro::Task<CoachReply> CoachPlayerRegistration::postSetPlayer(Json body)
{
    QPointer<CoachPlayerRegistration> self(this);
    // Numbered when sent, not when answered, so a clear requested in between knows which
    // registrations came before it.
    const int generation = ++m_setPlayerGeneration;
    auto pending = std::make_shared<Pending<CoachReply>>();
    m_setPlayerInFlight = pending;
    try {
        CoachHttpClient *client = m_deps.client ? m_deps.client : CoachHttpClient::instance();
        if (!client)
            throw std::logic_error("no coach control client");
        pending->value = co_await client->postJson(
            CoachHttpClient::coachUrl(QStringLiteral("/set_player")), body, kSetPlayerTimeout);
    } catch (...) {
        // Kept instead of thrown at once, so that the cleanup and the wake-up of waiters below
        // happen on failure as well.
        pending->error = std::current_exception();
    }
    if (self) {
        // A newer post may have taken the slot during the wait; its entry must stay.
        if (m_setPlayerInFlight == pending)
            m_setPlayerInFlight.reset();
        if (pending->value && setPlayerAccepted(*pending->value)) {
            // Replies can arrive out of order. If posts 4 and 5 are open and 5 is accepted first,
            // the later reply to 4 must not lower the value from 5 to 4.
            m_acceptedGeneration = std::max(m_acceptedGeneration, generation);
            // The coach holds a newer player than the clear was meant for.
            if (m_clearPending && m_clearGeneration < generation) {
                m_clearPending = false;
                cancelClearPlayerRetry();
            }
        }
    }
    // Runs even when the object is gone, since waiters hold the shared Pending and would otherwise
    // not be woken. The slot was emptied before this, so a woken waiter does not find the finished
    // request there.
    finish(*pending);
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return *pending->value;
}

// Starts a new clear: the old timer goes, the retry delays begin again at the first, and the clear
// is tied to the registrations posted so far. If the last one was number 3, an accepted number 4
// makes this clear obsolete.
QCoro::Task<ClearPlayerOutcome> CoachPlayerRegistration::clearCoachPlayer()
{
    cancelClearPlayerRetry();
    m_retryIndex = 0;
    m_clearGeneration = m_setPlayerGeneration;
    co_return co_await requestClearPlayer();
}

QCoro::Task<ClearPlayerOutcome> CoachPlayerRegistration::requestClearPlayer()
{
    QPointer<CoachPlayerRegistration> self(this);
    // A second caller joins the running request and gets its outcome, so two clears are not posted
    // side by side.
    if (m_clearInFlight)
        co_return co_await awaitPending(m_clearInFlight);
    if (!hasProcess()) {
        // No timer is started here. The mark alone keeps the clear alive until settleClearPlayer
        // finds a process again.
        m_clearPending = true;
        log(QStringLiteral("clear_player: coach not running; clear deferred"));
        co_return ClearPlayerOutcome::notRunning;
    }
    auto pending = std::make_shared<Pending<ClearPlayerOutcome>>();
    m_clearInFlight = pending;
    const ClearPlayerOutcome outcome = co_await sendClearPlayer(m_clearGeneration);
    // Emptied before the waiters are woken, so that one of them can start a fresh request and does
    // not join this finished one.
    if (self && m_clearInFlight == pending)
        m_clearInFlight.reset();
    pending->value = outcome;
    finish(*pending);
    co_return outcome;
}

QCoro::Task<ClearPlayerOutcome> CoachPlayerRegistration::sendClearPlayer(int generation)
{
    QPointer<CoachPlayerRegistration> self(this);
    const ClearPlayerOutcome outcome = co_await clearPlayerOutcome(generation);
    if (!self)
        co_return outcome;
    // These three outcomes end the matter: the player is forgotten, the coach has no such call, or
    // a newer player has replaced the old one. Any other outcome keeps the clear pending.
    const bool settled = outcome == ClearPlayerOutcome::cleared || outcome == ClearPlayerOutcome::unsupported
        || outcome == ClearPlayerOutcome::superseded;
    m_clearPending = !settled;
    if (settled)
        cancelClearPlayerRetry();
    else
        scheduleClearPlayerRetry();
    co_return outcome;
}

QCoro::Task<ClearPlayerOutcome> CoachPlayerRegistration::clearPlayerOutcome(int generation)
{
    QPointer<CoachPlayerRegistration> self(this);
    // A registration sent just before is answered first, so its generation
    // can tell whether this clear is still wanted.
    for (int wait = 0; wait < kInFlightWaits && m_setPlayerInFlight; ++wait) {
        co_await awaitIgnoringErrors(m_setPlayerInFlight);
        if (!self)
            co_return ClearPlayerOutcome::unreachable;
    }
    // The second pass is reached only after a 429 on the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Checked again on the second pass, because a registration may have been accepted during
        // the sleep; clearing then would remove the new player.
        if (m_acceptedGeneration > generation) {
            log(QStringLiteral("clear_player: superseded by a newer set_player; not sent"));
            co_return ClearPlayerOutcome::superseded;
        }
        CoachHttpClient *client = m_deps.client ? m_deps.client : CoachHttpClient::instance();
        std::optional<CoachReply> reply;
        QString errorType;
        try {
            // A missing client takes the same path as a transport failure: it is logged as
            // "exception" and the clear is deferred as unreachable.
            if (!client)
                throw std::logic_error("no coach control client");
            reply = co_await client->post(CoachHttpClient::coachUrl(QStringLiteral("/clear_player")), kClearTimeout);
        } catch (...) {
            errorType = coachErrorType(std::current_exception());
        }
        // With the object gone the value hardly matters; sendClearPlayer returns it without
        // touching any state.
        if (!self)
            co_return ClearPlayerOutcome::unreachable;
        if (!reply) {
            log(QStringLiteral("clear_player: coach unreachable (%1); clear deferred").arg(errorType));
            co_return ClearPlayerOutcome::unreachable;
        }
        if (reply->status == 200) {
            // A 200 is not enough by itself. Without "success" in the body the clear counts as
            // failed and stays pending.
            if (replyStatus(*reply) == u"success") {
                log(QStringLiteral("clear_player: coach forgot the previous player"));
                co_return ClearPlayerOutcome::cleared;
            }
            log(QStringLiteral("clear_player: coach could not clear; clear deferred"));
            co_return ClearPlayerOutcome::failed;
        }
        if (reply->status == 404 || reply->status == 405) {
            if (!s_unsupportedLogged) {
                s_unsupportedLogged = true;
                log(QStringLiteral("clear_player: coach has no /clear_player (%1); skipped").arg(reply->status));
            }
            co_return ClearPlayerOutcome::unsupported;
        }
        if (reply->status == 429 && attempt == 0) {
            const std::chrono::milliseconds delay = clearPlayerBackoff(reply->headers.value("retry-after"));
            log(QStringLiteral("clear_player: coach busy (429); retrying in %1 ms").arg(delay.count()));
            co_await m_clock.sleep(delay);
            if (!self)
                co_return ClearPlayerOutcome::unreachable;
            continue;
        }
        log(QStringLiteral("clear_player: coach answered %1; clear deferred").arg(reply->status));
        // A 429 on the second pass ends up here as busy, which leaves further attempts to the
        // retry timer.
        co_return reply->status == 429 ? ClearPlayerOutcome::busy : ClearPlayerOutcome::failed;
    }
    co_return ClearPlayerOutcome::busy;
}

// At most one timer runs at a time, and each one uses up the next entry of kClearRetryDelays. When
// the list is used up, the clear stays pending without a timer, and settleClearPlayer can still
// send it.
void CoachPlayerRegistration::scheduleClearPlayerRetry()
{
    if (m_retryTimer || !hasProcess() || m_retryIndex >= int(kClearRetryDelays.size()))
        return;
    m_retryTimer = m_clock.singleShot(kClearRetryDelays[std::size_t(m_retryIndex)]);
    ++m_retryIndex;
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, &CoachPlayerRegistration::onClearRetryTimer);
}

// Leaves m_retryTimer empty, which is what allows scheduleClearPlayerRetry to start another one.
void CoachPlayerRegistration::cancelClearPlayerRetry()
{
    if (!m_retryTimer)
        return;
    m_retryTimer->stop();
    // It may be the timer whose signal is running right now.
    m_retryTimer.release()->deleteLater();
}

namespace {
// Drops the outcome for the detached run and keeps the request alive in its own frame until it
// ends.
QCoro::Task<> discardOutcome(QCoro::Task<ClearPlayerOutcome> request)
{
    co_await request;
}
} // namespace

void CoachPlayerRegistration::onClearRetryTimer()
{
    // The slot must be free before the request starts, or a failed retry could not schedule the
    // next one. Calling requestClearPlayer, not clearCoachPlayer, keeps the retry position and the
    // generation.
    cancelClearPlayerRetry();
    if (m_clearPending && hasProcess())
        runDetached(discardOutcome(requestClearPlayer()), QStringLiteral("clear_player retry"));
}

// Joins a clear in flight or sends a pending one, and waits at most kSettleWait, so that an
// unresponsive coach delays a registration but does not block it.
QCoro::Task<> CoachPlayerRegistration::settleClearPlayer()
{
    QPointer<CoachPlayerRegistration> self(this);
    std::optional<QCoro::Task<ClearPlayerOutcome>> wait;
    if (m_clearInFlight)
        wait.emplace(awaitPending(m_clearInFlight));
    else if (m_clearPending && hasProcess())
        wait.emplace(requestClearPlayer());
    if (!wait)
        co_return;
    bool settled = false;
    try {
        // True when the clear ended in time, whatever its outcome; a clear that failed quickly is
        // not logged as still pending here.
        settled = (co_await withTimeout(std::move(*wait), kSettleWait, m_clock)).has_value();
    } catch (...) { }
    if (self && !settled)
        log(QStringLiteral("clear_player: still pending after %1 ms; continuing").arg(kSettleWait.count()));
}

// A setPlayer still waiting for a clear sees the registration gone and gives up with the cancelled
// reply. A pending clear is left as it is.
void CoachPlayerRegistration::forgetUserSettings()
{
    m_registration.reset();
    if (m_deps.control)
        m_deps.control->forgetRemembered();
}

QCoro::Task<> CoachPlayerRegistration::onCoachReady()
{
    // The first ready belongs to the initial start, when there is no earlier coach to restore
    // from; each later one is treated as a respawn.
    if (!m_readyBefore) {
        m_readyBefore = true;
        co_return;
    }
    co_await restoreUserSettings();
}

// Restores one setting after another: player, role, volume, hotkeys. A failed step is logged and
// the next is still tried.
QCoro::Task<> CoachPlayerRegistration::restoreUserSettings()
{
    QPointer<CoachPlayerRegistration> self(this);
    // A clear left over from before the respawn has to go first, or it could remove the player
    // restored below.
    co_await settleClearPlayer();
    if (!self)
        co_return;
    if (m_registration) {
        // A copy is changed, so the remembered registration keeps the "force" value its caller
        // chose. Going through postSetPlayer leaves m_registration alone and does not wait for the
        // clear a second time.
        Json body = *m_registration;
        body["force"] = true;
        QString failure;
        try {
            const CoachReply reply = co_await postSetPlayer(std::move(body));
            // A reply that refuses the player is no restore.
            if (!setPlayerAccepted(reply))
                failure = QStringLiteral("/set_player answered %1").arg(reply.status);
        } catch (...) {
            failure = coachErrorText(std::current_exception());
        }
        if (!self)
            co_return;
        log(failure.isEmpty() ? QStringLiteral("✅ Restored player config after respawn")
                              : QStringLiteral("⚠️ Could not restore player config after respawn: ") + failure);
    }
    CoachControlApi *control = m_deps.control;
    if (!control)
        co_return;
    // The controls are a separate object that can be destroyed during a wait while this one lives
    // on, so both are checked before the next use.
    QPointer<CoachControlApi> controlGuard(control);
    // Copied, because rememberedRole returns a reference to a member that may change or vanish
    // while the call is awaited; the volume and hotkeys below are copied for the same reason.
    if (const std::optional<QString> role = control->rememberedRole()) {
        const bool restored = co_await control->callRoleOverride(*role);
        if (!self || !controlGuard)
            co_return;
        log(restored ? QStringLiteral("✅ Restored role override ") + quoted(*role) + QStringLiteral(" after respawn")
                     : QStringLiteral("⚠️ Role override ") + quoted(*role)
                    + QStringLiteral(" not re-applied after respawn"));
    }
    if (const std::optional<int> volume = control->rememberedVolume()) {
        QString failure;
        // setVolume reports failure by raising, unlike the role and hotkey calls, which return
        // false.
        try {
            co_await control->setVolume(*volume);
        } catch (...) {
            failure = coachErrorText(std::current_exception());
        }
        if (!self || !controlGuard)
            co_return;
        log(failure.isEmpty() ? QStringLiteral("✅ Restored TTS volume %1 after respawn").arg(*volume)
                              : QStringLiteral("⚠️ Could not restore TTS volume after respawn: ") + failure);
    }
    if (const std::optional<Json> hotkeys = control->rememberedHotkeys()) {
        const bool restored = co_await control->pushHotkeyConfig(*hotkeys);
        // The controls are not used after this last step, so their guard need not be checked
        // again.
        if (!self)
            co_return;
        log(restored ? QStringLiteral("✅ Restored hotkey config after respawn")
                     : QStringLiteral("⚠️ Hotkey config not re-applied after respawn"));
    }
}

} // namespace quorvalis
