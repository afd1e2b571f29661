// The goal-settings repository with its real sources against the fake
// backend's goal-setting role and static shared data over loopback, and
// against a scripted loopback server for the bodies a broken or hostile
// backend may send. Waits are scaled down; one test pins the real ones.

#include "core/config/app_config.h"
#include "core/errors/app_exception.h"
#include "core/network/static_data/static_shared_data.h"
#include "data/repositories/goal_settings_repository_impl.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/goal_setting_role.h"
#include "support/fake_backend/static_shared_data_role.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/memory_cache_box.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// init() puts this token among the issued ones and stack() sends it as the X-API-Key header of the
// backend clients. The meta fallback test compares its hash with the one the role recorded, so the
// three places have to use the same constant.
const QString kToken = QStringLiteral("goal-token-0123456789");
const QString kSteamId = QStringLiteral("76561198000000042");

using MemoryCache = MemoryCacheBox;

// Builds a match from the values the tests vary and fixes the rest. The fixed kill participation
// of 61.5 is checked again in the submitted JSON, so changing it here breaks
// sessionSummaryPollsToComplete().
MatchEndModel match(const char *id, qint64 hero, const char *role, qint64 kills, qint64 deaths, qint64 assists)
{
    MatchEndModel model;
    model.matchId = QString::fromLatin1(id);
    model.heroId = hero;
    model.role = QString::fromLatin1(role);
    model.result = QStringLiteral("Win");
    model.durationSeconds = 1900;
    model.kills = kills;
    model.deaths = deaths;
    model.assists = assists;
    model.killParticipation = 61.5;
    return model;
}

