/*
 * Decides whether an installed coach fits this application, picks the manifest entry to install
 * and turns a downloaded archive into the current bundle. prepareCoachForLaunch drives the check
 * and the install through callbacks, and a second check after a failed install decides whether the
 * older coach stays in use. Install errors travel as CoachInstallException, whose stage tells
 * where the work stopped; the functions at the end turn an error into log text, a stage or a
 * sentence for the user. What is installed is known from disk alone: the bundle folders, the
 * VERSION file and the app-version stamp, so the order of file operations matters.
 */
#include "core/services/coach/supervision/coach_install.h"

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/services/coach/delivery/coach_version.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "core/services/coach/supervision/coach_process_reaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace quorvalis {

namespace {

// The result of the removal is dropped, so a folder that can't be deleted doesn't replace the
// error or result the caller is about to hand on.
void removeQuietly(const QString &path)
{
    if (QFileInfo::exists(path))
        QDir(path).removeRecursively();
}

// A FileSystemError is judged by its OS code alone and counts as not disk-full when it carries
// none; the text search below is for the other exception types.
bool isDiskFull(const std::exception &error)
{
    if (const auto *fs = dynamic_cast<const FileSystemError *>(&error))
        return fs->osCode() && isDiskFullOsCode(*fs->osCode());
    // The extractor and the downloader hand file errors on as text only.
    const QString text = QString::fromUtf8(error.what()).toLower();
    // The phrases must stay in lower case, because the text was lowered before the search.
    return text.contains(QLatin1String("no space left on device"))
        || text.contains(QLatin1String("disk quota exceeded"))
        || text.contains(QLatin1String("not enough space on the disk"));
}

} // namespace

QString coachInstallStateName(CoachInstallState state)
{
    switch (state) {
    case CoachInstallState::ready:
        return QStringLiteral("ready");
    case CoachInstallState::needsUpgrade:
        return QStringLiteral("needsUpgrade");
    case CoachInstallState::missing:
        // Leaves the switch for the shared return below, so a value outside the enum gets a name
        // as well.
        break;
    }
    return QStringLiteral("missing");
}

QString coachInstallStageName(CoachInstallStage stage)
{
    // The enum value is the index, so this order must match CoachInstallStage: diskSpace is 4 and
    // finds the fifth name. A new stage needs its name at the same position.
    static const char *names[]
        = { "manifest", "incompatible", "unverifiable", "download", "diskSpace", "verify", "extract", "swap" };
    return QString::fromLatin1(names[int(stage)]);
}

// what() carries the stage and the message together, so code that catches a plain std::exception
// still logs the stage; m_message keeps the bare text.
CoachInstallException::CoachInstallException(CoachInstallStage stage, const QString &message)
    : std::runtime_error(
        QStringLiteral("CoachInstallException(%1): %2").arg(coachInstallStageName(stage), message).toStdString())
    , m_stage(stage)
    , m_message(message)
{ }

QString CoachInstallException::toString() const
{
    return QString::fromStdString(what());
}

