/*
 * Ends coach processes by three routes: a sweep by image name, a kill of a port's listener when
 * its pid is the expected one, and a stop of a supervised QProcess. The port route probes the
 * port, tries the conditional kill, then polls until the port is free. Its killer, holder lookup
 * and probe can each be replaced through the constructor. The waits are coroutines that poll
 * against the monotonic time of the Clock they are given, so they need a running event loop rather
 * than blocking it.
 */
#include "core/services/coach/supervision/coach_process_reaper.h"

#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "native/hidden_process.h"
#include "native/kill_coach.h"
#include "native/process_table.h"
#include "native/system_queries.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtDebug>

#include <cerrno>

#if !defined(_WIN32)
#include <unistd.h>

#include <csignal>
#endif

namespace quorvalis {

// The variable is read on every call and only the exact value "1" refuses; the static flag limits
// nothing but the log line.
bool processKillsAllowed()
{
    static bool noted = false;
    if (qEnvironmentVariable("QUORVALIS_TEST_HARNESS") != QLatin1String("1"))
        return true;
    if (!noted) {
        noted = true;
        qInfo().noquote() << "[Backend] running under the test harness: coach process sweep skipped";
    }
    return false;
}

bool defaultProcessKiller(std::uint32_t pid, KillSignal signal)
{
    // On Linux kill() with pid 0 would signal the caller's own process group, so 0 is turned away
    // before the platform branches.
    if (pid == 0)
        return false;
#if defined(_WIN32)
    Q_UNUSED(signal);
    try {
        // /T takes the child processes along and /F forces the end, so both KillSignal values act
        // alike here. A run that throws counts as a failed kill.
        const auto result = native::runProcessPreferHidden(
            "taskkill", { "/F", "/PID", std::to_string(pid), "/T" }, false, std::chrono::seconds(10));
        return result.exitCode == 0;
    } catch (...) {
        return false;
    }
#else
    // Success means that the signal was sent, not that the process has ended; whoever needs the
    // end must wait for it.
    return ::kill(pid_t(pid), signal == KillSignal::kill ? SIGKILL : SIGTERM) == 0;
#endif
}

bool isDiskFullOsCode(int code)
{
#if defined(_WIN32)
    return code == 39 || code == 112;
#else
    return code == ENOSPC || code == EDQUOT;
#endif
}

bool isLockRefusedOsCode(int code)
{
#if defined(_WIN32)
    return code == 33 || code == 35;
#else
    return code == EWOULDBLOCK || code == EAGAIN;
#endif
}

namespace {

// A sweep must see processes started a moment ago, so it never takes the
// cached list.
std::optional<std::map<std::uint32_t, std::string>> freshProcessTable()
{
    const native::ProcessList list = native::ProcessTableCache::instance().get(std::chrono::milliseconds(0));
    // An unreadable list stays distinct from an empty one, because the sweep's fallback is meant
    // for the unreadable case only.
    if (!list)
        return std::nullopt;
    std::map<std::uint32_t, std::string> table;
    for (const native::ProcessEntry &entry : *list)
        table.emplace(entry.pid, entry.name);
    return table;
}

} // namespace

// Empty table and killer arguments are replaced by the real ones, while an empty fallback is
// passed on as it is.
CoachProcessSweep::CoachProcessSweep(Table table, ProcessKiller killer, Fallback fallback)
    : m_table(table ? std::move(table) : Table(&freshProcessTable))
    , m_killer(killer ? std::move(killer) : ProcessKiller(&defaultProcessKiller))
    , m_fallback(std::move(fallback))
{ }

int CoachProcessSweep::killAll(const std::function<void(const QString &)> &debug) const
{
    return native::killProcessesByImageName(
        kCoachExecutableName, m_table,
        [&](std::uint32_t pid) {
            const bool killed = m_killer(pid, KillSignal::kill);
            if (!killed && debug)
                debug(QStringLiteral("[Backend] could not kill coach PID %1").arg(pid));
            return killed;
        },
        m_fallback);
}

CoachPortReaper::CoachPortReaper(Clock &clock, ProcessKiller killer, HolderQuery holder, HeldProbe held)
    : m_clock(clock)
    , m_killer(killer ? std::move(killer) : ProcessKiller(&defaultProcessKiller))
    , m_holder(std::move(holder))
    , m_held(std::move(held))
{ }

bool CoachPortReaper::isPortHeld(int port) const
{
    if (m_held)
        return m_held(port);
    // Without an injected probe, a port counts as held when the allocator cannot bind it on
    // loopback.
    return !PortAllocator::canBindLoopback(port);
}

std::optional<std::uint32_t> CoachPortReaper::holderPid(int port) const
{
    // An injected query answers alone: its result is returned unfiltered and the system is not
    // asked.
    if (m_holder)
        return m_holder(port);
    try {
        const std::optional<std::uint32_t> pid = native::tcpListenerPid(std::uint16_t(port));
        // A pid of 0 becomes empty and ends the lookup. Only an answer without a pid goes on to
        // netstat on Windows, or to the empty result elsewhere.
        if (pid)
            return *pid == 0 ? std::nullopt : pid;
#if defined(_WIN32)
        const auto result = native::runProcessPreferHidden("netstat", { "-ano" }, true, std::chrono::seconds(5));
        return holderPidFromNetstat(QString::fromStdString(result.stdoutText), port);
#endif
    } catch (...) { }
    return std::nullopt;
}

std::optional<std::uint32_t> CoachPortReaper::holderPidFromNetstat(const QString &output, int port)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString suffix = QLatin1Char(':') + QString::number(port);
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QStringList fields = raw.trimmed().split(whitespace, Qt::SkipEmptyParts);
        if (fields.size() < 5 || fields[0].toUpper() != QLatin1String("TCP"))
            continue;
        bool listening = false;
        for (const QString &field : fields)
            listening = listening || field.toUpper() == QLatin1String("LISTENING");
        if (!listening || !fields[1].endsWith(suffix))
            continue;
        bool ok = false;
        const qint64 pid = fields.last().toLongLong(&ok);
        // The range check comes before the cast, which would otherwise wrap a larger number into
        // another pid. A line that fails it is passed over and the search goes on.
        if (ok && pid > 0 && pid <= 0xFFFFFFFFLL)
            return std::uint32_t(pid);
    }
    return std::nullopt;
}

