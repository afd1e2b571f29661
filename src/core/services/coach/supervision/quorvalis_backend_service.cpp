/*
 * Installs, starts, watches and stops the coach process. A start passes the spawn gate, clears an
 * older coach, picks executable, ports and auth, may calibrate, spawns, and then polls /ready;
 * output and exit signals come back through handlers that share a StartContext with that wait.
 * Exits and failed launches go to the recovery supervisor, which calls back for a relaunch. Two
 * members tie the paths together: m_process tells whether a coach is running, m_stopRequested
 * whether its exit is wanted. The service can be destroyed during a wait, hence the QPointer
 * checks after co_await.
 */
#include "core/services/coach/supervision/quorvalis_backend_service.h"

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/delivery/coach_version.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/supervision/coach_process_spawn.h"
#include "core/utils/json.h"
#include "core/utils/with_timeout.h"
#include "native/hidden_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtDebug>
#include <qcorosignal.h>

namespace quorvalis {

namespace {

// The service constructed last, borrowed and not owned. The destructor clears it only when it
// still points to the object being destroyed, so a newer service stays registered when an older
// one goes.
QuorvalisBackendService *s_instance = nullptr;

QCoro::Task<> nothingToDo()
{
    co_return;
}

void ignoreRecord(const QString &, const QString &)
{ }

// The download's share of the install progress: 0 to 0.6.
DownloadProgress downloadProgressFor(std::function<void(double, const QString &)> onProgress)
{
    // Without a known total there is no fraction to compute, so nothing is reported. For 52428800
    // of 104857600 bytes the fraction is 0.5 * 0.6 = 0.3 and the text reads "50.0 MB / 100.0 MB",
    // a megabyte being 1048576 bytes.
    return [onProgress](qint64 received, qint64 total) {
        if (total <= 0 || !onProgress)
            return;
        onProgress(double(received) / double(total) * 0.6,
            QStringLiteral("Downloading... %1 MB / %2 MB")
                .arg(double(received) / 1048576.0, 0, 'f', 1)
                .arg(double(total) / 1048576.0, 0, 'f', 1));
    };
}

QString errorText(std::exception_ptr error)
{
    return exceptionMessage(error);
}

} // namespace

// The plain message is kept apart from what(), which carries the type name in front; toString()
// returns the prefixed form.
BackendConcurrentSpawnTimeoutException::BackendConcurrentSpawnTimeoutException(const QString &message)
    : std::runtime_error(("BackendConcurrentSpawnTimeoutException: " + message).toStdString()), m_message(message)
{ }

QString BackendConcurrentSpawnTimeoutException::toString() const
{
    return QString::fromStdString(what());
}

// State of one single start, held by shared_ptr in the ready wait and in the process handlers, so
// whichever ends last frees it. Because a relaunch gets a new context, late output or the exit of
// an old process cannot mark the new start as gone.
struct QuorvalisBackendService::StartContext
{
    StatusLine onStatusLine;
    BoundedOutputBuffer stdoutBuffer;
    BoundedOutputBuffer stderrBuffer;
    CoachStreamDecoder stdoutDecoder;
    CoachStreamDecoder stderrDecoder;
    // Set by the exit handler of this start's own process. The ready wait
    // follows that process only: once it is gone, the coach port may answer
    // for another start's coach.
    bool processGone = false;
    // The relaunch that an update exit of this start's process handed the
    // ready wait to.
    std::shared_ptr<CoachSpawnGate> relaunch;
};

namespace {

// Releases a gate once; a null or already released gate is left alone, so the release at the spawn
// and the one at the end of startBackend can both run. The flag and the error are set before the
// signal, because a waiter resumed by it reads the error at once.
void completeGate(const std::shared_ptr<CoachSpawnGate> &gate, std::exception_ptr error)
{
    if (!gate || gate->released)
        return;
    gate->released = true;
    gate->error = error;
    Q_EMIT gate->done();
}

// The flag is checked first because done() is emitted only once: a caller that comes after the
// release would wait for a signal that has already passed. The by-value shared_ptr keeps the gate
// alive during the wait, even when the start has dropped its own reference.
QCoro::Task<> waitAtGate(std::shared_ptr<CoachSpawnGate> gate)
{
    if (!gate->released) {
        auto signal = &CoachSpawnGate::done;
        co_await qCoro(gate.get(), signal);
    }
    if (gate->error)
        std::rethrow_exception(gate->error);
}

} // namespace

// Wires the recovery supervisor and the heartbeat monitor to this service. Both get callbacks over
// a QPointer and not over this, since a coroutine they started can still call back after the
// service is destroyed; each callback then answers with a neutral value such as false, 0 or a
// finished task.
QuorvalisBackendService::QuorvalisBackendService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_clock(m_deps.clock ? *m_deps.clock : Clock::system())
    , m_log(m_deps.supportDirectory, m_clock)
    , m_client(std::make_unique<CoachHttpClient>(
          CoachHttpClient::Dependencies { &m_clock, m_deps.network, [this] { return runtimeDir(); } }))
{
    if (m_deps.runtimeDir)
        m_runtimeDir = m_deps.runtimeDir;
    connect(&m_lifecycle, &CoachLifecycleNotifier::changed, this, &QuorvalisBackendService::onLifecycleChanged);
    QPointer<QuorvalisBackendService> self(this);
    CoachRecoverySupervisor::Collaborators recovery;
    recovery.notifier = &m_lifecycle;
    recovery.config = m_deps.recovery;
    // A plain lambda that returns a task made elsewhere and is no coroutine itself, so its
    // captures are not needed once the call has returned. nothingToDo() gives the caller something
    // to await when the service is gone.
    recovery.relaunch = [self]() -> QCoro::Task<> {
        if (self)
            return self->relaunchAfterUnexpectedExit();
        return nothingToDo();
    };
    recovery.isProcessAlive = [self] { return self && self->m_process; };
    recovery.killProcess = [self] {
        if (self && self->m_process)
            self->m_process->kill();
    };
    recovery.probe = [self]() -> QCoro::Task<CoachProbeOutcome> {
        if (self)
            return self->probeCoachHttp();
        // This inner lambda is a coroutine but captures nothing, so its frame does not depend on
        // the temporary lambda object that is destroyed at the end of the statement.
        return []() -> QCoro::Task<CoachProbeOutcome> { co_return CoachProbeOutcome::noAnswer; }();
    };
    recovery.isHibernating = m_deps.isHibernating;
    recovery.lastLiveHeartbeat
        = [self] { return self && self->m_heartbeat ? self->m_heartbeat->lastLiveHeartbeat() : std::nullopt; };
    recovery.telemetry = m_deps.recoveryTelemetry;
    recovery.log = [self](const QString &line) {
        if (self)
            self->log(line);
    };
    recovery.clock = &m_clock;
    // Copied before recovery is moved from on the next line; the heartbeat monitor further down
    // logs through the same function.
    const std::function<void(const QString &)> supervisorLine = recovery.log;
    m_recoverySupervisor = std::make_unique<CoachRecoverySupervisor>(std::move(recovery));

    CoachHeartbeatMonitor::Collaborators monitor;
    monitor.clock = &m_clock;
    monitor.runtimeDir = [self] { return self ? self->runtimeDir() : CoachRuntimeDir::resolve(); };
    // The monitor counts a coach as active only while a process exists and no stop is requested,
    // so a coach that falls silent during its own shutdown is not treated as hung.
    monitor.active = [self] { return self && !self->m_stopRequested && self->m_process; };
    monitor.pid = [self] { return self ? self->processId() : 0; };
    monitor.lifecycleReady = [self] { return self && self->lifecycle() == CoachLifecycle::ready; };
    monitor.perfCoachState = m_deps.perfCoachState;
    monitor.webhooksDeferred = m_deps.webhooksDeferred;
    monitor.reevaluateWebhooks = m_deps.reevaluateWebhooks;
    monitor.pidAlive = [](qint64 pid) { return pidAlive(pid); };
    monitor.reports = m_deps.reports;
    monitor.log = supervisorLine;
    monitor.kill = [self](CoachRecoveryCause cause) {
        if (self)
            self->m_recoverySupervisor->killForRecovery(cause);
    };
    monitor.interval = m_deps.heartbeatInterval;
    m_heartbeat = std::make_unique<CoachHeartbeatMonitor>(std::move(monitor));
    s_instance = this;
}

QuorvalisBackendService::~QuorvalisBackendService()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (m_process) {
        // Never leave a coach behind: the exit handler has no one to tell.
        m_process->disconnect(this);
        // The handlers are disconnected first because waitForFinished() can emit finished(), and
        // onExit would then run on a half-destroyed service. The wait blocks the thread for up to
        // two seconds so that the killed process can be collected.
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QuorvalisBackendService *QuorvalisBackendService::instance()
{
    return s_instance;
}

qint64 QuorvalisBackendService::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void QuorvalisBackendService::print(const QString &line) const
{
    if (m_deps.debug)
        m_deps.debug(line);
    else
        qDebug().noquote() << line;
}

// Resolved at the first use and then kept, so heartbeat file, process-group record and coach
// environment agree on one directory for the life of the service. A directory given in the
// dependencies was stored by the constructor and is never resolved again.
const CoachRuntimeDir &QuorvalisBackendService::runtimeDir()
{
    if (!m_runtimeDir)
        m_runtimeDir = CoachRuntimeDir::resolve();
    return *m_runtimeDir;
}

// Created when a calibration is first needed. stopBackend looks at m_calibration directly and not
// through this method, so that stopping does not create a service just to cancel it.
CoachCalibrationService &QuorvalisBackendService::calibrationService()
{
    if (!m_calibration) {
        QPointer<QuorvalisBackendService> self(this);
        m_calibration = std::make_unique<CoachCalibrationService>(m_clock, [self](QProcess &process) {
            launchIntoCoachJob(
                process,
                [self](const QString &line) {
                    if (self)
                        self->log(line);
                },
                QStringLiteral("Calibration probe"));
        });
    }
    return *m_calibration;
}

void QuorvalisBackendService::setCustomBinaryPath(const QString &path)
{
    m_customBinaryPath = path;
    print(QStringLiteral("[Quorvalis] Using custom binary: ") + path);
}

void QuorvalisBackendService::setLifecycle(CoachLifecycle lifecycle)
{
    m_lifecycle.set(lifecycle);
}

// Runs on each notifier change. On leaving ready it also clears the performance state and the
// voice warm-up, which described the coach that was ready; both would otherwise stay visible while
// no coach answers.
void QuorvalisBackendService::onLifecycleChanged()
{
    const CoachLifecycle lifecycle = m_lifecycle.value();
    const bool ready = lifecycle == CoachLifecycle::ready;
    if (m_deps.perfCoachReady)
        m_deps.perfCoachReady(ready, coachLifecycleName(lifecycle));
    if (!ready && m_deps.perfCoachState)
        m_deps.perfCoachState(std::nullopt, std::nullopt);
    if (!ready)
        setVoiceWarmup(std::nullopt);
    // A cause-only change is a change too: the chip's label follows it.
    Q_EMIT lifecycleChanged(lifecycle);
}

// An equal value ends here, so repeated reports of the same progress do not emit a signal each
// time.
void QuorvalisBackendService::setVoiceWarmup(std::optional<VoiceWarmupProgress> progress)
{
    if (progress == m_voiceWarmup)
        return;
    m_voiceWarmup = std::move(progress);
    Q_EMIT voiceWarmupChanged();
}

// An absent value clears the progress: it becomes nullopt, just as when the lifecycle leaves
// ready.
void QuorvalisBackendService::noteVoiceWarmup(const std::optional<Json> &value)
{
    setVoiceWarmup(value ? VoiceWarmupProgress::fromJson(*value) : std::nullopt);
}

// The member is emptied before the gate is completed, so a waiter that is resumed by the signal
// and calls startBackend again does not find the gate it has just left. Starting with no gate is
// harmless, as completeGate ignores null.
void QuorvalisBackendService::releaseSpawnGate(std::exception_ptr error)
{
    std::shared_ptr<CoachSpawnGate> gate = std::move(m_gate);
    m_gate.reset();
    completeGate(gate, error);
}

// Lets one start at a time run up to its spawn. A caller that arrives before the spawn waits at
// the gate and returns once the process is spawned, not once it is ready, or rethrows the error of
// that start. A caller that arrives after the spawn finds no gate, enters startBackendInner, sees
// m_process and polls /ready there.
QCoro::Task<> QuorvalisBackendService::startBackend(bool isRespawn, StatusLine onStatusLine)
{
    if (std::shared_ptr<CoachSpawnGate> gate = m_gate) {
        print(QStringLiteral("[Backend] startBackend: another start is in progress — waiting for it instead of "
                             "racing it"));
        QCoro::Task<> wait = waitAtGate(gate);
        co_await wait;
        co_return;
    }
    const auto ownGate = std::make_shared<CoachSpawnGate>();
    m_gate = ownGate;
    // A start can outlive the supervisor (a respawn waiting out its back-off
    // when the supervisor goes): nothing of it is touched after that.
    QPointer<QuorvalisBackendService> self(this);
    std::exception_ptr failure;
    try {
        // m_innerStart replaces the real start when it is set, while gate handling and error
        // passing around it stay the same.
        QCoro::Task<> inner
            = m_innerStart ? m_innerStart(isRespawn, onStatusLine) : startBackendInner(isRespawn, onStatusLine);
        co_await inner;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only this start's own gate: a start that fails after its spawn (its
    // coach gone before ready) must not end the gated phase of a later one.
    if (self && m_gate == ownGate)
        m_gate.reset();
    // Does nothing when the spawn has already released this gate. It matters for a start that
    // ended before its spawn, by an error or by a cancel: without it the waiting callers would
    // never resume.
    completeGate(ownGate, failure);
    if (failure)
        std::rethrow_exception(failure);
}

// Used when a process already exists and another caller is waiting for it. It returns only after a
// positive /ready answer and throws when the polls run out, because a normal return would tell the
// caller that the coach is ready.
QCoro::Task<> QuorvalisBackendService::concurrentSpawnWait()
{
    print(QStringLiteral("[Backend] startBackend: process already spawned by another caller — waiting for /ready "
                         "before returning"));
    for (int attempt = 1; attempt <= kConcurrentSpawnPolls; ++attempt) {
        QCoro::Task<bool> probe = checkBackendReady();
        if (co_await probe) {
            print(QStringLiteral("[Backend] /ready returned 200 after %1ms (concurrent-spawn wait)")
                      .arg(qint64(attempt) * kReadyPoll.count()));
            co_return;
        }
        QCoro::Task<> pause = m_clock.sleep(m_readyPoll);
        co_await pause;
    }
    print(QStringLiteral(
        "[Backend] ⚠️ /ready never returned 200 within 350s during concurrent-spawn wait — throwing "
        "so caller knows NOT to assume ready"));
    throw BackendConcurrentSpawnTimeoutException(
        QStringLiteral("/ready never returned 200 within 350s during concurrent-spawn wait"));
}

// The whole start, in an order that matters: clear the old coach, choose the executable, choose
// ports, prepare auth, build the environment from these, calibrate, spawn, release the gate, wait
// for ready. It returns normally when the start was cancelled or handed to a relaunch, and throws
// when the coach could not be launched or exited before it was ready.
QCoro::Task<> QuorvalisBackendService::startBackendInner(bool isRespawn, StatusLine onStatusLine)
{
    QPointer<QuorvalisBackendService> self(this);
    // A start without a status sink leaves the earlier one in place; crash respawns use
    // m_defaultStatus, so their messages reach whoever started the coach last with a sink.
    if (onStatusLine) {
        m_defaultStatus = onStatusLine;
        m_recoverySupervisor->setStatusSink(onStatusLine);
    }
    if (m_process) {
        QCoro::Task<> wait = concurrentSpawnWait();
        co_await wait;
        co_return;
    }
    // Stopped before the old coach is cleared, so that no watchdog tick judges a server which this
    // start is about to take down.
    m_recoverySupervisor->stopWatchdog();
    if (!m_log.open())
        throw std::runtime_error(
            QStringLiteral("cannot open the supervisor log in %1").arg(m_deps.supportDirectory).toStdString());
    {
        QCoro::Task<> clear = killExistingBackendProcess();
        co_await clear;
    }
    if (!self)
        co_return;
    // killExistingBackendProcess sets this flag and leaves it set. It must be cleared here, after
    // the clearing, or the check after the calibration would take it for a user's stop and cancel
    // the start. A stop that arrives from now on sets it again and is noticed there.
    m_stopRequested = false;

    const CoachBundleLayout bundle = layout();
    QString executable;
    if (m_customBinaryPath) {
        executable = *m_customBinaryPath;
        print(QStringLiteral("Using custom binary: ") + executable);
    } else {
        // The lookup context is a local of this coroutine, so it and its two callbacks stay alive
        // while the lookup is awaited.
        AssetLookupContext lookup { bundle, m_deps.appVersion, m_needsUpgrade, [this](const QString &l) { print(l); },
            [this](const QString &l) { log(l); }, m_deps.reporter };
        QCoro::Task<std::optional<QString>> find = lookupAssetBinary(lookup);
        const std::optional<QString> found = co_await find;
        if (!self)
            co_return;
        if (found) {
            executable = *found;
            print(QStringLiteral("Using asset binary: ") + executable);
            print(QStringLiteral("Working directory: ") + QFileInfo(executable).absolutePath());
        } else {
            // Finding nothing does not end the start: the bundle's default path is used for the
            // remaining steps.
            executable = bundle.defaultExecutablePath();
        }
    }
    const QString workingDirectory = QFileInfo(executable).absolutePath();
    // The three folders are made next to the executable, which is the coach's working directory. A
    // folder that cannot be created is only printed, and the start goes on.
    for (const char *name : { "logs", "data", "config" }) {
        const QString folder = QDir(workingDirectory).filePath(QLatin1String(name));
        if (QFileInfo(folder).isDir())
            continue;
        if (QDir().mkpath(folder))
            print(QStringLiteral("Created %1 directory").arg(QLatin1String(name)));
        else
            print(QStringLiteral("Could not create directories: cannot create %1").arg(folder));
    }
    print(QStringLiteral("Starting backend: ") + executable);
    print(QStringLiteral("Working dir: ") + workingDirectory);

    // Called before the ports are compared and copied into the environment, because ports.webhook
    // is not chosen here like the other two but taken as it stands.
    if (m_webhookHooks.ensureServer)
        m_webhookHooks.ensureServer();
    // A reference to the shared ports, so the new choice is also what later stop requests and the
    // port reaper use. The old coach was cleared above, while the previous values were still in
    // place; choosing new ports earlier would have sent its /stop to the wrong address.
    CoachPorts &ports = CoachPorts::current();
    const CoachPorts defaults = CoachPorts::defaults();
    ports.coachHttp = PortAllocator::findFree(defaults.coachHttp);
    ports.gsi = PortAllocator::findFree(defaults.gsi);
    if (ports.coachHttp != defaults.coachHttp || ports.gsi != defaults.gsi || ports.webhook != defaults.webhook)
        log(QStringLiteral(
            "⚠ Port conflict detected — using webhook=%1 coach_http=%2 gsi=%3 (defaults %4/%5/%6).")
                .arg(ports.webhook)
                .arg(ports.coachHttp)
                .arg(ports.gsi)
                .arg(defaults.webhook)
                .arg(defaults.coachHttp)
                .arg(defaults.gsi));

    std::optional<QString> gsiToken;
    if (m_deps.prepareGsiAuth) {
        try {
            // The outer optional says whether the preparation finished within five seconds, the
            // inner one whether it produced a token. A timeout, a missing token and an exception
            // all leave gsiToken empty, and the coach starts without it.
            auto prepared = withTimeout(m_deps.prepareGsiAuth(ports.gsi), std::chrono::seconds(5), m_clock);
            std::optional<std::optional<QString>> outcome = co_await prepared;
            if (outcome)
                gsiToken = *outcome;
        } catch (...) { }
        if (!self)
            co_return;
    }
    log(gsiToken ? QStringLiteral("GSI auth for this launch: provisioned")
                 : QStringLiteral("GSI auth for this launch: not provisioned (cfg not migrated yet)"));

    CoachEnvironmentInputs inputs;
    inputs.ports = ports;
    inputs.runtimeDir = runtimeDir().path();
    inputs.workingDirectory = workingDirectory;
    inputs.enableBotLobby = m_deps.enableBotLobby && m_deps.enableBotLobby();
    const QMap<QString, QString> environment = buildCoachEnvironment(
        m_deps.applicationEnvironment ? m_deps.applicationEnvironment() : processEnvironmentMap(), inputs);
    print(QStringLiteral("Environment vars: ") + describeLaunchVariables(environment).join(QStringLiteral(", ")));

    // Awaited before the spawn, so the probe and the real coach do not run side by side. It
    // receives the finished environment, from which the probe's own variant is derived.
    QCoro::Task<std::optional<CalibrationResult>> calibrate
        = runCalibrationStep(executable, environment, isRespawn, onStatusLine, workingDirectory);
    const std::optional<CalibrationResult> calibration = co_await calibrate;
    if (!self)
        co_return;
    if (calibration)
        print(QStringLiteral("[Backend] calibration: ") + calibration->toString());
    // stopBackend may have run while the calibration was awaited. It had no process to end then,
    // so the flag is its only trace, and this check is what keeps the coach from being spawned
    // after the user's stop. The start then returns without an error.
    if (m_stopRequested) {
        print(QStringLiteral("[Backend] stop requested during calibration — not spawning"));
        if (onStatusLine)
            onStatusLine(QStringLiteral("UIMSG - Startup cancelled."));
        setLifecycle(CoachLifecycle::stopped);
        co_return;
    }
    // Only a fresh measurement is announced; a cached result would repeat the same message at each
    // start.
    if (calibration && !calibration->fromCache() && onStatusLine)
        onStatusLine(userMessage(calibration->summary()));

    const CoachSpawnPlan plan = resolveCoachSpawnPlan(executable, false);
    const std::optional<QString> version = coachVersionFor(executable);
    const WebhookTokenPolicy policy = webhookTokenPolicyForCoachVersion(version);
    // Fresh auth is generated for each launch and activated before the process exists, so the app
    // side is prepared when the coach makes its first call. The same object goes to
    // startCoachProcess, which keeps both sides on one set of credentials.
    const CoachLaunchAuth auth = CoachLaunchAuth::generate(gsiToken);
    CoachLocalAuth::instance().activate(auth, policy);
    if (m_webhookHooks.onLaunch)
        m_webhookHooks.onLaunch(policy, version);

    auto context = std::make_shared<StartContext>();
    context->onStatusLine = onStatusLine;
    try {
        m_process = startCoachProcess(
            plan.executable, plan.arguments, environment, [this](const QString &l) { log(l); }, workingDirectory, auth);
    } catch (...) {
        // A spawn that fails is reported here and passed to recovery at once. Counting the launch
        // event first tells respawnCountingEarlyFailure that recovery already knows, so the same
        // failure is not counted twice against the restart budgets. The rethrow then ends the gate
        // with this error.
        const QString error = errorText(std::current_exception());
        log(QStringLiteral("Failed to start backend: ") + error);
        if (m_deps.reports)
            m_deps.reports->reportWontLaunch(plan.executable, error);
        ++m_launchEvents;
        m_recoverySupervisor->onLaunchFailed();
        m_process.reset();
        stopHeartbeatMonitor();
        throw;
    }
    // The gated phase ends with the spawn and not with ready: m_process is set now, so later
    // callers are turned to concurrentSpawnWait. Releasing it also lets a relaunch after an early
    // exit take a gate of its own while this start is still in its ready wait.
    releaseSpawnGate();
    rememberCoachGroup(m_process->processId());
    log(QStringLiteral("✅ Process started with PID: %1").arg(m_process->processId()));
    ++m_launchEvents;
    m_recoverySupervisor->onSpawned();
    startHeartbeatMonitor();

    // The handlers get the shared context, which lets the exit handler end the ready wait below by
    // setting processGone.
    attachProcessHandlers(context);

    log(QStringLiteral("Waiting for backend to be ready..."));
    const std::chrono::milliseconds waitStarted = m_clock.monotonic();
    QCoro::Task<bool> wait = readyWait(context);
    // The wait has three outcomes: true when this start's own coach is ready, false when the
    // service is gone or a relaunch has taken over, and an exception when the process exited. Only
    // true goes on to onReady, so a relaunch does not report ready twice.
    bool ownCoachReady = false;
    try {
        ownCoachReady = co_await wait;
    } catch (...) {
        if (self)
            recordReadyWait(waitStarted, true);
        throw;
    }
    if (!self)
        co_return;
    // A start that ends without its own coach ready saw that coach exit.
    recordReadyWait(waitStarted, !ownCoachReady);
    if (!ownCoachReady)
        co_return;
    log(QStringLiteral("✅ Backend is running and ready"));
    m_recoverySupervisor->onReady();
    // The restore is part of the start: callers return after it has finished, and an exception
    // from it leaves startBackend as a failed start although the coach is running.
    if (m_onCoachReady) {
        QCoro::Task<> restore = m_onCoachReady();
        co_await restore;
    }
}

// Measured on the monotonic clock, so a change of the system time does not distort the duration. A
// start handed to a relaunch is recorded as failed too, since its own coach did not become ready.
void QuorvalisBackendService::recordReadyWait(std::chrono::milliseconds started, bool failed)
{
    if (m_deps.perfRecordOperation)
        m_deps.perfRecordOperation(
            QStringLiteral("coach.ready_wait"), double((m_clock.monotonic() - started).count()), failed);
}

// Kept out of the coroutine bodies: GCC 12 destroys class-type captures of a
// lambda made inside a coroutine twice.
void QuorvalisBackendService::attachProcessHandlers(const std::shared_ptr<StartContext> &context)
{
    // The raw pointer identifies the process these handlers belong to. m_process may hold a later
    // one when the signal arrives, so onExit compares the two before it lets go of anything.
    QProcess *process = m_process.get();
    connect(process, &QProcess::readyReadStandardOutput, this, [this, context, process] {
        onOutput(context, true, context->stdoutDecoder.decode(process->readAllStandardOutput()));
    });
    connect(process, &QProcess::readyReadStandardError, this, [this, context, process] {
        onOutput(context, false, context->stderrDecoder.decode(process->readAllStandardError()));
    });
    // After a crash QProcess gives no meaningful exit code, so -1 stands in for it. This also
    // keeps a crash from being mistaken for the update exit.
    connect(process, &QProcess::finished, this, [this, context, process](int code, QProcess::ExitStatus status) {
        onExit(context, process, status == QProcess::CrashExit ? -1 : code);
    });
}

void QuorvalisBackendService::rememberCoachGroup(qint64 pid)
{
    // Read while the process is alive, right after the spawn. The memory copy is replaced even
    // when the read fails, so it does not keep naming an older coach's group. A record that cannot
    // be written is only logged, as the memory copy still serves this run.
    m_coachGroup = native::readProcessGroupIdentity(pid);
    if (!m_coachGroup)
        return;
    const CoachProcessGroupRecord record(runtimeDir().coachProcessGroupPath());
    if (!record.write(*m_coachGroup))
        log(QStringLiteral("Could not record the coach's process group in %1: what it starts may outlive an app "
                           "crash")
                .arg(record.path()));
}

// Ends processes that an earlier coach started and left behind. It does nothing while m_process is
// set, so a caller that has just stopped the coach must empty m_process first.
QCoro::Task<> QuorvalisBackendService::endCoachGroupLeftovers()
{
    // The running coach's group is its stop's to end.
    if (m_process)
        co_return;
    QPointer<QuorvalisBackendService> self(this);
    const CoachProcessGroupRecord record(runtimeDir().coachProcessGroupPath());
    // The file outlives this run; the memory covers a file that could not
    // be written. Under the test harness too: a group recorded in this
    // app's own runtime directory is its own.
    std::optional<native::ProcessGroupIdentity> group = record.read();
    if (!group)
        group = m_coachGroup;
    if (!group)
        co_return;
    QCoro::Task<CoachGroupEnd> end = endLeftoverCoachGroup(*group, m_clock);
    const CoachGroupEnd outcome = co_await end;
    if (!self)
        co_return;
    if (outcome == CoachGroupEnd::ended)
        log(QStringLiteral("Ended what coach PID %1 left running in its process group").arg(group->groupId));
    // Both records are kept when processes survive the kill, so the next start finds the group and
    // tries again. On the other outcomes they are dropped, which keeps a later start from acting
    // on a group number that the system may have reused.
    if (outcome == CoachGroupEnd::stillRunning) {
        log(QStringLiteral("Coach process group %1 still has processes after the kill; trying again at the next "
                           "start")
                .arg(group->groupId));
        co_return;
    }
    m_coachGroup.reset();
    record.remove();
}

// Given to the installer, which can run it long after this call. It is the same clearing a start
// does, so it also leaves m_stopRequested set, and the install has to reset the flag afterwards.
std::function<QCoro::Task<>()> QuorvalisBackendService::leftoverClearer()
{
    QPointer<QuorvalisBackendService> self(this);
    return [self]() -> QCoro::Task<> {
        if (self)
            return self->killExistingBackendProcess();
        return nothingToDo();
    };
}

// Binds the probe's port now, since the probe listens on a port of its own and not on the one in
// CoachPorts.
CoachCalibrationService::StopRequest QuorvalisBackendService::probeStopper(int port)
{
    QPointer<QuorvalisBackendService> self(this);
    return [self, port]() -> QCoro::Task<> {
        if (self)
            return self->stopProbe(port);
        return nothingToDo();
    };
}

// Polls /ready until this start's own coach answers. Each round first looks at processGone, then
// sleeps, then probes, so the first probe comes one poll interval after the spawn. There is no
// time limit here: a living coach is waited for as long as it takes, and only its exit or the end
// of the service stops the loop.
QCoro::Task<bool> QuorvalisBackendService::readyWait(std::shared_ptr<StartContext> context)
{
    QPointer<QuorvalisBackendService> self(this);
    const auto started = m_clock.monotonic();
    int polls = 0;
    int gone = 0;
    for (;;) {
        if (!self)
            co_return false;
        if (context->processGone) {
            // This start was ended by an update exit. It waits for the relaunch and rethrows its
            // error if it failed, so the original caller still learns the final result, but
            // returns false because the coach that is ready belongs to the other start.
            if (context->relaunch) {
                // The relaunch's start waits for its own coach and reports
                // that ready itself; this start ends with it.
                QCoro::Task<> relaunch = waitAtGate(context->relaunch);
                co_await relaunch;
                co_return false;
            }
            // A process that has gone without a relaunch is given ten more rounds: rounds one to
            // ten each raise the count and sleep one poll interval, and the eleventh throws. No
            // probe is sent in these rounds, because the continue below skips it.
            if (gone >= 10)
                throw std::runtime_error("Backend process exited before becoming ready");
            ++gone;
        }
        ++polls;
        QCoro::Task<> pause = m_clock.sleep(m_readyPoll);
        co_await pause;
        if (!self)
            co_return false;
        if (context->processGone)
            continue;
        QCoro::Task<bool> probe = checkBackendReady();
        const bool ready = co_await probe;
        if (!self)
            co_return false;
        const qint64 now = (m_clock.monotonic() - started).count();
        // An answer that arrives after this start's coach has gone came from
        // whatever holds the port now.
        if (ready && !context->processGone) {
            log(QStringLiteral("✅ Backend ready after %1ms (%2 checks)").arg(now).arg(polls));
            co_return true;
        }
        // Every fourth poll writes to the log and every 120th tells the user, who would otherwise
        // see no change during a long first launch.
        if (polls % 4 == 0)
            log(QStringLiteral("Still waiting ....(%1ms)").arg(now));
        if (polls % 120 == 0 && context->onStatusLine)
            context->onStatusLine(QStringLiteral(
                "UIMSG - Still starting up (first launch can take several minutes while Windows scans new files)..."));
    }
}

// Passes one decoded chunk on to all its readers: the buffer printed at exit, the log, the
// heartbeat monitor, the search for the voice provider and the status line. An empty chunk returns
// early, so it does not count as a sign of life.
void QuorvalisBackendService::onOutput(
    const std::shared_ptr<StartContext> &context, bool isStdout, const QString &chunk)
{
    if (chunk.isEmpty())
        return;
    (isStdout ? context->stdoutBuffer : context->stderrBuffer).write(chunk);
    log((isStdout ? QStringLiteral("Backend stdout: ") : QStringLiteral("Backend stderr: ")) + chunk);
    m_heartbeat->noteOutput();
    noteRuntimeTtsProvider(chunk);
    if (context->onStatusLine)
        context->onStatusLine(chunk.trimmed());
}

// Sorts an exit into one of three ways. A requested stop and an ordinary exit go to the recovery
// supervisor with the flag that tells them apart; the update exit relaunches directly, up to a
// limit. processGone is set first, because the ready wait must see it whichever way is taken.
void QuorvalisBackendService::onExit(const std::shared_ptr<StartContext> &context, QProcess *process, int code)
{
    context->processGone = true;
    log(QStringLiteral("Backend process exited with code: %1").arg(code));
    if (context->stdoutBuffer.isNotEmpty())
        log(QStringLiteral("Final stdout: ") + context->stdoutBuffer.toString());
    if (context->stderrBuffer.isNotEmpty())
        log(QStringLiteral("Final stderr: ") + context->stderrBuffer.toString());
    // stopBackend or a later start may already have replaced or dropped the process, and then its
    // successor must not be touched. deleteLater is needed because this code runs inside a signal
    // of that very QProcess, which must not be deleted before the signal returns.
    if (m_process.get() == process) {
        m_process.release()->deleteLater();
        stopHeartbeatMonitor();
    }
    if (code == kUpdateExitCode && m_stopRequested) {
        // The update is applied at the next start: a relaunch now would be
        // cut short by the stop that is under way.
        m_stopRequested = false;
        m_recoverySupervisor->onExit(code, true);
        return;
    }
    // An ordinary exit breaks the series of update exits, so their count and window start anew.
    // The exchange reads the stop flag and clears it in one step, so one stop request excuses one
    // exit and the next unexpected exit is treated as a crash.
    if (code != kUpdateExitCode) {
        m_updateExits = 0;
        m_updateExitWindowStart.reset();
        const bool stopRequested = std::exchange(m_stopRequested, false);
        if (!stopRequested && m_webhookHooks.onUnexpectedExit)
            m_webhookHooks.onUnexpectedExit();
        m_recoverySupervisor->onExit(code, stopRequested);
        return;
    }
    // The window is fixed at the first update exit and does not slide. With the 3 restarts in 300
    // s that the log lines name, exits at 0, 60 and 120 s are relaunched, while a fourth at 200 s
    // counts 4 and is left stopped. If the fourth came at 301 s instead, it would open a new
    // window and count as 1.
    const auto now = m_clock.monotonic();
    if (!m_updateExitWindowStart || now - *m_updateExitWindowStart > kUpdateExitWindow) {
        m_updateExitWindowStart = now;
        m_updateExits = 0;
    }
    ++m_updateExits;
    if (m_updateExits > kUpdateExitLimit) {
        log(QStringLiteral("Plugin update restart suppressed — %1 restarts within 300s suggests a bad patch. Leaving "
                           "backend stopped.")
                .arg(m_updateExits));
        m_recoverySupervisor->onPluginRestartSuppressed();
        return;
    }
    log(QStringLiteral("Plugin update applied (exit 42) — relaunching backend (%1/3)...").arg(m_updateExits));
    // The gate is put into the context before the relaunch begins, so the ready wait of the ended
    // start finds it and waits there. The task is not awaited, since a signal handler cannot wait;
    // respawnCountingEarlyFailure handles the errors itself and completes the gate.
    context->relaunch = std::make_shared<CoachSpawnGate>();
    // Awaited inside, so that a failed relaunch is logged and handed to
    // recovery instead of escaping as an uncaught error.
    respawnCountingEarlyFailure(context->onStatusLine ? context->onStatusLine : m_defaultStatus,
        QStringLiteral("Plugin update relaunch failed: "), context->relaunch);
}

// The recovery supervisor's relaunch. It shares the path of the update relaunch but passes no
// handover gate, because no earlier start is waiting for its result.
QCoro::Task<> QuorvalisBackendService::relaunchAfterUnexpectedExit()
{
    return respawnCountingEarlyFailure(m_defaultStatus, QStringLiteral("Coach crash-respawn failed: "));
}

// Relaunches the coach and keeps start errors from escaping to callers that do not handle them:
// the error is logged and, where nobody has done so yet, reported to recovery. The string and gate
// parameters are by value because the coroutine outlives the call that made them.
QCoro::Task<> QuorvalisBackendService::respawnCountingEarlyFailure(
    StatusLine onStatusLine, QString failureLine, std::shared_ptr<CoachSpawnGate> handover)
{
    QPointer<QuorvalisBackendService> self(this);
    // Tells later whether the start got as far as recovery. If the count is 7 here and the coach
    // is spawned, it becomes 8 and its exit is reported by onExit. If the supervisor log cannot be
    // opened, it is still 7 afterwards and the failure has to be reported below.
    const quint64 launchEventsBefore = m_launchEvents;
    std::exception_ptr failure;
    try {
        QCoro::Task<> start = startBackend(true, onStatusLine);
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed before the check for a destroyed service, so that a start waiting for this
    // handover is resumed in that case too.
    completeGate(handover, failure);
    if (!failure || !self)
        co_return;
    log(failureLine + errorText(failure));
    // A start that failed before its spawn raised no recovery event; left
    // alone, the lifecycle would stay reconnecting with nothing scheduled.
    if (m_launchEvents == launchEventsBefore && !m_process) {
        ++m_launchEvents;
        m_recoverySupervisor->onLaunchFailed();
    }
}

// One /ready check that answers true or false and turns its errors into false, so the polling
// loops need no error handling. Besides the answer it records the contact and passes the reply
// body to the local auth.
QCoro::Task<bool> QuorvalisBackendService::checkBackendReady()
{
    if (!m_deps.network)
        co_return false;
    QPointer<QuorvalisBackendService> self(this);
    try {
        QCoro::Task<CoachReply> request
            = m_client->get(CoachHttpClient::coachUrl(QStringLiteral("/ready")), std::chrono::seconds(3));
        const CoachReply reply = co_await request;
        if (!self)
            co_return false;
        // Noted before the status is examined: a reply of whatever status proves that a server is
        // answering, even if it is not ready yet.
        noteContact();
        if (reply.status != 200)
            co_return false;
        // A body that is not JSON is thrown into this method's own catch block, where it is
        // printed and counts as not ready.
        const std::optional<Json> body = reply.json();
        if (!body)
            throw std::runtime_error("FormatException: the /ready reply is not JSON");
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        CoachLocalAuth::instance().noteReadyBody(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        // Status 200 alone is not enough. The body must be an object whose "ready" is the boolean
        // true, so {"ready": false} or an array gives false.
        co_return body->is_object() && jsonAt(*body, "ready") == Json(true);
    } catch (...) {
        if (self)
            print(QStringLiteral("Backend not ready: ") + coachErrorText(std::current_exception()));
    }
    co_return false;
}

// The watchdog's probe, separate from checkBackendReady: it uses the watchdog's own timeout and
// returns an outcome instead of a yes or no, so the policy can tell kinds of silence apart.
QCoro::Task<CoachProbeOutcome> QuorvalisBackendService::probeCoachHttp()
{
    return m_client->probeReady({}, m_deps.recovery.watchdog.probeTimeout);
}

void QuorvalisBackendService::startHeartbeatMonitor()
{
    m_heartbeat->start();
}

void QuorvalisBackendService::stopHeartbeatMonitor()
{
    m_heartbeat->stop();
}

// Asks a coach to stop over HTTP and returns whether a reply came; the status of the reply is not
// looked at. A timeout still goes through the grace wait, as the coach may be busy stopping, while
// another failure returns false at once. With a 1500 ms timeout and a 250 ms grace, a silent coach
// costs about 1750 ms.
QCoro::Task<bool> QuorvalisBackendService::postStop(
    QString baseUrl, bool authenticate, std::chrono::milliseconds flushGrace, std::chrono::milliseconds timeout)
{
    if (!m_deps.network)
        co_return false;
    QPointer<QuorvalisBackendService> self(this);
    bool answered = false;
    // Kept for after the try block, where the service is first checked for being alive: printing
    // the failure uses the service.
    std::exception_ptr failure;
    try {
        CoachPostOptions options;
        options.authenticate = authenticate;
        QCoro::Task<CoachReply> request = m_client->post(QUrl(baseUrl + QStringLiteral("/stop")), timeout, options);
        co_await request;
        answered = true;
    } catch (...) {
        // A stop that is not answered in time goes on to the grace wait.
        if (!isCoachTimeout(std::current_exception()))
            failure = std::current_exception();
    }
    if (!self)
        co_return answered;
    if (failure) {
        print(QStringLiteral("[Backend] /stop to %1 not answered: %2").arg(baseUrl, coachErrorText(failure)));
        co_return false;
    }
    if (flushGrace > std::chrono::milliseconds(0)) {
        QCoro::Task<> grace = m_clock.sleep(flushGrace);
        co_await grace;
    }
    co_return answered;
}

// Ends coach processes by program name, including ones this service did not start. It does nothing
// unless process kills are allowed, and failures are swallowed because finding no process is the
// normal case.
void QuorvalisBackendService::sweepCoachProcessesByName()
{
    if (!processKillsAllowed())
        return;
    print(QStringLiteral("[Backend] Killing any existing Quorvalis Coach.exe processes..."));
    try {
        CoachProcessSweep sweep({}, {}, [] {
#if defined(_WIN32)
            // The /T switch takes the child processes along and /F forces the end. The inner catch
            // keeps a failed taskkill from breaking off the rest of the sweep.
            try {
                native::runProcessPreferHidden("taskkill", { "/F", "/IM", "Quorvalis Coach.exe", "/T" }, true);
            } catch (...) { }
#endif
        });
        sweep.killAll([this](const QString &l) { print(l); });
    } catch (...) {
        print(QStringLiteral("[Backend] No existing process to kill (OK)"));
    }
}

// Reads the process id that the last coach left in its heartbeat file. The read is limited to 1
// MiB, and a missing file, broken JSON or a value that is not a number gives nullopt. Values of
// zero or less and above 4294967295 are refused because they do not fit the unsigned 32-bit
// result.
std::optional<std::uint32_t> QuorvalisBackendService::heartbeatPid()
{
    const std::optional<QByteArray> bytes = readCoachWritableFile(runtimeDir().heartbeatPath(), 1 << 20);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonValue pid = document.object().value(QStringLiteral("pid"));
    if (!pid.isDouble() || pid.toDouble() <= 0 || pid.toDouble() > 4294967295.0)
        return std::nullopt;
    return std::uint32_t(pid.toDouble());
}

// Clears what an earlier coach left, from gentle to forceful: a /stop request, the sweep by name,
// the remaining process group, and last whoever still holds the two ports. It sets
// m_stopRequested, so that the exit of a coach ended here is not treated as a crash, and leaves it
// set; the caller must clear it before a new coach runs.
QCoro::Task<> QuorvalisBackendService::killExistingBackendProcess()
{
    QPointer<QuorvalisBackendService> self(this);
    m_stopRequested = true;
    {
        QCoro::Task<bool> stop = postStop(CoachPorts::current().coachBaseUrl(), true, std::chrono::milliseconds(250),
            std::chrono::milliseconds(1500));
        co_await stop;
    }
    if (!self)
        co_return;
    // The one-second pause is tied to the sweep: it gives ended processes time to disappear before
    // groups and ports are examined, and is left out where kills are not allowed.
    if (processKillsAllowed()) {
        sweepCoachProcessesByName();
        QCoro::Task<> settle = m_clock.sleep(std::chrono::seconds(1));
        co_await settle;
    }
    if (!self)
        co_return;
    // What the last coach started, even in a run that was killed: the
    // by-name sweep never reaches it, and the coach's own parent-death
    // signal does not pass on to it.
    {
        QCoro::Task<> group = endCoachGroupLeftovers();
        co_await group;
    }
    if (!self)
        co_return;
    // The heartbeat's process id tells the reaper which holder to expect on the ports. An error
    // here is printed and does not stop the start, since findFree can still move to other ports.
    try {
        const std::optional<std::uint32_t> expected = heartbeatPid();
        CoachPortReaper reaper(m_clock);
        for (const int port : { CoachPorts::current().coachHttp, CoachPorts::current().gsi }) {
            QCoro::Task<bool> reap = reaper.reapIfHeld(port, expected);
            co_await reap;
        }
    } catch (...) {
        print(QStringLiteral("[Backend] Port reaper skipped (OK): ") + errorText(std::current_exception()));
    }
}

// Stops the coach for good. The flag, the heartbeat monitor and the recovery supervisor are dealt
// with before anything is sent, so that an exit during the waits is seen as wanted and no respawn
// is scheduled. After that a /stop request, a termination and the clearing of the process group
// follow.
QCoro::Task<> QuorvalisBackendService::stopBackend()
{
    QPointer<QuorvalisBackendService> self(this);
    m_stopRequested = true;
    stopHeartbeatMonitor();
    m_recoverySupervisor->onIntentionalStop();
    // A start that is still calibrating has no m_process yet. Cancelling the probe lets that start
    // go on to its check of m_stopRequested, where it ends without spawning.
    if (m_calibration)
        m_calibration->cancel();
    // With nothing to stop, only leftovers are cleared. The stop flag stays set on purpose of that
    // check after the calibration; the next start clears it.
    if (!m_process) {
        QCoro::Task<> group = endCoachGroupLeftovers();
        co_await group;
        co_return;
    }
    print(QStringLiteral("🛑 Stopping backend..."));
    bool answered = false;
    {
        QCoro::Task<bool> stop = postStop(
            CoachPorts::current().coachBaseUrl(), true, std::chrono::milliseconds(0), std::chrono::seconds(2));
        answered = co_await stop;
    }
    if (!self)
        co_return;
    // m_process is tested again after each wait, because onExit releases it as soon as the coach
    // leaves by itself. Without a reply there is no reason to expect that, and the termination
    // follows directly.
    if (answered && m_process) {
        // A coach that accepted the request gets a moment to write its
        // clean-exit files and leave on its own before it is signalled.
        QCoro::Task<bool> leaving = waitForProcessExit(m_process.get(), m_clock, kStopAnsweredExitWait);
        co_await leaving;
        if (!self)
            co_return;
    }
    if (m_process) {
        QPointer<QProcess> process(m_process.get());
        QCoro::Task<bool> ended = terminateCoachProcess(process.data(), m_clock);
        co_await ended;
        if (!self)
            co_return;
    }
    // Must be empty before the next step: endCoachGroupLeftovers returns at once while a process
    // is set, and the coach's children would be left running.
    if (m_process)
        m_process.reset();
    {
        QCoro::Task<> group = endCoachGroupLeftovers();
        co_await group;
        if (!self)
            co_return;
    }
    log(QStringLiteral("✅ Backend stopped"));
    m_log.close();
}

// Finds out what the hardware can do before the coach starts, from the cache or by a probe run. It
// is never a reason not to start: a skipped, cancelled or failed calibration gives nullopt, and
// exceptions end in the log.
QCoro::Task<std::optional<CalibrationResult>> QuorvalisBackendService::runCalibrationStep(QString executable,
    QMap<QString, QString> environment, bool isRespawn, StatusLine onStatusLine, QString workingDirectory)
{
    QPointer<QuorvalisBackendService> self(this);
    try {
        const std::optional<QString> version = coachVersionFor(executable);
        const std::optional<QString> core = coachVersionCore(version);
        // Path and core version together name one coach build, so a coach that was updated in
        // place under the same path gets a probe of its own in the same session. An unknown
        // version is written as "-".
        const QString key = executable + QLatin1Char('|') + core.value_or(QStringLiteral("-"));
        // Tested before the cache and the skip reasons, because a coach below 1.8.2 does not know
        // the option and would not carry out a probe.
        if (core && compareCoachVersions(*core, QStringLiteral("1.8.2")) < 0) {
            log(QStringLiteral("[Backend] calibration: coach %1 predates --calibrate (needs 1.8.2) — not probing")
                    .arg(*version));
            co_return CoachCalibrationService::unsupportedResult();
        }
        const QString appVersion = m_deps.appVersion;
        // A cached result is filed under app version and coach version, so both must be known. It
        // is used even for a respawn or during a match, since the lookup comes before the skip
        // reasons and costs no probe.
        if (version && !appVersion.isEmpty() && m_deps.calibrationCache) {
            if (std::optional<CalibrationResult> hit = m_deps.calibrationCache->lookup(appVersion, *version)) {
                log(QStringLiteral("[Backend] calibration cached for app %1 / coach %2: %3")
                        .arg(appVersion, *version, hit->toString()));
                co_return hit;
            }
        }
        // The first reason that applies wins. The check for a running game comes last because it
        // is the only one that has to be awaited; the others are answered at once.
        std::optional<QString> skip;
        if (isRespawn)
            skip = QStringLiteral("respawn");
        else if (isMatchInProgress())
            skip = QStringLiteral("matchInProgress");
        else if (m_deps.isHibernating && m_deps.isHibernating())
            skip = QStringLiteral("hibernating");
        else if (m_calibrationKeysTried.contains(key))
            skip = QStringLiteral("alreadyThisSession");
        else if (m_deps.isDotaRunning) {
            QCoro::Task<bool> dota = m_deps.isDotaRunning();
            if (co_await dota)
                skip = QStringLiteral("dotaRunning");
        }
        if (!self)
            co_return std::nullopt;
        if (skip) {
            log(QStringLiteral("[Backend] calibration skipped (%1)").arg(*skip));
            co_return std::nullopt;
        }
        // Noted before the run, so a probe that throws is not repeated at each start of the
        // session. Only a stopped or cancelled run takes the key out again at the end.
        m_calibrationKeysTried.insert(key);
        const QString base = environment.value(QStringLiteral("QUORVALIS_RUNTIME_DIR"), runtimeDir().path());
        const QString probeDir = QDir(base).filePath(QStringLiteral("calibration"));
        QDir().mkpath(probeDir);
        QMap<QString, QString> probeEnvironment = environment;
        QList<int> probePorts;
        // Listening on port 0 lets the system choose a free port, and the server gives it back at
        // the end of each pass. The same number can therefore come up twice, which is why
        // duplicates are dropped until three different ones are found.
        while (probePorts.size() < 3) {
            QTcpServer server;
            if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
                throw std::runtime_error("no ephemeral port");
            if (!probePorts.contains(server.serverPort()))
                probePorts << server.serverPort();
        }
        // The probe gets a runtime folder and ports of its own, so its heartbeat is not read as
        // the real coach's and it does not take the ports chosen for the start that follows.
        probeEnvironment.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), probeDir);
        probeEnvironment.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(probePorts[0]));
        probeEnvironment.insert(QStringLiteral("QUORVALIS_GSI_PORT"), QString::number(probePorts[1]));
        probeEnvironment.insert(QStringLiteral("QUORVALIS_WEBHOOK_PORT"), QString::number(probePorts[2]));
        if (onStatusLine)
            onStatusLine(QStringLiteral("UIMSG - Checking your hardware — this takes about a minute, once."));
        // The stop callback gets the first of the three ports, the one the probe was told to serve
        // HTTP on, and the heartbeat reader looks into the probe's folder.
        QCoro::Task<CalibrationResult> run = calibrationService().calibrate(executable, probeStopper(probePorts[0]),
            probeEnvironment, CoachCalibrationService::heartbeatReaderFor(probeDir), workingDirectory);
        const CalibrationResult result = co_await run;
        if (!self)
            co_return std::nullopt;
        // For these three ends the by-name sweep removes a probe process that may still be
        // running, before the real coach is spawned.
        const std::optional<ProbeEnd> end = result.probeEnd();
        if (end == ProbeEnd::normalPipeline || end == ProbeEnd::cap || end == ProbeEnd::cancelled)
            sweepCoachProcessesByName();
        // A result is stored and returned only if the run was not interrupted. Otherwise the key
        // is removed, so that the next start may probe again instead of skipping it as already
        // done.
        if (!m_stopRequested && end != ProbeEnd::cancelled) {
            if (version && !appVersion.isEmpty() && m_deps.calibrationCache) {
                QCoro::Task<> store = m_deps.calibrationCache->store(result, appVersion, *version);
                co_await store;
            }
            co_return result;
        }
        m_calibrationKeysTried.remove(key);
    } catch (...) {
        if (self)
            log(QStringLiteral("[Backend] calibration step failed (coach starts anyway): ")
                + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Returns the provider named last in the text, because a later line describes the newer session. A
// text with a line for CUDAExecutionProvider followed by one for CPUExecutionProvider gives
// CPUExecutionProvider; without a matching line the result is nullopt.
std::optional<QString> runtimeTtsProviderIn(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("\\[KOKORO\\] ONNX session active provider: (\\w+)"));
    std::optional<QString> last;
    QRegularExpressionMatchIterator it = line.globalMatch(text);
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

// Every provider name with the usual ending counts as GPU except the CPU one:
// CUDAExecutionProvider gives true, CPUExecutionProvider and a bare "cuda" give false.
bool isGpuTtsProvider(const QString &provider)
{
    return provider.endsWith(QLatin1String("ExecutionProvider")) && provider != QLatin1String("CPUExecutionProvider");
}

// Acts on the first GPU provider seen and ignores the rest of the output for the life of this
// service, since nothing resets the flag. It is set before the reconciling starts, because that
// runs on without being awaited while more output arrives.
void QuorvalisBackendService::noteRuntimeTtsProvider(const QString &chunk)
{
    if (m_gpuVoiceNoted)
        return;
    const std::optional<QString> provider = runtimeTtsProviderIn(chunk);
    if (!provider || !isGpuTtsProvider(*provider))
        return;
    m_gpuVoiceNoted = true;
    reconcileCalibrationWithRuntimeTts(*provider);
}

// Compares the stored calibration with what the coach really does. When the cache entry is
// dropped, the tried keys are cleared as well; otherwise the next start in this session would skip
// the probe and the dropped result would not be replaced.
QCoro::Task<> QuorvalisBackendService::reconcileCalibrationWithRuntimeTts(QString provider)
{
    if (!m_deps.calibrationCache)
        co_return;
    QPointer<QuorvalisBackendService> self(this);
    try {
        QCoro::Task<bool> drop = m_deps.calibrationCache->dropIfVoiceContradicted();
        const bool dropped = co_await drop;
        if (!self || !dropped)
            co_return;
        m_calibrationKeysTried.clear();
        log(QStringLiteral(
            "[Backend] coach reports TTS on %1, but the stored calibration said voice stays on the CPU — "
            "dropped it; the next launch re-checks")
                .arg(provider));
    } catch (...) {
        if (self)
            log(QStringLiteral("[Backend] calibration reconcile failed: ") + errorText(std::current_exception()));
    }
}

// Sent without authentication: the credentials for a launch are generated only after the
// calibration step, so the probe has not been given any. An absent port means there is nothing to
// stop.
QCoro::Task<> QuorvalisBackendService::stopProbe(std::optional<int> port)
{
    if (!port)
        co_return;
    QCoro::Task<bool> stop = postStop(QStringLiteral("http://localhost:%1").arg(*port), false,
        std::chrono::milliseconds(250), std::chrono::milliseconds(1500));
    co_await stop;
}

// Judges the installed coach and remembers in m_needsUpgrade whether it is outdated, which the
// executable lookup of the next start reads. Without an install directory the default result is
// returned and m_needsUpgrade stays as it was.
QCoro::Task<CoachInstallCheck> QuorvalisBackendService::checkCoachInstall()
{
    const CoachBundleLayout bundle = layout();
    auto record = [this](const QString &line) {
        if (m_deps.lifecycleRecord)
            m_deps.lifecycleRecord(line, QStringLiteral("coach"));
    };
    if (!QFileInfo(bundle.installDirectoryPath()).isDir())
        co_return CoachInstallCheck {};
    const std::optional<QString> bundleDir = bundle.bundleDirectory([this](const QString &l) { print(l); });
    if (!bundleDir)
        throw std::runtime_error("the coach bundle directory cannot be created");
    // Must run before the evaluation: an install that broke off during its swap is first put back
    // to the previous coach, so that the check judges a complete bundle.
    if (recoverInterruptedBootstrapInstall(CoachBundleLayout::bootstrapSwapPaths(*bundleDir)))
        record(QStringLiteral("[Backend] restored the previous Coach after an interrupted install"));
    const CoachInstallCheck check = evaluateCoachInstall(bundle.installDirectoryPath(), *bundleDir, m_deps.appVersion);
    m_needsUpgrade = check.state == CoachInstallState::needsUpgrade;
    record(QStringLiteral("[Backend] Coach install check: ") + coachInstallStateName(check.state)
        + (check.reason ? QStringLiteral(" (%1)").arg(*check.reason) : QString()));
    co_return check;
}

// Downloads and installs the coach in stages: manifest, choice of entry, download, hash check,
// swap. Errors are tagged with the stage they came from, and all those inside the try block meet
// at the end, where the download is removed and one classified exception is thrown.
QCoro::Task<> QuorvalisBackendService::downloadAndPrepareBackend(
    std::function<void(double, const QString &)> onProgress)
{
    QPointer<QuorvalisBackendService> self(this);
    const CoachBundleLayout bundle = layout();
    auto progress = [&](double fraction, const QString &text) {
        if (onProgress)
            onProgress(fraction, text);
    };
    // Falls back to a function that does nothing, so the record can be called and handed on below
    // without testing it each time.
    LifecycleRecord record = m_deps.lifecycleRecord ? m_deps.lifecycleRecord : LifecycleRecord(&ignoreRecord);
    const std::optional<QString> installDir = bundle.installDirectory();
    if (!installDir)
        throw CoachInstallException(
            CoachInstallStage::diskSpace, QStringLiteral("cannot create the install directory"));
    const QString download = bundle.downloadFilePath();
    std::exception_ptr failure;
    try {
        progress(0.0, QStringLiteral("Starting download..."));
        record(QStringLiteral("[Backend] Coach download starting"), QStringLiteral("coach"));
        CoachManifestSource *manifests = m_deps.manifests;
        std::optional<CoachPlatformEntry> entry;
        try {
            // A manifest that is already there is used at once; the wait is only for the case that
            // none has arrived yet. Without a source both steps are skipped, and the missing entry
            // is reported further down.
            std::optional<CoachManifest> manifest = manifests ? manifests->manifest() : std::nullopt;
            if (!manifest && manifests) {
                QCoro::Task<std::optional<CoachManifest>> wait = manifests->waitForManifest();
                manifest = co_await wait;
            }
            if (manifest)
                entry = manifest->currentPlatformEntry();
        } catch (const CoachInstallException &) {
            // An install exception already names its stage and passes unchanged. Only other errors
            // are wrapped as manifest failures.
            throw;
        } catch (...) {
            throw CoachInstallException(CoachInstallStage::manifest, errorText(std::current_exception()));
        }
        if (!entry || entry->url().isEmpty()) {
            const std::optional<QString> lastError = manifests ? manifests->lastError() : std::nullopt;
            const QString detail
                = lastError && !lastError->isEmpty() ? *lastError : QStringLiteral("CDN fetch did not complete");
            throw CoachInstallException(CoachInstallStage::manifest,
                QStringLiteral("Coach manifest unreachable — cannot bootstrap the Coach binary. Check your internet "
                               "connection and restart Quorvalis. (Manifest URL: %1)")
                    .arg(detail));
        }
        std::function<QCoro::Task<std::optional<CoachPlatformEntry>>()> fetchProduction;
        if (manifests) {
            // This lambda is a coroutine with a capture, so the lambda object must outlive its
            // task. It does, because fetchProduction is a local of the surrounding coroutine and
            // stays in place while the selection is awaited.
            fetchProduction = [manifests]() -> QCoro::Task<std::optional<CoachPlatformEntry>> {
                QCoro::Task<std::optional<CoachManifest>> fetch = manifests->fetchProductionManifest();
                const std::optional<CoachManifest> production = co_await fetch;
                if (!production)
                    co_return std::nullopt;
                co_return production->currentPlatformEntry();
            };
        }
        QCoro::Task<BootstrapCoachSelection> select = selectBootstrapCoachEntry(
            m_deps.appVersion, *entry, manifests ? manifests->isOnProductionManifest() : true, fetchProduction, record);
        const BootstrapCoachSelection selection = co_await select;
        const CoachPlatformEntry &chosen = selection.entry;
        record(
            QStringLiteral("[Backend] Using manifest URL: %1 (version %2, source %3, sha256 %4…)")
                .arg(chosen.url(), chosen.version(), coachEntrySourceName(selection.source), chosen.sha256().left(12)),
            QStringLiteral("coach"));
        const QString bundleDir = bundle.bundleDirectory().value_or(bundle.bundleDirectoryPath());
        // The manifest offers the very version that is on disk although it lies below the required
        // floor. Downloading it again would install the same version and lead back to this point
        // at the next check, so the installed coach is kept and the method ends as a success.
        if (const std::optional<FloorConflictRollback> conflict
            = detectFloorConflictRollback(bundleDir, chosen.version())) {
            const QString line
                = QStringLiteral("[QuorvalisBackendService] Manifest version %1 == on-disk version; floor "
                                 "mismatch expected=1.7.0. Skipping re-download to avoid unbounded loop "
                                 "(rollback below floor).")
                      .arg(chosen.version());
            print(line);
            record(line, QStringLiteral("coach"));
            if (m_deps.reporter) {
                m_deps.reporter->captureMessage(QStringLiteral("Coach rollback below floor — skipping re-download"),
                    ReportLevel::warning, {},
                    { { QStringLiteral("coach_bootstrap"), QStringLiteral("floor_conflict_rollback") } },
                    { { QStringLiteral("floor"), conflict->floor }, { QStringLiteral("on_disk"), conflict->onDisk },
                        { QStringLiteral("manifest"), conflict->manifest } });
            }
            progress(1.0, QStringLiteral("Ready!"));
            co_return;
        }
        const QString sha = requiredCoachBundleSha(chosen);
        if (!m_deps.network)
            throw CoachInstallException(CoachInstallStage::download, QStringLiteral("no network"));
        ResumableDownloader downloader(*m_deps.network, m_clock);
        qint64 written = 0;
        try {
            // The size is passed on only when the manifest gives at least 1 byte; a value of 0 is
            // treated as unknown and not as an expected empty file.
            QCoro::Task<qint64> fetch = downloader.downloadToFile(download,
                chosen.sizeBytes() >= 1 ? std::optional<qint64>(chosen.sizeBytes()) : std::nullopt,
                downloadProgressFor(onProgress), chosen.url(), false);
            written = co_await fetch;
        } catch (const DownloadIoError &) {
            // Passed on untagged, so classifyInstallError can judge a file error by its own type;
            // the other errors become download failures.
            throw;
        } catch (...) {
            throw CoachInstallException(CoachInstallStage::download, errorText(std::current_exception()));
        }
        record(QStringLiteral("[Backend] Coach download complete (%1 bytes)").arg(written), QStringLiteral("coach"));
        progress(0.58, QStringLiteral("Verifying download..."));
        QCoro::Task<std::optional<QString>> hashing = sha256OfFile(download);
        const QString actual = (co_await hashing).value_or(QString());
        // The comparison comes before anything is unpacked, so a bundle with a different hash
        // never reaches the swap. The exception leads to the removal of the file below, which
        // keeps a retry from continuing with the rejected data.
        if (actual != sha) {
            if (m_deps.reporter) {
                m_deps.reporter->captureMessage(QStringLiteral("Coach first-launch SHA-256 mismatch — bundle rejected"),
                    ReportLevel::fatal, {},
                    { { QStringLiteral("backend_first_launch"), QStringLiteral("sha_mismatch") } },
                    { { QStringLiteral("expected_sha"), sha }, { QStringLiteral("actual_sha"), actual } });
            }
            throw CoachInstallException(
                CoachInstallStage::verify, QStringLiteral("SHA-256 mismatch: expected=%1 actual=%2").arg(sha, actual));
        }
        print(QStringLiteral("✅ SHA-256 verified against manifest"));
        progress(0.75, QStringLiteral("Installing..."));
        // The running coach is stopped by the installer through stopCoaches and not before the
        // download, so it can keep running while the bundle is fetched and verified. The stamp is
        // the app version that this install is made for.
        AtomicInstallRequest request;
        request.stamp = m_deps.appVersion;
        request.record = record;
        request.paths = CoachBundleLayout::bootstrapSwapPaths(bundleDir);
        request.stampFile = bundle.versionStampPath();
        request.stopCoaches = leftoverClearer();
        request.archive = download;
        request.reporter = m_deps.reporter;
        QCoro::Task<QString> install = installCoachBundleAtomically(std::move(request));
        co_await install;
        if (self) {
            // The leftover clearing of the install leaves a stop requested.
            m_stopRequested = false;
            m_needsUpgrade = false;
        }
        progress(1.0, QStringLiteral("Ready!"));
        print(QStringLiteral("✅ Backend prepared and ready"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, as the successful paths return inside the try block. Removing
    // the file makes the next attempt start from an empty download.
    QFile::remove(download);
    const CoachInstallException classified = classifyInstallError(failure);
    record(QStringLiteral("[Backend] Coach install failed: ") + classified.toString(), QStringLiteral("coach"));
    throw classified;
}

} // namespace quorvalis
