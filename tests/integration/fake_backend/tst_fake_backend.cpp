/*
 * Exercises the fake backend in three ways: through the application's own static-data client, by a
 * direct listen call, and as a separate program reached over HTTP. The first case runs server and
 * client in one process, joined only by the configured URL, and checks the server's request log
 * afterwards. The program case learns the address from the child's standard output before sending
 * a request.
 */
#include "core/config/app_config.h"
#include "core/network/static_data/static_shared_data.h"
#include "support/fake_backend/fake_backend.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/task_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::FakeBackend;
using quorvalis::test::ManualClock;
using quorvalis::test::MemoryKeyValueCache;
using quorvalis::test::runUntilDone;

namespace {

// The base URL is read from AppConfig during this call, so the environment values must be set
// first. The disk cache is given a raw pointer to `store`, which must therefore outlive the
// returned object.
std::unique_ptr<StaticSharedData> sharedData(ManualClock &clock, MemoryKeyValueCache &store)
{
    return std::make_unique<StaticSharedData>(
        std::make_unique<StaticDataClient>(AppConfig::staticDataBaseUrl() + StaticSharedData::kIndexPath,
            std::make_shared<StorageServiceStaticDataDiskCache>(&store), clock));
}

} // namespace

class TestFakeBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void staticSharedDataByConfigurationAlone()
    {
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        // listen() returns the port, with 0 for failure, so any non-zero port passes.
        QVERIFY(backend->listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        AppConfig::setEnvironmentValues({ { "STATIC_DATA_URL", backend->baseUrl().toString() } });
        ManualClock clock;
        MemoryKeyValueCache store;
        auto data = sharedData(clock, store);

        const auto meta = runUntilDone(data->meta(60, QString()));
        QVERIFY(!meta->error);
        QCOMPARE(meta->value->game, QStringLiteral("dota2"));
        QCOMPARE(meta->value->heroesFor(QStringLiteral("carry")), QStringList({ "1", "74" }));
        const auto bench = runUntilDone(data->benchmark(17 * 60, 1, QStringLiteral("Immortal"), QStringLiteral("mid")));
        QVERIFY(!bench->error);
        QCOMPARE((*bench->value)->value(QStringLiteral("gold_per_min")), 520.5);
        const auto similar = runUntilDone(data->similar(QStringLiteral("carry")));
        QVERIFY(!similar->error);
        QCOMPARE(similar->value->anchors.size(), 2);

        // A new process (fresh memory) after the copies went stale:
        // revalidated with their ETags and served from disk.
        clock.advance(301s);
        auto restarted = sharedData(clock, store);
        const auto again = runUntilDone(restarted->meta(60, QString()));
        QVERIFY(!again->error);
        QCOMPARE(again->value->game, QStringLiteral("dota2"));
        // One request comes from each instance. A count of 1 would mean the restarted one used its
        // stale disk copy without asking the backend.
        QCOMPARE(backend->requestLog().count(QStringLiteral("GET /shared-data/v1/meta/all.rank_high.json")), 2);
        AppConfig::clearEnvironment();
    }

    void refusesNonLoopback()
    {
        FakeBackend backend(FakeBackend::defaultFixturesDir());
        QCOMPARE(backend.listen(QHostAddress::AnyIPv4), quint16(0));
    }

    void runsAsAProgram()
    {
        QProcess process;
        // Port 0 lets the system pick a free port, so the real one has to be read from the output.
        process.start(QStringLiteral(QUORVALIS_FAKE_BACKEND_PROGRAM), { "--address", "127.0.0.1", "--port", "0" });
        QVERIFY(process.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 5000);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("fake_backend listening on http://127.0.0.1:")), qPrintable(line));
        const QUrl base(line.section(u' ', -1));

        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(base.resolved(QUrl("/shared-data/v1/index.json"))));
        // Attaching the spy after get() misses nothing, because the reply finishes through the
        // event loop, which next runs inside wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().contains("\"contract_version\": 1"));
        delete reply;

        process.kill();
        QVERIFY(process.waitForFinished(5000));
    }
};

// Sockets and signals need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestFakeBackend)
#include "tst_fake_backend.moc"
