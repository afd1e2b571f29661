/*
 * Keeps the coach bundle up to date: it reads the installed version, fetches a verified manifest,
 * downloads and unpacks a newer bundle into a staging folder, swaps it with the live one and rolls
 * back when the new coach does not answer its readiness probe. Control runs from initialize
 * through checkOnce and downloadAndStage to installNow, with m_state as the gate between steps and
 * the changed signal as the trigger for the automatic install. A small key-value box carries the
 * version stamp, the deferral flag and the pending-install record across runs, so a start can
 * finish or undo what the last run left. The host supplies dependencies before initialize and may
 * wire its hooks later; retryAutoInstallIfReady then picks up a bundle that was already staged.
 */
#include "core/services/coach/delivery/coach_updater_service.h"

#include "core/config/app_config.h"
#include "core/network/update_transport.h"
#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_version.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/telemetry/error_logger.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <qcorosignal.h>

#include <exception>

Q_LOGGING_CATEGORY(lcCoachUpdater, "quorvalis.coach.updater")

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {

constexpr auto kInstalledVersionKey = "installed_version";
constexpr auto kInstallDeferredKey = "install_deferred";
// Written after a check whether the fetch worked or failed; a check refused for its transport
// returns earlier and leaves the old value.
constexpr auto kLastCheckAtKey = "last_check_at";
// An install whose new coach has not answered yet: { "version", "previous" }.
constexpr auto kPendingInstallKey = "pending_install";
// Sits in the install directory beside the bundle folders. It is left in place between staging
// attempts, and downloadAndStage deletes it when the last attempt has failed.
constexpr auto kDownloadFileName = "coach_staging.enc";

// Indexed by the integer value of the state, so the order must follow the enum exactly. The names
// also end up in logs and breadcrumbs.
const char *const kStateNames[] = { "idle", "checking", "upToDate", "updateAvailable", "fetchError", "downloading",
    "verifying", "extracting", "smokeChecking", "readyToInstall", "downloadFailed", "snapshottingSettings",
    "stoppingOldCoach", "swappingBinaries", "startingNewCoach", "applyingSettings", "installCompleted",
    "installRolledBack", "installCorrupted" };
// Catches a state added before installCorrupted without a name, or a name without a state. Two
// names in swapped order still pass, so compare the order by hand.
static_assert(std::size(kStateNames) == size_t(CoachUpdaterState::installCorrupted) + 1);

// Rethrows the stored exception to learn its type. HttpException is tried first so that its own
// toString() text is used. The pointer must not be null, since rethrowing a null exception_ptr is
// undefined.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The private error of staging; its text names it.
QString updaterError(const QString &message)
{
    return QStringLiteral("CoachUpdaterError: ") + message;
}

// Thrown inside a staging attempt, where it is caught like a network error and leads to the same
// clean-up and retry. The text is stored as UTF-8 and read back as UTF-8 by errorText, so
// non-ASCII characters survive.
struct StageFailure : std::runtime_error
{
    explicit StageFailure(const QString &message) : std::runtime_error(updaterError(message).toStdString()) { }
};

// The states in which a downloadAndStage call is still at work. readyToInstall is not among them,
// because the caller gives a different answer for a bundle that is already staged.
bool isStaging(CoachUpdaterState state)
{
    return state == CoachUpdaterState::downloading || state == CoachUpdaterState::verifying
        || state == CoachUpdaterState::extracting || state == CoachUpdaterState::smokeChecking;
}

// Local time with milliseconds and no UTC offset in the text, so a reader has to take it as the
// local time of this machine.
QString localIsoNow(const Clock &clock)
{
    return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// A rollback that failed with the previous bundle still on disk is tried
// again at the next start; anything else leaves nothing to roll back.
bool rollbackSettled(bool rolledBack, const CoachSwapPaths &paths, CoachFileOps &ops)
{
    return rolledBack || !ops.exists(paths.previous);
}

// Takes the folder by value so that the string lives in the coroutine frame for as long as the
// task is suspended.
QCoro::Task<bool> defaultFreeSpace(QString folder, qint64 required)
{
    QCoro::Task<bool> ask = hasEnoughFreeSpace(folder, required);
    co_return co_await ask;
}

} // namespace

QString coachUpdaterStateName(CoachUpdaterState state)
{
    return QString::fromLatin1(kStateNames[int(state)]);
}

// Keeps a second install out while one runs, however the first one ends.
struct CoachUpdaterService::InstallGuard
{
    // The guard sits in a coroutine frame and can outlive the service while the coroutine is
    // suspended. The QPointer is null by then, and the destructor leaves the freed object alone.
    QPointer<CoachUpdaterService> service;
    explicit InstallGuard(CoachUpdaterService *s) : service(s) { s->m_installing = true; }
    ~InstallGuard()
    {
        if (service)
            service->m_installing = false;
    }
};

// Construction starts nothing; reading the box, the manifest check and the repairs begin with
// initialize().
CoachUpdaterService::CoachUpdaterService(QObject *parent) : QObject(parent)
{ }

CoachUpdaterService::CoachUpdaterService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{ }

CoachUpdaterService::~CoachUpdaterService() = default;

CoachUpdaterService &CoachUpdaterService::instance()
{
    static CoachUpdaterService service;
    return service;
}

// Replaces the whole set at once, so a field left unset in the new value loses its former one.
// Dependencies are read when they are needed, which is why this belongs before initialize().
void CoachUpdaterService::configure(Dependencies dependencies)
{
    m_deps = std::move(dependencies);
}

Clock &CoachUpdaterService::clock() const
{
    return m_deps.clock ? *m_deps.clock : Clock::system();
}

void CoachUpdaterService::debug(const QString &line) const
{
    if (m_deps.debug)
        m_deps.debug(line);
    else
        qCInfo(lcCoachUpdater).noquote() << line;
}

void CoachUpdaterService::record(const QString &line) const
{
    if (m_deps.lifecycleRecord)
        m_deps.lifecycleRecord(line);
    else
        CoachLifecycleLog::instance().record(line, QStringLiteral("coach_updater"));
}

void CoachUpdaterService::logError(const QString &error, const QString &reason) const
{
    if (m_deps.logError)
        m_deps.logError(error, reason);
    else
        ErrorLogger::logError(error, reason);
}

// Accepts whole seconds from 1 to 86,400. A value of "600" gives ten minutes, while a missing
// variable, "abc", "0", "-5" and "90000" all give the default wait.
std::chrono::milliseconds CoachUpdaterService::installWaitFromConfig()
{
    bool ok = false;
    const qint64 seconds = AppConfig::resolveEnv(QStringLiteral("COACH_INSTALL_WAIT_SECONDS"))
                               .value_or(QString())
                               .trimmed()
                               .toLongLong(&ok);
    // A day is far past any install; a larger value is a typo.
    if (!ok || seconds <= 0 || seconds > 86'400)
        return kDefaultInstallWait;
    return std::chrono::seconds(seconds);
}

// The root of the paths used here: the download file and the current, staging and previous folders
// are all derived from it.
QString CoachUpdaterService::installDirectory() const
{
    return CoachBundleLayout(m_deps.supportDirectory).installDirectoryPath();
}

QString CoachUpdaterService::downloadFilePath() const
{
    return QDir(installDirectory()).filePath(QLatin1String(kDownloadFileName));
}

CoachSwapPaths CoachUpdaterService::swapPaths() const
{
    return CoachSwapPaths::forPlatform(installDirectory());
}

// Path of the executable inside the live folder. It serves as the test for an existing coach in
// checkOnce and as the start path after a swap or rollback, since the live folder keeps its path
// whichever bundle is in it.
QString CoachUpdaterService::coachBinaryPath() const
{
    return QDir(swapPaths().current).filePath(QStringLiteral("Quorvalis Coach/Quorvalis Coach.exe"));
}

// Worked out for each probe instead of being stored, so a probe uses the port that is current at
// that moment.
QUrl CoachUpdaterService::readinessUrl() const
{
    if (m_deps.readinessUrl)
        return m_deps.readinessUrl();
    return QUrl(CoachPorts::current().coachBaseUrl() + QStringLiteral("/ready"));
}

// Without a health probe the answer is false, which has real effects: installNow defers when a
// live bundle exists, and a swapped-in coach counts as silent and is rolled back.
QCoro::Task<bool> CoachUpdaterService::probe()
{
    if (!m_deps.probeHealth)
        co_return false;
    QCoro::Task<bool> ask = m_deps.probeHealth(readinessUrl(), m_deps.installWait);
    co_return co_await ask;
}

void CoachUpdaterService::notify()
{
    Q_EMIT changed();
}

// Entering the current state again does nothing: no signal and no breadcrumb. Listeners are told
// before the breadcrumb is written. Set m_lastError before calling this for a failure, because the
// breadcrumb copies it.
void CoachUpdaterService::setState(CoachUpdaterState next)
{
    if (next == m_state)
        return;
    const CoachUpdaterState old = m_state;
    m_state = next;
    notify();
    if (!m_deps.reporter)
        return;
    QVariantMap data { { QStringLiteral("installed"), m_installedVersion } };
    if (m_platformEntry)
        data.insert(QStringLiteral("available"), m_platformEntry->version());
    // This is the latest recorded failure, which may be older than the transition being reported.
    if (m_lastError)
        data.insert(QStringLiteral("last_error"), *m_lastError);
    m_deps.reporter->addBreadcrumb(
        QStringLiteral("state: %1 → %2").arg(coachUpdaterStateName(old), coachUpdaterStateName(next)),
        QStringLiteral("coach_updater"), ReportLevel::info, data);
}

// Sets state and numbers together and sends one signal, so a listener does not see a new state
// with old progress. Unlike setState it leaves no breadcrumb, and it stays silent when none of the
// four values changed.
void CoachUpdaterService::setProgressState(
    CoachUpdaterState state, double progress, qint64 bytesReceived, qint64 bytesTotal)
{
    if (state == m_state && progress == m_progress && bytesReceived == m_bytesReceived && bytesTotal == m_bytesTotal)
        return;
    m_state = state;
    m_progress = progress;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    notify();
}

void CoachUpdaterService::persistDeferred()
{
    if (!m_deps.box)
        return;
    // Not awaited; a failed write only loses the flag for the next launch.
    auto write = [](CoachKeyValueStore *box, bool value) -> QCoro::Task<> {
        try {
            QCoro::Task<> put = box->put(QString::fromLatin1(kInstallDeferredKey), value);
            co_await put;
        } catch (const std::exception &) { }
    };
    // The value is handed over now, so a later change of the flag does not alter a write still
    // under way. Box and value are parameters and not captures, because captures would die with
    // the lambda object while its coroutine is still suspended.
    runDetached(
        write(m_deps.box, m_installDeferred), QStringLiteral("install_deferred write"), DetachedReport::logOnly);
}

// ---- start-up ----

QCoro::Task<> CoachUpdaterService::initialize()
{
    // Set before the first await, so a second call returns at once even while the first is still
    // running. That second caller does not wait for the start-up to finish.
    if (m_initialized)
        co_return;
    m_initialized = true;
    // Tells waitForManifest that a check is coming and is worth waiting for; before this it
    // answers none immediately.
    m_manifestReadyCreated = true;
    // The service may be destroyed during any await. The coroutines here keep a QPointer to it and
    // return when it is null, before they touch a member again. New awaits need the same test.
    QPointer<CoachUpdaterService> self(this);
    QCoro::Task<> version = loadInstalledVersionStamp();
    co_await version;
    if (!self)
        co_return;
    if (m_deps.cache) {
        QCoro::Task<std::optional<CoachManifest>> load = m_deps.cache->loadCachedManifest();
        std::optional<CoachManifest> cached = co_await load;
        if (!self)
            co_return;
        if (cached) {
            // The entry is taken while cached still holds the manifest; the next line moves it
            // away. With m_manifest filled from the cache, waitForManifest can answer without
            // waiting for the network.
            m_platformEntry = cached->currentPlatformEntry();
            m_manifest = std::move(cached);
        }
    }
    loadDeferredInstallFlag();
    // Must run before the rollback step, which reads the VERSION of the live folder: an
    // interrupted swap may have left that folder missing until this repair rebuilds it.
    QCoro::Task<> repair = maybeFinishInterruptedSwap();
    co_await repair;
    if (!self)
        co_return;
    // Before the check and before the host can start the live coach: a
    // bundle whose probe never answered must not be the one that starts.
    QCoro::Task<> rollback = rollBackUnansweredInstall();
    co_await rollback;
    if (!self)
        co_return;
    // Detached so that start-up does not wait for the network. Staging calls
    // maybeAutoInstallOnReady itself when it ends, so that step does not depend on the connection
    // below being in place already.
    runDetached(checkOnce(), QStringLiteral("CoachUpdaterService._checkOnce"), DetachedReport::logOnly);
    // Queued: the step may start an install, which must not run inside the
    // notification that triggered it.
    connect(
        this, &CoachUpdaterService::changed, this, &CoachUpdaterService::maybeAutoInstallOnReady, Qt::QueuedConnection);
}

// Settles m_installedVersion from three sources in order: the VERSION file of the live bundle, the
// stamp in the box, then 0.0.0. The file wins because it travels with the bundle, while the stamp
// is a separate write that can lag behind a swap.
QCoro::Task<> CoachUpdaterService::loadInstalledVersionStamp()
{
    QPointer<CoachUpdaterService> self(this);
    try {
        std::optional<QString> stored;
        if (m_deps.box) {
            const std::optional<QVariant> value = m_deps.box->get(QString::fromLatin1(kInstalledVersionKey));
            if (value && value->typeId() == QMetaType::QString)
                stored = value->toString();
        }
        const QString bundle = swapPaths().current;
        std::optional<QString> version;
        // An error while reading the bundle is handled here and not by the outer handler, so the
        // stored stamp can still be used.
        try {
            version = readBundledCoachVersion(bundle);
            // An empty folder is not an extraction in progress: the coach
            // start makes the folder before any install, and waiting on it
            // would hold every start of an app without a coach.
            const bool extracting = QFileInfo(bundle).isDir()
                && !QDir(bundle).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (!version && extracting) {
                debug(QStringLiteral("[CoachUpdater] bundle dir present but no VERSION yet; waiting up to 60s for "
                                     "legacy extraction to finish"));
                // Reads once more after each one-second pause, including the last, so a VERSION
                // file that appears during the final second still counts.
                for (int waited = 1; waited <= kVersionWaitTries && !version; ++waited) {
                    QCoro::Task<> pause = clock().sleep(std::chrono::seconds(1));
                    co_await pause;
                    if (!self)
                        co_return;
                    version = readBundledCoachVersion(bundle);
                    if (version)
                        debug(QStringLiteral("[CoachUpdater] VERSION file appeared after %1s (legacy extraction race "
                                             "resolved): %2")
                                  .arg(waited)
                                  .arg(*version));
                }
            }
        } catch (const std::exception &) {
            version.reset();
        }
        // With a stored stamp of 1.4.0 and a VERSION file of 1.5.0, the installed version becomes
        // 1.5.0 and the stamp is overwritten to match.
        if (version) {
            m_installedVersion = *version;
            if (stored && !stored->isEmpty() && *stored != *version)
                debug(QStringLiteral("[CoachUpdater] stored stamp %1 differs from VERSION file %2; trusting the "
                                     "VERSION file and refreshing the stamp")
                          .arg(*stored, *version));
            else
                debug(QStringLiteral("[CoachUpdater] installed version from VERSION file: ") + *version);
            if (m_deps.box) {
                QCoro::Task<> put = m_deps.box->put(QString::fromLatin1(kInstalledVersionKey), *version);
                co_await put;
            }
        } else if (stored && !stored->isEmpty()) {
            m_installedVersion = *stored;
            debug(QStringLiteral("[CoachUpdater] no VERSION file; using stored stamp ") + *stored);
        } else {
            // Reached when neither a VERSION file nor a stamp gives a version. checkOnce still
            // looks for the live binary on disk before it stages anything, so this value alone
            // does not start a download.
            m_installedVersion = QStringLiteral("0.0.0");
            debug(QStringLiteral("[CoachUpdater] nothing installed yet; seeding stamp 0.0.0"));
            if (m_deps.box) {
                QCoro::Task<> put = m_deps.box->put(QString::fromLatin1(kInstalledVersionKey), m_installedVersion);
                co_await put;
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_installedVersion.clear();
        debug(QStringLiteral("[CoachUpdater] could not load installed stamp: ") + QString::fromUtf8(error.what()));
    }
}

void CoachUpdaterService::loadDeferredInstallFlag()
{
    try {
        if (!m_deps.box)
            return;
        const std::optional<QVariant> value = m_deps.box->get(QString::fromLatin1(kInstallDeferredKey));
        // A missing value, or one that is not stored as a bool, counts as not deferred.
        m_installDeferred = value && value->typeId() == QMetaType::Bool && value->toBool();
    } catch (const std::exception &) {
        m_installDeferred = false;
    }
}

// An error is logged and start-up goes on, so a failed repair does not keep the later steps from
// running.
QCoro::Task<> CoachUpdaterService::maybeFinishInterruptedSwap()
{
    try {
        CoachFileOps &ops = m_deps.fileOps ? *m_deps.fileOps : CoachFileOps::system();
        QCoro::Task<bool> repair = finishInterruptedSwap(swapPaths(), ops);
        if (co_await repair)
            debug(QStringLiteral("[CoachUpdater] startup: finished interrupted swap (current dir reconstructed from "
                                 "staging or previous)"));
    } catch (const std::exception &error) {
        debug(QStringLiteral("[CoachUpdater] finishInterruptedSwap error (non-fatal): ")
            + QString::fromUtf8(error.what()));
    }
}

// The last run ended between the swap and the new coach's first answer: the
// probe never answered, so this start does what the install would have done
// then. A record whose bundle is not the live one belongs to an install that
// stopped before its swap (or after it was undone) and rolls nothing back.
QCoro::Task<> CoachUpdaterService::rollBackUnansweredInstall()
{
    std::optional<QVariant> stored;
    // A box that cannot be read ends the step without removing the record, so a later start can
    // still act on it.
    try {
        if (m_deps.box)
            stored = m_deps.box->get(QString::fromLatin1(kPendingInstallKey));
    } catch (const std::exception &) {
        co_return;
    }
    if (!stored)
        co_return;
    QPointer<CoachUpdaterService> self(this);
    const QVariantMap record = stored->toMap();
    const QString version = record.value(QStringLiteral("version")).toString();
    const QString previous = record.value(QStringLiteral("previous")).toString();
    const CoachSwapPaths paths = swapPaths();
    // With a record of version 1.5.0 and previous 1.4.0, a live VERSION of 1.5.0 means the swap
    // happened and is undone. A live 1.4.0, or no readable VERSION, means it did not, and the
    // record alone is cleared.
    if (version.isEmpty() || readBundledCoachVersion(paths.current) != std::optional(version)) {
        debug(QStringLiteral("[CoachUpdater] startup: pending install of %1 never reached the live bundle; nothing "
                             "to roll back")
                  .arg(version));
        QCoro::Task<> clear = clearPendingInstall();
        co_await clear;
        co_return;
    }

    // Makes checkOnce refresh the manifest without changing the state or staging anything, so the
    // bundle just rolled back is not downloaded and installed again in the same run.
    m_startupRollback = true;
    debug(QStringLiteral("[CoachUpdater] startup: the last run ended while Coach %1 was probed; rolling back to %2")
              .arg(version, previous));
    m_lastError = QStringLiteral("new Coach failed health probe — rolling back");
    logError(*m_lastError, QStringLiteral("CoachUpdaterService.installNow health"));
    // Takes the state installNow would have been in at this point, so listeners see the same
    // sequence as for a rollback inside one run.
    setState(CoachUpdaterState::startingNewCoach);
    CoachFileOps &ops = m_deps.fileOps ? *m_deps.fileOps : CoachFileOps::system();
    // A leftover of the last run may still hold the bundle's files.
    QCoro::Task<> stop = stopRunningCoach();
    co_await stop;
    if (!self)
        co_return;
    QCoro::Task<bool> rollback = rollbackSwap(paths, ops);
    const bool rolledBack = co_await rollback;
    if (!self)
        co_return;
    // The record goes once nothing is left to undo. If the rollback failed and the previous bundle
    // is still on disk, it stays for the next start.
    if (rollbackSettled(rolledBack, paths, ops)) {
        QCoro::Task<> clear = clearPendingInstall();
        co_await clear;
        if (!self)
            co_return;
    }
    if (!rolledBack) {
        setState(CoachUpdaterState::installCorrupted);
        co_return;
    }
    // The VERSION of the restored bundle comes first; the version noted in the record stands in
    // when that file gives none. The stamp is then rewritten, because it may still name the bundle
    // that was removed.
    m_installedVersion = readBundledCoachVersion(paths.current).value_or(previous);
    QCoro::Task<> stamp = putQuietly(QString::fromLatin1(kInstalledVersionKey), m_installedVersion);
    co_await stamp;
    if (!self)
        co_return;
    // The files are back, but the old coach cannot be started before the host allows it. Until
    // then the state stays at startingNewCoach. If the host gave its signal during the awaits
    // above, the restart happens right here.
    m_rollbackRestartPending = true;
    if (m_coachStartable)
        finishInterruptedInstall();
}

// Host signal and start-up rollback can come in either order. If the signal is first,
// m_coachStartable is remembered and the rollback calls back in here; if the rollback is first,
// its pending flag is waiting. Clearing that flag before the restart keeps it to one restart.
void CoachUpdaterService::finishInterruptedInstall()
{
    m_coachStartable = true;
    if (!m_rollbackRestartPending)
        return;
    m_rollbackRestartPending = false;
    runDetached(restartRolledBackCoach(), QStringLiteral("CoachUpdaterService._attemptRollbackRestart"),
        DetachedReport::logOnly);
}

// Holds the install guard for the whole restart, so installNow cannot swap the folders while the
// old coach is being started and probed.
QCoro::Task<> CoachUpdaterService::restartRolledBackCoach()
{
    InstallGuard guard(this);
    QCoro::Task<> restart = attemptRollbackRestart();
    co_await restart;
}

// The stamp and the pending record are not worth failing an install for: a
// failed write only costs the next start its knowledge of this one.
QCoro::Task<> CoachUpdaterService::putQuietly(QString key, QVariant value)
{
    if (!m_deps.box)
        co_return;
    try {
        QCoro::Task<> put = m_deps.box->put(key, value);
        co_await put;
    } catch (const std::exception &) { }
}

QCoro::Task<> CoachUpdaterService::clearPendingInstall()
{
    if (!m_deps.box)
        co_return;
    try {
        QCoro::Task<> remove = m_deps.box->remove(QString::fromLatin1(kPendingInstallKey));
        co_await remove;
    } catch (const std::exception &) { }
}

// ---- the check ----

QString CoachUpdaterService::resolveTrack(const std::optional<QString> &stored)
{
    return stored && !stored->isEmpty() ? *stored : QStringLiteral("production");
}

// A missing reader, a reader that throws and a value that is not a string all lead to the
// production track.
QString CoachUpdaterService::selectedTrack() const
{
    try {
        if (m_deps.storedTrack) {
            const std::optional<QVariant> value = m_deps.storedTrack();
            if (value && value->typeId() == QMetaType::QString)
                return resolveTrack(value->toString());
        }
    } catch (const std::exception &) { }
    return resolveTrack(std::nullopt);
}

QString CoachUpdaterService::manifestUrlForTrack(const QString &track) const
{
    return coachManifestUrlForTrack(m_deps.releaseHost, track);
}

// Compares the resolved URLs and not the track names, so a track that maps to the production URL
// counts as production too.
bool CoachUpdaterService::isOnProductionManifest() const
{
    return manifestUrlForTrack(selectedTrack()) == manifestUrlForTrack(QStringLiteral("production"));
}

QCoro::Task<std::optional<CoachManifest>> CoachUpdaterService::fetchManifest()
{
    // Cleared before the fetch so that body and signature belong to this fetch or are absent;
    // checkOnce hands both to the cache, and bytes of an earlier manifest must not get there.
    m_lastManifestBody.reset();
    m_lastManifestSignature.reset();
    if (!m_deps.fetcher)
        co_return std::nullopt;
    QPointer<CoachUpdaterService> self(this);
    QCoro::Task<std::optional<VerifiedCoachManifest>> fetch
        = m_deps.fetcher->fetchVerifiedManifest(manifestUrlForTrack(selectedTrack()));
    std::optional<VerifiedCoachManifest> verified = co_await fetch;
    if (!self || !verified)
        co_return std::nullopt;
    m_lastManifestBody = verified->body;
    m_lastManifestSignature = verified->signature;
    co_return std::move(verified->manifest);
}

QCoro::Task<> CoachUpdaterService::checkOnce()
{
    // A check already in progress answers for this call as well.
    if (m_state == CoachUpdaterState::checking)
        co_return;
    QPointer<CoachUpdaterService> self(this);
    // After a start-up rollback the run has had its install: its end state
    // holds, as an install's does, and nothing is staged until the next run.
    const bool holding = m_startupRollback;
    // A manifest anyone on the path could answer is never asked for.
    if (const QUrl manifest(manifestUrlForTrack(selectedTrack()));
        m_deps.fetcher && !isUpdateTransportAllowed(manifest)) {
        // The state stays as it was: nothing was asked, so there is no fetch error to show.
        debug(QStringLiteral("[CoachUpdater] ") + updateTransportRefusal(QStringLiteral("RELEASE_HOST_URL"), manifest));
        co_return;
    }
    if (!holding)
        setState(CoachUpdaterState::checking);
    try {
        QCoro::Task<std::optional<CoachManifest>> fetch = fetchManifest();
        std::optional<CoachManifest> fetched = co_await fetch;
        if (!self)
            co_return;
        if (!fetched) {
            if (!holding)
                setState(CoachUpdaterState::fetchError);
        } else {
            m_manifest = fetched;
            if (m_deps.cache) {
                QCoro::Task<> persist
                    = m_deps.cache->persistCachedManifest(m_lastManifestBody, m_lastManifestSignature);
                co_await persist;
                if (!self)
                    co_return;
            }
            // This entry feeds the breadcrumbs and gives installNow its target version, while the
            // entry chosen below is the one that gets staged.
            m_platformEntry = m_manifest->currentPlatformEntry();
            // Only an entry whose bundle can be checked byte for byte stages.
            const std::optional<CoachPlatformEntry> entry = installablePlatformEntry(*m_manifest);
            if (holding) {
                debug(QStringLiteral("[CoachUpdater] manifest fetched — installed=%1; no update in this run after the "
                                     "start-up rollback")
                          .arg(m_installedVersion));
            } else if (!entry || !entry->hasValidVersion()) {
                debug(QStringLiteral("[CoachUpdater] manifest has no valid entry for current platform; staying on "
                                     "installed=")
                    + m_installedVersion);
                // upToDate means that this run has nothing to stage. It is also the result when
                // the app version does not qualify, when no live binary exists and when an older
                // version is offered without leave to downgrade.
                setState(CoachUpdaterState::upToDate);
            } else {
                const qint64 c = compareCoachVersions(entry->version(), m_installedVersion);
                // With 2.1.0 installed and 2.0.0 offered, the comparison is negative and the older
                // bundle is staged if the entry allows a downgrade. An equal version is not
                // staged, whatever that flag says.
                const bool downgrade = c < 0 && entry->allowDowngrade();
                const QString verdict = c > 0 ? QStringLiteral("NEWER")
                    : c == 0                  ? QStringLiteral("same")
                    : downgrade               ? QStringLiteral("OLDER (downgrade accepted)")
                                              : QStringLiteral("older");
                debug(QStringLiteral("[CoachUpdater] manifest fetched — installed=%1 available=%2 (%3)")
                          .arg(m_installedVersion, entry->version(), verdict));
                if (c > 0 || downgrade) {
                    // Without a version reader the gate is asked with an empty string, and the
                    // entry decides what that means.
                    const QString app = m_deps.appVersion ? m_deps.appVersion() : QString();
                    if (!entry->isEligibleForApp(app)) {
                        debug(QStringLiteral("[CoachUpdater] ") + entry->describeAppGate(app)
                            + QStringLiteral(" — skipping Coach update"));
                        setState(CoachUpdaterState::upToDate);
                    } else if (!QFileInfo::exists(coachBinaryPath())) {
                        debug(QStringLiteral("[CoachUpdater] no live Coach binary on disk — deferring Phase 2 to "
                                             "QuorvalisBackendService bootstrap (prevents duplicate ~800MB download on "
                                             "first install)"));
                        setState(CoachUpdaterState::upToDate);
                    } else {
                        setState(CoachUpdaterState::updateAvailable);
                        // Detached so that the check can finish, write its time and release
                        // waiters of waitForManifest while the large download is still running.
                        // The entry is passed as a copy, since the local one ends with this scope.
                        runDetached(stageThenAutoInstall(*entry),
                            QStringLiteral("CoachUpdaterService._downloadAndStage"), DetachedReport::logOnly);
                    }
                } else {
                    setState(CoachUpdaterState::upToDate);
                }
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const QString failure = QString::fromUtf8(error.what());
        record(QStringLiteral("[CoachUpdater] manifest check failed: ") + failure);
        logError(failure, QStringLiteral("CoachUpdaterService._checkOnce"));
        // A held end state keeps the failure that caused it.
        if (!holding) {
            m_lastError = failure;
            setState(CoachUpdaterState::fetchError);
        }
    }
    if (m_deps.box) {
        try {
            QCoro::Task<> put = m_deps.box->put(QString::fromLatin1(kLastCheckAtKey), localIsoNow(clock()));
            co_await put;
        } catch (const std::exception &) { }
        if (!self)
            co_return;
    }
    // checkFinished is sent once in the life of the service, after the first check to get this
    // far. Later callers of waitForManifest read m_manifestReadyDone and do not wait for the
    // signal.
    if (m_manifestReadyCreated && !m_manifestReadyDone) {
        m_manifestReadyDone = true;
        Q_EMIT checkFinished();
    }
}

QCoro::Task<std::optional<CoachManifest>> CoachUpdaterService::waitForManifest()
{
    // A manifest loaded from the cache is good enough here, so the answer can be older than the
    // check still under way.
    if (m_manifest)
        co_return manifest();
    if (!m_manifestReadyCreated)
        co_return std::nullopt;
    if (!m_manifestReadyDone) {
        QPointer<CoachUpdaterService> self(this);
        // The service comes in as a parameter because the coroutine suspends, and a captured
        // pointer would be lost together with the lambda object.
        auto finished = [](QPointer<CoachUpdaterService> service) -> QCoro::Task<> {
            if (service)
                co_await qCoro(service.data(), &CoachUpdaterService::checkFinished);
        };
        QCoro::Task<bool> wait = withTimeout(finished(self), kWaitLimit, clock());
        const bool inTime = co_await wait;
        if (!self)
            co_return std::nullopt;
        if (!inTime) {
            debug(QStringLiteral("[CoachUpdater] waitForManifest timed out after 30s"));
            co_return std::nullopt;
        }
    }
    // The check is over, but the result can still be none if its fetch failed and no cached
    // manifest was loaded.
    co_return manifest();
}

QCoro::Task<std::optional<CoachManifest>> CoachUpdaterService::fetchProductionManifest()
{
    // This function is not a coroutine itself; it passes on the task of the call below, so the
    // empty answer needs a small coroutine of its own. The result goes to the caller alone:
    // m_manifest, the cache and the selected track are untouched.
    if (!m_deps.fetcher)
        return []() -> QCoro::Task<std::optional<CoachManifest>> { co_return std::nullopt; }();
    return fetchVerifiedManifestAt(*m_deps.fetcher, manifestUrlForTrack(QStringLiteral("production")));
}

// ---- Phase 2 ----

QString CoachUpdaterService::humanBytes(qint64 n)
{
    // Uses steps of 1024: 1,536 gives "1.5 KB" and 1,610,612,736 gives "1.50 GB". A value just
    // under a limit keeps the smaller unit, so 1,048,575 reads "1024.0 KB".
    if (n < 1024)
        return QStringLiteral("%1 B").arg(n);
    if (n < 1'048'576)
        return QStringLiteral("%1 KB").arg(double(n) / 1024.0, 0, 'f', 1);
    if (n < 1'073'741'824)
        return QStringLiteral("%1 MB").arg(double(n) / 1'048'576.0, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(n) / 1'073'741'824.0, 0, 'f', 2);
}

void CoachUpdaterService::onProgress(qint64 received, qint64 total)
{
    m_bytesReceived = received;
    m_bytesTotal = total;
    // With an unknown total the byte count is kept, but there is no fraction to work out and no
    // signal is sent.
    if (total <= 0)
        return;
    m_progress = double(received) / double(total);
    // Thins out the signals to the first 64 KiB of each one-percent step. For 800,000,000 bytes
    // the step is 8,000,001: at 8,010,000 the remainder is 9,999 and listeners are told, at
    // 8,100,000 it is 99,999 and they are not. Small files signal on every call. The added 1
    // prevents a division by zero for totals under 100. The last bytes may pass silently; the
    // change to verifying follows.
    if (received % (total / 100 + 1) < 65'536)
        notify();
}

QCoro::Task<> CoachUpdaterService::stageThenAutoInstall(CoachPlatformEntry entry)
{
    QPointer<CoachUpdaterService> self(this);
    QCoro::Task<bool> stage = downloadAndStage(std::move(entry));
    // The result is not needed, since maybeAutoInstallOnReady looks at the state itself. If the
    // queued changed signal also arrives, the in-flight flag stops a second install.
    co_await stage;
    if (self)
        maybeAutoInstallOnReady();
}

QCoro::Task<bool> CoachUpdaterService::downloadAndStage(CoachPlatformEntry entry)
{
    if (isStaging(m_state))
        co_return false;
    // A bundle already staged counts as success, without comparing its version with the entry
    // passed in.
    if (m_state == CoachUpdaterState::readyToInstall)
        co_return true;
    QPointer<CoachUpdaterService> self(this);
    const QString folder = installDirectory();
    const QString file = downloadFilePath();
    const QString staging = swapPaths().staging;
    QDir().mkpath(folder);

    // Asks for twice the bundle size because the downloaded archive and its unpacked copy are on
    // disk together. A bundle of 800 MiB needs 1,600 MiB, shown as "1.56 GB". An entry without a
    // size skips the test.
    if (entry.sizeBytes() > 0) {
        QCoro::Task<bool> space = m_deps.hasFreeSpace ? m_deps.hasFreeSpace(folder, entry.sizeBytes() * 2)
                                                      : defaultFreeSpace(folder, entry.sizeBytes() * 2);
        const bool enough = co_await space;
        if (!self)
            co_return false;
        if (!enough) {
            m_lastError = QStringLiteral("insufficient disk space (need %1)").arg(humanBytes(entry.sizeBytes() * 2));
            debug(QStringLiteral("[CoachUpdater] ") + *m_lastError);
            setState(CoachUpdaterState::downloadFailed);
            co_return false;
        }
    }

    QString lastFailure;
    for (int attempt = 1; attempt <= kStageAttempts; ++attempt) {
        setState(CoachUpdaterState::downloading);
        m_progress = 0;
        m_bytesReceived = 0;
        m_bytesTotal = 0;
        // setState sent its signal before the numbers were reset, and it sends none when the state
        // was already downloading. This second signal makes the zeros visible.
        notify();
        debug(QStringLiteral("[CoachUpdater] downloading %1 (attempt %2/%3) from %4")
                  .arg(entry.version())
                  .arg(attempt)
                  .arg(kStageAttempts)
                  .arg(entry.url()));
        std::exception_ptr failure;
        try {
            if (!m_deps.download)
                throw std::runtime_error("no downloader");
            // The callback belongs to the downloader and may be called after the service is gone,
            // so it holds a QPointer and not this.
            Progress progress = [self](qint64 received, qint64 total) {
                if (self)
                    self->onProgress(received, total);
            };
            QCoro::Task<qint64> download
                = m_deps.download(file, entry.sizeBytes() > 0 ? std::optional<qint64>(entry.sizeBytes()) : std::nullopt,
                    std::move(progress), entry.url());
            co_await download;
            if (!self)
                co_return false;

            // Nothing of the download is opened as an archive, let alone run,
            // before its digest matches the signed manifest.
            setState(CoachUpdaterState::verifying);
            QCoro::Task<std::optional<QString>> hash = sha256OfFile(file);
            const std::optional<QString> digest = co_await hash;
            if (!self)
                co_return false;
            if (!digest)
                throw StageFailure(QStringLiteral("downloaded bundle is unreadable"));
            // Hex digits may be written in either case, so the comparison ignores it.
            if (entry.sha256().compare(*digest, Qt::CaseInsensitive) != 0)
                throw StageFailure(
                    QStringLiteral("SHA-256 mismatch: manifest=%1 actual=%2").arg(entry.sha256(), *digest));

            setState(CoachUpdaterState::extracting);
            // Unpacks into the staging folder and not over the live bundle, so the running coach
            // keeps its files until installNow has stopped it.
            QCoro::Task<std::optional<QString>> extract = extractZipToDir(staging, file, m_deps.reporter);
            const std::optional<QString> executable = co_await extract;
            if (!self)
                co_return false;
            if (!executable)
                throw StageFailure(QStringLiteral("extract finished but Quorvalis Coach.exe not found in archive"));

            setState(CoachUpdaterState::smokeChecking);
            QString problem;
            if (!smokeCheckBinary(*executable, [&problem](const QString &text) { problem = text; }))
                throw StageFailure(QStringLiteral("smoke check failed: ") + problem);

            // Set before the state changes, because readyToInstall sets off the install and
            // installNow refuses to run without a staged path.
            m_stagedBinaryPath = *executable;
            m_progress = 1;
            setState(CoachUpdaterState::readyToInstall);
            debug(QStringLiteral("[CoachUpdater] staged %1 at %2 — ready for Phase 3 install")
                      .arg(entry.version(), *executable));
            co_return true;
        } catch (...) {
            // The exception is only stored here. C++ forbids co_await inside a catch handler, and
            // the retry below has to await a pause.
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        lastFailure = errorText(failure);
        debug(QStringLiteral("[CoachUpdater] attempt %1/%2 failed: %3")
                  .arg(attempt)
                  .arg(kStageAttempts)
                  .arg(lastFailure));
        // Removes a half-unpacked bundle so that the next attempt does not mix its files with
        // leftovers. The download file stays where it is for that attempt.
        if (QFileInfo(staging).isDir())
            QDir(staging).removeRecursively();
        if (attempt < kStageAttempts) {
            // The pause grows by five seconds per attempt: 5 after the first, 10 after the second.
            // There is none after the last, which goes straight to the failure below.
            QCoro::Task<> pause = clock().sleep(std::chrono::seconds(5 * attempt));
            co_await pause;
            if (!self)
                co_return false;
        }
    }
    m_lastError = lastFailure;
    logError(lastFailure, QStringLiteral("CoachUpdaterService._downloadAndStage version=") + entry.version());
    QFile::remove(file);
    setState(CoachUpdaterState::downloadFailed);
    co_return false;
}

// ---- auto-install ----

void CoachUpdaterService::retryAutoInstallIfReady()
{
    // For the host to call once its hooks are set: staging may have finished before that, and no
    // further state change would then start the install.
    if (m_state != CoachUpdaterState::readyToInstall)
        return;
    debug(QStringLiteral(
        "[CoachUpdater] retryAutoInstallIfReady: state is readyToInstall, firing listener (callbacks now wired)"));
    maybeAutoInstallOnReady();
}

void CoachUpdaterService::deferToNextLaunch()
{
    // Two flags with different reach: m_installDeferred is written to the box for the next launch,
    // while m_deferredThisRun lives in memory and holds back automatic installs until this process
    // ends.
    m_installDeferred = true;
    m_deferredThisRun = true;
    persistDeferred();
    notify();
}

void CoachUpdaterService::maybeAutoInstallOnReady()
{
    if (m_state != CoachUpdaterState::readyToInstall)
        return;
    // The user asked for the next launch; only their own install action
    // (forced) goes ahead before that.
    if (m_deferredThisRun || m_autoInstallInFlight || m_installing)
        return;
    // The stored flag does not block the install. After a restart it merely leaves out this log
    // line, and the staged bundle goes ahead.
    if (!m_installDeferred)
        debug(QStringLiteral("[CoachUpdater] readyToInstall reached → auto-installing silently"));
    // Set before the coroutine is created, because a QCoro task starts running at once and may
    // clear the flag before this function returns. Set afterwards, it could stay true and block
    // later automatic installs.
    m_autoInstallInFlight = true;
    runDetached(runAutoInstall(), QStringLiteral("CoachUpdaterService.tryAutoInstall"), DetachedReport::logOnly);
}

QCoro::Task<> CoachUpdaterService::runAutoInstall()
{
    QPointer<CoachUpdaterService> self(this);
    try {
        // An exception is swallowed so that the in-flight flag below is cleared after a failed
        // attempt too.
        QCoro::Task<bool> install = tryAutoInstall(false);
        co_await install;
    } catch (const std::exception &) { }
    if (self)
        m_autoInstallInFlight = false;
}

// ---- Phase 3 ----

QCoro::Task<bool> CoachUpdaterService::tryAutoInstall(bool force)
{
    if (m_state != CoachUpdaterState::readyToInstall)
        co_return false;
    QPointer<CoachUpdaterService> self(this);
    // A forced install does not ask whether the player is busy. If the question itself fails, the
    // player counts as free and the install goes on.
    if (!force && m_hooks.isPlayerBusy) {
        bool busy = false;
        try {
            QCoro::Task<bool> ask = m_hooks.isPlayerBusy();
            busy = co_await ask;
        } catch (const std::exception &) {
            busy = false;
        }
        if (!self)
            co_return false;
        if (busy) {
            // m_deferredThisRun stays false here, unlike in deferToNextLaunch, so a later
            // automatic step in the same run asks the player state again.
            m_installDeferred = true;
            persistDeferred();
            debug(QStringLiteral("[CoachUpdater] user is busy (Dota / match in progress); install deferred to next "
                                 "launch"));
            co_return false;
        }
    }
    // The deferral is used up before the install begins; installNow sets it again if the running
    // coach does not become ready.
    m_installDeferred = false;
    persistDeferred();
    QCoro::Task<bool> install = installNow(force);
    co_return co_await install;
}

std::optional<ReportTags> CoachUpdaterService::downgradeTagsFor(bool allow, const QString &from, const QString &to)
{
    // Tags are built for a real step down under an entry that allows it: from 2.1.0 to 2.0.0 gives
    // tags, while an equal or newer target gives none.
    if (!allow || compareCoachVersions(to, from) >= 0)
        return std::nullopt;
    return ReportTags { { QStringLiteral("coach_updater"), QStringLiteral("downgrade_applied") },
        { QStringLiteral("from_version"), from }, { QStringLiteral("to_version"), to } };
}

QCoro::Task<> CoachUpdaterService::waitForCoachPortFree()
{
    if (!m_deps.isCoachPortInUse)
        co_return;
    QPointer<CoachUpdaterService> self(this);
    // Measured on the monotonic clock, so a change of the system time neither shortens nor
    // stretches the wait. When the limit passes the function returns normally and the caller goes
    // on with the port still in use.
    const auto deadline = clock().monotonic() + kPortFreeLimit;
    while (clock().monotonic() < deadline) {
        if (!m_deps.isCoachPortInUse())
            co_return;
        QCoro::Task<> pause = clock().sleep(kPortPoll);
        co_await pause;
        if (!self)
            co_return;
    }
}

// The stop hook, then the kill by name and the port wait whatever the hook
// did: no coach may hold files of the bundle folders while they are renamed.
QCoro::Task<> CoachUpdaterService::stopRunningCoach()
{
    QPointer<CoachUpdaterService> self(this);
    if (m_hooks.stopCoach) {
        QString problem;
        try {
            // withTimeout yields false when the limit passes. A time-out and an exception both end
            // up as text in problem, and neither keeps the kill by name from running.
            QCoro::Task<bool> stop = withTimeout(m_hooks.stopCoach(), kStopLimit, clock());
            if (!co_await stop)
                problem = QStringLiteral("timed out after 8s");
        } catch (const std::exception &error) {
            problem = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;
        if (!problem.isEmpty())
            debug(QStringLiteral("[CoachUpdater] stopCoachCallback failed: %1 — falling back to process-level kill")
                      .arg(problem));
    }
    if (m_deps.killCoachByName) {
        try {
            QCoro::Task<> kill = m_deps.killCoachByName();
            co_await kill;
        } catch (const std::exception &) { }
        if (!self)
            co_return;
    }
    QCoro::Task<> port = waitForCoachPortFree();
    co_await port;
}

// Hands the executable to the host and logs what goes wrong without passing an error on, since a
// start call can fail or time out although the process came up. Callers that need the truth probe
// afterwards. The rollback flag changes nothing but the log text.
QCoro::Task<> CoachUpdaterService::startCoach(QString executable, bool rollback)
{
    if (!m_hooks.startCoach) {
        if (!rollback)
            debug(QStringLiteral("[CoachUpdater] no startCoachCallback wired — caller must restart Coach themselves "
                                 "(e.g. via QuorvalisBackendService.startBackend)"));
        co_return;
    }
    QString failure;
    bool timedOut = false;
    try {
        QCoro::Task<bool> start = withTimeout(m_hooks.startCoach(executable), m_deps.installWait, clock());
        timedOut = !co_await start;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (rollback) {
        if (timedOut || !failure.isEmpty())
            debug(QStringLiteral("[CoachUpdater] rollback startCoachCallback threw: %1 — probing /ready anyway to "
                                 "determine actual state")
                      .arg(timedOut ? QStringLiteral("timed out") : failure));
    } else if (timedOut) {
        debug(QStringLiteral("[CoachUpdater] startCoachCallback await exceeded 360s — Process.start likely succeeded "
                             "though; probing /ready directly"));
    } else if (!failure.isEmpty()) {
        debug(QStringLiteral("[CoachUpdater] startCoachCallback threw (non-timeout): %1 — Process.start may or may "
                             "not have succeeded; probing /ready will determine reality")
                  .arg(failure));
    }
}

// Starts whatever bundle is in the live folder and lets the probe choose the end state,
// installRolledBack or installCorrupted. The files must already be back in place when this is
// called.
QCoro::Task<> CoachUpdaterService::attemptRollbackRestart()
{
    QPointer<CoachUpdaterService> self(this);
    QCoro::Task<> start = startCoach(coachBinaryPath(), true);
    co_await start;
    if (!self)
        co_return;
    QCoro::Task<bool> health = probe();
    const bool answered = co_await health;
    if (!self)
        co_return;
    if (answered) {
        setState(CoachUpdaterState::installRolledBack);
        co_return;
    }
    m_lastError = QStringLiteral("rollback completed on disk but old Coach did not respond");
    logError(*m_lastError, QStringLiteral("CoachUpdaterService.installNow rollback"));
    setState(CoachUpdaterState::installCorrupted);
}

QCoro::Task<bool> CoachUpdaterService::installNow(bool force)
{
    if (m_state != CoachUpdaterState::readyToInstall || m_installing) {
        debug(QStringLiteral("[CoachUpdater] installNow() called in wrong state: CoachUpdaterState.%1 (expected "
                             "readyToInstall). No-op.")
                  .arg(m_installing ? QStringLiteral("installing") : coachUpdaterStateName(m_state)));
        co_return false;
    }
    if (!m_stagedBinaryPath) {
        debug(QStringLiteral("[CoachUpdater] installNow: no staged binary path. No-op."));
        co_return false;
    }
    // Created after the two refusals above on purpose: its destructor clears m_installing, so a
    // refused call holding a guard would unlock the install that is still running.
    InstallGuard guard(this);
    QPointer<CoachUpdaterService> self(this);
    CoachFileOps &ops = m_deps.fileOps ? *m_deps.fileOps : CoachFileOps::system();
    const CoachSwapPaths paths = swapPaths();
    // Copied because a check may replace m_platformEntry during the awaits below; the record, the
    // stamp and the report must all name one target. The installed version is copied for the same
    // reason, as it is overwritten on success.
    const std::optional<CoachPlatformEntry> entry = m_platformEntry;
    const QString target = entry ? entry->version() : m_installedVersion;
    const QString previous = m_installedVersion;

    if (QFileInfo(paths.current).isDir()) {
        const bool dead = m_hooks.isCoachKnownDead && m_hooks.isCoachKnownDead();
        // Needs all three: a forced install, an earlier probe that went unanswered in this run,
        // and a target older than the installed version. For example, forcing 2.0.0 over a silent
        // 2.1.0 waits on the first try and skips the wait on the second.
        const bool heuristic
            = force && m_priorReadyWaitTimedOut && compareCoachVersions(target, m_installedVersion) < 0;
        if (dead || heuristic) {
            const QString reason = dead ? QStringLiteral("known-dead signal from host")
                                        : QStringLiteral("heuristic: force install + prior ready-wait timeout this "
                                                         "session + target %1 < installed %2 (rollback)")
                                              .arg(target, m_installedVersion);
            const QString line = QStringLiteral("[CoachUpdater] current Coach known-dead — bypassing pre-swap /ready "
                                                "wait (rollback/emergency install) [%1]")
                                     .arg(reason);
            debug(line);
            record(line);
        } else {
            // A coach still starting may be unpacking or opening files in the live folder, so the
            // swap waits until it has answered once.
            QCoro::Task<bool> ready = probe();
            const bool answered = co_await ready;
            if (!self)
                co_return false;
            if (!answered) {
                m_priorReadyWaitTimedOut = true;
                debug(QStringLiteral("[CoachUpdater] installNow: current Coach did not become ready within 360s. "
                                     "Deferring install to next launch to avoid racing the host extraction."));
                // The state stays readyToInstall and the staged bundle is kept, so the install can
                // be tried again without another download.
                m_installDeferred = true;
                persistDeferred();
                co_return false;
            }
            m_priorReadyWaitTimedOut = false;
        }
    }

    setState(CoachUpdaterState::snapshottingSettings);
    // Read before the swap, which moves the folder holding these settings out of the live place.
    const std::optional<QByteArray> settings = snapshotConfigJson(paths.current);
    if (settings)
        debug(QStringLiteral("[CoachUpdater] preserved config.json (%1 bytes) for restore post-swap")
                  .arg(settings->size()));

    setState(CoachUpdaterState::stoppingOldCoach);
    QCoro::Task<> stop = stopRunningCoach();
    co_await stop;
    if (!self)
        co_return false;

    // Checked again after the stop, since the probe and the stop can take minutes and the swap
    // must not begin without its source folder.
    if (!QFileInfo(paths.staging).isDir()) {
        m_lastError = QStringLiteral("staging directory disappeared between Phase 2 and swap (another service may "
                                     "have wiped quorvalis_backend/) — will retry on next manifest poll");
        logError(*m_lastError, QStringLiteral("CoachUpdaterService.installNow pre-swap-verify"));
        // The staged path points into the missing folder, so it is dropped together with the ready
        // state; another install needs a new staging first.
        m_stagedBinaryPath.reset();
        setState(CoachUpdaterState::downloadFailed);
        // The live bundle was never touched: bring the coach that ran back.
        if (QFileInfo::exists(coachBinaryPath())) {
            QCoro::Task<> restart = startCoach(coachBinaryPath(), true);
            co_await restart;
        }
        co_return false;
    }

    setState(CoachUpdaterState::swappingBinaries);
    // Kept until the new coach's probe is settled in this run: a run that
    // ends before that leaves it for the next start to roll back.
    QCoro::Task<> pending = putQuietly(QString::fromLatin1(kPendingInstallKey),
        QVariantMap { { QStringLiteral("version"), target }, { QStringLiteral("previous"), previous } });
    co_await pending;
    if (!self)
        co_return false;
    QCoro::Task<SwapResult> swapping = swapStagingIntoCurrent(paths, ops, clock());
    const SwapResult swap = co_await swapping;
    if (!self)
        co_return false;
    if (!swap.ok) {
        // The new bundle did not become the live one, so the record must not make the next start
        // roll anything back.
        QCoro::Task<> settled = clearPendingInstall();
        co_await settled;
        if (!self)
            co_return false;
        m_lastError = swap.error;
        logError(swap.error.value_or(QStringLiteral("unknown swap error")),
            QStringLiteral("CoachUpdaterService.installNow swap"));
        // When the swap restored the live folder itself, the old coach is started again and its
        // probe decides the end state. Otherwise nothing is started here.
        if (swap.autoRecovered) {
            QCoro::Task<> rollback = attemptRollbackRestart();
            co_await rollback;
        } else {
            setState(CoachUpdaterState::downloadFailed);
        }
        co_return false;
    }
    // Put back before the start, so the new coach finds the former settings when it first reads
    // its config.json.
    restoreConfigJson(paths.current, settings);

    setState(CoachUpdaterState::startingNewCoach);
    // Uses the live path and not m_stagedBinaryPath, because the swap has moved the bundle out of
    // staging.
    QCoro::Task<> start = startCoach(coachBinaryPath(), false);
    co_await start;
    if (!self)
        co_return false;
    QCoro::Task<bool> health = probe();
    const bool answered = co_await health;
    if (!self)
        co_return false;

    if (answered) {
        // Cleared before the stamp: a run cut short between the two keeps the
        // answered bundle, whose VERSION the next start trusts.
        QCoro::Task<> settled = clearPendingInstall();
        co_await settled;
        if (!self)
            co_return false;
        // No settings are written in this state; they were restored before the start. What remains
        // is the version and its stamp.
        setState(CoachUpdaterState::applyingSettings);
        m_installedVersion = target;
        QCoro::Task<> stamp = putQuietly(QString::fromLatin1(kInstalledVersionKey), target);
        co_await stamp;
        if (!self)
            co_return false;
        m_stagedBinaryPath.reset();
        m_priorReadyWaitTimedOut = false;
        setState(CoachUpdaterState::installCompleted);
        debug(QStringLiteral("[CoachUpdater] install completed — now on ") + m_installedVersion);
        const std::optional<ReportTags> tags = downgradeTagsFor(entry && entry->allowDowngrade(), previous, target);
        if (tags && m_deps.reporter)
            m_deps.reporter->captureMessage(QStringLiteral("Coach downgrade applied (%1 → %2)").arg(previous, target),
                ReportLevel::info, {}, *tags, {});
        co_return true;
    }

    m_lastError = QStringLiteral("new Coach failed health probe — rolling back");
    logError(*m_lastError, QStringLiteral("CoachUpdaterService.installNow health"));
    bool rolledBack = false;
    // Without a bundle to return to, rolledBack stays false and the install ends as
    // installCorrupted, with the new bundle left in the live folder.
    if (swap.canRollback) {
        // The silent new coach may still run and hold its files.
        QCoro::Task<> stopNew = stopRunningCoach();
        co_await stopNew;
        if (!self)
            co_return false;
        QCoro::Task<bool> rollback = rollbackSwap(paths, ops);
        rolledBack = co_await rollback;
        if (!self)
            co_return false;
    }
    // Runs for a skipped rollback too: with no previous folder on disk there is nothing for the
    // next start to undo, and the record is removed.
    if (rollbackSettled(rolledBack, paths, ops)) {
        QCoro::Task<> settled = clearPendingInstall();
        co_await settled;
        if (!self)
            co_return false;
    }
    // m_installedVersion needs no correction here, unlike after a start-up rollback: it changes
    // after a good probe, so it still names the previous version.
    if (rolledBack) {
        QCoro::Task<> restart = attemptRollbackRestart();
        co_await restart;
    } else {
        setState(CoachUpdaterState::installCorrupted);
    }
    co_return false;
}

} // namespace quorvalis
