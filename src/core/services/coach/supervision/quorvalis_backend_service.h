#pragma once

// The one supervisor of the local coach process: it installs it on first
// run, starts it with its ports, tokens and environment, reads its output,
// waits for it to become ready, and stops it. Every other part of the
// application starts, stops and probes the coach only through it.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/link/calibration_cache.h"
#include "core/services/coach/link/coach_calibration_service.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/coach_health.h"
#include "core/services/coach/supervision/coach_install.h"
#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/services/coach/supervision/coach_liveness.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/coach/supervision/coach_process_group.h"
#include "core/services/coach/supervision/coach_process_reaper.h"
#include "core/services/coach/supervision/coach_recovery_supervisor.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "core/services/coach/supervision/supervisor_log.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

class CoachManifestSource;
class DeliveryReporter;

// The voice engine's provider named by the last "[KOKORO] ONNX session
// active provider: <name>" line of an output chunk.
std::optional<QString> runtimeTtsProviderIn(const QString &text);
bool isGpuTtsProvider(const QString &provider);

class BackendConcurrentSpawnTimeoutException : public std::runtime_error
{
public:
    explicit BackendConcurrentSpawnTimeoutException(const QString &message);
    QString toString() const;

private:
    QString m_message;
};

// The gate a second start waits at until the first has spawned its coach
// (or ended without one). Also what a ready wait whose coach exited for its
// own update waits at: done, with the relaunch's error if any, once the
// relaunch's start has ended.
class CoachSpawnGate : public QObject
{
    Q_OBJECT
public:
    bool released = false;
    std::exception_ptr error;
Q_SIGNALS:
    void done();
};

class QuorvalisBackendService : public QObject
{
    Q_OBJECT

public:
    using StatusLine = std::function<void(const QString &)>;

    struct Dependencies
    {
        Clock *clock = nullptr;
        QNetworkAccessManager *network = nullptr;
        QString supportDirectory;
        QString appVersion;
        std::function<QMap<QString, QString>()> applicationEnvironment;
        std::function<bool()> enableBotLobby;
        // Gives the GSI auth token for the game-state port, if provisioned.
        std::function<QCoro::Task<std::optional<QString>>(int gsiPort)> prepareGsiAuth;
        std::function<QCoro::Task<bool>()> isDotaRunning;
        std::function<bool()> isHibernating;
        std::function<bool()> isMatchInProgress;
        CalibrationCache *calibrationCache = nullptr;
        // The coach updater's view of the release manifest; without it the
        // first-run install fails at its manifest stage.
        CoachManifestSource *manifests = nullptr;
        LifecycleRecord lifecycleRecord;
        DeliveryReporter *reporter = nullptr;
        std::function<void(const QString &)> debug;
        std::optional<CoachRuntimeDir> runtimeDir;
        // The budgets, back-off and watchdog intervals; tests shorten them.
        CoachRecoveryConfig recovery;
        std::chrono::milliseconds heartbeatInterval { 5000 };
        CoachRecoveryTelemetry *recoveryTelemetry = nullptr;
        CoachSupervisionReports *reports = nullptr;
        // The live-match webhook gate: whether it holds deferred webhooks,
        // and its re-evaluation with a trigger. Unset: nothing held.
        std::function<bool()> webhooksDeferred;
        std::function<void(const QString &trigger)> reevaluateWebhooks;
        // The performance monitor's view of the coach.
        std::function<void(bool ready, const QString &lifecycle)> perfCoachReady;
        std::function<void(const std::optional<QString> &state, const std::optional<QString> &matchId)> perfCoachState;
        // The monitor's timed operations ("coach.ready_wait"): name, ms, failed.
        std::function<void(const QString &name, double ms, bool failed)> perfRecordOperation;
    };

    static constexpr int kConcurrentSpawnPolls = 700;
    static constexpr std::chrono::milliseconds kReadyPoll { 500 };
    static constexpr std::chrono::seconds kUpdateExitWindow { 300 };
    static constexpr int kUpdateExitLimit = 3;
    static constexpr int kUpdateExitCode = 42;
    static constexpr std::chrono::seconds kStopAnsweredExitWait { 1 };

