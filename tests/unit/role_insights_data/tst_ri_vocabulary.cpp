/*
 * Checks the lookup tables behind role insights: which stat keys a role allows, how stats fall
 * into performance groups, the rubric texts, the goal categories and the wording of goal
 * sentences. Nested results are first flattened to one string by the describe helpers, so a table
 * row can state the whole expected outcome, order included. The stat helpers turn bare keys into
 * input for the grouping function. Tests share no state; a slot whose name ends in _data fills the
 * rows for the slot without that suffix.
 */
#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"
#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"

#include <QTest>

#include <set>

using namespace quorvalis;

namespace {

RiStat stat(const QString &key)
{
    // Category and labels come from the same key lookups, and only the flag is flipped afterwards.
    // Score and the other fields keep what noData gives them, so a test that cares about a score
    // sets it itself.
    RiStat s = RiStat::noData(riStatCategory(key), key, riStatLabel(key), riStatShortLabel(key));
    s.hasData = true;
    return s;
}

RiStatVector stats(const QStringList &keys)
{
    // Input order and repeated keys are kept on purpose: the grouping tests depend on shuffled and
    // duplicate input reaching the function unchanged.
    RiStatVector list;
    for (const QString &key : keys)
        list.push_back(stat(key));
    return list;
}

// "Economy:net_worth,last_hits|Survival:deaths" for one grouping.
QString describe(const RiPerfGroupedStats &grouped)
{
    // No groups gives an empty string. A group without members would still print as "Name:", so a
    // row expecting an empty string also proves that no empty group was returned.
    QStringList groups;
    for (const auto &[group, members] : grouped) {
        QStringList keys;
        for (const RiStat &s : members)
            keys << s.key;
        groups << group.name + u':' + keys.join(u',');
    }
    return groups.join(u'|');
}

QString describe(const std::vector<RiGoalSegment> &segments)
{
    // Indexed by the integer value of the emphasis, so the order must follow the enum, and a new
    // emphasis needs a name here before a sentence can use it.
    static const char *names[] = { "plain", "stat", "value", "benchmarkLink" };
    QStringList parts;
    // The brackets make leading and trailing spaces visible: a plain " for " prints as "[ for
    // ]plain", so a lost space fails the comparison.
    for (const RiGoalSegment &segment : segments)
        parts << u'[' + segment.text + u']' + QLatin1String(names[int(segment.emphasis)]);
    return parts.join(u' ');
}

} // namespace

// Lets QTest store the role in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RiRole)

