#pragma once

// What a running process has mapped, read from /proc/<pid>/maps.

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace quorvalis::test {

// The distinct files mapped into process `pid` whose file name starts with
// `namePrefix`, sorted; empty when the process or its maps are gone.
inline QStringList mappedFiles(qint64 pid, const QString &namePrefix)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> found;
    // "address perms offset dev inode path"; the path is the sixth field.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/'))
            continue;
        const QString path = QString::fromUtf8(fields[5]);
        if (QFileInfo(path).fileName().startsWith(namePrefix))
            found.insert(path);
    }
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}

} // namespace quorvalis::test
