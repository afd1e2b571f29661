// The webhook server as the running app composes it, against the real fake
// coach started by the supervisor: the coach's match start, match end and
// session end reach the coached-session provider with the launch's token,
// and after the coach dies the webhooks it left in its outbox are re-posted
// (and an entry naming anything but a loopback webhook path is dropped).

#include "core/services/coach/link/webhook_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "event_wait.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "unit/session/session_rig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <csignal>
#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// An outbox entry that names a host off this machine.
const QByteArray kForeignEntry = R"({"endpoint": "http://10.0.0.5:18100/match_end", "payload": {"match_id": "1"}})";

// The supervisor over the fake coach with the webhook server composed as the
// running app composes it.
struct Rig
{
    // The services below get raw pointers to one another and callbacks that capture this. Members
    // they point to are declared before them, and a Rig has to stay where it was built.
    test::TempDir support;
    QString report;
    QNetworkAccessManager network;
    std::unique_ptr<QuorvalisBackendService> supervisor;
    std::unique_ptr<GameMonitor> monitor;
    std::unique_ptr<ProductionWebhooks> webhooks;
    GoalSettingProvider provider;
    // Not owned. It points at the repository the factory made last and stays null until a sign-in
    // makes the provider ask for one.
    test::ScriptedRepository *repository = nullptr;
    QStringList debug;
    QStringList events;
    QStringList hibernations;

    // The version goes into the installed bundle and decides whether webhooks without a token are
    // tolerated. The scenario is taken by value because the report folder and lifetime are added
    // to it before it is written out.
    Rig(QJsonObject scenario, const QString &version)
    {
        report = support.filePath(QStringLiteral("report"));
        scenario.insert(QStringLiteral("report_dir"), report);
        scenario.insert(QStringLiteral("max_lifetime_ms"), 60'000);
        // The fake finds its scenario through the environment it inherits, so this must be set
        // before start().
        qputenv(test::kFakeCoachScenarioVariable,
            support.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson()).toUtf8());
        qputenv("QUORVALIS_TEST_HARNESS", "1");
        test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath(), version);
        // The ports are shared by the whole process. They are put back to their defaults first, so
        // that nothing chosen by an earlier test carries over, and the free ones are chosen before
        // any service is built.
        CoachPorts::current() = CoachPorts();
        CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::defaults().coachHttp);
        CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::defaults().gsi);
        QuorvalisBackendService::Dependencies deps;
        deps.network = &network;
        deps.supportDirectory = support.path();
        deps.appVersion = QStringLiteral("2.3.1+6");
        deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
        // The supervisor's debug lines are dropped here; the tests read its log file through
        // supervisorLog().
        deps.debug = [](const QString &) {};
        // A fixed answer, here and in the monitor below, keeps the result independent of what else
        // runs on the machine.
        deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
        supervisor = std::make_unique<QuorvalisBackendService>(std::move(deps));
        monitor = std::make_unique<GameMonitor>(Clock::system(), []() -> QCoro::Task<bool> { co_return false; });
        // The webhook composition takes plain pointers, so the supervisor and the monitor must
        // exist already and outlive it.
        ProductionWebhookInputs inputs;
        inputs.supervisor = supervisor.get();
        inputs.gameMonitor = monitor.get();
        inputs.clock = &Clock::system();
        inputs.debug = [this](const QString &line) { debug << line; };
        inputs.sendEvent = [this](const QString &name, const QVariantMap &) { events << name; };
        webhooks = createProductionWebhooks(std::move(inputs));
        GoalSettingProvider::CoachServices services;
        // Of the provider's services only this one is recorded, because the tests count how often
        // the window is hidden and why.
        services.hibernate = [this](const QString &reason) { hibernations << reason; };
        services.breadcrumb = [](const QString &) {};
        services.reportError = [](const QString &, const QString &) {};
        services.sessionLog = [](const QString &, const QString &) {};
        provider.setCoachServices(std::move(services));
        provider.setGoalSettingsRepositoryFactory([this](const QString &) {
            auto made = std::make_shared<test::ScriptedRepository>();
            repository = made.get();
            return made;
        });
        // The handlers are attached before start() can launch a coach, so its first webhook
        // already finds the provider.
        webhooks->server->setHandlers(provider.webhookHandlers());
    }
    // The process id is read before stopping, while the supervisor still has it, and a coach that
    // outlives the ten seconds is killed. The webhooks go before the supervisor they point to.
    // Last, the environment variable and the shared tokens are cleared so the next test starts
    // from nothing.
    ~Rig()
    {
        const qint64 pid = supervisor->processId();
        test::runUntilDone(supervisor->stopBackend(), 10s);
        // The check for a positive id matters: kill with 0 would signal the test's own process
        // group, and with -1 every process it may signal.
        if (pid > 0 && test::processRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
        webhooks.reset();
        supervisor.reset();
        qunsetenv(test::kFakeCoachScenarioVariable);
        CoachLocalAuth::instance().reset();
    }

    // True only if the launch finished within 30 seconds and without an error. The error is read
    // only once the task is done.
    bool start()
    {
        auto started = test::startTask(supervisor->startBackend());
        return test::waitUntil([&] { return started->done; }, 30s) && !started->error;
    }
    // Reads what the fake itself wrote down, in full on each call, so it can be polled. The file
    // carries on across launches, so a second launch adds to the first one's entries.
    QList<QJsonObject> sentWebhooks() const
    {
        return test::readJsonLines(report + QStringLiteral("/fake_webhooks.jsonl"));
    }
    QString supervisorLog() const
    {
        QFile log(supervisor->supervisorLog().filePath());
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(log.readAll());
    }
};

