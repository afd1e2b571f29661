#pragma once

// The application's window on the test display, found and driven with
// xdotool (its path is the test's XDOTOOL_PROGRAM).

#include "integration/startup/app_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace quorvalis::test {

inline int xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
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
inline QString windowOf(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAppLimitMs) {
        QString found;
        if (xdotool(
                { "search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Quorvalis$" }, &found)
                == 0
            && !found.isEmpty())
            return found.split(u'\n').first();
        QTest::qWait(200);
    }
    return {};
}

} // namespace quorvalis::test
