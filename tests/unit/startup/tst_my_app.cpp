/*
 * Runs MyApp with its outside effects replaced by counters and recorded events, and checks how it
 * reacts to the app lifecycle, window closes and sign-in. Harness wires the callbacks and owns the
 * providers, the lifecycle and the clock; tests drive these directly and read the counters
 * afterwards. Closing the window and being detached are two ways to shut down that share one
 * app_quit event, so the tests also run one after the other.
 */
#include "core/navigation/router.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "root/my_app.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;

namespace {

// Already finished when it returns, so code awaiting it carries on at once and the tests can check
// results straight after a call.
QCoro::Task<> ready()
{
    co_return;
}

struct Harness
{
    ManualClock clock;
    AppLifecycle lifecycle;
    AppProviders providers;
    QStringList events;
    int quitSequences = 0;
    std::chrono::milliseconds quitBudget { 0 };
    int cacheClears = 0;
    int snackBars = 0;
    std::function<void()> snackBarView;
    // Declared last so that it is destroyed first, before the lifecycle, clock and providers it
    // was given pointers to.
    std::unique_ptr<MyApp> app;

    Harness()
    {
        MyApp::Collaborators c;
        c.providers = &providers;
        c.lifecycle = &lifecycle;
        c.clock = &clock;
        c.store = { [](const QString &) { return true; }, [] { return true; } };
        c.logEvent = [this](QString event) {
            events << event;
            return ready();
        };
        // Runs the coach stop the way the quit sequence does, then "exits".
        c.runQuitSequence = [this](MyApp::Action stopCoach, std::chrono::milliseconds budget) {
            ++quitSequences;
            quitBudget = budget;
            return stopCoach();
        };
        c.clearCacheKeepingKept = [this] {
            ++cacheClears;
            return ready();
        };
        c.showSessionReadySnackBar = [this](std::function<void()> view) {
            ++snackBars;
            snackBarView = std::move(view);
        };
        app = std::make_unique<MyApp>(std::move(c));
    }

    void signIn()
    {
        AuthProvider::Session s;
        s.state = AuthProvider::AuthState::authenticated;
        s.steamId = QStringLiteral("76561198000000001");
        s.token = QStringLiteral("t");
        // Puts the session in place directly, without a browser or a login request.
        providers.authProvider()->applySession(s);
    }
};

} // namespace

class TestMyApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resumeCancelsAPendingBrowserSignInOnly_data()
    {
        QTest::addColumn<bool>("browserOpened");
        QTest::addRow("browser opened") << true;
        QTest::addRow("copied link") << false;
    }
    void resumeCancelsAPendingBrowserSignInOnly()
    {
        QFETCH(bool, browserOpened);
        Harness h;
        AuthProvider *auth = h.providers.authProvider();
        auth->setUrlOpener(
            [browserOpened](QUrl, AuthProvider::LaunchMode) -> QCoro::Task<bool> { co_return browserOpened; });
        QCoro::Task<> login = auth->loginWithSteam();
        QCoro::waitFor(login);
        // The login call has returned, but the sign-in still counts as loading until an answer or
        // a cancel.
        QVERIFY(auth->isLoading());
        h.lifecycle.dispatch(AppLifecycleState::hidden);
        h.lifecycle.dispatch(AppLifecycleState::resumed);
        // Three seconds go safely past the 2 s limit, so the copied-link row shows that no cancel
        // comes, not that it is late.
        h.clock.advance(std::chrono::seconds(3));
        // Cancelled after 2 s unless the sign-in waits for the copied link.
        QCOMPARE(auth->isLoading(), !browserOpened);
        // In both rows the pending login state outlives the return to the app, even where loading
        // was cancelled.
        QCOMPARE(auth->pendingLoginState().has_value(), true);
    }

    void twoFastClosesRunOneQuit()
    {
        Harness h;
        QCOMPARE(h.events, QStringList({ "app_start" }));
        QVERIFY(!h.providers.goalSettingProvider()->isDisposed());
        h.app->onWindowClose();
        // The second close finds the first already under way and must add no quit sequence, event
        // or cache clearing.
        h.app->onWindowClose();
        QCOMPARE(h.quitSequences, 1);
        QCOMPARE(h.quitBudget, 15000ms);
        QCOMPARE(h.events, QStringList({ "app_start", "app_quit" }));
        QCOMPARE(h.cacheClears, 1);
        QVERIFY(h.app->isClosing());
        // The session lets go of the coach once it is stopped.
        QVERIFY(h.providers.goalSettingProvider()->isDisposed());

        // The soft exit that follows reports detached: nothing runs twice.
        h.lifecycle.dispatch(AppLifecycleState::detached);
        QCOMPARE(h.events.count("app_quit"), 1);
        QCOMPARE(h.cacheClears, 1);
    }

    void detachedRunsTheLightShutdown()
    {
        Harness h;
        h.lifecycle.dispatch(AppLifecycleState::detached);
        QCOMPARE(h.events, QStringList({ "app_start", "app_quit" }));
        // Polled, unlike in the close test, because disposal may need further turns of the event
        // loop here.
        QTRY_VERIFY(h.providers.goalSettingProvider()->isDisposed());
        QCOMPARE(h.quitSequences, 0);
        QCOMPARE(h.cacheClears, 0); // no cache clearing on this path
        h.app->onWindowClose(); // app_quit is sent at most once
        QCOMPARE(h.events.count("app_quit"), 1);
    }

    void routerStartsAtLoginAndFollowsSignIn()
    {
        Harness h;
        QCOMPARE(h.app->router()->location(), QStringLiteral("/login"));
        // No navigation call is made: the change of session alone moves the router.
        h.signIn();
        QCOMPARE(h.app->router()->location(), QStringLiteral("/performance-profile"));
    }
};

QTEST_GUILESS_MAIN(TestMyApp)
#include "tst_my_app.moc"
