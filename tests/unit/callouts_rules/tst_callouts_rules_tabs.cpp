/*
 * Drives the two rule tabs and their editor drafts against a scripted backend, through a real
 * provider. A change goes from the tab to the provider and on to the backend; the answer comes
 * back asynchronously to the tab's rows and result line, so the tests wait with QTRY_ macros
 * before reading them. Tabs built on one rig share its provider, so a change made through one
 * shows in the other. A draft only collects and checks input: save() prepares a result, and
 * handing the draft back to its tab is what sends it.
 */
#include "presentation/screens/coach_callouts/conditional/conditional_rule_draft.h"
#include "presentation/screens/coach_callouts/conditional/conditional_rules_tab_controller.h"
#include "presentation/screens/coach_callouts/prompts/custom_prompt_draft.h"
#include "presentation/screens/coach_callouts/prompts/custom_prompts_tab_controller.h"
#include "core/utils/detached_task.h"
#include "support/manual_clock.h"
#include "support/scripted_callouts_remote.h"

#include <QTest>
#include <QVariantMap>

using namespace quorvalis;
using quorvalis::test::ManualClock;
using quorvalis::test::ScriptedCalloutsRemote;
using quorvalis::test::TestGate;

namespace {

const QString kSaved = CalloutsTabController::kSavedText;

// Only key, label and group are set; the type keeps its default.
CatalogFact numberFact(const char *key)
{
    CatalogFact f;
    f.key = QString::fromLatin1(key);
    f.label = f.key;
    f.group = QStringLiteral("player");
    return f;
}

// The rules differ only in their id. Timing and roles keep their defaults, which some row texts
// below spell out.
ConditionalPrompt rule(int n)
{
    ConditionalPrompt p;
    p.id = QStringLiteral("r%1").arg(n);
    p.text = QStringLiteral("rule number");
    p.trigger.all = { { QStringLiteral("player.gold"), QStringLiteral("gte"), qint64 { 2500 } } };
    return p;
}

// `at` is in seconds, so 600 means 10:00.
CustomPrompt prompt(int n, qint64 at)
{
    CustomPrompt p;
    p.id = QStringLiteral("p%1").arg(n);
    p.text = QStringLiteral("check the map");
    p.trigger.atTimeSeconds = at;
    return p;
}

// A provider over the scripted backend, signed in and loaded.
struct Rig
{
    // Shared with the provider, so a test can change the stored state or the scripted behaviour
    // and read the recorded calls while the provider is using it.
    std::shared_ptr<ScriptedCalloutsRemote> remote = std::make_shared<ScriptedCalloutsRemote>();
    ManualClock clock;
    // Declared last, so it is destroyed first, while the clock and backend still exist. Tabs
    // receive plain pointers to the provider and the clock, so the rig has to outlive them; the
    // tests create it first.
    std::unique_ptr<CoachCalloutsProvider> provider;

    // Without the catalog there are no facts or items to build a rule from, which is itself a
    // reason for refusing new rules.
    explicit Rig(bool withCatalog = true)
    {
        if (withCatalog)
            remote->state.factCatalog.facts = { numberFact("player.gold"), numberFact("player.last_hits") };
        provider = std::make_unique<CoachCalloutsProvider>(remote);
        provider->updateAuth(QStringLiteral("token"));
    }
    CalloutsTabController::Collaborators collaborators() { return { provider.get(), &clock }; }
    // Runs the event loop until the rules have arrived. Tests fill remote->state before this call;
    // later edits to it need a reload to be seen.
    void load() { QTRY_VERIFY(provider->hasRules()); }
};

QString resultText(const CalloutsTabController &tab) { return tab.resultLine()->text(); }

} // namespace

class TestCalloutsRulesTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both tabs read the failure from the shared provider. Editors, the builder and templates all
    // answer with nullptr until a load succeeds.
    void firstLoadFailureOffersRetry()
    {
        Rig rig;
        rig.remote->loadFailure = QStringLiteral("backend down");
        ConditionalRulesTabController rules(rig.collaborators());
        CustomPromptsTabController prompts(rig.collaborators());
        QTRY_VERIFY(rules.loadFailed());
        // A plain check is enough here, because the wait above already saw the shared load fail.
        QVERIFY(prompts.loadFailed());
        QCOMPARE(rules.loadErrorText(), QStringLiteral("backend down"));
        QVERIFY(!prompts.canAdd());
        QCOMPARE(prompts.openEditor(), nullptr);
        QCOMPARE(prompts.adoptTemplate(0), nullptr);
        QCOMPARE(rules.openBuilder(), nullptr);
        rig.remote->loadFailure.reset();
        // Retrying from one tab clears the error in both.
        prompts.retry();
        QTRY_VERIFY(!rules.loadFailed() && !prompts.loadFailed());
    }

    void addRuleBlockedReasons()
    {
        FactCatalog empty;
        FactCatalog itemsOnly;
        itemsOnly.items = { { QStringLiteral("manta"), QStringLiteral("Manta Style"), true } };
        using C = ConditionalRulesTabController;
        // Nine rules leave room for one more, and items without any facts are enough of a catalog.
        QCOMPARE(C::addRuleBlockedReason(false, itemsOnly, 9), QString());
        QCOMPARE(C::addRuleBlockedReason(false, itemsOnly, 10), C::kLimitReason);
        QCOMPARE(C::addRuleBlockedReason(false, empty, 0), C::kNoCatalogReason);
        // All three reasons apply, and saving must be the one reported.
        QCOMPARE(C::addRuleBlockedReason(true, empty, 10), C::kSavingReason);
    }

    void ruleRows()
    {
        Rig rig;
        ConditionalPrompt held = rule(1);
        // This rule sets each timing part so that each shows in the line; the second one leaves
        // out what it can.
        held.trigger.durationSeconds = 15;
        held.trigger.rearmSeconds = 300;
        held.trigger.fromSeconds = 600;
        held.trigger.maxFiresPerMatch = 3;
        held.roles = { QStringLiteral("soft_support"), QStringLiteral("hard_support") };
        ConditionalPrompt once = rule(2);
        once.trigger.maxFiresPerMatch = 1;
        // A holding time of 0 drops the "holds" part from the line.
        once.trigger.durationSeconds = 0;
        once.enabled = false;
        rig.remote->state.conditionalPrompts = { held, once };
        ConditionalRulesTabController tab(rig.collaborators());
        rig.load();
        const QVariantList rows = tab.rows();
        QCOMPARE(rows.size(), 2);
        const QVariantMap first = rows[0].toMap();
        QCOMPARE(first.value(QStringLiteral("quoted")).toString(), QString::fromUtf8("\u201crule number\u201d"));
        QCOMPARE(first.value(QStringLiteral("conditions")).toString(),
            QString::fromUtf8("If my unspent gold reaches 2500 \u00b7 Soft Support, Hard Support"));
        // 15, 300 and 600 seconds become 0:15, 5:00 and 10:00, in the fixed order hold, rearm,
        // start, limit.
        QCOMPARE(first.value(QStringLiteral("timing")).toString(),
            QString::fromUtf8("holds 0:15 \u00b7 rearm 5:00 \u00b7 not before 10:00 \u00b7 max 3\u00d7 a match"));
        const QVariantMap second = rows[1].toMap();
        // Rearm and start were not set, so 2:00 and 0:00 are the trigger's defaults. They are
        // shown, unlike a zero holding time.
        QCOMPARE(second.value(QStringLiteral("timing")).toString(),
            QString::fromUtf8("rearm 2:00 \u00b7 not before 0:00 \u00b7 max 1\u00d7 a match"));
        QCOMPARE(second.value(QStringLiteral("enabled")).toBool(), false);
        QVERIFY(second.value(QStringLiteral("conditions")).toString().endsWith(QStringLiteral("All roles")));
    }

    void ruleChangesAndResults()
    {
        Rig rig;
        rig.remote->state.conditionalPrompts = { rule(1) };
        // The chime is offered in the editor only when the backend lists it as a capability.
        rig.remote->state.capabilities = { QStringLiteral("chime") };
        ConditionalRulesTabController tab(rig.collaborators());
        rig.load();

        // Editing only the message sends the conditions back unchanged.
        ConditionalRuleDraft *draft = tab.openBuilder(QStringLiteral("r1"));
        QVERIFY(draft && draft->offersChime());
        draft->setText(QStringLiteral("spend your gold"));
        QVERIFY(draft->save());
        // Closing after a successful save is the step that sends the update.
        tab.closeBuilder(draft);
        QTRY_COMPARE(resultText(tab), kSaved);
        QCOMPARE(rig.remote->calls, QStringList { QStringLiteral("update rule r1") });
        QCOMPARE(rig.remote->lastRuleChanges->trigger->all, rule(1).trigger.all);
        // An edit leaves `enabled` unset, so it can't overwrite the switch in the list.
        QVERIFY(!rig.remote->lastRuleChanges->enabled);
        QCOMPARE(rig.provider->rules()->conditionalPrompts[0].text, QStringLiteral("spend your gold"));

        // A cancelled editor sends nothing.
        tab.closeBuilder(tab.openBuilder());
        tab.setEnabled(QStringLiteral("r1"), false);
        QTRY_COMPARE(rig.remote->calls.size(), 2);
        // The field is present and holds false, which differs from the unset field checked above.
        QCOMPARE(rig.remote->lastRuleChanges->enabled, false);
        QVERIFY(!rig.remote->lastRuleChanges->text && !rig.remote->lastRuleChanges->trigger);

        rig.remote->refuseWith = QStringLiteral("Session expired. Please sign in again.");
        tab.deleteRule(QStringLiteral("r1"));
        QTRY_COMPARE(resultText(tab), QStringLiteral("Session expired. Please sign in again."));
        QCOMPARE(tab.resultLine()->color(), ResultLineController::kErrorColor);
        // The refused rule is still listed, so rows follow what the backend accepted.
        QCOMPARE(tab.rows().size(), 1);
    }

    void savingBlocksChangesAndLateResultsAreDropped()
    {
        Rig rig;
        rig.remote->state.conditionalPrompts = { rule(1) };
        // Held by pointer so that the test can destroy a tab while its change is still on the way.
        auto tab = std::make_unique<ConditionalRulesTabController>(rig.collaborators());
        rig.load();
        TestGate gate;
        rig.remote->hold = &gate;
        tab->setEnabled(QStringLiteral("r1"), false);
        // True as soon as setEnabled returns, before any event is processed. The guards below
        // depend on that, as a second change could otherwise slip in.
        QVERIFY(tab->saving());
        QCOMPARE(tab->addBlockedReason(), ConditionalRulesTabController::kSavingReason);
        QCOMPARE(tab->openBuilder(), nullptr);
        QCOMPARE(tab->openBuilder(QStringLiteral("r1")), nullptr);
        // Ignored while saving: the call list below contains the update alone.
        tab->deleteRule(QStringLiteral("r1"));
        // Closing the tab doesn't cancel the change; it only keeps the late result off the result
        // line.
        tab->close();
        gate.open();
        QTRY_VERIFY(!rig.provider->isSaving());
        QCOMPARE(rig.remote->calls, QStringList { QStringLiteral("update rule r1") });
        QCOMPARE(resultText(*tab), QString());
        // A tab gone before the answer is not touched.
        tab = std::make_unique<ConditionalRulesTabController>(rig.collaborators());
        // `hold` still points at the gate, so this change waits as well and is in flight when the
        // tab is destroyed.
        tab->setEnabled(QStringLiteral("r1"), true);
        tab.reset();
        gate.open();
        QTRY_VERIFY(!rig.provider->isSaving());
    }

    void ruleLimit()
    {
        Rig rig;
        for (int i = 0; i < 10; ++i)
            rig.remote->state.conditionalPrompts.append(rule(i));
        ConditionalRulesTabController tab(rig.collaborators());
        rig.load();
        QCOMPARE(tab.addBlockedReason(), ConditionalRulesTabController::kLimitReason);
        QCOMPARE(tab.openBuilder(), nullptr);
        // The limit concerns new rules; an existing one can still be opened at ten.
        ConditionalRuleDraft *existing = tab.openBuilder(QStringLiteral("r3"));
        QVERIFY(existing);
        tab.closeBuilder(existing);
    }

    void promptRowsAndLimit()
    {
        Rig rig;
        CustomPrompt repeating = prompt(1, 720);
        repeating.trigger.repeatIntervalSeconds = 300;
        repeating.trigger.repeatUntilSeconds = 2400;
        CustomPrompt cores = prompt(2, 210);
        cores.roles = { QStringLiteral("carry"), QStringLiteral("mid") };
        rig.remote->state.customPrompts = { repeating, cores };
        // Seventeen more prompts (3 to 19) bring the total to 19, one below the limit of 20.
        for (int i = 3; i <= 19; ++i)
            rig.remote->state.customPrompts.append(prompt(i, 60 * i));
        CustomPromptsTabController tab(rig.collaborators());
        rig.load();
        // 720, 300 and 2400 seconds read as 12:00, 5:00 and 40:00.
        QCOMPARE(tab.rows()[0].toMap().value(QStringLiteral("timing")).toString(),
            QString::fromUtf8("12:00 \u00b7 every 5:00 until 40:00 \u00b7 All roles"));
        QCOMPARE(tab.rows()[1].toMap().value(QStringLiteral("timing")).toString(),
            QString::fromUtf8("3:30 \u00b7 Carry, Mid"));
        QVERIFY(tab.canAdd());

        CustomPromptDraft *draft = tab.openEditor();
        draft->setText(QStringLiteral("pull the camp"));
        // 50:00 lies well away from the other prompts and after the last repeat at 40:00, so no
        // clash holds back the save.
        draft->setTimeText(QStringLiteral("50:00"));
        draft->save();
        QVERIFY(draft->result());
        tab.closeEditor(draft);
        QTRY_COMPARE(tab.rows().size(), 20);
        QCOMPARE(resultText(tab), kSaved);
        QVERIFY(!tab.canAdd());
        // The library stays open at this limit because templates that become conditional rules
        // count against the other tab's limit.
        QVERIFY(tab.libraryEnabled());
        QCOMPARE(tab.openEditor(), nullptr);
        // The library keeps the limit for timed templates.
        QCOMPARE(tab.adoptTemplate(0), nullptr);
        QCOMPARE(resultText(tab), CustomPromptsTabController::kPromptLimitText);
        QCOMPARE(rig.remote->calls, QStringList { QStringLiteral("create prompt") });
    }

    void timedTemplateOpensPrefilledEditor()
    {
        Rig rig;
        CustomPromptsTabController tab(rig.collaborators());
        rig.load();
        // Template 1 is timed: it opens an editor and is sent only if the user saves. Its 820, 420
        // and 2400 seconds appear as 13:40, 7:00 and 40:00.
        CustomPromptDraft *draft = tab.adoptTemplate(1);
        QVERIFY(draft);
        QVERIFY(draft->isNew());
        QCOMPARE(draft->title(), QStringLiteral("Add custom prompt"));
        QCOMPARE(draft->timeText(), QStringLiteral("13:40"));
        QVERIFY(draft->repeat());
        QCOMPARE(draft->everyText(), QStringLiteral("7:00"));
        QCOMPARE(draft->untilText(), QStringLiteral("40:00"));
        QVERIFY(rig.remote->calls.isEmpty());
        tab.closeEditor(draft);
        // Closing without a save discards the prefilled draft.
        QVERIFY(rig.remote->calls.isEmpty());
    }

    void smartTemplate()
    {
        Rig rig;
        CustomPromptsTabController tab(rig.collaborators());
        ConditionalRulesTabController rules(rig.collaborators());
        rig.load();
        // A conditional template is sent at once and opens no editor, so nullptr means success
        // here and refusal elsewhere. The result line tells the two apart.
        QCOMPARE(tab.adoptTemplate(4), nullptr);
        QTRY_COMPARE(resultText(tab), CustomPromptsTabController::kAddedRuleText);
        QCOMPARE(rig.remote->lastRoles, QStringList({ QStringLiteral("carry"), QStringLiteral("mid") }));
        QCOMPARE(rig.remote->lastRuleTrigger->maxFiresPerMatch, 2);
        QCOMPARE(rig.remote->lastRuleTrigger->fromSeconds, 600);
        // Neither flag is sent, which leaves both to the backend.
        QVERIFY(!rig.remote->lastChime && !rig.remote->lastQuietGate);
        QCOMPARE(rules.rows().size(), 1);
        QCOMPARE(rules.rows()[0].toMap().value(QStringLiteral("conditions")).toString(),
            QString::fromUtf8("If my last hits drops below 40 \u00b7 Carry, Mid"));

        // At the conditional tab's limit the reason shows and nothing is sent.
        for (int i = 0; i < 9; ++i)
            rig.remote->state.conditionalPrompts.append(rule(i + 10));
        // The nine rules were put straight into the backend, so the provider must load again to
        // count them: 1 adopted + 9 = 10, the limit.
        runDetached(rig.provider->loadRules(true), QStringLiteral("reload"));
        QTRY_COMPARE(rules.rows().size(), 10);
        QCOMPARE(tab.adoptTemplate(3), nullptr);
        QCOMPARE(resultText(tab), ConditionalRulesTabController::kLimitReason);
        QCOMPARE(rig.remote->calls.size(), 1);
    }

    void smartTemplateWithoutCatalog()
    {
        Rig rig(false);
        CustomPromptsTabController tab(rig.collaborators());
        rig.load();
        QCOMPARE(tab.adoptTemplate(3), nullptr);
        QCOMPARE(resultText(tab), ConditionalRulesTabController::kNoCatalogReason);
        QVERIFY(rig.remote->calls.isEmpty());
    }

    // The bounds are inclusive: 0:00 to 90:00 for the time and 2:00 to 30:00 for the interval.
    // Rows sit on a limit and one second past it.
    void promptEditorChecks_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("every");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("error");
        const QString timeError = QStringLiteral("Time must be m:ss between 0:00 and 90:00.");
        const QString everyError = QStringLiteral("Repeat interval must be between 2:00 and 30:00.");
        const QString untilError = QStringLiteral("The repeat must end after the start time.");
        QTest::addRow("empty time") << "" << false << "" << "" << timeError;
        QTest::addRow("90:00") << "90:00" << false << "" << "" << QString();
        QTest::addRow("90:01") << "90:01" << false << "" << "" << timeError;
        QTest::addRow("91:00") << "91:00" << false << "" << "" << timeError;
        // The field also takes plain seconds, so 300 means 5:00.
        QTest::addRow("plain seconds") << "300" << false << "" << "" << QString();
        QTest::addRow("negative seconds") << "-1" << false << "" << "" << timeError;
        QTest::addRow("every 1:59") << "1:00" << true << "1:59" << "40:00" << everyError;
        QTest::addRow("every 30:01") << "1:00" << true << "30:01" << "40:00" << everyError;
        QTest::addRow("every 2:00") << "1:00" << true << "2:00" << "40:00" << QString();
        QTest::addRow("every 30:00") << "1:00" << true << "30:00" << "40:00" << QString();
        // The end must be strictly later than the start. A text that isn't a time gets the same
        // message in the next row.
        QTest::addRow("until at start") << "40:00" << true << "5:00" << "40:00" << untilError;
        QTest::addRow("until not a time") << "40:00" << true << "5:00" << "late" << untilError;
        // Both repeat fields hold values that would be refused with repeat on.
        QTest::addRow("repeat off ignores fields") << "40:00" << false << "1:00" << "40:00" << QString();
    }

    void promptEditorChecks()
    {
        QFETCH(QString, time);
        QFETCH(bool, repeat);
        QFETCH(QString, every);
        QFETCH(QString, until);
        QFETCH(QString, error);
        // With no existing prompts there is nothing to clash with, so only the field checks decide
        // the outcome.
        CustomPromptDraft draft(CalloutRulesState {}, std::nullopt, std::nullopt);
        draft.setText(QStringLiteral(" stack the camps "));
        draft.setTimeText(time);
        draft.setRepeat(repeat);
        draft.setEveryText(every);
        draft.setUntilText(until);
        draft.save();
        QCOMPARE(draft.formError(), error);
        QCOMPARE(draft.result().has_value(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(draft.result()->text, QStringLiteral("stack the camps"));
            // The interval appears in the result only when repeat is on, whatever the field
            // contains.
            QCOMPARE(draft.result()->trigger.repeatIntervalSeconds.has_value(), repeat);
        }
    }

    void promptEditorMessageErrorClearsFormError()
    {
        CustomPromptDraft draft(CalloutRulesState {}, std::nullopt, std::nullopt);
        draft.setText(QStringLiteral("stack now"));
        // No time has been entered, so this save fails on the form and not on the message.
        draft.save();
        QVERIFY(!draft.formError().isEmpty());
        QCOMPARE(draft.shakeCount(), 1);
        draft.setText(QStringLiteral("Stack at 12"));
        draft.save();
        QVERIFY(!draft.messageError().isEmpty());
        // The time is still missing, but the message is checked first and the earlier form error
        // must not linger beside the new one.
        QCOMPARE(draft.formError(), QString());
    }

    void promptClashes()
    {
        CalloutRulesState rules;
        rules.customPrompts = { prompt(1, 600) };
        // Unchanged times never clash with the prompt itself.
        CustomPromptDraft edit(rules, rules.customPrompts[0], std::nullopt);
        // The draft starts at 10:00, the time of the stored prompt. Comparing it with itself would
        // make each edit a clash.
        edit.save();
        QVERIFY(edit.result());

        CustomPromptDraft clashing(rules, std::nullopt, std::nullopt);
        clashing.setText(QStringLiteral("ward the rune"));
        // 10:03 is 603, three seconds after the prompt at 600, which is close enough to clash.
        clashing.setTimeText(QStringLiteral("10:03"));
        clashing.setChime(true);
        clashing.save();
        // A clash holds back the result until the user decides through resolveClash.
        QVERIFY(!clashing.result());
        QCOMPARE(clashing.clashes().size(), 1);
        // "Change time": the editor stays with every value.
        clashing.resolveClash(false);
        QVERIFY(!clashing.result());
        QCOMPARE(clashing.timeText(), QStringLiteral("10:03"));
        QVERIFY(clashing.clashes().isEmpty());
        // The time hasn't changed, so saving raises the clash again; true then accepts it and
        // produces the result with the time as typed.
        clashing.save();
        clashing.resolveClash(true);
        QVERIFY(clashing.result());
        QCOMPARE(clashing.result()->trigger.atTimeSeconds, 603);
        QVERIFY(clashing.result()->chime);
    }

    void editedPromptSendsItsFieldsButNotEnabled()
    {
        Rig rig;
        rig.remote->state.customPrompts = { prompt(1, 600) };
        CustomPromptsTabController tab(rig.collaborators());
        rig.load();
        CustomPromptDraft *draft = tab.openEditor(QStringLiteral("p1"));
        QCOMPARE(draft->title(), QStringLiteral("Edit custom prompt"));
        draft->setTimeText(QStringLiteral("20:00"));
        draft->save();
        tab.closeEditor(draft);
        QTRY_COMPARE(resultText(tab), kSaved);
        const PromptChanges<CalloutTrigger> &sent = *rig.remote->lastPromptChanges;
        QCOMPARE(sent.trigger->atTimeSeconds, 1200);
        // The text is sent although only the time was edited, so an edit carries the draft's
        // fields and not just the changed ones.
        QCOMPARE(sent.text, QStringLiteral("check the map"));
        // Left unset, so the stored on/off state is kept.
        QVERIFY(!sent.enabled);
    }
};

// No GUI is needed, but the QCoreApplication set up here supplies the event loop the waits run on.
QTEST_GUILESS_MAIN(TestCalloutsRulesTabs)
#include "tst_callouts_rules_tabs.moc"
