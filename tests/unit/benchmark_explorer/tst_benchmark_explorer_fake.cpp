// The explorer against the fake backend program, as the running app meets
// the public storage: the sample player's files, the unpublished hero, a
// scripted failure asked again, a late answer for a role the player left,
// an unknown rank, and never a token or an API key on the wire.
#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_controller.h"
#include "support/fake_backend/control_post.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

namespace {

// The sample player's heroes per role, most played first.
BenchmarkExplorerRequest sampleRequest(const QString &rank, RiRole role)
{
    // Carry is the one role here with two heroes, so it is where a test can switch hero inside a
    // role. The order counts, since the tests expect a newly chosen role to ask for its first
    // entry: carry asks for hero 1 before hero 8, though both have the same numbers.
    BenchmarkExplorerRequest request;
    request.rankName = rank;
    request.role = role;
    request.heroesByRole[RiRole::carry] = { { 1, 6, 55.0 }, { 8, 6, 55.0 } };
    request.heroesByRole[RiRole::mid] = { { 11, 12, 55.0 } };
    request.heroesByRole[RiRole::offlane] = { { 129, 12, 55.0 } };
    request.heroesByRole[RiRole::softSupport] = { { 26, 12, 55.0 } };
    request.heroesByRole[RiRole::hardSupport] = { { 5, 12, 55.0 } };
    return request;
}

// A file that is a JSON text, not an object.
constexpr const char *kTextBody = "{\"answer\": \"body\", \"body\": \"\\\"by_duration\\\"\"}";

} // namespace

// One fake program serves the whole run, and each test builds its own controller against it. A
// test scripts the fake through its control address, drives the controller, waits on the finished
// count, then compares the controller's state with the paths the fake logged.
class TestBenchmarkExplorerFake : public QObject
{
    Q_OBJECT

    QProcess m_fake;
    // Read from the line the program prints at start, so it is empty until initTestCase() has run.
    // It serves both the control calls and the storage address given to the app.
    QUrl m_base;
    // Operations reported by the process-wide hook since init() last set it to zero. storageLog()
    // uses its own network manager, so reading the log does not raise it.
    int m_finished = 0;

    // {path, headers} of every file request the fake has logged.
    QJsonArray storageLog()
    {
        // Blocks until the log has arrived. The manager is declared before the reply so that the
        // reply is destroyed first; the other way round, the manager would delete its child and
        // the unique_ptr would delete it again.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(m_base.resolved(QUrl("/control/benchmark-storage/requests")))));
        // The spy only sees signals sent after it exists, hence the isFinished() check before
        // waiting. After 5 seconds without an answer the log comes back empty.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object().value("requests").toArray();
    }

    QStringList loggedPaths()
    {
        // Keeps the logged order and any repeats, so a test can count how often a file was asked
        // for.
        QStringList paths;
        for (const QJsonValue &entry : storageLog())
            paths << entry.toObject().value("path").toString();
        return paths;
    }

    void script(const QByteArray &control)
    {
        // A failed QCOMPARE in a helper marks the test as failed but returns from the helper
        // alone.
        QCOMPARE(test::postJson(m_base, QStringLiteral("/control/benchmark-storage"), control), 200);
    }

    void waitFinished(int count)
    {
        // The count is the total since init(), not the number still to come, and it must match
        // exactly. The extra processEvents() handles what was queued when the count was reached,
        // before the test reads the controller.
        QTRY_COMPARE_WITH_TIMEOUT(m_finished, count, 10000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Port 0 lets the system pick a free port, so the real one is known only from the
        // program's output.
        m_fake.start(QStringLiteral(QUORVALIS_FAKE_BACKEND_PROGRAM), { "--address", "127.0.0.1", "--port", "0" });
        QVERIFY(m_fake.waitForStarted(5000));
        // Waits for a complete line, since a partial one could cut the port short.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.canReadLine(), 10000);
        const QString line = QString::fromUtf8(m_fake.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("fake_backend listening on http://127.0.0.1:")), qPrintable(line));
        m_base = QUrl(line.section(u' ', -1));
        AppConfig::setEnvironmentValues({ { QStringLiteral("BENCHMARK_STORAGE_URL"), m_base.toString() } });
        // Ignores its arguments, so failed requests count as finished too.
        BackendHttpEnvironment::process().recordOperation = [this](const QString &, double, bool) { ++m_finished; };
    }

    void cleanupTestCase()
    {
        // The hook captures this object and lives in a process-wide environment, so it is emptied
        // before the object goes away.
        BackendHttpEnvironment::process().recordOperation = {};
        AppConfig::clearEnvironment();
        if (m_fake.state() != QProcess::NotRunning) {
            m_fake.kill();
            m_fake.waitForFinished(5000);
        }
    }

    void init()
    {
        // Runs before each test and each data row. Dropping the last script and clearing the log
        // lets tests compare whole path lists and absolute counts.
        m_finished = 0;
        script(R"({"answer": "none"})");
        QCOMPARE(test::postJson(m_base, QStringLiteral("/control/benchmark-storage/requests/clear"), "{}"), 200);
    }

