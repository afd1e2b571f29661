// The coach lifecycle log in app_errors.log: line form, order of a burst,
// the rotation at 1 MiB, and a failing write that loses only its line.

#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/services/coach/supervision/supervisor_log.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QFile>
#include <QTest>

using namespace quorvalis;

namespace {

// Runs a CoachLifecycleLog against a temporary directory and a manual clock, then compares the
// bytes in app_errors.log and in its rotated copy, app_errors.log.1. The log takes a callback that
// yields the directory or none, the clock that stamps its lines, and a console callback. record()
// only queues a line for the file, so the tests wait on flush() before they expect it on disk.
// Whole lines are compared where the clock's fixed time allows it, otherwise just their start or
// end.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TstCoachLifecycleLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void burstIsWrittenInOrderWithItsTags()
    {
        test::TempDir dir;
        test::ManualClock clock;
        QStringList console;
        CoachLifecycleLog log(
            [&] { return std::optional<QString>(dir.path()); }, clock, [&](const QString &line) { console << line; });
        // Start-up's entries share the file and are kept.
        dir.write(QStringLiteral("app_errors.log"), "[earlier] ERROR: boom\n\n");
        // Recorded without a tag, so these ten come out as [coach] below; the second argument of
        // the record after the loop replaces that tag with [quit].
        for (int i = 0; i < 10; ++i)
            log.record(QStringLiteral("[Backend] line %1").arg(i));
        log.record(QStringLiteral("stop coach: done"), QStringLiteral("quit"));
        // Callers never wait: nothing is on disk until the queue runs.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("app_errors.log"))), QByteArray("[earlier] ERROR: boom\n\n"));
        // The console callback has already run for all 10 + 1 records, although the file still
        // holds just the earlier entry.
        QCOMPARE(console.size(), 11);
        test::waitFor(log.flush());

        // The clock is never advanced here, so one stamp fits all eleven lines.
        const QString time = SupervisorLog::localIsoTime(clock.now());
        QByteArray expected = "[earlier] ERROR: boom\n\n";
        for (int i = 0; i < 10; ++i)
            expected += QStringLiteral("[%1] [coach] [Backend] line %2\n").arg(time).arg(i).toUtf8();
        expected += QStringLiteral("[%1] [quit] stop coach: done\n").arg(time).toUtf8();
        QCOMPARE(readAll(dir.filePath(QStringLiteral("app_errors.log"))), expected);
        // With nothing queued, flush is already done.
        test::waitFor(log.flush());
    }

    void rotatesOnlyAboveOneMebibyte()
    {
        test::TempDir dir;
        test::ManualClock clock;
        CoachLifecycleLog log([&] { return std::optional<QString>(dir.path()); }, clock, [](const QString &) {});
        const QString path = dir.filePath(QStringLiteral("app_errors.log"));
        dir.write(QStringLiteral("app_errors.log.1"), "oldest");
        // The size is judged before a line is added: at exactly kRotateAbove bytes "first" is
        // still appended, and that append takes the file over the limit.
        dir.write(QStringLiteral("app_errors.log"), QByteArray(CoachLifecycleLog::kRotateAbove, 'x'));
        // Exactly the limit: appended to.
        log.record(QStringLiteral("first"));
        test::waitFor(log.flush());
        QVERIFY(readAll(path).endsWith("] [coach] first\n"));
        QVERIFY(readAll(path).startsWith("xxxx"));
        QCOMPARE(readAll(path + QStringLiteral(".1")), QByteArray("oldest"));
        // Past it now: the next line starts a new file, the old one moves.
        log.record(QStringLiteral("second"));
        test::waitFor(log.flush());
        QVERIFY(readAll(path).startsWith("["));
        QVERIFY(readAll(path).endsWith("] [coach] second\n"));
        QCOMPARE(readAll(path).count('\n'), 1);
        // The moved file has replaced "oldest": the previous .1 is overwritten, not shifted to a
        // further number.
        QVERIFY(readAll(path + QStringLiteral(".1")).endsWith("] [coach] first\n"));
    }

    void failedWriteLosesOnlyItsLine()
    {
        test::TempDir dir;
        test::ManualClock clock;
        QStringList console;
        // While this is false the directory callback yields nullopt, which is what makes the write
        // fail.
        bool known = false;
        CoachLifecycleLog log([&] { return known ? std::optional<QString>(dir.path()) : std::nullopt; }, clock,
            [&](const QString &line) { console << line; });
        log.record(QStringLiteral("lost"));
        test::waitFor(log.flush());
        // flush() completes even though the write failed; the failure shows up on the console
        // instead.
        QVERIFY(console.last().startsWith(QStringLiteral("[CoachLifecycleLog] write failed: ")));
        known = true;
        log.record(QStringLiteral("kept"));
        test::waitFor(log.flush());
        const QByteArray text = readAll(dir.filePath(QStringLiteral("app_errors.log")));
        QVERIFY(text.endsWith("] [coach] kept\n"));
        // The failed line is dropped, not queued again: once the directory is known, just the
        // later record reaches the file.
        QVERIFY(!text.contains("lost"));
    }
};

QTEST_GUILESS_MAIN(TstCoachLifecycleLog)
#include "tst_coach_lifecycle_log.moc"
