#pragma once

// Starts a coach process (the real coach or its one-shot hardware check) and
// ties it to the application's lifetime through one application-wide
// kill-on-close job.

#include "core/services/coach/supervision/coach_ports.h"
#include "native/kill_on_close_job.h"

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

struct CoachSpawnPlan
{
    QString executable;
    QStringList arguments;
    // On Linux the child gets a parent-death signal and its own process
    // group; Windows relies on the job alone.
    bool parentDeathProtected = false;

    QString toString() const;
};

CoachSpawnPlan resolveCoachSpawnPlan(const QString &executable, bool parentDeathWrapperAvailable);

class CoachJobObject
{
public:
    using DebugLogger = std::function<void(const QString &)>;
    using Now = std::function<QDateTime()>;
    using CreateJob = std::function<native::KillOnCloseJob::Created()>;

    static CoachJobObject &instance();
    explicit CoachJobObject(CreateJob create = &native::KillOnCloseJob::create, Now now = {});

    // Never throws. The job is created at the first call, once per run.
    native::JobResult assign(qint64 processId);
    void setDebugLogger(DebugLogger logger) { m_debug = std::move(logger); }

private:
    void logFailure(qint64 processId, const native::JobResult &result);

    CreateJob m_create;
    Now m_now;
    DebugLogger m_debug;
    bool m_attempted = false;
    std::optional<native::KillOnCloseJob> m_job;
    std::optional<native::JobResult> m_creation;
    std::optional<QDateTime> m_lastReport;
    int m_suppressed = 0;
};

std::optional<QString> describeCoachJobResult(const QString &role, qint64 pid, const native::JobResult &result);

// Makes `process` start in its own process group with a parent-death signal
// (Linux), so the job can hold the whole group.
void prepareCoachChild(QProcess &process);

// Starts `process` as configured and ties it to the job, writing the outcome
// line to `log`. Throws std::runtime_error when the process does not start.
void launchIntoCoachJob(QProcess &process, const std::function<void(const QString &)> &log, const QString &role);

class CoachProcessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The executable started directly (no shell) with exactly `environment`,
// attached with piped streams; throws CoachProcessError when it fails to start.
std::unique_ptr<QProcess> startCoachProcess(const QString &executable, const QStringList &arguments,
    const QMap<QString, QString> &environment, const std::function<void(const QString &)> &log,
    const QString &workingDirectory, const std::optional<CoachLaunchAuth> &auth = std::nullopt,
    const QString &role = QStringLiteral("Coach"));

} // namespace quorvalis
