/*
 * Checks the role insights records on their own, without a panel or clock: the stat tables and key
 * lookups, then the figures that stats, summaries and the whole document derive from their fields.
 * Tests fill plain structs and call their methods, often changing one field and asking again,
 * since the results follow the current values. Several use the ends of the qint64 range to show
 * that sums and rounding saturate. The last test joins distribution, sheets and summaries, which
 * each answer a different question about a role.
 */
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace quorvalis;

namespace {

// Uses the key as both labels, since these tests look only at category, shares, tags and tone.
// hasData is set because a stat without data has a tone of its own.
RiStat statOf(const QString &key, RiCategory category)
{
    RiStat stat = RiStat::noData(category, key, key, key);
    stat.hasData = true;
    return stat;
}

RiRoleSheet sheetOf(qint64 gamesInWindow)
{
    RiRoleSheet sheet;
    sheet.gamesInWindow = gamesInWindow;
    return sheet;
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

} // namespace

// Each slot is a separate test with its own local records, so a change made to a stat or summary
// never reaches another test.
class TestRiRecords : public QObject
{
    Q_OBJECT

private slots:
    void statTablesAndTheirFallbacks()
    {
        QCOMPARE(riStatLabel(QStringLiteral("net_worth")), QStringLiteral("Net worth"));
        QCOMPARE(riStatShortLabel(QStringLiteral("net_worth_difference_at_10")), QStringLiteral("\u0394NW10"));
        QCOMPARE(riStatCategory(QStringLiteral("support_contribution")), RiCategory::supportContribution);
        // A key without a row names itself.
        QCOMPARE(riStatLabel(QStringLiteral("roshan_kills")), QStringLiteral("roshan_kills"));
        // The short label falls back to the first four characters in capitals; a shorter key such
        // as "hp" is used whole.
        QCOMPARE(riStatShortLabel(QStringLiteral("roshan_kills")), QStringLiteral("ROSH"));
        QCOMPARE(riStatShortLabel(QStringLiteral("hp")), QStringLiteral("HP"));
        QCOMPARE(riStatCategory(QStringLiteral("roshan_kills")), RiCategory::otherStats);
        QCOMPARE(riStatAliasTarget(QStringLiteral("obs_placed")), QStringLiteral("observer_wards_placed"));
        // An alias leads one way: the target is not an alias itself, so the lookup returns nothing
        // for it.
        QVERIFY(!riStatAliasTarget(QStringLiteral("observer_wards_placed")));
        QVERIFY(riIsAliasTarget(QStringLiteral("sentry_wards_placed")));
    }

    // Lookups are case-sensitive and accept the key, not the display label, so "Soft Support"
    // finds nothing. An unknown or empty key gives an empty optional and not a default value.
    void wireKeysMatchExactly()
    {
        QCOMPARE(RiVerdictX::fromKey(u"area_to_improve"), RiVerdict::areaToImprove);
        QVERIFY(!RiVerdictX::fromKey(u"Strength"));
        QVERIFY(!RiVerdictX::fromKey(u""));
        QCOMPARE(RiRoleX::fromKey(u"soft_support"), RiRole::softSupport);
        QVERIFY(!RiRoleX::fromKey(u"Soft Support"));
        QCOMPARE(RiRoleX::label(RiRole::hardSupport), QStringLiteral("Hard Support"));
        QCOMPARE(RiCategoryX::label(RiCategory::supportContribution), QStringLiteral("Utility"));
    }

    void categoryRunsSplitWhereTheCategoryChanges()
    {
        const RiStatVector stats { statOf("a", RiCategory::economy), statOf("b", RiCategory::economy),
            statOf("c", RiCategory::survival), statOf("d", RiCategory::economy) };
        // First and last index are both inclusive. Economy appears twice because groups are runs
        // of neighbours and the list isn't sorted; merging them would make index ranges
        // impossible.
        const std::vector<RiCategoryGroup> expected { { RiCategory::economy, 0, 1 }, { RiCategory::survival, 2, 2 },
            { RiCategory::economy, 3, 3 } };
        QVERIFY(riGroupsOf(stats) == expected);
        QVERIFY(riGroupsOf({}).empty());
    }

    void sharesAndTones()
    {
        RiStat stat = statOf("kills", RiCategory::heroImpact);
        stat.goodPct = 70;
        stat.badPct = 40;
        // Neutral is what remains of 100, kept between 0 and 100: 70 + 40 leaves nothing, 10 + 20
        // leaves 70.
        QCOMPARE(stat.neutralPct(), 0);
        stat.goodPct = 10;
        stat.badPct = 20;
        QCOMPARE(stat.neutralPct(), 70);
        // Shares from a document may be anything; the sum must not wrap.
        stat.goodPct = kMax;
        stat.badPct = kMax;
        QCOMPARE(stat.neutralPct(), 0);
        // The lowest qint64 plus -1 would overflow downwards, so this covers the other end of the
        // clamp.
        stat.goodPct = std::numeric_limits<qint64>::min();
        stat.badPct = -1;
        QCOMPARE(stat.neutralPct(), 100);

        QCOMPARE(stat.tone(), QColor::fromRgba(0xFFCBD5E1));
        stat.verdict = RiVerdict::inconsistent;
        QCOMPARE(stat.tone(), QColor::fromRgba(0xFFFFE03D));
        QCOMPARE(RiStat::noData(RiCategory::economy, "k", "K", "K").tone(), QColor::fromRgba(0xFF64748B));
    }