QCoro::Task<CoachPrepareOutcome> prepareCoachForLaunch(std::function<QCoro::Task<CoachInstallCheck>()> check,
    std::function<QCoro::Task<>()> install, std::function<void(std::exception_ptr)> onKeptAfterFailure)
{
    const CoachInstallCheck first = co_await check();
    if (first.state == CoachInstallState::ready)
        co_return CoachPrepareOutcome::alreadyReady;
    // The error is kept in a variable because C++ doesn't allow co_await inside a catch handler,
    // and the second check has to be awaited.
    std::exception_ptr failure;
    try {
        co_await install();
        co_return CoachPrepareOutcome::installed;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failed install may have changed the disk, so the first check's result can't be reused.
    // An executable path is enough here: a coach in state needsUpgrade is still kept.
    const CoachInstallCheck again = co_await check();
    if (!again.executablePath)
        std::rethrow_exception(failure);
    if (onKeptAfterFailure)
        onKeptAfterFailure(failure);
    co_return CoachPrepareOutcome::keptInstalledAfterFailure;
}

std::optional<QString> findInstalledCoachBinary(const QString &directory)
{
    return findCoachExecutable(directory, true);
}

// Tests in turn for an executable, a version at or above the floor and a stamp equal to this app's
// version. Once an executable is found, each failed test returns needsUpgrade with its path, which
// is what lets prepareCoachForLaunch keep the old coach when the upgrade fails.
CoachInstallCheck evaluateCoachInstall(
    const QString &installDirectory, const QString &bundleDirectory, const QString &appVersion)
{
    const std::optional<QString> exe = findInstalledCoachBinary(installDirectory);
    // The default CoachInstallCheck means missing, with no reason and no path.
    if (!exe)
        return {};
    auto upgrade = [&](const QString &reason) {
        return CoachInstallCheck { CoachInstallState::needsUpgrade, reason, exe };
    };
    const QString versionFile = coachVersionFilePathFor(bundleDirectory);
    if (!QFileInfo::exists(versionFile))
        return upgrade(QStringLiteral("no Coach VERSION file; expected >= %1").arg(QLatin1String(kCoachVersionFloor)));
    QString problem;
    const std::optional<QByteArray> bytes = readCoachWritableFile(versionFile, kMaxVersionFileBytes, &problem);
    if (!bytes)
        return upgrade(QStringLiteral("Coach VERSION file unreadable: %1").arg(problem));
    const QString version = QString::fromUtf8(*bytes).trimmed();
    // With the floor at 1.7.0, a file that says 1.6.0 gives the reason "Coach 1.6.0 < expected
    // 1.7.0"; a version equal to the floor passes.
    if (compareCoachVersions(version, QLatin1String(kCoachVersionFloor)) < 0)
        return upgrade(QStringLiteral("Coach %1 < expected %2").arg(version, QLatin1String(kCoachVersionFloor)));
    const QString stampPath = QDir(installDirectory).filePath(QStringLiteral("app_version.txt"));
    if (!QFileInfo::exists(stampPath))
        return upgrade(QStringLiteral("no app-version stamp; current app %1").arg(appVersion));
    // A stamp that can't be read becomes empty text, which differs from a non-empty app version
    // and so leads to an upgrade rather than an error.
    const QString stamp
        = QString::fromUtf8(readCoachWritableFile(stampPath, kMaxVersionFileBytes).value_or(QByteArray())).trimmed();
    // The stamp is compared as text, not by version order, so going back to an older app asks for
    // an install just as an update does.
    if (stamp == appVersion)
        return { CoachInstallState::ready, std::nullopt, exe };
    return upgrade(QStringLiteral("installed for app %1; current app %2").arg(stamp, appVersion));
}

// Acts in one situation: the current bundle has no executable and the previous one has. A working
// current bundle is left alone, and without a usable previous bundle nothing is deleted.
bool recoverInterruptedBootstrapInstall(const CoachSwapPaths &paths)
{
    const auto exeIn = [](const QString &root) {
        return QDir(QDir(root).filePath(QLatin1String(kCoachFolderName))).filePath(QLatin1String(kCoachExecutableName));
    };
    if (QFileInfo::exists(exeIn(paths.current)) || !QFileInfo::exists(exeIn(paths.previous)))
        return false;
    // QDir::rename doesn't replace an existing folder, so what is left of the current one has to
    // go first. If it can't be removed, the previous bundle stays where it is for a later attempt.
    if (QFileInfo::exists(paths.current) && !QDir(paths.current).removeRecursively())
        return false;
    return QDir().rename(paths.previous, paths.current);
}

QString coachEntrySourceName(CoachEntrySource source)
{
    return source == CoachEntrySource::channel ? QStringLiteral("channel") : QStringLiteral("production");
}

// Prefers the channel entry and asks for the production one when the channel's is refused. The
// arguments are taken by value because the coroutine may be suspended in the fetch after the
// caller's own objects are gone.
QCoro::Task<BootstrapCoachSelection> selectBootstrapCoachEntry(QString appVersion, CoachPlatformEntry channelEntry,
    bool onProductionManifest, std::function<QCoro::Task<std::optional<CoachPlatformEntry>>()> fetchProductionEntry,
    LifecycleRecord record)
{
    if (channelEntry.isEligibleForApp(appVersion))
        co_return BootstrapCoachSelection { channelEntry, CoachEntrySource::channel };
    const QString channelGate = channelEntry.describeAppGate(appVersion);
    // Each refusal is collected here as well as logged, so the final exception can name the reason
    // for each source that was tried.
    QStringList refusals { QStringLiteral("channel: ") + channelGate };
    record(QStringLiteral("[Backend] manifest entry refused — ") + channelGate, QStringLiteral("coach"));
    // When the channel entry already came from the production manifest there is no second source,
    // and the refusal goes straight to the exception.
    if (!onProductionManifest) {
        std::optional<CoachPlatformEntry> production;
        try {
            if (fetchProductionEntry)
                production = co_await fetchProductionEntry();
        } catch (...) {
            // A failed fetch leaves production empty, so it continues into the branch for a
            // missing entry and ends as stage incompatible, not as the fetch's own error.
            record(QStringLiteral("[Backend] production manifest fallback failed: ")
                    + exceptionMessage(std::current_exception()),
                QStringLiteral("coach"));
        }
        if (!production || production->url().isEmpty()) {
            refusals << QStringLiteral("production: manifest unavailable");
            record(QStringLiteral("[Backend] production manifest has no entry for fallback"), QStringLiteral("coach"));
        } else if (production->isEligibleForApp(appVersion)) {
            record(QStringLiteral("[Backend] falling back to production Coach %1 (%2)")
                       .arg(production->version(), production->url()),
                QStringLiteral("coach"));
            co_return BootstrapCoachSelection { *production, CoachEntrySource::production };
        } else {
            const QString gate = production->describeAppGate(appVersion);
            refusals << QStringLiteral("production: ") + gate;
            record(QStringLiteral("[Backend] production entry refused too — ") + gate, QStringLiteral("coach"));
        }
    }
    throw CoachInstallException(CoachInstallStage::incompatible,
        QStringLiteral("no Coach in the manifest accepts app %1 (%2)")
            .arg(appVersion, refusals.join(QStringLiteral("; "))));
}

// Normalising comes before the test, so a digest in upper case or with spaces around it is
// accepted, while 63 digits or a prefix before the digits are refused. The returned form is what a
// computed lower-case hex digest can be compared with.
QString requiredCoachBundleSha(const CoachPlatformEntry &entry)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString sha = entry.sha256().trimmed().toLower();
    if (hex.match(sha).hasMatch())
        return sha;
    // A missing hash and a malformed one share a stage but not a message, so the log tells which
    // of the two the manifest had.
    if (sha.isEmpty())
        throw CoachInstallException(CoachInstallStage::unverifiable,
            QStringLiteral("the Coach manifest has no sha256 for %1; refusing to install an unverified bundle")
                .arg(entry.url()));
    throw CoachInstallException(CoachInstallStage::unverifiable,
        QStringLiteral("the Coach manifest sha256 \"%1\" is malformed; refusing to install an unverified bundle")
            .arg(entry.sha256()));
}