// One scripted webhook, sent the given time after the fake is ready. A token of true sends the
// current launch's token, false sends none, and the string "previous" sends the one from the
// launch before.
QJsonObject webhook(const QString &path, const QJsonObject &body, int afterReadyMs, QJsonValue token = true)
{
    return { { "path", path }, { "body", body }, { "after_ready_ms", afterReadyMs }, { "token", token } };
}

// A complete match end. The result is "win" unless data brings its own, while hero_id and
// duration_seconds are always overwritten.
QJsonObject matchEnd(const QString &id, QJsonObject data = {})
{
    if (!data.contains(QStringLiteral("result")))
        data.insert(QStringLiteral("result"), QStringLiteral("win"));
    data.insert(QStringLiteral("hero_id"), 8);
    data.insert(QStringLiteral("duration_seconds"), 1900);
    return { { "match_id", id }, { "session_data", data } };
}

// Each webhook the fake sent as "<path> <status>" and its reply's
// disposition or status, when it is a JSON object with one.
QStringList outcomes(const QList<QJsonObject> &sent)
{
    QStringList list;
    for (const QJsonObject &entry : sent) {
        // The reply is stored as text inside the entry, so it needs a parse of its own. A body
        // that isn't a JSON object gives an empty one and the line ends after the status, as in
        // "/match_end 413".
        const QJsonObject reply
            = QJsonDocument::fromJson(entry.value(QStringLiteral("reply")).toString().toUtf8()).object();
        QString line = QStringLiteral("%1 %2")
                           .arg(entry.value(QStringLiteral("path")).toString())
                           .arg(entry.value(QStringLiteral("status")).toInt());
        // The disposition wins over the status because it says more: "/match_end 200 recorded" as
        // against "/session_end 200 ok".
        const QString what = reply.contains(QStringLiteral("disposition"))
            ? reply.value(QStringLiteral("disposition")).toString()
            : reply.value(QStringLiteral("status")).toString();
        if (!what.isEmpty())
            line += u' ' + what;
        list << line;
    }
    return list;
}

} // namespace