    void timelineIsAFixedShuffleOfTheTags()
    {
        RiStat stat = statOf("deaths", RiCategory::survival);
        QVERIFY(stat.timeline().empty());
        stat.tags.critical = 1;
        QVERIFY(stat.timeline() == std::vector<RiTag> { RiTag::critical });

        // The counts stand for standout, solid, opportunity and critical, 10 ticks in all. The
        // same stat must give the same order at each call, or the drawing would change between
        // repaints.
        stat.tags = { 3, 2, 4, 1 };
        const std::vector<RiTag> ticks = stat.timeline();
        QCOMPARE(ticks.size(), size_t(10));
        QCOMPARE(std::count(ticks.begin(), ticks.end(), RiTag::standout), 3);
        QCOMPARE(std::count(ticks.begin(), ticks.end(), RiTag::opportunity), 4);
        QVERIFY(ticks == stat.timeline());
        // The first swap of "deaths": FNV-1a seed, one LCG step, j of 10.
        quint32 h = 0x811C9DC5u;
        for (const QChar unit : QStringLiteral("deaths"))
            h = (h ^ unit.unicode()) * 16777619u;
        h = h * 1664525u + 1013904223u;
        // Dividing by 2^32 brings h into the range from 0 up to but not including 1, so j is 0 to
        // 9. The shuffle works from the end, so later swaps leave index 9 alone and it can be
        // checked by itself.
        const int j = int(double(h) / 4294967296.0 * 10.0);
        std::vector<RiTag> unshuffled { RiTag::standout, RiTag::standout, RiTag::standout, RiTag::solid, RiTag::solid,
            RiTag::opportunity, RiTag::opportunity, RiTag::opportunity, RiTag::opportunity, RiTag::critical };
        QCOMPARE(ticks[9], unshuffled[size_t(j)]);

        // A claimed count of billions draws at most the cap.
        stat.tags = { kMax, kMax, 0, 0 };
        QCOMPARE(int(stat.timeline().size()), kRiMaxTimelineTicks);
    }

    void winFiguresRoundAndSaturate()
    {
        RiHeroTally tally { 1, 3, 50.0 };
        QCOMPARE(tally.wins(), 2); // 1.5 rounds away from zero
        QCOMPARE(tally.losses(), 1);
        // A rate this large would give more wins than games and can't be converted to an integer,
        // so wins stop at the games count and losses stay at 0.
        tally = { 1, kMax, 1e300 };
        QCOMPARE(tally.wins(), kMax);
        QCOMPARE(tally.losses(), 0);

        RiRoleSummary summary;
        summary.games = 10;
        summary.heroes = { { 1, 4, 75.0 }, { 2, 6, 50.0 } };
        QVERIFY(summary.hasWinRate());
        QCOMPARE(summary.countedGames(), 10);
        // Weighted by games: (4 x 75 + 6 x 50) / 10 = 60. A reported rate replaces this figure,
        // and wins and losses follow it: 40% of 10 is 4 wins and 6 losses.
        QCOMPARE(summary.winRate(), 60.0);
        QCOMPARE(summary.wins(), 6);
        summary.reportedWinRate = 40.0;
        QCOMPARE(summary.winRate(), 40.0);
        QCOMPARE(summary.losses(), 6);
        // A total of 0 gives 0 instead of a division by zero, and 10 games of a total of 5 are
        // held at 1.0.
        QCOMPARE(summary.shareOf(0), 0.0);
        QCOMPARE(summary.shareOf(40), 0.25);
        QCOMPARE(summary.shareOf(5), 1.0);
        QVERIFY(!RiRoleSummary {}.hasWinRate());
        QCOMPARE(RiRoleSummary {}.winRate(), 0.0);
    }

    void tabsAndLocks()
    {
        RoleInsightsData data;
        data.gamesByRole = { { RiRole::carry, 10 }, { RiRole::mid, 10 }, { RiRole::offlane, 3 },
            { RiRole::softSupport, 0 }, { RiRole::hardSupport, 0 } };
        QVERIFY(data.rolesByGames()
            == std::vector<RiRole>(
                { RiRole::carry, RiRole::mid, RiRole::offlane, RiRole::softSupport, RiRole::hardSupport }));
        data.gamesByRole[RiRole::hardSupport] = 40;
        QCOMPARE(data.rolesByGames().front(), RiRole::hardSupport);

        // A sheet of 4 in the window locks the role whatever the distribution says.
        data.sheets[RiRole::hardSupport] = sheetOf(4);
        QVERIFY(data.isLocked(RiRole::hardSupport));
        QCOMPARE(data.lockGames(RiRole::hardSupport), 4);
        // Five games are enough, so the minimum is inclusive.
        data.sheets[RiRole::carry] = sheetOf(5);
        QVERIFY(!data.isLocked(RiRole::carry));
        // No sheet: locked, with the distribution's games.
        QVERIFY(data.isLocked(RiRole::mid));
        QCOMPARE(data.lockGames(RiRole::mid), 10);

        // The most played role comes from the summaries, so there is none yet despite the 40 games
        // in the distribution. With 7 games each, carry wins over offlane by declared order,
        // although offlane was filled first.
        QVERIFY(!data.mostPlayedRole());
        data.summaries[RiRole::offlane].games = 7;
        data.summaries[RiRole::carry].games = 7;
        QCOMPARE(data.mostPlayedRole(), RiRole::carry);
    }
};

QTEST_GUILESS_MAIN(TestRiRecords)
#include "tst_ri_records.moc"
