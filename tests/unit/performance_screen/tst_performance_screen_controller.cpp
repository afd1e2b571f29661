// The profile tab's controller over real providers and scripted
// repositories: which view it picks, what each panel is given, what it
// reports to analytics, and what its buttons ask of the providers.

#include "core/errors/failure.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "support/fake_player_stats_repository.h"
#include "support/manual_clock.h"
#include "unit/profile/fake_public_check.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;
using namespace std::chrono_literals;
using test::FakePlayerStatsRepository;
using test::ManualClock;

namespace {

// Tests a controller by driving the providers beneath it and reading back its properties, signals
// and logged events. Most cases follow one path: build a Rig, script an answer, start a load
// through the provider, pump the event loop, then compare what the controller exposes. An answer
// has to be scripted before the load that is to receive it, and a TestGate can hold it back so
// that the state between request and reply can be checked. Each Rig is local to its test, so no
// answer or logged event carries over. The rules for views, avatars, faction figures and hero
// order are also checked by direct calls, mostly without a Rig.
const QString kPlayer = QStringLiteral("76561198000000001");
// The ends of the 64-bit range, fed in to push subtractions and narrowing past their limits.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

struct LoggedEvent
{
    QString name;
    QVariantMap parameters;
};

// The providers, the scripted repositories and what the tab logged.
struct Rig
{
    // Declaration order matters: the providers below take the clock and the repositories in their
    // initialisers, and profile also takes the address of performance. Destruction runs in
    // reverse, so profile goes before anything it points at.
    ManualClock clock;
    std::shared_ptr<FakePlayerStatsRepository> stats = std::make_shared<FakePlayerStatsRepository>();
    std::shared_ptr<test::FakePublicCheckRepository> checks = std::make_shared<test::FakePublicCheckRepository>();
    PerformanceProvider performance { test::performanceDependencies(stats), nullptr };
    // The factory ignores its argument and returns the one shared repository, so calls can be
    // counted on checks. It captures this, so a Rig must stay where it was built and not be copied
    // or moved.
    ProfileProvider profile { &performance,
        ProfileProvider::Dependencies {
            [this](const QString &) { return checks; }, std::make_shared<test::MemoryUnlockStore>(), &clock, {} } };
    QList<LoggedEvent> events;
    QStringList screenViews;

    // Signs in only the performance provider. A test that needs the profile provider signed in has
    // to call its updateAuth itself.
    Rig() { performance.updateAuth(QStringLiteral("token-1"), true, kPlayer); }

    // Hands out raw pointers to this Rig's members and callbacks that write into it. The Rig must
    // therefore outlive the controller, including its destruction, which logs an event. Tests get
    // this by declaring rig before tab.
    PerformanceScreenController::Collaborators collaborators()
    {
        PerformanceScreenController::Collaborators c;
        c.provider = &performance;
        c.profile = &profile;
        c.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events.append({ name, parameters });
        };
        c.logScreenView = [this](const QString &screen) { screenViews << screen; };
        c.clock = &clock;
        return c;
    }
    std::unique_ptr<PerformanceScreenController> controller()
    {
        return std::make_unique<PerformanceScreenController>(collaborators());
    }
    // Loads the profile of `document` and waits for it.
    void hold(const Json &document)
    {
        // Drops answers left from an earlier step, so that this document is the only one scripted.
        stats->answers.clear();
        stats->answer(FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(document)));
        load();
    }
    // Starts the load detached and pumps the events once. An answer with no gate is in by the time
    // this returns; one behind a closed gate leaves the provider in its loading state. A failure
    // is not reported here and has to be read from the provider.
    void load()
    {
        runDetached(performance.loadPlayerStats(kPlayer), QStringLiteral("test load"));
        QCoreApplication::processEvents();
    }
};

// The score is a Json value so that a test can pass null as well as a number. Everything else but
// the id is fixed, so the points of a test differ only in those two.
Json trend(const char *id, Json score)
{
    return Json { { "match_id", id }, { "gpm", 500 }, { "xpm", 600 }, { "quorvalis_score", std::move(score) },
        { "start_time", 1700000000 }, { "result", "win" }, { "coached", true } };
}

} // namespace

class PerformanceScreenControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crosses six statuses with three states, 18 rows in all. Enum values travel as int and are
    // cast back in the test.
    void viewChoice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("view");
        const QList<std::pair<int, QString>> states = { { int(ProfileViewState::building), "building" },
            { int(ProfileViewState::error), "error" }, { int(ProfileViewState::content), "content" } };
        // -1: no verdict.
        for (const int status : { -1, 0, 1, 14, 15, 16 }) {
            for (const auto &[state, name] : states) {
                // Only 15 and 16 lock, whatever the state. 14 sits just below them, so a limit set
                // one too low fails on its rows.
                const QString expected = status == 15 || status == 16 ? QStringLiteral("locked") : name;
                QTest::addRow("status %d, %s", status, qPrintable(name)) << status << state << expected;
            }
        }
    }
    void viewChoice()
    {
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(QString, view);
        // The column is a plain int, so -1 is turned into an empty optional here. Status 0 stays a
        // real verdict.
        const std::optional<int> verdict = status < 0 ? std::nullopt : std::optional(status);
        QCOMPARE(performanceViewName(choosePerformanceView(verdict, ProfileViewState(state))), view);
    }

    // Takes one controller through building, error, content, locked and back to content. Each step
    // builds on the state left by the one before, so the blocks cannot be reordered.
    void viewFollowsBothProviders()
    {
        Rig rig;
        auto tab = rig.controller();
        QSignalSpy changed(tab.get(), &PerformanceScreenController::changed);
        // Initial, then loading: nothing held yet.
        QCOMPARE(tab->view(), QStringLiteral("building"));
        test::TestGate answered;
        rig.stats->answer(
            FakePlayerStatsRepository::failed(std::make_shared<ServerFailure>(QStringLiteral("Server down"))),
            &answered);
        rig.load();
        QCOMPARE(rig.performance.state(), PlayerStatsState::loading);
        QCOMPARE(tab->view(), QStringLiteral("building"));
        answered.open();
        QCoreApplication::processEvents();
        QCOMPARE(tab->view(), QStringLiteral("error"));
        QCOMPARE(tab->errorBody(), QStringLiteral("Server down"));
        QVERIFY(!changed.isEmpty());

        // A failed load keeps the profile held.
        rig.hold(Json { { "player_name", "Nyx Main" } });
        QCOMPARE(tab->view(), QStringLiteral("content"));
        rig.stats->answers.clear();
        rig.stats->answer(
            FakePlayerStatsRepository::failed(std::make_shared<ServerFailure>(QStringLiteral("Server down"))));
        rig.load();
        // The gated failure, the held profile and this failed reload make three. The count proves
        // that a request really went out, so "content" below is not just the result of a skipped
        // load.
        QCOMPARE(rig.stats->calls.size(), 3);
        // The failure is set while the view stays on "content", so a failure alone must not decide
        // the view when a profile is held.
        QVERIFY(rig.performance.failure());
        QCOMPARE(tab->view(), QStringLiteral("content"));

        // The check's verdict wins over the profile.
        changed.clear();
        // Sets the verdict directly, without a load. The spy was cleared just before, so the
        // signal checked next comes from the profile provider's change.
        rig.profile.setCheckResult(true, false, 15);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(tab->view(), QStringLiteral("locked"));
        QCOMPARE(tab->lockedStatus(), 15);
        rig.profile.setCheckResult(true, false, 16);
        QCOMPARE(tab->lockedStatus(), 16);
        rig.profile.setCheckResult(true, false, 14);
        QCOMPARE(tab->view(), QStringLiteral("content"));
        // The verdict is still 14, but the status is reported only while the view is locked;
        // otherwise it is 0.
        QCOMPARE(tab->lockedStatus(), 0);
    }

    // Gives the controller a provider and nothing else, so it must also be built and destroyed
    // without a profile provider, callbacks or clock. No load has run, so there is no failure to
    // take a message from.
    void errorWithoutFailureHasTheFixedBody()
    {
        PerformanceProvider provider;
        PerformanceScreenController tab(PerformanceScreenController::Collaborators { &provider });
        QCOMPARE(tab.errorBody(), QStringLiteral("Something went wrong. Try again."));
    }

    void overviewInputsWithoutProfile()
    {
        Rig rig;
        auto tab = rig.controller();
        QCOMPARE(tab->playerName(), QStringLiteral("Unknown"));
        QCOMPARE(tab->photoUrl(), QString());
        // An invalid QVariant reaches QML as undefined, which lets a binding tell a missing rank
        // from a real number. deltaPositive below uses the same means to tell "no direction" from
        // false.
        QVERIFY(!tab->rankInfo().isValid());
        QCOMPARE(tab->lastPlayed(), QString());
        QCOMPARE(tab->summary(), PerformanceScreenController::kSummaryFallback);
        QCOMPARE(tab->deltaText(), QStringLiteral("0%"));
        QVERIFY(!tab->deltaPositive().isValid());
        QVERIFY(!tab->showRoleInsights());
        QVERIFY(tab->heroRows().isEmpty());
        QVERIFY(tab->trendPoints().isEmpty());
        QCOMPARE(tab->radiantWinRate(), 0);
        QCOMPARE(tab->direLosses(), 0);
    }

    void overviewInputsFromTheProfile()
    {
        Rig rig;
        auto tab = rig.controller();
        // The values are picked to separate similar sources: 5 matches available against 20
        // analysed, a summary of whitespace only, and a negative change.
        rig.hold(Json { { "player_name", "" }, { "player_photo", "https://cdn.example/me.jpg" }, { "rank_info", 54 },
            { "total_matches_available", 5 },
            { "overview_summary", { { "last_match_date", 1741305600 }, { "total_matches_analyzed", 20 } } },
            { "quorvalis_metrics", { { "avg_quorvalis_score", 7.4 }, { "quorvalis_improvement_percentage", -12.5 } } },
            { "ai_insights", { { "performance_summary", "  \n " } } } });
        // A held profile's own name, even an empty one.
        QCOMPARE(tab->playerName(), QString());
        QCOMPARE(tab->photoUrl(), QStringLiteral("https://cdn.example/me.jpg"));
        QCOMPARE(tab->rankInfo(), QVariant::fromValue(qint64(54)));
        // 1741305600 is exactly midnight UTC on 7 March 2025. A conversion to local time west of
        // UTC would show 6 March.
        QCOMPARE(tab->lastPlayed(), QStringLiteral("7 Mar 2025"));
        // Comes from the 20 analysed matches, not the 5 available.
        QCOMPARE(tab->matchesInWindow(), 20);
        QCOMPARE(tab->score(), 7.4);
        QCOMPARE(tab->summary(), PerformanceScreenController::kSummaryFallback);
        // The text drops the sign: -12.5 reads "12.5%", and deltaPositive being false carries the
        // direction.
        QCOMPARE(tab->deltaText(), QStringLiteral("12.5%"));
        QCOMPARE(tab->deltaPositive(), QVariant(false));
        QVERIFY(tab->showRoleInsights());
        // Trimming only decides whether the text is blank. Text with content is passed on with its
        // outer spaces.
        QCOMPARE(PerformanceScreenController::summaryTextFor(QStringLiteral(" Good. ")), QStringLiteral(" Good. "));
    }

    // A date no calendar holds gives no text rather than an exception out
    // of the card's binding.
    void lastPlayedBeyondTheCalendarIsEmpty()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json { { "overview_summary", { { "last_match_date", kMax } } } });
        // Shows that the profile did load. Without this, the empty text below could simply mean
        // that no profile is held.
        QVERIFY(rig.performance.playerStats());
        QCOMPARE(tab->lastPlayed(), QString());
    }

    // The default picture is recognised by its file name, so a different host or an added query
    // still gives no photo. The medium file shares the hash but not the full name, and is kept as
    // it is.
    void defaultAvatarGivesNoPhoto_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << PerformanceScreenController::kDefaultAvatarUrl << QString();
        QTest::newRow("default, other host")
            << "https://avatars.akamai.example/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_full.jpg" << QString();
        QTest::newRow("default, query") << "https://a.example/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_full.jpg?x=1"
                                        << QString();
        QTest::newRow("medium default is a picture")
            << "https://a.example/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_medium.jpg"
            << "https://a.example/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_medium.jpg";
        QTest::newRow("own") << "https://a.example/abc_full.jpg"
                             << "https://a.example/abc_full.jpg";
        QTest::newRow("empty") << QString() << QString();
    }
    void defaultAvatarGivesNoPhoto()
    {
        QFETCH(QString, photo);
        QFETCH(QString, expected);
        QCOMPARE(PerformanceScreenController::photoUrlFor(photo), expected);
    }

    // A figure is pending only when the text is "0%" and a load is running. Each block removes one
    // of the two conditions: first no load, then both present, then a reload with a figure already
    // shown.
    void deltaPendingOnlyForZeroWhileLoading()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json { { "player_name", "A" } });
        QCOMPARE(tab->deltaText(), QStringLiteral("0%"));
        QVERIFY(!tab->deltaPending());

        // A reload: "0%" waits for its figure.
        test::TestGate answered;
        rig.stats->answers.clear();
        rig.stats->answer(FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(
                              Json { { "quorvalis_metrics", { { "quorvalis_improvement_percentage", 12.5 } } } })),
            &answered);
        rig.load();
        QCOMPARE(rig.performance.state(), PlayerStatsState::loading);
        QVERIFY(tab->deltaPending());
        answered.open();
        QCoreApplication::processEvents();
        QCOMPARE(tab->deltaText(), QStringLiteral("12.5%"));
        QVERIFY(!tab->deltaPending());

        // A trend reload with a figure: nothing pending.
        test::TestGate trendAnswered;
        rig.stats->answers.clear();
        rig.stats->answer(
            FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(Json::object())), &trendAnswered);
        runDetached(rig.performance.updateTrendData(50), QStringLiteral("trend"));
        QCoreApplication::processEvents();
        QVERIFY(rig.performance.isTrendLoading());
        // The held figure is 12.5, so there is something to show while the trend loads.
        QVERIFY(!tab->deltaPending());
        // Lets the detached load finish before the gate and the Rig go out of scope.
        trendAnswered.open();
        QCoreApplication::processEvents();
    }

    // Rates lose their fraction toward zero, so 60.9 gives 60 and -0.9 gives 0. Losses are games
    // minus wins, 10 - 6 = 4, and both results stop at the 64-bit ends.
    void factionFigures_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("games");
        QTest::addColumn<qint64>("wins");
        QTest::addColumn<qint64>("expectedRate");
        QTest::addColumn<qint64>("expectedLosses");
        QTest::newRow("fraction dropped") << 60.9 << qint64(10) << qint64(6) << qint64(60) << qint64(4);
        QTest::newRow("toward zero") << -0.9 << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        // The largest value minus -1 would overflow, so the losses stay at the maximum. The next
        // row mirrors this: the smallest value minus 1 stays at the minimum.
        QTest::newRow("huge") << 1e300 << kMax << qint64(-1) << kMax << kMax;
        QTest::newRow("huge negative") << -1e300 << kMin << qint64(1) << kMin << kMin;
        // A rate that is not a number becomes 0. Losses are not raised to zero: 3 games with 5
        // wins give -2.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(3) << qint64(5) << qint64(0)
                             << qint64(-2);
    }
    void factionFigures()
    {
        QFETCH(double, rate);
        QFETCH(qint64, games);
        QFETCH(qint64, wins);
        QFETCH(qint64, expectedRate);
        QFETCH(qint64, expectedLosses);
        FactionWinratesModel rates;
        // The model takes games, rate, wins, which is not the order of the test's columns.
        rates.radiant = { games, rate, wins };
        rates.dire = { games, rate, wins };
        const FactionFigures figures = factionFiguresFor(&rates);
        QCOMPARE(figures.radiantWinRate, expectedRate);
        QCOMPARE(figures.direWinRate, expectedRate);
        QCOMPARE(figures.radiantWins, wins);
        QCOMPARE(figures.radiantLosses, expectedLosses);
        QCOMPARE(figures.direLosses, expectedLosses);
        QCOMPARE(factionFiguresFor(nullptr).radiantWinRate, qint64(0));
    }

    void qmlIntegersSaturate()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json { { "overview_summary", { { "total_wins", kMax }, { "total_losses", kMin } } },
            { "faction_winrates",
                { { "radiant", { { "games", 3 }, { "wins", kMin }, { "win_rate_percentage", 1e300 } } },
                    { "dire", { { "games", 0 }, { "wins", 0 }, { "win_rate_percentage", -1e300 } } } } } });
        // QML's int is 32 bits: the nearest end, never a wrapped value.
        QCOMPARE(tab->wins(), std::numeric_limits<int>::max());
        QCOMPARE(tab->losses(), std::numeric_limits<int>::min());
        QCOMPARE(tab->radiantWinRate(), std::numeric_limits<int>::max());
        // The rate is passed on although the side has 0 games; an empty side is not forced to 0.
        QCOMPARE(tab->direWinRate(), std::numeric_limits<int>::min());
        // Limited twice: 3 minus the smallest 64-bit value stops at the 64-bit maximum, which is
        // then cut to the largest int.
        QCOMPARE(tab->radiantLosses(), std::numeric_limits<int>::max());
    }

    void trendPointsOldestFirstWithNullKept()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json {
            { "match_trends", Json::array({ trend("newest", 8.5), trend("middle", nullptr), trend("oldest", 6) }) } });
        // The document lists the newest match first. The controller reverses it and numbers the
        // games from 1 at the oldest.
        const QVariantList points = tab->trendPoints();
        QCOMPARE(points.size(), 3);
        const QVariantMap oldest = points[0].toMap();
        // QVariantMap keeps its keys sorted, hence the alphabetical list. Comparing the whole list
        // makes an added, dropped or renamed key fail.
        QCOMPARE(oldest.keys(),
            QStringList(
                { "game", "gpm", "isQuorvilas", "match_id", "quorvalis_score", "result", "start_time", "xpm" }));
        QCOMPARE(oldest["game"].toInt(), 1);
        QCOMPARE(oldest["match_id"].toString(), QStringLiteral("oldest"));
        QCOMPARE(oldest["gpm"].toInt(), 500);
        QCOMPARE(oldest["isQuorvilas"], QVariant(true));
        QCOMPARE(oldest["result"].toString(), QStringLiteral("win"));
        const QVariantMap middle = points[1].toMap();
        QCOMPARE(middle["game"].toInt(), 2);
        QCOMPARE(middle["quorvalis_score"].metaType(), QMetaType::fromType<std::nullptr_t>());
        QCOMPARE(points[2].toMap()["match_id"].toString(), QStringLiteral("newest"));
        QCOMPARE(points[2].toMap()["quorvalis_score"].toDouble(), 8.5);
    }

    void trendPointsRebuiltOnlyForANewListOrFlag()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json { { "match_trends", Json::array({ trend("a", 1) }) } });
        // Attached after the first profile is held, so the build for that profile is not counted.
        QSignalSpy rebuilt(tab.get(), &PerformanceScreenController::trendChanged);
        // A trend reload keeps the heroes' list, so the table keeps its rows.
        QSignalSpy heroes(tab.get(), &PerformanceScreenController::heroesChanged);
        // The same list: not rebuilt.
        Q_EMIT rig.performance.changed();
        QCOMPARE(rebuilt.size(), 0);

        // The trend reload: the flag, then the new list.
        test::TestGate answered;
        rig.stats->answers.clear();
        rig.stats->answer(FakePlayerStatsRepository::found(FakePlayerStatsRepository::profile(
                              Json { { "match_trends", Json::array({ trend("b", 2), trend("a", 1) }) } })),
            &answered);
        runDetached(rig.performance.updateTrendData(50), QStringLiteral("trend"));
        QCoreApplication::processEvents();
        QVERIFY(tab->isTrendLoading());
        // One rebuild for the flag going up, with the old list still in place.
        QCOMPARE(rebuilt.size(), 1);
        answered.open();
        QCoreApplication::processEvents();
        QVERIFY(!tab->isTrendLoading());
        // The new list and the flag going down together cost one more rebuild, not two.
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(tab->trendPoints().size(), 2);
        QCOMPARE(heroes.size(), 0);
    }

    // Sorts by games played, then by win rate. Axe leads with 9 games; Lion and Lina both have 3,
    // so 70 beats 40. Lina comes before Lion in the document, so a sort by games alone that kept
    // the order of ties would fail.
    void heroesMostPlayedFirst()
    {
        const Json document { { "most_played_heroes",
            Json::array({ { { "hero", "Lina" }, { "games_played", 3 }, { "win_rate", 40 } },
                { { "hero", "Axe" }, { "games_played", 9 }, { "win_rate", 10 } },
                { { "hero", "Lion" }, { "games_played", 3 }, { "win_rate", 70 } } }) } };
        const auto profile = FakePlayerStatsRepository::profile(document);
        QStringList order;
        for (const MostPlayedHeroModel &hero : heroesForTable(profile->mostPlayedHeroes.get()))
            order << hero.hero;
        QCOMPARE(order, QStringList({ "Axe", "Lion", "Lina" }));
        // The profile's own list stays as it came.
        QCOMPARE(profile->mostPlayedHeroes->front().hero, QStringLiteral("Lina"));
        QVERIFY(heroesForTable(nullptr).empty());
    }

    // Construction logs the screen view and the open event; destruction logs the close event with
    // the time between them. The manual clock makes that time exact, and 1999 shows that it is not
    // rounded to seconds.
    void analyticsOfTheTab()
    {
        Rig rig;
        auto tab = rig.controller();
        QCOMPARE(rig.screenViews, QStringList({ "pprofile" }));
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events[0].name, QStringLiteral("tab_pprofile_open"));
        QVERIFY(rig.events[0].parameters.isEmpty());
        rig.clock.advance(1999ms);
        // Destroys the controller while the Rig is alive, since the close event is appended to the
        // Rig's list.
        tab.reset();
        QCOMPARE(rig.events.size(), 2);
        QCOMPARE(rig.events[1].name, QStringLiteral("tab_pprofile_close"));
        QCOMPARE(rig.events[1].parameters.value("duration_ms").toLongLong(), 1999);
    }

    void retryAndRefreshReachTheProviders()
    {
        Rig rig;
        // The refresh goes through the profile provider, which the Rig leaves signed out.
        rig.profile.updateAuth(QStringLiteral("token-1"), true, kPlayer);
        auto tab = rig.controller();
        rig.stats->answer(
            FakePlayerStatsRepository::failed(std::make_shared<ServerFailure>(QStringLiteral("Server down"))));
        rig.load();
        QCOMPARE(rig.stats->calls.size(), 1);
        tab->retry();
        QCoreApplication::processEvents();
        QCOMPARE(rig.stats->calls.size(), 2);

        // Counts from here, so a check already made by this point does not affect the result.
        const qsizetype before = rig.checks->calls.size();
        tab->refreshProfile();
        QCoreApplication::processEvents();
        QCOMPARE(rig.checks->calls.size(), before + 1);
        QVERIFY(rig.checks->calls.last().refresh);
    }

    // The first load asks for 20 matches. Once the trend has been loaded with 50, later loads have
    // to keep that limit rather than fall back to 20.
    void afterFiftyGamesAPullOrARetryLoadsFifty()
    {
        Rig rig;
        auto tab = rig.controller();
        rig.hold(Json { { "player_name", "A" } });
        QCOMPARE(rig.stats->calls.last().matchLimit, 20);
        runDetached(rig.performance.updateTrendData(50), QStringLiteral("trend"));
        QCoreApplication::processEvents();
        QCOMPARE(rig.stats->calls.last().matchLimit, 50);

        tab->retry();
        QCoreApplication::processEvents();
        // The trend load already asked for 50, so the count is needed to show that the last call
        // is the retry's own.
        QCOMPARE(rig.stats->calls.size(), 3);
        QCOMPARE(rig.stats->calls.last().matchLimit, 50);
        // Calls the shared load function directly, with no profile provider, so it must cope with
        // null there.
        loadPerformanceProfile(rig.performance, nullptr, true);
        QCoreApplication::processEvents();
        QCOMPARE(rig.stats->calls.size(), 4);
        QCOMPARE(rig.stats->calls.last().matchLimit, 50);
    }
};

// Runs on a QCoreApplication without a GUI, which is enough for the event pumping the loads rely
// on. The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(PerformanceScreenControllerTest)
#include "tst_performance_screen_controller.moc"
