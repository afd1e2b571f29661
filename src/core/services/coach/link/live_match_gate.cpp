/*
 * Weighs incoming match ends and session ends against evidence of the running game, then passes
 * them on, holds them or turns them away. Gathering that evidence is awaited, so other calls can
 * change the gate's lists meanwhile; state is therefore checked again afterwards, and a QPointer
 * tells whether the gate still exists. Held match ends are released through releaseMatchEnds,
 * called by reevaluate and by an uncontradicted onSessionEnd. Ids are marked as handled before
 * dispatch, so a repeat arriving during it is recognised.
 */
#include "core/services/coach/link/live_match_gate.h"

#include "core/errors/exception_text.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quorvalis {

QString matchEndDispositionName(MatchEndDisposition disposition)
{
    switch (disposition) {
    case MatchEndDisposition::recorded:
        return QStringLiteral("recorded");
    case MatchEndDisposition::endedNotRecorded:
        return QStringLiteral("endedNotRecorded");
    case MatchEndDisposition::malformed:
        return QStringLiteral("malformed");
    case MatchEndDisposition::noHandler:
        return QStringLiteral("noHandler");
    }
    return {};
}

QString gatedMatchEndName(GatedMatchEnd outcome)
{
    switch (outcome) {
    case GatedMatchEnd::dispatched:
        return QStringLiteral("dispatched");
    case GatedMatchEnd::deferredLiveMatch:
        return QStringLiteral("deferredLiveMatch");
    case GatedMatchEnd::ignoredNotLiveMatch:
        return QStringLiteral("ignoredNotLiveMatch");
    case GatedMatchEnd::duplicate:
        return QStringLiteral("duplicate");
    }
    return {};
}

QString gatedSessionEndName(GatedSessionEnd outcome)
{
    switch (outcome) {
    case GatedSessionEnd::dispatched:
        return QStringLiteral("dispatched");
    case GatedSessionEnd::deferredLiveMatch:
        return QStringLiteral("deferredLiveMatch");
    case GatedSessionEnd::duplicate:
        return QStringLiteral("duplicate");
    }
    return {};
}

// A numeric 7712 and the text " 7712 " both give "7712", so they count as one match in the held
// and handled lists.
QString webhookMatchId(const Json &payload)
{
    const Json &id = jsonAt(payload, "match_id");
    if (id.is_null())
        return {};
    if (id.is_string())
        return toQString(id.get<std::string>()).trimmed();
    return toQString(id.dump()).trimmed();
}

std::optional<std::chrono::milliseconds> LiveMatchEvidence::heartbeatAge() const
{
    if (!heartbeat || !heartbeat->timestamp || !std::isfinite(*heartbeat->timestamp) || *heartbeat->timestamp <= 0)
        return std::nullopt;
    // 1700000000.25 seconds become 1700000000250 ms. The bound keeps the cast to qint64 in range;
    // converting a larger double than the type holds would be undefined.
    const double wallMs = std::round(*heartbeat->timestamp * 1000.0);
    if (wallMs > 9e15)
        return std::nullopt;
    return std::chrono::milliseconds(observedAt.toMSecsSinceEpoch() - qint64(wallMs));
}

bool LiveMatchEvidence::heartbeatFresh() const
{
    const auto age = heartbeatAge();
    // The absolute value admits a heartbeat stamped ahead of observedAt: -30000 and 30000 ms are
    // both fresh, 30001 is not.
    return age && std::chrono::abs(*age) <= kFreshness;
}

bool LiveMatchEvidence::heartbeatLive() const
{
    return heartbeatFresh() && heartbeat->liveState;
}

// Empty means either no live match or a live one without a usable id; callers tell these apart by
// testing heartbeatLive themselves.
std::optional<QString> LiveMatchEvidence::liveMatchId() const
{
    if (!dotaRunning || !heartbeatLive())
        return std::nullopt;
    const QString id = heartbeat->matchId.trimmed();
    if (id.isEmpty() || id == QLatin1String("None") || id == QLatin1String("null"))
        return std::nullopt;
    return id;
}

QString LiveMatchEvidence::describe() const
{
    QString text = QStringLiteral("dota_running=%1, heartbeat=").arg(dotaRunning ? "true" : "false");
    if (!heartbeat)
        return text + QStringLiteral("none");
    const auto age = heartbeatAge();
    text += QStringLiteral("%1 match=%2 age=%3")
                .arg(heartbeat->state, heartbeat->matchId,
                    age ? QString::number(age->count() / 1000) + QLatin1Char('s') : QStringLiteral("?"));
    if (!heartbeatFresh())
        text += QStringLiteral(" (stale)");
    return text;
}

