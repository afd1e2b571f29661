/*
 * Drives a rule draft through the same calls an editor makes and checks what comes out. Tests pick
 * a subject for a condition row, optionally choose a phrase and type a value, then call save(),
 * which yields either an error text or a result holding the finished trigger. That order matters,
 * because phrases and default values belong to the subject picked before them. The fixtures build
 * a small catalog whose limits, defaults and group sizes the expected values depend on. Two
 * further groups of tests cover the searchable subject list and the rule for tapping role chips.
 */
#include "presentation/screens/coach_callouts/conditional/callout_role_selection.h"
#include "presentation/screens/coach_callouts/conditional/callout_subject_picker_model.h"
#include "presentation/screens/coach_callouts/conditional/conditional_rule_draft.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

using namespace quorvalis;

namespace {

// The label starts out equal to the key, and a caller that wants another one overwrites it. A
// bound left at nullopt is not enforced, which the player.gold rows in conditionValues_data rely
// on.
CatalogFact fact(const char *key, const char *type, const char *group, std::optional<qint64> min = std::nullopt,
    std::optional<qint64> max = std::nullopt)
{
    CatalogFact f;
    f.key = QString::fromLatin1(key);
    f.label = f.key;
    f.type = QString::fromLatin1(type);
    f.group = QString::fromLatin1(group);
    f.min = min;
    f.max = max;
    return f;
}

// Expected values across the tests come from these entries, so a change here reaches far. Adding a
// hero fact, for instance, breaks the "Hero:4" count in subjectPicker, and changing a default
// duration breaks catalogDefaultsFollowSubjects.
FactCatalog catalog()
{
    FactCatalog c;
    CatalogFact health = fact("hero.health_percent", "number", "hero", 0, 100);
    health.label = QStringLiteral("Health percent");
    health.defaultDurationSeconds = 5;
    CatalogFact stunned = fact("hero.stunned", "bool", "hero");
    // This flag is what makes sentenceRows expect the instant advisory once the fact is picked.
    stunned.instant = true;
    // Has a maximum but no minimum, so 150 is refused while -20 is saved.
    CatalogFact gold = fact("player.gold", "number", "player", std::nullopt, 100);
    // Both defaults show up as text in the draft: 300 seconds as "5:00" for the earliest start and
    // 20 seconds as "0:20" for the hold.
    gold.defaultNotBeforeSeconds = 300;
    gold.defaultDurationSeconds = 20;
    c.facts = { health, stunned, gold, fact("map.clock_time", "duration", "map"),
        fact("hero.respawn_seconds", "duration", "hero", 0, 300), fact("hero.buyback_available", "bool", "hero"),
        fact("roshan.alive", "bool", "roshan") };
    c.items = { { QStringLiteral("manta"), QStringLiteral("Manta Style"), true },
        { QStringLiteral("tango"), QStringLiteral("Tango"), false } };
    c.itemProperties = { { QStringLiteral("seconds_since_last_use"), 0, 600 } };
    return c;
}

// Passing nullopt as the rule starts a new one. Tests of an existing rule pass a ConditionalPrompt
// in that place instead.
std::unique_ptr<ConditionalRuleDraft> newDraft()
{
    return std::make_unique<ConditionalRuleDraft>(catalog(), std::nullopt, QSet<QString> {});
}

// Returns a copy of the row as it is now. After changing the draft, call it again, as sentenceRows
// does. The index must be below the number of rows.
QVariantMap rowAt(const ConditionalRuleDraft &draft, int index) { return draft.conditionRows().at(index).toMap(); }

// A new rule with a valid message and one health condition below 30.
std::unique_ptr<ConditionalRuleDraft> validDraft()
{
    auto draft = newDraft();
    // The outer blanks are deliberate: savedTriggerJson expects them to be gone from the saved
    // text.
    draft->setText(QStringLiteral("  back off and heal  "));
    // No phrase is chosen here, so the row keeps the first one, which is saved with the operator
    // "lt".
    draft->pickSubject(0, QStringLiteral("fact"), QStringLiteral("hero.health_percent"));
    draft->setValueText(0, QStringLiteral("30"));
    return draft;
}

// A stored rule with no hold and no delayed start. existingRuleKeepsItsTiming depends on those
// zeros, since a hold of 3 seconds is enough to open the advanced section.
ConditionalPrompt savedRule(QList<RuleCondition> conditions)
{
    ConditionalPrompt rule;
    rule.id = QStringLiteral("r1");
    rule.text = QStringLiteral("buy back now");
    rule.roles = { QStringLiteral("carry") };
    rule.trigger.all = std::move(conditions);
    rule.trigger.rearmSeconds = 300;
    rule.trigger.maxFiresPerMatch = 1;
    rule.trigger.durationSeconds = 0;
    rule.trigger.fromSeconds = 0;
    rule.chime = true;
    return rule;
}

} // namespace

class TestConditionalRuleDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The message is checked before the conditions and a failure there ends the check, so one
    // error is shown at a time.
    void newRuleFailsInOrder()
    {
        auto draft = newDraft();
        QVERIFY(!draft->save());
        QCOMPARE(draft->messageError(), QStringLiteral("Message is required."));
        QCOMPARE(draft->formError(), QString());
        draft->setText(QStringLiteral("use your manta"));
        QVERIFY(!draft->save());
        QCOMPARE(draft->messageError(), QString());
        QCOMPARE(draft->formError(), QStringLiteral("Pick something for every condition."));
        // Two saves have failed by now but the count is 1: the message error did not add to it,
        // the form error did.
        QCOMPARE(draft->shakeCount(), 1);
        // A later message error clears the form error.
        draft->setText(QStringLiteral("stack at 53"));
        // This message is not empty and is still refused, so save() tests more than presence. Only
        // the existence of an error is checked, not its wording.
        QVERIFY(!draft->save());
        QVERIFY(!draft->messageError().isEmpty());
        QCOMPARE(draft->formError(), QString());
        // None of the failed saves may leave a result behind.
        QVERIFY(!draft->result());
    }

    // Each row puts at most one field out of bounds and keeps the other two valid, so the expected
    // error can come from that field alone. The limits are inclusive: 30 to 3600 seconds for the
    // repeat gap, 0 to 5400 for the earliest start and 0 to 600 for the hold.
    void timingBounds_data()
    {
        QTest::addColumn<QString>("rearm");
        QTest::addColumn<QString>("notBefore");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("error");
        const QString rearmError = QStringLiteral("Repeat gap must be between 0:30 and 60:00.");
        const QString notBeforeError = QString::fromUtf8("\u201cDon't fire before\u201d must be m:ss.");
        const QString holdError = QString::fromUtf8("\u201cMust stay true for\u201d must be between 0:00 and 10:00.");
        QTest::addRow("rearm 0:29") << "0:29" << "0:00" << "0:00" << rearmError;
        QTest::addRow("rearm 60:01") << "60:01" << "0:00" << "0:00" << rearmError;
        QTest::addRow("rearm 0:30") << "0:30" << "0:00" << "0:00" << QString();
        QTest::addRow("rearm 60:00") << "60:00" << "0:00" << "0:00" << QString();
        QTest::addRow("rearm text") << "soon" << "0:00" << "0:00" << rearmError;
        QTest::addRow("not before 90:00") << "2:00" << "90:00" << "0:00" << QString();
        // A well-formed time one second past the limit gets the same text as one that cannot be
        // read. This field has a single error for both cases.
        QTest::addRow("not before 90:01") << "2:00" << "90:01" << "0:00" << notBeforeError;
        QTest::addRow("not before text") << "2:00" << "ten" << "0:00" << notBeforeError;
        QTest::addRow("not before negative") << "2:00" << "-30" << "0:00" << notBeforeError;
        // Twenty digits do not fit in a qint64, whose maximum has nineteen. The input must be
        // refused and not wrap round to a number that looks valid.
        QTest::addRow("not before beyond 64 bits") << "2:00" << "99999999999999999999" << "0:00" << notBeforeError;
        QTest::addRow("hold 10:00") << "2:00" << "0:00" << "10:00" << QString();
        QTest::addRow("hold 10:01") << "2:00" << "0:00" << "10:01" << holdError;
        QTest::addRow("hold negative") << "2:00" << "0:00" << "-5" << holdError;
    }

    void timingBounds()
    {
        QFETCH(QString, rearm);
        QFETCH(QString, notBefore);
        QFETCH(QString, hold);
        QFETCH(QString, error);
        auto draft = validDraft();
        // Fires once: the repeat gap is checked all the same.
        QCOMPARE(draft->timesPerMatch(), 1);
        draft->setRearmText(rearm);
        draft->setNotBeforeText(notBefore);
        draft->setHoldText(hold);
        // QCOMPARE leaves the test function when it fails, so the result is only dereferenced
        // below after a save that worked.
        QCOMPARE(draft->save(), error.isEmpty());
        QCOMPARE(draft->formError(), error);
        if (error.isEmpty()) {
            // The result holds seconds, so "60:00" must arrive as 3600.
            QCOMPARE(draft->result()->trigger.rearmSeconds, *parseMmssForTest(rearm));
            QCOMPARE(draft->result()->trigger.fromSeconds, *parseMmssForTest(notBefore));
        }
    }

    // The phrase column is an index into the phrase menu of the subject. An empty error means the
    // save must succeed, and only then is the last column read, so failing rows carry a plain zero
    // there.
    void conditionValues_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("phrase");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("saved");
        // A number field has no default to fall back on, unlike the untouched duration rows
        // further down.
        QTest::addRow("empty number despite placeholder") << "hero.health_percent" << 0 << "" << "Enter a whole number." << qint64 {};
        QTest::addRow("not a number") << "hero.health_percent" << 0 << "3.5" << "Enter a whole number." << qint64 {};
        QTest::addRow("number above max") << "hero.health_percent" << 0 << "101" << "Value must be between 0 and 100." << qint64 {};
        QTest::addRow("number below min") << "hero.health_percent" << 1 << "-1" << "Value must be between 0 and 100." << qint64 {};
        // The text names 0 as the lower end although this fact has no minimum. The next row shows
        // that a negative number is accepted all the same.
        QTest::addRow("only a max") << "player.gold" << 1 << "150" << "Value must be between 0 and 100." << qint64 {};
        QTest::addRow("only a max, negative allowed") << "player.gold" << 1 << "-20" << "" << qint64 { -20 };
        QTest::addRow("number in range, blanks") << "hero.health_percent" << 0 << " 25 " << "" << qint64 { 25 };
        // 5:01 is 301 seconds against a maximum of 300. For a duration fact the limits in the
        // error are written as m:ss.
        QTest::addRow("duration above max") << "hero.respawn_seconds" << 1 << "5:01" << "Value must be between 0:00 and 5:00." << qint64 {};
        // Seconds need two digits, so "1:5" is refused and not read as 1:05.
        QTest::addRow("duration not m:ss") << "hero.respawn_seconds" << 1 << "1:5" << "Enter a time as m:ss (e.g. 1:30)." << qint64 {};
        // The pill shows the phrase's default for an untouched value, and
        // that is what is saved.
        QTest::addRow("untouched duration takes its default") << "hero.respawn_seconds" << 1 << "" << "" << qint64 { 60 };
        // 600 seconds is 10:00, the default of the first phrase for this fact.
        QTest::addRow("untouched clock") << "map.clock_time" << 0 << "" << "" << qint64 { 600 };
        // Digits without a colon count as seconds, so "300" means 5:00 and not 300 minutes.
        QTest::addRow("plain seconds") << "map.clock_time" << 0 << "300" << "" << qint64 { 300 };
        // A number too large for 64 bits is reported as unreadable, not as out of range.
        QTest::addRow("huge number") << "player.gold" << 0 << "99999999999999999999" << "Enter a whole number." << qint64 {};
    }

    void conditionValues()
    {
        QFETCH(QString, subject);
        QFETCH(int, phrase);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QFETCH(qint64, saved);
        auto draft = newDraft();
        draft->setText(QStringLiteral("watch out"));
        draft->pickSubject(0, QStringLiteral("fact"), subject);
        draft->choosePhrase(0, phrase);
        // For the untouched rows this sets an empty text, which must still count as untouched and
        // let the default of the phrase through.
        draft->setValueText(0, value);
        QCOMPARE(draft->save(), error.isEmpty());
        QCOMPARE(draft->formError(), error);
        // Two variants are equal only if they hold the same alternative, so this also proves that
        // the value was saved as a number and not as a bool.
        if (error.isEmpty())
            QCOMPARE(draft->result()->trigger.all.at(0).value, (std::variant<qint64, bool> { saved }));
    }

    // Follows one rule from edits to JSON. The dump is compared as text, so key names, key order
    // and the null end of the active window are all fixed by this test.
    void savedTriggerJson()
    {
        auto draft = validDraft();
        draft->addCondition();
        draft->pickSubject(1, QStringLiteral("item"), QStringLiteral("manta"));
        // The second phrase for an item means that it is not in the inventory, and is saved as
        // in_inventory eq false.
        draft->choosePhrase(1, 1);
        draft->setRoles({ QStringLiteral("carry"), QStringLiteral("mid") });
        // A new rule fires once, so two steps up give the 3 seen as max_fires_per_match.
        draft->stepTimesPerMatch(+2);
        draft->setRearmText(QStringLiteral("5:00"));
        // Replaces the 0:05 that picking the health fact had filled in.
        draft->setHoldText(QStringLiteral("0:15"));
        QVERIFY(draft->save());
        const ConditionalRuleDraft::Result &result = *draft->result();
        QCOMPARE(result.text, QStringLiteral("back off and heal"));
        QCOMPARE(result.roles, QStringList({ QStringLiteral("carry"), QStringLiteral("mid") }));
        // Delivery flags go out as they were, though this coach offers
        // neither switch.
        QVERIFY(!draft->offersChime() && !result.chime && !result.quietGate);
        // The "not in inventory" condition pushed the start to 10:00.
        QCOMPARE(QString::fromStdString(result.trigger.toJson().dump()),
            QStringLiteral(R"({"type":"condition","when":{"all":[{"fact":"hero.health_percent","op":"lt","value":30},)"
                           R"({"fact":"item.manta.in_inventory","op":"eq","value":false}]},"rearm_seconds":300,)"
                           R"("max_fires_per_match":3,"duration_seconds":15,"active_window":{"from_seconds":600,"to_seconds":null}})"));
    }

    // Timing fields that the player has not touched are worked out again from the current
    // conditions whenever one is added, changed or removed.
    void catalogDefaultsFollowSubjects()
    {
        auto draft = newDraft();
        QCOMPARE(draft->holdText(), QStringLiteral("0:00"));
        draft->pickSubject(0, QStringLiteral("fact"), QStringLiteral("hero.health_percent"));
        QCOMPARE(draft->holdText(), QStringLiteral("0:05"));
        draft->addCondition();
        draft->pickSubject(1, QStringLiteral("fact"), QStringLiteral("player.gold"));
        // Gold asks for 20 seconds and health for 5, and the draft shows the 20.
        QCOMPARE(draft->holdText(), QStringLiteral("0:20"));
        QCOMPARE(draft->notBeforeText(), QStringLiteral("5:00"));
        draft->addCondition();
        draft->pickSubject(2, QStringLiteral("item"), QStringLiteral("tango"));
        // The "not in inventory" phrase brings its own earliest start of 10:00, which takes over
        // from the 5:00 of gold.
        draft->choosePhrase(2, 1);
        QCOMPARE(draft->notBeforeText(), QStringLiteral("10:00"));
        draft->removeCondition(2);
        // With the item condition gone, the start falls back to what gold asks for. It does not
        // stay at the highest value reached.
        QCOMPARE(draft->notBeforeText(), QStringLiteral("5:00"));
        // A value the player typed stays.
        draft->setHoldText(QStringLiteral("0:40"));
        draft->removeCondition(1);
        QCOMPARE(draft->holdText(), QStringLiteral("0:40"));
        // Health is the only condition left and has no earliest start, so this field returns to
        // zero while the typed hold stays. Each field keeps track of its own edits.
        QCOMPARE(draft->notBeforeText(), QStringLiteral("0:00"));
    }

    // Catalog defaults must not overwrite the timing of a stored rule. Gold is picked again
    // although it carries defaults of 5:00 and 0:20, and both fields stay at 0:00.
    void existingRuleKeepsItsTiming()
    {
        ConditionalPrompt rule = savedRule({ { QStringLiteral("player.gold"), QStringLiteral("gte"), qint64 { 50 } } });
        ConditionalRuleDraft draft(catalog(), rule, {});
        QVERIFY(!draft.advancedOpen());
        QCOMPARE(draft.title(), QStringLiteral("Edit conditional rule"));
        QCOMPARE(draft.notBeforeText(), QStringLiteral("0:00"));
        draft.pickSubject(0, QStringLiteral("fact"), QStringLiteral("player.gold"));
        QCOMPARE(draft.notBeforeText(), QStringLiteral("0:00"));
        QCOMPARE(draft.holdText(), QStringLiteral("0:00"));
        rule.trigger.durationSeconds = 3;
        QVERIFY(ConditionalRuleDraft(catalog(), rule, {}).advancedOpen());
    }

    // A condition that no phrase says goes back as it was saved when only
    // the message changes, and is replaced once the player edits it.
    void unreproducibleConditionIsKept()
    {
        // Three ways for a condition to have no phrase: a bool compared with false, an operator
        // the phrases for health do not use, and a fact that is not in the catalog.
        const RuleCondition buybackFalse { QStringLiteral("hero.buyback_available"), QStringLiteral("eq"), false };
        const RuleCondition healthAbove { QStringLiteral("hero.health_percent"), QStringLiteral("gt"), qint64 { 50 } };
        const RuleCondition dropped { QStringLiteral("hero.gone"), QStringLiteral("gte"), qint64 { 2 } };
        ConditionalRuleDraft draft(catalog(), savedRule({ buybackFalse, healthAbove, dropped }), {});
        // Such a row is flagged as raw and shows fact, operator and value as plain text in place
        // of a sentence.
        QCOMPARE(rowAt(draft, 0).value(QStringLiteral("raw")).toBool(), true);
        QCOMPARE(rowAt(draft, 0).value(QStringLiteral("rawText")).toString(),
            QStringLiteral("hero.buyback_available eq false"));
        draft.setText(QStringLiteral("buy back when you can"));
        // Saving must work even though one fact is unknown to the catalog, and must return the
        // three conditions unchanged and in order.
        QVERIFY(draft.save());
        QCOMPARE(draft.result()->trigger.all, (QList<RuleCondition> { buybackFalse, healthAbove, dropped }));

        ConditionalRuleDraft edited(catalog(), savedRule({ healthAbove }), {});
        // Typing a value swaps the whole condition for what the phrase says. "gt 50" becomes "lt
        // 40", not "gt 40", so the operator changes as well.
        edited.setValueText(0, QStringLiteral("40"));
        QVERIFY(edited.save());
        QCOMPARE(edited.result()->trigger.all.at(0),
            (RuleCondition { QStringLiteral("hero.health_percent"), QStringLiteral("lt"), qint64 { 40 } }));
    }

    void sentenceRows()
    {
        auto draft = newDraft();
        // A new draft starts with one row that has no subject. It cannot be removed while it is
        // the only one.
        QVariantMap row = rowAt(*draft, 0);
        QCOMPARE(row.value(QStringLiteral("connector")).toString(), QStringLiteral("If"));
        QCOMPARE(row.value(QStringLiteral("subject")).toString(), QString::fromUtf8("choose a stat or item\u2026"));
        QCOMPARE(row.value(QStringLiteral("hasPhrase")).toBool(), false);
        QCOMPARE(row.value(QStringLiteral("removable")).toBool(), false);
        draft->pickSubject(0, QStringLiteral("fact"), QStringLiteral("hero.respawn_seconds"));
        row = rowAt(*draft, 0);
        QCOMPARE(row.value(QStringLiteral("phraseMenu")).toStringList(),
            QStringList({ QString::fromUtf8("drops below\u2026"), QString::fromUtf8("is longer than\u2026") }));
        QCOMPARE(row.value(QStringLiteral("durationShown")).toString(), QStringLiteral("0:15"));
        // The key is made of the row index, the kind of subject and the subject key, so picking
        // another subject in the same row gives another key.
        QCOMPARE(row.value(QStringLiteral("fieldKey")).toString(), QStringLiteral("val_0_fact_hero.respawn_seconds"));
        QCOMPARE(draft->advisories(), QStringList { ConditionalRuleDraft::kRespawnAdvisory });
        // Starting from one row, the loop asks for kMaxConditions + 1 more. Calls beyond the limit
        // must be ignored without error.
        for (int i = 1; i < ConditionalRuleDraft::kMaxConditions + 2; ++i)
            draft->addCondition();
        QCOMPARE(draft->draftConditions().size(), ConditionalRuleDraft::kMaxConditions);
        QVERIFY(!draft->canAddCondition());
        QCOMPARE(rowAt(*draft, 1).value(QStringLiteral("connector")).toString(), QStringLiteral("and if"));
        QCOMPARE(rowAt(*draft, 1).value(QStringLiteral("removable")).toBool(), true);
        // The respawn fact sits in row 0 and the instant one in row 1, yet the instant advisory is
        // listed first. The order of advisories does not follow the rows.
        draft->pickSubject(1, QStringLiteral("fact"), QStringLiteral("hero.stunned"));
        QCOMPARE(draft->advisories(),
            QStringList({ ConditionalRuleDraft::kInstantAdvisory, ConditionalRuleDraft::kRespawnAdvisory }));
    }

    void timingTexts()
    {
        auto draft = newDraft();
        QCOMPARE(draft->timingSummary(), QStringLiteral("fires once per match"));
        QCOMPARE(draft->notBeforeNote(), QStringLiteral("At 0:00, from match start"));
        // The count is clamped to 1 to 20: a step down from 1 stays at 1, and 40 steps up stop at
        // 20.
        draft->stepTimesPerMatch(-1);
        QCOMPARE(draft->timesPerMatch(), 1);
        draft->stepTimesPerMatch(+40);
        QCOMPARE(draft->timesPerMatch(), 20);
        draft->setHoldText(QStringLiteral("0:20"));
        draft->setNotBeforeText(QStringLiteral("10:00"));
        // The 2:00 is the default gap, which nothing here has set. It appears only now because a
        // rule that fires once has no gap to mention.
        QCOMPARE(draft->timingSummary(), QStringLiteral("fires up to 20 times, every 2:00, holds 0:20 first, not before 10:00"));
        draft->pickSubject(0, QStringLiteral("fact"), QStringLiteral("map.clock_time"));
        QCOMPARE(draft->notBeforeNote(), QStringLiteral("Optional, a clock condition already limits this"));
    }

    // Covers the static filter first, then the model built around it. Searching ignores case and
    // outer blanks, so "  BUYBACK r " still finds its one hero fact.
    void subjectPicker()
    {
        using Group = CalloutSubjectPickerModel::Group;
        // Shortens each group to "name:count", so that one comparison checks group order, names
        // and sizes together.
        const auto names = [](const QList<Group> &groups) {
            QStringList out;
            for (const Group &g : groups)
                out << g.name + QLatin1Char(':') + QString::number(g.options.size());
            return out;
        };
        // An empty query returns the full catalog. The group of roshan.alive has no heading of its
        // own, so that fact ends up under "Other".
        QCOMPARE(names(CalloutSubjectPickerModel::groupsFor(catalog(), QString())),
            QStringList({ "Items:2", "Hero:4", "Player:1", "Map:1", "Other:1" }));
        // Facts match on their picker label, not their key.
        QCOMPARE(names(CalloutSubjectPickerModel::groupsFor(catalog(), QStringLiteral("  BUYBACK r "))),
            QStringList({ "Hero:1" }));
        QCOMPARE(names(CalloutSubjectPickerModel::groupsFor(catalog(), QStringLiteral("manta"))), QStringList({ "Items:1" }));
        // Groups without a match are left out, not returned with no options.
        QVERIFY(CalloutSubjectPickerModel::groupsFor(catalog(), QStringLiteral("zzz")).isEmpty());

        CalloutSubjectPickerModel model(catalog());
        QSignalSpy spy(&model, &CalloutSubjectPickerModel::changed);
        // Groups start closed, and the search below opens them so that matches are visible.
        QCOMPARE(model.groups().at(0).toMap().value(QStringLiteral("open")).toBool(), false);
        model.setQuery(QStringLiteral("tan"));
        // Setting the same query again must not emit changed() a second time.
        model.setQuery(QStringLiteral("tan"));
        QCOMPARE(spy.count(), 1);
        const QVariantMap items = model.groups().at(0).toMap();
        QCOMPARE(items.value(QStringLiteral("open")).toBool(), true);
        QCOMPARE(items.value(QStringLiteral("key")).toString(), QStringLiteral("grp_Items_true"));
        QCOMPARE(items.value(QStringLiteral("title")).toString(), QStringLiteral("ITEMS"));
        model.setQuery(QStringLiteral("nothing like it"));
        QVERIFY(model.empty());
    }

    // "all" and single roles exclude each other. Tapping a role drops "all" and anything beside
    // it, and tapping "all" drops the roles. An empty list behaves as if "all" were on.
    void roleChips_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("tapped");
        QTest::addColumn<QStringList>("after");
        const QStringList all { QStringLiteral("all") };
        QTest::addRow("a role while all are on") << all << "mid" << QStringList { "mid" };
        QTest::addRow("a role while the list is empty") << QStringList() << "mid" << QStringList { "mid" };
        // Taking away the last role falls back to "all", so a tap does not leave the list empty.
        QTest::addRow("the only role") << QStringList { "mid" } << "mid" << all;
        // A new role goes to the end, so the list keeps the order of the taps and not a fixed role
        // order.
        QTest::addRow("another role appends") << QStringList { "mid" } << "carry" << QStringList { "mid", "carry" };
        QTest::addRow("one of two") << QStringList { "mid", "carry" } << "mid" << QStringList { "carry" };
        QTest::addRow("all") << QStringList { "mid", "carry" } << "all" << all;
        QTest::addRow("a role beside all") << QStringList { "all", "mid" } << "carry" << QStringList { "carry" };
    }

    void roleChips()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, tapped);
        QFETCH(QStringList, after);
        QCOMPARE(calloutRolesAfterTap(roles, tapped), after);
        // A role counts as selected only if it is in the list itself. In the row "the only role"
        // the result is "all", and the chip for mid must then be off.
        QCOMPARE(calloutRoleSelected(after, tapped), tapped == QLatin1String("all") || after.contains(tapped));
        QCOMPARE(calloutRoleSelected(after, QStringLiteral("all")), after.contains(QStringLiteral("all")));
    }

private:
    // Works out expected seconds without the parser under test: "90:00" gives 90 * 60 + 0 = 5400.
    // The text must contain a colon, since parts[1] is read unchecked, and the rows that expect no
    // error all have one.
    static std::optional<qint64> parseMmssForTest(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char(':'));
        return parts[0].toLongLong() * 60 + parts[1].toLongLong();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestConditionalRuleDraft)
#include "tst_conditional_rule_draft.moc"
