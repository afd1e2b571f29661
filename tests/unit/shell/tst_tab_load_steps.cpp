// The tabs' load steps over their providers: the profile tab loads the
// profile unless the signed-in player's is held, and hands the rank of the
// profile it holds to the goals page, also on a pull, which always loads;
// the game analysis tab loads the
// history the first time (the loading view) and refreshes it quietly when the
// held one is already this player's, and goes on refreshing it every minute
// only while the app is in the foreground.

#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/icon_helpers.h"
#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/screens/game_analysis/game_analysis_controller.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "support/fake_player_stats_repository.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;
using test::FakePlayerStatsRepository;
using test::ManualClock;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

template<typename Controller, typename Collaborators>
std::unique_ptr<Controller> openTabOf(Collaborators collaborators)
{
    // As QML makes it, then its first frame.
    auto tab = std::make_unique<Controller>(std::move(collaborators));
    tab->classBegin();
    tab->componentComplete();
    QCoreApplication::processEvents();
    return tab;
}

// Answers every first page at once and counts the calls by kind.
class CountingHistory final : public GameAnalysisRepository
{
public:
    QStringList calls;

    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString) override
    {
        calls << QStringLiteral("load");
        co_return page();
    }
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString) override
    {
        calls << QStringLiteral("refresh");
        co_return page();
    }
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString, qint64, qint64) override
    {
        calls << QStringLiteral("page");
        co_return page();
    }

private:
    static GameAnalysisResult page()
    {
        auto model = std::make_shared<GameAnalysisResponseModel>();
        model->matches.resize(3);
        return { std::move(model), nullptr };
    }
};

struct HistoryRig
{
    ManualClock clock;
    AppLifecycle lifecycle;
    std::shared_ptr<CountingHistory> history = std::make_shared<CountingHistory>();
    GameAnalysisProvider provider { GameAnalysisProvider::Dependencies { [this](const QString &) { return history; } },
        nullptr };

    HistoryRig()
    {
        lifecycle.dispatch(AppLifecycleState::resumed);
        provider.updateAuth(QStringLiteral("token-1"), kPlayer);
    }
    std::unique_ptr<GameAnalysisController> openTab()
    {
        return openTabOf<GameAnalysisController>(
            GameAnalysisController::Collaborators { &provider, &lifecycle, nullptr, &clock });
    }
};

} // namespace

class TabLoadStepsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(test::runUntilDone(RankIconHelper::initialize())->done); }

    void profileLoadsWhenNotHeldAndHandsOverTheHeldRank()
    {
        auto repository = std::make_shared<FakePlayerStatsRepository>();
        PerformanceProvider provider(test::performanceDependencies(repository), nullptr);
        GoalSettingProvider goals;
        const PerformanceScreenController::Collaborators collaborators { &provider, &goals };
        // Shown before the session arrived: loads once it does.
        auto early = openTabOf<PerformanceScreenController>(collaborators);
        QVERIFY(repository->calls.isEmpty());
        test::TestGate answered;
        repository->answer(
            FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile("Nyx Main", {}, 11)), &answered);
        provider.updateAuth(QStringLiteral("token-1"), false, kPlayer);
        QCoreApplication::processEvents();
        QCOMPARE(repository->calls.size(), 1);
        QCOMPARE(repository->calls[0].matchLimit, 20);
        // Nothing was held when the load started: no rank went over.
        QCOMPARE(goals.playerRank(), QStringLiteral("Legend"));
        answered.open();
        QCoreApplication::processEvents();
        QVERIFY(provider.playerStats());
        QCOMPARE(goals.playerRank(), QStringLiteral("Legend"));
        early.reset();

        // Back on the tab: the profile held is this player's.
        auto again = openTabOf<PerformanceScreenController>(collaborators);
        QCOMPARE(repository->calls.size(), 1);
        QCOMPARE(goals.playerRank(), QStringLiteral("Herald 1"));

        // A pull loads whatever is held.
        loadPerformanceProfile(provider, &goals, true);
        QCoreApplication::processEvents();
        QCOMPARE(repository->calls.size(), 2);
    }

    void historyLoadsOnceThenRefreshesQuietly()
    {
        HistoryRig rig;
        auto tab = rig.openTab();
        QCOMPARE(rig.history->calls, QStringList({ "load" }));
        QCOMPARE(rig.provider.state(), GameAnalysisProvider::State::loaded);
        tab.reset();

        // Back on the tab for the same player: no loading view.
        auto again = rig.openTab();
        QCOMPARE(rig.history->calls, QStringList({ "load", "refresh" }));

        // Another player: loads again.
        again.reset();
        rig.provider.updateAuth(QStringLiteral("token-2"), QStringLiteral("76561198000000002"));
        auto other = rig.openTab();
        QCOMPARE(rig.history->calls.last(), QStringLiteral("load"));
    }

    void historyRefreshesEveryMinuteInTheForegroundOnly()
    {
        HistoryRig rig;
        auto tab = rig.openTab();
        // The periodic's own tick at its start is the first refresh.
        const qsizetype opened = rig.history->calls.size();
        rig.clock.advance(59s);
        QCOMPARE(rig.history->calls.size(), opened);
        rig.clock.advance(1s);
        QCOMPARE(rig.history->calls.size(), opened + 1);
        QCOMPARE(rig.history->calls.last(), QStringLiteral("refresh"));

        rig.lifecycle.dispatch(AppLifecycleState::hidden);
        rig.clock.advance(180s);
        QCOMPARE(rig.history->calls.size(), opened + 1);
        // Back in front: at once, then a minute later.
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        QCOMPARE(rig.history->calls.size(), opened + 2);
        rig.clock.advance(60s);
        QCOMPARE(rig.history->calls.size(), opened + 3);

        // The tab gone: nothing more.
        tab.reset();
        rig.clock.advance(180s);
        QCOMPARE(rig.history->calls.size(), opened + 3);
    }
};

QTEST_GUILESS_MAIN(TabLoadStepsTest)
#include "tst_tab_load_steps.moc"
