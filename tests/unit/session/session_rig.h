#pragma once

// A goal-setting provider over an in-process coach that answers at once, a
// scripted goal-settings repository and a scripted game launcher, so the
// coached-session handlers, the launch and the controls run for real while
// every answer is the test's.

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/link/coach_player_registration.h"
#include "core/services/game/game_monitor.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTest>

#include <deque>
#include <stdexcept>
#include <vector>

namespace quorvalis::test {

inline void settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

struct CoachExchange
{
    QByteArray method;
    QString path;
    QByteArray body;
    std::optional<Json> json() const { return parseJson(body); }
};

// Every request is recorded; a path without a scripted reply gets 200 {}.
class InstantCoach : public CoachHttpClient
{
public:
    explicit InstantCoach(ManualClock &clock)
        : CoachHttpClient({ &clock, nullptr, [] { return CoachRuntimeDir(QStringLiteral("/nonexistent")); } })
    { }

    QHash<QString, CoachReply> replies;
    QList<CoachExchange> exchanges;
    // Requests to these paths wait until the test answers them, oldest first.
    QSet<QString> held;
    std::deque<std::shared_ptr<CoachPlayerRegistration::Pending<CoachReply>>> waiting;

    void answerOldest(const CoachReply &reply)
    {
        auto pending = waiting.front();
        waiting.pop_front();
        pending->value = reply;
        pending->done = true;
        Q_EMIT pending->settled();
        settle();
    }

