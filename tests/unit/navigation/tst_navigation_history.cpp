#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"

#include <QSignalSpy>
#include <QTest>

using quorvalis::NavigationHistory;
using quorvalis::RedirectInputs;
using quorvalis::Router;

namespace {

// A signed-in player who finished every set-up step: no redirects except
// the ones a test asks for.
struct SignedIn
{
    bool gsi = true;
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
        QCOMPARE(history.forwardStack(), QStringList({ "/profile", "/settings" }));
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile" }));

        history.goForward();
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        QCOMPARE(history.forwardStack(), QStringList({ "/profile" }));

        router.go("/session"); // a new navigation empties the forward stack
        QVERIFY(!history.canGoForward());
        QCOMPARE(history.backStack(), QStringList({ "/performance-profile", "/goals", "/settings" }));
    }

    void sameLocationRecordsNothing()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/goals");
        QSignalSpy spy(&history, &NavigationHistory::changed);
        router.go("/goals");
        history.goForward(); // empty forward stack: nothing
        QCOMPARE(spy.count(), 0);
    }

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
        fresh.attach(&router);
        QVERIFY(!fresh.canGoBack());
        fresh.goBack();
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
    }

    void resetLocationsClearBothStacks()
    {
        SignedIn world;
        Router router(world.source());
        NavigationHistory history;
        history.attach(&router);
        router.go("/goals");
        router.go("/settings");
        history.goBack();
        QVERIFY(history.canGoBack() && history.canGoForward());

        QSignalSpy spy(&history, &NavigationHistory::changed);
        world.gsi = false; // GSI lost: the refresh sends the player to set-up
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/gsi-setup"));
        QVERIFY(!history.canGoBack());
        QVERIFY(!history.canGoForward());
        QVERIFY(!history.current());
        QCOMPARE(spy.count(), 1);
    }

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
};

QTEST_GUILESS_MAIN(TestNavigationHistory)
#include "tst_navigation_history.moc"
