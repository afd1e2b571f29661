// The built-in callouts tab over the real provider and its staging rules,
// with a scripted backend and scripted dialogs: what is listed and counted,
// every staging operation with its default rule and limits, role-scoped
// event changes, and the save with its clash check, order and outcomes.

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/coach_callouts/builtin/builtin_callouts_controller.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "builtin_callouts_catalog.h"
#include "support/scripted_callouts_remote.h"

#include <QTest>

#include <deque>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Dialog answers, taken in order; what was asked is recorded.
struct ScriptedDialogs
{
    // An empty optional in any of these queues stands for a dialog closed without an answer, which
    // is different from an answer such as false or 0.
    std::deque<std::optional<qint64>> times;
    std::deque<std::optional<QString>> words;
    std::deque<std::optional<QString>> scopes;
    std::deque<std::optional<qint64>> thresholds;
    std::deque<std::optional<bool>> clashAnswers;
    QStringList asked;
    QList<QList<CalloutClash>> clashesShown;

    // An exhausted queue gives a default-made T. Since the queues hold optionals, that is the same
    // empty answer as a cancelled dialog, so an unscripted question changes nothing instead of
    // crashing the test. Such a question still shows up in asked or clashesShown.
    template<typename T>
    static T next(std::deque<T> &queue)
    {
        if (queue.empty())
            return T {};
        // The front is copied out first because pop_front destroys the element and returns
        // nothing.
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    // The lambdas capture this, so the struct must stay at its address and outlive the controller
    // that receives them. Rig ensures both by declaring dialogs ahead of tab.
    void into(BuiltinCalloutsCollaborators &c)
    {
        c.pickTime = [this](QString title, qint64 start, int maxMinutes) -> QCoro::Task<std::optional<qint64>> {
            // Title, start in seconds and upper bound in minutes are flattened into one string, so
            // a test can check what the controller asked for with a plain list compare, for
            // example "time Stack camp 600 90".
            asked << QStringLiteral("time %1 %2 %3").arg(title).arg(start).arg(maxMinutes);
            co_return next(times);
        };
        // The middle argument is left unnamed and unrecorded; the tests look at the id and at the
        // words the dialog opens with, which show whether staged text is offered again.
        c.reword = [this](QString id, QString, QString current) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("reword %1 %2").arg(id, current);
            co_return next(words);
        };
        c.askScope = [this](QString verb, QString name, QString role) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("scope %1 %2 %3").arg(verb, name, role);
            co_return next(scopes);
        };
        c.editThreshold = [this](QString id, qint64 current, qint64 def) -> QCoro::Task<std::optional<qint64>> {
            asked << QStringLiteral("threshold %1 %2 %3").arg(id).arg(current).arg(def);
            co_return next(thresholds);
        };
        // There are three outcomes here: true goes ahead with the save, while false and no answer
        // both leave it unsent. The whole clash list is kept so that its labels and seconds can be
        // compared.
        c.confirmClashes = [this](QList<CalloutClash> clashes) -> QCoro::Task<std::optional<bool>> {
            clashesShown << clashes;
            co_return next(clashAnswers);
        };
    }
};

// Member order matters. The controller holds pointers to provider, clock and dialogs, so tab comes
// last and is destroyed first. The remote is shared because the provider takes it as well, while
// tests go on scripting it and reading its calls.
struct Rig
{
    std::shared_ptr<ScriptedCalloutsRemote> remote = std::make_shared<ScriptedCalloutsRemote>();
    CoachCalloutsProvider provider { remote };
    ManualClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<BuiltinCalloutsController> tab;

    // With load set to false the provider is left without rules, which is how a test reaches the
    // view before the first load.
    explicit Rig(CalloutRulesState state = catalog(), bool load = true)
    {
        // The backend must hold its state before loadRules runs, since that call fetches from it.
        remote->state = std::move(state);
        provider.updateAuth(QStringLiteral("token"));
        if (load)
            QVERIFY(runUntilDone(provider.loadRules())->done);
        BuiltinCalloutsCollaborators c;
        c.provider = &provider;
        c.clock = &clock;
        dialogs.into(c);
        tab = std::make_unique<BuiltinCalloutsController>(std::move(c));
    }

