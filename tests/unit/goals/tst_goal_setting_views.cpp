// The goals tab's controllers over the real coached-session provider: the
// mode chips (keys, tab analytics, the tour's stops), the suggested mode's
// fetches and locked preview, the custom grid's picks, keys and the tour's
// carry pick, a card's meta picks reported once, and the try-next row's
// loads and impressions.

#include "../session/session_rig.h"
#include "tour_rig.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/goals/card/goal_setting_card_controller.h"
#include "presentation/screens/goals/setting/goal_setting_controllers.h"
#include "presentation/screens/goals/try_next/try_next_row_controller.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "support/fixed_analytics_machine.h"
#include "support/memory_key_value_cache.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Answers meta and areas at once and records what was asked.
class RecordingRepository : public ScriptedRepository
{
public:
    // Both fetches append here in call order, so a comparison with the whole list checks the order
    // and the number of requests as well as their content. Tests clear it to look at one phase
    // alone.
    QStringList asked;
    // Makes the areas request answer nullopt. The request is still logged first, so a test can see
    // that a failed one was sent.
    bool failAreas = false;

    // Finishes without suspending. The rank is logged as text, so "meta 2 rank 42" and "meta 2
    // rank none" tell a known rank from a missing one; the bool is not recorded.
    QCoro::Task<GoalSettingsResult> fetchMetaData(bool, std::optional<qint64> rank, QString role) override
    {
        asked << QStringLiteral("meta %1 rank %2").arg(role, rank ? QString::number(*rank) : QStringLiteral("none"));
        MetaDataModel meta;
        // The same two lists answer whichever role is asked. Carry has five heroes, enough to show
        // a cut to three; mid has two with other ids, so a mix-up of the roles is visible.
        meta.metaHeroes = { { QStringLiteral("carry"), { "1", "2", "3", "4", "5" } },
            { QStringLiteral("mid"), { "11", "12" } } };
        co_return GoalSettingsResult { meta };
    }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString steamId) override
    {
        // The roles keep the order the caller gave, so "areas mid,carry" and "areas carry,mid" are
        // different requests to the tests.
        asked << QStringLiteral("areas ") + roles.join(u',');
        if (failAreas)
            co_return std::nullopt;
        AreasToFocusResponse answer;
        answer.steamId = steamId;
        answer.success = true;
        // Each role gets a text of its own, such as "Focus mid", so a card showing another role's
        // areas fails the comparison.
        for (const QString &role : roles)
            answer.setGoals(role, RoleGoals { { QStringLiteral("Focus ") + role }, 3, true });
        co_return answer;
    }
};

// Everything a goals controller needs, with real providers and a recording end on either side:
// requests land in the repository's list, analytics in events. A test declares it before its
// controllers, so that it is destroyed after them; they hold pointers and callbacks into it.
struct Rig
{
    SessionRig session;
    // Not owned: the shared_ptr returned by the factory keeps the repository alive. It points at
    // the one made last.
    RecordingRepository *repository = nullptr;
    PerformanceProvider performance;
    // Keeps the address of performance, which is why performance is declared before it and
    // outlives it.
    ProfileProvider profile { &performance };
    // Null until setDistribution is called, which is how a test gets a player without statistics.
    std::shared_ptr<const PlayerStatsResponseModel> stats;
    QStringList events;

    // The factory goes in before the sign-in, and settle() lets the work that starts run out. The
    // tests dereference repository right after construction without a check, so the factory must
    // have run by the end of this body.
    Rig()
    {
        session.provider.setGoalSettingsRepositoryFactory([this](const QString &) {
            auto made = std::make_shared<RecordingRepository>();
            repository = made.get();
            return made;
        });
        session.provider.updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000042"));
        settle();
    }