    QStringList paths() const
    {
        QStringList list;
        for (const CoachExchange &e : exchanges)
            list << e.path;
        return list;
    }
    QList<CoachExchange> to(const QString &path) const
    {
        QList<CoachExchange> list;
        for (const CoachExchange &e : exchanges) {
            if (e.path == path)
                list << e;
        }
        return list;
    }

protected:
    QCoro::Task<CoachReply> send(
        QByteArray method, QUrl uri, HttpHeaders, std::optional<QByteArray> body, std::chrono::milliseconds) override
    {
        exchanges << CoachExchange { method, uri.path(), body.value_or(QByteArray()) };
        if (held.contains(uri.path())) {
            auto pending = std::make_shared<CoachPlayerRegistration::Pending<CoachReply>>();
            waiting.push_back(pending);
            co_return co_await CoachPlayerRegistration::awaitPending(pending);
        }
        CoachReply reply;
        reply.status = 200;
        reply.body = "{}";
        if (const auto it = replies.constFind(uri.path()); it != replies.constEnd())
            reply = *it;
        co_return reply;
    }
};

inline CoachReply coachReply(int status, const QByteArray &body)
{
    CoachReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Benchmarks by match duration (a held duration's answer waits until the
// test releases it); summaries as queued answers, each held until the test
// releases it.
class ScriptedRepository : public GoalSettingsRepository
{
public:
    using PendingBenchmark = CoachPlayerRegistration::Pending<BenchmarkResult>;

    struct Summary
    {
        std::shared_ptr<CoachPlayerRegistration::Pending<SessionAnalyticsResult>> answer
            = std::make_shared<CoachPlayerRegistration::Pending<SessionAnalyticsResult>>();
        QList<QString> matchIds;
        QList<std::optional<BenchmarGCSModel>> benchmarks;
        StillWanted stillWanted;
    };

    QList<qint64> benchmarkRequests; // durations asked for
    QList<std::shared_ptr<Summary>> summaries;
    QSet<qint64> heldDurations;
    std::deque<std::pair<qint64, std::shared_ptr<PendingBenchmark>>> heldBenchmarks;

    static BenchmarGCSModel benchmarkFor(qint64 durationSeconds)
    {
        BenchmarGCSModel benchmark;
        benchmark.netWorth = double(durationSeconds);
        return benchmark;
    }
    void releaseHeldBenchmarks()
    {
        while (!heldBenchmarks.empty()) {
            auto [duration, pending] = heldBenchmarks.front();
            heldBenchmarks.pop_front();
            pending->value = BenchmarkResult { benchmarkFor(duration) };
            pending->done = true;
            Q_EMIT pending->settled();
        }
        settle();
    }

    // What a test left unanswered fails when the rig ends, so no waiting
    // frame of the provider is parked for good.
    void failUnanswered()
    {
        const auto ended = std::make_exception_ptr(std::runtime_error("the test rig ended"));
        for (const std::shared_ptr<Summary> &summary : std::as_const(summaries)) {
            if (summary->answer->done)
                continue;
            summary->answer->error = ended;
            summary->answer->done = true;
            Q_EMIT summary->answer->settled();
        }
        while (!heldBenchmarks.empty()) {
            const std::shared_ptr<PendingBenchmark> pending = heldBenchmarks.front().second;
            heldBenchmarks.pop_front();
            pending->error = ended;
            pending->done = true;
            Q_EMIT pending->settled();
        }
        settle();
    }

    QCoro::Task<GoalSettingsResult> fetchMetaData(bool, std::optional<qint64>, QString) override { co_return {}; }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<BenchmarkResult> fetchBenchmarkDataV2(qint64 durationSeconds, qint64, QString, QString) override
    {
        benchmarkRequests << durationSeconds;
        if (heldDurations.contains(durationSeconds)) {
            auto pending = std::make_shared<PendingBenchmark>();
            heldBenchmarks.emplace_back(durationSeconds, pending);
            co_return co_await CoachPlayerRegistration::awaitPending(pending);
        }
        co_return BenchmarkResult { benchmarkFor(durationSeconds) };
    }

    QCoro::Task<SessionAnalyticsResult> analyzeSession(QList<std::optional<BenchmarGCSModel>> benchmarks,
        QList<MatchEndModel> matches, StillWanted stillWanted) override
    {
        auto summary = std::make_shared<Summary>();
        for (const MatchEndModel &match : matches)
            summary->matchIds << match.matchId;
        summary->benchmarks = benchmarks;
        summary->stillWanted = std::move(stillWanted);
        summaries << summary;
        co_return co_await CoachPlayerRegistration::awaitPending(summary->answer);
    }

    // None: the summary failed.
    static void release(Summary &summary, std::optional<QString> sessionId)
    {
        SessionAnalyticsResult result;
        if (sessionId) {
            SessionAnalyticsModel model;
            model.result.sessionId = *sessionId;
            result.data = model;
        } else {
            result.failure = std::make_shared<Failure>(QStringLiteral("Failed to analyze session"));
        }
        summary.answer->value = result;
        summary.answer->done = true;
        Q_EMIT summary.answer->settled();
        settle();
    }
};

struct SessionRig
{
    ManualClock clock;
    InstantCoach coach { clock };
    CoachControlApi control { { &coach, {}, {}, [](const QString &) {} } };
    CoachPlayerRegistration registration { { &clock, &coach, &control, [] { return true; }, [](const QString &) {} } };
    GameMonitor monitor { clock, []() -> QCoro::Task<bool> { co_return false; } };
    ScriptedRepository *repository = nullptr; // the last one made
    int repositoriesMade = 0;
    std::vector<std::shared_ptr<ScriptedRepository>> made;
    QStringList hibernations;
    QStringList wakes;
    QStringList breadcrumbs;
    QStringList reports;
    QStringList sessionLines;
    QList<QUrl> linksOpened;
    std::optional<bool> steamRunning = true;
    bool linkAccepted = true;
    // While set, opening the Steam link waits until the test answers it.
    bool holdLink = false;
    std::deque<std::shared_ptr<CoachPlayerRegistration::Pending<bool>>> heldLinks;
    GoalSettingProvider provider;

    void answerHeldLink(bool accepted)
    {
        auto pending = heldLinks.front();
        heldLinks.pop_front();
        pending->value = accepted;
        pending->done = true;
        Q_EMIT pending->settled();
        settle();
    }

    explicit SessionRig(bool withRepositories = true)
    {
        GoalSettingProvider::CoachServices services;
        services.control = &control;
        services.registration = &registration;
        services.clock = &clock;
        services.gameMonitor = &monitor;

        GameLauncher::Platform platform;
        platform.os = GameLauncher::Os::linux;
        platform.isProcessRunning = [this](const QString &, std::chrono::milliseconds) { return steamRunning; };
        platform.openExternal = [this](QUrl link) -> QCoro::Task<bool> {
            linksOpened << link;
            if (holdLink) {
                auto pending = std::make_shared<CoachPlayerRegistration::Pending<bool>>();
                heldLinks.push_back(pending);
                co_return co_await CoachPlayerRegistration::awaitPending(pending);
            }
            co_return linkAccepted;
        };
        services.launcher = std::make_shared<GameLauncher>(std::move(platform));
        services.hibernate = [this](const QString &reason) { hibernations << reason; };
        services.wake = [this](const QString &reason, bool defer) {
            wakes << reason + (defer ? QStringLiteral(" (deferred)") : QString());
        };
        services.breadcrumb = [this](const QString &message) { breadcrumbs << message; };
        services.reportError
            = [this](const QString &error, const QString &reason) { reports << reason + u':' + error; };
        services.sessionLog = [this](const QString &line, const QString &tag) { sessionLines << tag + u' ' + line; };
        services.setCustomKey = [](const QString &, const QVariant &) {};
        provider.setCoachServices(std::move(services));
        if (withRepositories) {
            provider.setGoalSettingsRepositoryFactory([this](const QString &) {
                auto repositoryMade = std::make_shared<ScriptedRepository>();
                repository = repositoryMade.get();
                ++repositoriesMade;
                made.push_back(repositoryMade);
                return repositoryMade;
            });
        }
    }
    ~SessionRig()
    {
        for (const std::shared_ptr<ScriptedRepository> &scripted : made)
            scripted->failUnanswered();
    }
    SessionRig(const SessionRig &) = delete;
    SessionRig &operator=(const SessionRig &) = delete;

    template<typename T>
    std::shared_ptr<TaskOutcome<T>> run(QCoro::Task<T> task)
    {
        auto outcome = startTask(std::move(task));
        settle();
        return outcome;
    }

    MatchEndDisposition matchEnd(const Json &payload)
    {
        auto outcome = run(provider.handleMatchEnded(payload));
        Q_ASSERT(outcome->done && outcome->value);
        return *outcome->value;
    }

    void sessionEnd() { run(provider.handleSessionEnded(Json::object())); }
};

inline Json matchPayload(const QString &id, int duration = 1800, const Json &extra = Json::object())
{
    Json data { { "hero_id", 8 }, { "role", "carry" }, { "result", "win" }, { "duration_seconds", duration },
        { "kills", 7 }, { "deaths", 2 }, { "assists", 9 } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data[it.key()] = it.value();
    return Json { { "match_id", id.toStdString() }, { "session_data", data } };
}

} // namespace quorvalis::test
