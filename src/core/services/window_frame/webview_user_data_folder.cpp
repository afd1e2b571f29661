/*
 * Picks the web view's data folder by trying each root in turn: create the folder, write a small
 * file, delete it, and return the first folder that passes in native separators. There is no
 * co_await on the way, so the disk work runs on the calling thread.
 */
#include "core/services/window_frame/webview_user_data_folder.h"

#include "native/untrusted_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quorvalis {

namespace {

const QString kProductFolder = QStringLiteral("Quorvalis");

QString folderUnder(const QString &root)
{
    return QDir(root).filePath(kProductFolder + QStringLiteral("/WebView2"));
}

bool createFolder(const QString &root, const QString &folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(root);
    return QDir().mkpath(folder);
#else
    // Both levels, so a product folder of another account cannot rename the
    // user-data folder away under us.
    const QString productFolder = QDir(root).filePath(kProductFolder);
    return native::ensurePrivateDirectory(productFolder.toStdString()) == native::PrivateDirStatus::ours
        && native::ensurePrivateDirectory(folder.toStdString()) == native::PrivateDirStatus::ours;
#endif
}

bool probe(const QString &root, const QString &folder)
{
    const QString probeFile = QDir(folder).filePath(QStringLiteral(".quorvalis-writable"));
    // The folder has to exist before the probe file can be opened in it.
    if (!createFolder(root, folder))
        return false;
    QFile file(probeFile);
    // QFile buffers the write, so only the flush shows whether the system accepted the two bytes.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("ok") == 2 && file.flush();
    file.close();
    QFile::remove(probeFile);
    return written;
}

} // namespace

QCoro::Task<QString> resolveWebViewUserDataFolder(QString localAppData, QString fallbackFolder)
{
    for (const QString &candidate : { localAppData, fallbackFolder }) {
        // QDir takes an empty path as the current directory, so an empty root would put the folder
        // there.
        if (candidate.isEmpty())
            continue;
        const QString folder = folderUnder(candidate);
        if (probe(candidate, folder))
            co_return QDir::toNativeSeparators(folder);
    }
#ifdef Q_OS_WIN
    co_return QDir::toNativeSeparators(folderUnder(fallbackFolder));
#else
    co_return QString();
#endif
}

QString webViewFallbackFolder()
{
#ifdef Q_OS_WIN
    return QDir::tempPath();
#else
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so it is passed over.
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir))
        return runtimeDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#endif
}

} // namespace quorvalis
