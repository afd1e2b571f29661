/*
 * Checks how the back and forward stacks of NavigationHistory follow a real Router. Each test
 * builds a set of inputs, a router that reads them and a history attached to that router, then
 * navigates and compares the stacks with the location. The router resolves redirects first, so the
 * history sees just the location finally reached. Calls to goBack and goForward travel the other
 * way, from the history to the router, and pass the same leave hook as go. The inputs are read
 * again on each navigation or refresh, which lets a test force a redirect halfway through.
 */
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using quorvalis::NavigationHistory;
using quorvalis::RedirectInputs;
using quorvalis::Router;

namespace {

// A signed-in player who finished every set-up step: no redirects except
// the ones a test asks for.
struct SignedIn
{
    // The one input the tests vary. A change takes effect at the router's next go or refresh, not
    // by itself.
    bool gsi = true;
    // The returned function keeps a pointer to this struct, so the struct must outlive the router.
    // The tests declare it first for that reason.
    Router::InputsSource source()
    {
        return [this](const QString &path) { return RedirectInputs { false, true, true, gsi, false, false, path }; };
    }
};

} // namespace

class TestNavigationHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks back two steps, forward one, and then branches off to a new location.
    void backTwiceThenForward()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        // The signed-in router started at "/login" and was sent to the profile tab.
        QCOMPARE(history.current().value_or(QString()), QStringLiteral("/performance-profile"));
        router.go("/goals");
        router.go("/settings");
        router.go("/profile");
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile", "/goals", "/settings" }));

        history.goBack();
        history.goBack();
        QCOMPARE(router.location(), QStringLiteral("/goals"));
        QCOMPARE(history.current().value_or(QString()), QStringLiteral("/goals"));
        // The nearest forward step is last in the list: going back from "/profile" put it in first
        // and "/settings" after it, so goForward takes "/settings".
        QCOMPARE(history.forwardStack(), QStringList({ "/profile", "/settings" }));
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile" }));

        history.goForward();
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        QCOMPARE(history.forwardStack(), QStringList({ "/profile" }));

        router.go("/session"); // a new navigation empties the forward stack
        QVERIFY(!history.canGoForward());
        // The branch starts from "/settings", which therefore joins the back stack as its newest
        // entry.
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile", "/goals", "/settings" }));
    }

    void sameLocationRecordsNothing()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/goals");
        // Created after the first visit to "/goals", so that only the repeated navigation and the
        // empty forward step could be counted.
        QSignalSpy spy(&history, &NavigationHistory::changed);
        router.go("/goals");
        history.goForward(); // empty forward stack: nothing
        QCOMPARE(spy.count(), 0);
    }

    // The start location and 51 visits leave 51 places behind the current one. The cap of 50 drops
    // the oldest, "/performance-profile", so the stack runs from match 0 to match 49 while match
    // 50 is current.
    void stacksAreCappedAtFifty()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        for (int i = 0; i < 51; ++i)
            router.go(QStringLiteral("/postgame-game-analysis/%1").arg(i));
        QCOMPARE(history.backStack().size(), 50);
        QCOMPARE(history.backStack().first(), QStringLiteral("/postgame-game-analysis/0"));
        QCOMPARE(history.backStack().last(), QStringLiteral("/postgame-game-analysis/49"));
    }

    void backWithEmptyStackGoesHome()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/diagnostics");
        NavigationHistory fresh; // attached to the same router, no history yet
        // A history takes the router's present location as its current one and starts with empty
        // stacks, even when another history on the same router already holds entries.
        fresh.attach(&router);
        QVERIFY(!fresh.canGoBack());
        fresh.goBack();
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
    }

    // Reaching a set-up location wipes the history, so Back cannot lead out of the set-up step
    // into pages visited before it.
    void resetLocationsClearBothStacks()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/goals");
        router.go("/settings");
        history.goBack();
        // Both stacks must hold something first, or the clearing below would prove nothing. Here
        // "/performance-profile" is behind and "/settings" ahead.
        QVERIFY(history.canGoBack() && history.canGoForward());

        QSignalSpy spy(&history, &NavigationHistory::changed);
        world.gsi = false; // GSI lost: the refresh sends the player to set-up
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/gsi-setup"));
        QVERIFY(!history.canGoBack());
        QVERIFY(!history.canGoForward());
        // The set-up location itself is not recorded as current either.
        QVERIFY(!history.current());
        // Clearing both stacks and the current entry is announced as one change.
        QCOMPARE(spy.count(), 1);
    }

    // The router starts on "/gsi-setup", which leaves the history without a current entry.
    // "/diagnostics" thus becomes the first entry and pushes nothing, and the redirected step adds
    // "/performance-profile" but no trace of "/gsi-setup".
    void redirectRecordsOnlyTheReachedLocation()
    {
        SignedIn world;
        world.gsi = false;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        world.gsi = true;
        router.go("/diagnostics");
        router.go("/gsi-setup"); // configured: redirected to the profile tab
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
        QCOMPARE(history.backStack(), QStringList({ "/diagnostics" }));
        QCOMPARE(history.current().value_or(QString()), QStringLiteral("/performance-profile"));
    }

    // A page holding the location (unsaved changes) is asked before go,
    // Back and Forward; what it holds moves nothing until it lets go.
    void leaveHookHoldsEveryNavigationAway()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/goals");
        router.go("/settings");
        history.goBack();
        router.go("/settings/coach-callouts");
        // The new navigation dropped "/settings" from the forward stack and put "/goals" on the
        // back stack.
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile", "/goals" }));

        auto page = std::make_unique<QObject>();
        QStringList asked;
        std::function<void()> held;
        // Returning false holds the navigation, and calling proceed later completes it. Each
        // question overwrites the kept function, so after two questions it stands for the second
        // one.
        router.setLeaveHook(page.get(), [&](const QString &target, std::function<void()> proceed) {
            asked << target;
            held = std::move(proceed);
            return false;
        });

        router.go("/profile");
        history.goBack();
        history.goForward(); // nothing ahead: not asked
        router.go("/settings/coach-callouts"); // staying: not asked
        router.refresh();
        // Five calls, two questions: only the step to "/profile" and the Back to "/goals" would
        // have left the page.
        QCOMPARE(asked, QStringList({ "/profile", "/goals" }));
        QCOMPARE(router.location(), QStringLiteral("/settings/coach-callouts"));
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile", "/goals" }));
        QVERIFY(history.forwardStack().isEmpty());

        // The last held navigation (Back) completes once, as a Back.
        held();
        // The second call must do nothing. Another step back would leave the player on
        // "/performance-profile" with an empty back stack.
        held();
        QCOMPARE(router.location(), QStringLiteral("/goals"));
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile" }));
        QCOMPARE(history.forwardStack(), QStringList({ "/settings/coach-callouts" }));

        // A hook that lets go at once, then one whose owner is gone.
        router.setLeaveHook(page.get(), [&](const QString &target, std::function<void()>) {
            asked << target;
            return true;
        });
        history.goForward();
        QCOMPARE(router.location(), QStringLiteral("/settings/coach-callouts"));
        // The hook lives only as long as its owner, so destroying the page frees the router
        // without a call to clearLeaveHook.
        page.reset();
        QVERIFY(!router.hasLeaveHook());
        router.go("/profile");
        QCOMPARE(router.location(), QStringLiteral("/profile"));
        // The two held questions and the one for the forward step. The last go had no hook to ask.
        QCOMPARE(asked.size(), 3);
    }

    // Clearing needs the owner that set the hook, so a page going away late cannot remove the hook
    // of the page that followed it.
    void anotherOwnerCannotClearTheHook()
    {
        SignedIn world;
        Router router(world.source());
        QObject page;
        QObject other;
        router.setLeaveHook(&page, [](const QString &, std::function<void()>) { return false; });
        router.clearLeaveHook(&other);
        router.go("/goals");
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
        router.clearLeaveHook(&page);
        router.go("/goals");
        QCOMPARE(router.location(), QStringLiteral("/goals"));
    }
};

// These classes need no window system, so a core application object is enough.
QTEST_GUILESS_MAIN(TestNavigationHistory)
#include "tst_navigation_history.moc"
