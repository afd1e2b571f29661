#pragma once

// Stands between the webhook server and the match and session handlers: a
// match end or session end that the live game contradicts is held until the
// game is over (or dropped when another match is live), and repeats are
// answered as duplicates.

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

enum class MatchEndDisposition { recorded, endedNotRecorded, malformed, noHandler };
QString matchEndDispositionName(MatchEndDisposition disposition);

// What the gate needs of the coach's heartbeat record.
struct LiveMatchHeartbeat
{
    // Seconds since the epoch, as the coach wrote it; none when absent.
    std::optional<double> timestamp;
    std::optional<qint64> pid;
    QString matchId;
    QString state;
    // The state is one of the coach's live game states.
    bool liveState = false;
};

struct LiveMatchEvidence
{
    static constexpr std::chrono::milliseconds kFreshness { 30'000 };

    bool dotaRunning = false;
    std::optional<LiveMatchHeartbeat> heartbeat;
    QDateTime observedAt;

    std::optional<std::chrono::milliseconds> heartbeatAge() const;
    bool heartbeatFresh() const;
    bool heartbeatLive() const;
    std::optional<QString> liveMatchId() const;
    QString describe() const;
};

enum class GatedMatchEnd { dispatched, deferredLiveMatch, ignoredNotLiveMatch, duplicate };
enum class GatedSessionEnd { dispatched, deferredLiveMatch, duplicate };
QString gatedMatchEndName(GatedMatchEnd outcome);
QString gatedSessionEndName(GatedSessionEnd outcome);

struct GatedMatchEndResult
{
    GatedMatchEnd outcome = GatedMatchEnd::dispatched;
    // The handler's answer, only with `dispatched`.
    std::optional<MatchEndDisposition> result;
};

class LiveMatchWebhookGate : public QObject
{
    Q_OBJECT

public:
    using DispatchMatchEnd = std::function<QCoro::Task<std::optional<MatchEndDisposition>>(Json payload)>;
    using DispatchSessionEnd = std::function<void(Json payload)>;
    using EvidenceProvider = std::function<QCoro::Task<LiveMatchEvidence>()>;
    using Log = std::function<void(const QString &)>;

    static constexpr int kMaxHeld = 8;
    static constexpr int kMaxHandled = 32;
    static constexpr std::chrono::milliseconds kSessionEndWindow { 30'000 };

    LiveMatchWebhookGate(DispatchMatchEnd dispatchMatchEnd, DispatchSessionEnd dispatchSessionEnd,
        EvidenceProvider evidenceProvider, Log log, Clock &clock = Clock::system(), QObject *parent = nullptr);

    QCoro::Task<GatedMatchEndResult> onMatchEnd(Json payload);
    QCoro::Task<GatedSessionEnd> onSessionEnd(Json payload);
    // Releases or drops what is held against fresh evidence; "heartbeat"
    // from the supervisor's tick, "Dota exited" when the game stops.
    QCoro::Task<> reevaluate(QString trigger);
    bool hasDeferred() const { return !m_held.empty() || m_heldSessionEnd.has_value(); }

    int heldCount() const { return int(m_held.size()); }
    bool holdsSessionEnd() const { return m_heldSessionEnd.has_value(); }

private:
    struct Held
    {
        QString id;
        Json payload;
    };

    QCoro::Task<LiveMatchEvidence> safeEvidence();
    void deferMatchEnd(const QString &id, Json payload);
    void markHandled(const QString &id);
    bool isHandled(const QString &id) const;
    QCoro::Task<> releaseMatchEnds(LiveMatchEvidence evidence, std::optional<QString> trigger);
    void removeHeld(const QString &id);

    DispatchMatchEnd m_dispatchMatchEnd;
    DispatchSessionEnd m_dispatchSessionEnd;
    EvidenceProvider m_evidenceProvider;
    Log m_log;
    Clock &m_clock;
    std::vector<Held> m_held;
    std::optional<Json> m_heldSessionEnd;
    std::vector<QString> m_handled;
    QSet<QString> m_evaluating;
    std::optional<QDateTime> m_lastSessionEndAt;
    bool m_reevaluating = false;
};

// The payload's "match_id" as trimmed text: a number is written in full, a
// text trimmed; anything else, or a payload that is not an object, gives an
// empty text.
QString webhookMatchId(const Json &payload);

} // namespace quorvalis
