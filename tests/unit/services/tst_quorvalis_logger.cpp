/*
 * Checks the logger's three outputs: the lines kept in memory, the session file begun by each
 * successful initialize(), and the tail copied from the process log. A manual clock fixes the time
 * stamps and file names, so whole lines and paths can be compared. The helpers start a logger task
 * and expect it to be finished on return, which lets the tests read as plain sequential code. All
 * tests share one temporary directory, so their order matters.
 */
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;

namespace {

// For tasks that complete without waiting: the value is read straight after the start and no event
// loop is run. A task that suspends trips the assertion.
template<typename T>
T result(QCoro::Task<T> task)
{
    auto outcome = quorvalis::test::startTask(std::move(task));
    Q_ASSERT(outcome->done);
    return std::move(*outcome->value);
}

void run(QCoro::Task<> task)
{
    auto outcome = quorvalis::test::startTask(std::move(task));
    Q_ASSERT(outcome->done);
}

// A file that cannot be opened gives an empty list. Text that ends in a newline gives a last,
// empty entry, which the line counts below include.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

class TestQuorvalisLogger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoryKeepsTheLast500Lines()
    {
        ManualClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 789)));
        QuorvalisLogger logger(clock, m_dir.path());
        for (int i = 1; i <= 501; ++i)
            run(logger.log(QStringLiteral("line %1").arg(i)));
        QCOMPARE(logger.lines().size(), 500);
        QVERIFY(logger.lines().first().endsWith(QStringLiteral(" line 2")));
        QVERIFY(logger.lines().last().endsWith(QStringLiteral(" line 501")));
        QVERIFY(!result(logger.getLogFilePath()));
        // Logging without initialize() must not create the folder. This holds only while no
        // earlier test has called initialize() on the shared directory; Qt Test runs the slots in
        // the order they are declared, so this one has to stay ahead of those that do.
        QVERIFY(!QDir(m_dir.path() + "/quorvalis_logs").exists());
    }

    void lineFormat()
    {
        ManualClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 789)));
        QuorvalisLogger logger(clock, m_dir.path());
        // A null level still leaves its brackets in the line, as "[]".
        run(logger.log(QStringLiteral("x"), QString()));
        run(logger.log(QStringLiteral("boom"), QStringLiteral("ERROR")));
        // The clock gives milliseconds and the log shows six decimals, so three zeros are
        // appended: 56.789 becomes 56.789000.
        const QString stamp = clock.now().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "000";
        QCOMPARE(logger.lines()[0], stamp + " [] x");
        QCOMPARE(logger.lines()[1], stamp + " [ERROR] boom");
    }

    void filesPerInitializeWithBannerAndRedaction()
    {
        ManualClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 789)));
        QuorvalisLogger logger(clock, m_dir.path());
        run(logger.log(QStringLiteral("before any file")));
        run(logger.initialize());
        const auto first = result(logger.getLogFilePath());
        QVERIFY(first);
        // The name carries the same stamp as a line, but with dashes between hours, minutes and
        // seconds, since Windows does not allow colons in file names.
        QVERIFY(first->endsWith(QStringLiteral("/quorvalis_logs/quorvalis_")
            + clock.now().toLocalTime().toString("yyyy-MM-ddTHH-mm-ss.zzz") + "000.log"));
        run(logger.log(QStringLiteral("first\nsecond"), QStringLiteral("BACKEND")));
        // File names come from the clock; without this step the second initialize() would arrive
        // at the first file's name.
        clock.advance(1s);
        run(logger.initialize());
        const auto second = result(logger.getLogFilePath());
        QVERIFY(second && *second != *first);
        run(logger.log(QStringLiteral("auth token=abc123def")));

        // Each file: the banner, the lines kept from before it, then what
        // was logged into it.
        const QStringList a = fileLines(*first);
        // Entries 0 to 3 are the banner, 4 the kept line, 5 and 6 the message and 7 the empty end.
        // An exact 8 also shows that nothing logged after the second initialize() went into the
        // first file.
        QCOMPARE(a.size(), 8); // banner, the kept line, two-line message, final newline
        QVERIFY(a[0].endsWith(QString(35, QChar(0x2550))));
        QVERIFY(a[1].endsWith(QStringLiteral(" Quorvalis Session Started")));
        QVERIFY(a[2].contains(QStringLiteral(" Time: 2024-06-01 ")));
        QVERIFY(a[4].endsWith(QStringLiteral(" before any file")));
        QVERIFY(a[5].endsWith(QStringLiteral("[BACKEND] first")));
        QCOMPARE(a[6], QStringLiteral("second"));
        const QStringList b = fileLines(*second);
        // The second file begins with the kept lines again, including those already written to the
        // first one.
        QVERIFY(b[4].endsWith(QStringLiteral(" before any file")));
        QVERIFY(b.join("\n").contains(QStringLiteral("[BACKEND] first")));
        QCOMPARE(b.last(), QString()); // the final newline
        QVERIFY(b[b.size() - 2].endsWith(QStringLiteral("auth token=[REDACTED]")));
        QVERIFY(!b.join("\n").contains(QStringLiteral("abc123def")));
        // The copy in memory is redacted as well, not just the file.
        QVERIFY(logger.lines().last().endsWith(QStringLiteral("auth token=[REDACTED]")));
    }

    void unwritableDocumentsKeepsThePreviousFile()
    {
        ManualClock clock(QDateTime(QDate(2024, 7, 2), QTime(8, 0, 0)));
        QuorvalisLogger logger(clock, m_dir.path());
        run(logger.initialize());
        const std::optional<QString> first = result(logger.getLogFilePath());
        QVERIFY(first);

        // The next file cannot be made: its name is taken by a folder (a
        // permission bit would not stop a test run as root).
        clock.advance(1s);
        const QString logs = m_dir.path() + QStringLiteral("/quorvalis_logs");
        // This has to be exactly the name the logger will build at 08:00:01, or the open would
        // succeed and the test would check nothing.
        QVERIFY(QDir(logs).mkdir(QStringLiteral("quorvalis_2024-07-02T08-00-01.000000.log")));
        // Qt Test also fails the test if this warning does not appear, so the line doubles as a
        // check that the failure is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Logger\\] Failed to initialize: "));
        run(logger.initialize());

        // The failed open must leave the old path in force, and the next line logged must land in
        // that file once.
        QCOMPARE(result(logger.getLogFilePath()), first);
        run(logger.log(QStringLiteral("after the failed open")));
        QVERIFY(fileLines(*first).filter(QStringLiteral("after the failed open")).size() == 1);
    }

    void processTailKeepsRedactedLines()
    {
        quorvalis::logging::install();
        quorvalis::logging::setStderrEnabled(false);
        // The filter goes in before the first message, so that the tail receives lines with the
        // password already replaced.
        SecretRedactor::installAsLogFilter();
        ManualClock clock;
        QuorvalisLogger logger(clock, m_dir.path());
        logger.attachToProcessLog();
        // Calls 0 to 500 make 501 messages, one over the limit, so call 0 drops out and call 1 is
        // the oldest left.
        for (int i = 0; i < 501; ++i)
            qInfo("[Backend] call %d with password=p%d", i, i);
        logger.detachFromProcessLog();
        // Must not reach the tail; otherwise the last entry would no longer be call 500.
        qInfo("[Backend] after detach");
        // The filter and the stderr switch apply to the whole process, so they are put back before
        // the assertions, which may leave the function early.
        quorvalis::logging::setLineFilter({});
        quorvalis::logging::setStderrEnabled(true);
        QCOMPARE(logger.processTail().size(), 500);
        QCOMPARE(logger.processTail().first(), QStringLiteral("[Backend] call 1 with password=[REDACTED]"));
        QCOMPARE(logger.processTail().last(), QStringLiteral("[Backend] call 500 with password=[REDACTED]"));
    }

private:
    // Lives as long as the test object, so folders and files made by one test are still there for
    // the next. Tests that write files use different clock times to keep their names apart.
    quorvalis::test::TempDir m_dir;
};

QTEST_GUILESS_MAIN(TestQuorvalisLogger)
#include "tst_quorvalis_logger.moc"
