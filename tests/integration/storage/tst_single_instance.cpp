#include "core/services/storage/storage_lock_exception.h"
#include "core/services/storage/storage_service.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "unit/storage/run_task.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>

using namespace quorvalis;
using quorvalis::test::ManualClock;
using quorvalis::test::TempDir;

namespace {

constexpr int kProcessLimitMs = 20000;

QString refusalText()
{
    return QStringLiteral("StorageLockException(box=quorvalis.lock, attempts=1, errno=%1)").arg(EWOULDBLOCK);
}

// Starts the lock holder and waits until it has opened the store.
bool startHolder(QProcess &holder, const QString &folder)
{
    holder.start(QStringLiteral(STORAGE_LOCK_HOLDER), { folder });
    if (!holder.waitForStarted(kProcessLimitMs))
        return false;
    while (!holder.canReadLine()) {
        if (!holder.waitForReadyRead(kProcessLimitMs))
            return false;
    }
    return holder.readLine().trimmed() == "ready";
}

// Ends a process this test started, by its own handle.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kProcessLimitMs);
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondProcessIsRefusedAtOnce();
    void lockEndsWithItsProcess();
};

void SingleInstanceTest::secondProcessIsRefusedAtOnce()
{
    TempDir dir;
    QProcess holder;
    QVERIFY(startHolder(holder, dir.path()));

    // A lock that waited would keep the second process running until the
    // holder ends, and the holder ends only when this test ends it.
    QProcess second;
    second.start(QStringLiteral(STORAGE_LOCK_HOLDER), { dir.path() });
    QVERIFY(second.waitForFinished(kProcessLimitMs));
    QCOMPARE(second.exitCode(), 3);
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput().trimmed()), QStringLiteral("refused ") + refusalText());

    ManualClock clock;
    StorageService inProcess(dir.path(), clock, nullptr);
    QVERIFY_THROWS_EXCEPTION(StorageLockException, test::runTask(inProcess.initialize()));
    QVERIFY(!inProcess.isInitialized());
    QVERIFY(inProcess.autoHideDuringMatches());

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kProcessLimitMs));
    QCOMPARE(holder.exitCode(), 0);
}

void SingleInstanceTest::lockEndsWithItsProcess()
{
    TempDir dir;
    QProcess holder;
    QVERIFY(startHolder(holder, dir.path()));
    end(holder);

    // Killed without any clean-up: the OS released the lock with the process.
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    test::runTask(storage.initialize());
    QVERIFY(storage.isInitialized());
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
