// The profile tab inside the application's window (the main layout's scroll
// view, its UI zoom) over a performance provider answering a scripted
// profile: the loaded profile with its panels in order at the two design
// window sizes and the Small, Normal and Largest zooms; the building and
// error views; the locked views of 15 (the card above the inert profile)
// and 16 (the profile alone); no profile at all; the trend chart's slot and
// its cover; a hostile profile that draws without a crash or a binding
// loop; and a window in the background that draws no frame. Screenshots go
// to build/screenshots.
#include "core/theme/app_scale.h"
#include "core/theme/font_registry.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/fake_player_stats_repository.h"
#include "support/frame_probe.h"
#include "support/log_capture.h"
#include "ui/shell/shell_fixture.h"
#include "unit/profile/fake_public_check.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");

Json trendOf(int i, Json score)
{
    return Json { { "match_id", std::to_string(8000000000LL + i) }, { "gpm", 400 + i }, { "xpm", 500 + i },
        { "quorvalis_score", std::move(score) }, { "start_time", 1741305600 - i * 3600 },
        { "result", i % 2 ? "loss" : "win" }, { "coached", i % 3 == 0 } };
}

Json sampleProfile(int trends = 20)
{
    Json list = Json::array();
    for (int i = 0; i < trends; ++i)
        list.push_back(trendOf(i, i == 4 ? Json(nullptr) : Json(5.0 + (i % 5))));
    return Json { { "player_name", "Nyx Main" }, { "player_photo", "" }, { "rank_info", 54 },
        { "total_matches_available", 20 },
        { "overview_summary",
            { { "total_matches_analyzed", 20 }, { "total_wins", 12 }, { "total_losses", 8 },
                { "win_rate_percentage", 60 }, { "current_streak", "W3" }, { "last_match_date", 1741305600 },
                { "avg_game_duration_formatted", "38:12" } } },
        { "quorvalis_metrics", { { "avg_quorvalis_score", 7.4 }, { "quorvalis_improvement_percentage", 12.5 } } },
        { "ai_insights", { { "performance_summary", "Your laning is steady." } } },
        { "faction_winrates",
            { { "radiant", { { "games", 11 }, { "wins", 7 }, { "win_rate_percentage", 63.6 } } },
                { "dire", { { "games", 9 }, { "wins", 5 }, { "win_rate_percentage", 55.5 } } } } },
        { "most_played_heroes",
            Json::array({ { { "hero", "Axe" }, { "hero_id", 2 }, { "games_played", 6 }, { "win_rate", 50 } },
                { { "hero", "Lina" }, { "hero_id", 25 }, { "games_played", 9 }, { "win_rate", 66 } } }) },
        { "match_trends", list } };
}

// Figures no game gives, texts of 100,000 characters, 10,000 trends with
// null values.
Json hostileProfile()
{
    const std::string longText(100000, 'W');
    Json list = Json::array();
    for (int i = 0; i < 10000; ++i) {
        Json t = trendOf(i, i % 2 ? Json(1e300) : Json(-1e300));
        t["gpm"] = nullptr;
        t["xpm"] = i % 3 ? Json(-0.0) : Json(nullptr);
        list.push_back(std::move(t));
    }
    return Json { { "player_name", longText }, { "player_photo", longText }, { "rank_info", 9223372036854775807LL },
        { "total_matches_available", 4 },
        { "overview_summary",
            { { "total_matches_analyzed", 9223372036854775807LL }, { "total_wins", -9223372036854775807LL },
                { "total_losses", 9223372036854775807LL }, { "win_rate_percentage", 1e300 },
                { "current_streak", longText }, { "last_match_date", 9223372036854775807LL },
                { "avg_game_duration_formatted", longText } } },
        { "quorvalis_metrics", { { "avg_quorvalis_score", -1e300 }, { "quorvalis_improvement_percentage", 1e300 } } },
        { "ai_insights", { { "performance_summary", longText } } },
        { "faction_winrates",
            { { "radiant",
                  { { "games", -9223372036854775807LL }, { "wins", 9223372036854775807LL },
                      { "win_rate_percentage", 1e300 } } },
                { "dire", { { "games", 0 }, { "wins", 0 }, { "win_rate_percentage", -1e300 } } } } },
        { "most_played_heroes",
            Json::array({ { { "hero", longText }, { "games_played", 9223372036854775807LL }, { "win_rate", 1e300 } },
                { { "hero", "" }, { "games_played", -1 }, { "win_rate", -1e300 } } }) },
        { "match_trends", list } };
}

