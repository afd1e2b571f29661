/*
 * Names the paths of the coach installation under the support directory and finds or prepares the
 * executable there. lookupAssetBinary is the main route: it clears a leftover archive, returns an
 * executable already in the bundle folder, or else unpacks the cached zip through
 * decodeAndExtract, which fills a staging folder and swaps it into place. The functions ending in
 * Path only build strings, whereas installDirectory and bundleDirectory also create folders.
 * Nothing is downloaded here, so without a cached archive the lookup comes back empty.
 */
#include "core/services/coach/delivery/coach_bundle_layout.h"

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/services/coach/delivery/safe_zip_extractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace quorvalis {

namespace {

// The print callbacks are optional; an empty one silences the messages.
void say(const CoachBundleLayout::Print &print, const QString &line)
{
    if (print)
        print(line);
}

// QSaveFile writes to a temporary file and renames it on commit, so an interrupted run leaves no
// half-written stamp. An earlier write error makes commit fail, so the result of write needs no
// test of its own.
bool writeStamp(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// A file that cannot be read and one with only white space both give an empty string, so callers
// treat them alike.
QString readTrimmed(const QString &path)
{
    const std::optional<QByteArray> bytes = readCoachWritableFile(path, kMaxVersionFileBytes);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

QString rootItems(const QString &directory)
{
    const QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

CoachBundleLayout::CoachBundleLayout(QString supportDirectory) : m_support(std::move(supportDirectory))
{ }

QString CoachBundleLayout::installDirectoryPath() const
{
    return QDir(m_support).filePath(QStringLiteral("quorvalis_backend"));
}

// mkpath also succeeds when the folder already exists, so nullopt means that it could not be
// created.
std::optional<QString> CoachBundleLayout::installDirectory() const
{
    const QString path = installDirectoryPath();
    if (!QDir().mkpath(path))
        return std::nullopt;
    return path;
}

QString CoachBundleLayout::bundleDirectoryPath() const
{
    return QDir(installDirectoryPath()).filePath(QStringLiteral("quorvalis-coach-windows"));
}

// An existing bundle folder wins, then a bundle in the legacy place is moved in, and as a last
// resort an empty folder is created. A returned path therefore does not promise that an executable
// is inside.
std::optional<QString> CoachBundleLayout::bundleDirectory(const Print &print) const
{
    const QString bundle = bundleDirectoryPath();
    if (QFileInfo(bundle).isDir())
        return bundle;
    if (QFileInfo::exists(legacyExecutablePath())) {
        say(print,
            QStringLiteral("[Backend] migrating legacy bundle layout: \"Quorvalis Coach/\" → "
                           "\"quorvalis-coach-windows/Quorvalis Coach/\" (eliminates Phase 3 swap orphan)"));
        const QString legacyFolder = QDir(installDirectoryPath()).filePath(QLatin1String(kCoachFolderName));
        // The rename needs its parent folder to exist, so the bundle folder is made first. If the
        // move then fails, that folder is still returned and the legacy copy stays where it was.
        if (QDir().mkpath(bundle)
            && QDir().rename(legacyFolder, QDir(bundle).filePath(QLatin1String(kCoachFolderName))))
            say(print, QStringLiteral("[Backend] ✅ legacy bundle migrated in-place (no re-download)"));
        else
            say(print, QStringLiteral("[Backend] ⚠️ legacy migration failed: could not move %1").arg(legacyFolder));
        if (QFileInfo(bundle).isDir())
            return bundle;
    }
    if (!QDir().mkpath(bundle))
        return std::nullopt;
    return bundle;
}

QString CoachBundleLayout::defaultWorkingDirectory() const
{
    return QDir(bundleDirectoryPath()).filePath(QLatin1String(kCoachFolderName));
}

QString CoachBundleLayout::defaultExecutablePath() const
{
    return QDir(defaultWorkingDirectory()).filePath(QLatin1String(kCoachExecutableName));
}

QString CoachBundleLayout::versionStampPath() const
{
    return QDir(installDirectoryPath()).filePath(QStringLiteral("app_version.txt"));
}

QString CoachBundleLayout::downloadFilePath() const
{
    return QDir(installDirectoryPath()).filePath(QStringLiteral("backend_raw.zip"));
}

QString CoachBundleLayout::cachedZipPath() const
{
    return QDir(installDirectoryPath()).filePath(QStringLiteral("backend.zip"));
}

QString CoachBundleLayout::orphanEncPath() const
{
    return QDir(installDirectoryPath()).filePath(QStringLiteral("backend.enc"));
}

QString CoachBundleLayout::leftoverTmpZipPath() const
{
    return QDir(m_support).filePath(QStringLiteral("_backend_tmp.zip"));
}

QString CoachBundleLayout::legacyExecutablePath() const
{
    return QDir(QDir(installDirectoryPath()).filePath(QLatin1String(kCoachFolderName)))
        .filePath(QLatin1String(kCoachExecutableName));
}

// Both extra folders lie beside the bundle, not inside it: "X" gets "X.bootstrap.staging" and
// "X.bootstrap.previous". A search of the bundle folder therefore cannot pick up a half-extracted
// copy.
CoachSwapPaths CoachBundleLayout::bootstrapSwapPaths(const QString &bundleDirectory)
{
    return { bundleDirectory, bundleDirectory + QStringLiteral(".bootstrap.staging"),
        bundleDirectory + QStringLiteral(".bootstrap.previous") };
}

// Searches all levels, ignoring case, and returns the first match in directory order, which Qt
// does not sort. With skipping on, the whole path is tested, so a start directory that itself
// contains ".staging" yields nothing.
std::optional<QString> findCoachExecutable(const QString &directory, bool skipStagingAndPrevious)
{
    if (!QFileInfo(directory).isDir())
        return std::nullopt;
    const QString wanted = QString::fromLatin1(kCoachExecutableName).toLower();
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().toLower() != wanted)
            continue;
        if (skipStagingAndPrevious) {
            const QString lower = path.toLower();
            if (lower.contains(QLatin1String(".staging")) || lower.contains(QLatin1String(".previous")))
                continue;
        }
        return path;
    }
    return std::nullopt;
}

std::optional<QString> coachVersionFor(const QString &executablePath)
{
    // Goes up two levels: for "B/folder/coach.exe" the root is "B", and the version is read from
    // the coach folder beneath it. An executable elsewhere in the tree would lead to a different
    // root.
    const QDir bundleRoot = QFileInfo(QFileInfo(executablePath).absolutePath()).dir();
    const QString version
        = readTrimmed(bundleRoot.filePath(QLatin1String(kCoachFolderName) + QStringLiteral("/_internal/VERSION")));
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

// Reports failure by throwing, which lookupAssetBinary turns into an empty result. The current
// bundle is left alone until the staging folder is known to hold an executable.
QCoro::Task<> decodeAndExtract(QString archive, QString bundleDirectory, DeliveryReporter *reporter)
{
    const CoachSwapPaths paths = CoachBundleLayout::bootstrapSwapPaths(bundleDirectory);
    // The extractor consumes the archive it is given; the cached archive
    // stays, so a copy is unpacked.
    const QString working = archive + QStringLiteral(".extracting");
    // QFile::copy refuses to overwrite, so a working copy left by an interrupted run would
    // otherwise make each later attempt fail.
    QFile::remove(working);
    if (!QFile::copy(archive, working))
        throw std::runtime_error("the cached bundle cannot be copied for extraction");
    const std::optional<QString> exe
        = co_await extractZipToDir(paths.staging, working, reporter, QStringLiteral("backend_extract"));
    // Done before the result is examined, so an archive without the executable leaves no working
    // copy behind either.
    QFile::remove(working);
    if (!exe) {
        QDir(paths.staging).removeRecursively();
        throw std::runtime_error("Quorvalis Coach.exe not found in the cached bundle");
    }
    const SwapResult swap = co_await swapStagingIntoCurrent(paths);
    if (!swap.ok)
        throw std::runtime_error(
            QStringLiteral("cached bundle swap failed: %1").arg(swap.error.value_or(QString())).toStdString());
    // Removed only after a successful swap; until then this folder is not touched here.
    if (QFileInfo::exists(paths.previous))
        QDir(paths.previous).removeRecursively();
}

namespace {

// A cached zip takes precedence, and an old backend.enc beside it is then left for
// lookupAssetBinary to delete after extraction. When only backend.enc exists it is deleted and
// nothing is returned, whether or not the deletion worked.
std::optional<QString> loadCachedZip(const CoachBundleLayout &layout, const CoachBundleLayout::Print &debug)
{
    if (QFileInfo::exists(layout.cachedZipPath())) {
        say(debug, QStringLiteral("📦 Loading cached Coach bundle (plain ZIP) from app support dir"));
        return layout.cachedZipPath();
    }
    if (QFileInfo::exists(layout.orphanEncPath())) {
        say(debug,
            QStringLiteral(
                "🗑️ Found orphan backend.enc from pre-#106 install — deleting. A fresh plain-ZIP download "
                "will be triggered by the caller."));
        QFile orphan(layout.orphanEncPath());
        if (!orphan.remove())
            say(debug, QStringLiteral("  (delete failed: %1 — non-fatal, continuing)").arg(orphan.errorString()));
        return std::nullopt;
    }
    say(debug, QStringLiteral("❌ No cached backend.zip found"));
    return std::nullopt;
}

std::optional<QString> foundInBundle(const AssetLookupContext &context)
{
    const std::optional<QString> exe = findCoachExecutable(context.layout.bundleDirectoryPath(), false);
    if (!exe)
        return std::nullopt;
    say(context.debug, QStringLiteral("✅ Backend already exists at: %1").arg(*exe));
    // The stamp ties the bundle to an app version, so it is restored only when it is missing and
    // no upgrade is due; otherwise an outdated bundle would be marked as current.
    if (!QFileInfo::exists(context.layout.versionStampPath()) && !context.needsUpgrade
        && writeStamp(context.layout.versionStampPath(), context.appVersion))
        say(context.debug, QStringLiteral("📌 Version stamp written (recovery): %1").arg(context.appVersion));
    return exe;
}

} // namespace

// The context is taken by value, so it lives in the coroutine and stays valid across the
// extraction's await.
QCoro::Task<std::optional<QString>> lookupAssetBinary(AssetLookupContext context)
{
    try {
        const QString leftover = context.layout.leftoverTmpZipPath();
        if (QFileInfo::exists(leftover)) {
            QFile file(leftover);
            // A leftover that cannot be deleted is only reported, since the steps below do not use
            // it.
            if (file.remove())
                say(context.log, QStringLiteral("🧹 Deleted leftover _backend_tmp.zip"));
            else
                say(context.log,
                    QStringLiteral("⚠️ Could not delete leftover _backend_tmp.zip (locked, skipping): %1")
                        .arg(file.errorString()));
        }
        // Looks at the plain path instead of calling bundleDirectory, which would create or
        // migrate folders during a mere look-up.
        if (QFileInfo(context.layout.bundleDirectoryPath()).isDir()) {
            if (std::optional<QString> exe = foundInBundle(context))
                co_return exe;
        }
        const std::optional<QString> archive = loadCachedZip(context.layout, context.debug);
        if (!archive)
            co_return std::nullopt;
        const std::optional<QString> bundle = context.layout.bundleDirectory(context.debug);
        if (!bundle)
            throw std::runtime_error("the bundle directory cannot be created");
        co_await decodeAndExtract(*archive, *bundle, context.reporter);
        // Searched again because the extractor worked in the staging folder, whose contents the
        // swap has since moved into the bundle.
        const std::optional<QString> exe = findCoachExecutable(*bundle, false);
        if (!exe)
            throw std::runtime_error(
                (QStringLiteral("Extraction finished but Quorvalis Coach.exe NOT FOUND in bundle dir. Root items: ")
                    + rootItems(*bundle))
                    .toStdString());
        if (QFileInfo::exists(context.layout.orphanEncPath()) && QFile::remove(context.layout.orphanEncPath()))
            say(context.debug, QStringLiteral("🗑️ Deleted backend.enc after successful extraction"));
        const QString stamp = context.layout.versionStampPath();
        // Written only once the executable has been found, so a failed extraction does not stamp
        // the bundle. The write result is not used here; the text read back for the log shows what
        // is really on disk.
        writeStamp(stamp, context.appVersion);
        say(context.debug, QStringLiteral("📌 Version stamp written to: %1").arg(stamp));
        say(context.debug, QStringLiteral("📌 Stamp content: %1").arg(readTrimmed(stamp)));
        say(context.debug, QStringLiteral("🚀 BACKEND READY AT: %1").arg(*exe));
        co_return exe;
    } catch (const std::exception &error) {
        say(context.debug,
            QStringLiteral("❌ Failed to prepare encrypted backend: %1").arg(QString::fromUtf8(error.what())));
        say(context.debug, QStringLiteral("Stack trace: (not available)"));
    } catch (...) {
        say(context.debug, QStringLiteral("❌ Failed to prepare encrypted backend: unknown error"));
    }
    // Both handlers fall through to here, so a caller sees a failed preparation and a missing
    // archive as the same empty result.
    co_return std::nullopt;
}

} // namespace quorvalis
