// The game analysis tab's controller over the real match history provider
// and coached-session provider: a quiet refresh keeps the rows scrolled to,
// a list too short to scroll asks for the next page at once (and a failed
// page is not asked for again and again), taps route only whole-number ids,
// opening a match moves the guided tour on from its match-history stop, the
// locked card's launch failures show the goals tab's messages instead of
// escaping, and the visit's analytics.

#include "core/utils/detached_task.h"
#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/screens/game_analysis/game_analysis_controller.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "../goals/tour_rig.h"
#include "../session/session_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

GameAnalysisMatchModel match(int id)
{
    GameAnalysisMatchModel m;
    m.matchId = QString::number(id);
    m.status = QStringLiteral("completed");
    return m;
}

std::shared_ptr<GameAnalysisResponseModel> page(std::vector<int> ids, bool hasMore)
{
    auto model = std::make_shared<GameAnalysisResponseModel>();
    for (int id : ids)
        model->matches.push_back(match(id));
    model->pagination = { hasMore, 20, 0, 300 };
    return model;
}

std::vector<int> range(int first, int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

// Answers at once with the page queued for each kind of call; a call with
// nothing queued fails.
class QueuedHistory final : public GameAnalysisRepository
{
public:
    QStringList calls;
    std::deque<std::shared_ptr<GameAnalysisResponseModel>> firstPages;
    std::deque<std::shared_ptr<GameAnalysisResponseModel>> pages;

    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString) override
    {
        calls << QStringLiteral("load");
        co_return take(firstPages);
    }
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString) override
    {
        calls << QStringLiteral("refresh");
        co_return take(firstPages);
    }
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString, qint64, qint64 offset) override
    {
        calls << QStringLiteral("page@%1").arg(offset);
        co_return take(pages);
    }

private:
    static GameAnalysisResult take(std::deque<std::shared_ptr<GameAnalysisResponseModel>> &queue)
    {
        if (queue.empty())
            return { nullptr, std::make_shared<NetworkFailure>(QStringLiteral("No internet connection")) };
        auto next = queue.front();
        queue.pop_front();
        return { std::move(next), nullptr };
    }
};

struct HistoryRig
{
    ManualClock clock;
    std::shared_ptr<QueuedHistory> history = std::make_shared<QueuedHistory>();
    GameAnalysisProvider provider { GameAnalysisProvider::Dependencies { [this](const QString &) { return history; } },
        nullptr };
    QStringList events;
    QStringList routes;
    QStringList notices;

    HistoryRig() { provider.updateAuth(QStringLiteral("token-1"), kPlayer); }

    GameAnalysisController::Collaborators collaborators(GoalSettingProvider *goals = nullptr)
    {
        GameAnalysisController::Collaborators c { &provider, nullptr, nullptr, &clock };
        c.goalSetting = goals;
        c.logEvent = [this](const QString &name, const QVariantMap &p) {
            QStringList values;
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                values << it.key() + u'=' + it.value().toString();
            events << name + (values.isEmpty() ? QString() : u' ' + values.join(u','));
        };
        c.logScreenView = [this](const QString &screen) { events << screen + QStringLiteral("_view"); };
        c.go = [this](const QString &location) { routes << location; };
        c.notice = [this](const QString &text, std::chrono::milliseconds time) {
            notices << QStringLiteral("%1 (%2 ms)").arg(text).arg(time.count());
        };
        c.sessionLog = [](const QString &, const QString &) {};
        return c;
    }
};

QStringList shownIds(const GameAnalysisController &tab)
{
    QStringList ids;
    for (const GameAnalysisMatchModel &m : tab.shownMatches())
        ids << m.matchId;
    return ids;
}

QStringList idsOf(const std::vector<int> &ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out;
}

} // namespace

