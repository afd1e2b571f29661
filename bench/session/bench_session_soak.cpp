// Coached-session soak: the fake coach plays many sessions of one to five
// matches each against the real webhook server, guard, gate and the
// coached-session provider, with match ends repeated at random and the coach
// killed with SIGKILL after every session. Prints what was sent, recorded
// and refused, how many summaries were asked for, the provider's final
// launch state, leaked coach processes (must be 0) and the resident memory
// at the end against the start.
//
//   bench_session_soak [sessions]

#include "core/services/coach/link/webhook_setup.h"
#include "core/services/coach/supervision/coach_install.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/fake_coach_bundle.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

template<typename Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Benchmarks of nothing, summaries at once: the soak measures the session
// path, not the backend.
class InstantRepository : public GoalSettingsRepository
{
public:
    int summaries = 0;
    QCoro::Task<GoalSettingsResult> fetchMetaData(bool, std::optional<qint64>, QString) override { co_return {}; }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<BenchmarkResult> fetchBenchmarkDataV2(qint64, qint64, QString, QString) override { co_return {}; }
    QCoro::Task<SessionAnalyticsResult> analyzeSession(
        QList<std::optional<BenchmarGCSModel>>, QList<MatchEndModel>, StillWanted) override
    {
        ++summaries;
        SessionAnalyticsModel model;
        model.result.sessionId = QStringLiteral("soak-%1").arg(summaries);
        co_return SessionAnalyticsResult { model, nullptr };
    }
};

