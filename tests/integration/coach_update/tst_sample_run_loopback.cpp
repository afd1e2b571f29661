// scripts/run's sample setup stays on this machine: run as a user runs it
// (without its build step) on a fresh sample folder, under strace, every
// address the script and everything it starts connect or send to is a
// loopback one, and none is a name server (a name looked up). The watch
// lasts until the application's first code-push check, which comes after
// the sign-in screen. Runs under run_with_keyring.sh on an X display.

#include "integration/coach_update/sample_run_processes.h"
#include "support/required_environment.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace quorvalis::test;

namespace {

constexpr int kCheckLimitMs = 120000;
constexpr int kScriptEndLimitMs = 60000;

// The addresses of one strace line that leave loopback or ask a name server.
QStringList outsideAddresses(const QString &line)
{
    static const QRegularExpression inet(
        QStringLiteral(R"re(sin_port=htons\((\d+)\), sin_addr=inet_addr\("([^"]+)"\))re"));
    static const QRegularExpression inet6(
        QStringLiteral(R"re(sin6_port=htons\((\d+)\).*?inet_pton\(AF_INET6, "([^"]+)")re"));
    QStringList found;
    for (const QRegularExpression *pattern : { &inet, &inet6 }) {
        auto matches = pattern->globalMatch(line);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const int port = match.captured(1).toInt();
            QHostAddress address(match.captured(2));
            bool mapped = false;
            const QHostAddress v4(address.toIPv4Address(&mapped));
            if (mapped)
                address = v4;
            if (!address.isLoopback() || port == 53)
                found.append(match.captured(2) + u':' + match.captured(1));
        }
    }
    return found;
}

} // namespace

class SampleRunLoopbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyConnectionStaysOnLoopback()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(),
            strace.isEmpty() ? QStringLiteral("strace is not installed") : QString());
        TempDir dir;
        const QString sample = dir.filePath(QStringLiteral("sample"));
        const QString trace = dir.filePath(QStringLiteral("connections.trace"));
        const QString scriptPid = dir.filePath(QStringLiteral("script.pid"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVALIS_ENV_FILE"));
        env.insert(QStringLiteral("QUORVALIS_RUN_SKIP_BUILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QUORVALIS_BUILD_DIR"), QStringLiteral(QUORVALIS_BUILD_DIR));
        env.insert(QStringLiteral("QUORVALIS_SAMPLE_DIR"), sample);
        markTestHarness(env);
        env.insert(QStringLiteral("QUORVALIS_SCRIPT_PID_FILE"), scriptPid);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // The script's own pid, so that it is ended as a terminal would end
        // it and cleans up after itself.
        run.start(strace,
            { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                QStringLiteral("trace=connect,sendto,sendmsg"), QStringLiteral("-o"), trace, QStringLiteral("bash"),
                QStringLiteral("-c"), QStringLiteral(R"(echo $$ > "$QUORVALIS_SCRIPT_PID_FILE"; exec bash "$0")"),
                QStringLiteral(QUORVALIS_SOURCE_DIR "/scripts/run") });
        QVERIFY(run.waitForStarted(5000));
        QString output;
        const auto reached = [&](const QString &text) {
            return QTest::qWaitFor(
                       [&] {
                           output += QString::fromUtf8(run.readAll());
                           return output.contains(text) || run.state() == QProcess::NotRunning;
                       },
                       kCheckLimitMs)
                && output.contains(text);
        };
        const bool checked
            = reached(QStringLiteral("[Router] location: /login")) && reached(QStringLiteral("[CodePush] check"));

        QFile pidFile(scriptPid);
        if (pidFile.open(QIODevice::ReadOnly))
            ::kill(pid_t(pidFile.readAll().trimmed().toLongLong()), SIGTERM);
        if (!run.waitForFinished(kScriptEndLimitMs)) {
            run.kill();
            run.waitForFinished(5000);
        }
        for (qint64 pid : processesNaming(sample))
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(checked, qPrintable(output.right(4000)));

        QFile connections(trace);
        QVERIFY(connections.open(QIODevice::ReadOnly));
        QStringList outside;
        int inet = 0;
        while (!connections.atEnd()) {
            const QString line = QString::fromUtf8(connections.readLine(64 * 1024));
            inet += line.contains(QStringLiteral("AF_INET")) ? 1 : 0;
            for (const QString &address : outsideAddresses(line))
                outside.append(address + QStringLiteral(" in: ") + line.trimmed());
        }
        // The trace saw the run's own loopback traffic, so it did watch.
        QVERIFY(inet > 0);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(SampleRunLoopbackTest)
#include "tst_sample_run_loopback.moc"
