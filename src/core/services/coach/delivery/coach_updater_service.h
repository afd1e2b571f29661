#pragma once

// Keeps the installed coach bundle current: one signed-manifest check per
// run right after start-up (no timer), staging of a newer release beside the
// live bundle ("Phase 2"), and its install with rollback ("Phase 3"). The
// first install on a machine is the supervisor's; it reads the manifest
// through the CoachManifestSource face of this service.

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/services/coach/delivery/coach_key_value_store.h"
#include "core/services/coach/delivery/coach_manifest.h"
#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/delivery/coach_updater_state.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis {

class CoachManifestCache;
class CoachManifestFetcher;
struct CoachSwapPaths;

QString coachUpdaterStateName(CoachUpdaterState state);

class CoachUpdaterService : public QObject, public CoachManifestSource
{
    Q_OBJECT
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    Q_PROPERTY(int state READ stateIndex NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(qint64 bytesReceived READ bytesReceived NOTIFY changed)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY changed)
    Q_PROPERTY(bool installDeferred READ installDeferred NOTIFY changed)

public:
    static constexpr int kStageAttempts = 3;
    static constexpr int kVersionWaitTries = 60;
    static constexpr std::chrono::seconds kStopLimit { 8 };
    static constexpr std::chrono::seconds kPortFreeLimit { 8 };
    static constexpr std::chrono::milliseconds kPortPoll { 250 };
    static constexpr std::chrono::seconds kDefaultInstallWait { 360 };

    // The host's hooks, set once by start-up before initialize; each may be
    // missing.
    struct Hooks
    {
        std::function<QCoro::Task<>()> stopCoach;
        std::function<QCoro::Task<>(QString executablePath)> startCoach;
        std::function<QCoro::Task<bool>()> isPlayerBusy;
        std::function<bool()> isCoachKnownDead;
    };

    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Download = std::function<QCoro::Task<qint64>(
        QString filePath, std::optional<qint64> expectedSize, Progress onProgress, QString url)>;

    struct Dependencies
    {
        Clock *clock = nullptr;
        // The "coach_updater" box.
        CoachKeyValueStore *box = nullptr;
        // "coach_binary_track" of "update_settings"; may throw.
        std::function<std::optional<QVariant>()> storedTrack;
        CoachManifestFetcher *fetcher = nullptr;
        CoachManifestCache *cache = nullptr;
        Download download;
        // Defaults to hasEnoughFreeSpace.
        std::function<QCoro::Task<bool>(QString folder, qint64 required)> hasFreeSpace;
        // The application-support folder; the bundles live in its
        // "quorvalis_backend".
        QString supportDirectory;
        QString releaseHost;
        // formatAppVersion of the package, read afresh at each call.
        std::function<QString()> appVersion;
        DeliveryReporter *reporter = nullptr;
        // Defaults to ErrorLogger::logError.
        std::function<void(const QString &error, const QString &reason)> logError;
        // Defaults to the coach lifecycle log.
        std::function<void(const QString &line)> lifecycleRecord;
        // True once `url` says it is ready, false after `limit`.
        std::function<QCoro::Task<bool>(QUrl url, std::chrono::milliseconds limit)> probeHealth;
        std::function<QUrl()> readinessUrl;
        std::function<bool()> isCoachPortInUse;
        std::function<QCoro::Task<>()> killCoachByName;
        // The ready and start waits of an install (COACH_INSTALL_WAIT_SECONDS).
        std::chrono::milliseconds installWait = kDefaultInstallWait;
        CoachFileOps *fileOps = nullptr;
        std::function<void(const QString &line)> debug;
    };