    // The callbacks capture this Rig, so it must neither move nor die while a controller uses
    // them. Without an argument the controllers run with a null tour.
    GoalsViewsCollaborators collaborators(TourProvider *tour = nullptr)
    {
        GoalsViewsCollaborators c;
        c.goalSetting = &session.provider;
        c.performance = &performance;
        c.profile = &profile;
        c.tour = tour;
        // Reads the member at each call, so a controller made earlier sees statistics set later.
        c.playerStats = [this] { return stats; };
        c.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            // A QVariantMap iterates in key order, so the text does not depend on the order in
            // which the controller filled it. The keys role, source_hero_id and hero_id come out
            // as "hero_id=60 role=mid source_hero_id=1".
            QStringList pairs;
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
                pairs << it.key() + u'=' + it.value().toString();
            events << (pairs.isEmpty() ? name : name + u' ' + pairs.join(u' '));
        };
        return c;
    }

    // Builds a whole new model and swaps it in without any signal. A controller that already
    // exists learns of it only when the test emits performance.changed(). Each listed role gets 20
    // games and one hero at 55%; roles left out keep their default.
    void setDistribution(std::initializer_list<std::pair<const char *, double>> roles, qint64 rank = 42)
    {
        auto model = std::make_shared<PlayerStatsResponseModel>();
        auto distribution = std::make_shared<RoleDistributionModel>();
        for (const auto &[key, percentage] : roles) {
            // Hides the member of the same name inside the loop; the assignment after the loop is
            // the one that reaches the member.
            RoleStatsModel stats;
            stats.percentage = percentage;
            stats.games = 20;
            RoleHeroStatsModel hero;
            hero.heroId = 7;
            hero.gamesPlayed = 20;
            hero.winRate = 55;
            stats.heroes = { hero };
            // The last branch takes every key that is not one of the four named ones.
            // "hard_support" gets there that way, and so would a misspelt key.
            const QString role = QString::fromLatin1(key);
            (role == "carry" ? distribution->carry
                : role == "mid" ? distribution->mid
                : role == "offlane" ? distribution->offlane
                : role == "soft_support" ? distribution->softSupport
                                          : distribution->hardSupport) = stats;
        }
        model->roleDistribution = distribution;
        model->rankInfo = rank;
        model->totalMatchesAvailable = 30;
        stats = model;
    }
};

// A card as the tab's controllers would hand it over, reduced to what the card controller's tests
// vary. Passing an empty metaByRole also sets metaLoaded to false, so it stands for meta that has
// not arrived, not for meta that arrived empty.
QVariantMap cardWith(const QString &role, const QVariantList &heroes, qint64 available, const QVariantMap &metaByRole)
{
    return { { "roleKey", role }, { "heroes", heroes }, { "totalMatchesAvailable", available },
        { "metaLoaded", !metaByRole.isEmpty() }, { "metaByRole", metaByRole }, { "focusAreas", QStringList() },
        { "areasLoading", false } };
}

// Each tuple is hero id, games and win rate, and the list keeps the given order; the tiles are
// checked by that order.
QVariantList heroList(std::initializer_list<std::tuple<qint64, qint64, double>> heroes)
{
    QVariantList list;
    for (const auto &[id, games, rate] : heroes)
        list << QVariantMap { { "heroId", id }, { "gamesPlayed", games }, { "winRate", rate } };
    return list;
}

// One anchor hero with one similar hero. The candidate scores 0.9 against the anchor's 0.1, so it
// is a clear improvement and gets suggested. Its rank 2 and its reason are what the row's "#2 mid"
// and "Fights alike" are made from.
SimilarHeroesFile similarFile(qint64 anchor, qint64 candidate)
{
    SimilarHeroesFile file;
    MetaSummary low;
    low.score = 0.1;
    low.insufficientData = false;
    // The copy also carries insufficientData = false over to the candidate.
    MetaSummary high = low;
    high.score = 0.9;
    high.rank = 2;
    high.of = 50;
    file.anchors.insert(anchor, { anchor, QStringLiteral("Anchor"), low,
                                    { { candidate, QStringLiteral("Cand"), { QStringLiteral("fights alike") }, high } } });
    return file;
}

} // namespace

