// The performance provider over a scripted repository and a scripted
// mini-goals source whose answers are released by hand: what a load shows
// and keeps when it fails, which answers are dropped when a newer load, a
// new player or a reset took over, the trend-only reload, the derived
// values, and the reports, analytics context and profile milestone it
// sends through recording hooks.

#include "core/services/telemetry/error_reporter.h"
#include "core/utils/icon_helpers.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "presentation/providers/performance_provider.h"
#include "support/fake_player_stats_repository.h"
#include "support/log_capture.h"
#include "support/task_probe.h"
#include "support/test_gate.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace quorvalis;
using test::FakePlayerStatsRepository;
using test::TestGate;

namespace {

const QString kToken = QStringLiteral("token-1");
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kOtherPlayer = QStringLiteral("76561198000000002");

using Repo = FakePlayerStatsRepository;

// Builds a profile with a chosen name and number of games in its trend list. Apart from those two,
// the content is fixed, so profiles from different calls can be told apart by name, by trend
// length or by pointer. With trends = 3 the match ids are 1000, 1001 and 1002.
std::shared_ptr<const PlayerStatsResponseModel> profileWithTrends(const QString &name, int trends)
{
    Json document = Json::parse(R"({
        "ai_insights": {"performance_summary": "Steady laner."},
        "quorvalis_metrics": {"avg_quorvalis_score": 6.5},
        "overview_summary": {"total_wins": 3},
        "role_distribution": {"Carry": {"games": 4}},
        "stat_classification": {"window": 50},
        "rank_info": 11
    })");
    document["player_name"] = name.toStdString();
    // Set even when trends is 0, so the document then carries an empty list rather than no
    // match_trends key.
    document["match_trends"] = Json::array();
    for (int i = 0; i < trends; ++i)
        document["match_trends"].push_back({ { "match_id", 1000 + i }, { "quorvalis_score", 5 } });
    return Repo::profile(document);
}

// Builds the smallest document that carries a goal: one role with one run. Tests read it back as
// roles.front().second.front().goals.
std::shared_ptr<const MiniGoalsDocument> miniGoalsFor(const QString &goal)
{
    auto document = std::make_shared<MiniGoalsDocument>();
    MiniGoalRun run;
    run.goals = QStringList { goal };
    document->roles.push_back({ QStringLiteral("carry"), { run } });
    return document;
}

class FakeMiniGoals final : public MiniGoalsRemoteDataSource
{
public:
    struct Answer
    {
        std::shared_ptr<const MiniGoalsDocument> document;
        // Gates are local variables of the tests. A QPointer turns null when its gate is
        // destroyed, so an answer still queued here cannot be left with a dangling one.
        QPointer<TestGate> gate;
    };
    // One per call, in order; afterwards none is answered at once.
    QList<Answer> answers;
    // Filled when a call starts, so a test can see that a request went out while its answer is
    // still held back.
    QStringList calls;

    // The id is taken by value because a coroutine may outlive its caller's argument while it
    // waits on the gate.
    QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> fetchMiniGoals(QString steamId) override
    {
        calls << steamId;
        // The answer is taken before any wait. A pending call therefore keeps its own answer, even
        // if a test assigns a new answers list in the meantime.
        const Answer next = answers.isEmpty() ? Answer {} : answers.takeFirst();
        // A gate opened before this call will not signal for it, so waiting on one would hang. The
        // everOpened check lets such a call answer straight away.
        if (next.gate && !next.gate->everOpened)
            co_await qCoro(next.gate.data(), &TestGate::opened);
        co_return next.document;
    }
};

// Error reports and custom keys, in order.
class RecordingReporter final : public ErrorReporter
{
public:
    QStringList events;
    void setCustomKey(const QString &key, const QVariant &value) override
    {
        // A null or empty value leaves nothing after the equals sign, as in "key error_code=".
        events << QStringLiteral("key %1=%2").arg(key, value.toString());
    }
    // The second argument is dropped, so tests check the error and its reason but not that text.
    QCoro::Task<> recordError(const QString &error, const QString &, const QString &reason) override
    {
        // The reason is written before the error, the reverse of the parameter order. Expected
        // strings in the tests follow this form.
        events << QStringLiteral("report %1 | %2").arg(reason, error);
        co_return;
    }
    QStringList reports() const { return events.filter(QStringLiteral("report ")); }
};

