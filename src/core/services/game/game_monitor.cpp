/*
 * Polls whether the game runs and emits a signal when the answer changes. start arms a repeating
 * timer and polls at once; each poll awaits the injected check, stores the answer and passes the
 * matching period to schedule. boost shortens the period for a limited time while the game is not
 * running. The first monitor constructed registers itself as the process-wide instance.
 */
#include "core/services/game/game_monitor.h"

#include "core/services/process/hidden_process_task.h"
#include "core/utils/detached_task.h"
#include "native/process_table.h"

#include <QPointer>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

GameMonitor *g_instance = nullptr;

} // namespace

GameMonitor::GameMonitor(Clock &clock, Check check, QObject *parent)
    : QObject(parent), m_clock(clock), m_check(std::move(check))
{
    if (!g_instance)
        g_instance = this;
}

GameMonitor::~GameMonitor()
{
    // Destroying a monitor that was not the registered one leaves the pointer alone.
    if (g_instance == this)
        g_instance = nullptr;
}

GameMonitor *GameMonitor::instance()
{
    return g_instance;
}

bool GameMonitor::tasklistListsDota(const QString &output)
{
    return output.contains(QLatin1String(kImageName));
}

QCoro::Task<bool> GameMonitor::isDotaRunning()
{
    try {
        // The walk reads every process entry; keep it off the UI thread.
        QFuture<std::optional<bool>> lookup
            = QtConcurrent::run([] { return native::isProcessRunning(kImageName, kProcessTableMaxAge); });
        const std::optional<bool> running = co_await lookup;
        // An empty lookup means the table gave no answer, so tasklist is asked instead.
        if (running)
            co_return *running;
        QCoro::Task<native::ProcessResult> run
            = runProcessPreferHiddenTask("tasklist", { "/FI", "IMAGENAME eq dota2.exe", "/NH" });
        const native::ProcessResult result = co_await run;
        co_return tasklistListsDota(QString::fromLocal8Bit(result.stdoutText.c_str()));
    } catch (...) {
        co_return false;
    }
}

void GameMonitor::start()
{
    if (m_pollTimer)
        return;
    // The timer has to exist before the poll, because poll adjusts the period only when there is
    // one.
    schedule(m_lastKnownRunning ? kRunningInterval : kIdleInterval);
    runDetached(poll(), QStringLiteral("GameMonitor poll"));
}

void GameMonitor::boost()
{
    m_boosted = true;
    // Replacing the timer discards a running countdown, so a second boost lasts the full three
    // minutes again.
    m_boostTimer = m_clock.createTimer();
    m_boostTimer->setSingleShot(true);
    connect(m_boostTimer.get(), &ClockTimer::timeout, this, [this] {
        m_boosted = false;
        if (!m_lastKnownRunning)
            schedule(kIdleInterval);
    });
    m_boostTimer->start(kBoostLength);
    if (!m_lastKnownRunning)
        schedule(kBoostedInterval);
}

void GameMonitor::schedule(std::chrono::milliseconds period)
{
    // Each completed check calls this; restarting an unchanged timer would reset its countdown
    // every time.
    if (m_pollTimer && m_interval == period)
        return;
    m_pollTimer = m_clock.createTimer();
    m_interval = period;
    connect(m_pollTimer.get(), &ClockTimer::timeout, this,
        [this] { runDetached(poll(), QStringLiteral("GameMonitor poll")); });
    m_pollTimer->start(period);
}

QCoro::Task<> GameMonitor::poll()
{
    // A tick that arrives while a check is still awaited is skipped, so polls do not overlap.
    if (m_polling)
        co_return;
    m_polling = true;
    // The monitor can be destroyed during the await; the pointer then turns null and no member may
    // be touched.
    QPointer<GameMonitor> self(this);
    try {
        QCoro::Task<bool> check = m_check();
        const bool running = co_await check;
        if (!self)
            co_return;
        const bool changed = running != m_lastKnownRunning;
        m_lastKnownRunning = running;
        // Running outranks a boost: a game found one minute into it is polled every 30 s, and if
        // it stops within the boost the period returns to 5 s.
        if (m_pollTimer)
            schedule(running ? kRunningInterval : m_boosted ? kBoostedInterval : kIdleInterval);
        // The first completed check only sets the baseline, so a game that was already running is
        // not announced as a change.
        if (!m_hasBaseline) {
            m_hasBaseline = true;
        } else if (changed) {
            QMetaObject::invokeMethod(
                this, [this, running] { Q_EMIT gameRunningChanged(running); }, Qt::QueuedConnection);
        }
    } catch (...) { }
    // Also reached when the check throws, which leaves the last known state and the period as they
    // were.
    if (self)
        m_polling = false;
}

} // namespace quorvalis
