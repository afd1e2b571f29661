// The profile's overall stats figures (titles, the win rate and its tone,
// the tags' sum, the streak and duration fallbacks), the most played heroes
// table (number texts, net worth, LH/DN, portraits and role icons), and the
// no-data page (its flag from the route, card sizes at the width steps, the
// texts, the identity row and the two actions).
#include "core/navigation/router.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/performance/no_data/no_match_data.h"
#include "presentation/screens/performance/no_data/no_match_data_controller.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"
#include "presentation/screens/performance/performance_profile_widget/overall_stats/overall_stats_figures.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "support/fake_player_stats_repository.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "unit/profile/fake_public_check.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

// Both providers are signed in with this id, and the identity row test loads the stats of the same
// player.
const QString kPlayer = QStringLiteral("76561198000000001");
// Taken from the app's own constant, so the expected texts follow if the placeholder changes.
const QString kMissing = kMissingFigure.toString();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Fills only the identity and the roles. The averages and the other figures keep the model's
// defaults unless the test sets them, as rowsInTheGivenOrder does for its first hero.
MostPlayedHeroModel hero(qint64 id, const QString &name, QStringList roles)
{
    MostPlayedHeroModel model;
    model.heroId = id;
    model.hero = name;
    model.roles = std::move(roles);
    return model;
}

// The no-data page's controller over real providers, and the app bar's
// controller whose coached-session start it takes.
struct Page
{
    // The order of the members matters. Later ones are built from earlier ones and keep plain
    // pointers to them: the app bar to the router, the providers and the cue, the page's
    // controller to the two providers. Members are destroyed in reverse, so the users go before
    // what they point at.
    std::shared_ptr<test::FakePlayerStatsRepository> stats = std::make_shared<test::FakePlayerStatsRepository>();
    PerformanceProvider performance { test::performanceDependencies(stats) };
    // The profile provider takes both the time and its waits from this clock, so its delays do not
    // run on real time.
    test::ManualClock clock;
    std::shared_ptr<test::FakePublicCheckRepository> checks = std::make_shared<test::FakePublicCheckRepository>();
    std::unique_ptr<ProfileProvider> profile;
    // The inputs describe a user who has passed sign-in, consent and setup, whatever the path.
    // That keeps the redirect rules from sending actions() elsewhere when it expects to arrive at
    // "/goals".
    Router router { [](const QString &path) {
        RedirectInputs in;
        in.path = path;
        in.signedIn = true;
        in.consentGiven = true;
        in.gsiConfigured = true;
        return in;
    } };
    CoachedSessionCue cue;
    std::unique_ptr<AppBarController> appBar;
    std::unique_ptr<NoMatchDataController> controller;

    Page()
    {
        performance.updateAuth(QStringLiteral("token"), false, kPlayer);
        ProfileProvider::Dependencies d;
        // Ignores its argument and hands out the one shared fake, so that refreshChecks() can read
        // the calls afterwards. The lambdas here capture this, which ties a Page to its address:
        // it must not be moved.
        d.repository = [this](const QString &) { return checks; };
        // Each Page gets a new store of its own, so nothing unlocked in one test is found by the
        // next.
        d.unlockStore = std::make_shared<test::MemoryUnlockStore>();
        d.clock = &clock;
        d.delay = [this](std::chrono::milliseconds wait) { return clock.sleep(wait); };
        profile = std::make_unique<ProfileProvider>(&performance, std::move(d));
        profile->updateAuth(QStringLiteral("token"), true, kPlayer);
        AppBarController::Collaborators bar;
        bar.router = &router;
        bar.performance = &performance;
        bar.profile = profile.get();
        bar.cue = &cue;
        // The callback is dropped, since no frame is drawn here. Work the app bar puts off until
        // after a frame therefore does not run in these tests.
        bar.afterFrame = [](std::function<void()>) {};
        appBar = std::make_unique<AppBarController>(std::move(bar));
        // Only the two providers are passed in. The app bar is attached later with setAppBar(),
        // which lets actions() check the controller before and after that step.
        controller = std::make_unique<NoMatchDataController>(
            NoMatchDataController::Collaborators { &performance, profile.get() });
    }