LiveMatchWebhookGate::LiveMatchWebhookGate(DispatchMatchEnd dispatchMatchEnd, DispatchSessionEnd dispatchSessionEnd,
    EvidenceProvider evidenceProvider, Log log, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_dispatchMatchEnd(std::move(dispatchMatchEnd))
    , m_dispatchSessionEnd(std::move(dispatchSessionEnd))
    , m_evidenceProvider(std::move(evidenceProvider))
    , m_log(std::move(log))
    , m_clock(clock)
{ }

// A provider that throws yields evidence of no running game, so callers go on to dispatch the
// webhook and release what is held instead of waiting on a failing source.
QCoro::Task<LiveMatchEvidence> LiveMatchWebhookGate::safeEvidence()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<LiveMatchEvidence> evidence = m_evidenceProvider();
        co_return co_await evidence;
    } catch (...) {
        failure = std::current_exception();
    }
    m_log(QStringLiteral("live-match evidence unavailable (%1); trusting the webhook").arg(exceptionText(failure)));
    co_return LiveMatchEvidence { false, std::nullopt, m_clock.now() };
}

bool LiveMatchWebhookGate::isHandled(const QString &id) const
{
    return std::find(m_handled.begin(), m_handled.end(), id) != m_handled.end();
}

// Erasing first moves a repeated id to the newest end. A 33rd id pushes out the oldest, whose
// repeats are then no longer recognised.
void LiveMatchWebhookGate::markHandled(const QString &id)
{
    m_handled.erase(std::remove(m_handled.begin(), m_handled.end(), id), m_handled.end());
    m_handled.push_back(id);
    while (int(m_handled.size()) > kMaxHandled)
        m_handled.erase(m_handled.begin());
}

void LiveMatchWebhookGate::removeHeld(const QString &id)
{
    m_held.erase(
        std::remove_if(m_held.begin(), m_held.end(), [&](const Held &held) { return held.id == id; }), m_held.end());
}

// A repeat for a held id replaces its payload and moves it to the back. A ninth id drops the front
// entry, undispatched and not marked as handled.
void LiveMatchWebhookGate::deferMatchEnd(const QString &id, Json payload)
{
    removeHeld(id);
    m_held.push_back({ id, std::move(payload) });
    while (int(m_held.size()) > kMaxHeld) {
        m_log(QStringLiteral("deferred match_end %1 dropped: too many held").arg(m_held.front().id));
        m_held.erase(m_held.begin());
    }
}

QCoro::Task<GatedMatchEndResult> LiveMatchWebhookGate::onMatchEnd(Json payload)
{
    const QString id = webhookMatchId(payload);
    // Without an id repeats cannot be tracked, so the payload goes straight to the handler and no
    // evidence is gathered.
    if (id.isEmpty()) {
        QCoro::Task<std::optional<MatchEndDisposition>> dispatch = m_dispatchMatchEnd(std::move(payload));
        co_return GatedMatchEndResult { GatedMatchEnd::dispatched, co_await dispatch };
    }
    const auto duplicate = [this, &id] {
        m_log(QStringLiteral("match_end %1 ignored: duplicate (already handled)").arg(id));
        return GatedMatchEndResult { GatedMatchEnd::duplicate, std::nullopt };
    };
    // m_evaluating covers the wait for evidence: a second delivery in that time is a duplicate
    // although the id is not in m_handled yet.
    if (isHandled(id) || m_evaluating.contains(id))
        co_return duplicate();

    QPointer<LiveMatchWebhookGate> self(this);
    m_evaluating.insert(id);
    QCoro::Task<LiveMatchEvidence> gather = safeEvidence();
    const LiveMatchEvidence evidence = co_await gather;
    // Once the gate is destroyed no member may be touched, so the lambda, which logs, cannot be
    // used here.
    if (!self)
        co_return GatedMatchEndResult { GatedMatchEnd::duplicate, std::nullopt };
    m_evaluating.remove(id);
    // If this id was already held, reevaluate may have released and dispatched it during the wait,
    // so the first check is not enough.
    if (isHandled(id))
        co_return duplicate();

    if (evidence.dotaRunning && evidence.heartbeatLive()) {
        // With match 200 live, an end for 100 is ignored and an end for 200 is held. A live game
        // without a usable id contradicts no particular match, so that case is held too.
        const std::optional<QString> live = evidence.liveMatchId();
        if (live && *live != id) {
            m_log(QStringLiteral("match_end %1 ignored: contradicted by live state — match %2 is being played (%3)")
                      .arg(id, *live, evidence.describe()));
            co_return GatedMatchEndResult { GatedMatchEnd::ignoredNotLiveMatch, std::nullopt };
        }
        deferMatchEnd(id, std::move(payload));
        m_log(QStringLiteral("match_end %1 deferred: contradicted by live state (%2); not waking, re-checking until "
                             "the live evidence ends")
                  .arg(id, evidence.describe()));
        co_return GatedMatchEndResult { GatedMatchEnd::deferredLiveMatch, std::nullopt };
    }
    removeHeld(id);
    markHandled(id);
    QCoro::Task<std::optional<MatchEndDisposition>> dispatch = m_dispatchMatchEnd(std::move(payload));
    co_return GatedMatchEndResult { GatedMatchEnd::dispatched, co_await dispatch };
}