class TestRiVocabulary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allowlists()
    {
        const QStringList &carry = riRoleStatAllowlist(RiRole::carry);
        QCOMPARE(carry.size(), 29);
        QCOMPARE(carry.first(), QStringLiteral("net_worth"));
        // Index 22 is the last key before the tail compared next: 23 leading keys plus 6 in the
        // tail make the 29 above.
        QCOMPARE(carry.at(22), QStringLiteral("total_camps_stacked"));
        QCOMPARE(carry.mid(23),
            QStringList({ "last_hits_at_10", "lane_farm_efficiency", "net_worth_at_10", "first_item_timing",
                "net_worth_difference_at_10", "gpm_efficiency" }));
        // Comparing everything from index 23 also fixes the length: three keys remain, so this
        // list has 26.
        QCOMPARE(riRoleStatAllowlist(RiRole::softSupport).mid(23),
            QStringList({ "runes_secured_pct", "support_contribution", "watchers_captured" }));
        QCOMPARE(riRoleStatAllowlist(RiRole::hardSupport), riRoleStatAllowlist(RiRole::softSupport));
        QVERIFY(riRoleStatAllowlist(RiRole::mid).contains("runes_secured_pct"));
        QVERIFY(!riRoleStatAllowlist(RiRole::offlane).contains("runes_secured_pct"));
        QVERIFY(riRoleStatAllowlist(RiRole::offlane).contains("enemy_carry_cs_at_10"));

        // Every allowlisted key has a row in the stat tables, and no role lists a key twice.
        for (const RiRole role : kRiRoles) {
            const QStringList &keys = riRoleStatAllowlist(role);
            // A set drops repeats, so equal sizes mean no key occurs twice. The cast is there
            // because QCOMPARE wants both sides to have the same type and Qt sizes are signed.
            QCOMPARE(std::set<QString>(keys.begin(), keys.end()).size(), size_t(keys.size()));
            for (const QString &key : keys)
                QVERIFY2(riStatHasRow(key), qPrintable(key));
            // Nor does a role list a key in two of its groups.
            QStringList grouped;
            for (const RiPerfGroup &group : riPerfGroupsOf(role))
                grouped += group.keys;
            QCOMPARE(std::set<QString>(grouped.begin(), grouped.end()).size(), size_t(grouped.size()));
        }
    }

    void groupsOfRoles()
    {
        const auto names = [](RiRole role) {
            QStringList list;
            for (const RiPerfGroup &group : riPerfGroupsOf(role))
                list << group.name;
            return list;
        };
        // Group order is part of the contract, and so is the line break inside one of the names.
        QCOMPARE(names(RiRole::carry),
            QStringList({ "Economy", "Hero Impact", "Objective\nImpact", "Survival", "Lane Impact" }));
        QCOMPARE(names(RiRole::hardSupport),
            QStringList({ "Economy", "Hero Impact", "Survival", "Support Contribution", "Map Presence" }));
        QCOMPARE(riPerfGroupsOf(RiRole::mid).back().keys.first(), QStringLiteral("runes_secured_pct"));
        QCOMPARE(riPerfGroupsOf(RiRole::offlane).back().keys.first(), QStringLiteral("gpm_efficiency"));
        // The value is read as ARGB, with the leading FF as full opacity; fromRgba keeps that
        // alpha in the comparison.
        QCOMPARE(riPerfGroupsOf(RiRole::carry).back().color, QColor::fromRgba(0xFFEC5F87));
        QCOMPARE(riPerfGroupsOf(RiRole::softSupport).at(3).color, QColor::fromRgba(0xFFE0C341));
    }

    void perfGrouping_data()
    {
        // Column names must match the QFETCH names in perfGrouping. String literals may fill a
        // QString column because QTest converts them.
        QTest::addColumn<RiRole>("role");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("grouped");
        // Deaths go in first, yet Economy comes out first: the role's group order decides, not the
        // input.
        QTest::addRow("carry net worth and deaths")
            << RiRole::carry << QStringList { "deaths", "net_worth" } << "Economy:net_worth|Survival:deaths";
        QTest::addRow("group keeps key order, not input order")
            << RiRole::carry << QStringList { "xpm", "kills", "last_hits", "net_worth" }
            << "Economy:net_worth,last_hits|Hero Impact:kills,xpm";
        // With no short keys present, the two long keys take their positions, ahead of smoke_used
        // although that came first in the input.
        QTest::addRow("long ward keys fill the short keys' places")
            << RiRole::softSupport << QStringList { "smoke_used", "sentry_wards_placed", "observer_wards_placed" }
            << "Support Contribution:observer_wards_placed,sentry_wards_placed,smoke_used";
        // Both spellings are supplied and the long one comes first, but just one entry may
        // survive.
        QTest::addRow("short key wins over its long key")
            << RiRole::hardSupport << QStringList { "observer_wards_placed", "obs_placed" }
            << "Support Contribution:obs_placed";
        QTest::addRow("ungrouped stats stay out")
            << RiRole::carry << QStringList { "kda", "denies", "unknown" } << QString();
        QTest::addRow("lane groups differ by role")
            << RiRole::mid << QStringList { "tower_take_down_time", "runes_secured_pct" }
            << "Lane Impact:runes_secured_pct,tower_take_down_time";
        QTest::addRow("nothing") << RiRole::offlane << QStringList {} << QString();
    }

    void perfGrouping()
    {
        QFETCH(RiRole, role);
        QFETCH(QStringList, keys);
        QFETCH(QString, grouped);
        QCOMPARE(describe(riPerfGroupedStats(role, stats(keys))), grouped);
    }

    void perfGroupingLaterDuplicateWins()
    {
        RiStatVector list = stats({ "net_worth", "net_worth" });
        // The score marks the second copy, so the result shows which of the two was kept.
        list[1].score = 7.0;
        const RiPerfGroupedStats grouped = riPerfGroupedStats(RiRole::carry, list);
        // QCOMPARE leaves the test on failure, so checking the sizes first keeps the indexing
        // below in range.
        QCOMPARE(grouped.size(), size_t(1));
        QCOMPARE(grouped[0].second.size(), size_t(1));
        QCOMPARE(grouped[0].second[0].score, 7.0);
    }

    void rubrics()
    {
        const QString standard
            = QStringLiteral("Judged against the benchmark median for your hero, position and rank.");
        QCOMPARE(riRubricFor(RiRole::mid, "runes_secured_pct")->description,
            QStringLiteral("Number of power runes personally picked up by the player."));
        QCOMPARE(riRubricFor(RiRole::carry, "runes_secured_pct")->description,
            QStringLiteral("Share of contestable power runes that you secured."));
        QCOMPARE(riRubricFor(RiRole::offlane, "runes_secured_pct")->description,
            QStringLiteral("Share of contestable power runes that you secured."));
        QCOMPARE(riRubricFor(RiRole::hardSupport, "runes_secured_pct")->judging, standard);
        QCOMPARE(riRubricFor(RiRole::carry, "deaths")->judging,
            QStringLiteral("Fewer is better; a good death trades for kills, objectives or space."));
        // The three escaped bytes are the UTF-8 en dash. The literal is split after them because a
        // hex escape takes in every hex digit that follows, and the 5 would otherwise join the
        // last one.
        QCOMPARE(riRubricFor(RiRole::carry, "total_camps_stacked")->judging,
            QString::fromUtf8("Bad under 2 stacks, ok 2\xE2\x80\x93"
                              "5, good above 5."));
        for (const RiRole role : kRiRoles)
            QVERIFY(!riRubricFor(role, "no_such_stat"));

        const RiRubricMap support = riRubricsFor(RiRole::softSupport);
        const RiRubricMap carry = riRubricsFor(RiRole::carry);
        // Equal sizes are settled before the loop, which walks carry's entries and uses the same
        // index on support.
        QCOMPARE(support.size(), size_t(35));
        QCOMPARE(carry.size(), size_t(35));
        for (size_t i = 0; i < carry.size(); ++i) {
            QCOMPARE(support[i].first, carry[i].first);
            QVERIFY(carry[i].second.judging.has_value());
            const bool overridden = carry[i].first == u"runes_secured_pct";
            // Works in both directions: descriptions must match for ordinary keys and must differ
            // for the overridden one, so losing the override fails as well.
            QCOMPARE(support[i].second.description == carry[i].second.description, !overridden);
            QCOMPARE(riRubricFor(RiRole::carry, carry[i].first)->description, carry[i].second.description);
        }
        QCOMPARE(carry.front().first, QStringLiteral("net_worth"));
        QCOMPARE(carry.back().first, QStringLiteral("sentry_wards_placed"));
        // Entry 28 is the overridden key, the one place where the two maps differ. Mid has a third
        // wording, checked above through the single lookup.
        QCOMPARE(carry[28].second.description, QStringLiteral("Share of contestable power runes that you secured."));
        QCOMPARE(support[28].second.description,
            QStringLiteral("The number of Power Runes secured for your Mid hero by the 10-minute mark."));
    }

    void goalCategories()
    {
        // The same key can have no category for one role and different ones for others, as xpm
        // shows for carry, mid and soft support.
        QVERIFY(!riGoalCategoryFor("carry", "xpm"));
        QCOMPARE(riGoalCategoryFor("mid", "xpm"), RiGoalCategory::experience);
        QCOMPARE(riGoalCategoryFor("soft_support", "xpm"), RiGoalCategory::experienceGrowth);
        QCOMPARE(riGoalCategoryFor("carry", "tower_damage"), RiGoalCategory::objectiveFocus);
        QCOMPARE(riGoalCategoryFor("mid", "last_hits_at_10"), RiGoalCategory::laning);
        QCOMPARE(riGoalCategoryFor("offlane", "last_hits_at_10"), RiGoalCategory::lanePressure);
        QCOMPARE(riGoalCategoryFor("soft_support", "denies_at_10"), RiGoalCategory::heroImpact);
        QVERIFY(!riGoalCategoryFor("carry", "obs_placed"));
        // Role names are matched with their case, so a capitalised role finds nothing.
        QVERIFY(!riGoalCategoryFor("Carry", "net_worth"));

        // Keys on both allowlists appear twice here, which only repeats a check. The loop holds
        // the two support roles to identical answers and expects none for a bare "support" or an
        // empty role.
        QStringList everyKey = riRoleStatAllowlist(RiRole::softSupport) + riRoleStatAllowlist(RiRole::carry)
            + QStringList { "tower_damage", "unknown" };
        for (const QString &key : everyKey) {
            QCOMPARE(riGoalCategoryFor("hard_support", key), riGoalCategoryFor("soft_support", key));
            QVERIFY(!riGoalCategoryFor("support", key));
            QVERIFY(!riGoalCategoryFor(QString(), key));
        }

        QCOMPARE(RiGoalCategoryX::label(RiGoalCategory::objectiveFocus), QStringLiteral("OBJ. FOCUS"));
        QCOMPARE(RiGoalCategoryX::label(RiGoalCategory::experienceGrowth), QStringLiteral("XP GROWTH"));
        // Goal categories fold into the broader stat categories, and not always by name: lane
        // pressure counts as economy, map control as other stats.
        QCOMPARE(RiGoalCategoryX::category(RiGoalCategory::lanePressure), RiCategory::economy);
        QCOMPARE(RiGoalCategoryX::category(RiGoalCategory::visionControl), RiCategory::supportContribution);
        QCOMPARE(RiGoalCategoryX::category(RiGoalCategory::objectiveFocus), RiCategory::objectiveImpact);
        QCOMPARE(RiGoalCategoryX::category(RiGoalCategory::mapControl), RiCategory::otherStats);
    }

    void goalSentences_data()
    {
        // The cell type must match the column exactly, hence the qint64 around each count in the
        // rows.
        QTest::addColumn<qint64>("games");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentence");
        QTest::addRow("lower is better, one game")
            << qint64(1) << "Deaths"
            << "deaths"
            << "[Stay under ]plain [the benchmark]benchmarkLink [ for ]plain [deaths]stat [ in 1 game]plain";
        QTest::addRow("floor keeps an abbreviation")
            << qint64(5) << "GPM efficiency"
            << "gpm_efficiency"
            << "[Reach ]plain [100%+]value [ ]plain [GPM efficiency]stat [ in 5 games]plain";
        // The label passed in does not appear in the sentence; the ceiling brings its own phrase
        // and puts the stat before the value, the reverse of the floor rows.
        QTest::addRow("ceiling uses its own phrase")
            << qint64(5) << "Pressure on enemy carry"
            << "enemy_carry_cs_at_10"
            << "[Keep ]plain [the enemy carry's 10-minute CS]stat [ at ]plain [45 or fewer]value [ in 5 games]plain";
        QTest::addRow("plain benchmark goal")
            << qint64(5) << "Net worth"
            << "net_worth"
            << "[Hit ]plain [the benchmark]benchmarkLink [ for ]plain [net worth]stat [ in 5 games]plain";
        // One capital letter is not treated as an abbreviation, so "K" becomes "k", while "XPM" in
        // the next row keeps its capitals.
        QTest::addRow("single capital letter is lowered")
            << qint64(3) << "K"
            << "kills"
            << "[Hit ]plain [the benchmark]benchmarkLink [ for ]plain [k]stat [ in 3 games]plain";
        QTest::addRow("upper-case first word stays")
            << qint64(2) << "XPM gain"
            << "xpm"
            << "[Hit ]plain [the benchmark]benchmarkLink [ for ]plain [XPM gain]stat [ in 2 games]plain";
        // An empty label still yields its stat segment, so the sentence keeps its five parts. Zero
        // takes the plural.
        QTest::addRow("empty label, zero games")
            << qint64(0) << ""
            << "death_participation"
            << "[Stay under ]plain [the benchmark]benchmarkLink [ for ]plain []stat [ in 0 games]plain";
        // The count is printed as given, even when negative; of the counts tried here, just 1
        // reads "game".
        QTest::addRow("net worth difference floor")
            << qint64(-1) << "Net worth diff vs lane"
            << "net_worth_difference_at_10"
            << "[Reach ]plain [+500 or more]value [ ]plain [net worth diff vs lane]stat [ in -1 games]plain";
    }

    void goalSentences()
    {
        QFETCH(qint64, games);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, sentence);
        QCOMPARE(describe(riGoalSentence(games, label, key)), sentence);
    }

    void lowerIsBetter()
    {
        QVERIFY(riLowerIsBetter("deaths"));
        QVERIFY(riLowerIsBetter("death_participation"));
        // A shared "death" beginning is not enough, and neither is the right word in another case:
        // the key itself has to match.
        QVERIFY(!riLowerIsBetter("death_type"));
        QVERIFY(!riLowerIsBetter("Deaths"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include must follow
// the class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestRiVocabulary)
#include "tst_ri_vocabulary.moc"