// The application's window signed in, its profile tab over `provider`.
struct ProfileTab
{
    std::shared_ptr<FakePlayerStatsRepository> stats = std::make_shared<FakePlayerStatsRepository>();
    PerformanceProvider provider { performanceDependencies(stats), nullptr };
    // The locked views' own check, over a verdict store in memory.
    ProfileProvider profile { &provider,
        ProfileProvider::Dependencies { {}, std::make_shared<MemoryUnlockStore>(), nullptr, {} } };
    std::unique_ptr<Shell> shell;
    QList<QString> events;

    ProfileTab() { provider.updateAuth(QStringLiteral("token-1"), true, kPlayer); }
    ~ProfileTab()
    {
        shell.reset();
        PerformanceScreenController::installCollaborators({});
    }

    // Opens the window at `size`; the tab shows once `status` (none: no
    // verdict) lets the main layout in.
    bool open(QSize size, std::optional<int> status = 1)
    {
        shell = std::make_unique<Shell>(size);
        PerformanceScreenController::Collaborators c;
        c.provider = &provider;
        c.profile = &profile;
        c.logEvent = [this](const QString &name, const QVariantMap &) { events << name; };
        c.logScreenView = [this](const QString &screen) { events << screen + QStringLiteral("_view"); };
        PerformanceScreenController::installCollaborators(std::move(c));
        if (!shell->window || !QTest::qWaitForWindowExposed(shell->window))
            return false;
        profile.updateAuth(QStringLiteral("token-1"), true, kPlayer);
        profile.setCheckResult(true, false, status);
        shell->signIn(false);
        shell->setReady(status);
        return QTest::qWaitFor([this] { return item("performanceScreen") != nullptr; }, 10000);
    }

    QQuickItem *item(const char *name) const { return shell ? shell->item(name) : nullptr; }
    QString view() const
    {
        QQuickItem *screen = item("performanceScreen");
        return screen ? screen->property("view").toString() : QString();
    }
    void hold(const Json &document)
    {
        stats->answers.clear();
        stats->answer(FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(document)));
    }
    // Past the panels' entrance.
    static void settle() { QTest::qWait(700); }
    void shoot(const QString &name) const
    {
        QTest::qWait(50);
        saveScreenshot(shell->window, QStringLiteral("performance_screen_") + name + QStringLiteral(".png"));
    }
};

QRectF sceneBox(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool noBindingLoop(const LogCapture &log)
{
    return !log.contains(QStringLiteral("Binding loop"));
}

} // namespace

class TestPerformanceScreenUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        env.setReduced(false);
    }

    void init()
    {
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
    }

    // The panels in their order, each as wide as the page, one under the
    // other with the 24 (h) gap, at every window size and zoom.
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
        LogCapture log;
        ProfileTab tab;
        tab.hold(sampleProfile());
        QVERIFY(tab.open(size));
        tab.shell->uiScale.choose(zoom);
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        ProfileTab::settle();

        QQuickItem *screen = tab.item("performanceScreen");
        const char *order[] = { "performanceHeaderBand", "performanceOverviewCard", "performanceRoleInsights",
            "performanceOverallStats", "performanceFactionCard", "performanceMostPlayedHeroes" };
        qreal lastBottom = -1;
        for (const char *name : order) {
            QQuickItem *panel = tab.item(name);
            QVERIFY2(panel && panel->isVisible(), name);
            QCOMPARE(panel->width(), screen->width());
            const QRectF box = sceneBox(panel);
            QVERIFY2(box.top() >= lastBottom - 0.5, name);
            lastBottom = box.bottom();
        }
        // The gap after the overview card, in the window's scale.
        const qreal gap = sceneBox(tab.item("performanceOverallStats")).top()
            - sceneBox(tab.item("performanceOverviewCard")).bottom()
            - sceneBox(tab.item("performanceRoleInsights")).height();
        const qreal heightFactor = AppScale::instance().heightFactor();
        const qreal sceneScale = sceneBox(screen).width() / screen->width();
        QVERIFY2(qAbs(gap - 2 * 24 * heightFactor * sceneScale) < 1.0, qPrintable(QString::number(gap)));

        // The scroll analytics follow the main layout's scroll view, over
        // the sections in their order.
        QObject *analytics = screen->findChild<QObject *>(QStringLiteral("performance.scrollAnalytics"));
        QVERIFY(analytics);
        QCOMPARE(analytics->property("flickable").value<QObject *>(), tab.item("mainLayout.page0"));
        QStringList sections;
        for (const QVariant &section : analytics->property("sections").toList())
            sections << section.toMap().value("name").toString();
        QCOMPARE(sections,
            QStringList({ "profile_card", "overview_summary", "strength_areas", "trend_analysis", "faction_winrate",
                "most_played_heroes" }));
        QVERIFY(noBindingLoop(log));
        tab.shoot(QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(label));
    }

    void buildingThenErrorWithItsRetry()
    {
        ProfileTab tab;
        TestGate answered;
        tab.stats->answer(
            FakePlayerStatsRepository::failed(std::make_shared<ServerFailure>(QStringLiteral("Down"))), &answered);
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("building"));
        QQuickItem *building = tab.item("performanceBuilding");
        QVERIFY(building);
        QQuickItem *loading = tab.item("performanceLoading");
        QCOMPARE(loading->property("heading").toString(), QStringLiteral("Building your profile"));
        // At least the window less the shell's bars.
        QVERIFY(building->height() >= 900 - 210 - 0.5);
        ProfileTab::settle();
        tab.shoot(QStringLiteral("building"));

        answered.open();
        QTRY_COMPARE(tab.view(), QStringLiteral("error"));
        QQuickItem *error = tab.item("performanceErrorState");
        QVERIFY(error);
        QCOMPARE(error->property("title").toString(), QStringLiteral("Unable to load data"));
        QCOMPARE(error->property("message").toString(), QStringLiteral("Down"));
        ProfileTab::settle();
        tab.shoot(QStringLiteral("error"));

        // "Try again" loads again: a profile this time.
        const qsizetype calls = tab.stats->calls.size();
        tab.hold(sampleProfile());
        QMetaObject::invokeMethod(error, "action");
        QTRY_COMPARE(tab.stats->calls.size(), calls + 1);
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
    }

    // 15: the private-data card above the profile, which takes no input;
    // 16: the profile alone, as inert.
    void lockedViews_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("private") << 15;
        QTest::newRow("no eligible match") << 16;
    }
    void lockedViews()
    {
        QFETCH(int, status);
        ProfileTab tab;
        tab.hold(sampleProfile());
        QVERIFY(tab.open(QSize(1440, 900), status));
        QTRY_COMPARE(tab.view(), QStringLiteral("locked"));
        ProfileTab::settle();
        QQuickItem *card = tab.item("performanceLockedCard");
        QQuickItem *overview = tab.item("performanceOverviewCard");
        QVERIFY(card && overview);
        QCOMPARE(card->isVisible(), status == 15);
        QVERIFY(overview->isVisible());
        if (status == 15)
            QVERIFY(sceneBox(card).bottom() <= sceneBox(tab.item("performanceHeaderBand")).top());
        // Disabled from the top: nothing inside takes a click or a key.
        QVERIFY(!overview->isEnabled());
        QVERIFY(!tab.item("performanceMostPlayedHeroes")->isEnabled());
        const qsizetype calls = tab.stats->calls.size();
        QTest::mouseClick(tab.shell->window, Qt::LeftButton, Qt::NoModifier, sceneBox(overview).center().toPoint());
        QTest::qWait(100);
        QCOMPARE(tab.view(), QStringLiteral("locked"));
        QCOMPARE(tab.stats->calls.size(), calls);
        tab.shoot(QStringLiteral("locked_%1").arg(status));
    }

    // No profile and the check locked: the layout from nothing held.
    void lockedWithoutProfile()
    {
        ProfileTab tab;
        TestGate never;
        tab.stats->answer(
            FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(sampleProfile())), &never);
        QVERIFY(tab.open(QSize(1440, 900), 15));
        QTRY_COMPARE(tab.view(), QStringLiteral("locked"));
        ProfileTab::settle();
        QQuickItem *overview = tab.item("performanceOverviewCard");
        QVERIFY(overview);
        QCOMPARE(overview->property("playerName").toString(), QStringLiteral("Unknown"));
        // Not placed without five matches.
        QVERIFY(!tab.item("performanceRoleInsights"));
        QCOMPARE(tab.item("performanceFactionCard")->property("radiantWins").toInt(), 0);
        tab.shoot(QStringLiteral("no_profile"));
        never.open();
    }

    // The stats section's chart slot, made here from the component the
    // screen hands it, over the section.
    void trendSlotAndItsCover()
    {
        ProfileTab tab;
        tab.hold(sampleProfile());
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        QQuickItem *stats = tab.item("performanceOverallStats");
        auto *component = stats->property("trendChart").value<QQmlComponent *>();
        QVERIFY(component);
        // As the section makes it: in the component's own context (createObject).
        std::unique_ptr<QObject> made(component->create(component->creationContext()));
        auto *slot = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(slot, qPrintable(component->errorString()));
        slot->setParentItem(stats);
        QVERIFY(slot->height() > 0);
        QQuickItem *chart = findItem(slot, QStringLiteral("performanceTrendChart"));
        QQuickItem *cover = findItem(slot, QStringLiteral("performanceTrendCover"));
        QQuickItem *loader = findItem(slot, QStringLiteral("performanceTrendLoader"));
        QVERIFY(chart && cover && loader);
        const QVariantList points = chart->property("points").toList();
        QCOMPARE(points.size(), 20);
        // Oldest first: the last match of the profile's list is game 1.
        QCOMPARE(points.first().toMap().value("match_id").toString(), QStringLiteral("8000000019"));
        QCOMPARE(points.first().toMap().value("game").toInt(), 1);
        QVERIFY(!cover->isVisible());

        // The panels above the chart stay as they are while the trend reloads.
        QQuickItem *overview = tab.item("performanceOverviewCard");
        QVERIFY(overview);
        QTest::qWait(1500);
        const QRect overviewBox = sceneBox(overview).toAlignedRect();
        const QImage before = tab.shell->window->grabWindow().copy(overviewBox);

        TestGate answered;
        tab.stats->answers.clear();
        tab.stats->answer(
            FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(sampleProfile(0))), &answered);
        runDetached(tab.provider.updateTrendData(50), QStringLiteral("trend"));
        QTRY_VERIFY(cover->isVisible());
        QTest::qWait(300);
        const QImage during = tab.shell->window->grabWindow().copy(overviewBox);
        during.save(qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR")
            + QStringLiteral("/performance_screen_trend_reload_overview.png"));
        QVERIFY2(during == before, "the overview card changed while the trend reloaded");
        QCOMPARE(sceneBox(cover), sceneBox(chart));
        QCOMPARE(cover->property("color").value<QColor>(), QColor::fromRgbF(4 / 255.0, 8 / 255.0, 14 / 255.0, 0.6));
        QVERIFY(loader->isVisible());
        QCOMPARE(loader->property("size").toReal(), 40.0);
        const QPointF offCentre = sceneBox(loader).center() - sceneBox(chart).center();
        QVERIFY(offCentre.manhattanLength() < 1.0);

        // An empty list: nothing, and no space.
        answered.open();
        QTRY_COMPARE(slot->height(), 0.0);
        QVERIFY(!slot->isVisible());
    }

    void hostileProfileDraws()
    {
        LogCapture log;
        ProfileTab tab;
        tab.hold(hostileProfile());
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), QStringLiteral("content"));
        ProfileTab::settle();
        QQuickItem *faction = tab.item("performanceFactionCard");
        QCOMPARE(faction->property("radiantWinRate").toInt(), std::numeric_limits<int>::max());
        QCOMPARE(faction->property("direWinRate").toInt(), std::numeric_limits<int>::min());
        QObject *controller = tab.item("performanceScreen")->property("controller").value<QObject *>();
        QCOMPARE(controller->property("trendPoints").toList().size(), 10000);
        QCOMPARE(controller->property("lastPlayed").toString(), QString());
        // Four matches: no role insights.
        QVERIFY(!tab.item("performanceRoleInsights"));
        tab.shoot(QStringLiteral("hostile"));
        QVERIFY(noBindingLoop(log));
    }

    // In the background every loop stands still: the window presents no
    // frame.
    void backgroundDrawsNoFrame_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("building") << false;
        QTest::newRow("content") << true;
    }
    void backgroundDrawsNoFrame()
    {
        QFETCH(bool, loaded);
        ProfileTab tab;
        TestGate never;
        if (loaded)
            tab.hold(sampleProfile());
        else
            tab.stats->answer(
                FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(sampleProfile())), &never);
        QVERIFY(tab.open(QSize(1440, 900)));
        QTRY_COMPARE(tab.view(), loaded ? QStringLiteral("content") : QStringLiteral("building"));
        ProfileTab::settle();
        // As start-up does on the window's focus loss.
        auto &env = MotionEnvironment::instance();
        env.setForeground(false);
        env.setTickersEnabled(false);
        // Entrances still running snap to their end with a frame or two;
        // after that the window stays still (bounded wait on a loaded
        // machine).
        for (int quiet = 0; quiet < 20; ++quiet) {
            FrameProbe settling(tab.shell->window, 1000);
            FrameProbe::settle(500);
            if (settling.frames() == 0)
                break;
        }
        FrameProbe frames(tab.shell->window, 1000);
        FrameProbe::settle(10000);
        QCOMPARE(frames.frames(), 0);
        never.open();
    }
};

QTEST_MAIN(TestPerformanceScreenUi)
#include "tst_performance_screen_ui.moc"