QCoro::Task<GatedSessionEnd> LiveMatchWebhookGate::onSessionEnd(Json payload)
{
    const QDateTime now = m_clock.now();
    // The window runs from the last accepted session end and repeats do not extend it: after one
    // at 0 s, one at 20 s is a duplicate and one at 30 s goes on.
    if (m_lastSessionEndAt
        && std::chrono::abs(std::chrono::milliseconds(m_lastSessionEndAt->msecsTo(now))) < kSessionEndWindow) {
        m_log(QStringLiteral("session_end ignored: duplicate within 30s of the previous one"));
        co_return GatedSessionEnd::duplicate;
    }
    // Stamped before the wait, so a second session end arriving during it is a duplicate.
    m_lastSessionEndAt = now;
    QPointer<LiveMatchWebhookGate> self(this);
    QCoro::Task<LiveMatchEvidence> gather = safeEvidence();
    const LiveMatchEvidence evidence = co_await gather;
    if (!self)
        co_return GatedSessionEnd::duplicate;
    if (evidence.dotaRunning && evidence.heartbeatLive()) {
        m_heldSessionEnd = std::move(payload);
        m_log(QStringLiteral("session_end deferred: contradicted by live state (%1); not waking, holding it until "
                             "Dota closes")
                  .arg(evidence.describe()));
        co_return GatedSessionEnd::deferredLiveMatch;
    }
    // Held match ends go out first, so their handler finishes before the session end is
    // dispatched.
    QCoro::Task<> release = releaseMatchEnds(evidence, std::nullopt);
    co_await release;
    if (!self)
        co_return GatedSessionEnd::dispatched;
    // This webhook replaces one held earlier; without the reset, reevaluate could dispatch a
    // second session end.
    m_heldSessionEnd.reset();
    m_dispatchSessionEnd(std::move(payload));
    co_return GatedSessionEnd::dispatched;
}

QCoro::Task<> LiveMatchWebhookGate::reevaluate(QString trigger)
{
    if (!hasDeferred() || m_reevaluating)
        co_return;
    m_reevaluating = true;
    QPointer<LiveMatchWebhookGate> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<LiveMatchEvidence> gather = safeEvidence();
        const LiveMatchEvidence evidence = co_await gather;
        if (!self)
            co_return;
        QCoro::Task<> release = releaseMatchEnds(evidence, trigger);
        co_await release;
        if (!self)
            co_return;
        // Stricter than for match ends: a stale heartbeat while Dota still runs releases those,
        // but the session end stays held until dotaRunning is false.
        if (m_heldSessionEnd && !evidence.dotaRunning) {
            Json held = std::move(*m_heldSessionEnd);
            m_heldSessionEnd.reset();
            // Restarts the window, so a session end webhook following within 30 seconds counts as
            // a duplicate of the released one.
            m_lastSessionEndAt = m_clock.now();
            m_log(QStringLiteral("session_end released (%1): Dota is no longer running").arg(trigger));
            m_dispatchSessionEnd(std::move(held));
        }
    } catch (...) {
        // Kept until the flag below is cleared; with m_reevaluating left set, each later call
        // would return at once and release nothing.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_reevaluating = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> LiveMatchWebhookGate::releaseMatchEnds(LiveMatchEvidence evidence, std::optional<QString> trigger)
{
    if (m_held.empty())
        co_return;
    const std::optional<QString> live = evidence.liveMatchId();
    // When this is true but no id is known, neither branch below applies and the entries stay
    // held, as does one for the live match itself.
    const bool liveEvidence = evidence.dotaRunning && evidence.heartbeatLive();
    // Walk a copy: a dispatch may await, and webhooks arriving meanwhile
    // change the hold.
    const std::vector<Held> snapshot = m_held;
    QPointer<LiveMatchWebhookGate> self(this);
    for (const Held &held : snapshot) {
        if (!liveEvidence) {
            removeHeld(held.id);
            // A fresh webhook for this id may have been dispatched while an earlier entry of the
            // snapshot was awaited.
            if (isHandled(held.id))
                continue;
            m_log(QStringLiteral("deferred match_end %1 released%2: live evidence ended (%3)")
                      .arg(held.id, trigger ? QStringLiteral(" (%1)").arg(*trigger) : QString(), evidence.describe()));
            markHandled(held.id);
            QCoro::Task<std::optional<MatchEndDisposition>> dispatch = m_dispatchMatchEnd(held.payload);
            co_await dispatch;
            if (!self)
                co_return;
        } else if (live && *live != held.id) {
            removeHeld(held.id);
            m_log(QStringLiteral("deferred match_end %1 dropped: match %2 is live now").arg(held.id, *live));
        }
    }
}

} // namespace quorvalis
