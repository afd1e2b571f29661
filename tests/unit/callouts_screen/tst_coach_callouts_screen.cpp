// The callouts editor page over a real provider and an in-memory backend:
// tab labels, the unsaved-changes guard on tab switches and on leaving the
// page (go, Back, Forward), the first load, the tabs' load state, and the
// voice preview button.
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "support/manual_clock.h"
#include "support/scripted_callouts_remote.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/coach_callouts/screen/callout_preview_controller.h"
#include "presentation/screens/coach_callouts/screen/callout_unsaved_dialog.h"
#include "presentation/screens/coach_callouts/screen/coach_callouts_screen_controller.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

using namespace quorvalis;
using namespace quorvalis::test;
using Answer = CoachCalloutsScreenController::GuardAnswer;

namespace {

// The guard's dialog as a test drives it: each question stays open until
// the test answers it.
struct ScriptedDialog
{
    // Each question as "title|body", in the order asked. Entries stay after the answer, so a test
    // can count questions over several steps.
    QStringList asked;
    // Points into the waiting coroutine's frame and turns null by itself when that frame is
    // destroyed. Null therefore means that no question is waiting.
    QPointer<DialogResult> open;

    void answer(const QVariant &value)
    {
        // A failed check returns from this helper only, not from the test that called it. It keeps
        // the next line from using a null pointer.
        QVERIFY(open);
        open->resolve(value);
    }
};

// Plays the dialog for the page. The task runs up to its co_await inside the call, so the question
// is already noted and open when the caller gets the task back. It then sleeps until the test
// resolves the result, and turns the value into the guard's answer. The dialog pointer is borrowed
// and must outlive the question.
QCoro::Task<std::optional<Answer>> askScripted(ScriptedDialog *dialog, QString title, QString body)
{
    dialog->asked << title + u'|' + body;
    DialogResult result;
    // Has to come before the co_await, or the test would have nothing to answer. The result is a
    // local of the coroutine, so it lives exactly as long as the question does.
    dialog->open = &result;
    co_return guardAnswerFrom(co_await qCoro(&result, &DialogResult::resolved));
}

// A catalog rule that fires at a fixed second. Both editable flags are set because the tests stage
// new times for these rules.
CatalogRule timedRule(const QString &id, qint64 at)
{
    CatalogRule rule;
    rule.id = id;
    rule.role = QStringLiteral("All Roles");
    rule.text = QStringLiteral("Stack the camp");
    rule.trigger.atTimeSeconds = at;
    rule.timeEditable = true;
    rule.enabledEditable = true;
    return rule;
}

// Sets the time and nothing else, which is why the expected PUT bodies hold at_time_seconds alone.
BuiltinOverride movedTo(qint64 at)
{
    BuiltinOverride value;
    value.atTimeSeconds = at;
    return value;
}

// The flags are the same for every path and only the path is passed through, so the router sees
// one unchanging session however often it asks.
Router::InputsSource signedIn()
{
    return [](const QString &path) { return RedirectInputs { false, true, true, true, false, false, path }; };
}

} // namespace

