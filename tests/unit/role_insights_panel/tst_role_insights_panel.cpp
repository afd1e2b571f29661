/*
 * Drives the role insights panel controller and the free rule functions behind it, with a
 * hand-stepped clock in place of real time. Small builders make the input: sample() gives a player
 * document, and runOf() with goalsFor() a mini goals one. A test wraps these in handles, passes
 * them to the panel's setters, then reads the derived state back through its getters. Counts,
 * footers, columns and icon paths are checked on the rule functions directly, mostly with table
 * rows. Tests share no objects, so they can run in any order.
 */
#include "data/models/mini_goals/mini_goals_models.h"
#include "presentation/screens/performance/role_insights/panel/ri_panel_rules.h"
#include "presentation/screens/performance/role_insights/panel/role_insights_panel_controller.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Takes category and labels from the stat tables, starting from the "no data" form. That form has
// to be turned into a stat with data by hand, so hasData and a sample size are set here.
RiStat stat(const QString &key)
{
    RiStat s = RiStat::noData(riStatCategory(key), key, riStatLabel(key), riStatShortLabel(key));
    s.hasData = true;
    s.n = 10;
    return s;
}

// Builds a sheet whose full list holds the keys in the given order and whose performance list is a
// separate copy of the first two. The games count is independent of the keys, so the lock rule can
// be tested apart from the stats.
RiRoleSheet sheetOf(qint64 games, const QStringList &keys)
{
    RiRoleSheet sheet;
    sheet.gamesInWindow = games;
    auto stats = std::make_shared<RiStatVector>();
    for (const QString &key : keys)
        stats->push_back(stat(key));
    sheet.allStats = stats;
    // The min keeps the end iterator inside the vector: three keys give two performance stats, one
    // key gives one, and no keys give an empty list.
    sheet.perfStats
        = std::make_shared<const RiStatVector>(stats->begin(), stats->begin() + std::min<qsizetype>(2, keys.size()));
    return sheet;
}

// Carry 10 and mid 10 with sheets (mid's of 4 games in window), offlane 3
// without one, the supports none; summaries for carry and mid.
std::shared_ptr<RoleInsightsData> sample()
{
    auto data = std::make_shared<RoleInsightsData>();
    data->playerName = QStringLiteral("Nyx Main");
    data->rankName = QStringLiteral("Legend");
    // The distribution and the sheets deliberately disagree: carry has 10 games here and 12 in its
    // sheet, mid 10 and 4. A test can then tell which source a figure came from. The ties at 10
    // and at 0 exercise the order of equal tabs.
    data->gamesByRole = { { RiRole::carry, 10 }, { RiRole::mid, 10 }, { RiRole::offlane, 3 },
        { RiRole::softSupport, 0 }, { RiRole::hardSupport, 0 } };
    data->sheets[RiRole::carry] = sheetOf(12, { "net_worth", "last_hits", "kills" });
    data->sheets[RiRole::mid] = sheetOf(4, { "kills" });
    // Carry's rate and its heroes lead to the same whole number of wins: 60% of 12 is 7.2, rounded
    // to 7, and the heroes give 4 of 8 plus 3 of 4.
    data->summaries[RiRole::carry] = RiRoleSummary { 12, 60.0, { { 1, 8, 50.0 }, { 2, 4, 75.0 } } };
    // A summary that exists but counts no games, unlike offlane, which has no summary at all. The
    // role card must stay away in both cases.
    data->summaries[RiRole::mid] = RiRoleSummary { 0, std::nullopt, {} };
    data->totalMatchesAnalyzed = 40;
    RiRoleCoaching coaching;
    // Filled in a different order from the one displayed, so a test of the row order can't pass by
    // repeating the order of assignment.
    coaching.inconsistent = { { QStringLiteral("Swingy"), QStringLiteral("Some games"), std::nullopt } };
    coaching.strengths = { { QStringLiteral("Farms"), QStringLiteral("Well"), RiCategory::economy } };
    coaching.areasToImprove
        = { { QStringLiteral("Dies"), {}, RiCategory::survival }, { QStringLiteral("Late"), {}, std::nullopt } };
    data->coaching[RiRole::carry] = coaching;
    return data;
}