    void servesTheSampleAndCachesWithoutAKey()
    {
        BenchmarkExplorerController explorer;
        explorer.open(sampleRequest(QStringLiteral("Legend 4"), RiRole::softSupport));
        waitFinished(1);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        QVERIFY(!explorer.totalGamesText().isEmpty());

        explorer.setRole(int(RiRole::carry));
        waitFinished(2);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        // Juggernaut's carry file is not published.
        explorer.setHero(8);
        // The refused file still counts as a finished request.
        waitFinished(3);
        QCOMPARE(explorer.emptyTitle(), QStringLiteral("No benchmark yet"));
        QCOMPARE(explorer.emptyBody(), BenchmarkExplorerController::kNotPublished);
        // Hero 1 and soft support were both loaded above, so the data must be there at once, with
        // no wait.
        explorer.setHero(1);
        explorer.setRole(int(RiRole::softSupport));
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));

        const QJsonArray log = storageLog();
        QStringList paths;
        for (const QJsonValue &entry : log) {
            const QJsonObject headers = entry.toObject().value("headers").toObject();
            QVERIFY(!headers.contains("x-api-key"));
            QVERIFY(!headers.contains("authorization"));
            paths << entry.toObject().value("path").toString();
        }
        // Three paths for five selections: going back to a loaded file sends nothing.
        QCOMPARE(
            paths, QStringList({ "/26/legend/soft_support.json", "/1/legend/carry.json", "/8/legend/carry.json" }));
    }

    void aFailureIsAskedAgain()
    {
        // The failure is tied to one path, so the offlane file is still served normally.
        script(R"({"answer": "status", "status": 500, "path": "/11/legend/mid.json"})");
        BenchmarkExplorerController explorer;
        explorer.open(sampleRequest(QStringLiteral("Legend 4"), RiRole::mid));
        waitFinished(1);
        QCOMPARE(explorer.emptyTitle(), QStringLiteral("Benchmarks unavailable"));
        QCOMPARE(explorer.emptyBody(), BenchmarkExplorerController::kUnreachable);

        script(R"({"answer": "none"})");
        explorer.setRole(int(RiRole::offlane));
        explorer.setRole(int(RiRole::mid));
        // Three requests in total: the failed mid file, the offlane file that was left at once,
        // and mid again. Unlike a loaded file, a failure is not kept.
        waitFinished(3);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        QCOMPARE(loggedPaths().count("/11/legend/mid.json"), 2);
    }

    void aLateAnswerForALeftRoleIsDropped()
    {
        script(R"({"answer": "delay", "delay_ms": 300, "path": "/5/legend/hard_support.json"})");
        BenchmarkExplorerController explorer;
        explorer.open(sampleRequest(QStringLiteral("Legend 4"), RiRole::hardSupport));
        // Leaving the role before the request reached the fake would not test a late answer, so
        // its log is polled first.
        QTRY_COMPARE_WITH_TIMEOUT(loggedPaths().size(), 1, 5000);
        explorer.setRole(int(RiRole::softSupport));
        // Waits for both answers, so the delayed one has had its chance to replace the soft
        // support data.
        waitFinished(2);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        QCOMPARE(explorer.dataEyebrow(), QStringLiteral("HERO 26 \u00B7 SOFT SUPPORT"));

        script(R"({"answer": "none"})");
        explorer.setRole(int(RiRole::hardSupport));
        // The dropped answer was not cached either: coming back starts a new load, and the path is
        // logged twice.
        QCOMPARE(explorer.resultsState(), QStringLiteral("loading"));
        waitFinished(3);
        QCOMPARE(loggedPaths().count("/5/legend/hard_support.json"), 2);
    }

    void hostileFilesShowTheirStates_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addRow("deep") << QByteArray(R"({"answer": "deep"})") << "error"
                              << "Benchmarks unavailable";
        QTest::addRow("huge") << QByteArray(R"({"answer": "huge"})") << "data"
                              << "";
        // Valid JSON that is a bare string shares its title with an unpublished file, while the
        // deep file counts as unavailable.
        QTest::addRow("text") << QByteArray(kTextBody) << "error"
                              << "No benchmark yet";
    }

    void hostileFilesShowTheirStates()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, state);
        QFETCH(QString, title);
        // With no path in the script, the answer applies to whichever file is asked for. Immortal
        // has no folder of its own and reads the divine one.
        script(answer);
        BenchmarkExplorerController explorer;
        explorer.open(sampleRequest(QStringLiteral("Immortal"), RiRole::carry));
        waitFinished(1);
        QCOMPARE(loggedPaths(), QStringList({ "/1/divine/carry.json" }));
        QCOMPARE(explorer.resultsState(), state);
        if (state != u"data")
            QCOMPARE(explorer.emptyTitle(), title);
    }

    void anUnknownRankAsksForNothing()
    {
        BenchmarkExplorerController explorer;
        explorer.open(sampleRequest(QStringLiteral("Titan"), RiRole::carry));
        explorer.setRole(int(RiRole::mid));
        explorer.setHero(11);
        // No wait is needed, because without a bracket there is no file to ask for.
        QCOMPARE(explorer.resultsState(), QStringLiteral("unranked"));
        // A known file asked afterwards is the only one the fake logs.
        BenchmarkExplorerController other;
        other.open(sampleRequest(QStringLiteral("Legend 4"), RiRole::mid));
        // The total is 1 across both explorers, so a request from the first would show up in the
        // count or the path list.
        waitFinished(1);
        QCOMPARE(loggedPaths(), QStringList({ "/11/legend/mid.json" }));
    }
};

QTEST_GUILESS_MAIN(TestBenchmarkExplorerFake)
#include "tst_benchmark_explorer_fake.moc"
