#pragma once

// Ends coach processes and only coach processes: by the coach's image name,
// by port only when the listener is the previous coach's own process, and
// the supervised child itself.

#include "core/utils/clock.h"

#include <QPointer>
#include <QProcess>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace quorvalis {

enum class KillSignal { terminate, kill };

// False while the application runs under the automated test harness, which
// marks the process with QUORVALIS_TEST_HARNESS=1: tests on a shared machine
// must not sweep other runs' coaches. The first refusal prints one line.
bool processKillsAllowed();

using ProcessKiller = std::function<bool(std::uint32_t pid, KillSignal signal)>;
bool defaultProcessKiller(std::uint32_t pid, KillSignal signal);

// Disk-full and lock refusals by operating-system code: Windows 39/112 and
// 33/35, Linux ENOSPC/EDQUOT and EWOULDBLOCK/EAGAIN.
bool isDiskFullOsCode(int code);
bool isLockRefusedOsCode(int code);

class CoachProcessSweep
{
public:
    using Table = std::function<std::optional<std::map<std::uint32_t, std::string>>()>;
    // Runs when no process table can be read (taskkill by image on Windows).
    using Fallback = std::function<void()>;

    CoachProcessSweep(Table table = {}, ProcessKiller killer = {}, Fallback fallback = {});
    // Kills every process whose image name is "Quorvalis Coach.exe" in any
    // case; the count of kills sent.
    int killAll(const std::function<void(const QString &)> &debug = {}) const;

private:
    Table m_table;
    ProcessKiller m_killer;
    Fallback m_fallback;
};

class CoachPortReaper
{
public:
    using HolderQuery = std::function<std::optional<std::uint32_t>(int port)>;
    using HeldProbe = std::function<bool(int port)>;

    explicit CoachPortReaper(
        Clock &clock = Clock::system(), ProcessKiller killer = {}, HolderQuery holder = {}, HeldProbe held = {});

    bool isPortHeld(int port) const;
    std::optional<std::uint32_t> holderPid(int port) const;
    static std::optional<std::uint32_t> holderPidFromNetstat(const QString &output, int port);
    bool killByPort(int port, std::optional<std::uint32_t> expectedPid) const;
    QCoro::Task<bool> waitForRelease(int port, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // True when the port is free afterwards.
    QCoro::Task<bool> reapIfHeld(int port, std::optional<std::uint32_t> expectedPid);

private:
    Clock &m_clock;
    ProcessKiller m_killer;
    HolderQuery m_holder;
    HeldProbe m_held;
};

// Whether a process of this id lives; false for ids of 0 or below.
bool pidAlive(qint64 pid);

// True once the process has ended (or is gone), false after `limit`.
QCoro::Task<bool> waitForProcessExit(QPointer<QProcess> process, Clock &clock, std::chrono::milliseconds limit);

// Ends a supervised child and everything in its process group: on Linux a
// termination signal first and the kill signal when it has not exited after
// `grace`; on Windows a kill at once. Waits at most `grace` + `killWait` in
// all; true when the process is gone.
QCoro::Task<bool> terminateCoachProcess(QProcess *process, Clock &clock,
    std::chrono::milliseconds grace = std::chrono::seconds(2),
    std::chrono::milliseconds killWait = std::chrono::seconds(5));

} // namespace quorvalis