// Each test builds its own Rig. The environment, the ports and the tokens are process-wide, so two
// Rigs must not be alive at once.
class TstWebhookFakeCoach : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coachWebhooksReachTheHandlersAndTheOutboxIsRePosted()
    {
        Rig rig(
            { { "webhooks",
                QJsonArray { webhook("/match_started", { { "match_id", "7712345678" } }, 100),
                    webhook("/match_end",
                        { { "match_id", "7712345678" },
                            { "session_data", QJsonObject { { "hero_id", 1 }, { "kills", 7 }, { "result", "win" } } } },
                        300),
                    webhook("/session_end", {}, 500) } } },
            QStringLiteral("1.8.3"));
        QVERIFY(rig.webhooks->server->isListening());
        const int port = rig.webhooks->server->port();
        // The port the server really bound has to be the published one, since the coach is told it
        // at launch; the variable checked further down shows that it arrived.
        QCOMPARE(CoachPorts::current().webhook, port);
        QVERIFY(rig.start());
        const qint64 pid = rig.supervisor->processId();
        const GoalSettingProvider &provider = rig.provider;
        QVERIFY(test::waitUntil([&] { return rig.sentWebhooks().size() == 3; }, 15s));
        for (const QJsonObject &sent : rig.sentWebhooks())
            QCOMPARE(sent.value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(rig.hibernations, QStringList { "match_started webhook" });
        QCOMPARE(provider.matchHistory().size(), 1);
        QCOMPARE(provider.matchHistory().first().matchId, QStringLiteral("7712345678"));
        QCOMPARE(provider.matchHistory().first().kills, qint64(7));
        // Index 1 is the match end: the delays of 100, 300 and 500 ms keep the three webhooks in
        // order.
        QVERIFY(rig.sentWebhooks().at(1).value(QStringLiteral("reply")).toString().contains(QLatin1String("recorded")));
        // Without a sign-in there is no repository: the session is dropped.
        QVERIFY(provider.sessionMatches().isEmpty());
        QVERIFY(!provider.currentMatchId());
        QCOMPARE(test::readFakeCoachReport(rig.report)
                     .value(QStringLiteral("variables"))
                     .toObject()
                     .value(QStringLiteral("QUORVALIS_WEBHOOK_PORT")),
            QJsonValue(QString::number(port)));

        // What the coach could not deliver before it died waits in its outbox.
        const QString outbox = rig.supervisor->runtimeDir().path() + QStringLiteral("/outbox");
        QVERIFY(QDir().mkpath(outbox));
        // The entry carries the server's real port, so it passes as a loopback webhook, and a
        // match id not used before, so it isn't taken for a duplicate of the first match.
        const QByteArray queued = "{\"endpoint\": \"http://127.0.0.1:" + QByteArray::number(port)
            + "/match_end\", \"payload\": {\"match_id\": \"7712345679\", \"session_data\": {\"result\": \"loss\"}}}";
        rig.support.write(QStringLiteral("runtime/outbox/100-1.json"), queued);
        rig.support.write(QStringLiteral("runtime/outbox/100-2.json"), kForeignEntry);
        ::kill(pid_t(pid), SIGKILL);
        // The coach can't post this itself after SIGKILL, so a second match in the history proves
        // the app delivered the queued entry. The newest match comes first.
        QVERIFY(test::waitUntil([&] { return provider.matchHistory().size() == 2; }, 15s));
        QCOMPARE(provider.matchHistory().first().matchId, QStringLiteral("7712345679"));
        // Both files must go, the one that was delivered and the one that was dropped.
        QVERIFY(test::waitUntil([&] { return QDir(outbox).isEmpty(QDir::Files); }, 5s));
        QCOMPARE(rig.supervisorLog().count(
                     QStringLiteral("[Webhook] outbox entry dropped: its endpoint is not a loopback webhook path")),
            1);
    }

    void olderCoachIsToleratedUntilItSendsTheToken()
    {
        // 1.8.2 does not advertise the token: tokenless webhooks pass, with
        // one warning per launch, until the first one that carries it.
        Rig rig({ { "capabilities", QJsonArray {} },
                    { "webhooks",
                        QJsonArray { webhook("/match_started", { { "match_id", "1" } }, 100, false),
                            webhook("/match_started", { { "match_id", "2" } }, 300, false),
                            webhook("/match_started", { { "match_id", "3" } }, 500, true),
                            webhook("/match_started", { { "match_id", "4" } }, 700, false) } } },
            QStringLiteral("1.8.2"));
        QVERIFY(rig.start());
        QVERIFY(test::waitUntil([&] { return rig.sentWebhooks().size() == 4; }, 15s));
        QList<int> statuses;
        for (const QJsonObject &sent : rig.sentWebhooks())
            statuses << sent.value(QStringLiteral("status")).toInt();
        // The third webhook carries the token and ends the tolerance, so the fourth, again without
        // one, gets 401.
        QCOMPARE(statuses, (QList<int> { 200, 200, 200, 401 }));
        // Only the three accepted starts reached the provider, which is also why the current match
        // stays "3" and not "4".
        QCOMPARE(rig.hibernations.size(), 3);
        QCOMPARE(rig.provider.currentMatchId(), std::optional<QString>(QStringLiteral("3")));
        const QString log = rig.supervisorLog();
        // Two webhooks came in without a token, yet the warning and the event below appear once
        // each.
        QCOMPARE(
            log.count(QStringLiteral("[Webhook] WARNING: accepted a webhook without X-Quorvalis-Webhook-Token")), 1);
        QCOMPARE(
            log.count(QStringLiteral("[Webhook] WARNING: coach 1.8.2 predates the webhook token (needs 1.8.3)")), 1);
        QCOMPARE(log.count(QStringLiteral("[Webhook] rejected: missing webhook token")), 1);
        QCOMPARE(rig.events, QStringList { "coach_webhook_tokenless" });
    }

    // One coached session with everything a coach may get wrong, then a
    // coach restart replaying an old match's start and end. The provider
    // records each match once, the summary is asked for with exactly the
    // recorded ones, the second session end inside the window is a
    // duplicate, and the replayed start does not hide the window again.
    void hostileSessionOverTheRealServer()
    {
        // The outcomes to expect, in order: m1 starts, is recorded, then repeats as a duplicate;
        // m2 is recorded without a start; m3 ended but is not recorded because of its status; the
        // ends lacking a match id or session data are malformed. The session ends are ten seconds
        // apart, which still falls inside the duplicate window.
        const QJsonArray first {
            webhook("/match_started", { { "match_id", "m1" } }, 100),
            webhook("/match_end", matchEnd("m1"), 300),
            webhook("/match_end", matchEnd("m1"), 500),
            // An end whose start never came.
            webhook("/match_end", matchEnd("m2"), 700),
            webhook("/match_end", matchEnd("m3", { { "status", "recovered_after_restart" } }), 900),
            webhook("/match_end", { { "session_data", QJsonObject {} } }, 1100),
            webhook("/match_end", { { "match_id", "m4" } }, 1300),
            webhook("/session_end", {}, 1500),
            webhook("/session_end", {}, 11500),
        };
        QJsonObject oversized = webhook("/match_end", matchEnd("m5"), 1400);
        // One byte more than 64 KiB (65536), which the server must answer with 413.
        oversized.insert(QStringLiteral("body_bytes"), 65537);
        oversized.insert(QStringLiteral("queue_on_failure"), false);
        QJsonArray firstLaunch = first;
        firstLaunch.append(oversized);
        const QJsonArray second {
            webhook("/match_end", matchEnd("m1"), 100, QStringLiteral("previous")),
            webhook("/match_end", matchEnd("m1"), 400),
            webhook("/match_started", { { "match_id", "m1" } }, 700),
        };
        // Reading from a JSON array gives a copy, so the changed object is put into the launch
        // list below in place of the original.
        QJsonObject replayOld = second.at(0).toObject();
        replayOld.insert(QStringLiteral("queue_on_failure"), false);
        // The launches are played one per start: ten webhooks on the first and three on the
        // second.
        Rig rig({ { "record_webhook_token", true },
                    { "launches",
                        QJsonArray { QJsonObject { { "webhooks", firstLaunch } },
                            QJsonObject { { "webhooks", QJsonArray { replayOld, second.at(1), second.at(2) } } } } } },
            QStringLiteral("1.8.3"));
        // Signing in makes the provider ask the factory for a repository. It has to happen before
        // the coach runs, or the session end would find none and drop the session.
        rig.provider.updateAuth(QStringLiteral("session-token"), QStringLiteral("76561198000000042"));
        QVERIFY(rig.repository);
        QVERIFY(rig.start());
        QVERIFY(test::waitUntil([&] { return rig.sentWebhooks().size() == firstLaunch.size(); }, 30s));
        QStringList seen = outcomes(rig.sentWebhooks());
        // Both lists are sorted, so what is compared is how often each outcome occurs and not the
        // order.
        seen.sort();
        QStringList expected { "/match_end 200 recorded", "/match_end 200 duplicate", "/match_end 200 recorded",
            "/match_end 200 endedNotRecorded", "/match_end 200 malformed", "/match_end 200 malformed", "/match_end 413",
            "/match_started 200 ok", "/session_end 200 ok", "/session_end 200 duplicate" };
        expected.sort();
        QCOMPARE(seen, expected);
        const GoalSettingProvider &provider = rig.provider;
        QCOMPARE(provider.matchHistory().size(), 2);
        QCOMPARE(provider.sessionMatches().size(), 2);
        QVERIFY(provider.hasPendingSessionNavigation());
        // Two session ends arrived but only one summary was requested, with m1 and m2 and without
        // the matches that were refused or not recorded.
        QCOMPARE(rig.repository->summaries.size(), 1);
        QCOMPARE(rig.repository->summaries.first()->matchIds, (QStringList { "m1", "m2" }));
        // The request stays open until it is released here. The analytics are read on the next
        // line without waiting, so the release has to complete them at once.
        test::ScriptedRepository::release(*rig.repository->summaries.first(), QStringLiteral("s-9"));
        QCOMPARE(provider.sessionAnalytics()->result.sessionId, QStringLiteral("s-9"));

        // The coach restarts with new tokens: the old launch's token is
        // refused, the current one gets the repeat answered as a duplicate.
        QVERIFY(test::runUntilDone(rig.supervisor->stopBackend(), 15s)->done);
        QVERIFY(rig.start());
        QVERIFY(test::waitUntil([&] { return rig.sentWebhooks().size() == firstLaunch.size() + 3; }, 30s));
        // Skips the first launch's ten entries, leaving the three replays.
        const QStringList replays = outcomes(rig.sentWebhooks()).mid(firstLaunch.size());
        QCOMPARE(replays.size(), 3);
        QVERIFY2(replays.at(0).startsWith(QLatin1String("/match_end 401")), qPrintable(replays.join(u';')));
        QCOMPARE(replays.at(1), QStringLiteral("/match_end 200 duplicate"));
        QVERIFY2(replays.contains(QStringLiteral("/match_started 200 ok")), qPrintable(replays.join(u';')));
        QCOMPARE(provider.matchHistory().size(), 2);
        // The replayed start of m1 was answered with 200, yet the count of hides is still one and,
        // as checked next, no match becomes current.
        QCOMPARE(rig.hibernations, QStringList { "match_started webhook" });
        QVERIFY(!provider.currentMatchId());
    }

    void aLaunchWithoutTheServerDoesNotSpawn()
    {
        Rig rig({}, QStringLiteral("1.8.3"));
        QuorvalisBackendService::WebhookHooks hooks;
        // Stands for a server that can't bind. The exception has to come out of startBackend
        // before any process is created.
        hooks.ensureServer = [] { throw std::runtime_error("Could not bind the Quorvalis webhook server"); };
        rig.supervisor->setWebhookHooks(hooks);
        // Rig::start() isn't used because its false could also mean a timeout; here finishing and
        // failing are checked apart.
        auto started = test::startTask(rig.supervisor->startBackend());
        QVERIFY(test::waitUntil([&] { return started->done; }, 30s));
        QVERIFY(started->error);
        QVERIFY(!rig.supervisor->hasProcess());
        // An empty report shows from the fake's side that it never ran, in addition to the
        // supervisor holding no process.
        QVERIFY(test::readFakeCoachReport(rig.report).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstWebhookFakeCoach)
#include "tst_webhook_fake_coach.moc"