// A provider signed in as kPlayer, every outside effect recorded.
struct Rig
{
    // The test and the provider share this object, so answers can still be scripted and calls
    // inspected after the provider was built.
    std::shared_ptr<Repo> repository = std::make_shared<Repo>();
    std::shared_ptr<FakeMiniGoals> miniGoals = std::make_shared<FakeMiniGoals>();
    // The provider gets a plain pointer to this member. Members are destroyed in reverse order, so
    // the reporter outlives the provider declared below it.
    RecordingReporter reporter;
    // Analytics and consent calls, in order.
    QStringList telemetry;
    bool milestonePending = true;
    bool milestoneFails = false;
    // One entry for each time the provider asks for a repository, which shows when a new token
    // made it build another.
    QStringList tokensBuiltFor;
    // Keep this below everything the hooks write to: the hooks capture the rig, and the provider
    // must be gone before those members are.
    std::unique_ptr<PerformanceProvider> provider;
    std::unique_ptr<QSignalSpy> changed;

    // Each hook captures this, so a rig has to stay at the address where it was built. Tests
    // create it as a local variable and do not move it.
    Rig()
    {
        PerformanceProvider::Dependencies d;
        // Every token gets the same scripted repository, so a new sign-in continues with the same
        // answers and the same call record.
        d.repository = [this](const QString &token) {
            tokensBuiltFor << token;
            return repository;
        };
        d.miniGoals = [this](const QString &) { return miniGoals; };
        d.reporter = &reporter;
        // The hooks are coroutine lambdas that finish without suspending, so their captures are
        // not used after the call has returned. A hook that waited would need its lambda to live
        // until it resumed.
        d.setAnalyticsContext = [this](qint64 rank, QString name, double average) -> QCoro::Task<> {
            telemetry << QStringLiteral("context %1 %2 %3").arg(rank).arg(name).arg(average);
            co_return;
        };
        d.logEvent = [this](QString event) -> QCoro::Task<> {
            telemetry << "event " + event;
            co_return;
        };
        d.isMilestonePending = [this](QString key) -> QCoro::Task<bool> {
            // Recorded before the possible throw, so a failed check still counts as an attempt.
            telemetry << "pending? " + key;
            // Thrown inside a coroutine, the exception reaches the provider when it awaits the
            // result, as it would from a real lookup that failed.
            if (milestoneFails)
                throw std::runtime_error("consent records unreachable");
            co_return milestonePending;
        };
        d.markMilestoneCompleted = [this](QString key) -> QCoro::Task<> {
            telemetry << "completed " + key;
            co_return;
        };
        provider = std::make_unique<PerformanceProvider>(std::move(d));
        // Signing in comes before the spy is attached, so the change counts in the tests start
        // from a signed-in provider at 0.
        provider->updateAuth(kToken, false, kPlayer);
        changed = std::make_unique<QSignalSpy>(provider.get(), &PerformanceProvider::changed);
    }

    // Starts a load and runs the pending events once without waiting for the load to end. With a
    // closed gate it returns in the middle of the load, which is how tests look at the state in
    // between.
    void load(const QString &steamId = kPlayer)
    {
        test::startTask(provider->loadPlayerStats(steamId));
        QCoreApplication::processEvents();
    }
    void trend(int limit)
    {
        test::startTask(provider->updateTrendData(limit));
        QCoreApplication::processEvents();
    }
    // Opens the gate and runs the events, so that what waited on it has been handled by the time
    // the caller checks the result.
    static void open(TestGate &gate)
    {
        gate.open();
        QCoreApplication::processEvents();
    }
    // Compared as text so that a failing check prints the state's name instead of a number.
    QString state() const { return PerformanceProvider::stateText(provider->state()); }
    QString view() const { return PerformanceProvider::stateText(provider->profileViewState()); }
    // Lists the match limit of every repository call in order. Full loads and trend reloads both
    // appear here, so the sequence shows which of them ran and with what range.
    QList<int> limits() const
    {
        QList<int> out;
        for (const auto &call : repository->calls)
            out << call.matchLimit;
        return out;
    }
};

} // namespace

