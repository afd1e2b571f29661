// A real child started the coach's way: into its own group and the job, and
// ended by the stop's escalation, with what it started.

#include "core/services/coach/supervision/coach_process_reaper.h"
#include "core/services/coach/supervision/coach_process_spawn.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "support/fake_coach_bundle.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Polls every 20 ms for up to 5 s, since the script writes the file in its own time. The shell
// creates the file before echo fills it; an empty read does not parse as a number and is simply
// tried again. Returns -1 when time runs out.
qint64 readPid(const QString &path)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
            if (ok)
                return pid;
        }
        QTest::qWait(20);
    }
    return -1;
}

} // namespace

class TstCoachProcessControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stubbornChildAndGrandchildAreKilled()
    {
        test::TempDir dir;
        // Ignores the stop signal and leaves a grandchild that ignores it too.
        const QString script = dir.write(QStringLiteral("stubborn.sh"),
            "trap '' TERM\n"
            "sh -c 'trap \"\" TERM; echo $$ > \"$1/grandchild.pid\"; while :; do sleep 1; done' x \"$1\" &\n"
            "while :; do sleep 1; done\n");
        QStringList lines;
        std::unique_ptr<QProcess> process = startCoachProcess(
            QStringLiteral("/bin/sh"), { script, dir.path() }, processEnvironmentMap(),
            [&](const QString &l) { lines << l; }, dir.path());
        const qint64 pid = process->processId();
        // Each shell sets its trap before the step that leads to this file, so once the pid can be
        // read both already ignore the stop signal.
        const qint64 grandchild = readPid(dir.filePath(QStringLiteral("grandchild.pid")));
        QVERIFY(test::processRunning(grandchild));
        // Whatever the outcome, nothing of this test outlives it.
        auto cleanup = qScopeGuard([pid, grandchild] {
            // A negative pid addresses the whole process group, which the child leads. The guard
            // is created only after the grandchild was seen running, so it never holds the -1 of a
            // failed read.
            if (test::processRunning(pid))
                ::kill(-pid_t(pid), SIGKILL);
            // Signalled by its own pid as well, because the group kill is skipped once the child
            // itself has gone.
            if (test::processRunning(grandchild))
                ::kill(pid_t(grandchild), SIGKILL);
        });
        QCOMPARE(lines, QStringList { QStringLiteral("Coach PID %1 tied to the app (kill-on-close job)").arg(pid) });

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(test::waitFor(terminateCoachProcess(process.get(), Clock::system())));
        // An earlier end would mean the kill came without waiting for the stop signal to work.
        QVERIFY2(elapsed.elapsed() >= 1900, "the stop signal was given its grace");
        QVERIFY(!test::processRunning(pid));
        // The grandchild is not a child of this process, so its end is polled for and not expected
        // at once.
        QTRY_VERIFY_WITH_TIMEOUT(!test::processRunning(grandchild), 3000);
    }

    void cooperativeChildEndsOnTheStopSignal()
    {
        test::TempDir dir;
        std::unique_ptr<QProcess> process = startCoachProcess(
            QStringLiteral("/bin/sleep"), { QStringLiteral("60") }, processEnvironmentMap(), {}, dir.path());
        const qint64 pid = process->processId();
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(test::waitFor(terminateCoachProcess(process.get(), Clock::system())));
        // Well under the 1900 ms that the stubborn child is given at least, so the stop signal
        // itself ended it and not the escalation.
        QVERIFY(elapsed.elapsed() < 1500);
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QVERIFY(!test::processRunning(pid));
    }

    // A failed start must surface as an exception, not as a returned process that never ran.
    void missingExecutableFailsTheStart()
    {
        test::TempDir dir;
        QVERIFY_THROWS_EXCEPTION(CoachProcessError,
            startCoachProcess(dir.filePath(QStringLiteral("Quorvalis Coach.exe")), {}, {}, {}, dir.path()));
    }

    void environmentIsExactlyTheMap()
    {
        test::TempDir dir;
        // Set in the test's own environment but left out of the map, so the child could get it
        // only by inheritance.
        qputenv("QUORVALIS_GSI_AUTH_TOKEN", "inherited");
        const CoachLaunchAuth auth = CoachLaunchAuth::generate(std::nullopt);
        // The map is all the child receives besides the launch tokens, so PATH is passed on for
        // the shell to find env.
        QMap<QString, QString> environment { { QStringLiteral("PATH"), qEnvironmentVariable("PATH") } };
        std::unique_ptr<QProcess> process = startCoachProcess(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("env") }, environment, {}, dir.path(), auth);
        QVERIFY(process->waitForFinished(10'000));
        const QString out = QString::fromUtf8(process->readAllStandardOutput());
        // Removed before the content checks, since a failing QVERIFY returns from the method at
        // once.
        qunsetenv("QUORVALIS_GSI_AUTH_TOKEN");
        QVERIFY(out.contains(QStringLiteral("QUORVALIS_COACH_CONTROL_TOKEN=") + auth.controlToken()));
        QVERIFY(out.contains(QStringLiteral("QUORVALIS_APP_WEBHOOK_TOKEN=") + auth.webhookToken()));
        QVERIFY(!out.contains(QLatin1String("QUORVALIS_GSI_AUTH_TOKEN")));
    }
};

QTEST_GUILESS_MAIN(TstCoachProcessControl)
#include "tst_coach_process_control.moc"