QString FloorConflictRollback::toString() const
{
    return QStringLiteral("FloorConflictRollback(floor=%1, on_disk=%2, manifest=%3)").arg(floor, onDisk, manifest);
}

// Finds the case where installing again can't help: the manifest offers the very version on disk,
// and that version is below the floor. With the floor at 1.7.0, 1.6.0 on disk and 1.6.0 in the
// manifest is a conflict; 1.7.0 in the manifest is not, since installing it would satisfy
// evaluateCoachInstall's version test.
std::optional<FloorConflictRollback> detectFloorConflictRollback(
    const QString &bundleDirectory, const QString &manifestVersion)
{
    const std::optional<QString> onDisk = readBundledCoachVersion(bundleDirectory);
    if (!onDisk)
        return std::nullopt;
    if (compareCoachVersions(manifestVersion, *onDisk) == 0
        && compareCoachVersions(*onDisk, QLatin1String(kCoachVersionFloor)) < 0)
        return FloorConflictRollback { QLatin1String(kCoachVersionFloor), *onDisk, manifestVersion };
    return std::nullopt;
}

// Extracts and checks the new bundle in the staging folder while the current one is untouched,
// then stops the coaches, swaps and writes the stamp. The request is held by value in the
// coroutine, which keeps the paths reference below valid across each co_await.
QCoro::Task<QString> installCoachBundleAtomically(AtomicInstallRequest request)
{
    const CoachSwapPaths &paths = request.paths;
    std::optional<QString> staged;
    std::optional<CoachInstallException> extractFailure;
    try {
        staged = co_await extractZipToDir(paths.staging, request.archive, request.reporter);
    } catch (const std::exception &error) {
        // A full disk gets its own stage because the user can act on it; other extraction errors
        // would show the advice to restart.
        extractFailure.emplace(isDiskFull(error) ? CoachInstallStage::diskSpace : CoachInstallStage::extract,
            QString::fromUtf8(error.what()));
    }
    if (extractFailure) {
        removeQuietly(paths.staging);
        throw *extractFailure;
    }
    if (!staged) {
        removeQuietly(paths.staging);
        throw CoachInstallException(
            CoachInstallStage::extract, QStringLiteral("Quorvalis Coach.exe not found in the downloaded bundle"));
    }
    QString smokeReason;
    // The callback supplies the reason for a failed check; the fixed text below stands in when it
    // gave none.
    if (!smokeCheckBinary(*staged, [&](const QString &reason) { smokeReason = reason; })) {
        removeQuietly(paths.staging);
        throw CoachInstallException(CoachInstallStage::verify,
            smokeReason.isEmpty() ? QStringLiteral("staged Coach failed its smoke check") : smokeReason);
    }
    request.record(
        QStringLiteral("[Backend] new Coach staged and verified at %1").arg(paths.staging), QStringLiteral("coach"));
    // The coaches keep running until the new bundle has passed its check, so a damaged download
    // doesn't interrupt them. They are stopped before the swap, which moves the folder they run
    // from.
    if (request.stopCoaches)
        co_await request.stopCoaches();
    // Read before the swap, because afterwards paths.current holds the new bundle; the saved
    // content is then put back into that one.
    const std::optional<QByteArray> config = snapshotConfigJson(paths.current);
    const SwapResult swap = co_await swapStagingIntoCurrent(paths);
    if (!swap.ok) {
        removeQuietly(paths.staging);
        throw CoachInstallException(CoachInstallStage::swap, swap.error.value_or(QStringLiteral("swap failed")));
    }
    restoreConfigJson(paths.current, config);
    const QString tmp = request.stampFile + QStringLiteral(".tmp");
    {
        // The enclosing block closes the file before the rename below, which Windows would refuse
        // while it is open.
        QFile file(tmp);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(request.stamp.toUtf8());
            file.flush();
        }
    }
    // QFile::rename doesn't overwrite, so the old stamp has to be removed first.
    QFile::remove(request.stampFile);
    QFile::rename(tmp, request.stampFile);
    // The previous bundle is deleted after the swap has succeeded and the stamp is handled; until
    // then it is what recoverInterruptedBootstrapInstall could put back.
    removeQuietly(paths.previous);
    // The executable was found under staging, so its path is carried over to the current folder:
    // staging/a/b.exe gives a/b.exe and then current/a/b.exe. This works on the path text and
    // doesn't need staging to exist any more.
    const QString relative = QDir(paths.staging).relativeFilePath(*staged);
    const QString installed = QDir(paths.current).filePath(relative);
    request.record(QStringLiteral("[Backend] Coach installed at %1 (stamp %2)").arg(installed, request.stamp),
        QStringLiteral("coach"));
    co_return installed;
}

