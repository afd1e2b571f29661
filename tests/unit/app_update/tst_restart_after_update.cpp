/*
 * Checks how the application ends and restarts itself around an update. The first two tests build
 * the quit steps with productionQuitSteps inside the test process; where the sequence is run,
 * hardExit is replaced so that the test process lives on. The other two start a separate probe
 * program, give it a temporary folder through the environment and judge it by what it leaves
 * there: a marker file and the lifecycle log. The relaunched process writes its id into the
 * marker, and that id is handed to EndByPid for the clean-up.
 */
#include "core/services/app_update/restart_after_update.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "support/parking_lot.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// A file that is missing or can't be opened reads as empty text, so callers can poll for it before
// it exists.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits in real time, the event loop turning, until `done` holds.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns early when nothing is pending, so this sleep is what keeps the
        // loop from spinning.
        QThread::msleep(5);
    }
    // Asked once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return done();
}

// A relaunched probe is no child of ours: it is ended by its id, whatever
// the test's outcome.
struct EndByPid
{
    // Stays 0 until a test has read an id. The destructor must then do nothing, because kill with
    // 0 would signal the test's own process group.
    qint64 pid = 0;
    ~EndByPid()
    {
        if (pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            // Signal 0 sends nothing and only tells whether the id still exists, so this waits up
            // to five seconds for the process to be gone.
            waitUntil([this] { return ::kill(pid_t(pid), 0) != 0; }, 5000);
        }
    }
};

} // namespace

class TestRestartAfterUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsAndBudgets();
    void sequencePassesOverAHungCoachAndEndsWithZero();
    void serviceEndsThroughTheQuitSequenceOnceTheInstallerStarted();
    void relaunchesAPathWithATypographicQuote();
};

// Without options there is no relaunch step, though its budget is set all the same. The second
// half shows that values given in the options reach the collaborators, with 15 s comparing equal
// to 15000 ms.
void TestRestartAfterUpdate::stepsAndBudgets()
{
    const native::QuitSequence::Collaborators plain = productionQuitSteps();
    QVERIFY(!plain.scheduleRelaunch);
    QCOMPARE(plain.relaunchBudget, 5000ms);
    QCOMPARE(plain.stopCoachBudget, 8000ms);
    QCOMPARE(plain.stepBudget, 2000ms);
    QVERIFY(plain.stopCoach && plain.unregisterHotkeys && plain.hideWindow && plain.flushLifecycleLog);
    QVERIFY(plain.log && plain.hardExit);

    ProductionQuitOptions windowClose;
    windowClose.stopCoach = []() -> QCoro::Task<> { co_return; };
    windowClose.stopCoachBudget = 15s;
    windowClose.scheduleRelaunch = []() -> QCoro::Task<> { co_return; };
    const native::QuitSequence::Collaborators given = productionQuitSteps(windowClose);
    QVERIFY(given.scheduleRelaunch);
    QCOMPARE(given.stopCoachBudget, 15000ms);
}

void TestRestartAfterUpdate::sequencePassesOverAHungCoachAndEndsWithZero()
{
    test::TempDir dir;
    // Set before the sequence runs, so that its lines land in the folder they are read from below.
    CoachLifecycleLog::useFolder(dir.path());
    int hotkeys = 0;
    int hidden = 0;
    setProductionQuitParts({ [&hotkeys]() -> QCoro::Task<> {
                                ++hotkeys;
                                co_return;
                            },
        [&hidden] { ++hidden; } });

    ProductionQuitOptions options;
    // A coach that does not stop within its budget; it is let go when the
    // test ends.
    test::ParkingLot hungCoach;
    options.stopCoach = [&hungCoach] { return test::parkIn(hungCoach); };
    // Far below the default of 8000 ms to keep the test short; the number comes back in the
    // expected time-out line.
    options.stopCoachBudget = 100ms;
    native::QuitSequence::Collaborators steps = productionQuitSteps(options);
    std::optional<int> exitCode;
    // Records the code instead of ending the process. The optional stays empty if the step is
    // never reached, which tells "ended with 0" apart from "did not end".
    steps.hardExit = [&exitCode](int code) { exitCode = code; };
    native::QuitSequence(steps, eventLoopPollClock()).run("[WindowClose]");
    // The parts hold references to this function's counters, so they are taken out before it
    // returns. This stands ahead of the checks because a failing QCOMPARE leaves the function at
    // once.
    setProductionQuitParts({});

    QCOMPARE(exitCode, std::optional(0));
    QCOMPARE(hotkeys, 1);
    QCOMPARE(hidden, 1);
    // No coach supervisor exists here: the lines still reach the lifecycle log.
    test::waitFor(CoachLifecycleLog::instance().flush());
    const QString log = readText(dir.filePath(CoachLifecycleLog::kFileName));
    const QStringList expected { "[quit] [WindowClose] quit sequence start (relaunch: none)",
        "[quit] [WindowClose] stop coach timed out after 100 ms, continuing",
        "[quit] [WindowClose] quit sequence done, ending process" };
    // Each search starts where the previous line was found, so the three lines must appear in this
    // order and not merely somewhere in the log.
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = log.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + "\n--- in ---\n" + log));
    }
    QVERIFY(!log.contains("schedule relaunch"));
}