// Each test builds its own Rig, so no picks, requests or events pass from one to the next; only
// the tour's copy is shared. settle() stands between an action and its check wherever the result
// comes from a coroutine.
class TestGoalSettingViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the others, and a failure here skips them all. The tour tests
    // need the copy in place before a TourRig is built.
    void initTestCase()
    {
        QCoro::waitFor(TourCopy::load());
        QVERIFY(TourCopy::isLoaded());
    }

    void modeChipKeys_data()
    {
        using R = GoalSettingTabController::KeyResult;
        // Index 0 is the suggested tab and 1 the custom one. The column "after" is checked in each
        // row, so keys that only move the focus or pass through must leave the index alone.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<R>("result");
        QTest::addColumn<int>("after");
        // Qt delivers Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab, so the row
        // uses that pair.
        QTest::addRow("Shift+Tab on custom") << 1 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << R::consumed << 0;
        QTest::addRow("Tab on suggested") << 0 << int(Qt::Key_Tab) << 0 << R::consumed << 1;
        // With two chips, a step past either end lands on the other: right from 1 gives 0, left
        // from 0 gives 1.
        QTest::addRow("Right wraps") << 1 << int(Qt::Key_Right) << 0 << R::consumed << 0;
        QTest::addRow("Left wraps") << 0 << int(Qt::Key_Left) << 0 << R::consumed << 1;
        // Down leaves the chips for the content only on the custom tab, which has a grid to focus.
        // On the suggested tab the key is left for others to handle.
        QTest::addRow("Down on custom") << 1 << int(Qt::Key_Down) << 0 << R::focusNext << 1;
        QTest::addRow("Down on suggested passes") << 0 << int(Qt::Key_Down) << 0 << R::ignored << 0;
        QTest::addRow("other key passes") << 0 << int(Qt::Key_A) << 0 << R::ignored << 0;
    }
    void modeChipKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(GoalSettingTabController::KeyResult, result);
        QFETCH(int, after);
        // Empty collaborators: no provider, no tour and no callbacks. Selecting and key handling
        // must therefore cope with all of them being absent.
        GoalSettingTabController tabs(GoalsViewsCollaborators {});
        tabs.select(start);
        QCOMPARE(tabs.handleKey(key, modifiers), result);
        QCOMPARE(tabs.currentIndex(), after);
    }

    // An event belongs to settled(), not to select(), and only when the index differs from the
    // last one reported. Four calls give three events here, because the second finds the same tab
    // as the first.
    void tabAnalyticsOncePerSettledSwitch()
    {
        Rig rig;
        GoalSettingTabController tabs(rig.collaborators());
        tabs.settled();
        tabs.settled();
        tabs.select(1);
        // The direction of the last switch: true after 0 to 1, false after 1 to 0.
        QVERIFY(tabs.forward());
        tabs.settled();
        tabs.select(0);
        QVERIFY(!tabs.forward());
        tabs.settled();
        QCOMPARE(rig.events, (QStringList { "tab_sgset_gsetting", "tab_cgset_gsetting", "tab_sgset_gsetting" }));
    }

    void tourStopsChooseTheTab()
    {
        // The tour already stands at stop 12 when the tab controller is made, so the controller
        // has to read the stop on construction and not wait for a change.
        TourRig tourRig(12);
        QVERIFY(tourRig.started);
        Rig rig;
        GoalSettingTabController tabs(rig.collaborators(tourRig.tour.get()));
        // The player had chosen suggested; the meta-picks stop needs custom.
        QCOMPARE(tabs.currentIndex(), 1);
        tourRig.goTo(14);
        // At the launch stop the tab stays as the player leaves it.
        tabs.select(0);
        // A notification without a new stop. It must not pull the player back to custom after they
        // chose suggested by hand.
        Q_EMIT tourRig.tour->changed();
        QCOMPARE(tabs.currentIndex(), 0);
        // From 14 back to 13, a stop that needs custom, so the choice made at the launch stop is
        // overridden.
        tourRig.tour->back();
        QCOMPARE(tourRig.tour->stopIndex(), 13);
        QCOMPARE(tabs.currentIndex(), 1);
        // Hidden, the area follows nothing.
        tabs.setShown(false);
        // Chosen while hidden; the step back that follows must leave it at 0, where the same step
        // before had moved a visible tab to 1.
        tabs.select(0);
        tourRig.tour->back();
        QCOMPARE(tabs.currentIndex(), 0);
    }

    // The two roles with the largest share are taken, largest first: of carry 30, mid 60 and
    // offlane 10 that is mid, then carry. Each gets a meta request by position (2, then 1), and
    // one areas request covers both.
    void suggestedFetchesOncePerChange()
    {
        Rig rig;
        rig.setDistribution({ { "carry", 30 }, { "mid", 60 }, { "offlane", 10 } });
        SuggestedGoalSettingController suggested(rig.collaborators());
        // Construction alone asks nothing; the work begins with start().
        QVERIFY(rig.repository->asked.isEmpty());
        suggested.start();
        settle();
        QCOMPARE(rig.repository->asked, (QStringList { "meta 2 rank 42", "meta 1 rank 42", "areas mid,carry" }));
        QCOMPARE(suggested.lastSignature(), QStringLiteral("mid|carry"));
        QVERIFY(!suggested.locked());
        const QVariantList cards = suggested.cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].toMap().value("roleKey").toString(), QStringLiteral("mid"));
        QCOMPARE(cards[0].toMap().value("title").toString(), QStringLiteral("Mid suggestions"));
        // Only the first card carries the tour's anchor, so the tour finds a single target; the
        // second card's is empty.
        QCOMPARE(cards[0].toMap().value("comfortAnchor").toString(), QStringLiteral("tour_goals_comfort_heroes"));
        QCOMPARE(cards[1].toMap().value("comfortAnchor").toString(), QString());
        QCOMPARE(cards[0].toMap().value("focusAreas").toStringList(), QStringList { "Focus mid" });
        // The carry card holds mid's meta too: the map is shared by the cards and not cut down to
        // each card's own role.
        QCOMPARE(cards[1].toMap().value("metaByRole").toMap().value("mid").toStringList(), (QStringList { "11", "12" }));

        // A notification that changes nothing asks nothing.
        rig.repository->asked.clear();
        // The roles, and so the signature "mid|carry", are the same as before, which is what holds
        // the requests back.
        Q_EMIT rig.performance.changed();
        settle();
        QVERIFY(rig.repository->asked.isEmpty());
    }

    // A page made while its tab is hidden fetches once it is shown.
    void suggestedHiddenFetchesWhenShown()
    {
        Rig rig;
        // A single role with a share gives one card's worth of requests: one for meta and one for
        // areas.
        rig.setDistribution({ { "carry", 100 } });
        SuggestedGoalSettingController suggested(rig.collaborators());
        // Hidden before start(), so neither start() nor the notification below may send anything.
        suggested.setShown(false);
        suggested.start();
        Q_EMIT rig.performance.changed();
        settle();
        QVERIFY(rig.repository->asked.isEmpty());
        // Both triggers missed while hidden are made up for by one round of requests, not two.
        suggested.setShown(true);
        settle();
        QCOMPARE(rig.repository->asked, (QStringList { "meta 1 rank 42", "areas carry" }));
    }

    // An unchanged signature normally stops a second fetch, but an areas request that failed is
    // sent again at the next notification. The meta that did arrive is not asked for twice.
    void suggestedAsksFailedAreasAgain()
    {
        Rig rig;
        rig.setDistribution({ { "offlane", 100 } });
        // Set before start(), so that the first areas request is the one that fails.
        rig.repository->failAreas = true;
        SuggestedGoalSettingController suggested(rig.collaborators());
        suggested.start();
        settle();
        QCOMPARE(rig.repository->asked, (QStringList { "meta 3 rank 42", "areas offlane" }));
        rig.repository->asked.clear();
        Q_EMIT rig.performance.changed();
        settle();
        QCOMPARE(rig.repository->asked, QStringList { "areas offlane" });
    }

    // While locked, the cards are a fixed carry and mid preview, though this player's roles are
    // hard support and offlane. The requests and the cards therefore name different roles.
    void suggestedLockedPreview()
    {
        Rig rig;
        rig.setDistribution({ { "hard_support", 70 }, { "offlane", 30 } });
        rig.profile.setCheckResult(true, false, 15);
        SuggestedGoalSettingController suggested(rig.collaborators());
        suggested.start();
        settle();
        QVERIFY(suggested.locked());
        // The fetch still follows the player's own roles.
        QCOMPARE(rig.repository->asked, (QStringList { "meta 5 rank 42", "meta 3 rank 42", "areas hard_support,offlane" }));
        const QVariantList cards = suggested.cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].toMap().value("roleKey").toString(), QStringLiteral("carry"));
        QCOMPARE(cards[1].toMap().value("roleKey").toString(), QStringLiteral("mid"));
        // The preview's own texts, not the "Focus ..." answers that came back for the player's
        // roles.
        QCOMPARE(cards[0].toMap().value("focusAreas").toStringList(), lockedPreviewFocusAreas());
        // The statistics say 30 matches; the preview shows none of the player's numbers.
        QCOMPARE(cards[0].toMap().value("totalMatchesAvailable").toLongLong(), 0);
        QVERIFY(cards[0].toMap().value("heroes").toList().isEmpty());

        // No statistics at all: locked, meta for positions 1 and 2 only.
        Rig bare;
        SuggestedGoalSettingController empty(bare.collaborators());
        empty.start();
        settle();
        QVERIFY(empty.locked());
        // Without statistics there is no rank to send and no role to ask areas for, so the areas
        // request is missing altogether.
        QCOMPARE(bare.repository->asked, (QStringList { "meta 1 rank none", "meta 2 rank none" }));
    }

    // At most two roles stay picked, and a third drops the oldest: tapping 0, 2 and 1 gives [0],
    // [0, 2] and then [2, 1]. The grid's order is not the position order: index 1 is offlane
    // (position 3) and index 2 is mid (position 2).
    void customPicksAndFetches()
    {
        Rig rig;
        rig.setDistribution({ { "mid", 50 } }, 7);
        CustomGoalSettingController custom(rig.collaborators());
        QCOMPARE(custom.roles().size(), 5);
        QCOMPARE(custom.roles()[2].toMap().value("stats").toString(), QStringLiteral("20G  55%"));
        // A role without statistics reads as zeros, not as an empty text.
        QCOMPARE(custom.roles()[0].toMap().value("stats").toString(), QStringLiteral("0G  0%"));
        custom.tap(0);
        custom.tap(2);
        custom.tap(1);
        settle();
        QCOMPARE(custom.picks(), (QList<int> { 2, 1 }));
        // A tap also moves the keyboard focus to the tapped role, so the arrows continue from
        // there.
        QCOMPARE(custom.focusedIndex(), 1);
        const QVariantList cards = custom.cards();
        // Cards follow the order of the picks, so mid comes before offlane. Only the first card
        // has tour anchors.
        QCOMPARE(cards[0].toMap().value("title").toString(), QStringLiteral("Mid"));
        QCOMPARE(cards[0].toMap().value("metaAnchor").toString(), QStringLiteral("tour_goals_meta_picks"));
        QCOMPARE(cards[1].toMap().value("areasAnchor").toString(), QString());
        // Each tap asks meta for the new role alone, but areas for all the roles picked at that
        // moment. The third areas request no longer names carry, which had been pushed out.
        QCOMPARE(rig.repository->asked,
            (QStringList { "meta 1 rank 7", "areas carry", "meta 2 rank 7", "areas carry,mid", "meta 3 rank 7",
                "areas mid,offlane" }));
        // Unpicking everything still sends the (empty) areas request; the
        // provider drops it.
        custom.toggle(2);
        custom.toggle(1);
        QVERIFY(custom.cards().isEmpty());
        // Re-picking asks the provider again.
        rig.repository->asked.clear();
        custom.toggle(2);
        settle();
        // Only the meta request is looked for here, so other requests may accompany it.
        QVERIFY(rig.repository->asked.contains("meta 2 rank 7"));
    }

    // Runs without statistics or picks. Left and Right wrap around the five roles (0 to 4 and
    // back), Return and Space both toggle the focused one, and Up hands the focus back to what
    // stands above.
    void customGridKeys()
    {
        using R = CustomGoalSettingController::KeyResult;
        Rig rig;
        CustomGoalSettingController custom(rig.collaborators());
        QCOMPARE(custom.handleKey(Qt::Key_Left), R::consumed);
        QCOMPARE(custom.focusedIndex(), 4);
        QCOMPARE(custom.handleKey(Qt::Key_Right), R::consumed);
        QCOMPARE(custom.focusedIndex(), 0);
        QCOMPARE(custom.handleKey(Qt::Key_Return), R::consumed);
        QCOMPARE(custom.picks(), QList<int> { 0 });
        QCOMPARE(custom.handleKey(Qt::Key_Space), R::consumed);
        QVERIFY(custom.picks().isEmpty());
        QCOMPARE(custom.handleKey(Qt::Key_Up), R::focusPrevious);
        // With nothing picked there is no card below the grid to move to.
        QCOMPARE(custom.handleKey(Qt::Key_Down), R::ignored);
    }

    // The stop needs a carry card to point at. Adding index 0 to [1, 2] follows the same two-pick
    // rule as a tap: 1, the oldest, goes, and [2, 0] is left.
    void tourPicksCarryAtItsStop()
    {
        TourRig tourRig(10);
        QVERIFY(tourRig.started);
        Rig rig;
        CustomGoalSettingController custom(rig.collaborators(tourRig.tour.get()));
        custom.toggle(1);
        custom.toggle(2);
        tourRig.goTo(11);
        // After the frame.
        QCOMPARE(custom.picks(), (QList<int> { 1, 2 }));
        // The pick comes through the event loop, so QTRY_COMPARE runs the loop until it holds or
        // the time is up. A plain comparison would still see the old picks, as the line above
        // shows.
        QTRY_COMPARE(custom.picks(), (QList<int> { 2, 0 }));
    }

    // The event waits for the first card that has meta for its role, and later cards do not repeat
    // it, even with other heroes. The ids are logged as they came, "11,x", without being turned
    // into numbers.
    void cardReportsItsMetaPicksOnce()
    {
        Rig rig;
        GoalSettingCardController card(rig.collaborators());
        card.setCard(cardWith("mid", {}, 30, {}));
        QVERIFY(rig.events.isEmpty());
        card.setCard(cardWith("mid", {}, 30, { { "mid", QStringList { "11", "x" } } }));
        card.setCard(cardWith("mid", {}, 30, { { "mid", QStringList { "13" } } }));
        QCOMPARE(rig.events, QStringList { "data_recherolist hero_ids=11,x role=mid" });
        const QVariantList tiles = card.metaTiles();
        // The tiles follow the newest card (the single hero 13), although the report kept to the
        // earlier one.
        QCOMPARE(tiles.size(), 1);
        card.setCard(cardWith("mid", {}, 30, { { "mid", QStringList { "11", "x" } } }));
        // A hero id that is not a number reads as 0.
        QCOMPARE(card.metaTiles()[1].toMap().value("heroId").toLongLong(), 0);
        card.heroTapped(QStringLiteral("Unknown Hero"));
        QCOMPARE(rig.events.last(), QStringLiteral("b_hport_gsetting hero_name=Unknown Hero"));
    }

    // The block depends on the match count and on the heroes together, so each step below changes
    // the card and checks which of the three forms appears: own heroes, meta heroes in their
    // place, or nothing.
    void cardComfortBlock()
    {
        Rig rig;
        GoalSettingCardController card(rig.collaborators());
        // Few matches and heroes of the role: no comfort block, no try-next.
        card.setCard(cardWith("carry", heroList({ { 1, 12, 49.5 }, { 2, 3, 50 } }), 3, {}));
        QVERIFY(!card.showComfort());
        QCOMPARE(card.tryNextRole(), QString());
        // Enough matches: three tiles at most, tag and tooltip line.
        card.setCard(cardWith("carry", heroList({ { 1, 12, 49.5 }, { 2, 3, 50 }, { 3, 1, 0 }, { 4, 1, 0 } }), 6, {}));
        QVERIFY(card.showComfort());
        QCOMPARE(card.comfortEyebrow(), QStringLiteral("Comfort heroes"));
        QCOMPARE(card.comfortTiles().size(), 3);
        // The tag is rounded to a whole percent while the tooltip keeps the decimal: 49.5 becomes
        // "50%" in one and "49.5%" in the other.
        QCOMPARE(card.comfortTiles()[0].toMap().value("tag").toString(), QStringLiteral("50%"));
        QCOMPARE(card.comfortTiles()[0].toMap().value("statsLine").toString(), QStringLiteral("12M / 49.5%"));
        // The try-next row gets its role only when the player's own comfort heroes are shown; it
        // compares against them.
        QCOMPARE(card.tryNextRole(), QStringLiteral("carry"));
        // No heroes: the role's first three meta heroes stand in, untappable.
        card.setCard(cardWith("carry", {}, 3, { { "carry", QStringList { "1", "2", "3", "4", "5" } } }));
        QVERIFY(card.fallbackShown());
        QCOMPARE(card.comfortEyebrow(), QStringLiteral("Meta picks for this role"));
        QCOMPARE(card.comfortTiles().size(), 3);
        QVERIFY(!card.comfortTiles()[0].toMap().value("tappable").toBool());
        QCOMPARE(card.tryNextRole(), QString());
        // Nothing at all.
        card.setCard(cardWith("carry", {}, 0, {}));
        // The block stays visible even though it has no tiles to show.
        QVERIFY(card.showComfort());
        QVERIFY(!card.fallbackShown());
        QVERIFY(card.comfortTiles().isEmpty());
        QVERIFY(card.metaTiles().isEmpty());
        // One verdict stands in for the missing areas, so the list is not left empty.
        QCOMPARE(card.verdicts().size(), 1);
        QCOMPARE(card.verdicts()[0].toMap().value("lead").toString(), QStringLiteral("No focus areas available"));
    }

    // Two loads overlap. Both start at 0 s; mid answers at 1 s with hero 60, carry at 2 s with
    // hero 50. The carry answer belongs to a role no longer set and must not replace the tiles or
    // log an impression.
    void tryNextLatestLoadWins()
    {
        Rig rig;
        GoalsViewsCollaborators c = rig.collaborators();
        ManualClock &clock = rig.session.clock;
        int loads = 0;
        // A coroutine lambda reads its captures through the lambda object, so that object, the
        // clock and the counter must all outlive a load that is still waiting.
        c.tryNextLoader = [&clock, &loads](QString role) -> QCoro::Task<SimilarHeroesFile> {
            ++loads;
            // The first role answers late, after the second.
            QCoro::Task<> wait = clock.sleep(role == "carry" ? 2s : 1s);
            co_await wait;
            co_return similarFile(1, role == "carry" ? 50 : 60);
        };
        TryNextRowController row(c);
        // Two loads are counted after this call and the two setRole calls, so heroes without a
        // role start none.
        row.setHeroes(heroList({ { 1, 10, 50 } }));
        row.setRole(QStringLiteral("carry"));
        row.setRole(QStringLiteral("mid"));
        QCOMPARE(loads, 2);
        clock.advance(1s);
        settle();
        QCOMPARE(row.suggestions().size(), 1);
        QCOMPARE(row.suggestions()[0].heroId, 60);
        // Now the overtaken carry load finishes too; hero 60 has to stay.
        clock.advance(1s);
        settle();
        QCOMPARE(row.suggestions()[0].heroId, 60);
        QCOMPARE(rig.events, QStringList { "try_next_impression hero_id=60 role=mid source_hero_id=1" });
        const QVariantMap entry = row.entries()[0].toMap();
        QCOMPARE(entry.value("rankText").toString(), QStringLiteral("#2 mid"));
        QCOMPARE(entry.value("reasonLine").toString(), QStringLiteral("Fights alike"));

        // New statistics with the same pair: no second impression; taps
        // are logged every time.
        row.setHeroes(heroList({ { 1, 11, 50 } }));
        // The number of games went from 10 to 11, but source hero, suggestion and role are the
        // same, which is what an impression is counted by.
        QCOMPARE(rig.events.size(), 1);
        row.tap(0);
        row.tap(0);
        // The row has one entry, so index 5 is outside it; the tap is dropped and the count below
        // stays at two.
        row.tap(5);
        QCOMPARE(rig.events.count("try_next_tap hero_id=60 role=mid source_hero_id=1"), 2);
    }

    void tryNextHiddenWhenTheFileCannotBeHad()
    {
        Rig rig;
        GoalsViewsCollaborators c = rig.collaborators();
        c.tryNextLoader = [](QString role) -> QCoro::Task<SimilarHeroesFile> {
            throw std::runtime_error(("similar " + role + " not found (404)").toStdString());
            // Never reached, yet needed: a co_return makes the lambda a coroutine, so the
            // exception is stored in the task and surfaces where it is awaited. Without it the
            // throw would leave straight from the call.
            co_return SimilarHeroesFile {};
        };
        TryNextRowController row(c);
        row.setHeroes(heroList({ { 1, 10, 50 } }));
        row.setRole(QStringLiteral("offlane"));
        settle();
        // A failed load leaves the row empty and silent: no entry, no footnote and no impression.
        QVERIFY(!row.hasEntries());
        QVERIFY(row.footnote().isEmpty());
        QVERIFY(rig.events.isEmpty());
    }
};

// Starts a QCoreApplication only, so the controllers are tested without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGoalSettingViews)
#include "tst_goal_setting_views.moc"