// Rethrows the error to learn its type. The handlers run from specific to general, since
// std::exception placed first would hide the richer toString() texts. A null pointer throws
// nothing and ends at "unknown error", as does a type not derived from std::exception.
QString exceptionMessage(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CoachInstallException &e) {
        return e.toString();
    } catch (const HttpException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { }
    return QStringLiteral("unknown error");
}

// The pointer must not be null, because rethrowing a null exception_ptr is undefined. Disk-full
// errors known only by their text are recognised too, through isDiskFull.
CoachInstallException classifyInstallError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoachInstallException &e) {
        return e;
    } catch (const std::exception &e) {
        return CoachInstallException(
            isDiskFull(e) ? CoachInstallStage::diskSpace : CoachInstallStage::download, exceptionMessage(error));
    } catch (...) { }
    return CoachInstallException(CoachInstallStage::download, QStringLiteral("unknown error"));
}

QString shortReason(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString reason = text.trimmed();
    if (reason.startsWith(QLatin1String("Exception: ")))
        reason.remove(0, 11);
    // 21 is the length of the class name, so "CoachInstallException(download): timed out" becomes
    // "(download): timed out" and the stage stays visible.
    if (reason.startsWith(QLatin1String("CoachInstallException")))
        reason.remove(0, 21);
    reason = reason.replace(whitespace, QStringLiteral(" ")).trimmed();
    if (reason.size() <= 120)
        return reason;
    // 117 characters and three dots make exactly 120, so a text of 130 characters loses its last
    // 13 and one of 120 is returned whole above.
    return reason.left(117) + QStringLiteral("...");
}