    explicit QuorvalisBackendService(Dependencies dependencies, QObject *parent = nullptr);
    ~QuorvalisBackendService() override;

    // The supervisor the composition root created; null before and after.
    static QuorvalisBackendService *instance();

    QCoro::Task<> startBackend(bool isRespawn = false, StatusLine onStatusLine = {});
    QCoro::Task<> stopBackend();
    QCoro::Task<bool> checkBackendReady();
    QCoro::Task<CoachInstallCheck> checkCoachInstall();
    QCoro::Task<> downloadAndPrepareBackend(std::function<void(double, const QString &)> onProgress);
    QCoro::Task<std::optional<CalibrationResult>> runCalibrationStep(QString executable,
        QMap<QString, QString> environment, bool isRespawn, StatusLine onStatusLine, QString workingDirectory);

    static QString userMessage(const QString &text) { return QStringLiteral("UIMSG - ") + text; }
    void setCustomBinaryPath(const QString &path);
    // Awaited after every ready, before the start completes (the player
    // registration's restore of the user's coach settings).
    void setCoachReadyHandler(std::function<QCoro::Task<>()> handler) { m_onCoachReady = std::move(handler); }
    // Replaces the inner start (tests of the spawn gate).
    using InnerStart = std::function<QCoro::Task<>(bool isRespawn, StatusLine onStatusLine)>;
    void setInnerStartForTesting(InnerStart inner) { m_innerStart = std::move(inner); }
    void setReadyPollForTesting(std::chrono::milliseconds poll) { m_readyPoll = poll; }

    CoachLifecycle lifecycle() const { return m_lifecycle.value(); }
    CoachLifecycleNotifier &lifecycleNotifier() { return m_lifecycle; }
    CoachRecoverySupervisor &recovery() { return *m_recoverySupervisor; }
    bool canRetryCoach() const { return m_recoverySupervisor->canRetry(); }
    QCoro::Task<> retryCoach() { return m_recoverySupervisor->retry(); }
    CoachHeartbeatMonitor &heartbeatMonitor() { return *m_heartbeat; }
    const std::optional<VoiceWarmupProgress> &voiceWarmup() const { return m_voiceWarmup; }
    // The watcher-status reply's "voice_warmup" member, or none.
    void noteVoiceWarmup(const std::optional<Json> &value);
    bool hasProcess() const { return m_process != nullptr; }
    // What the match-in-progress query answers now; false without one.
    bool isMatchInProgress() const { return m_deps.isMatchInProgress && m_deps.isMatchInProgress(); }
    qint64 processId() const;
    bool needsUpgrade() const { return m_needsUpgrade; }
    SupervisorLog &supervisorLog() { return m_log; }
    const CoachRuntimeDir &runtimeDir();
    CoachBundleLayout layout() const { return CoachBundleLayout(m_deps.supportDirectory); }
    CoachCalibrationService &calibrationService();
    // The one control client, for every caller of the coach's API.
    CoachHttpClient &httpClient() { return *m_client; }
    // Any reply of the coach, whatever its status: tells crash recovery the
    // coach answers.
    void noteContact() { m_recoverySupervisor->noteContact(); }

    void log(const QString &message) { m_log.log(message); }

    // What each launch asks of the webhook server: that it listens (throws
    // when it cannot, which ends the launch), the launch's token policy once
    // its tokens are active, and the outbox re-post after an exit that was
    // neither asked for nor the update exit.
    struct WebhookHooks
    {
        std::function<void()> ensureServer;
        std::function<void(WebhookTokenPolicy policy, const std::optional<QString> &version)> onLaunch;
        std::function<void()> onUnexpectedExit;
    };
    void setWebhookHooks(WebhookHooks hooks) { m_webhookHooks = std::move(hooks); }

Q_SIGNALS:
    // With every change of the notifier: its lifecycle or its cause.
    void lifecycleChanged(quorvalis::CoachLifecycle lifecycle);
    void voiceWarmupChanged();

private:
    struct StartContext;