class TestGameAnalysisController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoro::waitFor(TourCopy::load());
        QVERIFY(TourCopy::isLoaded());
    }

    void quietRefreshKeepsTheRowsScrolledTo()
    {
        HistoryRig rig;
        rig.history->firstPages = { page(range(100, 20), true), page(range(99, 20), true) };
        rig.history->pages = { page(range(120, 20), true), page(range(119, 20), true) };
        GameAnalysisController tab(rig.collaborators());
        tab.load();
        settle();
        tab.loadMore();
        settle();
        QCOMPARE(tab.rowCount(), 40);
        QSignalSpy rows(&tab, &GameAnalysisController::rowsChanged);

        // A new match came in: the first page now starts one earlier.
        runDetached(rig.provider.silentRefresh(), QStringLiteral("test"));
        settle();
        std::vector<int> expected = range(99, 41);
        QCOMPARE(shownIds(tab), idsOf(expected));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(tab.rows().size(), 41);

        // The next page overlaps the rows kept: each id is shown once.
        tab.loadMore();
        settle();
        QCOMPARE(rig.history->calls.last(), QStringLiteral("page@20"));
        QCOMPARE(shownIds(tab), idsOf(expected));

        // A load (not a refresh) starts the list afresh.
        rig.history->firstPages = { page(range(1, 20), true) };
        tab.retry();
        settle();
        QCOMPARE(shownIds(tab), idsOf(range(1, 20)));
    }

    void shortListAsksForTheNextPageAtOnce()
    {
        HistoryRig rig;
        rig.history->firstPages = { page(range(1, 3), true) };
        rig.history->pages = { page(range(4, 2), true) };
        GameAnalysisController tab(rig.collaborators());
        tab.load();
        for (int i = 0; i < 4; ++i)
            settle();
        // Three rows, then five: each still too short to scroll, so a page
        // is asked for at once; the third request fails.
        QCOMPARE(rig.history->calls, (QStringList { "load", "page@3", "page@5" }));
        QCOMPARE(tab.rowCount(), 5);
        settle();
        settle();
        // The failed page is not asked for again by itself.
        QCOMPARE(rig.history->calls.size(), 3);
    }

    void longListLeavesPagingToTheTable()
    {
        HistoryRig rig;
        rig.history->firstPages = { page(range(1, 7), true) };
        GameAnalysisController tab(rig.collaborators());
        tab.load();
        settle();
        settle();
        QCOMPARE(rig.history->calls, QStringList { "load" });
    }

    void tapsRouteOnlyWholeNumberIds()
    {
        HistoryRig rig;
        auto first = page({ 321098 }, false);
        GameAnalysisMatchModel letters = match(0);
        letters.matchId = QStringLiteral("abcdef");
        GameAnalysisMatchModel failed = match(55);
        failed.status = QStringLiteral("FAILED");
        failed.failureReason = QStringLiteral(" parser_failed ");
        first->matches.push_back(letters);
        first->matches.push_back(failed);
        rig.history->firstPages = { first };
        GameAnalysisController tab(rig.collaborators());
        tab.load();
        settle();
        rig.events.clear();

        tab.openRow(0);
        tab.openRow(1);
        tab.openRow(2);
        tab.openRow(3);
        tab.openRow(-1);
        QCOMPARE(rig.events, (QStringList { "tbl_ganalysis match_id=321098", "tbl_ganalysis match_id=abcdef",
                                 "tbl_ganalysis match_id=55" }));
        QCOMPARE(rig.routes, QStringList { "/postgame-game-analysis/321098" });
        QCOMPARE(rig.notices,
            QStringList { "The replay file couldn't be processed, so this match can't be analyzed. (0 ms)" });

        // The graph's taps go through the same check and count nothing.
        rig.events.clear();
        tab.openRecentMatch(QStringLiteral("../settings"));
        tab.openRecentMatch(QStringLiteral("1/2"));
        tab.openRecentMatch(QStringLiteral("55"));
        QCOMPARE(rig.routes, (QStringList { "/postgame-game-analysis/321098", "/postgame-game-analysis/55" }));
        QVERIFY(rig.events.isEmpty());
    }

    // The tour's match-history stop waits for a match to be opened from the
    // table: a failed row, a bad id or a graph point does not count.
    void openingAMatchFinishesTheMatchHistoryStop()
    {
        TourRig tourRig(GameAnalysisController::kMatchHistoryTourStop);
        QVERIFY(tourRig.started);
        QCOMPARE(tourRig.tour->stopIndex(), 19);
        HistoryRig rig;
        auto first = page({ 321098 }, false);
        GameAnalysisMatchModel failed = match(55);
        failed.status = QStringLiteral("failed");
        GameAnalysisMatchModel letters = match(0);
        letters.matchId = QStringLiteral("abcdef");
        first->matches.push_back(failed);
        first->matches.push_back(letters);
        rig.history->firstPages = { first };
        GameAnalysisController::Collaborators c = rig.collaborators();
        c.tour = tourRig.tour.get();
        GameAnalysisController tab(c);
        tab.load();
        settle();

        tab.openRow(1);
        tab.openRow(2);
        tab.openRecentMatch(QStringLiteral("321098"));
        settle();
        QCOMPARE(tourRig.tour->stopIndex(), 19);
        QVERIFY(tourRig.tour->isActive());

        tab.openRow(0);
        // Told once the analysis page stands, after the tap.
        QCOMPARE(tourRig.tour->stopIndex(), 19);
        settle();
        QCOMPARE(tourRig.tour->stopIndex(), 20);
        // Opening another match later leaves the tour where it is.
        tab.openRow(0);
        settle();
        QCOMPARE(tourRig.tour->stopIndex(), 20);
        QCOMPARE(rig.routes.size(), 3);
    }

    void lockedCardLaunchFailuresShowTheGoalsMessages_data()
    {
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QString>("notice");
        QTest::addRow("steam not running")
            << false << QStringLiteral("Steam is not running. Please start Steam first. (4000 ms)");
        QTest::addRow("link refused")
            << true << QStringLiteral("Failed to launch: The system refused to open the Steam link (5000 ms)");
    }
    void lockedCardLaunchFailuresShowTheGoalsMessages()
    {
        QFETCH(bool, steamRunning);
        QFETCH(QString, notice);
        SessionRig session;
        session.provider.setBackendReady(true);
        session.steamRunning = steamRunning;
        session.linkAccepted = false;
        HistoryRig rig;
        GameAnalysisController tab(rig.collaborators(&session.provider));
        tab.launch(QStringLiteral("Carry"));
        settle();
        QCOMPARE(rig.notices, QStringList { notice });
        QCOMPARE(session.provider.launchState(), GoalSettingProvider::LaunchGameState::error);
    }

    void visitAnalytics()
    {
        HistoryRig rig;
        {
            GameAnalysisController tab(rig.collaborators());
            QCOMPARE(rig.events, (QStringList { "ganalysis_view", "tab_ganalysis_open" }));
            rig.clock.advance(2500ms);
        }
        QCOMPARE(rig.events.last(), QStringLiteral("tab_ganalysis_close duration_ms=2500"));
    }
};

QTEST_GUILESS_MAIN(TestGameAnalysisController)
#include "tst_game_analysis_controller.moc"