// An install error gets a fixed sentence for its stage, without technical detail. Other errors
// fall through to the general sentence with a shortened reason. The pointer must not be null, as
// it is rethrown.
QString coachFailureUserMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoachInstallException &e) {
        switch (e.stage()) {
        case CoachInstallStage::manifest:
            return QStringLiteral("Couldn't reach the Quorvalis download server to get the coach. Check your internet "
                                  "connection, then restart Quorvalis.");
        case CoachInstallStage::incompatible:
            return QStringLiteral("No coach is available for this version of Quorvalis yet. Update Quorvalis, or turn "
                                  "off Experimental Coach Binary in Settings, then restart Quorvalis.");
        case CoachInstallStage::unverifiable:
            return QStringLiteral(
                "The coach download couldn't be verified, so it wasn't installed. Restart Quorvalis to try again.");
        case CoachInstallStage::download:
            return QStringLiteral(
                "The coach download didn't finish. Check your internet connection, then restart Quorvalis.");
        case CoachInstallStage::diskSpace:
            return QStringLiteral(
                "Not enough disk space to install the coach. Free up some space, then restart Quorvalis.");
        case CoachInstallStage::verify:
            return QStringLiteral(
                "The coach download was damaged and was discarded. Restart Quorvalis to download it again.");
        case CoachInstallStage::extract:
            return QStringLiteral("The coach download couldn't be unpacked. Restart Quorvalis to try again.");
        case CoachInstallStage::swap:
            return QStringLiteral("The coach update couldn't be installed. Restart Quorvalis to try again.");
        }
    } catch (...) { }
    const QString reason = shortReason(exceptionMessage(error));
    // Reached when the error's text is blank, so the message doesn't show empty brackets.
    if (reason.isEmpty())
        return QStringLiteral("The coach failed to start. Restart Quorvalis to try again.");
    return QStringLiteral("The coach failed to start (%1). Restart Quorvalis to try again.").arg(reason);
}

} // namespace quorvalis