    QCoro::Task<> startBackendInner(bool isRespawn, StatusLine onStatusLine);
    QCoro::Task<> concurrentSpawnWait();
    QCoro::Task<> killExistingBackendProcess();
    void sweepCoachProcessesByName();
    // True when the coach answered.
    QCoro::Task<bool> postStop(
        QString baseUrl, bool authenticate, std::chrono::milliseconds flushGrace, std::chrono::milliseconds timeout);
    // True when this start's own coach answered ready; false when its coach
    // exited for an update and the relaunch's start, which reports its own
    // ready, ended well. Throws when the coach is gone without a relaunch.
    QCoro::Task<bool> readyWait(std::shared_ptr<StartContext> context);
    void recordReadyWait(std::chrono::milliseconds started, bool failed);
    QCoro::Task<> relaunchAfterUnexpectedExit();
    // Runs a respawn's start; a failure that raised no launch event of its
    // own (one before the spawn) is a launch failure for recovery.
    // `handover`, when given, is done with the start's error once it ends.
    QCoro::Task<> respawnCountingEarlyFailure(
        StatusLine onStatusLine, QString failureLine, std::shared_ptr<CoachSpawnGate> handover = nullptr);
    QCoro::Task<CoachProbeOutcome> probeCoachHttp();
    void onLifecycleChanged();
    void startHeartbeatMonitor();
    void stopHeartbeatMonitor();
    void setVoiceWarmup(std::optional<VoiceWarmupProgress> progress);
    // Releases the gate of the start now in its gated phase.
    void releaseSpawnGate(std::exception_ptr error = nullptr);
    void onOutput(const std::shared_ptr<StartContext> &context, bool isStdout, const QString &chunk);
    void onExit(const std::shared_ptr<StartContext> &context, QProcess *process, int code);
    void setLifecycle(CoachLifecycle lifecycle);
    void attachProcessHandlers(const std::shared_ptr<StartContext> &context);
    std::function<QCoro::Task<>()> leftoverClearer();
    // Keeps the new coach's process group in memory and in the runtime
    // directory, and ends what is left of the last recorded one.
    void rememberCoachGroup(qint64 pid);
    QCoro::Task<> endCoachGroupLeftovers();
    CoachCalibrationService::StopRequest probeStopper(int port);
    void print(const QString &line) const;
    std::optional<std::uint32_t> heartbeatPid();
    QCoro::Task<> stopProbe(std::optional<int> port);
    void noteRuntimeTtsProvider(const QString &chunk);
    QCoro::Task<> reconcileCalibrationWithRuntimeTts(QString provider);

    Dependencies m_deps;
    Clock &m_clock;
    SupervisorLog m_log;
    CoachLifecycleNotifier m_lifecycle;
    std::unique_ptr<CoachRecoverySupervisor> m_recoverySupervisor;
    // Spawns and launch failures raised so far.
    quint64 m_launchEvents = 0;
    std::optional<VoiceWarmupProgress> m_voiceWarmup;
    std::unique_ptr<CoachHeartbeatMonitor> m_heartbeat;
    std::unique_ptr<CoachHttpClient> m_client;
    std::function<QCoro::Task<>()> m_onCoachReady;
    InnerStart m_innerStart;
    std::chrono::milliseconds m_readyPoll = kReadyPoll;
    std::optional<QString> m_customBinaryPath;
    std::unique_ptr<QProcess> m_process;
    std::shared_ptr<CoachSpawnGate> m_gate;
    bool m_stopRequested = false;
    StatusLine m_defaultStatus;
    int m_updateExits = 0;
    std::optional<std::chrono::milliseconds> m_updateExitWindowStart;
    std::optional<CoachRuntimeDir> m_runtimeDir;
    bool m_needsUpgrade = false;
    QSet<QString> m_calibrationKeysTried;
    std::unique_ptr<CoachCalibrationService> m_calibration;
    bool m_gpuVoiceNoted = false;
    // The process group of the last coach spawned, cleared once it is ended.
    std::optional<native::ProcessGroupIdentity> m_coachGroup;
    WebhookHooks m_webhookHooks;
};

} // namespace quorvalis
