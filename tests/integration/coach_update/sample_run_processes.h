#pragma once

// What a sample run (scripts/run) started, found from outside: the processes
// of this account that name its folder.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

namespace quorvalis::test {

inline QByteArray readSmall(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256 * 1024) : QByteArray();
}

// Processes of this account whose command line, executable or environment
// names `folder`: what the sample run started there.
inline QList<qint64> processesNaming(const QString &folder)
{
    QList<qint64> found;
    const QByteArray needle = folder.toUtf8();
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        // A zombie already ended; its parent reaps it.
        if (readSmall(base + QStringLiteral("/stat")).contains(") Z "))
            continue;
        const QByteArray exe = QFile::symLinkTarget(base + QStringLiteral("/exe")).toUtf8();
        if (exe.contains(needle) || readSmall(base + QStringLiteral("/cmdline")).contains(needle)
            || readSmall(base + QStringLiteral("/environ")).contains(needle))
            found.append(pid);
    }
    return found;
}

} // namespace quorvalis::test
