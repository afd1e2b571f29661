/*
 * Starts a coach as a QProcess with an explicit environment and then assigns it to one shared
 * kill-on-close job. startCoachProcess configures the process and hands it to launchIntoCoachJob,
 * which prepares the child, starts it, waits for the start and passes the pid to CoachJobObject. A
 * failed start throws, while a failed assignment is only reported. The job object keeps the
 * outcome of the job's creation and the state of its log throttle between calls.
 */
#include "core/services/coach/supervision/coach_process_spawn.h"

#include <QProcessEnvironment>

#if !defined(_WIN32)
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace quorvalis {

QString CoachSpawnPlan::toString() const
{
    return QStringLiteral("CoachSpawnPlan(executable: %1, arguments: [%2], parentDeathProtected: %3)")
        .arg(executable, arguments.join(QStringLiteral(", ")),
            parentDeathProtected ? QStringLiteral("true") : QStringLiteral("false"));
}

// The plan depends on the platform alone and carries no arguments.
CoachSpawnPlan resolveCoachSpawnPlan(const QString &executable, bool parentDeathWrapperAvailable)
{
    Q_UNUSED(parentDeathWrapperAvailable);
#if defined(_WIN32)
    return { executable, {}, false };
#else
    return { executable, {}, true };
#endif
}

CoachJobObject &CoachJobObject::instance()
{
    // Built at the first use and kept until the program exits. The job handle must live that long,
    // because closing the last handle of a kill-on-close job ends the processes in it.
    static CoachJobObject job;
    return job;
}

CoachJobObject::CoachJobObject(CreateJob create, Now now)
    : m_create(std::move(create)), m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
{ }

native::JobResult CoachJobObject::assign(qint64 processId)
{
    try {
        if (!m_attempted) {
            // Set before the attempt, so a creation that fails or throws is not tried again; later
            // calls repeat the stored result.
            m_attempted = true;
            try {
                native::KillOnCloseJob::Created created = m_create();
                m_creation = created.result;
                if (created.job)
                    m_job.emplace(std::move(*created.job));
            } catch (const std::exception &error) {
                // The "create: " prefix tells this apart from an exception thrown by the
                // assignment itself.
                m_creation = native::JobResult::fail(
                    native::JobFailure::exception, std::nullopt, std::string("create: ") + error.what());
            }
        }
        native::JobResult result;
        if (m_job)
            result = m_job->assign(processId);
        else if (m_creation)
            result = *m_creation;
        else
            result = native::JobResult::fail(native::JobFailure::unavailable);
        // notWindows is the expected result on other platforms and would only fill the log.
        if (!result.ok && result.failure != native::JobFailure::notWindows)
            logFailure(processId, result);
        return result;
    } catch (const std::exception &error) {
        return native::JobResult::fail(native::JobFailure::exception, std::nullopt, error.what());
    }
}

// At most one line is logged per minute, counted from the last logged one. With failures at 0, 20,
// 40 and 70 seconds, the first is logged, the next two are counted, and the one at 70 is logged
// with "+2 earlier failure(s)".
void CoachJobObject::logFailure(qint64 processId, const native::JobResult &result)
{
    const QDateTime now = m_now();
    if (m_lastReport && m_lastReport->msecsTo(now) < 60'000) {
        ++m_suppressed;
        return;
    }
    m_lastReport = now;
    const int suppressed = std::exchange(m_suppressed, 0);
    QString line = QStringLiteral("[CoachJob] pid %1 not tied to the app: %2")
                       .arg(processId)
                       .arg(QString::fromStdString(result.toString()));
    if (suppressed >= 1)
        line += QStringLiteral(" (+%1 earlier failure(s) not shown)").arg(suppressed);
    if (m_debug)
        m_debug(line);
}

// Empty means that there is nothing worth logging. A process that exited before the assignment
// gets no warning about outliving the app, since it is already gone.
std::optional<QString> describeCoachJobResult(const QString &role, qint64 pid, const native::JobResult &result)
{
    if (result.ok)
        return QStringLiteral("%1 PID %2 tied to the app (kill-on-close job)").arg(role).arg(pid);
    if (result.failure == native::JobFailure::notWindows)
        return std::nullopt;
    const QString text = QString::fromStdString(result.toString());
    if (result.failure == native::JobFailure::exitedBeforeAssignment)
        return QStringLiteral("%1 PID %2 NOT tied to the app (%3)").arg(role).arg(pid).arg(text);
    return QStringLiteral("%1 PID %2 NOT tied to the app (%3); it would outlive an app crash")
        .arg(role)
        .arg(pid)
        .arg(text);
}

// Must run before start(), because the modifier only affects a child forked afterwards. The group
// and the death signal set there carry over into the executed coach.
void prepareCoachChild(QProcess &process)
{
#if !defined(_WIN32)
    // Runs in the child between fork and exec: only async-signal-safe calls.
    // Its own group lets the job and a stop reach everything the coach
    // starts; the parent-death signal covers the application being killed.
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
#else
    Q_UNUSED(process);
#endif
}

void launchIntoCoachJob(QProcess &process, const std::function<void(const QString &)> &log, const QString &role)
{
    prepareCoachChild(process);
    process.start();
    // QProcess reports a failed exec through a pipe right after the fork, so
    // this wait is short whatever the coach does next.
    if (!process.waitForStarted(10'000))
        throw CoachProcessError(process.errorString().toStdString());
    // The pid is valid only after the successful wait above. The coach is already running by now,
    // so it can exit before the assignment, which has its own failure value.
    const qint64 pid = process.processId();
    try {
        const native::JobResult result = CoachJobObject::instance().assign(pid);
        if (const std::optional<QString> line = describeCoachJobResult(role, pid, result); line && log)
            log(*line);
    } catch (...) {
        // The job outcome never fails the start.
    }
}

std::unique_ptr<QProcess> startCoachProcess(const QString &executable, const QStringList &arguments,
    const QMap<QString, QString> &environment, const std::function<void(const QString &)> &log,
    const QString &workingDirectory, const std::optional<CoachLaunchAuth> &auth, const QString &role)
{
    // The authentication is applied to a copy, so the caller's map stays unchanged.
    const QMap<QString, QString> launchEnvironment = auth ? auth->applyTo(environment) : environment;
    QProcessEnvironment processEnvironment;
    // Filled from the map and not from the system environment: a variable the coach needs must be
    // in `environment` or be added by `auth`.
    for (auto it = launchEnvironment.cbegin(); it != launchEnvironment.cend(); ++it)
        processEnvironment.insert(it.key(), it.value());
    auto process = std::make_unique<QProcess>();
    process->setProgram(executable);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingDirectory);
    process->setProcessEnvironment(processEnvironment);
    // Standard output and error stay on separate pipes, so the owner can read each on its own.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setInputChannelMode(QProcess::ManagedInputChannel);
    // If this throws, the unique_ptr destroys the QProcess. Otherwise the caller owns a started
    // process, and destroying that object while the coach runs kills it.
    launchIntoCoachJob(*process, log, role);
    return process;
}

} // namespace quorvalis
