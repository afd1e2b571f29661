// The sign-in link hand-over between two copies of the application, over a
// real local socket.
#include "runner/instance_handover.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace quorvalis;

// Each row costs about one full line limit in real time, because the server's own timer has to run
// out before the assertions can go on.
class TestInstanceHandover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionWithoutAFullLineIsClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("partial line") << QByteArray("quorvalis://auth/callback?state=par");
        QTest::newRow("nothing") << QByteArray();
    }

    void connectionWithoutAFullLineIsClosed()
    {
        QFETCH(QByteArray, sent);
        test::TempDir dir;
        const QString name = InstanceHandover::serverNameFor(dir.path());
        InstanceHandover running(name);
        QVERIFY(running.listen());
        QSignalSpy received(&running, &InstanceHandover::linkReceived);

        QLocalSocket idle;
        // The spy must exist before the connection does, or a disconnect in between would go
        // uncounted.
        QSignalSpy closed(&idle, &QLocalSocket::disconnected);
        idle.connectToServer(name);
        QVERIFY(idle.waitForConnected(3000));
        // With the empty row there is nothing to flush, and waitForBytesWritten would return
        // false, so the write is skipped.
        if (!sent.isEmpty()) {
            idle.write(sent);
            QVERIFY(idle.waitForBytesWritten(3000));
        }
        QElapsedTimer timer;
        timer.start();
        // Closed by the server after its line limit, not before.
        QTRY_VERIFY_WITH_TIMEOUT(closed.size() == 1 || idle.state() == QLocalSocket::UnconnectedState, 8000);
        // The timer starts after connecting and writing, so the server may already have been
        // counting for a while; the 200 ms allow for that.
        QVERIFY2(timer.elapsed() >= InstanceHandover::kLineLimit.count() - 200,
            qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(received.size(), 0);

        // The server goes on serving whole lines.
        const QString link = QStringLiteral("quorvalis://auth/callback?state=after");
        // handOver gives back a plain bool, so it runs on a pool thread while the QTRY loop keeps
        // this thread's events, and with them the listening server, going.
        QFuture<bool> second = QtConcurrent::run([name, link] { return InstanceHandover::handOver(name, link); });
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), 8000);
        QVERIFY(second.result());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), link);
    }

    void nothingIsHandedOverWithoutAListener()
    {
        test::TempDir dir;
        // The directory is new and no object listens on the name derived from it, so the call has
        // to report false.
        QVERIFY(!InstanceHandover::handOver(
            InstanceHandover::serverNameFor(dir.path()), QStringLiteral("quorvalis://auth/callback?state=none")));
    }
};

QTEST_GUILESS_MAIN(TestInstanceHandover)
#include "tst_instance_handover.moc"
