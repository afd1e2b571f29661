// The clash check before a timed callout is saved: fire-time expansion,
// which roles can hear each other, which overrides count (staged, then
// saved), the exemption for built-ins that already sat close in the
// catalog, and the shape of the answer (one entry per callout and second,
// in time order). Hostile rules (huge and negative times, a one-second
// repeat, a 100,000-entry fire list, 5,000 rules, megabyte texts) must give
// sane answers without overflowing.

#include "presentation/screens/coach_callouts/logic/callout_clash.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// Two of these add up to 2^63, one more than a signed 64-bit number can hold, so a single careless
// addition or subtraction overflows.
constexpr qint64 k2p62 = qint64(1) << 62;

// An empty argument leaves the trigger without a start, which custom prompts and built-ins treat
// differently.
CalloutTrigger at(std::optional<qint64> seconds)
{
    CalloutTrigger t;
    t.atTimeSeconds = seconds;
    return t;
}

// Leaving out until means a repeat without an end of its own; the code under test then has to
// bound it.
CalloutTrigger repeating(qint64 start, qint64 interval, std::optional<qint64> until = std::nullopt)
{
    CalloutTrigger t = at(start);
    t.repeatIntervalSeconds = interval;
    t.repeatUntilSeconds = until;
    return t;
}

// No display name is set, so the names expected in the labels derive from the id: "stack_camp"
// becomes "Stack camp".
CatalogRule builtin(const QString &id, const QString &role, CalloutTrigger trigger)
{
    CatalogRule r;
    r.id = id;
    r.role = role;
    r.text = QStringLiteral("Default words");
    r.trigger = std::move(trigger);
    return r;
}

// An empty role list means that every role hears the prompt, the same as listing "all".
CustomPrompt prompt(const QString &id, const QString &text, CalloutTrigger trigger, QStringList roles,
    bool enabled = true)
{
    CustomPrompt p;
    p.id = id;
    p.text = text;
    p.trigger = std::move(trigger);
    p.roles = std::move(roles);
    p.enabled = enabled;
    return p;
}

// Sets the time alone. The enabled field stays empty, which counts as no change and not as
// switched off.
BuiltinOverride movedTo(qint64 seconds)
{
    BuiltinOverride o;
    o.atTimeSeconds = seconds;
    return o;
}

QList<qint64> seconds(const QList<CalloutClash> &clashes)
{
    QList<qint64> out;
    for (const CalloutClash &c : clashes)
        out.append(c.second);
    return out;
}

// Prompts name roles in lower case while catalog rules write "Carry", so a match between the two
// cannot be a plain string compare.
const QStringList kCarry { QStringLiteral("carry") };

} // namespace