// Lets a failure pointer travel through a test data column and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::shared_ptr<const Failure>)

class TestPerformanceProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rank table has to be ready before the first load, because the tests expect rank code 11
    // to come out as "Herald 1".
    void initTestCase() { QVERIFY(test::runUntilDone(RankIconHelper::initialize())->done); }

    // Profile and mini goals wait on separate gates, so each stage of a load can be checked by
    // itself. One load gives three change signals: started, profile shown, mini goals shown.
    void loadShowsTheProfileAndItsMiniGoals()
    {
        Rig rig;
        QCOMPARE(rig.view(), QStringLiteral("ProfileViewState.building"));
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.initial"));
        TestGate profileGate;
        TestGate goalsGate;
        const auto profile = profileWithTrends(QStringLiteral("Nyx Main"), 3);
        const auto goals = miniGoalsFor(QStringLiteral("obs_placed"));
        rig.repository->answer(Repo::found(profile), &profileGate);
        rig.miniGoals->answers = { { goals, &goalsGate } };

        rig.load();
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.loading"));
        QCOMPARE(rig.provider->currentSteamId(), std::optional(kPlayer));
        QCOMPARE(rig.limits(), QList<int>({ 20 }));
        // The mini goals are asked for while the profile is still held back, so the two requests
        // do not wait for each other.
        QCOMPARE(rig.miniGoals->calls, QStringList({ kPlayer }));
        QCOMPARE(rig.changed->count(), 1);
        QVERIFY(!rig.provider->miniGoals());

        Rig::open(profileGate);
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.loaded"));
        QCOMPARE(rig.view(), QStringLiteral("ProfileViewState.content"));
        QCOMPARE(rig.provider->playerStats(), profile);
        QVERIFY(!rig.provider->failure());
        QCOMPARE(rig.changed->count(), 2);
        // The rank comes from the table by its code, whatever the document
        // names it.
        QCOMPARE(rig.provider->rankName(), std::optional(QStringLiteral("Herald 1")));
        QCOMPARE(rig.provider->aiPerformanceSummary(), std::optional(QStringLiteral("Steady laner.")));
        QCOMPARE(rig.reporter.events,
            QStringList({ "key rank_info=11", "key rank_name=Herald 1", "key average_quorvalis_score=6.5" }));
        // The analytics context has to come first, ahead of the milestone calls that are recorded
        // in the same list.
        QCOMPARE(rig.telemetry.first(), QStringLiteral("context 11 Herald 1 6.5"));

        Rig::open(goalsGate);
        QCOMPARE(rig.provider->miniGoals(), goals);
        QVERIFY(!rig.provider->miniGoalsUnavailable());
        QCOMPARE(rig.changed->count(), 3);

        // No document: unavailable, and the old one goes.
        rig.repository->answers = { Repo::found(profile) };
        // The first load used up the only scripted mini-goals answer, so this one gets a null
        // document at once.
        rig.load();
        QVERIFY(!rig.provider->miniGoals());
        QVERIFY(rig.provider->miniGoalsUnavailable());
    }

    // A failed load keeps what is on screen, or shows the stored copy for
    // the failures that may show one; it is reported once, with its kind.
    void failedLoads_data()
    {
        QTest::addColumn<std::shared_ptr<const Failure>>("failure");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("keys");
        // Used by two rows that differ only in whether a profile was on screen. Its code "503" is
        // not expected among the keys, unlike the code of a network or timeout failure.
        const auto server = std::make_shared<const ServerFailure>(QStringLiteral("Bad gateway"), QStringLiteral("503"));
        QTest::addRow("reload, server failure") << std::shared_ptr<const Failure>(server) << true << "loaded"
                                                << "before" << QStringList({ "key failure_type=ServerFailure" });
        // The state is "loaded" although the load failed, because the stored copy gives the view
        // something to show. The failure itself stays readable next to it.
        QTest::addRow("first load, server failure") << std::shared_ptr<const Failure>(server) << false << "loaded"
                                                    << "stored" << QStringList({ "key failure_type=ServerFailure" });
        QTest::addRow("first load, offline")
            << std::shared_ptr<const Failure>(std::make_shared<NetworkFailure>(
                   QStringLiteral("No internet connection"), QStringLiteral("NO_CONNECTION")))
            << false << "loaded"
            << "stored" << QStringList({ "key failure_type=NetworkFailure", "key error_code=NO_CONNECTION" });
        // A missing code is still sent as a key with an empty value, so this row expects two keys.
        QTest::addRow("first load, timed out without a code")
            << std::shared_ptr<const Failure>(std::make_shared<TimeoutFailure>(QStringLiteral("timed out"))) << false
            << "loaded"
            << "stored" << QStringList({ "key failure_type=TimeoutFailure", "key error_code=" });
        // This row and the two after it must not fall back to the stored copy. They end in the
        // error state with no profile.
        QTest::addRow("first load, not found") << std::shared_ptr<const Failure>(std::make_shared<NotFoundFailure>(
            QStringLiteral("Player stats unavailable (status 404)"), QStringLiteral("PLAYER_NOT_FOUND")))
                                               << false << "error"
                                               << "none" << QStringList({ "key failure_type=NotFoundFailure" });
        QTest::addRow("first load, refused token")
            << std::shared_ptr<const Failure>(std::make_shared<UnauthorizedFailure>(QStringLiteral("Invalid token")))
            << false << "error"
            << "none" << QStringList({ "key failure_type=UnauthorizedFailure" });
        QTest::addRow("first load, bad id")
            << std::shared_ptr<const Failure>(std::make_shared<ValidationFailure>(QStringLiteral("Invalid Steam ID")))
            << false << "error"
            << "none" << QStringList({ "key failure_type=ValidationFailure" });
    }
    void failedLoads()
    {
        QFETCH(std::shared_ptr<const Failure>, failure);
        QFETCH(bool, shownBefore);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QFETCH(QStringList, keys);
        Rig rig;
        const auto before = profileWithTrends(QStringLiteral("Before"), 1);
        // A stored copy exists in every row, so the "none" rows show that it was passed over and
        // not merely absent.
        rig.repository->stored = profileWithTrends(QStringLiteral("Stored"), 1);
        if (shownBefore) {
            rig.repository->answers = { Repo::found(before) };
            rig.load();
            // Drops the keys sent by the successful first load, leaving only what the failing one
            // reports.
            rig.reporter.events.clear();
        }
        rig.repository->answers = { Repo::failed(failure) };
        rig.load();

        QCOMPARE(rig.state(), "PlayerStatsState." + state);
        QCOMPARE(rig.provider->failure(), failure);
        // The comparison below is by pointer: the same object must be on screen, not an equal
        // copy.
        const auto expected = shown == u"before" ? before : shown == u"stored" ? rig.repository->stored : nullptr;
        QCOMPARE(rig.provider->playerStats(), expected);
        QCOMPARE(rig.view(),
            expected ? QStringLiteral("ProfileViewState.content") : QStringLiteral("ProfileViewState.error"));
        // Only a load without a profile on screen reads the stored copy.
        QCOMPARE(rig.repository->storedReads, shown == u"stored" ? 1 : 0);
        // A copy, because takeFirst() below removes the report from it. The message of a failing
        // check still prints the full list.
        QStringList events = rig.reporter.events;
        // One report plus the expected keys. A second report for the same failure would break this
        // count.
        QCOMPARE(events.size(), keys.size() + 1);
        // mid(17) cuts off "key failure_type=", which is 17 characters long, so "key
        // failure_type=ServerFailure" leaves "ServerFailure". Only the start is compared, as the
        // failure's own text follows. Taking the report out leaves just the keys for the last
        // check.
        QVERIFY2(events.takeFirst().startsWith(
                     "report Provider Error - PerformanceProvider.loadPlayerStats failed | " + keys.first().mid(17)),
            qPrintable(rig.reporter.events.join(u'\n')));
        QCOMPARE(events, keys);
    }

    void needsRefreshAndRetry()
    {
        Rig rig;
        QVERIFY(rig.provider->needsRefresh(kPlayer));
        // Nothing asked yet and nobody signed in: nothing to retry.
        rig.provider->updateAuth(kToken, false, QString());
        // The empty player id set above replaces the one from the rig, so a retry has no player to
        // load and must not reach the repository.
        test::startTask(rig.provider->retryLoad());
        QVERIFY(rig.repository->calls.isEmpty());

        rig.provider->updateAuth(kToken, false, kPlayer);
        TestGate gate;
        // The first answer fails once its gate opens and the second succeeds at once, so the first
        // load and the later retry have different outcomes.
        rig.repository->answer(Repo::failed(std::make_shared<NotFoundFailure>(QStringLiteral("gone"))), &gate);
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("Nyx"), 1)));
        rig.load();
        // A load runs: a retry waits for it rather than starting another.
        test::startTask(rig.provider->retryLoad());
        QCOMPARE(rig.repository->calls.size(), 1);
        Rig::open(gate);
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.error"));
        // A load that ended in an error does not count as fresh data, so the same player still
        // needs a refresh.
        QVERIFY(rig.provider->needsRefresh(kPlayer));

        test::startTask(rig.provider->retryLoad());
        QCoreApplication::processEvents();
        QCOMPARE(rig.repository->calls.size(), 2);
        // The retry asks for the player of the failed load without being given an id.
        QCOMPARE(rig.repository->calls.last().steamId, kPlayer);
        QVERIFY(!rig.provider->needsRefresh(kPlayer));
        // Freshness belongs to one player: having data for kPlayer says nothing about
        // kOtherPlayer.
        QVERIFY(rig.provider->needsRefresh(kOtherPlayer));

        rig.provider->reset();
        QVERIFY(rig.provider->needsRefresh(kPlayer));
    }

    void improvementImpact_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<QString>("text");
        // Stands for an optional bool: -1 is no direction, 0 is a decline and 1 is an improvement.
        QTest::addColumn<int>("positive"); // -1: none
        QTest::addColumn<double>("value");
        // The hidden flag wins over a usable number: 40 is present, yet the result is the same as
        // for no value.
        QTest::addRow("hidden") << QByteArray(R"({"hidden": true, "quorvalis_improvement_percentage": 40})") << "0%"
                                << -1 << 0.0;
        QTest::addRow("zero") << QByteArray(R"({"quorvalis_improvement_percentage": 0.0})") << "0%" << -1 << 0.0;
        QTest::addRow("absent") << QByteArray("{}") << "0%" << -1 << 0.0;
        // The sign moves into the direction and the value keeps the magnitude: -12.345 gives
        // 12.345, shown with one decimal as "12.3%", and positive is false.
        QTest::addRow("down") << QByteArray(R"({"quorvalis_improvement_percentage": -12.345})") << "12.3%" << 0
                              << 12.345;
        QTest::addRow("up, an integer") << QByteArray(R"({"quorvalis_improvement_percentage": 7})") << "7.0%" << 1
                                        << 7.0;
        // A number sent as text is parsed like a real one: "2.26" is rounded to "2.3%". The row
        // below covers text that is no number, which counts as absent.
        QTest::addRow("a numeric text") << QByteArray(R"({"quorvalis_improvement_percentage": "2.26"})") << "2.3%" << 1
                                        << 2.26;
        QTest::addRow("not a number") << QByteArray(R"({"quorvalis_improvement_percentage": "n/a"})") << "0%" << -1
                                      << 0.0;
    }
    void improvementImpact()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(QString, text);
        QFETCH(int, positive);
        QFETCH(double, value);
        Rig rig;
        QCOMPARE(rig.provider->improvementImpact().text, QStringLiteral("0%")); // no profile
        Json document = Json::object();
        document["quorvalis_metrics"] = Json::parse(metrics.toStdString());
        rig.repository->answers = { Repo::found(Repo::profile(document)) };
        rig.load();
        const ImprovementImpact impact = rig.provider->improvementImpact();
        QCOMPARE(impact.text, text);
        // Turns the column back into an optional: -1 becomes nullopt, 0 false and 1 true.
        QCOMPARE(impact.positive, positive < 0 ? std::nullopt : std::optional(positive == 1));
        QCOMPARE(impact.value, value);
    }

    // Kept apart from the table above because JSON text has no way to write NaN, so the value has
    // to be put into the document directly.
    void notANumberImprovement()
    {
        Rig rig;
        Json document = Json::object();
        document["quorvalis_metrics"] = { { "quorvalis_improvement_percentage", std::nan("") } };
        rig.repository->answers = { Repo::found(Repo::profile(document)) };
        rig.load();
        const ImprovementImpact impact = rig.provider->improvementImpact();
        QCOMPARE(impact.text, QStringLiteral("NaN%"));
        // NaN is neither zero nor absent here, so it keeps a direction. That direction is false,
        // since NaN is not greater than 0.
        QCOMPARE(impact.positive, std::optional(false));
        QVERIFY(std::isnan(impact.value));
    }

    // Only the trend list is replaced, also by the stored copy while
    // offline; the chart's number of games is kept for full reloads until
    // a reset.
    void trendReload()
    {
        Rig rig;
        const auto profile = profileWithTrends(QStringLiteral("Nyx"), 20);
        rig.repository->answers = { Repo::found(profile) };
        rig.load();
        TestGate gate;
        // Differs from the shown profile in name and trend length, so the checks below can tell
        // which parts were taken from it.
        const auto offline = profileWithTrends(QStringLiteral("Stored"), 50);
        rig.repository->answers = {};
        rig.repository->answer(Repo::found(offline, true), &gate);
        rig.trend(50);
        // The flag is checked while the gate is closed, since it is set only for as long as the
        // answer is outstanding.
        QVERIFY(rig.provider->isTrendLoading());
        Rig::open(gate);
        QVERIFY(!rig.provider->isTrendLoading());

        const auto shown = rig.provider->playerStats();
        // The profile on screen is const and shared, so the new trends arrive in a new object and
        // holders of the old pointer see no change.
        QVERIFY(shown != profile);
        QCOMPARE(shown->matchTrends, offline->matchTrends);
        // The answer is named "Stored". Seeing "Nyx" here means that only its trend list was used.
        QCOMPARE(shown->playerName, QStringLiteral("Nyx"));
        QCOMPARE(shown->aiInsights, profile->aiInsights);
        QCOMPARE(shown->quorvalisMetrics, profile->quorvalisMetrics);
        QCOMPARE(shown->overviewSummary, profile->overviewSummary);
        QCOMPARE(shown->roleDistribution, profile->roleDistribution);
        QCOMPARE(shown->statClassification, profile->statClassification);
        QCOMPARE(shown->aiInsightsRaw, profile->aiInsightsRaw);

        // A failed trend reload changes nothing and reports nothing.
        rig.reporter.events.clear();
        rig.repository->answers = { Repo::failed(std::make_shared<ServerFailure>(QStringLiteral("down"))) };
        rig.trend(50);
        // Compared by pointer, so even replacing the profile with an equal copy would fail.
        QCOMPARE(rig.provider->playerStats(), shown);
        QVERIFY(rig.reporter.events.isEmpty());

        // A full reload keeps the chart's 50 games; 10 asks for the usual 20.
        rig.repository->answers = { Repo::found(profile) };
        rig.load();
        rig.trend(10);
        rig.load();
        // In order: first load 20, trend 50, failed trend 50, full reload 50, trend 10, full
        // reload 20. The chart's range carries over to a full reload when it is 50, but 10 is
        // raised to 20.
        QCOMPARE(rig.limits(), QList<int>({ 20, 50, 50, 50, 10, 20 }));

        rig.trend(50);
        rig.provider->reset();
        rig.provider->updateAuth(kToken, false, kPlayer);
        rig.load();
        // Without the reset this load would ask for 50, as the reload after the first trend(50)
        // did.
        QCOMPARE(rig.limits().last(), 20);
    }

    // The chart's range changed while a full load ran, and its reload
    // answered first: the trend is loaded again for the new range.
    void rangeChangedDuringALoad()
    {
        Rig rig;
        TestGate loadGate;
        // Answers are handed out in call order: the full load takes the gated one and the trend
        // reload the one below it, so the later call finishes first.
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("Reloaded"), 20)), &loadGate);
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("Trend"), 50)));
        rig.load();
        rig.trend(50); // nothing on screen yet to put it on
        Rig::open(loadGate);
        // The full load asked for 20 games, but the range was 50 by the time it answered. The
        // third call is the provider's own follow-up; no test code asks for it.
        QCOMPARE(rig.limits(), QList<int>({ 20, 50, 50 }));
        QCOMPARE(rig.provider->playerStats()->playerName, QStringLiteral("Reloaded"));
        // The name comes from the full load and the 50 games from the newer range, so the profile
        // is a mix of both.
        QCOMPARE(rig.provider->playerStats()->matchTrends->size(), size_t(50));
        QVERIFY(!rig.provider->isTrendLoading());
    }

    // The latest-started load wins; what an older load, an older trend
    // reload or another player asked for is dropped when it answers.
    void staleAnswersAreDropped()
    {
        Rig rig;
        TestGate first;
        TestGate second;
        const auto older = profileWithTrends(QStringLiteral("Older"), 1);
        const auto newer = profileWithTrends(QStringLiteral("Newer"), 1);
        rig.repository->answer(Repo::found(older), &first);
        rig.repository->answer(Repo::found(newer), &second);
        rig.repository->answer(Repo::found(newer));
        rig.load();
        rig.load();
        // Opened in reverse order on purpose: the newer profile is already on screen when the
        // older answer arrives and must not replace it.
        Rig::open(second);
        Rig::open(first);
        QCOMPARE(rig.provider->playerStats(), newer);

        // A trend reload started before a load belongs to the replaced
        // profile.
        TestGate trendGate;
        // Empties the script so that the gated trend answer is the next one to be handed out.
        rig.repository->answers = {};
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("Trend"), 50)), &trendGate);
        rig.repository->answer(Repo::found(newer));
        rig.trend(50);
        rig.load();
        // Checked before the old trend answer is released: the newer load has already ended the
        // loading state, so the chart does not wait for a reload that no longer matters.
        QVERIFY(!rig.provider->isTrendLoading());
        Rig::open(trendGate);
        QCOMPARE(rig.provider->playerStats(), newer);
        QVERIFY(!rig.provider->isTrendLoading());
    }

    void anotherPlayersLateAnswersAreNeverShown()
    {
        Rig rig;
        // Puts a profile of the first player on screen, so that switching accounts has something
        // to clear.
        rig.repository->answers = { Repo::found(profileWithTrends(QStringLiteral("A earlier"), 1)) };
        rig.load();
        TestGate profileA;
        TestGate goalsA;
        const auto profileB = profileWithTrends(QStringLiteral("B"), 1);
        rig.repository->answers = {};
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("A late"), 1)), &profileA);
        rig.repository->answer(Repo::found(profileB));
        rig.miniGoals->answers = { { miniGoalsFor(QStringLiteral("A goal")), &goalsA }, { nullptr, nullptr } };
        rig.load();
        rig.changed->clear();

        // Signing in as B clears A at once, and says so.
        rig.provider->updateAuth(QStringLiteral("token-2"), false, kOtherPlayer);
        // Clearing the old player is announced with one signal, not one for each value that
        // changes.
        QCOMPARE(rig.changed->count(), 1);
        QVERIFY(!rig.provider->playerStats());
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.initial"));
        QCOMPARE(rig.provider->currentSteamId(), std::nullopt);
        // The new token makes the provider build a second repository. The first entry comes from
        // the sign-in in the rig's constructor.
        QCOMPARE(rig.tokensBuiltFor, QStringList({ kToken, QStringLiteral("token-2") }));

        // The first player's pending request has already taken its answer, so replacing the list
        // affects only the next call.
        rig.miniGoals->answers = { { miniGoalsFor(QStringLiteral("B goal")), nullptr } };
        rig.load(kOtherPlayer);
        QCOMPARE(rig.provider->playerStats(), profileB);
        // Both late answers of the first player arrive after the second player's data is complete.
        // Neither the profile nor the mini goals may change.
        Rig::open(profileA);
        Rig::open(goalsA);
        QCOMPARE(rig.provider->playerStats(), profileB);
        QCOMPARE(rig.provider->miniGoals()->roles.front().second.front().goals, QStringList({ "B goal" }));
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.loaded"));
    }

    // The player is the same in both loads, so comparing player ids could not tell these answers
    // apart. Only the order of the loads can.
    void miniGoalsOfAnEarlierLoadAreDropped()
    {
        Rig rig;
        TestGate gate;
        rig.miniGoals->answers
            = { { miniGoalsFor(QStringLiteral("first")), &gate }, { miniGoalsFor(QStringLiteral("second")), nullptr } };
        rig.load();
        rig.load(); // the same player again: the later load owns them
        QCOMPARE(rig.provider->miniGoals()->roles.front().second.front().goals, QStringList({ "second" }));
        Rig::open(gate);
        QCOMPARE(rig.provider->miniGoals()->roles.front().second.front().goals, QStringList({ "second" }));
    }

    void resetAfterAFailure()
    {
        Rig rig;
        rig.repository->answers = { Repo::failed(std::make_shared<NotFoundFailure>(QStringLiteral("gone"))) };
        rig.load();
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.error"));
        TestGate gate;
        rig.repository->answers = {};
        // This answer is held across the reset to show that it is dropped when it finally arrives.
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("late"), 1)), &gate);
        rig.load();
        rig.changed->clear();

        rig.provider->reset();
        // A reset clears profile, failure, player and sign-in, yet sends a single signal.
        QCOMPARE(rig.changed->count(), 1);
        QCOMPARE(rig.state(), QStringLiteral("PlayerStatsState.initial"));
        QCOMPARE(rig.view(), QStringLiteral("ProfileViewState.building"));
        QVERIFY(!rig.provider->failure());
        QCOMPARE(rig.provider->currentSteamId(), std::nullopt);
        // A reset also signs out, which is why other tests call updateAuth() again before they
        // load.
        QVERIFY(rig.provider->token().isEmpty() && rig.provider->steamId().isEmpty());
        Rig::open(gate);
        QVERIFY(!rig.provider->playerStats());
        // Still the one signal from the reset: a dropped answer changes nothing and must not wake
        // the view.
        QCOMPARE(rig.changed->count(), 1);
        // No repository until the next sign-in.
        rig.load();
        // The two calls are the failed load and the held one. The load after the reset adds none.
        QCOMPARE(rig.repository->calls.size(), 2);
    }

    // Once per success until a reset; a failed check tries again on the
    // next success.
    void profileMilestone()
    {
        Rig rig;
        test::LogCapture log;
        rig.milestoneFails = true;
        rig.load();
        // A failing milestone check is caught and written to the log instead of breaking the load
        // it belongs to.
        QVERIFY(log.contains(
            QStringLiteral("[PerformanceProvider] mls_pprofile check/update failed: consent records unreachable")));
        rig.milestoneFails = false;
        rig.load();
        rig.load();
        QCOMPARE(rig.telemetry.filter(QStringLiteral("context")).size(), 3);
        // The pattern keeps every entry that does not begin with "context". Load one asks and
        // fails, load two asks, sends the event and marks it completed, and load three does
        // nothing more, which gives these four entries.
        QCOMPARE(rig.telemetry.filter(QRegularExpression(QStringLiteral("^(?!context)"))),
            QStringList(
                { "pending? _is_mls_pp", "pending? _is_mls_pp", "event mls_pprofile", "completed _is_mls_pp" }));

        rig.telemetry.clear();
        rig.milestonePending = false;
        rig.provider->reset();
        rig.provider->updateAuth(kToken, false, kPlayer);
        rig.load();
        rig.load();
        // Two loads, one question: the answer that nothing is pending is remembered as well, until
        // the next reset.
        QCOMPARE(rig.telemetry.filter(QStringLiteral("pending?")), QStringList({ "pending? _is_mls_pp" }));
        QVERIFY(rig.telemetry.filter(QStringLiteral("event")).isEmpty());
    }

    void disposedProviderDropsAnswers()
    {
        Rig rig;
        TestGate gate;
        rig.repository->answer(Repo::found(profileWithTrends(QStringLiteral("late"), 1)), &gate);
        rig.load();
        rig.changed->clear();
        // Disposing while a load waits must make the late answer harmless: no profile is stored
        // and no signal is sent.
        rig.provider->dispose();
        Rig::open(gate);
        QVERIFY(!rig.provider->playerStats());
        QCOMPARE(rig.changed->count(), 0);
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the event processing that the rig's
// helpers depend on.
QTEST_GUILESS_MAIN(TestPerformanceProvider)
#include "tst_performance_provider.moc"
