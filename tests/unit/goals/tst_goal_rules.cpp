// The goals tab's decisions without views: how focus areas and reasons
// read, which roles the suggested mode picks and what it asks for, how the
// custom grid picks, which heroes to try next and the footnote under them,
// and what a failed game start says (on either tab that starts one).

#include "core/services/game/game_launcher.h"
#include "presentation/screens/goals/card/goal_text_rules.h"
#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/screens/goals/setting/goal_setting_rules.h"
#include "presentation/screens/goals/try_next/try_next_selection.h"

#include <QLocale>
#include <stdexcept>
#include <QTest>

using namespace quorvalis;

// Hands small hand-built inputs to the rule functions and compares complete results, many of them
// through tables: a slot ending in _data adds columns and rows, and the slot of the same name
// reads them back with QFETCH by column name. The helpers before the class build just enough role
// statistics, meta summaries and similar-hero files for a rule to decide on. Tests share nothing
// but the default locale, set once before the first of them. The registration here lets a table
// column carry a std::exception_ptr, which the launch failure rows need.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The percentage ranks roles against each other, and the game count is what a role box shows; the
// hero list stays empty unless a test fills it.
RoleStatsModel roleStats(double percentage, qint64 games = 10)
{
    RoleStatsModel stats;
    stats.percentage = percentage;
    stats.games = games;
    return stats;
}

// A missing score also marks the summary as lacking data, so the two fields cannot contradict each
// other in a test.
MetaSummary meta(std::optional<double> score, std::optional<qint64> rank = std::nullopt, qint64 of = 0)
{
    MetaSummary summary;
    summary.score = score;
    summary.rank = rank;
    summary.of = of;
    summary.insufficientData = !score.has_value();
    return summary;
}

// The rank equals the id, out of 120, so hero 7 shows up as "#7/120". One reason is given by
// default because a candidate without reasons is passed over.
SimilarCandidate candidate(qint64 id, double score, QStringList reasons = { QStringLiteral("fights like it") })
{
    return { id, QStringLiteral("Hero %1").arg(id), reasons, meta(score, id, 120) };
}

// The anchor's score is what its candidates are measured against; leaving it out makes an anchor
// that can suggest nothing.
void addAnchor(SimilarHeroesFile &file, qint64 id, std::optional<double> score, QList<SimilarCandidate> similar)
{
    file.anchors.insert(id, { id, QStringLiteral("Anchor %1").arg(id), meta(score), similar });
}

// Keeps the order of the suggestions, so comparisons check the order as well as the choice.
QList<qint64> heroIds(const QList<TryNextSuggestion> &suggestions)
{
    QList<qint64> ids;
    for (const TryNextSuggestion &s : suggestions)
        ids << s.heroId;
    return ids;
}

} // namespace

class TestGoalRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixed so that text following the default locale, such as the day-first date in the footnote,
    // reads the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // A dash with blanks around it turns into a full stop and the next letter becomes a capital.
    // After a comma the comma stays and no full stop is added.
    void dashRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("em dash") << QString::fromUtf8("Farm the safe lane — stack camps")
                                 << QStringLiteral("Farm the safe lane. Stack camps");
        QTest::addRow("after a comma") << QString::fromUtf8("Win lane, — then rotate")
                                       << QStringLiteral("Win lane, Then rotate");
        QTest::addRow("hyphen") << QStringLiteral("Trade hits - deny creeps") << QStringLiteral("Trade hits. Deny creeps");
        // The first match takes in the letters on both sides of its dash, here a and b. The second
        // dash would need that same b on its left, so it stays as it is.
        QTest::addRow("matches do not overlap") << QStringLiteral("a - b - c") << QStringLiteral("a. B - c");
        QTest::addRow("unspaced dash") << QStringLiteral("last-hit timing") << QStringLiteral("last-hit timing");
        // A run of dashes counts as one break and gives one full stop.
        QTest::addRow("en dashes in a run") << QString::fromUtf8("Push –– then back") << QStringLiteral("Push. Then back");
        QTest::addRow("empty") << QString() << QString();
    }
    void dashRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(goalCopyWithoutDashes(text), expected);
    }

    // The split falls at the first sentence mark followed by white space, and that white space
    // belongs to neither part. Later breaks stay in the rest, and a mark with no blank after it,
    // as in 3.5, does not split.
    void leadSentenceSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("rest");
        QTest::addRow("full stop") << QStringLiteral("Ward more. Stack at x:53. Push") << QStringLiteral("Ward more.")
                                   << QStringLiteral("Stack at x:53. Push");
        QTest::addRow("question, several blanks") << QStringLiteral("Push?  \tOnly with vision")
                                                  << QStringLiteral("Push?") << QStringLiteral("Only with vision");
        QTest::addRow("decimal point") << QStringLiteral("Keep 3.5 kills per game")
                                       << QStringLiteral("Keep 3.5 kills per game") << QString();
        // A break at the very end leaves an empty rest, not the blank.
        QTest::addRow("trailing break") << QStringLiteral("Done. ") << QStringLiteral("Done.") << QString();
    }
    void leadSentenceSplit()
    {
        QFETCH(QString, text);
        QFETCH(QString, lead);
        QFETCH(QString, rest);
        QCOMPARE(GoalFocusVerdict::split(text), (GoalFocusVerdict { lead, rest }));
    }

    // Identifiers are made readable before the dash rule and the split.
    void focusAreaReadsAsTheCardShowsIt()
    {
        // Traced: gpm_efficiency becomes "GPM efficiency", then the dash becomes ". Ward", and
        // that new full stop is where the split falls. Splitting first would have made the lead
        // run on to "ward more."
        const GoalFocusVerdict verdict = GoalFocusVerdict::forFocusArea(
            QString::fromUtf8("Improve gpm_efficiency — ward more. Keep lanes pushed."));
        QCOMPARE(verdict.lead, QStringLiteral("Improve GPM efficiency."));
        QCOMPARE(verdict.rest, QStringLiteral("Ward more. Keep lanes pushed."));
    }

    // Server texts of any size and shape go through without blowing up.
    void hostileTextsStayBounded()
    {
        // Ends up as "a - " five thousand times over. Matches do not overlap, so every second dash
        // survives, which gives the "a. A - a. A" pattern.
        QString dashes;
        for (int i = 0; i < 5000; ++i)
            dashes += QStringLiteral("a - ");
        const QString copied = goalCopyWithoutDashes(dashes);
        QVERIFY(copied.startsWith(QStringLiteral("a. A - a. A")));
        // Ten thousand marks without a blank hold no break, so the whole text is the lead.
        QCOMPARE(GoalFocusVerdict::split(QString(10000, u'.')).lead, QString(10000, u'.'));
        QCOMPARE(tryNextReasonLine(QString(1000, u'/')), QString(1000, u'/'));
        // 1e300 fits no integer type, so the tag has to show its real digits rather than an
        // overflowed number; not-a-number reads as 0%.
        QVERIFY(goalWinRateTag(1e300).startsWith(QStringLiteral("1000")));
        QVERIFY(goalWinRateTag(-1e300).endsWith(u'%'));
        QCOMPARE(goalWinRateTag(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0%"));
    }

    // Titles are trimmed and lowercased, and each run of white space becomes one underscore.
    // Underscores already there are left alone, so "soft__support" does not turn into the known
    // key.
    void roleTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addRow("blanks around") << QStringLiteral("  Soft Support ") << QStringLiteral("soft_support");
        QTest::addRow("run of white space") << QStringLiteral("Hard \t Support") << QStringLiteral("hard_support");
        QTest::addRow("key as it is") << QStringLiteral("offlane") << QStringLiteral("offlane");
        QTest::addRow("unknown") << QStringLiteral(" Roamer  Four") << QStringLiteral("roamer_four");
        QTest::addRow("underscore kept") << QStringLiteral("soft__support") << QStringLiteral("soft__support");
    }
    void roleTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        const QStringList known { "carry", "mid", "offlane", "soft_support", "hard_support" };
        // The key column has two uses: for a known role it is the expected return value, for
        // others it is the normalised text the error message must end with.
        if (known.contains(key)) {
            QCOMPARE(mapUiRoleToApiRoleKey(title), key);
            return;
        }
        try {
            mapUiRoleToApiRoleKey(title);
            QFAIL("an unknown role was accepted");
        } catch (const UnknownRoleTitleError &error) {
            QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("Unknown role title after normalize: ") + key);
        }
    }

    // The tag rounds to a whole number, so 49.5 gives 50%, and -0.4 must not come out as "-0%".
    // The stats line does not round: a whole number gains ".0", and 0.1 + 0.2 shows all the digits
    // its double needs.
    void heroTileNumbers()
    {
        QCOMPARE(goalWinRateTag(49.5), QStringLiteral("50%"));
        QCOMPARE(goalWinRateTag(-0.4), QStringLiteral("0%"));
        QCOMPARE(goalHeroStatsLine(12, 49.5), QStringLiteral("12M / 49.5%"));
        QCOMPARE(goalHeroStatsLine(3, 52), QStringLiteral("3M / 52.0%"));
        QCOMPARE(goalHeroStatsLine(3, 0.1 + 0.2), QStringLiteral("3M / 0.30000000000000004%"));
    }

    void topTwoRoles()
    {
        // Carry and mid tie at 40 and are set in reverse order, so the expected carry, mid order
        // comes from the rule and not from the assignments.
        RoleDistributionModel tie;
        tie.offlane = roleStats(20);
        tie.mid = roleStats(40);
        tie.carry = roleStats(40);
        QList<SuggestedRole> top = topTwoRolesByPercentage(tie);
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0].key, QStringLiteral("carry"));
        QCOMPARE(top[1].key, QStringLiteral("mid"));
        QCOMPARE(top[1].position, 2);

        // Roles without statistics are left out instead of filling the second place, so one role
        // gives one entry and none gives an empty list.
        RoleDistributionModel offlaneOnly;
        offlaneOnly.offlane = roleStats(100);
        top = topTwoRolesByPercentage(offlaneOnly);
        QCOMPARE(top.size(), 1);
        QCOMPARE(top[0].position, 3);
        QVERIFY(topTwoRolesByPercentage(RoleDistributionModel {}).isEmpty());
    }

    void suggestedFetchRequests_data()
    {
        // Shares of 60, 30 and 10 make mid and carry the top two, which gives positions 2 and 1
        // and the signature "mid|carry". Hard support comes third and is not asked for.
        RoleDistributionModel midFirst;
        midFirst.carry = roleStats(30);
        midFirst.mid = roleStats(60);
        midFirst.hardSupport = roleStats(10);
        const QSet<QString> bothAreas { "mid", "carry" };

        // The first four columns go in: the statistics, the positions whose meta is held, the
        // roles whose areas are held (no value means no answer yet) and the previous signature.
        // The last three are the expected result, where areasAsked without a value means no areas
        // request, which is not the same as a request for an empty list.
        QTest::addColumn<std::optional<RoleDistributionModel>>("distribution");
        QTest::addColumn<QSet<int>>("metaHeld");
        QTest::addColumn<std::optional<QSet<QString>>>("areasHeld");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QList<int>>("metaAsked");
        QTest::addColumn<std::optional<QStringList>>("areasAsked");
        QTest::addColumn<QString>("signature");
        QTest::addRow("first run") << std::optional(midFirst) << QSet<int>() << std::optional<QSet<QString>>()
                                   << QString() << QList<int> { 2, 1 }
                                   << std::optional(QStringList { "mid", "carry" }) << QStringLiteral("mid|carry");
        // Nothing is asked because both metas and both areas are held and the signature matches
        // the previous one; the rows below take away one of these at a time.
        QTest::addRow("a repeat asks nothing")
            << std::optional(midFirst) << QSet<int> { 1, 2 } << std::optional(bothAreas) << QStringLiteral("mid|carry")
            << QList<int>() << std::optional<QStringList>() << QStringLiteral("mid|carry");
        // A failed meta fetch left no meta; failed areas left no answer.
        QTest::addRow("failed areas asked again")
            << std::optional(midFirst) << QSet<int> { 2 } << std::optional<QSet<QString>>() << QStringLiteral("mid|carry")
            << QList<int> { 1 } << std::optional(QStringList { "mid", "carry" }) << QStringLiteral("mid|carry");
        // The matching signature does not hold the request back here, and both roles are asked for
        // again, not just the missing carry.
        QTest::addRow("areas of one role missing")
            << std::optional(midFirst) << QSet<int> { 1, 2 } << std::optional(QSet<QString> { "mid" })
            << QStringLiteral("mid|carry") << QList<int>() << std::optional(QStringList { "mid", "carry" })
            << QStringLiteral("mid|carry");
        // Without statistics the meta requests fall back to positions 1 and 2; position 2 is held
        // already, so 1 is left.
        QTest::addRow("no statistics") << std::optional<RoleDistributionModel>() << QSet<int> { 2 }
                                       << std::optional<QSet<QString>>() << QString() << QList<int> { 1 }
                                       << std::optional<QStringList>() << QString();
        // With no role to name, no areas are requested and the previous signature passes through
        // unchanged, so "mid|carry" comes back out.
        QTest::addRow("no roles") << std::optional(RoleDistributionModel {}) << QSet<int>()
                                  << std::optional<QSet<QString>>() << QStringLiteral("mid|carry")
                                  << QList<int> { 1, 2 } << std::optional<QStringList>() << QStringLiteral("mid|carry");
    }
    void suggestedFetchRequests()
    {
        QFETCH(std::optional<RoleDistributionModel>, distribution);
        QFETCH(QSet<int>, metaHeld);
        QFETCH(std::optional<QSet<QString>>, areasHeld);
        QFETCH(QString, last);
        QFETCH(QList<int>, metaAsked);
        QFETCH(std::optional<QStringList>, areasAsked);
        QFETCH(QString, signature);
        // Qualified because the test slot has the same name and would hide the function.
        const SuggestedFetchRequests requests
            = quorvalis::suggestedFetchRequests({ distribution, qint64(42), metaHeld, areasHeld, last });
        QCOMPARE(requests.metaPositions, metaAsked);
        QCOMPARE(requests.areasFor, areasAsked);
        QCOMPARE(requests.signature, signature);
        QCOMPARE(requests.rank, std::optional<qint64>(42));
    }

    // At most two picks are kept, and a third pushes out the oldest: 0, then 2, then 1 leaves 2
    // and 1. The added list names just the index that came in with the last click.
    void customPicks()
    {
        // Grid indexes: 0 carry, 1 offlane, 2 mid.
        RolePickChange change = toggleRolePick({}, 0);
        change = toggleRolePick(change.picks, 2);
        change = toggleRolePick(change.picks, 1);
        QCOMPARE(change.picks, (QList<int> { 2, 1 }));
        QCOMPARE(change.added, QList<int> { 1 });
        QCOMPARE(mapUiIndexToRoleKey(change.picks[0]), QStringLiteral("mid"));
        // Grid index and position are different numberings: offlane sits at index 1 but is
        // position 3, so an index must be mapped before it is used as a position.
        QCOMPARE(mapUiIndexToApiPosition(change.picks[1]), 3);
        // Clicking a held pick removes it, so nothing counts as added.
        change = toggleRolePick(change.picks, 2);
        QCOMPARE(change.picks, QList<int> { 1 });
        QVERIFY(change.added.isEmpty());
        QVERIFY(toggleRolePick({ 0 }, 0).picks.isEmpty());
        // These lie just outside the five boxes, whose indexes run from 0 to 4; the mapping throws
        // rather than picking a nearby role.
        for (const int bad : { -1, 5 }) {
            try {
                mapUiIndexToApiPosition(bad);
                QFAIL("a bad index was mapped");
            } catch (const InvalidRoleIndexError &error) {
                QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("Invalid role index: %1").arg(bad));
            }
        }
    }

    void roleGrid()
    {
        // Missing statistics still give all five boxes, with zeros, so the grid keeps its shape.
        QList<RoleModel> boxes = buildRoleListFromDistribution(std::nullopt);
        QCOMPARE(boxes.size(), 5);
        QCOMPARE(boxes[3].roleKey, QStringLiteral("soft_support"));
        QCOMPARE(roleBoxStats(boxes[3]), QStringLiteral("0G  0%"));
        // The first word alone gets a capital, hence "support" in lower case.
        QCOMPARE(capitalizedRoleName(boxes[3].displayName), QStringLiteral("Soft support"));

        RoleDistributionModel distribution;
        // The 50 here is the role's percentage; the box's win rate comes from its heroes instead,
        // whose 51 and 52 average 51.5.
        RoleStatsModel mid = roleStats(50, 34);
        RoleHeroStatsModel a, b;
        a.winRate = 51;
        b.winRate = 52;
        mid.heroes = { a, b };
        distribution.mid = mid;
        boxes = buildRoleListFromDistribution(distribution);
        // 51.5 rounds away from zero.
        QCOMPARE(roleBoxStats(boxes[2]), QStringLiteral("34G  52%"));
        QCOMPARE(boxes[2].heroes.size(), size_t(2));
    }

    // Stops 8 and 9 open tab 0, and 10, 12 and 13 open tab 1. Stops 7 and 14, just outside, give
    // no value, which a caller must keep apart from tab 0.
    void tabForTourStop()
    {
        QCOMPARE(goalTabForTourStop(8), std::optional(0));
        QCOMPARE(goalTabForTourStop(9), std::optional(0));
        QCOMPARE(goalTabForTourStop(10), std::optional(1));
        QCOMPARE(goalTabForTourStop(12), std::optional(1));
        QCOMPARE(goalTabForTourStop(13), std::optional(1));
        QCOMPARE(goalTabForTourStop(14), std::nullopt);
        QCOMPARE(goalTabForTourStop(7), std::nullopt);
        QCOMPARE(goalTabEvent(0), QStringLiteral("tab_sgset_gsetting"));
        QCOMPARE(goalTabEvent(1), QStringLiteral("tab_cgset_gsetting"));
    }

    // A candidate needs a score at least 0.02 above its anchor's and no more than two games played
    // by the user. Both limits are inclusive, and games are summed over all of the hero's entries,
    // so 1 + 2 counts as 3 and rules it out.
    void tryNextScoreGainAndGames_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QList<qint64>>("gamesEntries");
        QTest::addColumn<bool>("suggested");
        QTest::addRow("gain 0.02") << 0.02 << QList<qint64>() << true;
        QTest::addRow("gain 0.0199") << 0.0199 << QList<qint64>() << false;
        QTest::addRow("2 games") << 0.5 << QList<qint64> { 2 } << true;
        QTest::addRow("3 games") << 0.5 << QList<qint64> { 3 } << false;
        QTest::addRow("1 + 2 games") << 0.5 << QList<qint64> { 1, 2 } << false;
    }
    void tryNextScoreGainAndGames()
    {
        QFETCH(double, gain);
        QFETCH(QList<qint64>, gamesEntries);
        QFETCH(bool, suggested);
        SimilarHeroesFile file;
        // Scores as a file writes them: 0.41 + 0.02 is not 0.43 exactly.
        addAnchor(file, 1, 0.41, { candidate(7, 0.41 + gain) });
        // Three anchors (only the first is in the file), then the candidate's
        // entries, which are not anchors.
        std::vector<RoleHeroStatsModel> heroes(3);
        heroes[0].heroId = 1;
        // Heroes 90 and 91 fill the remaining anchor places. Without them hero 7's own entries
        // would land among the first three and be taken as anchors.
        heroes[1].heroId = 90;
        heroes[2].heroId = 91;
        for (const qint64 games : gamesEntries) {
            RoleHeroStatsModel entry;
            entry.heroId = 7;
            entry.gamesPlayed = games;
            heroes.push_back(entry);
        }
        const QList<TryNextSuggestion> result = selectTryNextForRole(heroes, file);
        QCOMPARE(result.size(), suggested ? 1 : 0);
        if (suggested) {
            // Shows the candidate, the anchor it came from and its rank, which candidate() set to
            // 7 of 120.
            QCOMPARE(result[0].toString(), QStringLiteral("TryNextSuggestion(7 plays like 1, #7/120)"));
            QCOMPARE(result[0].sourceDisplay, QStringLiteral("Anchor 1"));
        }
    }

    void tryNextAnchorsAndCandidates()
    {
        SimilarHeroesFile file;
        // The best candidate of anchor 1 is anchor 2 itself, then a hero
        // without reasons; anchor 2 shares its best candidate with anchor 1.
        addAnchor(file, 1, 0.1, { candidate(2, 0.9), candidate(8, 0.9, {}), candidate(7, 0.9) });
        addAnchor(file, 2, 0.1, { candidate(7, 0.9), candidate(9, 0.8) });
        // The spare anchor: hero 4 is not in the file, so { 4, 2, 3 } takes 7 from anchor 2 and
        // then 10 from this one.
        addAnchor(file, 3, 0.1, { candidate(10, 0.9) });
        // Anchor 1 gives 7, since 2 is an anchor itself and 8 has no reasons. Anchor 2 then gives
        // 9, since 7 is taken. Two suggestions are enough, so anchor 3's hero 10 does not appear.
        QCOMPARE(heroIds(selectTryNext({ 1, 2, 3 }, {}, file)), (QList<qint64> { 7, 9 }));
        // The third anchor only when an earlier one gave nothing.
        QCOMPARE(heroIds(selectTryNext({ 4, 2, 3 }, {}, file)), (QList<qint64> { 7, 10 }));
        // An anchor without a score is skipped entirely.
        addAnchor(file, 5, std::nullopt, { candidate(11, 0.9) });
        // Without a score on anchor 5 there is no gain to measure, so even a candidate at 0.9 is
        // not offered.
        QCOMPARE(heroIds(selectTryNext({ 5, 3 }, {}, file)), QList<qint64> { 10 });
        QVERIFY(selectTryNext({}, {}, file).isEmpty());
        // Only the first three entries are anchors.
        std::vector<RoleHeroStatsModel> heroes(4);
        for (int i = 0; i < 4; ++i)
            heroes[i].heroId = 4 + i;
        QVERIFY(selectTryNextForRole(heroes, file).isEmpty());
    }

    // The display name takes no part in equality while the rank does. The hash has to agree with
    // that, since equal suggestions with different hashes would break lookups in a QSet or QHash.
    void tryNextSuggestionEquality()
    {
        TryNextSuggestion a { 7, QStringLiteral("A"), 1, QStringLiteral("B"), QStringLiteral("r"), 3, 10 };
        TryNextSuggestion b = a;
        b.heroDisplay = QStringLiteral("other");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.rank = std::nullopt;
        QVERIFY(!(a == b));
    }

    // With the divine share fixed at 0.5, immortal shares of 0.35 and 0.34 add up to 0.85 and
    // 0.84, on either side of the point where the wording changes. The date may come with or
    // without a time, and text that is not a date drops the "through" part but keeps the rest.
    void tryNextFootnote_data()
    {
        QTest::addColumn<double>("immortal");
        QTest::addColumn<QString>("through");
        QTest::addColumn<QString>("expected");
        QTest::addRow("0.35") << 0.35 << QStringLiteral("2026-01-05T10:00:00") << QStringLiteral("From mostly Divine+ games through 5 Jan 2026");
        QTest::addRow("0.34") << 0.34 << QStringLiteral("2026-01-05") << QStringLiteral("From high-MMR games through 5 Jan 2026");
        QTest::addRow("not a date") << 0.35 << QStringLiteral("last week") << QStringLiteral("From mostly Divine+ games");
    }
    void tryNextFootnote()
    {
        QFETCH(double, immortal);
        QFETCH(QString, through);
        QFETCH(QString, expected);
        SharedDataVersion version;
        // Without a corpus there is no footnote at all, rather than an empty one.
        QCOMPARE(quorvalis::tryNextFootnote(version), std::nullopt);
        version.corpus = SharedDataCorpus { { { "divine", 0.5 }, { "immortal", immortal } }, through };
        QCOMPARE(quorvalis::tryNextFootnote(version), std::optional(expected));
    }

    // A hero's name comes from the lookup first, then from the name passed in, and last reads
    // "Unknown hero". Reason lines go through the same dash rule as the focus areas and also get a
    // capital at the start.
    void tryNextTexts()
    {
        QCOMPARE(tryNextRankText(3, QStringLiteral("soft_support")), QStringLiteral("#3 soft support"));
        const HeroNameLookup none = [](qint64) { return std::optional<QString>(); };
        QCOMPARE(tryNextHeroName(999, QString(), none), QStringLiteral("Unknown hero"));
        QCOMPARE(tryNextHeroName(999, QStringLiteral("Vexa"), none), QStringLiteral("Vexa"));
        QCOMPARE(tryNextHeroName(1, QStringLiteral("Vexa"), [](qint64) { return std::optional(QStringLiteral("Tide")); }),
            QStringLiteral("Tide"));
        QCOMPARE(tryNextReasonLine(QStringLiteral("strong laner - good at night")),
            QStringLiteral("Strong laner. Good at night"));
        QCOMPARE(tryNextAccessibleLabel("Tide", "Axe", "Strong", 3, "soft_support"),
            QStringLiteral("Tide plays like Axe. Strong. Number 3 soft support."));
        // Without a rank the whole last sentence goes, including the role.
        QCOMPARE(tryNextAccessibleLabel("Tide", "Axe", "Strong", std::nullopt, "mid"),
            QStringLiteral("Tide plays like Axe. Strong."));
    }

    // Steam not running is shown for 4 seconds and leaves nothing in the session log; other
    // failures show for 5 seconds and write one line.
    void launchFailureNotices_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shownMs");
        QTest::addColumn<QStringList>("sessionLog");
        QTest::addRow("steam not running") << std::make_exception_ptr(SteamNotRunningException())
                                           << "Steam is not running. Please start Steam first." << 4000
                                           << QStringList {};
        QTest::addRow("link refused") << std::make_exception_ptr(
            std::runtime_error("The system refused to open the Steam link"))
                                      << "Failed to launch: The system refused to open the Steam link" << 5000
                                      << QStringList { "ERROR: UI launch error: The system refused to open the "
                                                       "Steam link\n" };
        // An int has no what() to quote, so the notice and the log both fall back to "unknown
        // error".
        QTest::addRow("not a std::exception")
            << std::make_exception_ptr(42) << "Failed to launch: unknown error" << 5000
            << QStringList { "ERROR: UI launch error: unknown error\n" };
    }
    void launchFailureNotices()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QFETCH(int, shownMs);
        QFETCH(QStringList, sessionLog);
        const GoalsScreenController::LaunchFailureNotice expected { text, std::chrono::milliseconds(shownMs) };
        QCOMPARE(GoalsScreenController::launchFailureNotice(error), expected);
        QStringList logged;
        // The join adds no newline, so the one at the end of each expected line has to come from
        // the message itself.
        const auto log = [&logged](const QString &message, const QString &tag) { logged << tag + ": " + message; };
        // Reporting must return the same notice as the plain call above; writing to the log is the
        // one thing it adds.
        QCOMPARE(GoalsScreenController::reportLaunchFailure(error, log), expected);
        QCOMPARE(logged, sessionLog);
    }
};

QTEST_GUILESS_MAIN(TestGoalRules)
#include "tst_goal_rules.moc"
