// The Linux scan through the console-less run, with a stand-in journalctl
// first on PATH: what it is asked, what its answer becomes, and that an
// answer too large or too slow gives the empty scan and leaves no process.

#include "core/services/coach/diagnostics/boot_forensics_scan.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

class TstBootForensicsJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noJournalGivesEmptyScan();
    void journalTailBecomesOneEvent();
    void oversizedAnswerGivesEmptyScan();
    void slowJournalIsKilledInTime();

private:
    void installJournal(const QByteArray &body);
    ForensicsScan scan(std::chrono::milliseconds limit = std::chrono::seconds(20));

    TempDir m_bin;
    // PATH as it was before the tests ran; cleanupTestCase() puts it back.
    QByteArray m_path;
};

void TstBootForensicsJournal::initTestCase()
{
    m_path = qgetenv("PATH");
    // Only the stand-in is found: never the machine's own journal.
    qputenv("PATH", m_bin.path().toLocal8Bit() + ":/usr/bin:/bin");
}

void TstBootForensicsJournal::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

void TstBootForensicsJournal::installJournal(const QByteArray &body)
{
    // The scan starts this file as a program, so it needs both the shebang line and the owner's
    // execute bit set below.
    const QString path = m_bin.write(QStringLiteral("journalctl"), "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ForensicsScan TstBootForensicsJournal::scan(std::chrono::milliseconds limit)
{
    auto outcome = runUntilDone(runJournalScan(), limit);
    // QVERIFY leaves its function with a bare return, which a function with a result can't have,
    // so it sits in a lambda. A failed check is recorded but does not stop scan(), hence the empty
    // fallback on the next line.
    [&] { QVERIFY(outcome->done && outcome->value); }();
    return outcome->value ? *outcome->value : ForensicsScan {};
}

void TstBootForensicsJournal::noJournalGivesEmptyScan()
{
    const QByteArray path = qgetenv("PATH");
    // With /usr/bin and /bin dropped as well, a journalctl of the machine can't be found there;
    // the remove covers a script left by another test.
    qputenv("PATH", m_bin.path().toLocal8Bit());
    QFile::remove(m_bin.filePath(QStringLiteral("journalctl")));
    const ForensicsScan empty = scan();
    qputenv("PATH", path);
    QVERIFY(empty.events.isEmpty());
    QVERIFY(empty.gpu.isEmpty());
}

void TstBootForensicsJournal::journalTailBecomesOneEvent()
{
    const QString arguments = m_bin.filePath(QStringLiteral("arguments"));
    // printf repeats its format for each argument, so the file gets one argument per line and can
    // be split on newlines below.
    installJournal("printf '%s\\n' \"$@\" > '" + arguments.toLocal8Bit()
        + "'\n"
          "echo '1766699990.100000 host systemd[1]: Stopping session...'\n"
          "echo '1766700002.500000 host kernel: reboot: Power down'\n");
    const ForensicsScan shut = scan();
    QCOMPARE(shut.events.size(), 1);
    QCOMPARE(shut.events[0].id, 6006);
    // The event takes the time of the last line: 1766700002.500000 s is 1766700002500 ms.
    QCOMPARE(shut.events[0].timeCreated->toMSecsSinceEpoch(), 1766700002500LL);
    QFile asked(arguments);
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(asked.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList { "--boot=-1", "--lines=40", "--output=short-unix", "--no-pager", "--quiet" }));
}

void TstBootForensicsJournal::oversizedAnswerGivesEmptyScan()
{
    // Far beyond what 40 lines need: refused whole.
    installJournal(
        "i=0\nwhile [ $i -lt 5000 ]; do\n"
        "  echo '1766700002.500000 host kernel: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'\n"
        "  i=$((i+1))\ndone\n");
    QVERIFY(scan().events.isEmpty());
}

void TstBootForensicsJournal::slowJournalIsKilledInTime()
{
    const QString pidFile = m_bin.filePath(QStringLiteral("pid"));
    // exec replaces the shell with sleep under the same process id, so the number written first is
    // that of the process which has to be gone at the end.
    installJournal("echo $$ > '" + pidFile.toLocal8Bit()
        + "'\n"
          "echo '1766700002.500000 host kernel: partial'\n"
          "exec sleep 60\n");
    QElapsedTimer timer;
    timer.start();
    // The helper's 25 s limit lies above the 20 s bound checked next, and sleep's 60 s above both,
    // so a scan has to cut the script short to pass.
    const ForensicsScan slow = scan(std::chrono::seconds(25));
    QVERIFY(timer.elapsed() < 20'000);
    QVERIFY(slow.events.isEmpty());
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 pid = file.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);
    // Polled for up to 5 s, since the process may disappear a little after the scan has answered.
    QTRY_VERIFY_WITH_TIMEOUT(!processRunning(pid), 5000);
}

QTEST_GUILESS_MAIN(TstBootForensicsJournal)
#include "tst_boot_forensics_journal.moc"