    // An empty result means that nothing is staged under the key. A staged reset is an entry whose
    // value is empty; it comes back as a default BuiltinOverride, so it still counts as present
    // here. Use stagedKeys to check that staging is empty.
    std::optional<BuiltinOverride> staged(const QString &key) const
    {
        for (const auto &[k, v] : provider.pendingBuiltins()) {
            if (k == key)
                return v.value_or(BuiltinOverride {});
        }
        return std::nullopt;
    }
    // Keys keep the order of pendingBuiltins, and tests compare them as a list, so order is part
    // of what is checked.
    QStringList stagedKeys() const
    {
        QStringList keys;
        for (const auto &entry : provider.pendingBuiltins())
            keys << entry.first;
        return keys;
    }
    // Drives the task to its end before returning, so the checks that follow see its final effect.
    // The task's own result is dropped; tests read the provider, the dialogs or the remote
    // instead.
    template<typename T>
    void run(QCoro::Task<T> task)
    {
        QVERIFY(runUntilDone(std::move(task))->done);
    }
};

QStringList ids(const QList<BuiltinRowView> &rows)
{
    QStringList out;
    for (const BuiltinRowView &r : rows)
        out << r.ruleId;
    return out;
}

// Segments come as a list of maps, as QML would read them. The index follows the order timed,
// smart, events.
QString segmentLabel(const BuiltinCalloutsController &tab, int index)
{
    return tab.kindSegments().at(index).toMap().value(QStringLiteral("label")).toString();
}

} // namespace

