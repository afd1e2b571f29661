#include "core/services/window_frame/webview_user_data_folder.h"

#include <QDir>
#include <QFile>

namespace quorvalis {

namespace {

QString folderUnder(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("Quorvalis/WebView2"));
}

bool probe(const QString &folder)
{
    const QString probeFile = QDir(folder).filePath(QStringLiteral(".quorvalis-writable"));
    if (!QDir().mkpath(folder))
        return false;
    QFile file(probeFile);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("ok") == 2 && file.flush();
    file.close();
    QFile::remove(probeFile);
    return written;
}

} // namespace

QCoro::Task<QString> resolveWebViewUserDataFolder(QString localAppData, QString tempFolder)
{
    for (const QString &candidate : { localAppData, tempFolder }) {
        if (candidate.isEmpty())
            continue;
        const QString folder = folderUnder(candidate);
        if (probe(folder))
            co_return QDir::toNativeSeparators(folder);
    }
    co_return QDir::toNativeSeparators(folderUnder(tempFolder));
}

} // namespace quorvalis
