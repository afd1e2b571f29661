// The game analysis tab inside the application's window (the main layout's
// scroll view, its UI zoom) over a match history provider answering scripted
// pages: the content at the two design window sizes and three zooms, the
// loading and error views, the locked view (blurred, inert, the card above),
// and a hostile page that draws and routes nothing. Screenshots go to
// build/screenshots.
#include "core/theme/font_registry.h"
#include "core/utils/detached_task.h"
#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/screens/game_analysis/game_analysis_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "ui/shell/shell_fixture.h"
#include "unit/profile/fake_public_check.h"

#include <QtQml/qqmlextensionplugin.h>

#include <deque>

// Pulls in the statically linked QML module. Without this reference the linker may drop the
// plugin, and its types would be missing at run time.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

// Builds one match whose fields vary with i. Ids count down from 8100000000 and start times step
// back 5400 seconds (90 minutes), so match 0 is the newest. Multiples of 3 are lost. Only i == 2
// failed: it has id 8099999998, is won on the Radiant side and scores 7.0. The tap test relies on
// rows 0 and 2 differing in status.
Json matchJson(int i)
{
    return Json { { "match_id", std::to_string(8100000000LL - i) }, { "hero_id", 1 }, { "hero_name", "Anti-Mage" },
        { "role", "carry" }, { "is_radiant", i % 2 == 0 }, { "result", i % 3 ? "won" : "lost" },
        { "duration", "41:07" }, { "kda", "10/2/7" }, { "net_worth", 12345 }, { "coached", i % 2 == 0 },
        { "quorvalis_score", 5.0 + i % 5 }, { "start_time", 1766700000 - i * 5400 },
        { "status", i == 2 ? "failed" : "completed" }, { "failure_reason", i == 2 ? "parser_failed" : "" } };
}

std::shared_ptr<GameAnalysisResponseModel> pageOf(Json matches, bool hasMore = false)
{
    // The pagination block is fixed: total stays 40 and limit 20 however many matches are passed
    // in. Only has_more can be changed by the caller.
    Json page { { "matches", std::move(matches) },
        { "pagination", { { "has_more", hasMore }, { "limit", 20 }, { "offset", 0 }, { "total", 40 } } } };
    // Goes through fromJson instead of filling the model by hand, so the odd values of the hostile
    // page meet the parser too.
    return std::make_shared<GameAnalysisResponseModel>(GameAnalysisResponseModel::fromJson(page));
}

std::shared_ptr<GameAnalysisResponseModel> samplePage(int count = 10)
{
    Json matches = Json::array();
    for (int i = 0; i < count; ++i)
        matches.push_back(matchJson(i));
    return pageOf(std::move(matches));
}

// Ids that are paths, names of 10,000 characters, a KDA of 1,000 slashes, a
// start time of 2^62 and scores of plus and minus 1e300.
std::shared_ptr<GameAnalysisResponseModel> hostilePage()
{
    Json matches = Json::array();
    const std::string name(10000, 'N');
    const std::string slashes(1000, '/');
    for (const char *id : { "../settings", "1/2", "abcdef" }) {
        // Starts from the well-formed match 0, so the fields overwritten below are the only
        // unusual ones. Its status stays completed, which means a tap is not turned away because
        // of a failed analysis.
        Json m = matchJson(0);
        m["match_id"] = id;
        m["hero_name"] = name;
        m["kda"] = slashes;
        // 2^62 still fits a signed 64-bit integer, but the same number of seconds times 1000 would
        // not.
        m["start_time"] = qint64(1) << 62;
        // The id is a C string, so it is wrapped in std::string to compare text and not pointers.
        // Only the "1/2" row gets the negative score.
        m["quorvalis_score"] = std::string(id) == "1/2" ? -1e300 : 1e300;
        m["duration"] = name;
        matches.push_back(std::move(m));
    }
    return pageOf(std::move(matches));
}