// Each test gets a new remote, provider and router from init() and builds its own page with
// makePage(). Rules are loaded first, then changes are staged, then the page is asked to switch
// tabs or the router to move. The dialog script decides when the guard goes on, so a test can look
// at the state while the question is still open.
class TestCoachCalloutsScreen : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedCalloutsRemote> m_remote;
    std::unique_ptr<CoachCalloutsProvider> m_provider;
    std::unique_ptr<Router> m_router;
    ScriptedDialog m_dialog;
    QStringList m_screenViews;

    // The page borrows the provider and the router as plain pointers and the callbacks capture
    // this fixture. Each test keeps its page in a local variable, so it is gone before init()
    // replaces those objects for the next test.
    std::unique_ptr<CoachCalloutsScreenController> makePage()
    {
        CoachCalloutsScreenController::Collaborators c;
        c.provider = m_provider.get();
        c.logScreenView = [this](const QString &screen) { m_screenViews << screen; };
        c.askUnsaved = [this](QString title, QString body) {
            return askScripted(&m_dialog, std::move(title), std::move(body));
        };
        c.router = m_router.get();
        return std::make_unique<CoachCalloutsScreenController>(std::move(c));
    }

    // Loads through the real provider and waits for the end. The record is cleared afterwards, so
    // the calls and load counts a test compares start from zero and hold only what the test itself
    // caused.
    void loadRules()
    {
        QCoro::waitFor(m_provider->loadRules(true));
        QVERIFY(m_provider->hasRules());
        m_remote->calls.clear();
        m_remote->loads = 0;
    }

    // Stages new times for the first rules: stage(2) moves rule_0 to 600 and rule_1 to 615. The
    // catalog has them at 300 and 305, so each staged time is a real change. The count must stay
    // within the three rules that init() creates.
    void stage(int count)
    {
        for (int i = 0; i < count; ++i)
            m_provider->stageBuiltin(QStringLiteral("rule_%1").arg(i), movedTo(600 + 15 * i));
        QCOMPARE(m_provider->pendingBuiltinCount(), count);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the staged changes or questions of the one before.
    void init()
    {
        m_remote = std::make_shared<ScriptedCalloutsRemote>();
        // The ids must match the ones stage() builds from its loop index.
        m_remote->state.rules = { timedRule("rule_0", 300), timedRule("rule_1", 305), timedRule("rule_2", 420) };
        m_provider = std::make_unique<CoachCalloutsProvider>(m_remote);
        m_provider->updateAuth(QStringLiteral("token"));
        m_router = std::make_unique<Router>(signedIn());
        // Starts on the editor's own path, so that a later go() to another path is a departure the
        // page can hold.
        m_router->go(QStringLiteral("/settings/coach-callouts"));
        m_dialog = {};
        m_screenViews.clear();
    }

    // A count is added to a label only when it is above zero: with 3 prompts and 0 rules the
    // second tab reads "Timed prompts · 3" and the third keeps its bare name. The built-in tab has
    // no count in these rows.
    void tabLabels_data()
    {
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("rules");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("labels");
        QTest::addRow("nothing loaded") << 0 << 0 << false
                                        << QStringList { "Built-in callouts", "Timed prompts", "Conditional rules" };
        QTest::addRow("three prompts") << 3 << 0 << true
                                       << QStringList { "Built-in callouts", "Timed prompts \u00B7 3",
                                              "Conditional rules" };
        QTest::addRow("one of each kind") << 1 << 1 << true
                                          << QStringList { "Built-in callouts", "Timed prompts \u00B7 1",
                                                 "Conditional rules \u00B7 1" };
    }

    void tabLabels()
    {
        QFETCH(int, prompts);
        QFETCH(int, rules);
        QFETCH(bool, loaded);
        QFETCH(QStringList, labels);
        // Default-made entries are enough here, as the labels depend on how many there are and not
        // on their contents.
        m_remote->state.customPrompts.resize(prompts);
        m_remote->state.conditionalPrompts.resize(rules);
        if (loaded)
            loadRules();
        auto page = makePage();
        QCOMPARE(page->tabLabels(), labels);
        // The chips carry the labels, their keys and icons.
        const QVariantList segments = page->segments();
        QCOMPARE(segments.size(), 3);
        const QStringList icons { "record_voice_over", "alarm_add", "rule" };
        for (int i = 0; i < 3; ++i) {
            const QVariantMap segment = segments.at(i).toMap();
            QCOMPARE(segment.value("key").toString(), QStringLiteral("callouts-tab-%1").arg(i));
            QCOMPARE(segment.value("label").toString(), labels.at(i));
            QCOMPARE(segment.value("icon").toString(), icons.at(i));
        }
    }

    void labelsFollowTheProvider()
    {
        auto page = makePage();
        // The page is built before the rules are loaded, so the new count can reach it only
        // through the provider's change, not through its constructor.
        QSignalSpy spy(page.get(), &CoachCalloutsScreenController::providerChanged);
        m_remote->state.customPrompts.resize(2);
        loadRules();
        QVERIFY(spy.count() > 0);
        QCOMPARE(page->tabLabels().at(1), QStringLiteral("Timed prompts \u00B7 2"));
    }

    void guardBodyCountsChanges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        QTest::addRow("one") << 1
                             << "You have 1 built-in callout change that are not saved yet. Save them, or discard them?";
        QTest::addRow("two") << 2
                             << "You have 2 built-in callout changes that are not saved yet. Save them, or discard them?";
    }

    void guardBodyCountsChanges()
    {
        QFETCH(int, count);
        QFETCH(QString, body);
        loadRules();
        stage(count);
        auto page = makePage();
        page->selectTab(1);
        // Compared without waiting: selectTab() runs the guard up to its question before it
        // returns.
        QCOMPARE(m_dialog.asked, QStringList { "Unsaved callout changes|" + body });
        QVERIFY(page->guarding());
        // An invalid variant is what a dialog closed without a choice gives. The question is
        // settled here so that the page does not end with its guard still waiting.
        m_dialog.answer(QVariant());
        QTRY_VERIFY(!page->guarding());
    }

    // Leaving the built-in tab with staged changes: each answer's outcome.
    void leavingTheBuiltinTab_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("staged");
        QTest::addColumn<QStringList>("calls");
        // Loads after the answer: a save that went through reloads the rules.
        QTest::addColumn<int>("reloads");
        QTest::addColumn<QString>("resultLine");
        QTest::addRow("keep editing") << QVariant("cancel") << false << 0 << 2 << QStringList() << 0 << "";
        QTest::addRow("dismissed") << QVariant() << false << 0 << 2 << QStringList() << 0 << "";
        QTest::addRow("discard") << QVariant("discard") << false << 2 << 0 << QStringList() << 0 << "";
        // Both changes are sent in rule order, one PUT each, followed by one reload. Only then is
        // nothing left staged and the wanted tab selected.
        QTest::addRow("save") << QVariant("save") << false << 2 << 0
                              << QStringList { R"(PUT rule_0 {"at_time_seconds":600})",
                                     R"(PUT rule_1 {"at_time_seconds":615})" }
                              << 1 << "";
        // The first refusal ends the save: rule_1 is not sent, nothing is reloaded, and both
        // changes stay staged on the tab the player tried to leave.
        QTest::addRow("save fails") << QVariant("save") << true << 0 << 2
                                    << QStringList { R"(PUT rule_0 {"at_time_seconds":600})" } << 0
                                    << "Backend refused";
    }

    void leavingTheBuiltinTab()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, saveFails);
        QFETCH(int, selected);
        QFETCH(int, staged);
        QFETCH(QStringList, calls);
        QFETCH(int, reloads);
        QFETCH(QString, resultLine);
        loadRules();
        stage(2);
        if (saveFails)
            m_remote->refuseWith = QStringLiteral("Backend refused");
        auto page = makePage();
        QSignalSpy selection(page.get(), &CoachCalloutsScreenController::selectedIndexChanged);
        page->selectTab(2);
        // No tab change while the question is open.
        QCOMPARE(page->selectedIndex(), 0);
        // This second request is dropped, not queued and not put in place of the first. The rows
        // that do leave expect tab 2, which was asked for before the question opened.
        page->selectTab(1);
        QCOMPARE(m_dialog.asked.size(), 1);
        m_dialog.answer(answer);
        QTRY_VERIFY(!page->guarding());
        QCOMPARE(page->selectedIndex(), selected);
        // Staying must be silent as well: a signal for an unchanged index would make the view
        // redraw its selection for nothing.
        QCOMPARE(selection.count(), selected == 0 ? 0 : 1);
        QCOMPARE(m_provider->pendingBuiltinCount(), staged);
        QCOMPARE(m_remote->calls, calls);
        QCOMPARE(m_remote->loads, reloads);
        QCOMPARE(page->builtinResult()->text(), resultLine);
        // The colour is checked only for the failing row, since the line has no text in the
        // others.
        if (!resultLine.isEmpty())
            QCOMPARE(page->builtinResult()->color(), ResultLineController::kErrorColor);
    }

    void switchesThatNeverAsk()
    {
        loadRules();
        auto page = makePage();
        // Nothing staged: the built-in tab is left at once.
        page->selectTab(1);
        QCOMPARE(page->selectedIndex(), 1);
        // Staged changes do not hold the other tabs.
        stage(1);
        // The change was staged while tab 1 was selected. The guard looks at the tab being left,
        // and only the built-in tab at index 0 owns these changes.
        page->selectTab(2);
        QCOMPARE(page->selectedIndex(), 2);
        page->selectTab(0);
        QCOMPARE(page->selectedIndex(), 0);
        // The selected tab's own chip, and chips that do not exist.
        page->selectTab(0);
        // A change is still staged and tab 0 is selected, so these calls would ask if the guard
        // ran before the checks for the current index and the range 0 to 2.
        page->selectTab(3);
        page->selectTab(-1);
        QCOMPARE(page->selectedIndex(), 0);
        QVERIFY(m_dialog.asked.isEmpty());
        QCOMPARE(m_provider->pendingBuiltinCount(), 1);
    }

    // Any navigation away asks while changes are staged; staying is free.
    void leavingThePageAsks()
    {
        loadRules();
        NavigationHistory history;
        history.attach(m_router.get());
        auto page = makePage();
        stage(1);

        // The navigation is held, not refused: the router keeps its location while the question is
        // open, and the answer decides whether the move goes through.
        m_router->go(QStringLiteral("/settings"));
        QCOMPARE(m_dialog.asked.size(), 1);
        // A second navigation while the question is open asks nothing more.
        history.goBack();
        QCOMPARE(m_dialog.asked.size(), 1);
        m_dialog.answer(QStringLiteral("cancel"));
        QTRY_VERIFY(!page->guarding());
        QCOMPARE(m_router->location(), QStringLiteral("/settings/coach-callouts"));

        // Back in the title bar: a failed save keeps the player here.
        m_remote->refuseWith = QStringLiteral("Session expired. Please sign in again.");
        history.goBack();
        QCOMPARE(m_dialog.asked.size(), 2);
        // A save that fails counts like "cancel" for the navigation, so the change is not lost
        // with the page. The backend's message goes to the built-in tab's result line.
        m_dialog.answer(QStringLiteral("save"));
        QTRY_VERIFY(!page->guarding());
        QCOMPARE(m_router->location(), QStringLiteral("/settings/coach-callouts"));
        QCOMPARE(page->builtinResult()->text(), QStringLiteral("Session expired. Please sign in again."));
        QCOMPARE(m_provider->pendingBuiltinCount(), 1);

        // Discarding lets the held navigation complete.
        m_router->go(QStringLiteral("/settings"));
        m_dialog.answer(QStringLiteral("discard"));
        // The router moves only after the answer has passed back through the waiting guard, so the
        // location is polled here and not compared at once.
        QTRY_COMPARE(m_router->location(), QStringLiteral("/settings"));
        QCOMPARE(m_provider->pendingBuiltinCount(), 0);

        // A closed page holds nothing; its staged changes stay with the provider.
        stage(1);
        page.reset();
        m_router->go(QStringLiteral("/goals"));
        // With no page to hold it, the move completes inside go() and needs no waiting. The three
        // questions counted below are the first go(), the goBack() after its answer, and the go()
        // that was discarded.
        QCOMPARE(m_router->location(), QStringLiteral("/goals"));
        QCOMPARE(m_dialog.asked.size(), 3);
        QCOMPARE(m_provider->pendingBuiltinCount(), 1);
    }

    void answerAfterThePageClosedChangesNothing()
    {
        loadRules();
        stage(1);
        auto page = makePage();
        page->selectTab(1);
        // The page goes while its question is open. The waiting coroutine and its dialog result
        // outlive it, which is why the answer can still be given.
        page.reset();
        m_dialog.answer(QStringLiteral("discard"));
        // The pointer turning null shows that the dialog coroutine has finished. The short wait
        // after it lets a late continuation run, so a discard reaching the provider would show in
        // the count.
        QTRY_VERIFY(m_dialog.open.isNull());
        QTest::qWait(10);
        QCOMPARE(m_provider->pendingBuiltinCount(), 1);
    }

    void screenViewAndFirstLoad()
    {
        auto page = makePage();
        page->pageShown();
        QCOMPARE(m_screenViews, QStringList { "coach_callouts" });
        // The load hangs on the first frame, not on pageShown(), which only logs the view. The
        // page is thus on screen before the request starts.
        page->firstFrameShown();
        QTRY_VERIFY(m_provider->hasRules());
        QCOMPARE(m_remote->loads, 1);
        // Reopened in the same session: the rules held are shown.
        auto again = makePage();
        again->firstFrameShown();
        QCOMPARE(m_remote->loads, 1);
    }

    void failedFirstLoadLeavesThePageWorking()
    {
        m_remote->loadFailure = QStringLiteral("Could not reach the server.");
        auto page = makePage();
        page->firstFrameShown();
        QTRY_COMPARE(m_provider->loadErrorText(), QStringLiteral("Could not reach the server."));
        QVERIFY(!m_provider->hasRules());
        // The tabs show the failure and their own retry; the page switches
        // tabs without rules.
        page->selectTab(2);
        QCOMPARE(page->selectedIndex(), 2);
        page->selectTab(0);
        QCOMPARE(page->selectedIndex(), 0);
        // Still one load: switching tabs does not retry by itself after a failure.
        QCOMPARE(m_remote->loads, 1);
    }

    void previewButton()
    {
        QStringList sent;
        QStringList notices;
        QPointer<DialogResult> coach;
        CalloutPreviewController::Collaborators c;
        // Stands for the coach and leaves each request open until the test answers it. After the
        // wait the coroutine uses only its own locals, so it can finish even when the button that
        // called it is gone.
        c.preview = [&](QString text) -> QCoro::Task<bool> {
            sent << text;
            DialogResult answer;
            coach = &answer;
            const QVariant accepted = co_await qCoro(&answer, &DialogResult::resolved);
            co_return accepted.toBool();
        };
        c.notify = [&](const QString &text) { notices << text; };
        auto button = std::make_unique<CalloutPreviewController>(c);

        // Text of spaces only counts as empty: the button is off, and a direct play() is ignored
        // as well.
        button->setText(QStringLiteral("   "));
        QVERIFY(!button->enabled());
        button->play();
        QVERIFY(sent.isEmpty());

        button->setText(QStringLiteral("  Ward the river  "));
        QVERIFY(button->enabled());
        button->play();
        // The second press arrives while the first is unanswered and is dropped, so one request is
        // sent, with the outer spaces trimmed.
        button->play();
        QCOMPARE(sent, QStringList { "Ward the river" });
        QVERIFY(button->playing());
        QVERIFY(!button->enabled());

        // The coach is not running: the notice, and the button is back.
        coach->resolve(false);
        QTRY_VERIFY(!button->playing());
        QVERIFY(button->enabled());
        QCOMPARE(notices, QStringList { CalloutPreviewController::kCoachNeededText });

        button->play();
        // An accepted preview adds no notice, so the count stays at the one from the refusal.
        coach->resolve(true);
        QTRY_VERIFY(!button->playing());
        QCOMPARE(notices.size(), 1);

        // An answer after the button left the screen is dropped.
        button->play();
        // Three requests in all: the refused one, the accepted one and the one now waiting.
        QCOMPARE(sent.size(), 3);
        button.reset();
        coach->resolve(false);
        QTRY_VERIFY(coach.isNull());
        QTest::qWait(10);
        QCOMPARE(notices.size(), 1);
    }

    void previewNoticeReplacesOthersAndLeaves()
    {
        // Declared before the queue that uses it, so it is destroyed after it.
        ManualClock clock;
        SnackBarQueue queue(clock);
        queue.show({ QStringLiteral("Your session summary is ready."), QStringLiteral("View"), {}, {} });
        queue.show({ QStringLiteral("Second"), {}, {}, {} });
        SnackBarEntry notice;
        notice.text = CalloutPreviewController::kCoachNeededText;
        notice.leavesAfter = std::chrono::milliseconds(4000);
        // Drops the entry on show and the one waiting behind it, so nothing is pending and the
        // notice appears at once. Its 4000 ms start here: it still shows at 3999 and leaves on the
        // next millisecond.
        queue.replaceAll(notice);
        QCOMPARE(queue.text(), CalloutPreviewController::kCoachNeededText);
        QCOMPARE(queue.pending(), 0);
        clock.advance(std::chrono::milliseconds(3999));
        QVERIFY(queue.showing());
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!queue.showing());
    }
};

// A core application without a window system is enough, as controllers and no views are tested.
// Its event loop is still needed by waitFor() and the polling checks.
QTEST_GUILESS_MAIN(TestCoachCalloutsScreen)
#include "tst_coach_callouts_screen.moc"
