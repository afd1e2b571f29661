/*
 * Installs the fake game under the path and file name of the real one, runs it as a child process
 * and reads its report. The executable path from installFakeGame is what FakeGameRun::start
 * expects, and the report is read from the folder given there as reportDir.
 */
#include "support/fake_game/fake_game_install.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <csignal>

namespace quorvalis::test {

namespace {

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

} // namespace

QString fakeGameProgram()
{
    return QStringLiteral(QUORVALIS_FAKE_GAME_PROGRAM);
}

QString installFakeGame(const QString &gameFolder)
{
    const QString folder = gameFolder + QStringLiteral("/game/bin/win64");
    // The process table names a process by its executable's file: a copy,
    // never a link, which /proc resolves to the build's name.
    const QString executable = folder + QStringLiteral("/dota2.exe");
    if (!QDir().mkpath(folder))
        return {};
    // QFile::copy does not overwrite, so a copy from an earlier install has to go first.
    QFile::remove(executable);
    if (!QFile::copy(fakeGameProgram(), executable) || !QFile::setPermissions(executable, kExecutable))
        return {};
    return executable;
}

bool FakeGameRun::start(const QString &executable, const QString &gameFolder, const QString &reportDir, int intervalMs,
    const QStringList &extra)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(executable,
        QStringList { QStringLiteral("--install"), gameFolder, QStringLiteral("--report-dir"), reportDir,
            QStringLiteral("--interval-ms"), QString::number(intervalMs) }
            + extra);
    // True means only that the process started; its report may not be written yet.
    return m_process.waitForStarted(10000);
}

void FakeGameRun::end()
{
    // Without this check a pid of 0 would send SIGKILL to the test's own process group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(5000);
}

QJsonObject readFakeGameReport(const QString &reportDir)
{
    QFile file(reportDir + QStringLiteral("/fake_game.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB (1 << 20 bytes). A longer or half-written report fails to parse and
    // gives an empty object, as a missing one does.
    return QJsonDocument::fromJson(file.read(1 << 20)).object();
}

} // namespace quorvalis::test
