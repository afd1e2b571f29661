#pragma once

// main()'s start-up: the services come up in one fixed order, every wait on
// something outside the process has a limit, and almost every step catches
// its own failure, logs it, appends it to app_errors.log and reports it, so
// that start-up goes on degraded rather than stopping. It ends early in one
// planned case: another copy holds the single-instance lock.

#include "startup/app_error_log.h"
#include "startup/startup_steps.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>

namespace quorvalis {

class Clock;

class StartupSequence
{
public:
    static constexpr std::chrono::milliseconds kInitLimit { 30'000 };
    static constexpr std::chrono::milliseconds kAnalyticsLimit { 30'000 };
    static constexpr std::chrono::milliseconds kRestoreLimit { 45'000 };
    static constexpr qint64 kImageCacheBytes = 52'428'800;
    static constexpr int kImageCacheImages = 100;
    static constexpr auto kLockFileName = "quorvalis.lock";

    enum class Outcome { AppRunning, StorageLocked, Failed };

    StartupSequence(StartupSteps &steps, AppErrorLog &errorLog, Clock &clock);

    QCoro::Task<Outcome> run();

    // Runs an initialisation with the 30 s limit; completes normally
    // whatever happens.
    QCoro::Task<> wrapInit(QString name, Initialisation init);

private:
    QCoro::Task<Outcome> runSteps();
    void installDeepLinkHandler();
    QCoro::Task<> restartLoopStep();
    QCoro::Task<> groupedInitialisations();
    QCoro::Task<> analyticsStep();
    QCoro::Task<> restoreStep();
    QCoro::Task<> tagErrorReportsWithPatchInfo();
    void failed(const QString &logLine, const QString &error, const char *reportStep = nullptr);

    StartupSteps &m_steps;
    AppErrorLog &m_errorLog;
    Clock &m_clock;
    AuthProvider *m_auth = nullptr;
};

} // namespace quorvalis