// Each inner list is one match, with its results in the order of the goals; a nullopt is a match
// without a result for that goal. The loop stops at the shorter of the two lists, so a short match
// leaves its last goals without an entry.
MiniGoalRun runOf(const QStringList &goals, const QList<QList<std::optional<bool>>> &matches)
{
    MiniGoalRun run;
    run.goals = goals;
    for (const auto &match : matches) {
        MiniGoalMatch m;
        for (int i = 0; i < goals.size() && i < match.size(); ++i)
            m.hits.emplace_back(goals[i], match[i]);
        run.matches.push_back(std::move(m));
    }
    return run;
}

// Gives one role a single run. Any other role in the document has none, which is how tests reach
// the "no run" state.
std::shared_ptr<MiniGoalsDocument> goalsFor(const QString &role, MiniGoalRun run)
{
    auto document = std::make_shared<MiniGoalsDocument>();
    document->roles.emplace_back(role, std::vector<MiniGoalRun> { std::move(run) });
    return document;
}

// Turns the tabs back into role keys in display order, so a failed comparison prints names instead
// of enum numbers.
QStringList tabRoles(const RoleInsightsPanelController &panel)
{
    QStringList roles;
    for (const QVariant &tab : panel.tabs())
        roles << RiRoleX::key(RiRole(tab.toMap().value("role").toInt()));
    return roles;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Tests of the panel build their own clock
// and controller, the clock first, so that it is destroyed after the panel that was given it.
class TestRoleInsightsPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Most games first, ties in declared order; the first tab is selected
    // even when locked, and later data keeps the choice.
    void tabsAndFirstSelection()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        // Carry and mid tie at 10 and the two supports at 0, so both pairs show that equal counts
        // fall back to the declared role order.
        QCOMPARE(tabRoles(panel), QStringList({ "carry", "mid", "offlane", "soft_support", "hard_support" }));
        QCOMPARE(panel.role(), int(RiRole::carry));
        QCOMPARE(panel.selectedTab(), 0);
        QCOMPARE(panel.tabs().at(2).toMap().value("label").toString(), QStringLiteral("Offlane \u00B7 3"));
        QCOMPARE(panel.eyebrow(), QStringLiteral("Profile \u00B7 50-game window"));
        QCOMPARE(panel.playerLine(), QStringLiteral("NYX MAIN \u00B7 LEGEND"));

        auto more = sample();
        more->gamesByRole[RiRole::softSupport] = 30;
        // Soft support moves to the front with 30 games, which pushes carry from index 0 to 1. The
        // selection is held as a role, so its index has to be worked out again from the new tab
        // order.
        panel.setRoleInsights(RiDataHandle(more));
        QCOMPARE(tabRoles(panel).first(), QStringLiteral("soft_support"));
        QCOMPARE(panel.role(), int(RiRole::carry));
        QCOMPARE(panel.selectedTab(), 1);

        // A player whose most played role is locked starts on it.
        auto offlane = sample();
        // 99 games put offlane first, but it has no sheet and is therefore locked however many
        // games it has.
        offlane->gamesByRole[RiRole::offlane] = 99;
        RoleInsightsPanelController fresh(clock, nullptr);
        fresh.setRoleInsights(RiDataHandle(offlane));
        QCOMPARE(fresh.role(), int(RiRole::offlane));
        QVERIFY(fresh.locked());
    }

    // The lock follows the sheet's games in window, not the distribution's.
    void lockRule_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<qint64>("distribution");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("body");
        QTest::addColumn<qreal>("meter");
        // The sheet's 4 wins over the distribution's 40: the meter is 4 / 5 = 0.8 and 5 - 4 leaves
        // 1 more to go.
        QTest::addRow("sheet of 4, 40 in distribution")
            << int(RiRole::mid) << qint64(40) << true
            << "4 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games, 1 more to go." << 0.8;
        // Without a sheet the count falls back to the distribution. Its 7 games pass the minimum
        // of 5, yet the role stays locked; the text then drops the "more to go" part and the meter
        // stops at 1.0 instead of 1.4.
        QTest::addRow("no sheet, 7 games")
            << int(RiRole::offlane) << qint64(7) << true
            << "7 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games." << 1.0;
        QTest::addRow("no sheet, no games")
            << int(RiRole::hardSupport) << qint64(0) << true
            << "No Hard Support games in your last 50 matches. Role insights unlock at 5 games." << 0.0;
        // The body and meter are plain functions of the counts, so they give a result for an
        // unlocked role too. The 12 comes from the sheet, not from the distribution's 1.
        QTest::addRow("sheet of 12") << int(RiRole::carry) << qint64(1) << false
                                     << "12 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 "
                                        "games."
                                     << 1.0;
    }
    void lockRule()
    {
        QFETCH(int, role);
        QFETCH(qint64, distribution);
        QFETCH(bool, locked);
        QFETCH(QString, body);
        QFETCH(qreal, meter);
        test::ManualClock clock;
        auto data = sample();
        data->gamesByRole[RiRole(role)] = distribution;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(data));
        // The panel first selects the most played role, which is carry in the offlane and hard
        // support rows, so the role under test has to be chosen explicitly.
        panel.selectRole(role);
        QCOMPARE(panel.locked(), locked);
        QCOMPARE(riLockedBody(RiRole(role), panel.lockGames(), panel.minGames(), panel.windowGames()), body);
        QCOMPARE(riLockedMeterValue(panel.lockGames(), panel.minGames()), meter);
        // Finds the tab by role because its index depends on the game counts. A missing tab yields
        // false, which fails the comparison in the rows that expect a lock.
        const bool tabLocked = [&] {
            for (const QVariant &tab : panel.tabs())
                if (tab.toMap().value("role").toInt() == role)
                    return tab.toMap().value("locked").toBool();
            return false;
        }();
        QCOMPARE(tabLocked, locked);
        QCOMPARE(riLockedTitle(RiRole(role)), RiRoleX::label(RiRole(role)) + QStringLiteral(" insights locked"));
    }

    // Leaving one stat for another within 90 ms never drops the focus;
    // leaving for good clears it after 90 ms.
    void hoverDelay()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        QStringList focus;
        // Records the focus at each signal. A brief drop to no focus between two stats would show
        // up as an extra empty entry, which a look at the final value would miss.
        connect(&panel, &RoleInsightsPanelController::focusKeyChanged, [&] { focus << panel.focusKey(); });

        panel.setHover("kills");
        panel.setHover("");
        // An empty key only schedules the clear. At 89 ms "kills" is still hovered, and the move
        // to "net_worth" replaces it and cancels the timer, so the 200 ms that follow change
        // nothing.
        clock.advance(89ms);
        QCOMPARE(panel.hoverKey(), QStringLiteral("kills"));
        panel.setHover("net_worth");
        clock.advance(200ms);
        QCOMPARE(focus, QStringList({ "kills", "net_worth" }));

        panel.setHover("");
        clock.advance(89ms);
        QCOMPARE(panel.focusKey(), QStringLiteral("net_worth"));
        // 89 + 1 reaches exactly 90 ms, so the limit itself already clears the hover.
        clock.advance(1ms);
        QCOMPARE(panel.focusKey(), QString());

        // The same key again changes nothing and cancels a pending clear.
        panel.setHover("kills");
        panel.setHover("");
        panel.setHover("kills");
        clock.advance(500ms);
        QCOMPARE(panel.hoverKey(), QStringLiteral("kills"));
    }

    // A pin toggles; a role or mode choice clears hover and pin, also the
    // same one again, and stops a pending hover clear.
    void pinAndSelectionClears()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        // With nothing hovered, the pinned key is the focus. Pinning the same key again removes
        // the pin, while pinning another key replaces it.
        panel.setPin("kills");
        QCOMPARE(panel.focusKey(), QStringLiteral("kills"));
        panel.setPin("kills");
        QCOMPARE(panel.pinnedKey(), QString());
        panel.setPin("kills");
        panel.setPin("deaths");
        QCOMPARE(panel.pinnedKey(), QStringLiteral("deaths"));
        // Hover wins over the pin for the focus, so removing the pin below leaves the focus where
        // it is.
        panel.setHover("net_worth");
        QCOMPARE(panel.focusKey(), QStringLiteral("net_worth"));
        panel.clearPin();
        QCOMPARE(panel.pinnedKey(), QString());
        QCOMPARE(panel.focusKey(), QStringLiteral("net_worth"));

        // The lambdas have different types, so they are wrapped in std::function to share one
        // list. The order counts: the list ends on allStats and mid, which is checked after the
        // loop, and its third entry chooses the role that is already selected.
        for (const auto &choose : { std::function<void()>([&] { panel.selectMode(int(RiViewMode::performance)); }),
                 std::function<void()>([&] { panel.selectMode(int(RiViewMode::allStats)); }),
                 std::function<void()>([&] { panel.selectRole(panel.role()); }),
                 std::function<void()>([&] { panel.selectRole(int(RiRole::mid)); }) }) {
            panel.setPin("kills");
            panel.setHover("net_worth");
            choose();
            QCOMPARE(panel.hoverKey(), QString());
            QCOMPARE(panel.pinnedKey(), QString());
            QCOMPARE(panel.focusKey(), QString());
        }
        QCOMPARE(panel.mode(), int(RiViewMode::allStats));
        QCOMPARE(panel.role(), int(RiRole::mid));

        panel.setHover("kills");
        panel.setHover("");
        panel.selectRole(int(RiRole::carry));
        // No active timer means the pending clear was really stopped. Checking the empty hover key
        // alone couldn't show that, since the choice of a role empties it anyway.
        QCOMPARE(clock.activeTimerCount(), 0);
        // Out of range: ignored.
        panel.selectRole(9);
        panel.selectMode(-1);
        QCOMPARE(panel.role(), int(RiRole::carry));
        QCOMPARE(panel.mode(), int(RiViewMode::allStats));
    }

    // The rows follow the order in which the states are decided: a failed load comes before
    // everything, then a document not yet there, then a role without a run, and last whether the
    // run's 10 games are played.
    void miniGoalsState_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("runRole");
        QTest::addColumn<int>("played");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tag");
        QTest::addRow("no document yet") << false << false << "carry" << 3 << int(RiMiniGoalsState::loading) << "";
        QTest::addRow("load failed") << true << false << "carry" << 3 << int(RiMiniGoalsState::unavailable) << "";
        QTest::addRow("failed beats a document")
            << true << true << "carry" << 3 << int(RiMiniGoalsState::unavailable) << "";
        QTest::addRow("no run for the role") << false << true << "mid" << 3 << int(RiMiniGoalsState::none) << "";
        QTest::addRow("running") << false << true << "carry" << 7 << int(RiMiniGoalsState::running) << "7 OF 10 GAMES";
        QTest::addRow("complete") << false << true << "carry" << 10 << int(RiMiniGoalsState::complete)
                                  << "1 OF 2 CLEARED";
    }
    void miniGoalsState()
    {
        QFETCH(bool, unavailable);
        QFETCH(bool, document);
        QFETCH(QString, runRole);
        QFETCH(int, played);
        QFETCH(int, state);
        QFETCH(QString, tag);
        QList<QList<std::optional<bool>>> matches;
        // The first goal is hit in every match and the second only in the first one. After 10
        // games that is 10 hits against 1, so one of the two goals is cleared.
        for (int i = 0; i < played; ++i)
            matches << QList<std::optional<bool>> { true, i == 0 };
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        panel.setMiniGoalsUnavailable(unavailable);
        // Without this call the panel has no document at all, which is a different state from a
        // document that lacks the selected role.
        if (document)
            panel.setMiniGoals(MiniGoalsHandle(goalsFor(runRole, runOf({ "kills", "deaths" }, matches))));
        QCOMPARE(panel.goalsState(), state);
        QCOMPARE(panel.trackerTag(), tag);
    }

    // 7 of 10 played with 2 hits of 5: 3 games left can still make it.
    void goalResolution()
    {
        MiniGoalRules rules;
        // Read down the matches, "kills" gets true, true, three misses, a blank and a miss: 2
        // hits. "denies" also hits in the blank match and reaches 3, while "made_up_stat" has 0.
        const QList<std::optional<bool>> hit { true, true, std::nullopt };
        const QList<std::optional<bool>> miss { false, false, false };
        const QList<std::optional<bool>> blank { std::nullopt, true, false };
        const MiniGoalRun run
            = runOf({ "kills", "denies", "made_up_stat" }, { hit, hit, miss, miss, miss, blank, miss });
        const RiRoleSheet sheet = sheetOf(12, { "kills" });
        const std::vector<RiMiniGoal> goals = riResolveGoals(RiRole::carry, &sheet, &run, rules);
        QCOMPARE(goals.size(), size_t(3));

        const RiMiniGoal &kills = goals[0];
        QCOMPARE(kills.label, QStringLiteral("Kills"));
        QCOMPARE(kills.hits, qint64(2));
        QCOMPARE(kills.hitsNeeded, qint64(5));
        QVERIFY(!kills.achieved && !kills.missed);
        // The blank match stays in the list as an empty result and counts as played. That makes 7
        // games, leaving 3 of the run's 10.
        QCOMPARE(kills.results.size(), size_t(7));
        QCOMPARE(kills.results[5], std::optional<bool>());
        QCOMPARE(kills.results[0], std::optional<bool>(true));
        QCOMPARE(kills.results[2], std::optional<bool>(false));
        const RiGoalProgress progress = riGoalProgress(kills, run.gamesPlayed(), rules.runLength);
        QCOMPARE(progress.footer, QStringLiteral("Need all 3 remaining"));
        QCOMPARE(progress.tone, PerfTone::warn);

        // Not in the sheet: the stat table's label; not in the table: the key.
        QCOMPARE(goals[1].label, QStringLiteral("Denies"));
        QCOMPARE(goals[1].hits, qint64(3));
        QCOMPARE(goals[2].label, QStringLiteral("made_up_stat"));
        QCOMPARE(goals[2].hits, qint64(0));
        // 0 hits plus the 3 games left can't reach 5, so the goal is missed before the run ends.
        // "kills" can still get there with 2 + 3 = 5.
        QVERIFY(goals[2].missed);

        // No run gives no goals, and no sheet only costs the sheet's label, so both pointers may
        // be null.
        QVERIFY(riResolveGoals(RiRole::carry, &sheet, nullptr, rules).empty());
        QCOMPARE(riResolveGoals(RiRole::carry, nullptr, &run, rules)[0].label, QStringLiteral("Kills"));
    }

    void roleCardAndBenchmarkRequest()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        QVERIFY(panel.hasRoleCard());
        const QVariantMap card = panel.roleCard();
        // The card takes its games from the summary, 12, and not from the distribution, 10. The 40
        // in the caption is the total of matches analyzed.
        QCOMPARE(card.value("games").toLongLong(), qint64(12));
        QCOMPARE(card.value("mostPlayed").toBool(), true);
        QCOMPARE(card.value("winRateText").toString(), QStringLiteral("60.0%"));
        QCOMPARE(card.value("wins").toLongLong(), qint64(7));
        QCOMPARE(card.value("captionNumber").toString(), QStringLiteral("40"));
        QCOMPARE(card.value("heroes").toList().size(), 2);
        // The test supplies no hero names, so the card falls back to a name made from the number.
        QCOMPARE(card.value("heroes").toList().first().toMap().value("name").toString(), QStringLiteral("Hero 1"));

        // "kills" is listed twice and appears once in the request, with the order of first
        // appearance kept. The run has no matches, which shows that the goals are taken from it
        // before any game is played.
        panel.setMiniGoals(MiniGoalsHandle(goalsFor("carry", runOf({ "kills", "kills", "deaths" }, {}))));
        const BenchmarkExplorerRequest request = panel.benchmarkRequest();
        QCOMPARE(request.goalStats, QStringList({ "kills", "deaths" }));
        QCOMPARE(request.role, RiRole::carry);
        QCOMPARE(request.rankName, QStringLiteral("Legend"));
        QCOMPARE(request.heroesByRole.size(), size_t(2));
        QCOMPARE(request.heroesByRole.at(RiRole::carry).size(), size_t(2));

        // A summary of 0 games, or none: no card.
        panel.selectRole(int(RiRole::mid));
        QVERIFY(!panel.hasRoleCard());
        panel.selectRole(int(RiRole::offlane));
        QVERIFY(!panel.hasRoleCard());
        // Offlane is selected by now and the document's one run belongs to carry, so the request
        // carries no goals.
        QVERIFY(panel.benchmarkRequest().goalStats.isEmpty());
    }

    // Coaching rows in display order: strengths, areas to improve,
    // inconsistencies; a tag per kept group.
    void coachingOrder()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        QStringList words;
        QStringList categories;
        for (const QVariant &row : panel.coachingRows()) {
            words << row.toMap().value("word").toString();
            categories << row.toMap().value("category").toString();
        }
        QCOMPARE(words, QStringList({ "STRENGTH", "TO IMPROVE", "TO IMPROVE", "INCONSISTENT" }));
        // The last two rows have no category and give empty text, so the lists of words and
        // categories stay the same length.
        QCOMPARE(categories, QStringList({ "ECONOMY", "SURVIVAL", "", "" }));
        QCOMPARE(panel.coachingTags().size(), 3);
        QCOMPARE(panel.coachingTags().at(1).toMap().value("label").toString(), QStringLiteral("Areas to improve"));
        QCOMPARE(panel.coachingTags().at(1).toMap().value("count").toInt(), 2);
        QCOMPARE(panel.coachingTags().at(1).toMap().value("tone").toInt(), int(PerfTone::dire));
        panel.selectRole(int(RiRole::mid));
        QVERIFY(panel.coachingRows().isEmpty());
        QVERIFY(panel.coachingTags().isEmpty());
    }

    // A change under 4 px is stored without a rebuild; 4 px rebuilds; a bad
    // value is no measurement and the key stays pending.
    void measureHysteresis()
    {
        test::ManualClock clock;
        RoleInsightsPanelController panel(clock, nullptr);
        panel.setRoleInsights(RiDataHandle(sample()));
        panel.setWindowSize(QSizeF(1440, 900));
        panel.setCardWidth(1200);
        QVERIFY(panel.measurePending());
        // The height is NaN until a first measurement arrives, so callers must be ready for a
        // value that isn't a number.
        QVERIFY(std::isnan(panel.graphHeight()));

        for (const qreal bad : { qQNaN(), -1.0, qInf() }) {
            QVERIFY(!panel.reportMeasurement(bad, 100));
            QVERIFY(panel.measurePending());
        }
        // The second value is checked as well. A NaN let through would spread into the graph
        // height, which is worked out by subtraction.
        QVERIFY(!panel.reportMeasurement(200, qQNaN()));
        QVERIFY(panel.reportMeasurement(200, 100));
        QVERIFY(!panel.measurePending());
        // 900 window height - 200 - 100 leaves 600. A true return tells the caller that the height
        // changed and a rebuild is due.
        QCOMPARE(panel.graphHeight(), 600.0);

        // The card width is part of the measurement key, so a new width asks for a measurement.
        // The 203 that answers it is only 3 px off 200, so the height stays at 600 and doesn't
        // move to 597.
        panel.setCardWidth(1180);
        QVERIFY(panel.measurePending());
        QVERIFY(!panel.reportMeasurement(203, 100));
        QCOMPARE(panel.graphHeight(), 600.0);
        panel.setCardWidth(1200);
        // 207 is at least 4 px away whether counted from 200 or from 203, so the height is worked
        // out again: 900 - 207 - 100 = 593.
        QVERIFY(panel.reportMeasurement(207, 100));
        QCOMPARE(panel.graphHeight(), 593.0);

        // Hover and pin leave the key (and the chrome) alone.
        const int builds = panel.chromeSignatureBuilds();
        panel.setHover("kills");
        panel.setPin("kills");
        QVERIFY(!panel.measurePending());
        QCOMPARE(panel.chromeSignatureBuilds(), builds);
        // A new data object, even an equal one, is measured again; the same
        // chrome keeps the key.
        panel.setRoleInsights(RiDataHandle(sample()));
        // The signature is built once more for the new object but comes out equal, so no
        // measurement is pending. A change of mode below does alter the key.
        QCOMPARE(panel.chromeSignatureBuilds(), builds + 1);
        QVERIFY(!panel.measurePending());
        panel.selectMode(int(RiViewMode::allStats));
        QVERIFY(panel.measurePending());
    }

    // The rows show three columns at 880 and 900, two at 700 and 840, and one at 600 or for NaN.
    // Columns fill to the rounded-up share: 5 rows in 3 columns is 2, 2 and the remaining 1, and 4
    // rows leave the third column empty. Two rows at 900 give only two columns.
    void coachingColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addRow("3 rows at 900") << 900.0 << 3 << QList<int> { 1, 1, 1 };
        QTest::addRow("5 rows at 900") << 900.0 << 5 << QList<int> { 2, 2, 1 };
        QTest::addRow("4 rows at 900") << 900.0 << 4 << QList<int> { 2, 2, 0 };
        QTest::addRow("5 rows at 700") << 700.0 << 5 << QList<int> { 3, 2 };
        QTest::addRow("5 rows at 600") << 600.0 << 5 << QList<int> { 5 };
        QTest::addRow("narrowest card, 840") << 840.0 << 5 << QList<int> { 3, 2 };
        QTest::addRow("card 940, 880") << 880.0 << 5 << QList<int> { 2, 2, 1 };
        QTest::addRow("2 rows at 900") << 900.0 << 2 << QList<int> { 1, 1 };
        QTest::addRow("not a number") << qQNaN() << 5 << QList<int> { 5 };
        QTest::addRow("no rows") << 900.0 << 0 << QList<int> {};
    }
    void coachingColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, rows);
        QFETCH(QList<int>, sizes);
        QList<int> got;
        int next = 0;
        for (const auto &[first, end] : riCoachingColumns(rows, width)) {
            // Each column has to start where the one before ended, so no row is lost or shown
            // twice. An empty last column starts at the row count.
            QCOMPARE(first, std::min(next, rows));
            got << end - first;
            next = end;
        }
        QCOMPARE(got, sizes);
    }

    // With 5 hits needed in 10 games, the footer compares hits still needed with games left. 7
    // played with 2 hits needs 3 of 3, a warning; 2 played with 1 hit needs 4 of 8, neutral.
    // Before the first game and once a goal is decided there is no footer.
    void goalFooters_data()
    {
        QTest::addColumn<int>("played");
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("achieved");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("footer");
        QTest::addRow("7 played, 2 hits") << 7 << 2 << false << false << int(PerfTone::warn) << "Need all 3 remaining";
        QTest::addRow("2 played, 1 hit") << 2 << 1 << false << false << int(PerfTone::neutral)
                                         << "4 more hits, 8 games left";
        QTest::addRow("8 played, 4 hits")
            << 8 << 4 << false << false << int(PerfTone::neutral) << "1 more hit, 2 games left";
        QTest::addRow("9 played, 4 hits") << 9 << 4 << false << false << int(PerfTone::warn) << "Need all 1 remaining";
        QTest::addRow("nothing played") << 0 << 0 << false << false << int(PerfTone::neutral) << "";
        QTest::addRow("achieved") << 6 << 5 << true << false << int(PerfTone::radiant) << "";
        QTest::addRow("missed") << 9 << 1 << false << true << int(PerfTone::dire) << "";
    }
    void goalFooters()
    {
        QFETCH(int, played);
        QFETCH(int, hits);
        QFETCH(bool, achieved);
        QFETCH(bool, missed);
        QFETCH(int, tone);
        QFETCH(QString, footer);
        RiMiniGoal goal;
        goal.hits = hits;
        goal.hitsNeeded = 5;
        goal.achieved = achieved;
        goal.missed = missed;
        // All results are true even where hits is lower, so the expected footers come out only if
        // the count is taken from goal.hits.
        goal.results.assign(size_t(played), std::optional<bool>(true));
        const RiGoalProgress progress = riGoalProgress(goal, played, 10);
        QCOMPARE(int(progress.tone), tone);
        QCOMPARE(progress.footer, footer);
    }

    // Figures of the role card and the tracker's row of ticks.
    void cardFigures()
    {
        QCOMPARE(riWinRateTone(50.0), PerfTone::radiant);
        QCOMPARE(riWinRateText(49.95), QStringLiteral("50.0%"));
        // The text rounds 49.95 up to 50.0%, but the tone uses the unrounded rate and stays below
        // the limit of 50. NaN gets the same tone as a loss.
        QCOMPARE(riWinRateTone(49.95), PerfTone::dire);
        QCOMPARE(riWinRateTone(qQNaN()), PerfTone::dire);
        QCOMPARE(riShareCaption(0).prefix, QStringLiteral("matches"));
        QVERIFY(riShareCaption(0).number.isEmpty());
        QCOMPARE(riShareCaption(23).prefix + riShareCaption(23).number + riShareCaption(23).suffix,
            QStringLiteral("of 23 matches"));
        QCOMPARE(riTickCount(10, 3), 10);
        // With no run length the games played set the number of ticks, and a huge length is held
        // at 500 so that the row stays drawable.
        QCOMPARE(riTickCount(0, 4), 4);
        QCOMPARE(riTickCount(0, 0), 0);
        QCOMPARE(riTickCount(std::numeric_limits<qint64>::max(), 0), 500);
        QCOMPARE(riModeLabel(RiViewMode::allStats, 19), QStringLiteral("All stats \u00B7 19"));
        QCOMPARE(riRoleTabLabel(RiRole::softSupport, 12), QStringLiteral("Soft Support \u00B7 12"));

        // Hostile counts saturate instead of wrapping.
        const qint64 huge = std::numeric_limits<qint64>::max();
        QVERIFY(!riLockedBody(RiRole::mid, -huge, huge, 50).contains(QStringLiteral("more to go")));
        // A minimum of 0 must not be used as a divisor, and a negative count must not give a
        // negative meter; both end at 0.
        QCOMPARE(riLockedMeterValue(5, 0), 0.0);
        QCOMPARE(riLockedMeterValue(-3, 5), 0.0);
        RiMiniGoal goal;
        // Needed minus hits would exceed the qint64 range here, and signed overflow is undefined
        // in C++. Held at the maximum, it still exceeds the 9 games left.
        goal.hitsNeeded = huge;
        goal.hits = -huge;
        goal.results = { true };
        QCOMPARE(riGoalProgress(goal, 1, 10).footer, QStringLiteral("Need all 9 remaining"));
    }

    // The padlock at 48 x 48: body from y 22 to 40, the shackle's arc top
    // at y 8, 26 wide.
    void lockPath()
    {
        const QRectF box = riLockPath(QSizeF(48, 48)).boundingRect();
        QCOMPARE(box.top(), 8.0);
        QCOMPARE(box.bottom(), 40.0);
        QCOMPARE(box.left(), 11.0);
        QCOMPARE(box.right(), 37.0);
        // A point inside the body, which spans y 22 to 40, shows that the body is a filled area
        // and not just an outline with the right bounds.
        QVERIFY(riLockPath(QSizeF(48, 48)).contains(QPointF(24, 31)));
        // Twice the size doubles each figure: left 11 to 22, top 8 to 16, width 26 to 52, height
        // 32 to 64.
        QCOMPARE(riLockPath(QSizeF(96, 96)).boundingRect(), QRectF(22, 16, 52, 64));
        QVERIFY(riLockPath(QSizeF(qQNaN(), qInf())).boundingRect().isEmpty());
        const QRectF arrow = riOutwardArrowPath(QSizeF(7.5, 7.5)).boundingRect();
        QCOMPARE(arrow, QRectF(0.75, 0.75, 6.0, 6.0));
    }
};

// Runs with a core application and no GUI, which is enough because painter paths are only computed
// here and never drawn.
QTEST_GUILESS_MAIN(TestRoleInsightsPanel)
#include "tst_role_insights_panel.moc"
