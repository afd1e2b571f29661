#pragma once

// Whether Dota 2 runs: a one-off check and the process-wide poll that
// announces changes (15 s while the game is not running, 30 s while it runs,
// 5 s for three minutes after a launch boost).

#include "core/utils/clock.h"

#include <QObject>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class GameMonitor : public QObject
{
    Q_OBJECT

public:
    using Check = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds kIdleInterval { 15'000 };
    static constexpr std::chrono::milliseconds kRunningInterval { 30'000 };
    static constexpr std::chrono::milliseconds kBoostedInterval { 5'000 };
    static constexpr std::chrono::milliseconds kBoostLength { 180'000 };
    static constexpr std::chrono::milliseconds kProcessTableMaxAge { 2'000 };
    static constexpr auto kImageName = "dota2.exe";

    // The check is isDotaRunning in the running application.
    explicit GameMonitor(
        Clock &clock = Clock::system(), Check check = &GameMonitor::isDotaRunning, QObject *parent = nullptr);
    ~GameMonitor() override;

    // The monitor the composition root created; null before and after.
    static GameMonitor *instance();

    // Never fails: the process table, else "tasklist"; every error is false.
    static QCoro::Task<bool> isDotaRunning();
    // What a tasklist listing says.
    static bool tasklistListsDota(const QString &output);

    void start();
    void boost();
    bool lastKnownRunning() const { return m_lastKnownRunning; }

    // Period of the poll timer; none until the first schedule.
    std::optional<std::chrono::milliseconds> interval() const { return m_interval; }
    bool boosted() const { return m_boosted; }

Q_SIGNALS:
    // Delivered queued, after the poll that saw the change.
    void gameRunningChanged(bool running);

private:
    void schedule(std::chrono::milliseconds period);
    QCoro::Task<> poll();

    Clock &m_clock;
    Check m_check;
    std::unique_ptr<ClockTimer> m_pollTimer;
    std::unique_ptr<ClockTimer> m_boostTimer;
    std::optional<std::chrono::milliseconds> m_interval;
    bool m_boosted = false;
    bool m_lastKnownRunning = false;
    bool m_polling = false;
    bool m_hasBaseline = false;
};

} // namespace quorvalis
