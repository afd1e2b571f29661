/*
 * Backs a test's scratch folder with QTemporaryDir, which replaces the XXXXXX with a unique
 * suffix, and resolves the file helpers' names against it.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvalis::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/quorvalis-test-XXXXXX"))
{ }

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("TempDir: cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile file(filePath(name));
    // A file that can't be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#ifndef Q_OS_WIN
QString TempDir::plantForeignFolder(const QString &name) const
{
    const QString path = filePath(name);
    if (!QDir().mkpath(path))
        return {};
    // Climbs from the deepest folder and stops at the temporary folder, which keeps its own mode:
    // "a/b" changes b, then a. An explicit chmod is needed because the umask limits the mode
    // mkpath gives.
    for (QString level = path; level.size() > m_dir.path().size(); level = QFileInfo(level).path()) {
        const QByteArray native = QFile::encodeName(level);
        if (::chmod(native.constData(), 0777) != 0
            || (::geteuid() == 0 && ::chown(native.constData(), 65534, 65534) != 0))
            return {};
    }
    return path;
}
#endif

} // namespace quorvalis::test