    // Counts just the public checks that asked for a refresh. Checks made without that flag are
    // recorded in the same list and must not disturb the count.
    int refreshChecks() const
    {
        int count = 0;
        for (const auto &call : checks->calls)
            count += call.refresh ? 1 : 0;
        return count;
    }
};

} // namespace

// The hero and role icon tables are loaded once and shared by all slots, while the two page tests
// each build their own Page, so no provider or router state passes between them.
class TestProfileTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Serves the two tables by path and throws for other assets, so an unexpected load cannot
        // pass for an empty table. It has to be installed before the helpers initialize. Axe is
        // left without a picture on purpose, for the row checks further down.
        setIconAssetReader([](const QString &asset) -> QByteArray {
            if (asset == QLatin1String(HeroIconHelper::kAsset))
                return R"([{"hero_id": 1, "hero_name": "Anti-Mage", "hero_icon_path": "assets/heroes/am.png"},
                           {"hero_id": 2, "hero_name": "Axe"}])";
            // "carry" and "hard support" borrow a hero and an item picture that resolve to
            // embedded resources, while "mid" points at one that does not. rowsInTheGivenOrder
            // needs both outcomes.
            if (asset == QLatin1String(RoleIconHelper::kAsset))
                return R"({"carry": "assets/heroes/am.png", "hard support": "assets/items/bkb.png",
                           "mid": "assets/roles/mid.png"})";
            throw std::runtime_error("no such asset");
        });
        test::runUntilDone(HeroIconHelper::initialize());
        test::runUntilDone(RoleIconHelper::initialize());
        // The results of the two runs above are not looked at, so these checks are what stops the
        // tests when a table failed to load.
        QVERIFY(HeroIconHelper::isLoaded());
        QVERIFY(RoleIconHelper::isLoaded());
    }

    void cleanupTestCase()
    {
        // The tables are static and would outlive this class, so they are dropped together with
        // the reader that filled them.
        HeroIconHelper::reset();
        RoleIconHelper::reset();
        setIconAssetReader({});
    }

    void overallStatsTitle_data()
    {
        // The count is named only when it is above zero; 0 and -3 both give the bare "All roles".
        // The plural stays for a single match.
        QTest::addColumn<qint64>("matches");
        QTest::addColumn<QString>("title");
        QTest::addRow("none") << qint64(0) << "All roles";
        QTest::addRow("below zero") << qint64(-3) << "All roles";
        QTest::addRow("one, no singular") << qint64(1) << "Last 1 matches, all roles";
        QTest::addRow("twenty") << qint64(20) << "Last 20 matches, all roles";
    }
    void overallStatsTitle()
    {
        QFETCH(qint64, matches);
        QFETCH(QString, title);
        QCOMPARE(OverallStatsFigures::title(matches), title);
    }

    // The figure rounds; the tone reads the unrounded value.
    void winRateFigureAndTone_data()
    {
        // The tone turns radiant at exactly 50, checked before rounding, so the same "50%" can
        // come in either tone: 49.6 is dire and 50.0 is radiant. Taking the tone from the rounded
        // figure would break the first and the fourth row.
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const int radiant = int(PerfTone::radiant);
        const int dire = int(PerfTone::dire);
        QTest::addRow("49.6 rounds up, still dire") << 49.6 << "50%" << dire;
        QTest::addRow("exactly 50") << 50.0 << "50%" << radiant;
        QTest::addRow("52.6") << 52.6 << "53%" << radiant;
        QTest::addRow("49.5 half away from zero") << 49.5 << "50%" << dire;
        // NaN has to be caught before it is turned into text and reads as zero. Minus zero below
        // must likewise lose its sign, or the figure would be "-0%".
        QTest::addRow("NaN") << kNaN << "0%" << dire;
        QTest::addRow("minus zero") << -0.0 << "0%" << dire;
        QTest::addRow("missing") << 0.0 << "0%" << dire;
    }
    void winRateFigureAndTone()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QCOMPARE(OverallStatsFigures::winRateText(rate), text);
        QCOMPARE(int(OverallStatsFigures::winRateTone(rate)), tone);
    }

    // Counts no game can reach still decide by their sum, which saturates
    // instead of wrapping below zero.
    void tagsShowOnlyWithAGame_data()
    {
        QTest::addColumn<qint64>("wins");
        QTest::addColumn<qint64>("losses");
        QTest::addColumn<bool>("shown");
        QTest::addRow("0 and 0") << qint64(0) << qint64(0) << false;
        QTest::addRow("a win") << qint64(1) << qint64(0) << true;
        QTest::addRow("a loss") << qint64(0) << qint64(1) << true;
        // Adding the two largest counts overflows a signed 64-bit sum, which is undefined in C++
        // and would usually wrap to -2, hiding the tags. Held at the maximum, the sum stays above
        // zero.
        QTest::addRow("sum beyond 64 bits") << kMax << kMax << true;
        // Three losses alone would show the tags, but -5 + 3 is -2. The sum decides, not the
        // single counts.
        QTest::addRow("below zero") << qint64(-5) << qint64(3) << false;
    }
    void tagsShowOnlyWithAGame()
    {
        QFETCH(qint64, wins);
        QFETCH(qint64, losses);
        QFETCH(bool, shown);
        QCOMPARE(OverallStatsFigures::showsTags(wins, losses), shown);
    }

    void streakAndDurationFigures_data()
    {
        // The first character picks the colour: "W" or "w" gives the winning one, other text gives
        // the losing one, and an empty streak gets the placeholder in a third colour. The text is
        // passed on as it came, without a change of case.
        QTest::addColumn<QString>("streak");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("color");
        QTest::addRow("W2") << "W2"
                            << "W2" << QRgb(0xFF44D37A);
        QTest::addRow("lower-case w") << "w2"
                                      << "w2" << QRgb(0xFF44D37A);
        QTest::addRow("L1") << "L1"
                            << "L1" << QRgb(0xFFFF4D4D);
        // The leading blank is not trimmed, so the first character is not a "W" and the streak
        // counts as lost, with the blank kept in the text.
        QTest::addRow("other text") << " W1"
                                    << " W1" << QRgb(0xFFFF4D4D);
        QTest::addRow("empty") << "" << kMissing << QRgb(0xFF7088A8);
    }
    void streakAndDurationFigures()
    {
        QFETCH(QString, streak);
        QFETCH(QString, text);
        QFETCH(QRgb, color);
        const OverallStatsFigure figure = OverallStatsFigures::streak(streak);
        QCOMPARE(figure.text, text);
        QCOMPARE(figure.color.rgba(), color);
        // Ties the yes-or-no answer to the colour, so the two functions cannot come to disagree
        // about what a winning streak is.
        QCOMPARE(OverallStatsFigures::isWinningStreak(streak), color == 0xFF44D37A);
        // The duration falls back the same way; a given one shows as it came.
        const OverallStatsFigure duration = OverallStatsFigures::duration(streak.isEmpty() ? QString() : "34:12");
        // The duration borrows only the emptiness of the streak column: the "empty" row tests its
        // fallback, the other rows all use "34:12".
        QCOMPARE(duration.text, streak.isEmpty() ? kMissing : QStringLiteral("34:12"));
        QCOMPARE(duration.color.rgba(), streak.isEmpty() ? QRgb(0xFF7088A8) : QRgb(0xFFC5DCFF));
    }

    void numberTexts_data()
    {
        // The plain text uses the fewest digits that read back as the same double and adds ".0" to
        // whole numbers. Net worth uses that same text below 1000; from 1000 on it divides by
        // 1000, keeps one decimal and adds "k".
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("netWorth");
        QTest::addRow("whole") << 5.0 << "5.0"
                               << "5.0";
        QTest::addRow("two decimals") << 412.75 << "412.75"
                                      << "412.75";
        // The raw value is compared with 1000. Rounding first would turn 999.5 into 1000 and give
        // it a "k".
        QTest::addRow("999.5 stays below k") << 999.5 << "999.5"
                                             << "999.5";
        QTest::addRow("1000") << 1000.0 << "1000.0"
                              << "1.0k";
        // 15060 / 1000 is 15.06, which rounds to 15.1; in the next row 12.345 rounds down to 12.3.
        QTest::addRow("15060 rounds") << 15060.0 << "15060.0"
                                      << "15.1k";
        QTest::addRow("12345") << 12345.0 << "12345.0"
                               << "12.3k";
        QTest::addRow("a tenth") << 0.1 << "0.1"
                                 << "0.1";
        QTest::addRow("zero") << 0.0 << "0.0"
                              << "0.0";
        QTest::addRow("minus zero") << -0.0 << "0.0"
                                    << "0.0";
        QTest::addRow("below zero") << -3.5 << "-3.5"
                                    << "-3.5";
        // The 17 significant digits are followed by zeros instead of the double's exact binary
        // expansion. Printing through a fixed-precision format could put other digits in those
        // places and fail here.
        QTest::addRow("largest fixed") << 1.2345678901234568e20 << "123456789012345680000.0"
                                       << "123456789012345680.0k";
        // The plain text changes to exponent form at 1e21, while net worth keeps writing out its
        // digits: 1e21 / 1000 is a 1 followed by 18 zeros.
        QTest::addRow("1e21 in exponent form") << 1e21 << "1.0e+21"
                                               << "1000000000000000000.0k";
        QTest::addRow("tiny") << 1.5e-7 << "1.5e-07"
                              << "1.5e-07";
        QTest::addRow("small fixed") << 0.00012 << "0.00012"
                                     << "0.00012";
        // The "k" starts at plus 1000, not at a magnitude of 1000, so a negative figure keeps its
        // plain text however large it is.
        QTest::addRow("negative below k") << -1234.5 << "-1234.5"
                                          << "-1234.5";
        // NaN and infinity have no figure to show, so both columns fall back to the placeholder.
        // The read-back check in numberTexts() skips them for the same reason.
        QTest::addRow("NaN") << kNaN << kMissing << kMissing;
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << kMissing << kMissing;
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, plain);
        QFETCH(QString, netWorth);
        QCOMPARE(MostPlayedHeroesData::plainNumber(value), plain);
        QCOMPARE(MostPlayedHeroesData::formatNetWorth(value), netWorth);
        // Every finite text reads back as the value.
        if (std::isfinite(value))
            QCOMPARE(plain.toDouble(), value);
    }

    void hugeNetWorthKeepsItsK()
    {
        const QString text = MostPlayedHeroesData::formatNetWorth(1e300);
        QVERIFY(text.endsWith(QStringLiteral(".0k")));
        // 1e300 / 1000 is 1e297, which is 298 digits written out; ".0k" adds the other 3
        // characters.
        QCOMPARE(text.size(), 298 + 3);
        QCOMPARE(MostPlayedHeroesData::plainNumber(1e300), QStringLiteral("1.0e+300"));
        // Last hits and denies each go through the plain number text, which is why the whole
        // number 3 shows as "3.0".
        QCOMPARE(MostPlayedHeroesData::formatLhDn(52.5, 3), QStringLiteral("52.5 / 3.0"));
    }

    void columns()
    {
        QStringList labels;
        QList<int> flexes;
        for (const ColumnConfig &column : MostPlayedHeroesData::columns()) {
            labels << column.label;
            flexes << column.flex;
        }
        // The order matters beyond the header: the cells that rows() builds follow these labels
        // from the second one on.
        QCOMPARE(labels,
            QStringList({ "HERO", "AVG. NET WORTH", "AVG. XPM", "AVG. LH/DN", "AVG. K/D/A", "AVG. QUORVALIS SCORE" }));
        QCOMPARE(flexes, QList<int>({ 14, 10, 10, 10, 10, 14 }));
        QCOMPARE(MostPlayedHeroesData::columns().front().leftInset, 52.0);
        QCOMPARE(MostPlayedHeroesData::columns().front().align, Qt::Alignment(Qt::AlignLeft));
        // The sum of the flexes above: 14 + 4 * 10 + 14 = 68. A change to one column's flex has to
        // be carried into both checks.
        QCOMPARE(MostPlayedHeroesTable::totalFlex(), 68);
    }

    // Roles are looked up lower-cased with blanks for "_"; a role without an
    // icon keeps its place; a hero the table lacks, or one without a
    // picture, gets the person icon.
    void rowsInTheGivenOrder()
    {
        MostPlayedHeroModel first = hero(1, QStringLiteral("Anti-Mage"), { "Carry", "hard_support" });
        first.avgNetWorth = 15060;
        first.avgXpm = 612;
        first.avgLastHits = 412.75;
        first.avgDenies = 5;
        first.kda = QStringLiteral("7.1/2.0/9.3");
        first.avgQuorvalisScore = 7.4;
        // The ids run 1, 999, 2 and the names are not in alphabetical order either, so sorting by
        // id or by name would move a row and fail the checks below.
        const QVariantList rows = MostPlayedHeroesData::rows({ first, hero(999, QStringLiteral("Unknown hero"), {}),
            hero(2, QStringLiteral("Axe"), { "Mid", "Jungle" }) });
        QCOMPARE(rows.size(), 3);

        const QVariantMap carry = rows[0].toMap();
        QCOMPARE(carry.value("hero").toString(), QStringLiteral("Anti-Mage"));
        QCOMPARE(carry.value("portrait").toString(), QStringLiteral("qrc:/assets/heroes/am.png"));
        QCOMPARE(carry.value("roles").toStringList(),
            QStringList({ "qrc:/assets/heroes/am.png", "qrc:/assets/items/bkb.png" }));
        // Five cells for six columns, because the hero column is drawn from its own keys. The net
        // worth 15060 is shortened to "15.1k", last hits and denies share one cell, and the K/D/A
        // text passes through unchanged.
        QCOMPARE(carry.value("cells").toStringList(),
            QStringList({ "15.1k", "612.0", "412.75 / 5.0", "7.1/2.0/9.3", "7.4" }));

        const QVariantMap missing = rows[1].toMap();
        // An empty string, not a made-up path, marks the missing portrait. A hero without roles
        // gives an empty list.
        QCOMPARE(missing.value("portrait").toString(), QString());
        QCOMPARE(missing.value("roles").toList().size(), 0);

        // Axe is in the table without a picture; "mid" names a picture the
        // app does not embed and "jungle" none at all.
        const QVariantMap axe = rows[2].toMap();
        QCOMPARE(axe.value("portrait").toString(), QString());
        // Two empty strings, not an empty list: the row keeps one entry per role, so the icons
        // that follow a missing one would not shift.
        QCOMPARE(axe.value("roles").toStringList(), QStringList({ QString(), QString() }));
    }

    void isNoDataFromTheRoute_data()
    {
        // The page assumes no data unless the map holds a real boolean false under "isNoData". A
        // missing map, a missing key, null and a value of another type all leave the flag true.
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("noData");
        QTest::addRow("no map") << QVariant() << true;
        QTest::addRow("no key") << QVariant(QVariantMap { { "other", false } }) << true;
        QTest::addRow("null") << QVariant(QVariantMap { { "isNoData", QVariant::fromValue(nullptr) } }) << true;
        QTest::addRow("true") << QVariant(QVariantMap { { "isNoData", true } }) << true;
        QTest::addRow("false") << QVariant(QVariantMap { { "isNoData", false } }) << false;
        // QVariant turns the text "false" into a boolean false, so a bare toBool() would fail this
        // row. The type has to be checked first.
        QTest::addRow("text false") << QVariant(QVariantMap { { "isNoData", "false" } }) << true;
        QTest::addRow("not a map") << QVariant(QStringLiteral("isNoData")) << true;
    }
    void isNoDataFromTheRoute()
    {
        QFETCH(QVariant, extra);
        QFETCH(bool, noData);
        QCOMPARE(isNoDataFrom(extra), noData);
    }

    void featureCardSizes_data()
    {
        // With n cards in a row, the width is what remains of 1000 after 32 for the sides and 24
        // between neighbours, split by n. For two cards that is (1000 - 32 - 24) / 2 = 472, for
        // four (1000 - 32 - 72) / 4 = 224.
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("perRow");
        // A row 1000 wide.
        QTest::addRow("599 one a row") << qreal(599) << qreal(1) << qreal(968) << qreal(180) << 1;
        QTest::addRow("600 two") << qreal(600) << qreal(1) << qreal(472) << qreal(200) << 2;
        QTest::addRow("1199 two") << qreal(1199) << qreal(1) << qreal(472) << qreal(200) << 2;
        QTest::addRow("1200 four") << qreal(1200) << qreal(1) << qreal(224) << qreal(200) << 4;
        // The factor shrinks the gaps but not the height: (1000 - 16 - 12) / 2 = 486, still 200
        // high.
        QTest::addRow("scaled gaps") << qreal(800) << qreal(0.5) << qreal(486) << qreal(200) << 2;
        // NaN is not below 600 or 1200, so it falls through both limits to the widest layout
        // instead of giving an unusable size.
        QTest::addRow("NaN window") << qreal(qQNaN()) << qreal(1) << qreal(224) << qreal(200) << 4;
    }
    void featureCardSizes()
    {
        QFETCH(qreal, window);
        QFETCH(qreal, factor);
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(int, perRow);
        // The window's width chooses how many cards share a row; the row's own width is what gets
        // divided. In a row of 10 at factor 1, a single card would come to 10 - 32 = -22, which
        // the last check wants held at 0.
        const FeatureCardSize size = featureCardSize(window, 1000, factor);
        QCOMPARE(size.width, width);
        QCOMPARE(size.height, height);
        QCOMPARE(size.perRow, perRow);
        // Never below zero in a row too narrow for its gaps.
        QCOMPARE(featureCardSize(window, 10, factor).width, 0.0);
    }

    void cardTexts()
    {
        // The flag chooses between two complete sets of texts: true for a player without matches,
        // with three cards, and false for a private history, with four.
        const QVariantMap noData = NoMatchDataController::texts(true);
        QCOMPARE(noData.value("title").toString(), QStringLiteral("No Match Data Yet"));
        QCOMPARE(noData.value("button").toString(), QStringLiteral("Start Your First Match"));
        QCOMPARE(noData.value("footer").toString(),
            QStringLiteral("Your performance data will appear here after your first match"));
        QStringList titles;
        for (const QVariant &card : noData.value("cards").toList())
            titles << card.toMap().value("title").toString();
        QCOMPARE(titles, QStringList({ "Performance Tracking", "AI Insights", "Hero Mastery" }));
        QCOMPARE(noData.value("cards").toList().first().toMap().value("icon").toString(),
            QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow_trending.svg"));

        const QVariantMap hidden = NoMatchDataController::texts(false);
        QCOMPARE(hidden.value("title").toString(), QStringLiteral("We Can't Access Your Match Data"));
        QCOMPARE(hidden.value("description").toString(),
            QStringLiteral("Your match history is set to private. Head to Dota 2 \u2192 Settings \u2192 Social \u2192 "
                           "enable \"Expose Public Match Data.\" Takes about 30 seconds."));
        QCOMPARE(hidden.value("button").toString(), QStringLiteral("Try Again"));
        titles.clear();
        QStringList icons;
        for (const QVariant &card : hidden.value("cards").toList()) {
            titles << card.toMap().value("title").toString();
            // Only the file name after the last slash is kept; the full resource prefix was
            // already checked once on the first set.
            icons << card.toMap().value("icon").toString().section(u'/', -1);
        }
        QCOMPARE(titles,
            QStringList({ "Your Baseline", "Quorvalis Score", "Hero Recommendations", "Coach-Backed Analysis" }));
        // The icons follow the titles by position, and one picture serves two cards. Resource
        // paths are case-sensitive, so the capital in "Ribbon.svg" has to stay.
        QCOMPARE(icons, QStringList({ "arrow_trending.svg", "sparkle.svg", "Ribbon.svg", "arrow_trending.svg" }));
    }

    void identityRowWithoutAndWithAProfile()
    {
        Page page;
        // Before a load the name is "Unknown" and the other fields are empty, so the page can draw
        // its identity row without a profile.
        QCOMPARE(page.controller->hasProfile(), false);
        QCOMPARE(page.controller->playerName(), QStringLiteral("Unknown"));
        QCOMPARE(page.controller->photoUrl(), QUrl());
        QCOMPARE(page.controller->rankIconUrl(), QString());
        QCOMPARE(page.controller->lastPlayed(), QString());

        // The spy is attached before the load, since it records only what is emitted from then on.
        QSignalSpy changed(page.controller.get(), &NoMatchDataController::profileChanged);
        Json document = Json::object();
        document["player_name"] = "Nyx Main";
        document["player_photo"] = "https://avatars.steamstatic.com/abc_full.jpg";
        document["rank_info"] = 54;
        document["overview_summary"] = Json::object();
        // Seconds since 1970, at noon UTC on 5 March 2024. Noon keeps the expected day the same in
        // time zones less than twelve hours away from UTC.
        document["overview_summary"]["last_match_date"] = 1709640000;
        // The answer has to be in place before loadPlayerStats() asks the fake repository for it.
        page.stats->answers
            = { test::FakePlayerStatsRepository::found(test::FakePlayerStatsRepository::profile(document)) };
        test::runUntilDone(page.performance.loadPlayerStats(kPlayer));
        // At least one signal is required, not an exact number, so a load that notifies more than
        // once still passes.
        QVERIFY(changed.count() > 0);
        QCOMPARE(page.controller->hasProfile(), true);
        QCOMPARE(page.controller->playerName(), QStringLiteral("Nyx Main"));
        QCOMPARE(page.controller->photoUrl(), QUrl(QStringLiteral("https://avatars.steamstatic.com/abc_full.jpg")));
        QCOMPARE(page.controller->lastPlayed(), QStringLiteral("Last Played: 5 Mar 2024"));
    }

    // Both start buttons go the app bar's way: the cue first, then the
    // goals page. "Try Again" runs the public check again, with refresh.
    void actions()
    {
        Page page;
        page.controller->startCoachedSession();
        // Without an app bar the start request does nothing: no cue is raised and the route does
        // not move to the goals page.
        QCOMPARE(page.cue.requests(), 0);
        QVERIFY(page.router.location() != QStringLiteral("/goals"));

        page.controller->setAppBar(page.appBar.get());
        // The argument is the page's no-data flag, the same one texts() takes: true makes the
        // card's button start a session, false makes it try again.
        page.controller->cardAction(true);
        QCOMPARE(page.cue.requests(), 1);
        QCOMPARE(page.router.location(), QStringLiteral("/goals"));
        page.controller->startCoachedSession();
        // The router is already at "/goals", yet the second start still raises the cue. Neither
        // start may run a refreshing check, as the next line confirms.
        QCOMPARE(page.cue.requests(), 2);
        QCOMPARE(page.refreshChecks(), 0);

        page.controller->cardAction(false);
        // The check may start only once the event loop runs, so this polls for the count instead
        // of comparing at once. The cue must still be at 2 afterwards, as trying again is not a
        // session start.
        QTRY_COMPARE(page.refreshChecks(), 1);
        QCOMPARE(page.cue.requests(), 2);
    }
};

// The application object made here lets QTRY_COMPARE process events while it waits.
QTEST_MAIN(TestProfileTables)
#include "tst_profile_tables.moc"
