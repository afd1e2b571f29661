#pragma once

// Tells the coach whose matches it coaches ("/set_player") and asks it to
// forget a previous player ("/clear_player"). The two race when an account
// changes: a sign-out followed at once by a sign-in must leave the new player
// registered, never cleared. Generation numbers order them: a clear is
// settled before the next registration is sent, and a clear older than a
// registration the coach accepted is dropped unsent. After a respawn the
// player, role override, volume and hotkeys are given to the new coach again.

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QObject>
#include <QStringList>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

enum class ClearPlayerOutcome {
    cleared, // 200 and "status" "success"
    unsupported, // 404 or 405: this coach has no "/clear_player"
    notRunning, // no coach process; the clear waits for one
    unreachable, // no reply (error or time-out)
    busy, // 429 twice
    failed, // 200 with another status, or any other status
    superseded, // a newer registration was accepted; nothing sent
};
QString clearPlayerOutcomeName(ClearPlayerOutcome outcome);

struct SetPlayerOptions
{
    QString firebaseUid;
    bool force = false;
    QStringList selectedRoles;
};

// What a waiter on a request in flight is woken by.
class CoachPendingSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

class CoachPlayerRegistration : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSetPlayerTimeout { 30'000 };
    static constexpr std::chrono::milliseconds kClearTimeout { 4000 };
    static constexpr std::array<std::chrono::milliseconds, 4> kClearRetryDelays { std::chrono::milliseconds(2000),
        std::chrono::milliseconds(5000), std::chrono::milliseconds(10'000), std::chrono::milliseconds(20'000) };
    static constexpr std::chrono::milliseconds kDefaultBusyDelay { 1000 };
    static constexpr std::chrono::milliseconds kMinBusyDelay { 250 };
    static constexpr std::chrono::milliseconds kMaxBusyDelay { 3000 };
    static constexpr std::chrono::milliseconds kSettleWait { 12'000 };
    static constexpr int kInFlightWaits = 4;

    struct Dependencies
    {
        Clock *clock = nullptr;
        CoachHttpClient *client = nullptr;
        // Sends the role, volume and hotkeys again and remembers them.
        CoachControlApi *control = nullptr;
        // Whether the supervisor holds a coach process.
        std::function<bool()> hasProcess;
        // The supervisor log.
        std::function<void(const QString &)> log;
    };

    explicit CoachPlayerRegistration(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachPlayerRegistration() override;

    // The registration the composition root created; null before and after.
    static CoachPlayerRegistration *instance();

    // Registers the player and gives the coach's reply as a JSON object
    // ({"status": "cancelled", "message": "Player changed"} when a newer
    // registration or a sign-out came while a clear was being settled).
    // Raises when the request fails or the reply is not a JSON object.
    QCoro::Task<Json> setPlayer(
        QString steamId, QString apiKey, bool matchLogAutoUpload, SetPlayerOptions options = SetPlayerOptions());
    // Never raises.
    QCoro::Task<ClearPlayerOutcome> clearCoachPlayer();
    // Drops the remembered registration, role override, volume and hotkeys.
    void forgetUserSettings();
    // After every ready of a coach: nothing on the first one of the run (the
    // signed-in flow registers the player itself), the user's settings again
    // on every later one.
    QCoro::Task<> onCoachReady();

    // The busy delay a "retry-after" header asks for, within 250..3000 ms.
    static std::chrono::milliseconds clearPlayerBackoff(const std::optional<QByteArray> &retryAfter);

    int setPlayerGeneration() const { return m_setPlayerGeneration; }
    int acceptedGeneration() const { return m_acceptedGeneration; }
    int clearGeneration() const { return m_clearGeneration; }
    bool clearPending() const { return m_clearPending; }
    bool clearRetryScheduled() const { return m_retryTimer != nullptr; }
    const std::optional<Json> rememberedRegistration() const;

    // A request in flight and what it ended with; waiters may come and go.
    template<typename T>
    struct Pending : CoachPendingSignal
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };

    // What the request ended with, once it has ended.
    template<typename T>
    static QCoro::Task<T> awaitPending(std::shared_ptr<Pending<T>> pending)
    {
        if (!pending->done)
            co_await qCoro(static_cast<CoachPendingSignal *>(pending.get()), &CoachPendingSignal::settled);
        if (pending->error)
            std::rethrow_exception(pending->error);
        co_return *pending->value;
    }

private:
    QCoro::Task<CoachReply> postSetPlayer(Json body);
    QCoro::Task<> settleClearPlayer();
    QCoro::Task<ClearPlayerOutcome> requestClearPlayer();
    QCoro::Task<ClearPlayerOutcome> sendClearPlayer(int generation);
    QCoro::Task<ClearPlayerOutcome> clearPlayerOutcome(int generation);
    QCoro::Task<> restoreUserSettings();
    void scheduleClearPlayerRetry();
    void cancelClearPlayerRetry();
    void onClearRetryTimer();
    bool hasProcess() const;
    void log(const QString &line) const;

    Dependencies m_deps;
    Clock &m_clock;
    std::shared_ptr<const Json> m_registration;
    int m_setPlayerGeneration = 0;
    int m_acceptedGeneration = 0;
    int m_clearGeneration = 0;
    std::shared_ptr<Pending<CoachReply>> m_setPlayerInFlight;
    std::shared_ptr<Pending<ClearPlayerOutcome>> m_clearInFlight;
    bool m_clearPending = false;
    std::unique_ptr<ClockTimer> m_retryTimer;
    int m_retryIndex = 0;
    bool m_readyBefore = false;
};

} // namespace quorvalis