void TestRestartAfterUpdate::serviceEndsThroughTheQuitSequenceOnceTheInstallerStarted()
{
    test::TempDir dir;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUORVALIS_PROBE_DIR", dir.path());
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QUORVALIS_RESTART_PROBE), { "installer" });
    QVERIFY(probe.waitForFinished(20000));
    // A crash also counts as finished, and the exit code means something only after a normal exit,
    // so the status is checked first.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    // The package was installed before the service quit: the new version
    // comes up in the old one's place.
    EndByPid relaunched;
    const QString marker = dir.filePath("marker");
    QVERIFY2(waitUntil([&] { return readText(marker).contains("again "); }, 15000), qPrintable(readText(marker)));
    // The marker line has the form "again", id, path, parted by spaces. From "again 4711 /tmp/x",
    // section 1 gives 4711.
    relaunched.pid
        = readText(marker).split('\n').filter(QStringLiteral("again ")).first().section(' ', 1, 1).toLongLong();

    // The service's own way out: the quit sequence, whose lines reach the
    // file before the hard exit.
    const QString log = readText(dir.filePath(CoachLifecycleLog::kFileName));
    QVERIFY2(
        log.contains("[quit] [BinaryUpdateService] quit sequence start (relaunch: scheduled first)"), qPrintable(log));
    QVERIFY2(log.contains("[quit] [BinaryUpdateService] quit sequence done, ending process"), qPrintable(log));
}

void TestRestartAfterUpdate::relaunchesAPathWithATypographicQuote()
{
    test::TempDir dir;
    // Spaces and curly quotes stand in both the folder and the program name, so a step that splits
    // the path or takes the curly quote for a quotation mark would fail to start it.
    const QString folder = dir.filePath(QStringLiteral("O\u2019Brien\u2019s apps"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/quorvalis \u2019probe\u2019");
    QVERIFY(QFile::copy(QStringLiteral(QUORVALIS_RESTART_PROBE), program));
    // Starting the copy needs the execute bit, so the rights are set outright.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUORVALIS_PROBE_DIR", dir.path());
    probe.setProcessEnvironment(environment);
    probe.start(program, { "relaunch" });
    QVERIFY(probe.waitForStarted(10000));
    // Read while the probe still runs, since processId gives 0 once the process has ended.
    const qint64 first = probe.processId();
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitCode(), 0);

    // Declared after the folder and so destroyed before it: the relaunched process is ended first,
    // even when a check below fails.
    EndByPid relaunched;
    const QString marker = dir.filePath("marker");
    QVERIFY2(waitUntil([&] { return readText(marker).contains("again "); }, 15000), qPrintable(readText(marker)));
    const QString again = readText(marker).split('\n').filter(QStringLiteral("again ")).first();
    relaunched.pid = again.section(' ', 1, 1).toLongLong();
    // An id that isn't a number converts to 0 and fails here; the next check proves that a second
    // process wrote the line.
    QVERIFY(relaunched.pid > 0);
    QVERIFY(relaunched.pid != first);
    // Everything after the second space is the path, so spaces inside it survive. The expected
    // side is canonical, with symbolic links in the temporary folder's path resolved.
    QCOMPARE(again.section(' ', 2), QFileInfo(program).canonicalFilePath());

    const QString log = readText(dir.filePath(CoachLifecycleLog::kFileName));
    QVERIFY2(log.contains("[CodePushUpdateChecker] quit sequence start (relaunch: scheduled first)"), qPrintable(log));
    QVERIFY2(log.contains("[CodePushUpdateChecker] [Relaunch] helper started"), qPrintable(log));
}

QTEST_GUILESS_MAIN(TestRestartAfterUpdate)
#include "tst_restart_after_update.moc"
