#pragma once

// The full application updater: checks the signed release manifest of the
// selected track shortly after start-up and every six hours, offers a newer
// release to this install when it is forced or inside the rollout, downloads
// and verifies the installer in the background, and installs it only when
// asked and only at a safe moment (no match, Dota 2 not running). At the next
// start it reports whether the update took.

#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/app_release_manifest.h"
#include "core/services/app_update/binary_downloader.h"
#include "core/services/app_update/binary_update_applier.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class StorageService;

// Views compare the order.
enum class BinaryUpdateState { idle, checking, available, downloading, verifying, ready, applying, failed };
enum class BinaryUpdateStage { manifest, signature, download, verify, apply };

QString binaryUpdateStateName(BinaryUpdateState state);
// "manifest", "signature", "download", "verify", "apply".
QString binaryUpdateStageName(BinaryUpdateStage stage);

// The pending-apply record an install leaves for the next start, and the
// event and properties that start reports from it; none for a record that was
// never ours or without a known installed version.
QString binaryUpdatePendingRecord(const QString &from, const QString &to, const QDateTime &now);
std::optional<std::pair<QString, QVariantMap>> binaryUpdatePendingOutcome(
    const QString &record, const std::optional<AppVersion> &installed);

// The service's persistence. Reads never fail; writes and removals may, and
// the service ignores that.
class BinaryUpdateStore
{
public:
    virtual ~BinaryUpdateStore() = default;
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual QCoro::Task<> write(QString key, QString text) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Over the "update_settings" box; a store that is not open reads as empty.
class BoxBinaryUpdateStore final : public BinaryUpdateStore
{
public:
    // `storage` defaults to the process's service.
    explicit BoxBinaryUpdateStore(StorageService *storage = nullptr);
    std::optional<QString> read(const QString &key) override;
    QCoro::Task<> write(QString key, QString text) override;
    QCoro::Task<> remove(QString key) override;

private:
    StorageService *m_storage;
};

// Why an install must wait now, or none: a match in progress (hibernation),
// then the game monitor's last answer, then a fresh look for the game.
QCoro::Task<std::optional<QString>> binaryUpdateApplyBlockedReason();

class BinaryUpdateService : public QObject
{
    Q_OBJECT
    // BinaryUpdateState as its index.
    Q_PROPERTY(int state READ stateIndex NOTIFY changed)
    // "idle", "checking", … as named above.
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    // The failed step's name while failed, else "".
    Q_PROPERTY(QString stage READ stageName NOTIFY changed)
    Q_PROPERTY(QString failure READ failureText NOTIFY changed)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY changed)
    // The offered release as x.y.z, "" without an offer.
    Q_PROPERTY(QString offerVersion READ offerVersion NOTIFY changed)
    Q_PROPERTY(QString releaseNotesUrl READ releaseNotesUrl NOTIFY changed)
    Q_PROPERTY(bool isForced READ isForced NOTIFY changed)
    Q_PROPERTY(qint64 receivedBytes READ receivedBytes NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QDateTime lastCheckAt READ lastCheckAtValue NOTIFY changed)
    Q_PROPERTY(bool applyRequested READ applyRequested NOTIFY changed)
    Q_PROPERTY(QString blockedReason READ blockedReasonText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    // "staging" or "production".
    Q_PROPERTY(QString channel READ channel NOTIFY changed)
    // The platform this build installs on: "windows" or "linux".
    Q_PROPERTY(QString platform READ platform CONSTANT)
    // Its name for people: "Windows" or "Linux".
    Q_PROPERTY(QString platformLabel READ platformLabel CONSTANT)

public:
    static constexpr std::chrono::seconds kFirstCheckDelay { 180 };
    static constexpr std::chrono::seconds kCheckInterval { 21600 };
    static constexpr std::chrono::seconds kApplyRetryInterval { 30 };
    static constexpr std::chrono::seconds kDownloadRetryDelay { 900 };
    static constexpr std::chrono::seconds kHookLimit { 15 };
    static constexpr std::chrono::seconds kBlockedReasonLimit { 15 };
    static constexpr int kDownloadAttempts = 2;

    static inline const QString kInstallIdKey = QStringLiteral("app_binary_install_id");
    static inline const QString kLastCheckAtKey = QStringLiteral("app_binary_last_check_at");
    static inline const QString kPendingApplyKey = QStringLiteral("app_binary_pending_apply");

    using Fetch = std::function<QCoro::Task<AppManifestFetchResult>(QUrl uri)>;
    using Download = std::function<QCoro::Task<DownloadResult>(AppPlatformArtifact artifact, QString folder,
        BinaryDownloader::Progress onProgress, std::function<void()> onVerifying, AppVersion version)>;
    using Hook = std::function<QCoro::Task<>()>;

    struct Collaborators
    {
        Fetch fetch;
        Download download;
        std::shared_ptr<BinaryUpdateApplier> applier;
        std::shared_ptr<BinaryUpdateStore> store;
        // The application's own version text, possibly with "+build"; may throw.
        std::function<QString()> readInstalledVersion;
        // Defaults to AppUpdateTrack::read.
        std::function<QString()> readTrack;
        // Defaults to binaryUpdateApplyBlockedReason.
        std::function<QCoro::Task<std::optional<QString>>()> applyBlockedReason;
        Hook stopCoach;
        Hook startCoach;
        Hook releaseHotkeys;
        // Ends the process after the installer started; defaults to the
        // production quit sequence (log flushed, then the hard exit).
        std::function<void(int exitCode)> exitProcess;
        // Defaults to AnalyticsService::logEvent, not awaited.
        std::function<void(const QString &event, const QVariantMap &properties)> recordEvent;
        // The platform named in reports and views; defaults to this build's.
        QString platform;
    };

    explicit BinaryUpdateService(
        Collaborators collaborators, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~BinaryUpdateService() override;

    // Once per process: installed version, install id, last check, the
    // outcome of an install begun in the previous run, the timers.
    QCoro::Task<> initialize();
    // The coach first reported ready: the first check runs now (once).
    Q_INVOKABLE void notifyBackendReady();
    // Ends when the check, and any download it started, has ended; one runs
    // at a time and every further caller shares it.
    QCoro::Task<> checkNow();
    // Asks for the install; a missing or failed release is checked for first.
    QCoro::Task<> requestApply();
    Q_INVOKABLE void cancelPendingApply();
    // The views' fire-and-forget forms.
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void startApply();
    void dispose();

    BinaryUpdateState state() const { return m_state; }
    int stateIndex() const { return int(m_state); }
    QString stateName() const { return binaryUpdateStateName(m_state); }
    std::optional<BinaryUpdateStage> stage() const { return m_stage; }
    QString stageName() const { return m_stage ? binaryUpdateStageName(*m_stage) : QString(); }
    const std::optional<QString> &failure() const { return m_failure; }
    QString failureText() const { return m_failure.value_or(QString()); }
    const std::optional<AppReleaseManifest> &offer() const { return m_offer; }
    bool hasOffer() const { return m_offer && m_artifact; }
    QString offerVersion() const { return m_offer ? m_offer->version.toString() : QString(); }
    QString releaseNotesUrl() const;
    const std::optional<AppPlatformArtifact> &artifact() const { return m_artifact; }
    const std::optional<QString> &downloadedFile() const { return m_downloadedFile; }
    bool isForced() const { return m_isForced; }
    qint64 receivedBytes() const { return m_receivedBytes; }
    qint64 totalBytes() const { return m_totalBytes; }
    // 0..1; 0 while no size is known.
    double progress() const;
    const std::optional<QDateTime> &lastCheckAt() const { return m_lastCheckAt; }
    QDateTime lastCheckAtValue() const { return m_lastCheckAt.value_or(QDateTime()); }
    bool applyRequested() const { return m_applyRequested; }
    const std::optional<QString> &blockedReason() const { return m_blockedReason; }
    QString blockedReasonText() const { return m_blockedReason.value_or(QString()); }
    const std::optional<QString> &notice() const { return m_notice; }
    QString noticeText() const { return m_notice.value_or(QString()); }
    // x.y.z, else the raw version text, else "—".
    QString installedVersion() const;
    QString channel() const;
    QString platform() const { return m_c.platform; }
    QString platformLabel() const;
    QString installId() const { return m_installId; }
    bool isInitialized() const { return m_initialized; }
    bool isDisposed() const { return m_disposed; }
    bool isCheckRunning() const { return m_checkRunning; }

    // The code-push updater skips its checks while this holds.
    bool supersedesCodePush() const;

Q_SIGNALS:
    // Every visible change.
    void changed();
    // The end of a check (and of the download it started).
    void checkFinished();

private:
    QCoro::Task<> check();
    QCoro::Task<> download();
    QCoro::Task<> tryApply();
    QCoro::Task<> apply();
    QCoro::Task<> resolvePendingApply();
    void holdDeferredOutcome(const QString &record);
    QCoro::Task<std::optional<QString>> safeBlockedReason();
    QCoro::Task<> bounded(const Hook &hook);
    void triggerFirstCheck();
    QCoro::Task<DownloadResult> startDownloadAttempt(const AppPlatformArtifact &artifact, const AppVersion &version);
    void onProgress(qint64 received, qint64 total);
    void reportAvailable(bool forced);
    void reportDownloaded(qint64 bytes);
    // The install ran past its limit; it is still awaited.
    void reportOverdue();
    void reportNotLaunched(bool userCancelled);
    void clearOffer();
    // True when it changed (and listeners were told).
    bool setState(BinaryUpdateState next);
    void fail(BinaryUpdateStage stage, const QString &message);
    void track(const QString &event, QVariantMap own);
    void emitEvent(const QString &event, const QVariantMap &properties);
    void flushDeferredOutcome();
    void notify();
    void storeIgnoringErrors(QString key, QString text);

    Collaborators m_c;
    Clock &m_clock;

    BinaryUpdateState m_state = BinaryUpdateState::idle;
    std::optional<BinaryUpdateStage> m_stage;
    std::optional<QString> m_failure;
    std::optional<AppReleaseManifest> m_offer;
    std::optional<AppPlatformArtifact> m_artifact;
    std::optional<QString> m_downloadedFile;
    bool m_isForced = false;
    qint64 m_receivedBytes = 0;
    qint64 m_totalBytes = 0;
    std::optional<QDateTime> m_lastCheckAt;
    bool m_applyRequested = false;
    std::optional<QString> m_blockedReason;
    std::optional<QString> m_notice;

    QString m_installedText;
    std::optional<AppVersion> m_installed;
    QString m_installId;
    int m_lastPercent = -1;
    bool m_initialized = false;
    bool m_firstCheckTriggered = false;
    bool m_backendReadySeen = false;
    bool m_evaluatingApply = false;
    bool m_disposed = false;
    // One check at a time; later callers share it.
    bool m_checkRunning = false;
    struct Outcome
    {
        QString event;
        QVariantMap properties;
    };
    std::optional<Outcome> m_deferredOutcome;
    QSet<QString> m_announcedVersions;

    std::unique_ptr<ClockTimer> m_firstCheckTimer;
    std::unique_ptr<ClockTimer> m_periodicTimer;
    std::unique_ptr<ClockTimer> m_applyRetryTimer;
    std::unique_ptr<ClockTimer> m_downloadRetryTimer;
};

// The process's service, made with the production collaborators on first
// use; the platform's applier, the release host's network, the box store.
BinaryUpdateService &binaryUpdateService();
// Makes sure the service exists, hands the code-push updater its hook, and
// initialises it.
QCoro::Task<> initializeBinaryUpdates();

} // namespace quorvalis
