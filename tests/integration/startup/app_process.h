#pragma once

// One launch of the real application binary on a folder of its own, with
// its standard error collected. Waiting pumps this process's event loop, so
// loopback stubs served from the test keep answering meanwhile.

#include "support/required_environment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace quorvalis::test {

constexpr int kAppLimitMs = 20000;

class AppProcess
{
public:
    explicit AppProcess(const QString &folder, const QStringList &arguments = {},
        const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVALIS_APP_SUPPORT_DIR"), folder);
        // The app registers its link scheme at start: in the test's folder,
        // never in the desktop of whoever runs the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/xdg-data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/xdg-config"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(QUORVALIS_APP_BINARY), arguments);
    }
    ~AppProcess() { end(); }
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }

    // Everything the process wrote to standard error so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    bool waitForLine(const QString &text, int limitMs = kAppLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!log().contains(text)) {
            if (timer.elapsed() > limitMs || m_process.state() == QProcess::NotRunning)
                return log().contains(text);
            QTest::qWait(50);
        }
        return true;
    }
    // Ends the process by its own handle.
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(kAppLimitMs);
    }

private:
    QProcess m_process;
    QString m_log;
};

} // namespace quorvalis::test
