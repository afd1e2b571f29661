// The running application's callouts editor, reached through the app bar's
// "Coach callouts" button and driven through its accessibility tree as a
// new player would, over the sample player's callouts at the fake backend:
//  - built-in changes: a timed callout moved 15 s later, an event for every
//    role muted for Carry only, one reworded (a digit refused in the
//    dialog); leaving the tab and the title bar's Back both ask first;
//    "Save changes" sends each change in the order it was made; after a
//    restart the rows say so, and a reset saved is a delete;
//  - the other tabs: a clashing timed prompt asks first ("Change time"
//    sends nothing, "Keep overlap" creates it), a smart starter from the
//    library is created at once, a rule whose condition no phrase
//    reproduces keeps that condition when only its words change, and a
//    refused session keeps the staged change with the backend's reason;
//  - words heard while they are typed reach the coach trimmed.
#include "integration/callouts/callouts_app_run.h"

#include <QJsonArray>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The callout's key follows this prefix, as in "first_stack"; a change for one role puts the role
// in front, as in "carry:aegis_expiring". Paths are compared after decoding, so it doesn't matter
// whether the colon was sent escaped.
const QString kBuiltinPath = QStringLiteral("/callouts/rules/builtin/");

// Writes each call as method, path and compact JSON, joined by "; ", such as PUT
// /callouts/rules/builtin/first_stack {"text":"Stack two camps now"}. It serves both as failure
// text and as a way to compare lists: QJsonObject keeps its keys sorted, so equal bodies give
// equal text.
QString describe(const QList<CalloutsCall> &calls)
{
    QStringList lines;
    for (const CalloutsCall &call : calls)
        lines << call.method + u' ' + call.path + u' '
                + QString::fromUtf8(QJsonDocument(call.body).toJson(QJsonDocument::Compact));
    return lines.join(QStringLiteral("; "));
}

// The stored conditional rule `id`, or an empty object.
QJsonObject storedRule(const ProfileAppRun &run, const QString &id)
{
    // Reads the rules the fake holds, not what the editor shows, so a caller can compare the
    // stored rule before and after a save. A missing list reads as an empty array and ends in the
    // empty object below.
    for (const QJsonValue &rule : storedCalloutRules(run).value(QStringLiteral("conditional_prompts")).toArray()) {
        if (rule.toObject().value(QStringLiteral("id")).toString() == id)
            return rule.toObject();
    }
    return {};
}

} // namespace