Q_DECLARE_METATYPE(CalloutTrigger)
Q_DECLARE_METATYPE(CatalogRule)
Q_DECLARE_METATYPE(CalloutClash)
Q_DECLARE_METATYPE(StagedBuiltinOverrides)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestCalloutClash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is a trigger with the full list expected from it, so order, bounds and the cap are
    // all checked together.
    void customFireTimes_data()
    {
        QTest::addColumn<CalloutTrigger>("trigger");
        QTest::addColumn<QList<qint64>>("times");

        QList<qint64> everyTwoMinutes;
        // From 0 to 2280 in steps of 120 makes exactly 20 entries, the cap; the next one at 2400
        // would still be early enough, so the count is what ends the list.
        for (qint64 t = 0; t <= 38 * 60; t += 120)
            everyTwoMinutes.append(t);
        // A custom prompt without a start fires at 0:00. A built-in without a time yields nothing
        // instead, as the other table shows.
        QTest::newRow("no start") << at(std::nullopt) << QList<qint64> { 0 };
        QTest::newRow("every 2:00 without end, capped at 20") << repeating(0, 120) << everyTwoMinutes;
        // The next step would be 4200, beyond the horizon, so the list ends after two times, well
        // below the cap.
        QTest::newRow("past the horizon") << repeating(600, 1800) << QList<qint64> { 600, 2400 };
        QTest::newRow("until is inclusive") << repeating(0, 300, 600) << QList<qint64> { 0, 300, 600 };
        // The end is tested against the start as well, so not even the first time is kept.
        QTest::newRow("end before start") << repeating(600, 60, 300) << QList<qint64> {};
        // Adding zero would never move the time forward, so a zero interval has to count as no
        // repeat.
        QTest::newRow("zero interval is one time") << repeating(60, 0) << QList<qint64> { 60 };
        QTest::newRow("one second repeat") << repeating(0, 1) << [] {
            QList<qint64> l;
            for (qint64 t = 0; t < 20; ++t)
                l.append(t);
            return l;
        }();
        // The next time would be 2^63, which does not fit. The list has to end at the start and
        // neither wrap to a negative time nor add a clamped one.
        QTest::newRow("huge step saturates") << repeating(k2p62, k2p62, std::numeric_limits<qint64>::max())
                                             << QList<qint64> { k2p62 };
        // One second less per step lands exactly on the largest 64-bit value. It fits and equals
        // the inclusive end, so it belongs in the list; an overflow check that is too strict would
        // lose it.
        QTest::newRow("step to the very top") << repeating(k2p62, k2p62 - 1, std::numeric_limits<qint64>::max())
                                              << QList<qint64> { k2p62, std::numeric_limits<qint64>::max() };
        // Negative times are kept for custom prompts, and the step from -2^62 lands on 0, which is
        // the inclusive end.
        QTest::newRow("negative start") << repeating(-k2p62, k2p62, 0) << QList<qint64> { -k2p62, 0 };
    }
    void customFireTimes()
    {
        QFETCH(CalloutTrigger, trigger);
        QFETCH(QList<qint64>, times);
        QCOMPARE(resolveCustomFireTimes(trigger), times);
    }

    void builtinFireTimes_data()
    {
        QTest::addColumn<CatalogRule>("rule");
        QTest::addColumn<std::optional<qint64>>("overrideTime");
        QTest::addColumn<QList<qint64>>("times");

        // The rule's own time of 300 is the anchor: an override moves every listed time by its
        // distance from 300. With 330 the shift is +30, so 300 and 600 become 330 and 630.
        CalloutTrigger listed = at(300);
        listed.fireTimes = QList<qint64> { 300, 600 };
        const CatalogRule list = builtin(QStringLiteral("list"), QStringLiteral("Carry"), listed);
        QTest::newRow("listed, shifted") << list << std::optional<qint64>(330) << QList<qint64> { 330, 630 };
        // The shift is -300, which puts the first time exactly on 0:00 and the second on 300.
        QTest::newRow("listed, shifted below zero") << list << std::optional<qint64>(0) << QList<qint64> { 0, 300 };
        // Both times would be far below zero and are clamped to 0. The duplicate stays in this
        // list; merging equal seconds is left to the clash search.
        QTest::newRow("listed, shifted far below") << list << std::optional<qint64>(-k2p62) << QList<qint64> { 0, 0 };
        // The shift is the maximum minus 300. The first time lands exactly on the maximum, and the
        // second would pass it by 300 and is held there.
        QTest::newRow("listed, shift beyond 64 bits")
            << list << std::optional<qint64>(std::numeric_limits<qint64>::max())
            << QList<qint64> { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() };
        // Without an own time there is nothing to measure a shift from, so the override of 500 is
        // ignored and the list stays as it is.
        CalloutTrigger unanchored;
        unanchored.fireTimes = QList<qint64> { 10, 20 };
        QTest::newRow("listed without own time: no shift")
            << builtin(QStringLiteral("u"), QString(), unanchored) << std::optional<qint64>(500)
            << QList<qint64> { 10, 20 };
        // Unlike a custom prompt, a built-in repeats past its stated end of 600 and runs up to
        // 3600 inclusive. That makes 13 times, fewer than the cap of 20.
        QTest::newRow("own repeat end ignored")
            << builtin(QStringLiteral("r"), QString(), repeating(0, 300, 600)) << std::optional<qint64>()
            << QList<qint64> { 0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000, 3300, 3600 };
        QTest::newRow("override moves the start")
            << builtin(QStringLiteral("m"), QString(), at(300)) << std::optional<qint64>(42) << QList<qint64> { 42 };
        QTest::newRow("no time at all") << builtin(QStringLiteral("n"), QString(), at(std::nullopt))
                                        << std::optional<qint64>() << QList<qint64> {};
        // A countdown has no place on the match clock, so it gives no times even with an override
        // of 5.
        CalloutTrigger countdown = at(-30);
        countdown.countdown = true;
        QTest::newRow("countdown") << builtin(QStringLiteral("c"), QString(), countdown) << std::optional<qint64>(5)
                                   << QList<qint64> {};
        // The trigger has a time of 300, yet the type decides: an event rule is not tied to the
        // clock.
        CalloutTrigger event = at(300);
        event.type = QStringLiteral("event");
        QTest::newRow("not on the clock") << builtin(QStringLiteral("e"), QString(), event)
                                          << std::optional<qint64>() << QList<qint64> {};
    }
    void builtinFireTimes()
    {
        QFETCH(CatalogRule, rule);
        QFETCH(std::optional<qint64>, overrideTime);
        QFETCH(QList<qint64>, times);
        // The namespace is spelled out because this slot has the same name; unqualified, the call
        // would find the member function instead.
        QCOMPARE(quorvalis::builtinFireTimes(rule, overrideTime), times);
    }

    // The two times are always 720 and 725, close enough to clash, so the roles alone decide the
    // outcome.
    void promptAgainstRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("catalogRole");
        QTest::addColumn<bool>("clashes");

        QTest::newRow("other role") << kCarry << QStringLiteral("Soft Support") << false;
        QTest::newRow("same role") << kCarry << QStringLiteral("Carry") << true;
        QTest::newRow("all roles") << kCarry << QStringLiteral("All Roles") << true;
        QTest::newRow("no role") << kCarry << QString() << true;
        // A role that is not recognised counts as heard by everyone, so a possible overlap is
        // reported and not silently missed.
        QTest::newRow("unknown role") << kCarry << QStringLiteral("Jungle") << true;
        QTest::newRow("prompt for every role") << QStringList {} << QStringLiteral("Soft Support") << true;
        QTest::newRow("prompt lists all") << QStringList { QStringLiteral("all") } << QStringLiteral("Mid") << true;
    }
    void promptAgainstRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, catalogRole);
        QFETCH(bool, clashes);
        CalloutRulesState rules;
        rules.rules.append(builtin(QStringLiteral("stack_camp"), catalogRole, at(720)));
        // The answer carries the other callout's second, 720, and not the 725 that was asked
        // about.
        const QList<CalloutClash> found = findCalloutClashes(roles, { 725 }, std::nullopt, rules);
        QCOMPARE(found.isEmpty(), !clashes);
        if (clashes)
            QCOMPARE(found.first(),
                (CalloutClash { QStringLiteral("Stack camp (") + catalogRole + QStringLiteral(" built-in)"), 720 }));
    }

    // Every entry but two is left out for a reason of its own: distance, being disabled, being the
    // edited prompt, being a countdown or being muted.
    void promptWindowAndPool()
    {
        CalloutRulesState rules;
        // The window is open at its edge: 729 is 9 s from 720 and clashes, while 730 is exactly 10
        // s away and does not.
        rules.customPrompts = {
            prompt(QStringLiteral("p1"), QStringLiteral("Ward"), at(729), { QStringLiteral("all") }),
            prompt(QStringLiteral("p2"), QStringLiteral("Late"), at(730), { QStringLiteral("all") }),
            prompt(QStringLiteral("off"), QStringLiteral("Off"), at(720), {}, false),
            prompt(QStringLiteral("self"), QStringLiteral("Old me"), at(720), {}),
        };
        // 722 would be well inside the window, so this rule's absence from the answer is due to
        // the countdown flag alone.
        CalloutTrigger countdown = at(722);
        countdown.countdown = true;
        rules.rules.append(builtin(QStringLiteral("horn"), QStringLiteral("All Roles"), countdown));
        // A saved move counts; a staged one is not the custom editor's business.
        rules.rules.append(builtin(QStringLiteral("moved"), QStringLiteral("Carry"), at(100)));
        // The catalog time of 100 is far away; the saved 715 is 5 s off. The rule is found only if
        // the override replaces the catalog time.
        rules.builtinOverrides.insert(QStringLiteral("moved"), movedTo(715));
        BuiltinOverride muted;
        muted.enabled = false;
        rules.rules.append(builtin(QStringLiteral("muted"), QStringLiteral("Carry"), at(720)));
        rules.builtinOverrides.insert(QStringLiteral("muted"), muted);

        // Passing an id leaves out the prompt being edited, so it does not clash with its own old
        // time. Without the id "self" at 720 joins the answer and the count goes from two to
        // three.
        const QList<CalloutClash> found
            = findCalloutClashes(kCarry, { 720 }, std::optional<QString>(QStringLiteral("self")), rules);
        QCOMPARE(found,
            (QList<CalloutClash> { { QStringLiteral("Moved (Carry built-in)"), 715 },
                { QStringLiteral("\u201CWard\u201D"), 729 } }));
        // A new prompt meets the one that was being edited.
        QCOMPARE(findCalloutClashes(kCarry, { 720 }, std::nullopt, rules).size(), 3);
    }

    // Both the prompts and the asked times are given out of order, with 900 ahead of 300, so the
    // sorted answer cannot come from input order. 302 and 298 both reach "A" at 300, which must
    // still give one entry.
    void answerIsUniqueAndInTimeOrder()
    {
        CalloutRulesState rules;
        rules.customPrompts = {
            prompt(QStringLiteral("b"), QStringLiteral("B"), at(900), {}),
            prompt(QStringLiteral("a"), QStringLiteral("A"), at(300), {}),
        };
        // Both fire times lie near "A"; it is listed once.
        QCOMPARE(seconds(findCalloutClashes({}, { 905, 302, 298 }, std::nullopt, rules)), (QList<qint64> { 300, 900 }));
    }

    // Rows differ in what is staged; the rules they are saved against are fixed in builtinSave. An
    // arrow label reads from the callout being saved to the one it meets.
    void builtinSave_data()
    {
        QTest::addColumn<StagedBuiltinOverrides>("staged");
        QTest::addColumn<QList<CalloutClash>>("clashes");

        const auto first = QStringLiteral("first_wave");
        // Carries a time of 302 on purpose: it would clash if it were checked, so the empty answer
        // comes from the switch.
        BuiltinOverride off = movedTo(302);
        off.enabled = false;
        BuiltinOverride reword;
        reword.text = QStringLiteral("New words");
        const QString toPrompt = QStringLiteral("First wave \u2192 \u201CPull\u201D");

        // At 302 the rule is 3 s from second_wave at 305, but the catalog already has them 5 s
        // apart, so that pair is exempt. The prompt at 300 is the user's own and gets no
        // exemption.
        QTest::newRow("catalog neighbour exempt, prompt reported")
            << StagedBuiltinOverrides { { first, movedTo(302) } } << QList<CalloutClash> { { toPrompt, 300 } };
        QTest::newRow("switched off") << StagedBuiltinOverrides { { first, off } } << QList<CalloutClash> {};
        // The rule already sits at 300 together with the prompt, but a change of words moves
        // nothing, so it is not checked.
        QTest::newRow("no time") << StagedBuiltinOverrides { { first, reword } } << QList<CalloutClash> {};
        QTest::newRow("empty") << StagedBuiltinOverrides { { first, std::nullopt } } << QList<CalloutClash> {};
        // A role-scoped key is not the id of a rule, so the lookup finds nothing and the entry is
        // passed over.
        QTest::newRow("role-scoped key matches no rule")
            << StagedBuiltinOverrides { { QStringLiteral("carry:first_wave"), movedTo(300) } }
            << QList<CalloutClash> {};
        QTest::newRow("countdown is never checked")
            << StagedBuiltinOverrides { { QStringLiteral("horn"), movedTo(300) } } << QList<CalloutClash> {};
        // Far from its catalog neighbour, "first_wave" meets the moved
        // "far" rule at its saved time, unless that one is staged back.
        QTest::newRow("saved override of another rule counts")
            << StagedBuiltinOverrides { { first, movedTo(1200) } }
            << QList<CalloutClash> { { QStringLiteral("First wave \u2192 Far (All Roles built-in)"), 1205 } };
        // The staged reset sends "far" back to its catalog time of 3000, 1800 s away from 1200.
        // Looking at the saved 1205 first would report a clash that the same save removes.
        QTest::newRow("staged reset of another rule wins over its saved move")
            << StagedBuiltinOverrides { { first, movedTo(1200) }, { QStringLiteral("far"), std::nullopt } }
            << QList<CalloutClash> {};
        // Both moved rules are checked against each other's staged time, so one overlap gives two
        // entries, each with the other's second: 2000 comes first although it belongs to the entry
        // for "Far".
        QTest::newRow("two staged moves meet each other")
            << StagedBuiltinOverrides { { first, movedTo(2000) }, { QStringLiteral("far"), movedTo(2004) } }
            << QList<CalloutClash> { { QStringLiteral("Far \u2192 First wave (Carry built-in)"), 2000 },
                   { QStringLiteral("First wave \u2192 Far (All Roles built-in)"), 2004 } };
    }
    void builtinSave()
    {
        QFETCH(StagedBuiltinOverrides, staged);
        QFETCH(QList<CalloutClash>, clashes);
        CalloutRulesState rules;
        // The first two rules are 5 s apart in the catalog, which sets up the exemption, and "far"
        // starts well away from everything.
        rules.rules = {
            builtin(QStringLiteral("first_wave"), QStringLiteral("Carry"), at(300)),
            builtin(QStringLiteral("second_wave"), QStringLiteral("Carry"), at(305)),
            builtin(QStringLiteral("far"), QStringLiteral("All Roles"), at(3000)),
        };
        CalloutTrigger countdown = at(-10);
        countdown.countdown = true;
        rules.rules.append(builtin(QStringLiteral("horn"), QStringLiteral("All Roles"), countdown));
        rules.builtinOverrides.insert(QStringLiteral("far"), movedTo(1205));
        rules.customPrompts = { prompt(QStringLiteral("p"), QStringLiteral("Pull"), at(300), kCarry) };
        const QList<CalloutClash> found = findBuiltinSaveClashes(staged, rules);
        // Same-second order is free; compare as sets at each second.
        QCOMPARE(found.size(), clashes.size());
        // The seconds are compared in order, which pins the sorting; the labels are then looked up
        // one by one, so entries sharing a second may swap places.
        QCOMPARE(seconds(found), seconds(clashes));
        for (const CalloutClash &c : clashes)
            QVERIFY2(found.contains(c), qPrintable(c.label));
    }

    // Results are checked for sense and range as well as for finishing, since wrapped arithmetic
    // could return quickly with a wrong answer.
    void hostileRules()
    {
        CalloutRulesState rules;
        // 5,000 built-ins a second apart from 10:00, each repeating every
        // second (so 20 fire times each), and a megabyte of prompt text.
        for (int i = 0; i < 5000; ++i)
            rules.rules.append(
                builtin(QStringLiteral("r%1").arg(i), QStringLiteral("Carry"), repeating(600 + i, 1)));
        CalloutTrigger huge = at(k2p62);
        // The optional list has to be given a value before the loop can append through it.
        huge.fireTimes = QList<qint64>();
        for (qint64 i = 0; i < 100000; ++i)
            huge.fireTimes->append(i * 3600);
        rules.rules.append(builtin(QStringLiteral("huge"), QStringLiteral("All Roles"), huge));
        const QString mega(1 << 20, QLatin1Char('x'));
        // The first prompt starts at -2^62 and its next step is exactly 0, so it sounds at 0:00.
        // The second sits on the largest possible second.
        rules.customPrompts = {
            prompt(QStringLiteral("mega"), mega, repeating(-k2p62, k2p62), {}),
            prompt(QStringLiteral("top"), QStringLiteral("Top"), at(std::numeric_limits<qint64>::max()), {}),
        };

        // A prompt at the very top of the clock meets only the other one up
        // there; a subtraction across the whole range must not wrap.
        QCOMPARE(findCalloutClashes({}, { std::numeric_limits<qint64>::max() - 3 }, std::nullopt, rules),
            (QList<CalloutClash> { { QStringLiteral("\u201CTop\u201D"), std::numeric_limits<qint64>::max() } }));
        // From the lowest 64-bit value, the distance to the prompt at the maximum does not fit in
        // 64 bits. Wrapped, it would come out as 1 and look like a clash.
        const QList<CalloutClash> atBottom
            = findCalloutClashes({}, { std::numeric_limits<qint64>::min() }, std::nullopt, rules);
        QVERIFY(atBottom.isEmpty());

        // The 100,000-entry list, moved back to the horn: its first listed
        // time lands at 0:00 and clashes with the megabyte prompt's 0:00.
        const QList<CalloutClash> moved
            = findBuiltinSaveClashes({ { QStringLiteral("huge"), movedTo(-k2p62) } }, rules);
        // The shift is -2^62 minus 2^62, the lowest 64-bit value, so the listed times are clamped
        // to 0:00. However many of them meet the prompt there, it is listed once.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().second, qint64(0));
        // The label holds the prompt's full text: the added 2 stands for the quotation marks
        // around it, and the rest is the saved rule's name with the arrow.
        QCOMPARE(moved.first().label.size(), qsizetype(mega.size() + 2 + QStringLiteral("Huge \u2192 ").size()));

        // Saving a move into the block of 5,000 rules lists each rule's
        // nearby seconds once, in time order.
        const QList<CalloutClash> crowd = findBuiltinSaveClashes({ { QStringLiteral("r0"), movedTo(2000) } }, rules);
        QVERIFY(!crowd.isEmpty());
        // Neighbours may be equal, since many rules share a second; only a step back in time would
        // break the order.
        for (qsizetype i = 1; i < crowd.size(); ++i)
            QVERIFY(crowd[i - 1].second <= crowd[i].second);
        // The moved rule keeps its one-second repeat and the cap of 20, so it fires from 2000 to
        // 2019. Anything less than 10 s from that span lies between 1991 and 2028.
        for (const CalloutClash &c : crowd)
            QVERIFY(c.second > 2000 - 10 && c.second < 2019 + 10);
    }

    // One clash has its own wording, while two or more name the count. The extra line counts what
    // is left after six entries: 8 gives "and 2 more", and 6 gives no line.
    void dialogWords()
    {
        QCOMPARE(calloutClashBody(1),
            QStringLiteral("This reminder fires within 10s of another callout. The coach speaks one at a time, so "
                           "overlapping ones are delayed."));
        QVERIFY(calloutClashBody(2).contains(QStringLiteral("within 10s of 2 other callouts.")));
        QCOMPARE(calloutClashMoreLine(8), QStringLiteral("and 2 more"));
        QCOMPARE(calloutClashMoreLine(6), QString());
    }
};

// No application object is created, since the functions under test are plain calculations that
// need no event loop.
QTEST_APPLESS_MAIN(TestCalloutClash)
#include "tst_callout_clash.moc"
