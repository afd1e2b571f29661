// The profile tab's role insights over a real performance provider: parsed
// off the GUI thread, the very same object while the profile's inputs stay
// the same, a new one for a new classification, stale parses dropped, and
// the mini goals with their own notification.

#include "core/utils/detached_task.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "support/fake_player_stats_repository.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace quorvalis;
using test::FakePlayerStatsRepository;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

class FakeMiniGoals final : public MiniGoalsRemoteDataSource
{
public:
    QList<std::shared_ptr<const MiniGoalsDocument>> answers;

    QCoro::Task<std::shared_ptr<const MiniGoalsDocument>> fetchMiniGoals(QString) override
    {
        co_return answers.isEmpty() ? nullptr : answers.takeFirst();
    }
};

Json document(const char *player, const char *classification = R"({"carry": {"games_in_window": 9,
    "categories": {"e": {"stats": {"net_worth": {"source": "qzv992_tagged", "verdict": "strength", "n": 9}}}}}})")
{
    Json profile = { { "player_name", player }, { "total_matches_available", 9 } };
    if (classification)
        profile["stat_classification"] = Json::parse(classification);
    return profile;
}

struct Rig
{
    std::shared_ptr<FakePlayerStatsRepository> stats = std::make_shared<FakePlayerStatsRepository>();
    std::shared_ptr<FakeMiniGoals> goals = std::make_shared<FakeMiniGoals>();
    PerformanceProvider performance { dependencies(), nullptr };
    // One worker that a test may hold up.
    QThreadPool pool;
    QSemaphore release;

    Rig()
    {
        pool.setMaxThreadCount(1);
        performance.updateAuth(QStringLiteral("token-1"), true, kPlayer);
    }
    ~Rig()
    {
        release.release(100);
        pool.waitForDone();
    }
    PerformanceProvider::Dependencies dependencies()
    {
        PerformanceProvider::Dependencies d = test::performanceDependencies(stats);
        d.miniGoals = [this](const QString &) { return goals; };
        return d;
    }
    std::unique_ptr<PerformanceScreenController> controller()
    {
        PerformanceScreenController::Collaborators c;
        c.provider = &performance;
        c.parsePool = &pool;
        return std::make_unique<PerformanceScreenController>(c);
    }
    void hold(std::shared_ptr<const PlayerStatsResponseModel> profile)
    {
        stats->answers.clear();
        stats->answer(FakePlayerStatsRepository::found(std::move(profile)));
        runDetached(performance.loadPlayerStats(kPlayer), QStringLiteral("test load"));
        QCoreApplication::processEvents();
    }
    // Keeps the worker busy until `release` is given one permit.
    void holdWorker()
    {
        pool.start([this] { release.acquire(); });
    }
};

const RoleInsightsData *shown(const PerformanceScreenController &tab)
{
    return tab.roleInsights().data().get();
}

bool settled(const PerformanceScreenController &tab)
{
    return QTest::qWaitFor([&tab] { return !tab.roleInsightsPending(); }, 5000);
}

} // namespace

class TestRoleInsightsMemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameInputsKeepTheSameObject()
    {
        Rig rig;
        const auto profile = FakePlayerStatsRepository::profile(document("Ana"));
        rig.hold(profile);
        auto tab = rig.controller();
        QVERIFY(settled(*tab));
        QVERIFY(tab->roleInsights().valid());
        const std::shared_ptr<const RoleInsightsData> first = tab->roleInsights().data();
        QCOMPARE(first->playerName, QStringLiteral("Ana"));
        QVERIFY(first->sheetFor(RiRole::carry));

        QSignalSpy insightsChanged(tab.get(), &PerformanceScreenController::roleInsightsChanged);
        QSignalSpy changed(tab.get(), &PerformanceScreenController::changed);
        // The very same profile again, then a trend reload: a new root over the same objects.
        rig.hold(profile);
        rig.stats->answers.clear();
        rig.stats->answer(FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(Json::object())));
        runDetached(rig.performance.updateTrendData(50), QStringLiteral("trend"));
        QCoreApplication::processEvents();
        QVERIFY(rig.performance.playerStats() != profile);
        QCOMPARE(rig.performance.playerStats()->statClassification, profile->statClassification);
        QVERIFY(!changed.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(insightsChanged.count(), 0);
        QCOMPARE(shown(*tab), first.get());

        // The same document read again: new objects, so a new parse and a new result.
        rig.hold(FakePlayerStatsRepository::profile(document("Ana")));
        QVERIFY(QTest::qWaitFor([&] { return shown(*tab) != first.get(); }, 5000));
        QVERIFY(tab->roleInsights().valid());
        QCOMPARE(tab->roleInsights().data()->playerName, QStringLiteral("Ana"));
        QCOMPARE(insightsChanged.count(), 1);
    }

    void parsesOnTheWorkerAndDropsStaleResults()
    {
        Rig rig;
        auto tab = rig.controller();
        QVERIFY(!tab->roleInsights().valid());
        QVERIFY(!tab->roleInsightsPending());

        // The first profile's parse waits behind the held worker: nothing yet, pending.
        rig.holdWorker();
        rig.hold(FakePlayerStatsRepository::profile(document("First")));
        QVERIFY(tab->roleInsightsPending());
        QVERIFY(!tab->roleInsights().valid());

        // A second profile arrives before the first parse ran.
        QList<const RoleInsightsData *> seen;
        connect(tab.get(), &PerformanceScreenController::roleInsightsChanged, tab.get(), [&] { seen << shown(*tab); });
        rig.hold(FakePlayerStatsRepository::profile(document("Second")));
        rig.release.release();
        QVERIFY(settled(*tab));
        QVERIFY(rig.pool.waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(tab->roleInsights().data()->playerName, QStringLiteral("Second"));

        // While a new profile parses the previous object stays.
        const RoleInsightsData *second = shown(*tab);
        rig.holdWorker();
        rig.hold(FakePlayerStatsRepository::profile(document("Third")));
        QVERIFY(!tab->roleInsightsPending());
        QCOMPARE(shown(*tab), second);
        rig.release.release();
        QVERIFY(QTest::qWaitFor([&] { return shown(*tab) != second; }, 5000));
        QCOMPARE(tab->roleInsights().data()->playerName, QStringLiteral("Third"));
    }

    void noOrUnreadableClassificationIsUnavailable()
    {
        Rig rig;
        rig.hold(FakePlayerStatsRepository::profile(document("Ana")));
        auto tab = rig.controller();
        QVERIFY(settled(*tab));
        QVERIFY(tab->roleInsights().valid());

        // No classification: at once, no worker asked.
        rig.hold(FakePlayerStatsRepository::profile(document("Ana", nullptr)));
        QVERIFY(!tab->roleInsights().valid());
        QVERIFY(!tab->roleInsightsPending());

        // A classification too deep to read back.
        PlayerStatsResponseModel deep = *FakePlayerStatsRepository::profile(document("Ana"));
        const std::string nested = std::string(10000, '[') + std::string(10000, ']');
        deep.statClassification = std::make_shared<const RawJsonObject>(RawJsonObject { "{\"carry\":" + nested + "}" });
        // The worker waits, so the pending state cannot have passed already.
        rig.holdWorker();
        rig.hold(std::make_shared<const PlayerStatsResponseModel>(deep));
        QVERIFY(tab->roleInsightsPending());
        rig.release.release();
        QVERIFY(settled(*tab));
        QVERIFY(!tab->roleInsights().valid());

        // A tab closed while its parse runs receives nothing.
        rig.holdWorker();
        rig.hold(FakePlayerStatsRepository::profile(document("Late")));
        tab.reset();
        rig.release.release();
        QVERIFY(rig.pool.waitForDone(5000));
        QCoreApplication::processEvents();
    }

    void miniGoalsHaveTheirOwnSignal()
    {
        Rig rig;
        const auto goals = std::make_shared<const MiniGoalsDocument>();
        rig.goals->answers = { goals, goals };
        auto tab = rig.controller();
        QVERIFY(!tab->miniGoals().valid());
        QSignalSpy goalsChanged(tab.get(), &PerformanceScreenController::miniGoalsChanged);
        QSignalSpy insightsChanged(tab.get(), &PerformanceScreenController::roleInsightsChanged);

        const auto profile = FakePlayerStatsRepository::profile(document("Ana", nullptr));
        rig.hold(profile);
        QVERIFY(QTest::qWaitFor([&] { return tab->miniGoals().valid(); }, 5000));
        QCOMPARE(tab->miniGoals().document(), goals);
        QCOMPARE(goalsChanged.count(), 1);
        // The same document again changes nothing; neither do the role insights.
        rig.hold(profile);
        QCoreApplication::processEvents();
        QCOMPARE(goalsChanged.count(), 1);
        QCOMPARE(insightsChanged.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRoleInsightsMemo)
#include "tst_role_insights_memo.moc"