// All three fetches draw from one queue and ignore their arguments, so the order of the calls
// alone decides which page is served. The coroutines never await anything, so an answer is ready
// without a timer or a network.
class QueuedHistory final : public GameAnalysisRepository
{
public:
    std::deque<std::shared_ptr<GameAnalysisResponseModel>> firstPages;
    int calls = 0;

    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString) override { co_return take(); }
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString) override { co_return take(); }
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString, qint64, qint64) override { co_return take(); }

private:
    GameAnalysisResult take()
    {
        ++calls;
        // An exhausted queue answers with a failure and no model. A test that queues nothing
        // therefore reaches the error view, and a test that wants content must queue a page before
        // the load.
        if (firstPages.empty())
            return { nullptr, std::make_shared<NetworkFailure>(QString()) };
        // Copies the shared pointer before the pop, because pop_front destroys the element that
        // front() refers to.
        auto next = firstPages.front();
        firstPages.pop_front();
        return { std::move(next), nullptr };
    }
};

// Owns everything the screen talks to. The controller's collaborators hold raw pointers to these
// members and lambdas capturing this, so the object must stay where it was built and outlive the
// window.
struct HistoryTab
{
    std::shared_ptr<QueuedHistory> history = std::make_shared<QueuedHistory>();
    // The lambda reads history through this, so history has to be declared before the provider.
    GameAnalysisProvider provider { GameAnalysisProvider::Dependencies { [this](const QString &) { return history; } },
        nullptr };
    // The locked view's own check, over a verdict store in memory.
    ProfileProvider profile { nullptr,
        ProfileProvider::Dependencies { {}, std::make_shared<MemoryUnlockStore>(), nullptr, {} } };
    std::unique_ptr<Shell> shell;
    QStringList routes;
    QStringList notices;

    HistoryTab() { provider.updateAuth(QStringLiteral("t"), kPlayer); }
    ~HistoryTab()
    {
        // The window goes first, while the providers and lambdas it may still call exist. The
        // collaborators are static state, so they are then cleared before the members they point
        // to are destroyed.
        shell.reset();
        GameAnalysisController::installCollaborators({});
    }

    // Brings the tab up and returns false if the window is never exposed or the screen doesn't
    // appear within 10 seconds. The tests expect content for the default status 1 and the locked
    // view for 15 and 16. Queue the pages before calling it.
    bool open(QSize size, std::optional<int> status = 1)
    {
        shell = std::make_unique<Shell>(size);
        GameAnalysisController::Collaborators c { &provider, nullptr, nullptr, nullptr };
        c.profile = &profile;
        // Records the location without navigating, so a test can read the requested routes while
        // the tab stays open.
        c.go = [this](const QString &location) { routes << location; };
        c.notice = [this](const QString &text, std::chrono::milliseconds) { notices << text; };
        // Must come before the router call below, so that the screen finds its collaborators when
        // it is created.
        GameAnalysisController::installCollaborators(std::move(c));
        if (!shell->window || !QTest::qWaitForWindowExposed(shell->window))
            return false;
        profile.updateAuth(QStringLiteral("t"), true, kPlayer);
        profile.setCheckResult(true, false, status);
        shell->signIn(false);
        shell->setReady(status);
        shell->app->router()->go(QStringLiteral("/game-analysis"));
        return QTest::qWaitFor([this] { return item("gameAnalysisScreen") != nullptr; }, 10000);
    }

    QQuickItem *item(const char *name) const { return shell ? shell->item(name) : nullptr; }
    // Gives an empty string while the screen doesn't exist, so the tests can poll it without a
    // null check.
    QString view() const
    {
        QQuickItem *screen = item("gameAnalysisScreen");
        return screen ? screen->property("view").toString() : QString();
    }
    // A fixed pause that keeps the event loop running. Motion is switched on in initTestCase, so
    // positions and pixels read earlier could belong to a transition.
    static void settle() { QTest::qWait(800); }
    void shoot(const QString &name) const
    {
        QTest::qWait(50);
        saveScreenshot(shell->window, QStringLiteral("game_analysis_") + name + QStringLiteral(".png"));
    }
};