    // Unconfigured: nothing to fetch, nothing installed.
    explicit CoachUpdaterService(QObject *parent = nullptr);
    explicit CoachUpdaterService(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachUpdaterService() override;

    static CoachUpdaterService &instance();
    // Start-up's collaborators, before initialize.
    void configure(Dependencies dependencies);

    // The loads, then one check in the background; a second call does nothing.
    QCoro::Task<> initialize();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks &hooks() const { return m_hooks; }

    // Empty when not known.
    QString installedVersion() const { return m_installedVersion; }
    CoachUpdaterState state() const { return m_state; }
    int stateIndex() const { return int(m_state); }
    double progress() const { return m_progress; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // 0 while no size is known.
    qint64 bytesTotal() const { return m_bytesTotal; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString availableVersion() const { return m_platformEntry ? m_platformEntry->version() : QString(); }
    bool installDeferred() const { return m_installDeferred; }
    bool priorReadyWaitTimedOut() const { return m_priorReadyWaitTimedOut; }
    const std::optional<CoachPlatformEntry> &platformEntry() const { return m_platformEntry; }
    const std::optional<QString> &stagedBinaryPath() const { return m_stagedBinaryPath; }
    bool isInitialized() const { return m_initialized; }

    // Views that show a state without running the updater (the shell's tests).
    void setProgressState(CoachUpdaterState state, double progress, qint64 bytesReceived, qint64 bytesTotal);

    // CoachManifestSource
    std::optional<CoachManifest> manifest() const override { return m_manifest; }
    QCoro::Task<std::optional<CoachManifest>> waitForManifest() override;
    std::optional<QString> lastError() const override { return m_lastError; }
    bool isOnProductionManifest() const override;
    QCoro::Task<std::optional<CoachManifest>> fetchProductionManifest() override;

    QString manifestUrlForTrack(const QString &track) const;
    static QString resolveTrack(const std::optional<QString> &stored);
    QString selectedTrack() const;

    void retryAutoInstallIfReady();
    // Once the host's start hook can start a coach: the restart and probe of
    // the previous coach that initialize put back because the last run ended
    // while a new coach was being probed. Nothing when there was none.
    void finishInterruptedInstall();
    // The user's "Install on next app launch": persisted, and held for the
    // rest of this run (a forced install still goes ahead).
    Q_INVOKABLE void deferToNextLaunch();

    // Phase 3. Both give true only when the install completed.
    QCoro::Task<bool> tryAutoInstall(bool force = false);
    QCoro::Task<bool> installNow(bool force);

    // Phase 2; true when the release is staged (or already was).
    QCoro::Task<bool> downloadAndStage(CoachPlatformEntry entry);
    // The run's check; a second one while it runs does nothing.
    QCoro::Task<> checkOnce();

    static QString humanBytes(qint64 bytes);
    static std::optional<ReportTags> downgradeTagsFor(bool allow, const QString &from, const QString &to);
    // COACH_INSTALL_WAIT_SECONDS of the configuration, else 360 s.
    static std::chrono::milliseconds installWaitFromConfig();

    QString installDirectory() const;
    QString downloadFilePath() const;

Q_SIGNALS:
    void changed();
    // The end of the run's first check.
    void checkFinished();

private:
    struct InstallGuard;

    Clock &clock() const;
    void debug(const QString &line) const;
    void record(const QString &line) const;
    void logError(const QString &error, const QString &reason) const;
    void setState(CoachUpdaterState next);
    void notify();
    void persistDeferred();
    CoachSwapPaths swapPaths() const;
    QString coachBinaryPath() const;
    QUrl readinessUrl() const;
    QCoro::Task<bool> probe();

    QCoro::Task<> loadInstalledVersionStamp();
    void loadDeferredInstallFlag();
    QCoro::Task<> maybeFinishInterruptedSwap();
    QCoro::Task<> rollBackUnansweredInstall();
    QCoro::Task<> restartRolledBackCoach();
    QCoro::Task<> putQuietly(QString key, QVariant value);
    QCoro::Task<> clearPendingInstall();
    QCoro::Task<std::optional<CoachManifest>> fetchManifest();
    QCoro::Task<> stageThenAutoInstall(CoachPlatformEntry entry);
    void onProgress(qint64 received, qint64 total);
    void maybeAutoInstallOnReady();
    QCoro::Task<> runAutoInstall();

    QCoro::Task<> stopRunningCoach();
    QCoro::Task<> startCoach(QString executable, bool rollback);
    QCoro::Task<> waitForCoachPortFree();
    QCoro::Task<> attemptRollbackRestart();

    Dependencies m_deps;
    Hooks m_hooks;
    CoachUpdaterState m_state = CoachUpdaterState::idle;
    QString m_installedVersion;
    std::optional<QString> m_lastError;
    std::optional<CoachManifest> m_manifest;
    std::optional<CoachPlatformEntry> m_platformEntry;
    double m_progress = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    std::optional<QString> m_stagedBinaryPath;
    bool m_installDeferred = false;
    // "Install on next app launch" chosen in this run.
    bool m_deferredThisRun = false;
    bool m_priorReadyWaitTimedOut = false;
    bool m_initialized = false;
    bool m_manifestReadyCreated = false;
    bool m_manifestReadyDone = false;
    bool m_autoInstallInFlight = false;
    bool m_installing = false;
    // This run's updater work is the start-up rollback of an install the last
    // run left unanswered: its end state holds, the check only refreshes the
    // manifest.
    bool m_startupRollback = false;
    bool m_rollbackRestartPending = false;
    bool m_coachStartable = false;
    std::optional<QString> m_lastManifestBody;
    std::optional<QString> m_lastManifestSignature;
};

} // namespace quorvalis
