#pragma once

// What tests of the running binary look at from outside: its window through
// xdotool, and whether any file of a folder holds a secret.

#include "integration/startup/app_process.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTest>

namespace quorvalis::test {

// Runs xdotool (its path given) to its end; -1 when it hangs.
inline int xdotool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kAppLimitMs)) {
        tool.kill();
        tool.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return tool.exitCode();
}

// The visible top-level window of a process, polled until it is mapped.
inline QString windowOf(const QString &program, qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAppLimitMs) {
        QString found;
        if (xdotool(program,
                { "search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Quorvalis$" }, &found)
                == 0
            && !found.isEmpty())
            return found.split(u'\n').first();
        QTest::qWait(200);
    }
    return {};
}

// A click where a hand would make it: the pointer moves there first and the
// hover settles.
inline bool clickAt(const QString &program, const QString &window, QPoint at)
{
    if (xdotool(
            program, { "mousemove", "--window", window, "--sync", QString::number(at.x()), QString::number(at.y()) })
        != 0)
        return false;
    QTest::qWait(150);
    return xdotool(program, { "click", "1" }) == 0;
}

inline bool anyFileHolds(const QString &folder, const QByteArray &secret)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            return true;
    }
    return false;
}

} // namespace quorvalis::test