// Maps to scene coordinates, which include any scaling by the item's ancestors. Plain width and
// height would not be comparable between items under the UI zoom.
QRectF sceneBox(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestGameAnalysisScreenUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        // The motion environment is a shared instance, so these settings hold for every test in
        // the run.
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        env.setReduced(false);
    }

    void contentAtEverySizeAndZoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            for (const auto &[zoom, label] :
                { std::pair(0.9, "small"), std::pair(1.0, "normal"), std::pair(1.5, "largest") }) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), label) << size << zoom << QString(label);
            }
        }
    }
    void contentAtEverySizeAndZoom()
    {
        QFETCH(QSize, size);
        QFETCH(double, zoom);
        QFETCH(QString, label);
        // Declared before the tab, so it captures messages from the window's creation through to
        // its teardown.
        LogCapture log;
        HistoryTab tab;
        tab.history->firstPages = { samplePage() };
        QVERIFY(tab.open(size));
        // The zoom is chosen once the tab is already open, so the layout has to follow a live
        // change.
        tab.shell->uiScale.choose(zoom);
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        HistoryTab::settle();
        QQuickItem *table = tab.item("gaMatchesTable");
        QVERIFY(table);
        QCOMPARE(table->property("rowCount").toInt(), 10);
        QVERIFY(tab.item("gaScreenHeader"));
        // The analytics' four sections, in their order.
        QObject *analytics = tab.item("gameAnalysisScreen")
                                 ->findChild<QObject *>(QStringLiteral("gameAnalysis.scrollAnalytics"));
        QVERIFY(analytics);
        QStringList sections;
        for (const QVariant &section : analytics->property("sections").toList())
            sections << section.toMap().value("name").toString();
        QCOMPARE(sections,
            QStringList({ "screen_header", "review_summary", "recent_matches_graph", "matches_table" }));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        tab.shoot(QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(label));
    }

    void rowTapsOpenOrExplain()
    {
        HistoryTab tab;
        tab.history->firstPages = { samplePage() };
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        HistoryTab::settle();
        QQuickItem *table = tab.item("gaMatchesTable");
        // Invokes the signal directly, without a pointer event. Row 0 is completed and must give
        // only a route; row 2 failed and must give only a notice. Comparing whole lists also
        // catches an extra entry.
        QMetaObject::invokeMethod(table, "rowTapped", Q_ARG(int, 0));
        QMetaObject::invokeMethod(table, "rowTapped", Q_ARG(int, 2));
        QCOMPARE(tab.routes, QStringList { "/postgame-game-analysis/8100000000" });
        QCOMPARE(tab.notices,
            QStringList { "The replay file couldn't be processed, so this match can't be analyzed." });
    }

    void loadingThenErrorWithItsRetry()
    {
        HistoryTab tab;
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("error"));
        QQuickItem *error = tab.item("gameAnalysisErrorState");
        QVERIFY(error);
        QCOMPARE(error->property("title").toString(), QStringLiteral("Unable to Load Data"));
        QCOMPARE(error->property("message").toString(), QStringLiteral("Something went wrong"));
        HistoryTab::settle();
        tab.shoot(QStringLiteral("error"));

        // The page is queued before the retry is triggered; with the queue still empty the retry
        // would fail again.
        tab.history->firstPages = { samplePage() };
        QMetaObject::invokeMethod(error, "action");
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
    }

    void loadingView()
    {
        HistoryTab tab;
        QVERIFY(tab.open(QSize(1440, 900)));
        // Before the load's answer is taken the loading view stands.
        QTRY_VERIFY(tab.item("gameAnalysisLoading") || tab.view() == QStringLiteral("error"));
        // The scripted failure can arrive before the first poll, so the error view is accepted as
        // well and the picture is taken only if loading was caught.
        if (tab.item("gameAnalysisLoading"))
            tab.shoot(QStringLiteral("loading"));
    }

    void lockedViewIsBlurredAndInert_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("private") << 15;
        QTest::newRow("no eligible match") << 16;
    }
    void lockedViewIsBlurredAndInert()
    {
        QFETCH(int, status);
        HistoryTab tab;
        // A page is queued although the view is locked, so there is a match list available for the
        // table behind the card.
        tab.history->firstPages = { samplePage() };
        QVERIFY(tab.open(QSize(1440, 900), status));
        QTRY_COMPARE(tab.view(), QStringLiteral("locked"));
        HistoryTab::settle();
        QQuickItem *card = tab.item("gaLockedCard");
        QQuickItem *backdrop = tab.item("gaLockedBackdrop");
        QVERIFY(card && card->isVisible());
        QVERIFY(backdrop && !backdrop->isEnabled());
        QCOMPARE(card->property("launchable").toBool(), true);
        // A click on the blurred table opens nothing.
        QQuickItem *table = tab.item("gaMatchesTable");
        QVERIFY(table);
        QTest::mouseClick(tab.shell->window, Qt::LeftButton, Qt::NoModifier,
            sceneBox(table).center().toPoint() + QPoint(0, 60));
        // Leaves time for a late route to show up; checking at once could pass too early.
        QTest::qWait(100);
        QVERIFY(tab.routes.isEmpty());
        // The backdrop is no longer legible: no hard edge in a row of it
        // beside the card (neighbouring pixels differ only a little).
        QTest::qWait(300);
        const QImage shot = tab.shell->window->grabWindow();
        const QRectF tableBox = sceneBox(table);
        // The grabbed image is in device pixels, so the row is scaled from window units. With a
        // table top of 300, a window height of 900 and an image height of 1800, 380 * 1800 / 900
        // gives row 760.
        const int y = int(tableBox.top() + 80) * shot.height() / tab.shell->window->height();
        int sharpest = 0;
        // Scans only the left quarter of the image, to stay clear of the card, and keeps the
        // largest brightness step between neighbours. Values of 40 and 90 give 50 and pass the
        // limit of 60; 20 and 200 give 180 and fail.
        for (int x = 1; x < shot.width() / 4; ++x) {
            const QColor a = shot.pixelColor(x - 1, y), b = shot.pixelColor(x, y);
            sharpest = std::max(sharpest, std::abs(a.value() - b.value()));
        }
        QVERIFY2(sharpest < 60, qPrintable(QString::number(sharpest)));
        tab.shoot(QStringLiteral("locked_%1").arg(status));
    }

    void hostilePageDrawsAndRoutesNothing()
    {
        LogCapture log;
        HistoryTab tab;
        tab.history->firstPages = { hostilePage() };
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        HistoryTab::settle();
        QQuickItem *table = tab.item("gaMatchesTable");
        // The three rows are kept, not filtered out, so the taps below really reach matches with
        // unusable ids.
        QCOMPARE(table->property("rowCount").toInt(), 3);
        for (int row = 0; row < 3; ++row)
            QMetaObject::invokeMethod(table, "rowTapped", Q_ARG(int, row));
        QVERIFY(tab.routes.isEmpty());
        // Such an id is ignored silently: unlike a failed match, it brings up no notice.
        QVERIFY(tab.notices.isEmpty());
        // The long name stays inside its column.
        QQuickItem *name = tab.item("historyHeroName");
        QVERIFY(name);
        QVERIFY(sceneBox(name).right() <= sceneBox(table).right());
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        tab.shoot(QStringLiteral("hostile"));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc file has to be included
// after it.
QTEST_MAIN(TestGameAnalysisScreenUi)
#include "tst_game_analysis_screen_ui.moc"