bool CoachPortReaper::killByPort(int port, std::optional<std::uint32_t> expectedPid) const
{
    if (!expectedPid || *expectedPid == 0 || !processKillsAllowed())
        return false;
    // The holder is looked up again just before the kill, so a port that has since passed to
    // another process gives false and no signal.
    const std::optional<std::uint32_t> holder = holderPid(port);
    if (!holder || *holder != *expectedPid)
        return false;
    return m_killer(*holder, KillSignal::kill);
}

QCoro::Task<bool> CoachPortReaper::waitForRelease(int port, std::chrono::milliseconds limit)
{
    const auto deadline = m_clock.monotonic() + limit;
    while (m_clock.monotonic() < deadline) {
        if (!isPortHeld(port))
            co_return true;
        co_await m_clock.sleep(std::chrono::milliseconds(250));
    }
    // One last look after the deadline catches a port freed during the final sleep. With a limit
    // of 0 the loop is skipped and this look alone decides.
    co_return !isPortHeld(port);
}

QCoro::Task<bool> CoachPortReaper::reapIfHeld(int port, std::optional<std::uint32_t> expectedPid)
{
    try {
        if (!isPortHeld(port))
            co_return true;
        // The result is ignored on purpose: the port may become free without a kill, so only the
        // wait decides the answer.
        killByPort(port, expectedPid);
        co_return co_await waitForRelease(port);
    } catch (...) {
        co_return false;
    }
}

bool pidAlive(qint64 pid)
{
    // An id above 32 bits would be cut by the cast below and could name another process.
    if (pid <= 0 || pid > 0xFFFFFFFFLL)
        return false;
    try {
        // An empty answer means that the query could not tell. Windows then asks tasklist;
        // elsewhere the result is false.
        if (const std::optional<bool> alive = native::isPidAlive(std::uint32_t(pid)))
            return *alive;
#if defined(_WIN32)
        const auto result = native::runProcessPreferHidden(
            "tasklist", { "/FI", "PID eq " + std::to_string(pid), "/NH" }, true, std::chrono::seconds(5));
        return QString::fromStdString(result.stdoutText).contains(QString::number(pid));
#endif
    } catch (...) { }
    return false;
}

namespace { } // namespace

QCoro::Task<bool> waitForProcessExit(QPointer<QProcess> process, Clock &clock, std::chrono::milliseconds limit)
{
    const auto deadline = clock.monotonic() + limit;
    // The QPointer turns null when the QProcess is destroyed during a sleep, which counts as
    // ended. The state is tested before the deadline, so a process that has already ended gives
    // true even with a limit of 0.
    while (process && process->state() != QProcess::NotRunning) {
        if (clock.monotonic() >= deadline)
            co_return false;
        co_await clock.sleep(std::chrono::milliseconds(50));
    }
    co_return true;
}

namespace {

#if !defined(_WIN32)
void signalGroup(qint64 pid, int signal)
{
    if (pid <= 0)
        return;
    // The coach leads its own group (set at the spawn), so the group holds
    // the coach and what it started, nothing else. The pid alone is never
    // signalled: once the coach is reaped it may belong to another program.
    ::kill(-pid_t(pid), signal);
}
#endif

} // namespace

QCoro::Task<bool> terminateCoachProcess(
    QProcess *process, Clock &clock, std::chrono::milliseconds grace, std::chrono::milliseconds killWait)
{
    QPointer<QProcess> guard(process);
    if (!guard || guard->state() == QProcess::NotRunning)
        co_return true;
    // Read while the process still runs, since QProcess reports 0 once it has ended and both group
    // signals below need the id.
    const qint64 pid = guard->processId();
#if defined(_WIN32)
    Q_UNUSED(grace);
    guard->kill();
#else
    signalGroup(pid, SIGTERM);
    if (co_await waitForProcessExit(guard, clock, grace)) {
        // The group may still hold a grandchild that ignored the request.
        signalGroup(pid, SIGKILL);
        co_return true;
    }
    // The leader outlasted the grace period, so the whole group is killed and a second wait,
    // bounded by `killWait`, decides the result.
    signalGroup(pid, SIGKILL);
#endif
    co_return co_await waitForProcessExit(guard, clock, killWait);
}

} // namespace quorvalis
