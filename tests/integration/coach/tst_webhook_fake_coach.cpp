// The webhook server as the running app composes it, against the real fake
// coach started by the supervisor: the coach's match start, match end and
// session end reach the registered handlers with the launch's token, and
// after the coach dies the webhooks it left in its outbox are re-posted
// (and an entry naming anything but a loopback webhook path is dropped).

#include "core/services/coach/quorvalis_backend_service.h"
#include "core/services/coach/webhook_setup.h"
#include "core/services/game/game_monitor.h"
#include "event_wait.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// An outbox entry that names a host off this machine.
const QByteArray kForeignEntry = R"({"endpoint": "http://10.0.0.5:18100/match_end", "payload": {"match_id": "1"}})";

} // namespace

class TstWebhookFakeCoach : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coachWebhooksReachTheHandlersAndTheOutboxIsRePosted()
    {
        test::TempDir support;
        const QString report = support.filePath(QStringLiteral("report"));
        const QJsonObject scenario { { "report_dir", report }, { "max_lifetime_ms", 60'000 },
            { "webhooks",
                QJsonArray {
                    QJsonObject { { "path", "/match_started" },
                        { "body", QJsonObject { { "match_id", "7712345678" } } }, { "after_ready_ms", 100 } },
                    QJsonObject { { "path", "/match_end" },
                        { "body",
                            QJsonObject { { "match_id", "7712345678" },
                                { "session_data", QJsonObject { { "hero_id", 1 }, { "kills", 7 } } } } },
                        { "after_ready_ms", 300 } },
                    QJsonObject { { "path", "/session_end" }, { "body", QJsonObject {} }, { "after_ready_ms", 500 } },
                } } };
        qputenv(test::kFakeCoachScenarioVariable,
            support.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson()).toUtf8());
        qputenv("QUORVALIS_TEST_HARNESS", "1");
        test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath(), QStringLiteral("1.8.3"));
        CoachPorts::current() = CoachPorts();
        CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::kDefaultCoachHttp);
        CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::kDefaultGsi);

        QNetworkAccessManager network;
        QuorvalisBackendService::Dependencies deps;
        deps.network = &network;
        deps.supportDirectory = support.path();
        deps.appVersion = QStringLiteral("2.3.1+6");
        deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
        deps.debug = [](const QString &) {};
        deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
        QuorvalisBackendService supervisor(std::move(deps));
        GameMonitor monitor(Clock::system(), []() -> QCoro::Task<bool> { co_return false; });
        QStringList debug;
        ProductionWebhookInputs inputs;
        inputs.supervisor = &supervisor;
        inputs.gameMonitor = &monitor;
        inputs.clock = &Clock::system();
        inputs.debug = [&](const QString &line) { debug << line; };
        std::unique_ptr<ProductionWebhooks> webhooks = createProductionWebhooks(std::move(inputs));
        QVERIFY(webhooks->server->isListening());
        const int port = webhooks->server->port();
        QCOMPARE(CoachPorts::current().webhook, port);

        auto start = test::startTask(supervisor.startBackend());
        QVERIFY(test::waitUntil([&] { return start->done; }, 30s));
        QVERIFY(!start->error);
        const qint64 pid = supervisor.processId();
        const RecordingWebhookHandlers &recorded = *webhooks->recording;
        QVERIFY(test::waitUntil([&] { return !recorded.sessionsEnded().isEmpty(); }, 15s));
        QCOMPARE(recorded.matchesStarted(), QStringList { "7712345678" });
        QCOMPARE(recorded.matchesEnded().size(), 1);
        QCOMPARE(webhookMatchId(recorded.matchesEnded().first()), QStringLiteral("7712345678"));
        QVERIFY(test::waitUntil(
            [&] { return test::readJsonLines(report + QStringLiteral("/fake_webhooks.jsonl")).size() == 3; }, 5s));
        for (const QJsonObject &sent : test::readJsonLines(report + QStringLiteral("/fake_webhooks.jsonl")))
            QCOMPARE(sent.value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(test::readFakeCoachReport(report)
                     .value(QStringLiteral("variables"))
                     .toObject()
                     .value(QStringLiteral("QUORVALIS_WEBHOOK_PORT")),
            QJsonValue(QString::number(port)));

        // What the coach could not deliver before it died waits in its outbox.
        const QString outbox = supervisor.runtimeDir().path() + QStringLiteral("/outbox");
        QVERIFY(QDir().mkpath(outbox));
        const QByteArray queued = "{\"endpoint\": \"http://127.0.0.1:" + QByteArray::number(port)
            + "/match_end\", \"payload\": {\"match_id\": \"7712345679\", \"session_data\": {}}}";
        support.write(QStringLiteral("runtime/outbox/100-1.json"), queued);
        support.write(QStringLiteral("runtime/outbox/100-2.json"), kForeignEntry);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(test::waitUntil([&] { return recorded.matchesEnded().size() == 2; }, 15s));
        QCOMPARE(webhookMatchId(recorded.matchesEnded().last()), QStringLiteral("7712345679"));
        QVERIFY(test::waitUntil([&] { return QDir(outbox).isEmpty(QDir::Files); }, 5s));
        QFile log(supervisor.supervisorLog().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(log.readAll())
                .count(QStringLiteral("[Webhook] outbox entry dropped: its endpoint is not a loopback webhook path")),
            1);
        test::runUntilDone(supervisor.stopBackend(), 10s);
        QVERIFY(test::waitUntil([&] { return !test::processRunning(pid); }, 5s));
        qunsetenv(test::kFakeCoachScenarioVariable);
        CoachLocalAuth::instance().reset();
    }
};

QTEST_GUILESS_MAIN(TstWebhookFakeCoach)
#include "tst_webhook_fake_coach.moc"