// Each test starts its own run of the application, and the steps within a test build on each
// other: a staged change, an open dialog or the selected tab carries over to the next step.
// Requests are checked against a count taken before the action, so earlier traffic doesn't disturb
// the result. Most steps pass through checkRun() with the test's name and a sentence saying what
// failed.
class CalloutsE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    // Qt Test runs none of the test methods when initTestCase() skips or fails, so one check here
    // covers the whole class.
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    // Stages three different kinds of change, proves that nothing is sent before the save, then
    // checks the writes, the rows after a restart and the delete that a reset turns into.
    void builtinChangesSavedInOrderAndKept()
    {
        ProfileAppRun run;
        const QString failure = startOnCallouts(run, program());
        // Asked before the failure text is judged: the same string carries the reason when the
        // application can't be run here, and that must not count as a failed test.
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Used up to the restart only; the steps after it go through run.driver again, so they
        // don't depend on this reference still naming the current driver.
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_callouts_e2e_builtin");
        // Counts every request so far, GETs included, as calloutChanges() uses the number as an
        // index into the full list and filters out the GETs only after it.
        const qsizetype before = calloutRequestCount(run);

        // A timed carry callout, 15 s later: 10:00 becomes 10:15.
        QVERIFY(checkRun(run,
            clickInRow(driver, QStringLiteral("Carry farm check"), QString::fromLatin1(kPushButton),
                QStringLiteral("Fifteen seconds later")),
            name, "the carry callout's plus was not clicked"));
        // Looked for inside the row's own box, so a 10:15 shown elsewhere in the editor doesn't
        // satisfy the check.
        QVERIFY(checkRun(run,
            inRow(driver, atspiNamed(QStringLiteral("Carry farm check")), QString(), atspiNamed(QStringLiteral("10:15")))
                .has_value(),
            name, "the callout did not move to 10:15"));

        // An event for every role, muted for Carry only.
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("On events"))), name,
            "the events kind was not selected"));
        // The row's switch carries the row's own name, so it can be clicked by that name without
        // first finding the row.
        QVERIFY(checkRun(run,
            clickButton(driver, QStringLiteral("Aegis expiring")),
            name, "the event's switch was not clicked"));
        // The event speaks to every role, so its switch leads to a question of scope. This answer
        // is what later makes the saved key "carry:aegis_expiring" and leaves the other roles
        // alone.
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Carry only")), name,
            "the scope question did not offer \"Carry only\""));
        // Asks for a label within the row, which sets it apart from the button of the same name
        // that was just clicked.
        QVERIFY(checkRun(run,
            inRow(driver, atspiNamed(QStringLiteral("Aegis expiring")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Carry only")))
                .has_value(),
            name, "the muted event does not say \"Carry only\""));

        // A timed callout for every role, reworded: a digit is refused in
        // the dialog, the words spelled out are taken.
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("Timed \u00B7"))), name,
            "the timed kind was not selected"));
        QVERIFY(checkRun(run,
            clickInRow(driver, QStringLiteral("First stack"), QString::fromLatin1(kPushButton), QStringLiteral("Edit")),
            name, "the reword dialog was not opened"));
        // The 2 is the point of this text: the words must be refused for the digit, with the
        // dialog left open for another try.
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("Words"), QStringLiteral("Stack 2 camps now")), name,
            "the words were not typed"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save")), name, "the dialog's Save was not clicked"));
        QVERIFY(checkRun(run,
            showsLabel(driver,
                QStringLiteral("Numbers can't be read aloud clearly. Spell them out, for example 'three'.")),
            name, "the digit was not refused with its message"));
        // typeInto() selects everything first, so these words replace the refused ones. The two
        // spaces in front and the one behind must be gone from the saved text.
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("Words"), QStringLiteral("  Stack two camps now ")),
            name, "the words were not typed again"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save")), name, "the dialog's Save was not clicked"));
        // The dialog has to be gone before the save bar is read; its closing is also the sign that
        // the words were accepted.
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(QString(), atspiNamed(QStringLiteral("Words")), kSettingsEventLimitMs), name,
            "the reword dialog did not close"));
        // Three are the moved time, the muted event and the new words. The refused attempt adds
        // nothing, and changes under different kinds and scopes are counted together.
        QVERIFY(checkRun(run,
            showsLabel(driver, QStringLiteral("3 unsaved changes across all roles. Nothing is applied until you save.")),
            name, "the save bar does not count three changes"));
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("callouts_e2e_staged"))), name,
            "no window grab"));

        // Leaving the tab asks; "Keep editing" stays.
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("Timed prompts"))), name,
            "the timed prompts tab was not clicked"));
        // The click doubles as the check: clickButton() returns false when no such button can be
        // reached, which is the case if the question never came up.
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Keep editing")), name,
            "leaving the tab did not ask about the unsaved changes"));
        // The title bar's Back asks too.
        QVERIFY(checkRun(run, clickTitleBarBack(driver), name, "the title bar's Back was not clicked"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Keep editing")), name,
            "Back did not ask about the unsaved changes"));
        // The heading shows that the editor is still there after both questions; the save below
        // needs the three staged changes intact.
        QVERIFY(checkRun(run, reach(driver, QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Coach callouts")))
                                  .has_value(),
            name, "\"Keep editing\" did not stay on the editor"));
        // Covers everything since the test's start: staging, the refused words and the two
        // questions must not have sent a single write.
        QVERIFY2(calloutChanges(run, before).isEmpty(), qPrintable(describe(calloutChanges(run, before))));

        // "Save changes": one write per change, in the order they were made.
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save changes")), name, "Save was not clicked"));
        // Waits for at least three writes and returns all that have arrived by then, so an extra
        // one among them makes the comparison fail.
        const QList<CalloutsCall> saved = waitForCalloutChanges(run, before, 3);
        // Listed in the order of the edits above. 10:15 on the game clock is 10 * 60 + 15 = 615
        // seconds, and each body holds only the field that was changed.
        const QList<CalloutsCall> expected {
            { "PUT", kBuiltinPath + "carry_farm_check", QJsonObject { { "at_time_seconds", 615 } } },
            { "PUT", kBuiltinPath + "carry:aegis_expiring", QJsonObject { { "enabled", false } } },
            { "PUT", kBuiltinPath + "first_stack", QJsonObject { { "text", "Stack two camps now" } } },
        };
        // The lists are compared as text, which checks method, path, body and order in one go and
        // gives a readable message on a difference.
        QVERIFY2(checkRun(run, describe(saved) == describe(expected), name, "the saved changes differ"),
            qPrintable(describe(saved)));
        QVERIFY(checkRun(run,
            inRow(driver, atspiNamed(QStringLiteral("Carry farm check")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Customised")))
                .has_value(),
            name, "the saved callout is not shown as customised"));

        // After a restart the rows say what was saved.
        const QString again = restartOnCallouts(run, program());
        // The restart launches the application again on the same run, so the backend still holds
        // the three saved changes and the rows below can't be left over from the first process.
        QVERIFY2(checkRun(run, again.isEmpty(), name, "the app did not start again"), qPrintable(again));
        QVERIFY(checkRun(run,
            inRow(*run.driver, atspiNamed(QStringLiteral("Carry farm check")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Customised")))
                .has_value(),
            name, "the moved callout is not customised after the restart"));
        // New words are marked "Reworded", whereas the moved time above is marked "Customised";
        // each row must get back the mark for its own kind of change.
        QVERIFY(checkRun(run,
            inRow(*run.driver, atspiNamed(QStringLiteral("First stack")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Reworded")))
                .has_value(),
            name, "the reworded callout is not reworded after the restart"));
        // The editor opens on the timed callouts, as the checks just above rely on, so the events
        // have to be selected again.
        QVERIFY(checkRun(run, clickButton(*run.driver, atspiNameStarting(QStringLiteral("On events"))), name,
            "the events kind was not selected after the restart"));
        QVERIFY(checkRun(run,
            inRow(*run.driver, atspiNamed(QStringLiteral("Aegis expiring")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Carry only")))
                .has_value(),
            name, "the event is not muted for Carry only after the restart"));

        // Reset and save: the override is deleted.
        QVERIFY(checkRun(run, clickButton(*run.driver, atspiNameStarting(QStringLiteral("Timed \u00B7"))), name,
            "the timed kind was not selected after the restart"));
        // A new mark is needed, since the three earlier writes all lie after the first one and
        // would be counted with the delete.
        const qsizetype beforeReset = calloutRequestCount(run);
        QVERIFY(checkRun(run,
            clickInRow(*run.driver, QStringLiteral("Carry farm check"), QString::fromLatin1(kPushButton),
                QStringLiteral("Reset")),
            name, "Reset was not clicked"));
        // Reset only stages the change, like any other edit in this tab; the delete goes out with
        // the save.
        QVERIFY(checkRun(run, clickButton(*run.driver, QStringLiteral("Save changes")), name,
            "Save was not clicked after the reset"));
        const QList<CalloutsCall> reset = waitForCalloutChanges(run, beforeReset, 1);
        // The size is tested first, so first() is never called on an empty list. Going back to the
        // built-in callout must be a DELETE of the override, not a PUT of the old time.
        QVERIFY2(checkRun(run,
                     reset.size() == 1 && reset.first().method == u"DELETE"
                         && reset.first().path == kBuiltinPath + QStringLiteral("carry_farm_check"),
                     name, "the reset was not sent as a delete"),
            qPrintable(describe(reset)));
        // With the override gone the row shows the built-in time again, 10:00 in place of 10:15.
        QVERIFY(checkRun(run,
            inRow(*run.driver, atspiNamed(QStringLiteral("Carry farm check")), QString(), atspiNamed(QStringLiteral("10:00")))
                .has_value(),
            name, "the reset callout is not back at 10:00"));
        run.app->end();
    }

    // Walks through the other tabs in one run: a clashing prompt, a starter rule, a rule whose
    // condition must survive an edit, and a save the backend refuses. Each editor has to close
    // before the next part begins, so the waits between the parts matter.
    void promptsRulesAndARefusedSession()
    {
        ProfileAppRun run;
        const QString failure = startOnCallouts(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_callouts_e2e_prompts");

        // A timed prompt at 10:00, where the sample's carry callout and
        // ward prompt already speak: the clash dialog asks first.
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("Timed prompts"))), name,
            "the timed prompts tab was not clicked"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Add prompt")), name, "\"Add prompt\" was not clicked"));
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("MESSAGE"), QStringLiteral("Look at the minimap")), name,
            "the prompt's message was not typed"));
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("Game clock time"), QStringLiteral("10:00")), name,
            "the prompt's time was not typed"));
        // Taken once for both attempts to save: the final check for a single write then also
        // proves that "Change time" sent nothing.
        const qsizetype beforePrompt = calloutRequestCount(run);
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save prompt")), name, "\"Save prompt\" was not clicked"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Change time")), name,
            "the clash dialog did not offer \"Change time\""));
        // "Change time" sends nothing and leaves the editor open.
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Save prompt")),
                kSettingsEventLimitMs)
                .has_value(),
            name, "the prompt editor closed after \"Change time\""));
        // Gives a request sent by mistake time to arrive; checked at once, the list could be empty
        // merely because the request was still under way.
        QTest::qWait(500);
        QVERIFY2(calloutChanges(run, beforePrompt).isEmpty(), qPrintable(describe(calloutChanges(run, beforePrompt))));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save prompt")), name,
            "\"Save prompt\" was not clicked again"));
        // Waits for the button without clicking it, so that the dialog is still open for the
        // window grab that follows.
        QVERIFY(checkRun(run, driver.waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Keep overlap")),
                                  kSettingsEventLimitMs)
                                  .has_value(),
            name, "the clash dialog did not ask again"));
        QTest::qWait(300);
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("callouts_e2e_clash"))), name,
            "no window grab"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Keep overlap")), name, "\"Keep overlap\" was not clicked"));
        const QList<CalloutsCall> created = waitForCalloutChanges(run, beforePrompt, 1);
        // The time typed as 10:00 must arrive as 10 * 60 = 600 seconds. Exactly one POST is
        // allowed, counted from before the first attempt.
        QVERIFY2(checkRun(run,
                     created.size() == 1 && created.first().method == u"POST"
                         && created.first().path == u"/callouts/rules/custom"
                         && created.first().body.value(QStringLiteral("text")).toString() == u"Look at the minimap"
                         && created.first().body.value(QStringLiteral("trigger")).toObject().value(
                                QStringLiteral("at_time_seconds"))
                             == 600,
                     name, "\"Keep overlap\" did not create the prompt"),
            qPrintable(describe(created)));

        // A smart starter from the library is created at once.
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Save prompt")),
                kSettingsEventLimitMs),
            name, "the prompt editor stayed open"));
        // Marked only after the prompt editor has closed, so the prompt's own POST isn't taken for
        // the starter's.
        const qsizetype beforeStarter = calloutRequestCount(run);
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Add from library")), name,
            "\"Add from library\" was not clicked"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Last-hit pace check")), name,
            "the library did not offer \"Last-hit pace check\""));
        const QList<CalloutsCall> starter = waitForCalloutChanges(run, beforeStarter, 1);
        // Digs out trigger.when.all, the list of conditions. The list of calls may be empty when
        // the wait ran out, and first() must not be called then.
        const QJsonArray starterConditions = starter.isEmpty()
            ? QJsonArray()
            : starter.first()
                  .body.value(QStringLiteral("trigger"))
                  .toObject()
                  .value(QStringLiteral("when"))
                  .toObject()
                  .value(QStringLiteral("all"))
                  .toArray();
        // The whole array is compared, so the rule must have exactly one condition, last hits
        // below 40; a further condition would fail as well as a different limit.
        QVERIFY2(checkRun(run,
                     starter.size() == 1 && starter.first().method == u"POST"
                         && starter.first().path == u"/callouts/rules/conditional"
                         && starter.first().body.value(QStringLiteral("text")).toString()
                             == u"your last hits are low, focus on farming"
                         && starterConditions
                             == QJsonArray { QJsonObject {
                                 { "fact", "player.last_hits" }, { "op", "lt" }, { "value", 40 } } },
                     name, "the starter rule was not created"),
            qPrintable(describe(starter)));

        // A rule whose condition no phrase reproduces ("buyback is not
        // ready"): only its words change, its condition stays as stored.
        const QJsonObject rawBefore = storedRule(run, QStringLiteral("conditional-sample-3"));
        // Needed for the comparisons below: if the rule were missing both before and after, its
        // two absent conditions would be equal.
        QVERIFY(!rawBefore.isEmpty());
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("Conditional rules"))), name,
            "the conditional rules tab was not clicked"));
        // Matches any row whose name contains the message, where atspiNamed() is given a full
        // name. That is why inRow() is called directly here and not through clickInRow(), which
        // takes plain names.
        const auto buybackRow = [](const QString &text) { return text.contains(QStringLiteral("No buyback, play safe")); };
        const std::optional<AtspiNode> edit
            = inRow(driver, buybackRow, QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Edit")));
        // An empty result means the row or its button wasn't found; testing it first keeps the
        // dereference from running on nothing.
        QVERIFY(checkRun(run, edit && driver.clickNode(*edit), name, "the buyback rule's Edit was not clicked"));
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("MESSAGE"), QStringLiteral("No buyback, so play it safe")),
            name, "the rule's message was not typed"));
        const qsizetype beforeRule = calloutRequestCount(run);
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save rule")), name, "\"Save rule\" was not clicked"));
        const QList<CalloutsCall> ruleSaved = waitForCalloutChanges(run, beforeRule, 1);
        QVERIFY2(checkRun(run,
                     ruleSaved.size() == 1 && ruleSaved.first().method == u"PUT"
                         && ruleSaved.first().path == u"/callouts/rules/conditional/conditional-sample-3",
                     name, "the rule was not saved"),
            qPrintable(describe(ruleSaved)));
        // Read from the fake only after the PUT has been seen, so the comparison is with the rule
        // as saved and not as it was before.
        const QJsonObject rawAfter = storedRule(run, QStringLiteral("conditional-sample-3"));
        QCOMPARE(rawAfter.value(QStringLiteral("text")).toString(), QStringLiteral("No buyback, so play it safe"));
        // The first comparison shows that the edit left the condition alone, whatever it was; the
        // next one spells it out, so the test also notices if the sample rule no longer holds the
        // condition this case is about.
        QCOMPARE(rawAfter.value(QStringLiteral("trigger")).toObject().value(QStringLiteral("when")),
            rawBefore.value(QStringLiteral("trigger")).toObject().value(QStringLiteral("when")));
        QCOMPARE(rawAfter.value(QStringLiteral("trigger")).toObject().value(QStringLiteral("when")),
            QJsonValue(QJsonObject { { "all",
                QJsonArray { QJsonObject { { "fact", "hero.buyback_available" }, { "op", "eq" }, { "value", false } } } } }));

        // A refused session: the staged change stays, with the reason.
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Save rule")),
                kSettingsEventLimitMs),
            name, "the rule editor stayed open"));
        QVERIFY(checkRun(run, clickButton(driver, atspiNameStarting(QStringLiteral("Built-in callouts"))), name,
            "the built-in tab was not clicked"));
        // The same edit as in the first test, but this run has its own changes: the callout starts
        // without an override, which the check of the stored rules below relies on.
        QVERIFY(checkRun(run,
            clickInRow(driver, QStringLiteral("Carry farm check"), QString::fromLatin1(kPushButton),
                QStringLiteral("Fifteen seconds later")),
            name, "the carry callout's plus was not clicked"));
        // Held a moment, so the reason is watched for before it comes: the
        // result line shows it for two seconds only.
        run.backend->role<CalloutsRole>()->script(
            { { 401, QString(), QByteArray(R"({"detail":"session expired"})"), 1500 } });
        const qsizetype beforeRefusal = calloutRequestCount(run);
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Save changes")), name, "Save was not clicked"));
        const QString expired = QStringLiteral("Session expired. Please sign in again.");
        // Looks in the tree without scrolling, since turning the wheel could use up the short time
        // the message is there.
        QVERIFY(checkRun(run,
            seenInTree(driver, QString::fromLatin1(kLabel), atspiNamed(expired), kSettingsEventLimitMs), name,
            "the refused save did not say the session expired"));
        // No further wait is needed: the message on screen is the outcome of the refused request,
        // so that request has already been recorded.
        const QList<CalloutsCall> refused = calloutChanges(run, beforeRefusal);
        // Exactly one write: the refusal must not be followed by a second try.
        QVERIFY2(refused.size() == 1 && refused.first().path == kBuiltinPath + QStringLiteral("carry_farm_check"),
            qPrintable(describe(refused)));
        // The fake must not have stored the change it refused; otherwise the row could look right
        // for the wrong reason.
        QVERIFY(!storedCalloutRules(run)
                     .value(QStringLiteral("builtin_overrides"))
                     .toObject()
                     .contains(QStringLiteral("carry_farm_check")));
        // The bar counts one change again, so the player can save it later without repeating the
        // edit.
        QVERIFY(checkRun(run,
            showsLabel(driver, QStringLiteral("1 unsaved change across all roles. Nothing is applied until you save.")),
            name, "the refused change did not stay staged"));
        QVERIFY(checkRun(run,
            inRow(driver, atspiNamed(QStringLiteral("Carry farm check")), QString::fromLatin1(kLabel),
                atspiNamed(QStringLiteral("Unsaved")))
                .has_value(),
            name, "the refused change is not shown as unsaved"));
        run.app->end();
    }

    // Previews words in the open dialog and checks both sides: what the coach was asked to speak,
    // and that neither the dialog nor the backend took the words as a change.
    void previewSpeaksTheTrimmedWords()
    {
        ProfileAppRun run;
        const QString failure = startOnCallouts(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_callouts_e2e_preview");
        const qsizetype before = calloutRequestCount(run);

        // Words being typed, heard before they are kept: the coach is asked
        // for them without the spaces around them.
        QVERIFY(checkRun(run,
            clickInRow(driver, QStringLiteral("First stack"), QString::fromLatin1(kPushButton), QStringLiteral("Edit")),
            name, "the reword dialog was not opened"));
        // Three spaces in front and two behind; the request to the coach must contain neither,
        // though the words were never saved.
        QVERIFY(checkRun(run, typeInto(driver, QStringLiteral("Words"), QStringLiteral("   Stack two camps now  ")),
            name, "the words were not typed"));
        QVERIFY(checkRun(run, clickButton(driver, QStringLiteral("Preview voice")), name,
            "\"Preview voice\" was not clicked"));
        QList<QJsonObject> previews;
        (void)QTest::qWaitFor(
            [&] {
                // The coach's requests are read from a file it reports to, so each round reads
                // that file anew until a preview appears or the time runs out.
                previews = coachBodies(run, QStringLiteral("/callout_preview"));
                return !previews.isEmpty();
            },
            kSettingsEventLimitMs);
        // One request whose body is the text alone: a second preview or an extra field would fail.
        // The message below tests for an empty list before it prints the first body.
        QVERIFY2(checkRun(run,
                     previews == QList<QJsonObject> { QJsonObject { { "text", "Stack two camps now" } } }, name,
                     "the coach was not asked for the trimmed words"),
            qPrintable(QString::number(previews.size())
                + (previews.isEmpty() ? QString()
                                      : u' ' + QString::fromUtf8(QJsonDocument(previews.first()).toJson()))));
        // Hearing them keeps nothing: the dialog stays, the backend is not asked.
        QVERIFY(checkRun(run,
            reach(driver, QString(), atspiNamed(QStringLiteral("Words"))).has_value(), name,
            "the reword dialog closed on the preview"));
        // Only writes count here; a GET that the editor makes meanwhile is left out by
        // calloutChanges().
        QVERIFY2(calloutChanges(run, before).isEmpty(), qPrintable(describe(calloutChanges(run, before))));
        run.app->end();
    }
};

QTEST_MAIN(CalloutsE2eTest)
#include "tst_callouts_e2e.moc"
