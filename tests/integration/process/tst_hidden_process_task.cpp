// The awaitable console-less run with real child processes. Every process a
// test starts is ended by its id.
#include "core/services/process/hidden_process_task.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Only the pointer is kept, so the name handed to the handler must still be valid when a test
// reads it after the run has returned.
const char *lastViolation = nullptr;
int violations = 0;

void recordViolation(const char *operation)
{
    lastViolation = operation;
    ++violations;
}

// A zombie counts as gone: it has ended and merely waits for its parent to collect it. A missing
// stat file means gone as well.
bool processExists(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name sits in parentheses and may itself hold spaces or a ')', so the search runs
    // from the end. In "123 (sh) S 1" the last ')' is at index 7 and the state letter at 9.
    const qsizetype close = text.lastIndexOf(')');
    // Text too short to hold a state counts as still existing, so a bad read prolongs the wait
    // instead of passing the test early.
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

// Polls for up to 10 s, because a killed process may take a moment to vanish. Waiting through
// qWait keeps this thread's event loop running between looks.
bool waitUntilGone(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (processExists(pid)) {
        if (timer.elapsed() > 10000)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace

// Each private slot runs as a test of its own on the application thread, against real shell
// children. Process ids are looked up under /proc.
class TestHiddenProcessTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capturesOutputWhileTheCallingThreadKeepsRunning()
    {
        // The child runs for a while; the calling thread's loop must go on
        // serving its timers meanwhile, and the run ends with the child.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(5);
        const auto result
            = test::waitFor(runHiddenTask("/bin/sh", { "-c", "sleep 0.3; printf out; printf err >&2; exit 3" }, 20s));
        ticker.stop();
        QVERIFY(result.has_value());
        QCOMPARE(result->exitCode, 3);
        QCOMPARE(QString::fromStdString(result->stdoutText), QStringLiteral("out"));
        QCOMPARE(QString::fromStdString(result->stderrText), QStringLiteral("err"));
        QVERIFY(!result->timedOut);
        QVERIFY(!result->error.has_value());
        // A 5 ms timer could tick about 60 times in 300 ms. Asking for 10 leaves room for a busy
        // machine, yet a blocked loop would fall short.
        QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 ticks during a 300 ms child").arg(ticks)));

        // Several at once, each with its own files.
        auto first = runHiddenTask("/bin/sh", { "-c", "sleep 0.2; printf one" }, 20s);
        auto second = runHiddenTask("/bin/sh", { "-c", "printf two" }, 20s);
        // The later run is awaited first, and the texts differ, so output landing in the wrong
        // result would show.
        QCOMPARE(QString::fromStdString(test::waitFor(std::move(second))->stdoutText), QStringLiteral("two"));
        QCOMPARE(QString::fromStdString(test::waitFor(std::move(first))->stdoutText), QStringLiteral("one"));
    }

    void timeOutKillsTheTreeAndThrowsTheHiddenRunMessage()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("grandchild.pid"));
        // `$!` is the background sleep's id, and `wait` keeps the shell alive past the 300 ms
        // limit. Were only the shell killed, the sleep would live on for 60 s, well beyond the 10
        // s that waitUntilGone allows.
        const std::string script = "sleep 60 & echo $! > '" + pidFile.toStdString() + "'; wait";
        const auto result = test::waitFor(runHiddenTask("/bin/sh", { "-c", script }, 300ms));
        QVERIFY(result.has_value());
        QVERIFY(result->timedOut);
        QCOMPARE(result->exitCode, -1);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 grandchild = file.readAll().trimmed().toLongLong();
        // Unreadable text parses to 0, and kill() with 0 would signal the test's own process
        // group. A failed check leaves the test before that call.
        QVERIFY(grandchild > 0);
        QVERIFY(waitUntilGone(grandchild));
        ::kill(static_cast<pid_t>(grandchild), SIGKILL);

        try {
            // A limit of zero must mean an immediate time-out, not an unlimited run, which would
            // reach QFAIL after the sleep. Unlike runHiddenTask, which reports a time-out in its
            // result, this call throws.
            test::waitFor(runProcessPreferHiddenTask("/bin/sh", { "-c", "sleep 60" }, false, 0ms));
            QFAIL("no time-out");
        } catch (const native::ProcessTimeoutException &timeout) {
            QCOMPARE(QString::fromUtf8(timeout.what()), QStringLiteral("/bin/sh timed out (hidden run)"));
        }
    }

    void launcherAnswersItsExitAndOutlivesItsWait()
    {
        QTemporaryDir dir;
        const std::string missing = dir.filePath(QStringLiteral("no-such-opener")).toStdString();
        QCOMPARE(test::waitFor(launchHiddenTask(missing, {}, 2s)).state, LaunchOutcome::State::notStarted);
        // A non-zero code is still an ordinary exit, to be told apart from a program that never
        // started.
        for (const int code : { 0, 3 }) {
            const LaunchOutcome ended
                = test::waitFor(launchHiddenTask("/bin/sh", { "-c", "exit " + std::to_string(code) }, 5s));
            QCOMPARE(ended.state, LaunchOutcome::State::exited);
            QCOMPARE(ended.exitCode, code);
        }

        // One that stays past the wait is left running, with what it started,
        // and goes on to its own end.
        const QString pidFile = dir.filePath(QStringLiteral("launcher.pid"));
        const QString done = dir.filePath(QStringLiteral("done"));
        // `$$` is the shell's own id. The one-second sleep outlasts the 200 ms wait, and the file
        // touched afterwards proves that the shell was not killed when the wait ended.
        const std::string script
            = "echo $$ > '" + pidFile.toStdString() + "'; sleep 1; touch '" + done.toStdString() + "'";
        const LaunchOutcome staying = test::waitFor(launchHiddenTask("/bin/sh", { "-c", script }, 200ms));
        QCOMPARE(staying.state, LaunchOutcome::State::running);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(done), 10000);
        // The script writes its id before it touches the other file, so the id is complete by now.
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 launcher = file.readAll().trimmed().toLongLong();
        // The check that follows looks for the /proc entry itself, since processExists would
        // already call a zombie gone.
        QVERIFY(launcher > 0);
        // Reaped once it ended: no zombie stays behind.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(launcher)), 10000);
    }

    void fallbackFailureReachesTheCallerAsItself()
    {
        QTemporaryDir dir;
        // A name inside a fresh temporary folder cannot exist, so the start is bound to fail.
        const std::string missing = dir.filePath(QStringLiteral("no-such-program")).toStdString();
        try {
            test::waitFor(runProcessPreferHiddenTask(missing, {}, false, 5s));
            QFAIL("no failure");
        } catch (const native::ProcessException &failure) {
            QCOMPARE(failure.executable(), missing);
        }
        const auto ok = test::waitFor(runProcessPreferHiddenTask("/bin/sh", { "-c", "printf fine" }));
        QCOMPARE(ok.exitCode, 0);
        QCOMPARE(QString::fromStdString(ok.stdoutText), QStringLiteral("fine"));
    }

    void blockingRunsRefuseTheApplicationThread()
    {
        native::setBlockingViolationHandler(&recordViolation);
        installBlockingRunGuard();
        // Counting starts here, so the totals below are exact: one for each blocking call made on
        // this thread.
        violations = 0;
        (void)native::runHiddenWindows("/bin/true", {}, 20s);
        QCOMPARE(violations, 1);
        QCOMPARE(QString::fromLatin1(lastViolation), QStringLiteral("runHiddenWindows"));
        (void)native::runProcessPreferHidden("/bin/true", {});
        // One more, not two: the call is reported once, whatever it runs underneath.
        QCOMPARE(violations, 2);

        // A worker may block; so may the awaitable form on this thread.
        QFuture<int> worker
            = QtConcurrent::run([] { return native::runProcessPreferHidden("/bin/true", {}).exitCode; });
        // result() could run the task on this thread if it had not started.
        QVERIFY(QTest::qWaitFor([&worker] { return worker.isFinished(); }, 20000));
        QCOMPARE(worker.result(), 0);
        QCOMPARE(test::waitFor(runProcessPreferHiddenTask("/bin/true", {})).exitCode, 0);
        // Still 2, so neither the worker's blocking call nor the awaited run was reported.
        QCOMPARE(violations, 2);
        // Both hooks outlast this test unless cleared, and would go on affecting later runs in the
        // same process.
        native::setMayBlockCheck(nullptr);
        native::setBlockingViolationHandler(nullptr);
    }
};

// The tests need an event loop for timers and awaited runs but no display, so a core application
// is enough.
QTEST_GUILESS_MAIN(TestHiddenProcessTask)
#include "tst_hidden_process_task.moc"
