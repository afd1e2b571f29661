// Which processes a coach stop or leftover clearing may end, and how the
// kill-on-close job reports itself.

#include "core/services/coach/supervision/coach_process_group.h"
#include "core/services/coach/supervision/coach_process_reaper.h"
#include "core/services/coach/supervision/coach_process_spawn.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>

using namespace quorvalis;
using namespace std::chrono_literals;

// Checks the rules that decide which process may be ended, using fakes for the process list, the
// kill, the port holder and mostly the time, so no real process is signalled. Lambdas passed to
// each constructor record the calls, and the slots compare those records with the return values.
// The group record slot is the exception: it works on real files in a temporary directory, since
// links, FIFOs and permissions need a file system. Each slot builds its own objects, so the order
// of the slots doesn't matter.
class TstCoachProcessRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The result alone picks the line: success names the process and PID, notWindows gives no line
    // at all, and other failures say NOT tied. Only a process that may still be running gets the
    // warning about outliving the app, so exitedBeforeAssignment must leave it out.
    void jobOutcomeLines()
    {
        using native::JobFailure;
        using native::JobResult;
        QCOMPARE(describeCoachJobResult(QStringLiteral("Coach"), 42, JobResult::success()),
            QStringLiteral("Coach PID 42 tied to the app (kill-on-close job)"));
        QCOMPARE(describeCoachJobResult(QStringLiteral("Calibration probe"), 7, JobResult::success()),
            QStringLiteral("Calibration probe PID 7 tied to the app (kill-on-close job)"));
        QCOMPARE(describeCoachJobResult(QStringLiteral("Coach"), 42, JobResult::fail(JobFailure::notWindows)),
            std::optional<QString>());
        const QString exited
            = describeCoachJobResult(QStringLiteral("Coach"), 42, JobResult::fail(JobFailure::exitedBeforeAssignment))
                  .value();
        QVERIFY(exited.startsWith(QLatin1String("Coach PID 42 NOT tied to the app (")));
        QVERIFY(!exited.contains(QLatin1String("outlive")));
        QVERIFY(describeCoachJobResult(QStringLiteral("Coach"), 42, JobResult::fail(JobFailure::assignFailed, 5))
                    ->endsWith(QLatin1String("); it would outlive an app crash")));
    }

    // A failed creation is remembered, so later assign() calls return the same failure without
    // calling the creator again. The log is limited separately, by the injected time.
    void jobCreationIsTriedOnceAndFailuresAreRateLimited()
    {
        int creations = 0;
        QDateTime now(QDate(2026, 1, 1), QTime(10, 0));
        CoachJobObject job(
            [&] {
                ++creations;
                return native::KillOnCloseJob::Created { std::nullopt,
                    native::JobResult::fail(native::JobFailure::createFailed, 8) };
            },
            [&] { return now; });
        QStringList lines;
        job.setDebugLogger([&](const QString &line) { lines << line; });
        for (int pid = 1; pid <= 3; ++pid) {
            const native::JobResult result = job.assign(pid);
            QVERIFY(!result.ok);
            QVERIFY(result.failure == native::JobFailure::createFailed);
            // Time moves after each attempt, so the three fall at 0, 10 and 20 s and only the
            // first is logged.
            now = now.addSecs(10);
        }
        QCOMPARE(creations, 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith(QLatin1String("[CoachJob] pid 1 not tied to the app: ")));
        // The next attempt comes 90 s after the logged one. That is late enough for a new line,
        // which also accounts for pids 2 and 3, hence "+2".
        now = now.addSecs(60);
        job.assign(4);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].endsWith(QLatin1String(" (+2 earlier failure(s) not shown)")), qPrintable(lines[1]));

        // An exception from the creator must not escape assign(). It comes back as a failure, with
        // "create: " put before the exception's own text.
        CoachJobObject throwing([]() -> native::KillOnCloseJob::Created { throw std::runtime_error("boom"); });
        const native::JobResult result = throwing.assign(9);
        QVERIFY(result.failure == native::JobFailure::exception);
        QCOMPARE(result.message.value_or(""), std::string("create: boom"));
    }

    void netstatParsing_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("expected");
        // The five fields are protocol, local address, foreign address, state and PID. The uneven
        // spaces and the trailing CRLF are part of the case.
        const QString listening = QStringLiteral("  TCP    127.0.0.1:39144    0.0.0.0:0    LISTENING    4321\r\n");
        QTest::addRow("listener") << listening << 39144 << qint64(4321);
        // 9144 is the tail of 39144, so a plain suffix comparison on the address would wrongly
        // report 4321.
        QTest::addRow("suffix only matches whole port") << listening << 9144 << qint64(-1);
        // This line has five fields and says LISTENING, so the protocol is the only ground for
        // refusing it.
        QTest::addRow("udp") << QStringLiteral("UDP 127.0.0.1:39144 *:* LISTENING 4321") << 39144 << qint64(-1);
        QTest::addRow("established") << QStringLiteral("TCP 127.0.0.1:39144 127.0.0.1:5000 ESTABLISHED 4321") << 39144
                                     << qint64(-1);
        QTest::addRow("too few fields") << QStringLiteral("TCP 127.0.0.1:39144 LISTENING 4321") << 39144 << qint64(-1);
        QTest::addRow("pid zero") << QStringLiteral("TCP 127.0.0.1:39144 0.0.0.0:0 LISTENING 0") << 39144 << qint64(-1);
        QTest::addRow("pid not a number")
            << QStringLiteral("TCP 127.0.0.1:39144 0.0.0.0:0 LISTENING 12ab") << 39144 << qint64(-1);
        // The number doesn't fit 32 bits. It has to be refused, because a wrapped value could name
        // an unrelated process.
        QTest::addRow("huge pid") << QStringLiteral("TCP 127.0.0.1:39144 0.0.0.0:0 LISTENING 99999999999999999999")
                                  << 39144 << qint64(-1);
        // Lower-case words and a bracketed IPv6 address match as well. Both lines fit the port,
        // and the upper one decides, giving 11 and not 22.
        QTest::addRow("first match wins")
            << QStringLiteral("tcp [::1]:39144 [::]:0 listening 11\nTCP 0.0.0.0:39144 0.0.0.0:0 LISTENING 22") << 39144
            << qint64(11);
        QTest::addRow("empty") << QString() << 39144 << qint64(-1);
    }

    void netstatParsing()
    {
        QFETCH(QString, output);
        QFETCH(int, port);
        QFETCH(qint64, expected);
        const std::optional<std::uint32_t> pid = CoachPortReaper::holderPidFromNetstat(output, port);
        // Widening to 64 bits keeps -1 free to mean "no PID", as no unsigned 32-bit PID can equal
        // it.
        QCOMPARE(pid ? qint64(*pid) : qint64(-1), expected);
    }

    // The port holder is always 4321 here, and a kill frees the port. A kill needs an expected PID
    // that equals the holder: none, 0 and 1234 are all refused.
    void portKillsOnlyThePreviousCoach()
    {
        test::ManualClock clock;
        QList<std::uint32_t> killed;
        bool held = true;
        CoachPortReaper reaper(
            clock,
            [&](std::uint32_t pid, KillSignal signal) {
                killed << pid;
                held = false;
                return signal == KillSignal::kill;
            },
            [](int) { return std::optional<std::uint32_t>(4321); }, [&](int) { return held; });
        QVERIFY(!reaper.killByPort(39144, std::nullopt));
        QVERIFY(!reaper.killByPort(39144, 0u));
        QVERIFY(!reaper.killByPort(39144, 1234u));
        QVERIFY(killed.isEmpty());

        // A foreign listener: nothing is killed and the port stays held.
        auto foreign = test::startTask(reaper.reapIfHeld(39144, 1234u));
        // Nobody frees the port, so the task has to wait out its time. By 5.25 s on the manual
        // clock it has given up with false.
        clock.advance(5s);
        clock.advance(250ms);
        QVERIFY(foreign->done);
        QCOMPARE(foreign->value, std::optional<bool>(false));
        QVERIFY(killed.isEmpty());

        // The heartbeat's own process: killed and released.
        auto own = test::startTask(reaper.reapIfHeld(39144, 4321u));
        // Done without any clock advance: the kill lambda clears held at once, so there is nothing
        // left to wait for.
        QVERIFY(own->done);
        QCOMPARE(own->value, std::optional<bool>(true));
        QCOMPARE(killed, QList<std::uint32_t> { 4321 });

        qputenv("QUORVALIS_TEST_HARNESS", "1");
        // Held again, and the PID is the one accepted a moment ago, so the refusal that follows
        // comes from the environment variable.
        held = true;
        QVERIFY(!reaper.killByPort(39144, 4321u));
        // The environment belongs to the whole test process, so the variable is removed before
        // other slots run.
        qunsetenv("QUORVALIS_TEST_HARNESS");
    }

    void sweepKillsOnlyCoaches()
    {
        QList<std::uint32_t> killed;
        bool fellBack = false;
        CoachProcessSweep sweep(
            [] {
                // Only 10 and 11 match: the whole file name counts, in either letter case. 12
                // lacks the extension and 14 carries one more.
                return std::optional<std::map<std::uint32_t, std::string>>(
                    { { 10, "Quorvalis Coach.exe" }, { 11, "QUORVALIS COACH.EXE" }, { 12, "Quorvalis Coach" },
                        { 13, "dota2.exe" }, { 14, "Quorvalis Coach.exe.bak" } });
            },
            [&](std::uint32_t pid, KillSignal signal) {
                killed << pid;
                // The kill of 11 is tried but reports failure, so killAll() returns 1 although two
                // PIDs were passed to the lambda.
                return signal == KillSignal::kill && pid != 11;
            },
            [&] { fellBack = true; });
        QStringList debug;
        QCOMPARE(sweep.killAll([&](const QString &line) { debug << line; }), 1);
        QCOMPARE(killed, (QList<std::uint32_t> { 10, 11 }));
        QCOMPARE(debug.size(), 1);
        QVERIFY(!fellBack);

        // No process list is different from an empty one: nothing can be matched, so the sweep
        // calls its fallback and counts 0 kills.
        CoachProcessSweep unreadable(
            [] { return std::nullopt; }, [&](std::uint32_t, KillSignal) { return true; }, [&] { fellBack = true; });
        QCOMPARE(unreadable.killAll(), 0);
        QVERIFY(fellBack);
    }

    // The group record: written for this user only and through nothing
    // planted at its name; read only from a plain file of at most its cap,
    // whatever another program put there.
    void processGroupRecordFile()
    {
        test::TempDir dir;
        native::ProcessGroupIdentity group;
        group.groupId = 4242;
        group.startTime = 987654;
        group.bootId = "0f5e0c8a-boot";
        group.sessionId = 4000;
        group.executable = "/opt/Quorvalis Coach/Quorvalis Coach.exe";
        const QString path = dir.filePath(QStringLiteral("coach_process_group.json"));
        const CoachProcessGroupRecord record(path);
        const QByteArray victim = "not the app's to overwrite";
        const QString victimPath = dir.write(QStringLiteral("victim.txt"), victim);
        // The record's name is now a link to the victim. write() has to replace the link itself;
        // writing through it would destroy the victim's content.
        QVERIFY(QFile::link(victimPath, path));
        QVERIFY(record.write(group));
        QCOMPARE(dir.read(QStringLiteral("victim.txt")), victim);
        QVERIFY(!QFileInfo(path).isSymLink());
        // Masks out owner read and write, which Qt reports under both User and Owner. Any bit left
        // over, such as group read, fails the test.
        QCOMPARE(QFileInfo(path).permissions()
                & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFile::Permissions());
        const std::optional<native::ProcessGroupIdentity> read = record.read();
        QVERIFY(read);
        QCOMPARE(read->groupId, group.groupId);
        QCOMPARE(read->startTime, group.startTime);
        QCOMPARE(read->bootId, group.bootId);
        QCOMPARE(read->sessionId, group.sessionId);
        QCOMPARE(read->executable, group.executable);
        // Just the victim and the record: a temporary file left behind by write() would make it
        // three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        const QByteArray valid = CoachProcessGroupRecord::encode(group);
        QFile::remove(path);
        // The target holds a valid record, so only the link can be the ground for refusing it.
        QVERIFY(QFile::link(dir.write(QStringLiteral("elsewhere.json"), valid), path));
        QVERIFY2(!record.read(), "read a record from a link");
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Would block for good if opened for reading like a file.
        QVERIFY2(!record.read(), "read a record from a FIFO");
        QFile::remove(path);
        QVERIFY(QDir().mkdir(path));
        QVERIFY2(!record.read(), "read a record from a directory");
        QDir().rmdir(path);
        QVERIFY2(!CoachProcessGroupRecord(QStringLiteral("/dev/zero")).read(), "read a record from a device");
        // Spaces after a JSON value are legal, so the first case fails on size alone. The others
        // are cut short, not an object, or have one bad field: group 1, a group given as text, a
        // fractional start time, an empty boot id.
        for (const QByteArray &bytes : { valid + QByteArray(CoachProcessGroupRecord::kMaxBytes, ' '),
                 valid.left(valid.size() / 2), QByteArray("[4242]"),
                 QByteArray(R"({"pgid":1,"start_time":5,"boot_id":"b","session_id":3,"executable":"/x"})"),
                 QByteArray(R"({"pgid":"4242","start_time":5,"boot_id":"b","session_id":3,"executable":"/x"})"),
                 QByteArray(R"({"pgid":4242,"start_time":5.5,"boot_id":"b","session_id":3,"executable":"/x"})"),
                 QByteArray(R"({"pgid":4242,"start_time":5,"boot_id":"","session_id":3,"executable":"/x"})") }) {
            dir.write(QStringLiteral("coach_process_group.json"), bytes);
            QVERIFY2(!record.read(), bytes.left(80).constData());
        }
        // After remove() the file is gone, and reading a missing record gives an empty result like
        // the bad ones above.
        record.remove();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!record.read());
    }

    void osErrorCodes()
    {
        QVERIFY(isDiskFullOsCode(ENOSPC));
        QVERIFY(isDiskFullOsCode(EDQUOT));
        QVERIFY(!isDiskFullOsCode(EACCES));
        QVERIFY(isLockRefusedOsCode(EWOULDBLOCK));
        QVERIFY(!isLockRefusedOsCode(ENOENT));
        // To POSIX kill(), 0 and negative numbers mean process groups, so a bare signal-0 check
        // could find them alive. They have to be ruled out first.
        QVERIFY(!pidAlive(0));
        QVERIFY(!pidAlive(-5));
        QVERIFY(pidAlive(QCoreApplication::applicationPid()));
    }
};

// Runs the slots under a QCoreApplication without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstCoachProcessRules)
#include "tst_coach_process_rules.moc"