// Lets addColumn and QFETCH carry an optional time in the nudge table, where "nothing staged" has
// to differ from a staged 0.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestBuiltinCalloutsController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts from the defaults of a fresh tab, Carry and timed. The label's 3 is the two Carry
    // rows plus the one row for every role, so the lists and the counts are checked against each
    // other.
    void listingAndCounts()
    {
        Rig rig;
        BuiltinCalloutsController &tab = *rig.tab;
        QCOMPARE(tab.view(), QStringLiteral("content"));
        QCOMPARE(tab.selectedRole(), QStringLiteral("Carry"));
        QCOMPARE(tab.selectedKind(), QStringLiteral("timed"));
        QCOMPARE(ids(tab.roleRowViews()), (QStringList { "stack_camp", "pull_camp" }));
        QCOMPARE(ids(tab.allRolesRowViews()), (QStringList { "horn_countdown" }));
        // Counts take the role's and every role's rules; hidden events never.
        QCOMPARE(segmentLabel(tab, 0), QStringLiteral("Timed \u00B7 3"));
        QCOMPARE(segmentLabel(tab, 1), QStringLiteral("Smart \u00B7 1"));
        QCOMPARE(segmentLabel(tab, 2), QStringLiteral("On events \u00B7 2"));
        QCOMPARE(tab.summary(), (QVariantList { 4, 0, 1 }));

        tab.selectKind(QStringLiteral("events"));
        QCOMPARE(ids(tab.roleRowViews()), (QStringList { "lasthit_good" }));
        QCOMPARE(ids(tab.allRolesRowViews()), (QStringList { "roshan_spawn_imminent" }));
        QVERIFY(tab.showEventsNote());
        // Mid has no smart rule in this catalog, although the same segment counted one for Carry,
        // so the list must follow the role as well as the kind.
        tab.selectRole(QStringLiteral("Mid"));
        tab.selectKind(QStringLiteral("smart"));
        QCOMPARE(tab.emptyTitle(), QStringLiteral("No smart callouts for this role yet"));
        // Staged changes count as customised at once.
        tab.nudge(QStringLiteral("stack_camp"), 15);
        // The nudged rule belongs to Carry while Mid and smart are selected. Staging goes by rule
        // id and ignores what is on screen, so the middle number rises from 0 to 1 and the save
        // bar speaks of all roles.
        QCOMPARE(tab.summary(), (QVariantList { 4, 1, 1 }));
        QCOMPARE(tab.saveBarText(),
            QStringLiteral("1 unsaved change across all roles. Nothing is applied until you save."));
    }

    void loadStates()
    {
        Rig rig(catalog(), false);
        QCOMPARE(rig.tab->view(), QStringLiteral("none"));
        rig.remote->loadFailure = QStringLiteral("The callouts service is down.");
        rig.run(rig.provider.loadRules());
        QCOMPARE(rig.tab->view(), QStringLiteral("error"));
        QCOMPARE(rig.tab->errorText(), QStringLiteral("The callouts service is down."));
        // The failure has to be lifted before retry, or the second load would end in the same
        // error view.
        rig.remote->loadFailure.reset();
        // No task is handed back by retry, so the result is polled for instead of awaited.
        rig.tab->retry();
        QTRY_COMPARE(rig.tab->view(), QStringLiteral("content"));
    }

    // Staging holds differences from what is already in force. Switching back on matches the
    // catalog, so the whole entry goes, rather than staying behind as enabled = true, and the save
    // bar hides with it.
    void switchOffAndOnLeavesNothing()
    {
        Rig rig;
        rig.tab->toggle(QStringLiteral("stack_camp"), false);
        QCOMPARE(rig.staged(QStringLiteral("stack_camp"))->enabled, std::optional<bool>(false));
        QVERIFY(rig.tab->saveBarShown());
        rig.tab->toggle(QStringLiteral("stack_camp"), true);
        QVERIFY(rig.stagedKeys().isEmpty());
        QVERIFY(!rig.tab->saveBarShown());
    }

    // The stack camp starts at 600 s and the horn countdown at 60 s, so each limit row goes past
    // its bound.
    void nudgeLimits_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("steps"); // signed count of 15 s steps
        QTest::addColumn<std::optional<qint64>>("staged");

        const QString stack = QStringLiteral("stack_camp");
        QTest::newRow("back to the catalog time drops the entry") << stack << 0 << std::optional<qint64>();
        // Forty steps of 15 s take 600 down to 0; the forty-first would give -15 and is held at 0.
        // The expected value is a staged 0, not an absent entry.
        QTest::newRow("earlier stops at 0:00") << stack << -41 << std::optional<qint64>(0);
        // 5400 is reached after 320 steps, so the remaining 80 have to leave the time where it is.
        QTest::newRow("later stops at 90:00") << stack << 400 << std::optional<qint64>(5400);
        // Countdown rules have their own, lower bound: 60 goes to 75, then 90, and three more
        // steps change nothing.
        QTest::newRow("countdown stops at 1:30") << QStringLiteral("horn_countdown") << 5 << std::optional<qint64>(90);
    }
    void nudgeLimits()
    {
        QFETCH(QString, id);
        QFETCH(int, steps);
        QFETCH(std::optional<qint64>, staged);
        Rig rig;
        // Out and back for the "0" row; otherwise straight on.
        if (steps == 0) {
            rig.tab->nudge(id, 15);
            rig.tab->nudge(id, -15);
        }
        for (int i = 0; i < std::abs(steps); ++i)
            rig.tab->nudge(id, steps < 0 ? -15 : 15);
        const std::optional<BuiltinOverride> o = rig.staged(id);
        // An absent entry and an entry without a time both read as empty here, while a time staged
        // at 0:00 stays a real value.
        QCOMPARE(o ? o->atTimeSeconds : std::nullopt, staged);
    }

    // The dialog is told its bound in whole minutes, 1 and 90. Answers of 1:59 and 90:40 fit those
    // minutes yet lie beyond 90 s and 5400 s, so the controller has to clamp after the dialog
    // closes. The third answer is a cancel and must stage nothing.
    void pickedTimesAreClamped()
    {
        Rig rig;
        rig.dialogs.times = { 119, 5440, std::nullopt };
        rig.run(rig.tab->pickTimeTask(QStringLiteral("horn_countdown")));
        rig.run(rig.tab->pickTimeTask(QStringLiteral("stack_camp")));
        rig.run(rig.tab->pickTimeTask(QStringLiteral("pull_camp")));
        QCOMPARE(rig.dialogs.asked,
            (QStringList { "time Horn countdown 60 1", "time Stack camp 600 90", "time Pull camp 900 90" }));
        QCOMPARE(rig.staged(QStringLiteral("horn_countdown"))->atTimeSeconds, std::optional<qint64>(90));
        QCOMPARE(rig.staged(QStringLiteral("stack_camp"))->atTimeSeconds, std::optional<qint64>(5400));
        QVERIFY(!rig.staged(QStringLiteral("pull_camp")));
    }

    void thresholdAndHold()
    {
        Rig rig;
        const QString gold = QStringLiteral("gold_unspent");
        // Two far-out values and a cancel come before the usable one. The check after the loop
        // shows that none of them stops a later edit from landing.
        rig.dialogs.thresholds = { 100000, -1, std::nullopt, 2000 };
        for (int i = 0; i < 4; ++i)
            rig.run(rig.tab->editThresholdTask(gold));
        // With nothing staged, the current value and the default passed to the dialog are both the
        // catalog's 1500.
        QCOMPARE(rig.dialogs.asked.first(), QStringLiteral("threshold gold_unspent 1500 1500"));
        QCOMPARE(rig.staged(gold)->value, std::optional<qint64>(2000));

        // A hold picked back at the catalog's is no change of its own.
        rig.dialogs.times = { 45, 20 };
        rig.run(rig.tab->editHoldTask(gold));
        // The hold reuses the time dialog with its own title and a bound of 10 minutes, starting
        // at the catalog's 20 s.
        QCOMPARE(rig.dialogs.asked.last(), QStringLiteral("time Gold unspent: must stay true for 20 10"));
        QCOMPARE(rig.staged(gold)->durationSeconds, std::optional<qint64>(45));
        rig.run(rig.tab->editHoldTask(gold));
        // Picking 20 again clears the duration field alone. The entry itself must survive because
        // it still carries the threshold staged earlier.
        QCOMPARE(rig.staged(gold)->durationSeconds, std::optional<qint64>());
        QCOMPARE(rig.staged(gold)->value, std::optional<qint64>(2000));
    }

    void rewordKeepsOtherFields()
    {
        Rig rig;
        const QString id = QStringLiteral("stack_camp");
        rig.tab->nudge(id, 15);
        // The nudge above has already staged 615, so both answers are merged into an existing
        // entry and must not replace it.
        rig.dialogs.words = { QStringLiteral("Stack it"), QStringLiteral("Default words") };
        rig.run(rig.tab->rewordTask(id));
        QCOMPARE(rig.staged(id)->text, std::optional<QString>(QStringLiteral("Stack it")));
        QCOMPARE(rig.staged(id)->atTimeSeconds, std::optional<qint64>(615));
        // Back to the catalog words: no text, the time stays.
        rig.run(rig.tab->rewordTask(id));
        // The second dialog opens with the staged words, not the catalog's, so an unsaved edit can
        // be continued.
        QCOMPARE(rig.dialogs.asked.last(), QStringLiteral("reword stack_camp Stack it"));
        QCOMPARE(rig.staged(id)->text, std::optional<QString>());
        QCOMPARE(rig.staged(id)->atTimeSeconds, std::optional<qint64>(615));
    }

    // Event rules can be changed for one role or for every role, and the two are staged under
    // different keys: the lowercased role, a colon and the id for one role, the plain id for all.
    void roleScopedMute()
    {
        Rig rig;
        const QString id = QStringLiteral("roshan_spawn_imminent");
        rig.tab->selectKind(QStringLiteral("events"));
        rig.dialogs.scopes = { std::nullopt, QStringLiteral("this") };
        rig.run(rig.tab->toggleTask(id, false));
        // Closing the scope question cancels the mute altogether; no default scope is assumed.
        QVERIFY(rig.stagedKeys().isEmpty());
        rig.run(rig.tab->toggleTask(id, false));
        QCOMPARE(rig.dialogs.asked.last(), QStringLiteral("scope Mute Roshan spawn imminent Carry"));
        QCOMPARE(rig.stagedKeys(), (QStringList { "carry:" + id }));
        QCOMPARE(rig.staged("carry:" + id)->enabled, std::optional<bool>(false));
        BuiltinRowView row = rig.tab->allRolesRowViews().first();
        QVERIFY(!row.on && row.pending);
        QCOMPARE(row.tags.last().label, QStringLiteral("Carry only"));

        // A role-scoped entry must not leak: for Mid the same rule is still on, has nothing
        // pending and carries no role tag.
        rig.tab->selectRole(QStringLiteral("Mid"));
        row = rig.tab->allRolesRowViews().first();
        QVERIFY(row.on);
        QVERIFY(!row.pending);
        QVERIFY(!row.tags.last().label.endsWith(QStringLiteral(" only")));

        // Rewording for all roles lands under the plain id.
        rig.dialogs.words = { QStringLiteral("Roshan soon") };
        rig.dialogs.scopes = { QStringLiteral("all") };
        rig.run(rig.tab->rewordTask(id));
        QCOMPARE(rig.staged(id)->text, std::optional<QString>(QStringLiteral("Roshan soon")));
        // The plain entry holds the new words alone. Carry's mute stays under its own key and is
        // not copied across.
        QCOMPARE(rig.staged(id)->enabled, std::optional<bool>());

        // Back on Carry, switching on clears Carry's own override only.
        rig.tab->selectRole(QStringLiteral("Carry"));
        // The scopes queue is empty by now, so a scope question would count as cancelled and leave
        // both keys staged. Carry's key disappearing shows that switching back on went through
        // without an answer.
        rig.run(rig.tab->toggleTask(id, true));
        QCOMPARE(rig.stagedKeys(), (QStringList { id }));
    }

    // With role scoping missing from the capabilities there is no choice to offer, so the mute
    // goes straight under the plain id. As nothing was saved for this rule, reset just drops the
    // staged entry.
    void withoutRoleScopeEventsAreForEveryRole()
    {
        CalloutRulesState s = catalog();
        s.capabilities = { QStringLiteral("builtin_text") };
        Rig rig(s);
        const QString id = QStringLiteral("roshan_spawn_imminent");
        rig.run(rig.tab->toggleTask(id, false));
        QVERIFY(rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.stagedKeys(), (QStringList { id }));
        rig.tab->reset(id);
        QVERIFY(rig.stagedKeys().isEmpty());
    }

    // The capability is enforced twice: the row hides its edit control, and the task called
    // directly returns before opening the dialog, leaving the scripted words unused.
    void rewordNeedsTheCapability()
    {
        CalloutRulesState s = catalog();
        s.capabilities.clear();
        Rig rig(s);
        rig.dialogs.words = { QStringLiteral("Anything") };
        rig.run(rig.tab->rewordTask(QStringLiteral("stack_camp")));
        QVERIFY(rig.dialogs.asked.isEmpty());
        QVERIFY(!rig.tab->roleRowViews().first().showEdit);
    }

    void catalogFlagsBoundTheChanges()
    {
        CalloutRulesState s = catalog();
        // The loop takes rules by reference so that the flags change in s itself, before s is
        // handed to the rig.
        for (CatalogRule &r : s.rules)
            r.timeEditable = r.enabledEditable = r.thresholdEditable = r.durationEditable = false;
        Rig rig(s);
        rig.dialogs.times = { 700, 30 };
        rig.dialogs.thresholds = { 10 };
        rig.tab->nudge(QStringLiteral("stack_camp"), 15);
        rig.tab->toggle(QStringLiteral("stack_camp"), false);
        rig.run(rig.tab->pickTimeTask(QStringLiteral("stack_camp")));
        rig.run(rig.tab->editHoldTask(QStringLiteral("gold_unspent")));
        rig.run(rig.tab->editThresholdTask(QStringLiteral("gold_unspent")));
        // Checked as well as the staging, because a locked field must not even open its dialog,
        // whatever the answer would have been.
        QVERIFY(rig.dialogs.asked.isEmpty());
        QVERIFY(rig.stagedKeys().isEmpty());
    }

    void saveWithClashes()
    {
        Rig rig;
        const QString id = QStringLiteral("stack_camp");
        // 20:00 lies within 10 s of the carry prompt at 20:05.
        rig.dialogs.times = { 1200 };
        rig.run(rig.tab->pickTimeTask(id));
        // One answer for each of the three saves. Declining and closing the dialog must both send
        // nothing and keep the staging, so the third attempt still has the same change to send.
        rig.dialogs.clashAnswers = { false, std::nullopt, true };
        rig.run(rig.tab->saveTask());
        rig.run(rig.tab->saveTask());
        QVERIFY(rig.remote->calls.isEmpty());
        QCOMPARE(rig.stagedKeys(), (QStringList { id }));
        QCOMPARE(rig.dialogs.clashesShown.first(),
            (QList<CalloutClash> { { QStringLiteral("Stack camp \u2192 \u201CBuy wards\u201D"), 1205 } }));

        rig.run(rig.tab->saveTask());
        QCOMPARE(rig.remote->calls, (QStringList { R"(PUT stack_camp {"at_time_seconds":1200})" }));
        QVERIFY(rig.stagedKeys().isEmpty());
        QCOMPARE(rig.tab->resultLine()->text(), QStringLiteral("1 callout saved. Applies from your next match."));
        QCOMPARE(rig.tab->roleRowViews().size(), 2);
        // The staged entry is gone after the save, but the row stays marked, since the change now
        // counts as a saved override.
        QCOMPARE(rig.tab->roleRowViews().first().tags.last().label, QStringLiteral("Customised"));
    }

    // One change of each kind: a moved time, a reset and a switch. Because pull_camp has a saved
    // override, its reset is staged and sent as DELETE; without one there would be nothing to
    // remove.
    void saveSendsInStagingOrder()
    {
        CalloutRulesState s = catalog();
        BuiltinOverride saved;
        saved.atTimeSeconds = 930;
        s.builtinOverrides.insert(QStringLiteral("pull_camp"), saved);
        Rig rig(s);
        rig.tab->nudge(QStringLiteral("stack_camp"), -15);
        rig.tab->reset(QStringLiteral("pull_camp"));
        rig.tab->toggle(QStringLiteral("mid_rune"), false);
        rig.run(rig.tab->saveTask());
        // With no clash found the save must not ask. The answer queue is empty too, so a question
        // would have cancelled the save.
        QVERIFY(rig.dialogs.clashesShown.isEmpty());
        QCOMPARE(rig.remote->calls,
            (QStringList { R"(PUT stack_camp {"at_time_seconds":585})", "DELETE pull_camp",
                R"(PUT mid_rune {"enabled":false})" }));
        QCOMPARE(rig.tab->resultLine()->text(), QStringLiteral("3 callouts saved. Applies from your next match."));
        // The manual clock moves the full display time at once, so the line's expiry is tested
        // without real waiting.
        rig.clock.advance(ResultLineController::kShowTime);
        QVERIFY(rig.tab->resultLine()->text().isEmpty());
    }

    // A refused save reports the backend's own words in the error colour and leaves the change
    // staged, so the user can save again without redoing the edit.
    void failedSaveKeepsTheStaging()
    {
        Rig rig;
        rig.tab->nudge(QStringLiteral("stack_camp"), 15);
        rig.remote->refuseWith = QStringLiteral("Session expired. Please sign in again.");
        rig.run(rig.tab->saveTask());
        QCOMPARE(rig.tab->resultLine()->text(), QStringLiteral("Session expired. Please sign in again."));
        QCOMPARE(rig.tab->resultLine()->color(), ResultLineController::kErrorColor);
        QCOMPARE(rig.stagedKeys(), (QStringList { "stack_camp" }));
        QVERIFY(rig.tab->saveBarShown());
    }

    void nothingIsStagedIntoASaveInFlight()
    {
        Rig rig;
        rig.tab->nudge(QStringLiteral("stack_camp"), 15);
        TestGate gate;
        // The gate keeps the request open, so the checks below run while the save is under way. It
        // has to be opened before the test ends for the save to finish.
        rig.remote->hold = &gate;
        auto save = startTask(rig.tab->saveTask());
        QVERIFY(rig.provider.isSaving());
        QVERIFY(!rig.tab->roleRowViews().first().controlsEnabled);
        rig.tab->nudge(QStringLiteral("pull_camp"), 15);
        rig.tab->toggle(QStringLiteral("mid_rune"), false);
        // Discard is ignored as well; the entry being sent must still be there for the save to
        // finish with.
        rig.tab->discard();
        rig.dialogs.times = { 1000 };
        rig.run(rig.tab->pickTimeTask(QStringLiteral("pull_camp")));
        QCOMPARE(rig.stagedKeys(), (QStringList { "stack_camp" }));
        gate.open();
        QTRY_VERIFY(save->done);
        QCOMPARE(rig.remote->calls.size(), 1);
        // The staging is empty because the save completed and cleared its own entry; nothing from
        // the attempts made in between turns up afterwards.
        QVERIFY(rig.stagedKeys().isEmpty());
    }

    // The tab can be closed while its dialog is still open. The waiting task must then end quietly
    // and not stage the answer through a destroyed controller.
    void tabGoneDuringADialogChangesNothing()
    {
        Rig rig;
        BuiltinCalloutsCollaborators c;
        c.provider = &rig.provider;
        c.pickTime = [&rig](QString, qint64, int) -> QCoro::Task<std::optional<qint64>> {
            // This lambda was moved into the tab along with its collaborators, so its capture may
            // be gone after the reset. The answer is therefore a constant that needs no capture.
            rig.tab.reset();
            co_return 1000;
        };
        // Replaces the tab built by the rig; the provider is shared, so stagedKeys still sees
        // whatever this one would stage.
        rig.tab = std::make_unique<BuiltinCalloutsController>(std::move(c));
        auto pick = startTask(rig.tab->pickTimeTask(QStringLiteral("stack_camp")));
        QTRY_VERIFY(pick->done);
        QVERIFY(rig.stagedKeys().isEmpty());
    }
};

// An application object is needed here, because QTRY checks and the tasks rely on a running event
// loop.
QTEST_MAIN(TestBuiltinCalloutsController)
#include "tst_builtin_callouts_controller.moc"