// Folds a result into one string so that a failed comparison shows which outcome occurred. Data
// wins over a failure; the bracketed words keep a failure without a code apart from a result that
// holds neither data nor failure.
QString failureCode(const SessionAnalyticsResult &result)
{
    if (result.data)
        return QStringLiteral("<data>");
    return result.failure ? result.failure->code().value_or(QStringLiteral("<no code>")) : QStringLiteral("<none>");
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so request
// lists and scripts start fresh. A test declares its MemoryCache first, builds a Stack on it, runs
// a repository coroutine with runUntilDone(), then checks both the answer and what the server
// received. Scripts have to be set before the call they are meant to shape.
class TestGoalSettingsRepository : public QObject
{
    Q_OBJECT

    // One backend (the fake or a scripted server) behind the four clients.
    struct Stack
    {
        // The remote source holds a bare pointer to this object. Members are destroyed in reverse
        // order, so declaring it first keeps it alive until the stack has let go of the repository
        // and the remote source.
        std::unique_ptr<StaticSharedData> sharedData;
        std::shared_ptr<GoalSettingsRemoteDatasourceImpl> remote;
        std::shared_ptr<GoalSettingsRepositoryImpl> repository;
    };

    // Wires the repository to whatever server listens at base. The cache and the online flag stay
    // with the caller and must outlive the stack; a null flag means online. Tests lower
    // pollAttempts to reach the polling limit in a few requests.
    Stack stack(const QUrl &base, MemoryCache &cache, bool *online = nullptr, int pollAttempts = 200)
    {
        Stack built;
        built.sharedData = std::make_unique<StaticSharedData>(
            std::make_unique<StaticDataClient>(base.toString() + StaticSharedData::kIndexPath, nullptr));
        // Gives each API client its own base path but the same key and the same body cap. The cap
        // is 64 * 1024 = 65536 bytes, which the 70000-character bodies in hostileBodies_data() are
        // sized to exceed.
        const auto client = [&base](const QString &path) {
            auto made = std::make_unique<BackendHttpClient>(base.toString() + path);
            made->client().options().headers.set("X-API-Key", kToken.toUtf8());
            made->client().options().maxBodyBytes = 64 * 1024;
            return made;
        };
        GoalSettingsRemoteDatasourceImpl::Dependencies deps;
        deps.gameMetaApi = client(QStringLiteral("/dota2-meta-dev"));
        // An empty path makes the server root the base, so these requests arrive as /goal-setting
        // and /session-summary. The meta client has a prefix instead, and its requests arrive as
        // /dota2-meta-dev/dota2-meta.
        deps.goalSettingApi = client(QString());
        deps.sessionSummaryApi = client(QString());
        deps.benchmarkApi = client(QStringLiteral("/stats-api-dev/v1/benchmark"));
        // Moving the Stack out moves the unique_ptr and not the object behind it, so this pointer
        // stays valid after the return.
        deps.sharedData = built.sharedData.get();
        // Records which lookup fell back from shared data to a live API. The tests compare the
        // whole list, so a notice sent twice would fail them as well as a missing one.
        deps.fallbackNotice = [this](const QString &what, const std::exception &) { m_fallbacks << what; };
        // With the real constants, 200 polls at 3000 ms would take ten minutes; at 5 ms the same
        // 200 polls wait about one second in total.
        deps.pollInterval = 5ms;
        deps.areasRetryDelay = 20ms;
        deps.maxPollAttempts = pollAttempts;
        built.remote = std::make_shared<GoalSettingsRemoteDatasourceImpl>(std::move(deps));
        // The flag is read when the repository asks about the network, not when the stack is
        // built.
        NetworkInfo network([online]() -> QCoro::Task<bool> { co_return online ? *online : true; });
        built.repository = std::make_shared<GoalSettingsRepositoryImpl>(built.remote,
            std::make_shared<GoalSettingsLocalDataSourceImpl>(cache.store<GoalSettingsLocalDataSourceImpl::Store>()),
            network);
        return built;
    }

    std::unique_ptr<FakeBackend> m_backend;
    // Points into the role that m_backend owns, so it is usable from init() until cleanup() resets
    // the backend.
    GoalSettingRole *m_role = nullptr;
    std::shared_ptr<SignInHostState> m_tokens;
    QStringList m_fallbacks;

private Q_SLOTS:
    void init()
    {
        // Qt Test uses one object for the whole run, so notices from the previous test would
        // otherwise still be in the list.
        m_fallbacks.clear();
        m_tokens = std::make_shared<SignInHostState>();
        m_tokens->issuedTokens.insert(kToken);
        m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        m_backend->addRole(std::make_unique<StaticSharedDataRole>());
        auto role = std::make_unique<GoalSettingRole>(m_tokens);
        // The pointer has to be taken before the move below, which leaves the local unique_ptr
        // empty.
        m_role = role.get();
        m_backend->addRole(std::move(role));
        // The tests read baseUrl() while building their stack, so the backend has to be listening
        // by the end of init().
        QVERIFY(m_backend->listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    }

    // By now the test function has returned and its local stack is gone, so the server is torn
    // down after its clients.
    void cleanup() { m_backend.reset(); }

    // Guards the production values, since stack() replaces all three and no other test would
    // notice a change to them. Together they allow a summary 200 * 3000 ms, or ten minutes, of
    // waiting between polls.
    void theRealWaits()
    {
        QCOMPARE(GoalSettingsRemoteDatasourceImpl::kPollInterval, 3000ms);
        QCOMPARE(GoalSettingsRemoteDatasourceImpl::kMaxPollAttempts, 200);
        QCOMPARE(GoalSettingsRemoteDatasourceImpl::kAreasRetryDelay, 1500ms);
    }

    void sessionSummaryPollsToComplete()
    {
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        BenchmarGCSModel benchmark;
        benchmark.xpPerMin = 610;
        // Benchmarks pair with matches by position: the first match gets the filled model, the
        // second gets nullopt. The second match also has no deaths, so one submission covers both
        // special cases.
        benchmark.killParticipation = 52;
        const auto outcome = runUntilDone(s.repository->analyzeSession(
            { benchmark, std::nullopt }, { match("81", 1, "carry", 9, 3, 6), match("82", 74, "mid", 6, 0, 12) }));
        QVERIFY(outcome->done);
        QCOMPARE(failureCode(*outcome->value), QStringLiteral("<data>"));
        QCOMPARE(outcome->value->data->result.sessionId, QStringLiteral("sample-session-1"));
        QVERIFY(outcome->value->data->result.summary.startsWith(u"Solid session."));
        // One submit, two pending polls, one complete.
        QCOMPARE(m_role->requestsTo("/session-summary").size(), 4);
        // The lookup matches by path prefix. The count of 4 above therefore includes the submit,
        // while this longer path leaves just the three polls.
        QCOMPARE(m_role->requestsTo("/session-summary/task-1").size(), 3);

        // value(0) yields an empty body if nothing was submitted, so the size check below fails
        // cleanly instead of indexing into an empty list.
        const QJsonArray sent = QJsonDocument::fromJson(m_role->submittedSessions().value(0)).array();
        QCOMPARE(sent.size(), 2);
        const QJsonObject first = sent[0].toObject();
        QCOMPARE(first["match_id"].toString(), QStringLiteral("81"));
        // The ratio is (kills + assists) / deaths, here (9 + 6) / 3 = 5. The second match has 6 +
        // 12 takedowns and zero deaths, where dividing is impossible, and so reports 18.
        QCOMPARE(first["session_data"].toObject()["kda"].toDouble(), 5.0);
        QCOMPARE(first["session_data"].toObject()["kill_participant"].toDouble(), 61.5);
        QCOMPARE(first["session_benchmarks"].toObject()["xpm"].toDouble(), 610.0);
        QCOMPARE(first["session_benchmarks"].toObject()["kill_participation"].toDouble(), 52.0);
        // Just two benchmark values were set, yet nine keys are sent: unset values still go out
        // under their own names.
        QCOMPARE(first["session_benchmarks"].toObject().size(), 9);
        // No deaths: the takedowns themselves.
        QCOMPARE(sent[1].toObject()["session_data"].toObject()["kda"].toDouble(), 18.0);
        // The nullopt benchmark contributes no values at all, in contrast to the nine keys a
        // present but mostly unset model sends.
        QVERIFY(sent[1].toObject()["session_benchmarks"].toObject().isEmpty());
    }

    // A submitStatus of 0 and an empty submitBody leave the role's normal 202 answer in place. The
    // expected polls are the pending ones plus the one that ends the task, unless the attempt
    // limit cuts them short; a rejected submit expects zero.
    void sessionSummaryEnds_data()
    {
        QTest::addColumn<int>("submitStatus");
        QTest::addColumn<QByteArray>("submitBody");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("polls");
        const int complete = int(GoalSettingRole::TaskEnd::complete);
        // One pending answer followed by the error makes two polls. The error ends the task at
        // once, far below the 200 attempts allowed.
        QTest::addRow("task error") << 0 << QByteArray() << int(GoalSettingRole::TaskEnd::error) << 1 << 200 << 2;
        QTest::addRow("task gone (410)") << 0 << QByteArray() << int(GoalSettingRole::TaskEnd::gone) << 2 << 200 << 3;
        // In the rows that expect no polls, the end state and attempt limit are fillers, since the
        // task is not reached.
        QTest::addRow("submit 500") << 500 << QByteArray() << complete << 0 << 200 << 0;
        QTest::addRow("submit 200 is not 202") << 200 << QByteArray() << complete << 0 << 200 << 0;
        QTest::addRow("202 without task id") << 0 << QByteArray("{}") << complete << 0 << 200 << 0;
        QTest::addRow("202 with a list") << 0 << QByteArray("[\"task-1\"]") << complete << 0 << 200 << 0;
        QTest::addRow("202 with a task id too long")
            << 0 << QByteArray("{\"task_id\":\"" + QByteArray(300, 'a') + "\"}") << complete << 0 << 200 << 0;
        // These two rows pin the limit from both sides. With 5 pending answers and 4 attempts the
        // fourth poll is still pending and the analysis fails; with 3 pending answers the fourth
        // poll delivers the result, so the last attempt has to be evaluated and not discarded.
        QTest::addRow("still pending at the last attempt") << 0 << QByteArray() << complete << 5 << 4 << 4;
        QTest::addRow("complete at the last attempt") << 0 << QByteArray() << complete << 3 << 4 << 4;
    }

    void sessionSummaryEnds()
    {
        QFETCH(int, submitStatus);
        QFETCH(QByteArray, submitBody);
        QFETCH(int, end);
        QFETCH(int, pending);
        QFETCH(int, attempts);
        QFETCH(int, polls);
        GoalSettingRole::SessionScript script;
        script.submitStatus = submitStatus;
        script.submitBody = submitBody;
        script.end = GoalSettingRole::TaskEnd(end);
        script.pendingPolls = pending;
        // The script must be in place before analyzeSession() submits, because it also decides the
        // submit answer.
        m_role->setSessionScript(script);
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache, nullptr, attempts);
        const auto outcome
            = runUntilDone(s.repository->analyzeSession({ std::nullopt }, { match("81", 1, "carry", 1, 1, 1) }));
        QVERIFY(outcome->done);
        // The one row that succeeds is recognised by its tag, so renaming it in the data function
        // requires the same change here.
        if (QByteArray(QTest::currentDataTag()) == "complete at the last attempt") {
            QCOMPARE(failureCode(*outcome->value), QStringLiteral("<data>"));
        } else {
            QCOMPARE(failureCode(*outcome->value), QStringLiteral("ANALYSIS_FAILED"));
            // Task errors, bad submits and timeouts are reported with the same code and message;
            // the poll count below is what tells the cases apart.
            QCOMPARE(outcome->value->failure->message(), QStringLiteral("Failed to analyze session"));
        }
        // The trailing slash keeps the submit itself out of the count, as its path is
        // /session-summary without one.
        QCOMPARE(m_role->requestsTo("/session-summary/").size(), polls);
    }

    // A session must hold 1 to 20 matches. Both the empty list and the list of 21 are refused
    // before a request is made, so the request list stays empty until the allowed call at the end.
    void sessionSizeLimits()
    {
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        QList<MatchEndModel> many;
        for (int i = 0; i < 21; ++i)
            many << match("9", 1, "carry", 1, 1, 1);
        for (const QList<MatchEndModel> &matches : { QList<MatchEndModel>(), many }) {
            const auto outcome = runUntilDone(s.repository->analyzeSession({}, matches));
            QCOMPARE(failureCode(*outcome->value), QStringLiteral("ANALYSIS_FAILED"));
        }
        QVERIFY(m_role->requests().isEmpty());
        // Twenty is allowed.
        many.removeLast();
        // This also shows that a session without benchmarks is accepted: the benchmark list may be
        // shorter than the match list.
        QCOMPARE(failureCode(*runUntilDone(s.repository->analyzeSession({}, many))->value), QStringLiteral("<data>"));
    }

    // A poll for a session or sign-in that changed stops and answers nothing.
    void pollStopsWhenNoLongerWanted()
    {
        GoalSettingRole::SessionScript script;
        // Fifty pending polls fit within the 200 attempts, so without the stop condition this
        // session would finish with data. The failure below can therefore be put down to the
        // callback.
        script.pendingPolls = 50;
        m_role->setSessionScript(script);
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        int asked = 0;
        // The callback answers true for its first three calls and false from the fourth on, which
        // stops the polling midway.
        const auto outcome = runUntilDone(s.repository->analyzeSession(
            { std::nullopt }, { match("81", 1, "carry", 1, 1, 1) }, [&asked] { return ++asked < 4; }));
        QCOMPARE(failureCode(*outcome->value), QStringLiteral("ANALYSIS_FAILED"));
        // An upper bound rather than an exact count, so the test does not depend on how often the
        // callback is consulted around each poll.
        QVERIFY(m_role->requestsTo("/session-summary/").size() <= 2);
    }

    // A netWorth of -1 stands for no data, and an empty fallbackPath means that no live benchmark
    // request may be made. The two sources hold different numbers, 17500 in the shared data and
    // 15800 in the fallback, so the value shows which one answered.
    void benchmarks_data()
    {
        QTest::addColumn<qint64>("hero");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("fallbackStatus");
        QTest::addColumn<double>("netWorth");
        QTest::addColumn<QByteArray>("fallbackPath");
        QTest::addRow("shared data bucket") << qint64(1) << "Legend"
                                            << "Carry" << 200 << 17500.0 << QByteArray();
        // The fallback would answer 200 here, so the missing data shows that a known rank without
        // a published file is a final answer and not a reason to ask the live API.
        QTest::addRow("no published file, no fallback") << qint64(2) << "Legend"
                                                        << "carry" << 200 << -1.0 << QByteArray();
        // The path takes lower-case words joined by underscores: "Mythic Rank" becomes mythic_rank
        // and "Soft Support" becomes soft_support.
        QTest::addRow("unknown rank falls back")
            << qint64(1) << "Mythic Rank"
            << "Soft Support" << 200 << 15800.0 << QByteArray("/stats-api-dev/v1/benchmark/1/mythic_rank/soft_support");
        QTest::addRow("fallback fails") << qint64(1) << "Mythic"
                                        << "carry" << 500 << -1.0
                                        << QByteArray("/stats-api-dev/v1/benchmark/1/mythic/carry");
    }

    void benchmarks()
    {
        QFETCH(qint64, hero);
        QFETCH(QString, rank);
        QFETCH(QString, role);
        QFETCH(int, fallbackStatus);
        QFETCH(double, netWorth);
        QFETCH(QByteArray, fallbackPath);
        m_role->setBenchmarkStatus(fallbackStatus);
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        const auto outcome = runUntilDone(s.repository->fetchBenchmarkDataV2(1900, hero, rank, role));
        // Even when the fallback answers 500, the coroutine finishes without an exception and the
        // failure shows as missing data.
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(outcome->value->data ? outcome->value->data->netWorth : -1.0, netWorth);
        const QList<GoalSettingRole::Request> asked = m_role->requestsTo("/stats-api-dev/v1/benchmark");
        QCOMPARE(asked.size(), fallbackPath.isEmpty() ? 0 : 1);
        // Guards asked[0], which does not exist in the rows that expect no fallback.
        if (!fallbackPath.isEmpty()) {
            QCOMPARE(asked[0].rawPath, fallbackPath);
            QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("duration_seconds")), QStringLiteral("1900"));
            QCOMPARE(m_fallbacks, QStringList { QStringLiteral("benchmark") });
        }
    }

    void metaFromSharedDataAndFallback()
    {
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        // Rank 5 is asked as 30: the low-rank carry file.
        const auto shared = runUntilDone(s.repository->fetchMetaData(false, 5, QStringLiteral("1")));
        QCOMPARE(shared->value->data->heroesFor(QStringLiteral("carry")), QStringList({ "18", "8", "1" }));
        // The cache key holds the rank after mapping, rank-30, and not the 5 that was passed in.
        QVERIFY(cache.entries.contains(QStringLiteral("goal_settingrole=1&rank=rank-30&noCoach=false")));
        // Static files are served by a separate role, so an empty list here means that the live
        // API was left alone.
        QVERIFY(m_role->requests().isEmpty());

        // A position the shared data does not know goes to the game meta API.
        const auto fallback = runUntilDone(s.repository->fetchMetaData(false, std::nullopt, QStringLiteral("7")));
        QCOMPARE(fallback->value->data->heroesFor(QStringLiteral("mid")), QStringList({ "74", "11" }));
        const QList<GoalSettingRole::Request> asked = m_role->requestsTo("/dota2-meta-dev/dota2-meta");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("selected_role")), QStringLiteral("7"));
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("no_coach")), QStringLiteral("false"));
        // A missing rank is sent to the API as 30 but stored under rank=all, as the key check
        // below shows. The request value and the cache key are derived separately, and neither can
        // stand in for the other.
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("player_rank")), QStringLiteral("30"));
        QCOMPARE(asked[0].apiKeyHash, GoalSettingRole::keyHash(kToken.toUtf8()));
        QVERIFY(cache.entries.contains(QStringLiteral("goal_settingrole=7&rank=all&noCoach=false")));
        // The single entry belongs to the second fetch; the first was answered from shared data
        // and added none.
        QCOMPARE(m_fallbacks, QStringList { QStringLiteral("meta") });
    }

    // Covers which source answers for each mix of connection, cached copy and API status. A copy
    // answers without a request when offline, and after one request when the API fails with 500 or
    // 401. A 400 differs: it yields nothing even though a copy exists.
    void metaCacheAndFailures_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::addRow("offline with a copy: no request") << false << true << 200 << "cached" << 0;
        // Offline is a hint to prefer the copy, not a ban on requests: with nothing cached the API
        // is tried anyway, and here it succeeds because the loopback server is reachable.
        QTest::addRow("offline without a copy still asks") << false << false << 200 << "fetched" << 1;
        QTest::addRow("online asks even with a copy") << true << true << 200 << "fetched" << 1;
        QTest::addRow("400 answers nothing over a copy") << true << true << 400 << "none" << 1;
        QTest::addRow("500 answers the copy") << true << true << 500 << "cached" << 1;
        QTest::addRow("500 without a copy") << true << false << 500 << "none" << 1;
        QTest::addRow("401 answers the copy") << true << true << 401 << "cached" << 1;
    }

    void metaCacheAndFailures()
    {
        QFETCH(bool, online);
        QFETCH(bool, cached);
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(int, requests);
        m_role->setMetaStatus(status);
        MemoryCache cache;
        if (cached) {
            MetaDataModel copy;
            copy.version = QStringLiteral("cached");
            // The copy is planted under the repository's own key and in its own JSON form, so it
            // is read back the way a real write would be. Position 9 is not in the shared data,
            // which sends the lookup to the API whose status the row scripts.
            cache.entries.insert(GoalSettingsLocalDataSourceImpl::metaCacheKey(std::nullopt, QStringLiteral("9")),
                QString::fromUtf8(toCompactJson(copy.toJson())));
        }
        Stack s = stack(m_backend->baseUrl(), cache, &online);
        const auto outcome = runUntilDone(s.repository->fetchMetaData(false, std::nullopt, QStringLiteral("9")));
        const std::optional<MetaDataModel> &data = outcome->value->data;
        // The version text marks the planted copy; data with any other version must have come from
        // the API.
        QCOMPARE(!data                       ? QStringLiteral("none")
                : data->version == u"cached" ? QStringLiteral("cached")
                                             : QStringLiteral("fetched"),
            answer);
        QCOMPARE(m_role->requestsTo("/dota2-meta-dev").size(), requests);
    }

    // A fetch whose cache write fails is answered, and the write reported.
    void failedCacheWriteKeepsTheFetchedData()
    {
        ManualClock clock;
        StubbedErrorReporting reporting(clock, true);
        // The service keeps a pointer to an object local to this test, which is why the instance
        // is set back to null once the events are collected.
        SentryService::setInstance(&reporting.sentry());
        MemoryCache cache;
        cache.failWrites = true;
        Stack s = stack(m_backend->baseUrl(), cache);
        const auto meta = runUntilDone(s.repository->fetchMetaData(false, 60, QStringLiteral("2")));
        QVERIFY(meta->value->data);
        QCOMPARE(meta->value->data->heroesFor(QStringLiteral("mid")), QStringList({ "74", "11", "39" }));
        // Meta data and areas are written to the cache by separate paths, so both are run with
        // failing writes.
        const auto areas = runUntilDone(s.repository->fetchAreasToFocus({ QStringLiteral("carry") }, kSteamId), 10s);
        QVERIFY(areas->value->has_value());
        QCOMPARE((*areas->value)->roles(), QStringList { QStringLiteral("carry") });
        QVERIFY(cache.entries.isEmpty());

        // One event is expected for each of the two failed writes. They are copied out before the
        // reporting instance is cleared.
        const QList<Json> events = reporting.events(2);
        SentryService::setInstance(nullptr);
        // Searches the whole serialised event, so the check does not depend on which field carries
        // the message.
        const auto reported = [&events](const char *text) {
            for (const Json &event : events) {
                if (QString::fromStdString(event.dump()).contains(QLatin1String(text)))
                    return true;
            }
            return false;
        };
        QVERIFY(reported("Cache Error - Key: goal_settingrole=2&rank=rank-60&noCoach=false"));
        QVERIFY(reported("Cache Error - Key: goal_setting_areas_role=carry"));
    }

    // Follows one cache through a series of calls: the first fills it for two roles, the second
    // asks for just the role that is missing, and the third is served without a request. The order
    // matters because each step relies on what the earlier ones stored.
    void areasToFocus()
    {
        MemoryCache cache;
        Stack s = stack(m_backend->baseUrl(), cache);
        const auto first = runUntilDone(s.repository->fetchAreasToFocus(
            { QStringLiteral("carry"), QStringLiteral("carry"), QStringLiteral("mid") }, kSteamId));
        // The repeated carry is dropped and the order of first appearance is kept.
        QCOMPARE((*first->value)->roles(), QStringList({ "carry", "mid" }));
        QCOMPARE((*first->value)->steamId, kSteamId);
        QList<GoalSettingRole::Request> asked = m_role->requestsTo("/goal-setting");
        QCOMPARE(asked.size(), 1);
        // Both roles travel in a single request as repeated roles parameters, next to the steam
        // id. The body stays empty.
        QCOMPARE(asked[0].query.allQueryItemValues(QStringLiteral("roles")), QStringList({ "carry", "mid" }));
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("steam_id")), kSteamId);
        QVERIFY(asked[0].body.isEmpty());

        // Mid is cached now; only offlane is asked for, and the answer keeps
        // the cached role first.
        m_role->setGoals(QStringLiteral("offlane"), QJsonObject { { "focus_areas", QJsonArray { "Aura items" } } });
        const auto second = runUntilDone(
            s.repository->fetchAreasToFocus({ QStringLiteral("mid"), QStringLiteral("offlane") }, kSteamId));
        QCOMPARE((*second->value)->roles(), QStringList({ "mid", "offlane" }));
        QCOMPARE((*second->value)->goalsFor(QStringLiteral("offlane"))->focusAreas, QStringList { "Aura items" });
        asked = m_role->requestsTo("/goal-setting");
        // The role's request list is cumulative, so the second fetch is entry 1 of 2.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].query.allQueryItemValues(QStringLiteral("roles")), QStringList { "offlane" });

        // All cached: no request.
        QVERIFY(
            runUntilDone(s.repository->fetchAreasToFocus({ QStringLiteral("carry") }, kSteamId))->value->has_value());
        QCOMPARE(m_role->requestsTo("/goal-setting").size(), 2);
        // An empty role list has nothing to answer and gives no value rather than an empty record.
        QVERIFY(!runUntilDone(s.repository->fetchAreasToFocus({}, kSteamId))->value->has_value());
    }

    // The statuses are used up one per request, after which the role answers normally; that is why
    // a single 503 or 401 leads to success on the second request. Two failures in a row end the
    // attempt, and a 500 ends it after one. What is cached is then returned on its own.
    void areasRetryAndOffline_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("carryCached");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<int>("requests");
        QTest::addRow("503 then 200") << QList<int> { 503 } << true << false << QStringList { "carry", "mid" } << 2;
        QTest::addRow("401 then 200") << QList<int> { 401 } << true << false << QStringList { "carry", "mid" } << 2;
        QTest::addRow("503 twice, nothing cached") << QList<int> { 503, 503 } << true << false << QStringList() << 2;
        QTest::addRow("503 twice, carry cached")
            << QList<int> { 503, 503 } << true << true << QStringList { "carry" } << 2;
        QTest::addRow("500 is not retried") << QList<int> { 500 } << true << true << QStringList { "carry" } << 1;
        QTest::addRow("offline, nothing cached") << QList<int>() << false << false << QStringList() << 0;
        QTest::addRow("offline, carry cached") << QList<int>() << false << true << QStringList { "carry" } << 0;
    }

    void areasRetryAndOffline()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, online);
        QFETCH(bool, carryCached);
        QFETCH(QStringList, roles);
        QFETCH(int, requests);
        for (int status : statuses)
            m_role->scriptGoalSetting({ status });
        MemoryCache cache;
        // Only carry is planted, so the request goes out for mid alone, and a failed one leaves a
        // partial answer holding just carry.
        if (carryCached)
            cache.entries.insert(GoalSettingsLocalDataSourceImpl::areasCacheKey(QStringLiteral("carry")),
                QStringLiteral(R"({"focus_areas":["cached"],"games_analyzed":3,"personalized":false})"));
        Stack s = stack(m_backend->baseUrl(), cache, &online);
        const auto outcome = runUntilDone(
            s.repository->fetchAreasToFocus({ QStringLiteral("carry"), QStringLiteral("mid") }, kSteamId));
        QVERIFY(outcome->done);
        // A missing value is compared as an empty role list, so one column covers both full and
        // absent answers.
        QCOMPARE(outcome->value->has_value() ? (*outcome->value)->roles() : QStringList(), roles);
        // A partial answer from the cache still counts as a success.
        if (outcome->value->has_value())
            QVERIFY((*outcome->value)->success);
        QCOMPARE(m_role->requestsTo("/goal-setting").size(), requests);
    }

    // Bodies a broken or hostile backend may send: each ends as "no data",
    // never as a crash or a wrong record.
    void hostileBodies_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("body");
        // The brackets are balanced, so this is well-formed JSON; it has to be turned down for its
        // depth or its shape and not for a syntax error.
        const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
        QTest::addRow("poll: a list") << "poll" << QByteArray("[]");
        QTest::addRow("poll: invalid JSON") << "poll" << QByteArray("{\"status\":");
        QTest::addRow("poll: nested 600 deep")
            << "poll" << QByteArray("{\"status\":\"complete\",\"result\":" + deep + "}");
        // The text alone is 70000 bytes against a cap of 65536, so the body is refused although
        // its content would otherwise be a plausible result.
        QTest::addRow("poll: over the body cap")
            << "poll"
            << QByteArray("{\"status\":\"complete\",\"result\":{\"llm_summary\":\"" + QByteArray(70000, 'x') + "\"}}");
        // A missing status must not be taken for a pending one, which would keep the poll going;
        // the test expects a single poll.
        QTest::addRow("poll: no status") << "poll" << QByteArray("{\"result\":{}}");
        QTest::addRow("poll: result a text") << "poll" << QByteArray("{\"status\":\"complete\",\"result\":\"done\"}");
        QTest::addRow("poll: result of the wrong shape")
            << "poll" << QByteArray("{\"status\":\"complete\",\"result\":{\"session_overview\":{\"wins\":\"2\"}}}");
        QTest::addRow("areas: a list") << "areas" << QByteArray("[]");
        QTest::addRow("areas: empty body") << "areas" << QByteArray();
        QTest::addRow("areas: goals a list") << "areas" << QByteArray("{\"goals\":[1]}");
        QTest::addRow("areas: nested 600 deep") << "areas" << QByteArray("{\"goals\":" + deep + "}");
        QTest::addRow("meta: a number") << "meta" << QByteArray("42");
        QTest::addRow("meta: heroes of the wrong kind") << "meta" << QByteArray("{\"meta_heroes\":{\"carry\":[1]}}");
        QTest::addRow("benchmark: kda a text") << "benchmark" << QByteArray("{\"kda\":\"3\"}");
        QTest::addRow("benchmark: over the body cap")
            << "benchmark" << QByteArray("{\"x\":\"" + QByteArray(70000, 'x') + "\"}");
    }

    void hostileBodies()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        server.setRoute("POST", QStringLiteral("/session-summary"), ScriptedResponse::json(202, R"({"task_id":"t1"})"));
        // The same body is placed on each route under test, and the branch for the row calls the
        // one it is about. The submit keeps a good answer so that the poll is reached.
        server.setRoute("GET", QStringLiteral("/session-summary/t1"), ScriptedResponse::json(200, body));
        server.setRoute("POST", QStringLiteral("/goal-setting"), ScriptedResponse::json(200, body));
        server.setRoute("GET", QStringLiteral("/dota2-meta-dev/dota2-meta"), ScriptedResponse::json(200, body));
        server.setRoute(
            "GET", QStringLiteral("/stats-api-dev/v1/benchmark/1/mythic/carry"), ScriptedResponse::json(200, body));
        // No shared data: the index is missing, so every lookup falls back.
        MemoryCache cache;
        Stack s = stack(server.baseUrl(), cache);
        if (route == u"poll") {
            const auto outcome
                = runUntilDone(s.repository->analyzeSession({ std::nullopt }, { match("81", 1, "carry", 1, 1, 1) }));
            QCOMPARE(failureCode(*outcome->value), QStringLiteral("ANALYSIS_FAILED"));
            // A bad body ends the task at the first poll instead of being retried up to the
            // attempt limit.
            QCOMPARE(server.requestsTo(QStringLiteral("/session-summary/t1")).size(), 1);
        } else if (route == u"areas") {
            const auto outcome = runUntilDone(s.repository->fetchAreasToFocus({ QStringLiteral("carry") }, kSteamId));
            QVERIFY(outcome->done && !outcome->error);
            QVERIFY(!outcome->value->has_value());
            // The remote source's own answer is a data-layer exception.
            const auto remote = runUntilDone(s.remote->fetchAreasToFocus({ QStringLiteral("carry") }, kSteamId));
            QVERIFY(remote->errorAs<AppException>().has_value());
        } else if (route == u"meta") {
            const auto outcome = runUntilDone(s.repository->fetchMetaData(false, 60, QStringLiteral("carry")));
            QVERIFY(outcome->done && !outcome->error);
            QVERIFY(!outcome->value->data);
        } else {
            const auto outcome = runUntilDone(
                s.repository->fetchBenchmarkDataV2(1900, 1, QStringLiteral("Mythic"), QStringLiteral("carry")));
            QVERIFY(outcome->done && !outcome->error);
            QVERIFY(!outcome->value->data);
            // A lookup that made no request would also return no data, so the count proves that
            // the body was fetched and then refused.
            QCOMPARE(server.requestsTo(QStringLiteral("/stats-api-dev/v1/benchmark/1/mythic/carry")).size(), 1);
        }
    }

    // Outside text that goes into a path (a task id from the backend, a
    // role from the coach) stays one segment: it cannot reach another route.
    void outsideTextStaysOnePathSegment()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        // The benchmark answer itself does not matter here; the test looks at the request that
        // reached the server.
        server.setFallback(ScriptedResponse::json(404, "{}"));
        MemoryCache cache;
        Stack s = stack(server.baseUrl(), cache);
        runUntilDone(s.repository->fetchBenchmarkDataV2(
            1900, 1, QStringLiteral("legend?x=1"), QStringLiteral("../../session-summary")));
        // Shared data is tried before the fallback, so its index request may come first; the last
        // entry is the benchmark call.
        const QList<RecordedRequest> seen = server.requests();
        // The question mark appears in the recorded path and x=1 is absent from the query, so it
        // was sent escaped. The dots are still there as well: had they been resolved, the path
        // would have been shortened to another route.
        QCOMPARE(seen.last().path, QStringLiteral("/stats-api-dev/v1/benchmark/1/legend?x=1/../../session-summary"));
        QCOMPARE(seen.last().query, QStringLiteral("duration_seconds=1900"));
    }

    void taskIdStaysOneSegment()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        server.setRoute(
            "POST", QStringLiteral("/session-summary"), ScriptedResponse::json(202, R"({"task_id":"../admin?x=1"})"));
        // A 410 ends the task at its first poll, so exactly two requests are made: the submit and
        // the poll whose path is under test.
        server.setFallback(ScriptedResponse::json(410, "{}"));
        MemoryCache cache;
        Stack s = stack(server.baseUrl(), cache);
        runUntilDone(s.repository->analyzeSession({ std::nullopt }, { match("81", 1, "carry", 1, 1, 1) }));
        const QList<RecordedRequest> seen = server.requests();
        QCOMPARE(seen.size(), 2);
        // The id from the backend is kept as text behind /session-summary/. If it were joined
        // unescaped, the dots could lead to /admin and x=1 would become a query.
        QCOMPARE(seen[1].path, QStringLiteral("/session-summary/../admin?x=1"));
        QVERIFY(seen[1].query.isEmpty());
    }
};

// Provides a main() with an event loop but no GUI, which the sockets and coroutines need. Because
// the Q_OBJECT class is defined in a source file, its generated moc code has to be included below,
// after the class definition.
QTEST_GUILESS_MAIN(TestGoalSettingsRepository)
#include "tst_goal_settings_repository.moc"
