#include "presentation/screens/settings/updates/code_push_cache.h"

#include <QDir>
#include <QFileInfo>

namespace quorvalis {

QString codePushCacheFolder(const QString &supportFolder)
{
    return supportFolder + u'/' + QString::fromLatin1(kCodePushCacheFolderName);
}

std::optional<QString> removeCacheFolder(const QString &folder, const QString &supportFolder)
{
    if (supportFolder.isEmpty() || !QDir::isAbsolutePath(supportFolder))
        return QStringLiteral("the support folder is not an absolute path: \"%1\"").arg(supportFolder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QStringLiteral("the cache folder is not an absolute path: \"%1\"").arg(folder);
    const QString root = QDir::cleanPath(supportFolder);
    const QString target = QDir::cleanPath(folder);
    // Spelled inside the support folder, and one level down at most what the
    // platform keeps there: "..", "." and the support folder itself are not.
    if (QFileInfo(target).path() != root || QFileInfo(target).fileName().isEmpty())
        return QStringLiteral("the cache folder is not inside the support folder: \"%1\"").arg(target);
    const QFileInfo info(target);
    if (info.isSymLink())
        return QStringLiteral("the cache folder is a link: \"%1\"").arg(target);
    if (!info.exists())
        return std::nullopt;
    if (!info.isDir())
        return QStringLiteral("the cache folder is not a folder: \"%1\"").arg(target);
    // The support folder may itself sit behind a link; what matters is that
    // the folder resolves to a place inside wherever the support folder is.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realTarget = info.canonicalFilePath();
    if (realRoot.isEmpty() || QFileInfo(realTarget).path() != realRoot)
        return QStringLiteral("the cache folder resolves outside the support folder: \"%1\"").arg(realTarget);
    // removeRecursively deletes links found inside as links, never what
    // they point at.
    if (!QDir(realTarget).removeRecursively())
        return QStringLiteral("could not delete \"%1\"").arg(realTarget);
    return std::nullopt;
}

void clearCodePushCache(const QString &supportFolder, const std::function<void(const QString &line)> &log)
{
    const QString folder = codePushCacheFolder(supportFolder);
    std::optional<QString> failure;
    bool existed = false;
    try {
        existed = QFileInfo(folder).exists() || QFileInfo(folder).isSymLink();
        failure = removeCacheFolder(folder, supportFolder);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!log)
        return;
    if (failure)
        log(QStringLiteral("[AppUpdates] Cache clear failed (non-fatal): ") + *failure);
    else if (existed)
        log(QStringLiteral("[AppUpdates] Cleared code-push cache at ") + folder);
}

} // namespace quorvalis