QJsonObject webhook(const QString &path, const QJsonObject &body, int afterReadyMs)
{
    return { { "path", path }, { "body", body }, { "after_ready_ms", afterReadyMs }, { "queue_on_failure", false } };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sessions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    qputenv("QUORVALIS_TEST_HARNESS", "1");
    QTemporaryDir support;
    const QString report = support.filePath(QStringLiteral("report"));

    // One launch per session: its matches, repeats, then the session end.
    QRandomGenerator random(20261226);
    QJsonArray launches;
    int matchEndsSent = 0;
    QList<int> repeatsPerSession;
    for (int s = 0; s < sessions; ++s) {
        QJsonArray hooks;
        int at = 200;
        const int matches = 1 + int(random.bounded(5));
        int repeats = 0;
        for (int m = 0; m < matches; ++m) {
            const QString id = QStringLiteral("%1%2").arg(8'000'000 + s).arg(m);
            hooks.append(webhook(QStringLiteral("/match_started"), { { "match_id", id } }, at += 40));
            const QJsonObject end { { "match_id", id },
                { "session_data", QJsonObject { { "hero_id", 1 + m }, { "result", "win" }, { "kills", m } } } };
            const int copies = random.bounded(10) < 3 ? 2 : 1;
            for (int c = 0; c < copies; ++c)
                hooks.append(webhook(QStringLiteral("/match_end"), end, at += 40));
            matchEndsSent += copies;
            repeats += copies - 1;
        }
        repeatsPerSession << repeats;
        hooks.append(webhook(QStringLiteral("/session_end"), {}, at += 60));
        launches.append(QJsonObject { { "webhooks", hooks } });
    }
    const QJsonObject scenario { { "ready_after_ms", 100 }, { "report_dir", report }, { "max_lifetime_ms", 60'000 },
        { "launches", launches } };
    QFile scenarioFile(support.filePath(QStringLiteral("scenario.json")));
    scenarioFile.open(QIODevice::WriteOnly);
    scenarioFile.write(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
    scenarioFile.close();
    qputenv(test::kFakeCoachScenarioVariable, scenarioFile.fileName().toUtf8());
    test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath(), QStringLiteral("1.8.3"));
    CoachPorts::current() = CoachPorts();
    CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::kDefaultCoachHttp);
    CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::kDefaultGsi);

    QNetworkAccessManager network;
    QuorvalisBackendService::Dependencies deps;
    deps.network = &network;
    deps.supportDirectory = support.path();
    deps.appVersion = QStringLiteral("0.0.0");
    deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
    deps.debug = [](const QString &) {};
    deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
    QuorvalisBackendService service(std::move(deps));
    service.setReadyPollForTesting(100ms);
    GameMonitor monitor(Clock::system(), []() -> QCoro::Task<bool> { co_return false; });
    // Real sessions are minutes apart; the gate's clock is moved past its
    // 30 s session-end window between two, so only repeats within a session
    // are refused.
    test::ManualClock gateClock(QDateTime::currentDateTimeUtc());
    ProductionWebhookInputs inputs;
    inputs.supervisor = &service;
    inputs.gameMonitor = &monitor;
    inputs.clock = &gateClock;
    std::unique_ptr<ProductionWebhooks> webhooks = createProductionWebhooks(std::move(inputs));

    GoalSettingProvider provider;
    GoalSettingProvider::CoachServices services;
    services.breadcrumb = [](const QString &) {};
    services.reportError = [](const QString &, const QString &) {};
    services.sessionLog = [](const QString &, const QString &) {};
    provider.setCoachServices(std::move(services));
    InstantRepository *repository = nullptr;
    provider.setGoalSettingsRepositoryFactory([&repository](const QString &) {
        auto made = std::make_shared<InstantRepository>();
        repository = made.get();
        return made;
    });
    provider.updateAuth(QStringLiteral("soak-token"), QStringLiteral("76561198000000042"));
    webhooks->server->setHandlers(provider.webhookHandlers());

    const qint64 rssStart = residentKiB();
    const auto sentLines = [&] { return test::readJsonLines(report + QStringLiteral("/fake_webhooks.jsonl")); };
    qsizetype expectedLines = 0;
    QList<qint64> pids;
    int sessionsPlayed = 0;
    int repeatsSent = 0;
    for (int s = 0; s < sessions; ++s) {
        expectedLines += launches.at(s).toObject().value(QStringLiteral("webhooks")).toArray().size();
        gateClock.advance(31s);
        auto start = test::startTask(service.startBackend());
        if (!pumpUntil([&] { return start->done; }, 20s) || start->error) {
            std::printf("session %d: the coach did not start (%s)\n", s + 1,
                start->error ? qPrintable(exceptionMessage(start->error)) : "time-out");
            break;
        }
        pids << service.processId();
        if (!pumpUntil([&] { return sentLines().size() >= expectedLines; }, 20s)) {
            std::printf("session %d: only %lld of %lld webhooks were sent\n", s + 1, qint64(sentLines().size()),
                qint64(expectedLines));
            break;
        }
        ++sessionsPlayed;
        repeatsSent += repeatsPerSession.at(s);
        // The session screen opens and is left again.
        provider.clearPendingNavigation();
        provider.clearSessionAnalytics();
        if (const qint64 pid = service.processId(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        auto stop = test::startTask(service.stopBackend());
        pumpUntil([&] { return stop->done; }, 20s);
    }
    pumpUntil([] { return false; }, 1s);

    int sent = 0;
    int recorded = 0;
    int refused = 0;
    for (const QJsonObject &line : sentLines()) {
        if (line.value(QStringLiteral("path")).toString() != u"/match_end")
            continue;
        ++sent;
        const QJsonObject reply
            = QJsonDocument::fromJson(line.value(QStringLiteral("reply")).toString().toUtf8()).object();
        if (reply.value(QStringLiteral("disposition")).toString() == u"recorded")
            ++recorded;
        else
            ++refused;
    }
    int leaked = 0;
    for (const qint64 pid : std::as_const(pids)) {
        if (pid > 0 && test::processRunning(pid)) {
            ++leaked;
            ::kill(pid_t(pid), SIGKILL);
        }
    }
    const qint64 rssEnd = residentKiB();
    const QMetaEnum states = QMetaEnum::fromType<GoalSettingProvider::LaunchGameState>();
    std::printf("sessions played: %d of %d (coach killed with SIGKILL after each)\n", sessionsPlayed, sessions);
    std::printf("match ends scripted: %d\n", matchEndsSent);
    std::printf("match ends sent: %d, recorded: %d, refused: %d (expected recorded: sent minus %d repeats = %d)\n",
        sent, recorded, refused, repeatsSent, sent - repeatsSent);
    std::printf("summaries requested: %d (sessions with matches: %d)\n", repository ? repository->summaries : 0,
        sessionsPlayed);
    std::printf("match history kept: %lld (at most %d)\n", qint64(provider.matchHistory().size()),
        GoalSettingProvider::kMatchHistoryLimit);
    std::printf("final launch state: %s\n", states.valueToKey(int(provider.launchState())));
    std::printf("leaked coach processes: %d\n", leaked);
    std::printf("resident memory: start %lld KiB, end %lld KiB (end/start %.2f)\n", rssStart, rssEnd,
        rssStart > 0 ? double(rssEnd) / double(rssStart) : 0.0);
    const bool summariesMatch = repository && repository->summaries == sessionsPlayed;
    return leaked == 0 && sessionsPlayed == sessions && recorded == sent - repeatsSent && summariesMatch ? 0 : 1;
}
