#pragma once

// Whether a process a test started still runs: alive and not a zombie (an
// orphan the application reaps late still answers kill(pid, 0)).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>

namespace quorvalis::test {

inline bool processRunning(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text[close + 2] != 'Z';
}

} // namespace quorvalis::test
