/*
 * Finds, downloads and hands over a new release as one state machine. A check fetches the
 * manifest, decides whether this install gets the release and runs on into the download; the ready
 * file then waits until an install has been requested and nothing blocks it, after which the
 * installer is launched and the process quits. A record stored before the launch lets the next
 * start tell whether the new version arrived. The steps are coroutines over shared members, so the
 * state can change, or the service can go away, during an await.
 */
#include "core/services/app_update/binary_update_service.h"

#include "core/config/app_config.h"
#include "core/network/update_transport.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/release_host_network.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/storage/box.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "core/utils/json.h"
#include "core/utils/with_timeout.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcBinaryUpdate, "quorvalis.app_update.service")

namespace quorvalis {

namespace {

const QString kWaitingForSafeMoment = QStringLiteral("waiting for a safe moment");
const QString kDeclinedNotice = QStringLiteral("Update cancelled: administrator permission was declined.");

// Sixteen random bytes written as 32 hex digits.
QString newInstallId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// The text carries no UTC offset, so initialize() reads it back as local time.
QString isoLocalMicros(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Microseconds, as the stored form has always had; the clock gives ms.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

} // namespace

// Written just before the installer is launched and judged at the next start. Only "from" and "to"
// are read back.
QString binaryUpdatePendingRecord(const QString &from, const QString &to, const QDateTime &now)
{
    const Json record { { "from", toStdString(from) }, { "to", toStdString(to) },
        { "at", toStdString(now.toUTC().toString(Qt::ISODateWithMs)) } };
    return QString::fromUtf8(toCompactJson(record));
}

// Compares the version the installer was meant to bring with the one now running. For a record
// with "to" 2.1.0, an installed 2.1.0 or 2.2.0 gives the applied event, and 2.0.0 gives the failed
// event with stage "install". An unreadable record or an unknown installed version gives no event,
// since neither result could be shown.
std::optional<std::pair<QString, QVariantMap>> binaryUpdatePendingOutcome(
    const QString &record, const std::optional<AppVersion> &installed)
{
    // A few short members; a record larger than this was never ours.
    if (record.size() > 4096 || !installed)
        return std::nullopt;
    const std::optional<Json> document = parseJson(record.toUtf8());
    if (!document || !document->is_object())
        return std::nullopt;
    const std::optional<AppVersion> to = AppVersion::tryParse(asString(jsonAt(*document, "to")));
    if (!to)
        return std::nullopt;
    QVariantMap properties;
    if (const std::optional<QString> from = asString(jsonAt(*document, "from")))
        properties.insert(QStringLiteral("from"), *from);
    properties.insert(QStringLiteral("to"), to->toString());
    if (installed->atLeast(*to))
        return std::pair { QStringLiteral("app_binary_update_applied"), properties };
    properties.insert(QStringLiteral("stage"), QStringLiteral("install"));
    return std::pair { QStringLiteral("app_binary_update_failed"), properties };
}

// The switch has no default, so a compiler can warn when a new state lacks a name; a value outside
// the enum gives an empty string.
QString binaryUpdateStateName(BinaryUpdateState state)
{
    switch (state) {
    case BinaryUpdateState::idle:
        return QStringLiteral("idle");
    case BinaryUpdateState::checking:
        return QStringLiteral("checking");
    case BinaryUpdateState::available:
        return QStringLiteral("available");
    case BinaryUpdateState::downloading:
        return QStringLiteral("downloading");
    case BinaryUpdateState::verifying:
        return QStringLiteral("verifying");
    case BinaryUpdateState::ready:
        return QStringLiteral("ready");
    case BinaryUpdateState::applying:
        return QStringLiteral("applying");
    case BinaryUpdateState::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString binaryUpdateStageName(BinaryUpdateStage stage)
{
    switch (stage) {
    case BinaryUpdateStage::manifest:
        return QStringLiteral("manifest");
    case BinaryUpdateStage::signature:
        return QStringLiteral("signature");
    case BinaryUpdateStage::download:
        return QStringLiteral("download");
    case BinaryUpdateStage::verify:
        return QStringLiteral("verify");
    case BinaryUpdateStage::apply:
        return QStringLiteral("apply");
    }
    return QString();
}

// ---- store ----------------------------------------------------------------

BoxBinaryUpdateStore::BoxBinaryUpdateStore(StorageService *storage) : m_storage(storage)
{ }

// A closed store and a storage error both read as a missing value. write() and remove() let errors
// through, so their callers in this service catch them.
std::optional<QString> BoxBinaryUpdateStore::read(const QString &key)
{
    try {
        StorageService &service = m_storage ? *m_storage : StorageService::instance();
        if (!service.isInitialized())
            return std::nullopt;
        return service.updateSettingsBox().get(key).asText();
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<> BoxBinaryUpdateStore::write(QString key, QString text)
{
    StorageService &service = m_storage ? *m_storage : StorageService::instance();
    service.updateSettingsBox().put(key, text);
    co_return;
}

QCoro::Task<> BoxBinaryUpdateStore::remove(QString key)
{
    StorageService &service = m_storage ? *m_storage : StorageService::instance();
    service.updateSettingsBox().remove(key);
    co_return;
}

// ---- safe moment ----------------------------------------------------------

QCoro::Task<std::optional<QString>> binaryUpdateApplyBlockedReason()
{
    // The states already known are asked first, and the search for the running game comes last,
    // only when they have not settled the answer.
    if (HibernationService *hibernation = HibernationService::instance();
        hibernation && hibernation->state() == HibernationState::hibernating)
        co_return QStringLiteral("a match is in progress");
    if (GameMonitor *monitor = GameMonitor::instance(); monitor && monitor->lastKnownRunning())
        co_return QStringLiteral("Dota 2 is running");
    QCoro::Task<bool> looking = GameMonitor::isDotaRunning();
    const bool running = co_await looking;
    if (running)
        co_return QStringLiteral("Dota 2 is running");
    co_return std::nullopt;
}

// ---- service --------------------------------------------------------------

BinaryUpdateService::BinaryUpdateService(Collaborators collaborators, Clock &clock, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_clock(clock)
{
    // Fills in the collaborators that have a default. The fetch, the download, the applier and the
    // store have none and are used without a test, so the caller must supply them; the hooks for
    // the coach and the hotkeys may stay empty.
    if (!m_c.readTrack)
        m_c.readTrack = [] { return AppUpdateTrack::read(); };
    if (!m_c.applyBlockedReason)
        m_c.applyBlockedReason = &binaryUpdateApplyBlockedReason;
    if (!m_c.exitProcess)
        m_c.exitProcess = [](int) { quitAfterInstallerStarted(); };
    if (!m_c.recordEvent) {
        m_c.recordEvent = [](const QString &event, const QVariantMap &properties) {
            runDetached(AnalyticsService::instance().logEvent(event, properties), QStringLiteral("update event"),
                DetachedReport::logOnly);
        };
    }
    if (m_c.platform.isEmpty())
        m_c.platform = currentReleasePlatform();

    // Two timers fire once, for the first check and for a retry after a network failure. The other
    // two repeat, for the regular check and for asking again whether an install may start. All are
    // made from the given clock.
    m_firstCheckTimer = m_clock.createTimer();
    m_firstCheckTimer->setSingleShot(true);
    connect(m_firstCheckTimer.get(), &ClockTimer::timeout, this, [this] { triggerFirstCheck(); });
    m_periodicTimer = m_clock.createTimer();
    m_periodicTimer->setSingleShot(false);
    connect(m_periodicTimer.get(), &ClockTimer::timeout, this,
        [this] { runDetached(checkNow(), QStringLiteral("periodic update check")); });
    m_applyRetryTimer = m_clock.createTimer();
    m_applyRetryTimer->setSingleShot(false);
    connect(m_applyRetryTimer.get(), &ClockTimer::timeout, this,
        [this] { runDetached(tryApply(), QStringLiteral("update install retry")); });
    m_downloadRetryTimer = m_clock.createTimer();
    m_downloadRetryTimer->setSingleShot(true);
    connect(m_downloadRetryTimer.get(), &ClockTimer::timeout, this,
        [this] { runDetached(checkNow(), QStringLiteral("update download retry")); });
}

BinaryUpdateService::~BinaryUpdateService() = default;

QString BinaryUpdateService::releaseNotesUrl() const
{
    return m_offer && m_offer->releaseNotesUrl ? m_offer->releaseNotesUrl->toString() : QString();
}

// An unknown total gives 0 instead of a division by zero, and the clamp keeps the value in range
// when more bytes arrive than were announced.
double BinaryUpdateService::progress() const
{
    if (m_totalBytes < 1)
        return 0.0;
    return std::clamp(double(m_receivedBytes) / double(m_totalBytes), 0.0, 1.0);
}

// Text that does not parse as a version is still shown as it is; the dash appears only when there
// is no text.
QString BinaryUpdateService::installedVersion() const
{
    if (m_installed)
        return m_installed->toString();
    if (!m_installedText.isEmpty())
        return m_installedText;
    return QStringLiteral("\u2014");
}

// A track that cannot be read leaves the text empty, which counts as production.
QString BinaryUpdateService::channel() const
{
    QString track;
    try {
        track = m_c.readTrack();
    } catch (...) { }
    return AppUpdateTrack::isBetaTrack(track) ? QStringLiteral("staging") : QStringLiteral("production");
}

QString BinaryUpdateService::platformLabel() const
{
    if (m_c.platform == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (m_c.platform == QLatin1String("macos"))
        return QStringLiteral("macOS");
    return QStringLiteral("Linux");
}

// True from the moment an artifact is on offer, and also after a failure with it, so the code-push
// updater gives way until a check withdraws the offer or returns the state to idle.
bool BinaryUpdateService::supersedesCodePush() const
{
    return m_artifact && m_state != BinaryUpdateState::idle && m_state != BinaryUpdateState::checking;
}

QCoro::Task<> BinaryUpdateService::initialize()
{
    if (m_initialized)
        co_return;
    // Set before the first await, so a second call returns at once instead of reading the store
    // and starting the timers again.
    m_initialized = true;
    try {
        m_installedText = m_c.readInstalledVersion ? m_c.readInstalledVersion() : QString();
    } catch (...) {
        m_installedText.clear();
    }
    m_installed = AppVersion::tryParseInstalled(m_installedText);

    const std::optional<QString> storedId = m_c.store->read(kInstallIdKey);
    // The id decides the rollout bucket, so it is stored to give the same answer at each start. If
    // the write fails, this run still uses the new id.
    if (storedId && !storedId->isEmpty()) {
        m_installId = *storedId;
    } else {
        m_installId = newInstallId();
        storeIgnoringErrors(kInstallIdKey, m_installId);
    }

    if (const std::optional<QString> last = m_c.store->read(kLastCheckAtKey)) {
        const QDateTime parsed = QDateTime::fromString(*last, Qt::ISODateWithMs);
        if (parsed.isValid())
            m_lastCheckAt = parsed;
    }

    QPointer<BinaryUpdateService> self(this);
    QCoro::Task<> resolving = resolvePendingApply();
    co_await resolving;
    if (!self || m_disposed)
        co_return;

    // Started only after the pending record has been dealt with. The first check comes from this
    // delay or from the backend being ready, whichever is earlier.
    m_firstCheckTimer->start(kFirstCheckDelay);
    m_periodicTimer->start(kCheckInterval);
    notify();
    if (m_backendReadySeen)
        triggerFirstCheck();
}

// The record is removed before it is judged, so that a later start does not report the same
// install again. A failed removal is ignored and the outcome is still held.
QCoro::Task<> BinaryUpdateService::resolvePendingApply()
{
    const std::optional<QString> record = m_c.store->read(kPendingApplyKey);
    if (!record)
        co_return;
    QPointer<BinaryUpdateService> self(this);
    try {
        QCoro::Task<> removing = m_c.store->remove(kPendingApplyKey);
        co_await removing;
    } catch (...) { }
    if (!self)
        co_return;
    holdDeferredOutcome(*record);
}

// The event is kept here and sent at the start of the next check that gets past the applying test,
// not during start-up.
void BinaryUpdateService::holdDeferredOutcome(const QString &record)
{
    if (auto outcome = binaryUpdatePendingOutcome(record, m_installed))
        m_deferredOutcome = Outcome { outcome->first, outcome->second };
}

// The backend may be ready before initialize() has run. The call is then only remembered, and
// initialize() triggers the check at its end.
void BinaryUpdateService::notifyBackendReady()
{
    if (m_initialized)
        triggerFirstCheck();
    else
        m_backendReadySeen = true;
}

// Reached from the timer, from the backend and from initialize(); the flag lets only the first of
// them start a check.
void BinaryUpdateService::triggerFirstCheck()
{
    if (m_firstCheckTriggered || m_disposed || !m_initialized)
        return;
    m_firstCheckTriggered = true;
    m_firstCheckTimer->stop();
    runDetached(checkNow(), QStringLiteral("first update check"));
}

void BinaryUpdateService::startCheck()
{
    runDetached(checkNow(), QStringLiteral("update check"));
}

void BinaryUpdateService::startApply()
{
    runDetached(requestApply(), QStringLiteral("update install request"));
}

// Only one check runs at a time. A second caller waits for the end of the running one and returns
// normally even if that one failed; the error goes to the caller that started it.
QCoro::Task<> BinaryUpdateService::checkNow()
{
    if (m_disposed)
        co_return;
    if (m_checkRunning) {
        // Joins the running check: its end is the next checkFinished.
        auto finished = qCoro(this, &BinaryUpdateService::checkFinished);
        co_await finished;
        co_return;
    }
    m_checkRunning = true;
    QPointer<BinaryUpdateService> self(this);
    std::exception_ptr error;
    try {
        QCoro::Task<> checking = check();
        co_await checking;
    } catch (...) {
        // Held until the flag is cleared and the signal is sent. Rethrowing at once would leave
        // the joined callers waiting and turn each later check into another waiter.
        error = std::current_exception();
    }
    if (self) {
        m_checkRunning = false;
        Q_EMIT checkFinished();
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> BinaryUpdateService::check()
{
    // A check that begins while an install is being handed over does nothing, not even update the
    // time of the last check.
    if (m_state == BinaryUpdateState::applying)
        co_return;
    flushDeferredOutcome();
    m_downloadRetryTimer->stop();
    // Without a known installed version no release can be called newer, so nothing is fetched. The
    // time of the check is updated in memory only.
    if (!m_installed) {
        m_lastCheckAt = m_clock.now();
        notify();
        co_return;
    }
    QString selectedTrack;
    try {
        selectedTrack = m_c.readTrack();
    } catch (...) { }
    const QUrl address(appManifestUrlForTrack(selectedTrack));
    // The address is tested before the request, and a refusal is only logged: the state stays as
    // it was and no failure event is sent.
    if (!isUpdateTransportAllowed(address)) {
        qCWarning(lcBinaryUpdate).noquote()
            << "[UpdateService] " + updateTransportRefusal(QStringLiteral("RELEASE_HOST_URL"), address);
        m_lastCheckAt = m_clock.now();
        notify();
        co_return;
    }
    const BinaryUpdateState before = m_state;
    // An offer already shown stays visible while the manifest is fetched. From the other states
    // the check is shown as "checking".
    const bool kept = before == BinaryUpdateState::ready || before == BinaryUpdateState::available;
    if (!kept)
        setState(BinaryUpdateState::checking);

    QPointer<BinaryUpdateService> self(this);
    QCoro::Task<AppManifestFetchResult> fetching = m_c.fetch(address);
    const AppManifestFetchResult result = co_await fetching;
    if (!self)
        co_return;
    // Noted for failed fetches as well, so the time tells when the last attempt was made, not the
    // last success.
    m_lastCheckAt = m_clock.now();
    storeIgnoringErrors(kLastCheckAtKey, isoLocalMicros(*m_lastCheckAt));

    if (!result.manifest) {
        const AppManifestFetchError error = result.error.value_or(AppManifestFetchError::network);
        switch (error) {
        case AppManifestFetchError::network:
        case AppManifestFetchError::http:
            qCInfo(lcBinaryUpdate).noquote()
                << "[UpdateService] manifest not reachable:" << result.detail.value_or(QString());
            // Being offline is no failure of the update: the earlier offer stays, or the state
            // returns to idle. A signature or parse error below does end in the failed state, even
            // when an offer was ready.
            if (!setState(kept ? before : BinaryUpdateState::idle))
                notify();
            break;
        case AppManifestFetchError::signature:
            fail(BinaryUpdateStage::signature,
                QStringLiteral("update manifest signature rejected (") + result.detail.value_or(QString()) + u')');
            break;
        case AppManifestFetchError::parse:
            fail(BinaryUpdateStage::manifest,
                QStringLiteral("update manifest is malformed (") + result.detail.value_or(QString()) + u')');
            break;
        }
        co_return;
    }

    const AppReleaseManifest &manifest = *result.manifest;
    const std::optional<AppPlatformArtifact> artifact = manifest.artifactFor(m_c.platform);
    // An installed version below the supported minimum gets the release whatever its rollout
    // share.
    const bool forced = manifest.minSupportedVersion && *m_installed < *manifest.minSupportedVersion;
    // The bucket follows from the install id. At 25 percent, a bucket of 24 is in and 25 is out;
    // 100 and above takes everyone without asking for a bucket, and 0 takes nobody unless the
    // update is forced.
    const bool inRollout = manifest.rolloutPercent >= 100
        || (manifest.rolloutPercent > 0 && rolloutBucket(m_installId) < manifest.rolloutPercent);
    // The version must be strictly newer, so a forced update never reinstalls the same version or
    // goes back to an older one.
    const bool eligible = artifact && manifest.version > *m_installed && (forced || inRollout);
    if (!eligible) {
        // A release that was withdrawn or limited after it had been offered also ends here, so the
        // earlier offer and its file are forgotten.
        clearOffer();
        if (!setState(BinaryUpdateState::idle))
            notify();
        co_return;
    }

    // The hash is compared as well as the version, so an artifact replaced under the same version
    // counts as a new offer and is downloaded again.
    const bool same
        = m_offer && m_artifact && m_offer->version == manifest.version && m_artifact->sha256 == artifact->sha256;
    m_offer = manifest;
    m_artifact = artifact;
    m_isForced = forced;
    // The file for this offer is already there, so it is neither announced nor downloaded again.
    if (same && before == BinaryUpdateState::ready && m_downloadedFile) {
        if (!setState(BinaryUpdateState::ready))
            notify();
        co_return;
    }
    // Only the reference is dropped. A matching file still on disk is found again by the
    // downloader and reused after its check.
    m_downloadedFile.reset();
    if (!setState(BinaryUpdateState::available))
        notify();
    const QString version = manifest.version.toString();
    // The regular checks would otherwise report the same version again; while this service lives,
    // each version is announced once.
    if (!m_announcedVersions.contains(version)) {
        m_announcedVersions.insert(version);
        reportAvailable(forced);
    }
    if (m_disposed)
        co_return;
    QCoro::Task<> downloading = download();
    co_await downloading;
}

QCoro::Task<> BinaryUpdateService::download()
{
    if (!m_artifact || !m_offer)
        co_return;
    // Copied because a later check can replace the offer while the download is awaited.
    const AppPlatformArtifact artifact = *m_artifact;
    const AppVersion version = m_offer->version;
    m_receivedBytes = 0;
    m_totalBytes = artifact.size;
    // No real percentage equals -1, so the first progress with a known total brings a
    // notification, even at 0 percent.
    m_lastPercent = -1;
    if (!setState(BinaryUpdateState::downloading))
        notify();

    QPointer<BinaryUpdateService> self(this);
    DownloadResult result;
    for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
        QCoro::Task<DownloadResult> attemptTask = startDownloadAttempt(artifact, version);
        result = co_await attemptTask;
        if (!self)
            co_return;
        if (result.file)
            break;
        // Only a wrong size or hash is tried again at once, and the downloader has removed the bad
        // partial by then. A network or file error would likely meet the same trouble immediately,
        // so it ends the loop.
        const DownloadFailure failure = result.failure.value_or(DownloadFailure::io);
        if (failure == DownloadFailure::network || failure == DownloadFailure::io)
            break;
        // The failed attempt may have moved the state to verifying; the next one is a download
        // again.
        if (attempt < kDownloadAttempts && m_state != BinaryUpdateState::downloading)
            setState(BinaryUpdateState::downloading);
    }
    if (m_disposed)
        co_return;

    if (!result.file) {
        const DownloadFailure failure = result.failure.value_or(DownloadFailure::io);
        const bool verify = failure == DownloadFailure::sizeMismatch || failure == DownloadFailure::shaMismatch;
        const QString message = (QStringLiteral("download ") + downloadFailureName(failure) + QStringLiteral(": ")
            + result.message.value_or(QString()))
                                    .trimmed();
        fail(verify ? BinaryUpdateStage::verify : BinaryUpdateStage::download, message);
        // The retry is a whole new check, so a newer manifest is picked up, while the partial on
        // disk is resumed if the artifact is the same. Other failures wait for the next regular or
        // requested check.
        if (failure == DownloadFailure::network)
            m_downloadRetryTimer->start(kDownloadRetryDelay);
        co_return;
    }

    m_downloadedFile = result.file;
    // Without a size in the manifest, the bytes received become the total, so progress() ends at
    // 1.0.
    m_totalBytes = artifact.size > 0 ? artifact.size : m_receivedBytes;
    m_receivedBytes = m_totalBytes;
    if (!setState(BinaryUpdateState::ready))
        notify();
    reportDownloaded(artifact.size);
    // The install may have been requested while the download was still running; that request is
    // carried out here.
    if (m_applyRequested)
        runDetached(tryApply(), QStringLiteral("update install"));
}

// Listeners hear only of whole percentage steps, not of each chunk: 512 of 2048 bytes is 25, and
// the next notification comes at 26. With no known total the percentage stays at -1 and no
// notification is sent.
void BinaryUpdateService::onProgress(qint64 received, qint64 total)
{
    m_receivedBytes = received;
    if (total > 0)
        m_totalBytes = total;
    const int percent = m_totalBytes < 1 ? -1 : int(received * 100 / m_totalBytes);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        notify();
    }
}

// The request is remembered, so it may come in any state. A ready file is tried at once, a running
// check or download picks the request up when the file is ready, and the other states go through a
// check first.
QCoro::Task<> BinaryUpdateService::requestApply()
{
    if (m_disposed)
        co_return;
    m_notice.reset();
    m_applyRequested = true;
    if (m_state == BinaryUpdateState::ready) {
        QCoro::Task<> trying = tryApply();
        co_await trying;
        co_return;
    }
    QPointer<BinaryUpdateService> self(this);
    if (m_state != BinaryUpdateState::downloading && m_state != BinaryUpdateState::verifying
        && m_state != BinaryUpdateState::checking) {
        QCoro::Task<> checking = checkNow();
        co_await checking;
        if (!self)
            co_return;
    }
    notify();
}

// Called for a request, at the end of a download and by the retry timer. The flag keeps a timer
// tick from starting a second evaluation while the first is still waiting for its answer.
QCoro::Task<> BinaryUpdateService::tryApply()
{
    if (m_state != BinaryUpdateState::ready || !m_applyRequested || m_evaluatingApply)
        co_return;
    m_evaluatingApply = true;
    QPointer<BinaryUpdateService> self(this);
    QCoro::Task<std::optional<QString>> asking = safeBlockedReason();
    const std::optional<QString> reason = co_await asking;
    if (!self)
        co_return;
    m_evaluatingApply = false;
    // Asked again because the request may have been cancelled, or the state changed, during the
    // await.
    if (m_state != BinaryUpdateState::ready || !m_applyRequested)
        co_return;
    if (!reason) {
        m_applyRetryTimer->stop();
        m_blockedReason.reset();
        QCoro::Task<> applying = apply();
        co_await applying;
        co_return;
    }
    // The reason is shown to the user and the question repeats at each timer tick. The timer is
    // started only once, so that a further call does not push the next tick back.
    m_blockedReason = reason;
    if (!m_applyRetryTimer->isActive())
        m_applyRetryTimer->start(kApplyRetryInterval);
    notify();
}

// Doubt counts as blocked: an error or a missing answer gives the waiting text, never a go-ahead.
// There are two levels of optional: an empty outer one is the timeout, an empty inner one means
// that nothing stands in the way.
QCoro::Task<std::optional<QString>> BinaryUpdateService::safeBlockedReason()
{
    try {
        QCoro::Task<std::optional<QString>> asking = m_c.applyBlockedReason();
        auto bounded = withTimeout(std::move(asking), kBlockedReasonLimit, m_clock);
        const auto answer = co_await bounded;
        if (!answer)
            co_return kWaitingForSafeMoment;
        co_return *answer;
    } catch (...) {
        co_return kWaitingForSafeMoment;
    }
}

// Withdraws the request and stops asking. The downloaded file stays ready, and an install that
// apply() has already begun is not stopped.
void BinaryUpdateService::cancelPendingApply()
{
    m_applyRequested = false;
    m_blockedReason.reset();
    m_applyRetryTimer->stop();
    notify();
}

// Runs an optional step that must not hold up the install: a missing hook, an error and a timeout
// all count as done.
QCoro::Task<> BinaryUpdateService::bounded(const Hook &hook)
{
    if (!hook)
        co_return;
    try {
        QCoro::Task<> running = hook();
        auto limited = withTimeout(std::move(running), kHookLimit, m_clock);
        co_await limited;
    } catch (...) { }
}

// The order matters: check the file, prepare, store the record, stop the coach, launch. The first
// two can fail without anything to undo, because the record and the stopped coach come only after
// them.
QCoro::Task<> BinaryUpdateService::apply()
{
    if (!m_downloadedFile || !m_artifact || !m_offer)
        co_return;
    setState(BinaryUpdateState::applying);
    const QString file = *m_downloadedFile;
    const AppPlatformArtifact artifact = *m_artifact;
    const QString to = m_offer->version.toString();
    QPointer<BinaryUpdateService> self(this);

    // The file may have lain on disk for a long time while the install was blocked, so its size
    // and hash are checked again right before use.
    QCoro::Task<bool> verifying = verifyArtifactFile(file, artifact);
    const bool intact = co_await verifying;
    if (!self)
        co_return;
    if (!intact) {
        // Removed so that the next check downloads it anew. The request is dropped too, so the
        // user has to ask again.
        QFile::remove(file);
        m_downloadedFile.reset();
        m_applyRequested = false;
        fail(BinaryUpdateStage::verify, QStringLiteral("the downloaded update changed on disk"));
        co_return;
    }

    QCoro::Task<ApplyOutcome> preparing = m_c.applier->prepare();
    const ApplyOutcome prepared = co_await preparing;
    if (!self)
        co_return;
    if (!prepared.ok) {
        m_applyRequested = false;
        fail(BinaryUpdateStage::apply, prepared.message.value_or(QStringLiteral("prepare failed")));
        co_return;
    }

    // Stored before the launch because this process quits after a successful one and could not
    // report the result. If the write fails, the install goes on and only the later report is
    // lost.
    const QString pending = binaryUpdatePendingRecord(installedVersion(), to, m_clock.now());
    try {
        QCoro::Task<> writing = m_c.store->write(kPendingApplyKey, pending);
        co_await writing;
    } catch (...) { }
    if (!self)
        co_return;

    QCoro::Task<> stopping = bounded(m_c.stopCoach);
    co_await stopping;
    if (!self)
        co_return;
    // The callback holds a guarded pointer, as the installer may still be running when the service
    // is gone. It is cleared after the launch has answered.
    m_c.applier->setOnOverdue([self](const QString &) {
        if (self)
            self->reportOverdue();
    });
    QCoro::Task<ApplyOutcome> launching = m_c.applier->launch(file);
    const ApplyOutcome launched = co_await launching;
    if (!self)
        co_return;
    m_c.applier->setOnOverdue({});
    if (launched.ok) {
        qCInfo(lcBinaryUpdate).noquote() << "[UpdateService] installer started:" << launched.toString();
        // The record is left in the store on this path; the next start reads it and compares
        // versions.
        QCoro::Task<> releasing = bounded(m_c.releaseHotkeys);
        co_await releasing;
        m_c.exitProcess(0);
        co_return;
    }

    // This failure is reported below, so the record must go, or the next start would report the
    // same install a second time.
    try {
        QCoro::Task<> removing = m_c.store->remove(kPendingApplyKey);
        co_await removing;
    } catch (...) { }
    if (!self)
        co_return;
    m_applyRequested = false;
    reportNotLaunched(launched.userCancelled);
    // Declining the prompt is not an error of the update: the file stays ready and a new request
    // can launch it without another download.
    if (launched.userCancelled) {
        m_notice = kDeclinedNotice;
        if (!setState(BinaryUpdateState::ready))
            notify();
    } else {
        // Set by hand instead of through fail(), which would send a second failure event after the
        // one just sent.
        m_stage = BinaryUpdateStage::apply;
        m_failure = launched.message;
        m_state = BinaryUpdateState::failed;
        notify();
    }
    // The installer has ended and its result is out; only now may the coach
    // run again.
    if (self && m_c.startCoach)
        runDetached(bounded(m_c.startCoach), QStringLiteral("coach start after a failed update"));
}

void BinaryUpdateService::clearOffer()
{
    m_offer.reset();
    m_artifact.reset();
    m_downloadedFile.reset();
    m_stage.reset();
    m_failure.reset();
    m_isForced = false;
}

// Returns false, without a notification, when the state is already the wanted one. Callers that
// have changed other visible fields then notify themselves, so listeners get one signal and not
// two. Leaving or avoiding the failed state also clears the old stage and message.
bool BinaryUpdateService::setState(BinaryUpdateState next)
{
    if (next != BinaryUpdateState::failed) {
        m_stage.reset();
        m_failure.reset();
    }
    if (next == m_state)
        return false;
    m_state = next;
    notify();
    return true;
}

// Notifies even when the state was already failed, since the stage or message may be new. The
// event carries only the stage; the message goes to the log and to the visible failure.
void BinaryUpdateService::fail(BinaryUpdateStage stage, const QString &message)
{
    qCWarning(lcBinaryUpdate).noquote() << "[UpdateService] update failed at" << binaryUpdateStageName(stage) << ":"
                                        << message;
    m_stage = stage;
    m_failure = message;
    m_state = BinaryUpdateState::failed;
    notify();
    track(QStringLiteral("app_binary_update_failed"), { { QStringLiteral("stage"), binaryUpdateStageName(stage) } });
}

// The download can go on after the service is gone, so both callbacks hold a guarded pointer
// instead of a plain one.
QCoro::Task<DownloadResult> BinaryUpdateService::startDownloadAttempt(
    const AppPlatformArtifact &artifact, const AppVersion &version)
{
    QPointer<BinaryUpdateService> self(this);
    BinaryDownloader::Progress progress = [self](qint64 received, qint64 total) {
        if (self)
            self->onProgress(received, total);
    };
    std::function<void()> verifying = [self] {
        if (self && !self->m_disposed)
            self->setState(BinaryUpdateState::verifying);
    };
    return m_c.download(artifact, m_c.applier->downloadDirectory(), std::move(progress), std::move(verifying), version);
}

void BinaryUpdateService::reportAvailable(bool forced)
{
    track(QStringLiteral("app_binary_update_available"), { { QStringLiteral("forced"), forced } });
}

void BinaryUpdateService::reportDownloaded(qint64 bytes)
{
    track(QStringLiteral("app_binary_update_downloaded"), { { QStringLiteral("bytes"), bytes } });
}

void BinaryUpdateService::reportOverdue()
{
    // The applier has logged it with its pid; this is the one event.
    track(QStringLiteral("app_binary_update_timed_out"), { { QStringLiteral("stage"), QStringLiteral("apply") } });
}

void BinaryUpdateService::reportNotLaunched(bool userCancelled)
{
    track(QStringLiteral("app_binary_update_failed"),
        { { QStringLiteral("stage"), QStringLiteral("apply") },
            { QStringLiteral("reason"),
                userCancelled ? QStringLiteral("user_cancelled") : QStringLiteral("launch_failed") } });
}

// The event's own properties are inserted last and win over the common ones of the same name. The
// target version is added only while there is an offer.
void BinaryUpdateService::track(const QString &event, QVariantMap own)
{
    QVariantMap properties { { QStringLiteral("from"), installedVersion() }, { QStringLiteral("channel"), channel() },
        { QStringLiteral("platform"), m_c.platform } };
    if (m_offer)
        properties.insert(QStringLiteral("to"), m_offer->version.toString());
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        properties.insert(it.key(), it.value());
    emitEvent(event, properties);
}

// Errors in recording an event are dropped, so they cannot break off a check or an install.
void BinaryUpdateService::emitEvent(const QString &event, const QVariantMap &properties)
{
    try {
        m_c.recordEvent(event, properties);
    } catch (...) { }
}

// Cleared before it is sent, so the outcome goes out once even if sending fails.
void BinaryUpdateService::flushDeferredOutcome()
{
    if (!m_deferredOutcome)
        return;
    const Outcome outcome = std::move(*m_deferredOutcome);
    m_deferredOutcome.reset();
    emitEvent(outcome.event, outcome.properties);
}

void BinaryUpdateService::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// The write runs detached and may outlive the service, so it owns a share of the store. The values
// are passed as parameters because a coroutine copies those into its frame, while captures would
// end with the temporary lambda.
void BinaryUpdateService::storeIgnoringErrors(QString key, QString text)
{
    std::shared_ptr<BinaryUpdateStore> store = m_c.store;
    runDetached(
        [](std::shared_ptr<BinaryUpdateStore> store, QString key, QString text) -> QCoro::Task<> {
            try {
                QCoro::Task<> writing = store->write(key, text);
                co_await writing;
            } catch (...) { }
        }(store, std::move(key), std::move(text)),
        QStringLiteral("update store write"));
}

// Stops the timers and silences the changed signal. Coroutines already running are not cancelled;
// they end at their own tests of the flag or of the guarded pointer. The members stay valid until
// the object is destroyed.
void BinaryUpdateService::dispose()
{
    m_disposed = true;
    m_firstCheckTimer->stop();
    m_periodicTimer->stop();
    m_applyRetryTimer->stop();
    m_downloadRetryTimer->stop();
}

// ---- process-wide ----------------------------------------------------------

namespace {

// Needs an existing QCoreApplication, which becomes the parent of the network and the service. The
// fetcher and the downloader are shared with the lambdas that use them, so they live as long as
// the service keeps those.
BinaryUpdateService *createService()
{
    // Lives as long as the process: the network, the applier and the store
    // are the service's own.
    auto *network = new ReleaseHostNetwork(AppConfig::releaseHostCaFile(), QCoreApplication::instance());
    auto fetcher = std::make_shared<AppManifestFetcher>(AppManifestFetcher::plainGet(*network));
    auto downloader = std::make_shared<BinaryDownloader>(*network);
    BinaryUpdateService::Collaborators c;
    c.fetch = [fetcher](QUrl uri) { return fetcher->fetch(std::move(uri)); };
    c.download = [downloader](AppPlatformArtifact artifact, QString folder, BinaryDownloader::Progress onProgress,
                     std::function<void()> onVerifying, AppVersion version) {
        return downloader->download(
            std::move(artifact), std::move(folder), std::move(onProgress), std::move(onVerifying), version);
    };
    c.applier = std::shared_ptr<BinaryUpdateApplier>(defaultApplierForPlatform());
    c.store = std::make_shared<BoxBinaryUpdateStore>();
    c.readInstalledVersion = [] { return QCoreApplication::applicationVersion(); };
    // Without a backend instance there is nothing to stop, and the hook finishes at once; the same
    // holds for the start below.
    c.stopCoach = []() -> QCoro::Task<> {
        if (QuorvalisBackendService *backend = QuorvalisBackendService::instance()) {
            QCoro::Task<> stopping = backend->stopBackend();
            co_await stopping;
        }
    };
    c.startCoach = []() -> QCoro::Task<> {
        if (QuorvalisBackendService *backend = QuorvalisBackendService::instance()) {
            QCoro::Task<> starting = backend->startBackend();
            co_await starting;
        }
    };
    c.releaseHotkeys = &unregisterProductionHotkeys;
    return new BinaryUpdateService(std::move(c), Clock::system(), QCoreApplication::instance());
}

} // namespace

BinaryUpdateService &binaryUpdateService()
{
    // Created at the first call and then reused, so the application object must exist before
    // anyone asks for the service.
    static BinaryUpdateService *service = createService();
    return *service;
}

QCoro::Task<> initializeBinaryUpdates()
{
    BinaryUpdateService &service = binaryUpdateService();
    QPointer<BinaryUpdateService> guard(&service);
    // The code-push updater asks this before each of its checks.
    setBinaryUpdateSupersedes([guard] { return guard && guard->supersedesCodePush(); });
    // The hook is set before this await, so the code-push updater gets an answer even while the
    // start-up is still under way. Its guard makes it answer false once the service is gone.
    QCoro::Task<> initializing = service.initialize();
    co_await initializing;
}

} // namespace quorvalis
