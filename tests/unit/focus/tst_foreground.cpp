/*
 * Tests how the app decides that it is in the foreground and what it stops when it isn't, on a
 * clock moved by hand and against a scripted window runner. Activation and focus events go to
 * WindowFocusNotifier, which updates its focus value and posts the matching state to the shared
 * AppLifecycle. TickersEnabled and FocusGatedPeriodic follow that state and mute or pause
 * accordingly. The fakes' coroutines finish without suspending, so results can be checked right
 * after a call or a clock step.
 */
#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/focus_gated_periodic.h"
#include "core/services/window_focus/initial_focus_seed.h"
#include "core/services/window_focus/tickers_enabled.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;
using S = AppLifecycleState;

Q_DECLARE_METATYPE(quorvalis::LifecycleState)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The runner's side of "quorvalis/window", answering from a script.
class FakeWindowChannel : public WindowChannel
{
public:
    // Scripted answers by method name. A method without an entry answers with an error, which is
    // not the same as notImplemented.
    QHash<QString, MethodReply> replies;
    QStringList calls;

    QCoro::Task<MethodReply> invokeMethod(QString method) override
    {
        // Recorded before answering, so tests can count queries, including those that fail.
        calls << method;
        co_return replies.value(method, MethodReply::error());
    }
    // Changes only what the next query answers and sends no event, while activate() sends an event
    // and leaves the answer alone. Tests use the two apart to make event and query disagree.
    void setActive(bool active) { replies["isAppActive"] = MethodReply::of(active); }
    void activate(const QVariant &arguments) { Q_EMIT incomingCall("appActivation", arguments); }
};

// The window manager as a second source of focus. As in the channel, the queried value and the
// emitted events are independent of each other.
class FakeWindowManager : public WindowFocusSource
{
public:
    bool focused = false;
    QCoro::Task<bool> isFocused() override { co_return focused; }
    void gain() { Q_EMIT focusGained(); }
    void lose() { Q_EMIT focusLost(); }
};

} // namespace

class TestForeground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foregroundRule_data()
    {
        QTest::addColumn<LifecycleState>("state");
        QTest::addColumn<std::optional<bool>>("focus");
        QTest::addColumn<bool>("expected");
        const std::optional<bool> unknown;
        // In these states the app is in the background even when the window reports focus.
        for (S s : { S::hidden, S::paused, S::detached }) {
            QTest::addRow("%s focused", lifecycleStateName(s))
                << LifecycleState(s) << std::optional<bool>(true) << false;
            QTest::addRow("%s unknown", lifecycleStateName(s)) << LifecycleState(s) << unknown << false;
        }
        QTest::addRow("resumed focused") << LifecycleState(S::resumed) << std::optional<bool>(true) << true;
        QTest::addRow("resumed blurred") << LifecycleState(S::resumed) << std::optional<bool>(false) << false;
        QTest::addRow("inactive focused") << LifecycleState(S::inactive) << std::optional<bool>(true) << true;
        QTest::addRow("inactive blurred") << LifecycleState(S::inactive) << std::optional<bool>(false) << false;
        QTest::addRow("unreported focused") << LifecycleState() << std::optional<bool>(true) << true;
        QTest::addRow("unreported blurred") << LifecycleState() << std::optional<bool>(false) << false;
        // With unknown focus the state decides alone: resumed and not yet reported count as
        // foreground, inactive does not.
        QTest::addRow("resumed unknown") << LifecycleState(S::resumed) << unknown << true;
        QTest::addRow("unreported unknown") << LifecycleState() << unknown << true;
        QTest::addRow("inactive unknown") << LifecycleState(S::inactive) << unknown << false;
    }

    void foregroundRule()
    {
        QFETCH(LifecycleState, state);
        QFETCH(std::optional<bool>, focus);
        QFETCH(bool, expected);
        QCOMPARE(lifecycleIsForeground(state, focus), expected);
    }

    void tickersMute500msAfterFocusLoss()
    {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::resumed);
        FakeWindowChannel runner;
        runner.setActive(true);
        WindowForegroundChannel channel(&runner);
        WindowFocusNotifier focus(channel, lifecycle, nullptr, clock);
        // The starting value comes from asking the runner, before any event.
        QCOMPARE(focus.value(), std::optional<bool>(true));
        TickersEnabled tickers(lifecycle, &focus, clock);
        QSignalSpy spy(&tickers, &TickersEnabled::valueChanged);
        QVERIFY(tickers.value());

        runner.setActive(false);
        // A loss is taken at once; only a gain has to be confirmed.
        runner.activate(QVariantMap { { "active", false } });
        QCOMPARE(focus.value(), std::optional<bool>(false));
        QCOMPARE(lifecycle.state(), LifecycleState(S::inactive)); // the notifier posted it
        // 499 ms after the loss the tickers still run, and one more millisecond reaches the 500 ms
        // limit. The boundary is checked from both sides.
        clock.advance(499ms);
        QVERIFY(tickers.value());
        clock.advance(1ms);
        QVERIFY(!tickers.value());
        QCOMPARE(spy.count(), 1);

        // Back within the grace: no mute at all.
        runner.setActive(true);
        runner.activate(QVariantMap { { "active", true } }); // inactive: confirmed after 300 ms
        QVERIFY(focus.hasPendingConfirmation());
        QVERIFY(!tickers.value());
        // After 300 ms the runner is asked again and agrees, so focus and lifecycle return and the
        // tickers restart without a delay.
        clock.advance(300ms);
        QCOMPARE(focus.value(), std::optional<bool>(true));
        QCOMPARE(lifecycle.state(), LifecycleState(S::resumed));
        QVERIFY(tickers.value());
        runner.activate(QVariantMap { { "active", false } });
        // The loss is at 0 and the return event at 200 ms, so its 300 ms confirmation falls due at
        // 500 ms, right at the limit. The signal count must stay at 2: one mute and one unmute
        // from before.
        clock.advance(200ms);
        runner.activate(QVariantMap { { "active", true } });
        clock.advance(300ms);
        // Runs well past the limit, so a mute timer that was left running would show.
        clock.advance(1000ms);
        QVERIFY(tickers.value());
        QCOMPARE(spy.count(), 2);
    }

    void tickersMuteAtOnceWhenHidden()
    {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::resumed);
        TickersEnabled tickers(lifecycle, nullptr, clock);
        QVERIFY(tickers.value());
        // No clock step follows: hidden skips the 500 ms grace that inactive gets.
        lifecycle.dispatch(S::hidden);
        QVERIFY(!tickers.value());
        // decide() is static and depends only on its two arguments, so single cases can be checked
        // without a clock or a notifier.
        QCOMPARE(TickersEnabled::decide(S::inactive, std::nullopt), TickersEnabled::Decision::muteAfterDelay);
        QCOMPARE(TickersEnabled::decide(S::paused, true), TickersEnabled::Decision::muteNow);
        QCOMPARE(TickersEnabled::decide(S::resumed, true), TickersEnabled::Decision::run);
        QCOMPARE(TickersEnabled::appValue(), std::optional<bool>()); // never installed
    }

    void activationThatDoesNotHoldIsIgnored()
    {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::inactive);
        FakeWindowChannel runner;
        // The runner keeps denying that the app is active, so the activation events below are
        // claims that its answer won't confirm.
        runner.setActive(false);
        WindowForegroundChannel channel(&runner);
        WindowFocusNotifier focus(channel, lifecycle, nullptr, clock);
        QCOMPARE(focus.value(), std::optional<bool>(false));
        runner.activate(QVariantMap { { "active", true } });
        runner.activate(QVariantMap { { "active", true } }); // a pending timer is not restarted
        clock.advance(300ms); // the runner still says inactive
        QCOMPARE(focus.value(), std::optional<bool>(false));
        QCOMPARE(lifecycle.state(), LifecycleState(S::inactive));
        runner.activate(QVariantMap { { "active", "yes" } }); // not a bool: ignored
        runner.activate(QVariant(true)); // not a map: ignored
        QVERIFY(!focus.hasPendingConfirmation());
    }

    void notImplementedIsRememberedAndEventsTakeOver()
    {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::resumed);
        FakeWindowChannel runner;
        // This reply marks the method as missing for good, so the notifier stops asking and relies
        // on the window manager's events.
        runner.replies["isAppActive"] = MethodReply::notImplemented();
        runner.replies["flashTaskbar"] = MethodReply::notImplemented();
        runner.replies["bringToForeground"] = MethodReply::of(true);
        WindowForegroundChannel channel(&runner);
        FakeWindowManager windowManager;
        windowManager.focused = true;
        WindowFocusNotifier focus(channel, lifecycle, &windowManager, clock);
        QVERIFY(!channel.isAppActiveSupported());
        QCOMPARE(focus.value(), std::optional<bool>(true)); // seeded from the window manager
        windowManager.lose();
        QCOMPARE(focus.value(), std::optional<bool>(false));
        QCOMPARE(lifecycle.state(), LifecycleState(S::inactive));
        windowManager.gain(); // no native query: committed at once
        QCOMPARE(focus.value(), std::optional<bool>(true));
        // One query over the whole test: after the first notImplemented neither the loss nor the
        // gain asks again.
        QCOMPARE(runner.calls.count("isAppActive"), 1);

        // Starts as true so that the false below must come from the call.
        bool flashed = true;
        // The references are passed as parameters, not captured: captures live in the closure,
        // which is a temporary here, while a coroutine may outlive it.
        [](WindowForegroundChannel &c, bool &out) -> QCoro::Task<> { out = co_await c.flashTaskbar(); }(
                                                      channel, flashed);
        QVERIFY(!flashed);
        QVERIFY(!channel.isNoActivateSupported());
        std::optional<ForegroundProcess> process;
        [](WindowForegroundChannel &c, std::optional<ForegroundProcess> &out) -> QCoro::Task<> {
            out = co_await c.foregroundProcess();
        }(channel, process);
        QVERIFY(!process);
        QCOMPARE(runner.calls.count("foregroundExe"), 0); // the family is marked missing
    }

    void foregroundProcessRecord()
    {
        FakeWindowChannel runner;
        // ownPid is the app's own process. 4242 differs from 17, so the record is not marked as
        // own.
        runner.replies["foregroundExe"]
            = MethodReply::of(QVariantMap { { "pid", 4242 }, { "exe", "dota2.exe" }, { "ownPid", 17 } });
        WindowForegroundChannel channel(&runner);
        std::optional<ForegroundProcess> process;
        [](WindowForegroundChannel &c, std::optional<ForegroundProcess> &out) -> QCoro::Task<> {
            out = co_await c.foregroundProcess();
        }(channel, process);
        QVERIFY(process);
        QCOMPARE(process->pid, 4242);
        QCOMPARE(process->exe.value_or(""), QStringLiteral("dota2.exe"));
        QVERIFY(!process->isOwn);
    }

    void gatedPeriodicWaitsForForeground()
    {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::hidden);
        int ticks = 0;
        QStringList noted;
        // The last argument is told the timer's name at each tick.
        FocusGatedPeriodic periodic(
            "game_analysis_refresh", 60s, [&ticks] { ++ticks; }, lifecycle, nullptr, clock,
            [&noted](const QString &name) { noted << name; });
        periodic.stop(); // before start: nothing
        periodic.start();
        // Started in the background, it is paused and holds no timer, so it doesn't wake the app.
        QVERIFY(periodic.isPaused());
        QVERIFY(!periodic.holdsTimer());
        clock.advance(120s);
        QCOMPARE(ticks, 0);

        lifecycle.dispatch(S::resumed); // ticks once at once, then every period
        QCOMPARE(ticks, 1);
        clock.advance(59s);
        QCOMPARE(ticks, 1);
        clock.advance(1s);
        QCOMPARE(ticks, 2);

        // Half a period passes before the pause. It is not carried over: after the return there is
        // one tick at once and the next a full 60 s later, not 30 s.
        clock.advance(30s);
        lifecycle.dispatch(S::inactive); // no focus known: background
        QVERIFY(!periodic.holdsTimer());
        clock.advance(10s);
        lifecycle.dispatch(S::resumed); // the period restarts from the return
        QCOMPARE(ticks, 3);
        clock.advance(59s);
        QCOMPARE(ticks, 3);
        clock.advance(1s);
        QCOMPARE(ticks, 4);
        QCOMPARE(noted.size(), 4);
        QCOMPARE(noted.first(), QStringLiteral("game_analysis_refresh"));

        // A second stop is harmless, and no tick follows either.
        periodic.stop();
        periodic.stop();
        clock.advance(120s);
        QCOMPARE(ticks, 4);

        // A timer made without a note of its own tells the process-wide one.
        QStringList byDefault;
        FocusGatedPeriodic::setDefaultFrameSourceNote([&byDefault](const QString &name) { byDefault << name; });
        FocusGatedPeriodic plain("pga_poll", 60s, [] { }, lifecycle, nullptr, clock);
        // Started in the foreground, it doesn't tick at once. The first tick comes after 60 s,
        // which is why a single note is expected from each timer.
        plain.start();
        periodic.start();
        clock.advance(60s);
        // The default is shared by the whole process, so it is cleared before it can reach other
        // tests or outlive the list it captures.
        FocusGatedPeriodic::setDefaultFrameSourceNote({});
        QCOMPARE(byDefault, QStringList { QStringLiteral("pga_poll") });
        QCOMPARE(noted.size(), 5); // its own note, not the default
    }

    void initialSeedMovesAnUnfocusedStartToInactive()
    {
        AppLifecycle lifecycle;
        lifecycle.dispatch(S::resumed);
        int asked = 0;
        InitialFocusSeed::apply(lifecycle, [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        // An unfocused answer is asked for a second time, and only then does the state move to
        // inactive.
        QCOMPARE(asked, 2);
        QCOMPARE(lifecycle.state(), LifecycleState(S::inactive));

        AppLifecycle focused;
        focused.dispatch(S::resumed);
        InitialFocusSeed::apply(focused, []() -> QCoro::Task<bool> { co_return true; });
        QCOMPARE(focused.state(), LifecycleState(S::resumed));

        AppLifecycle failing; // unreported state, query throws: quietly nothing
        // The co_return that is never reached makes this lambda a coroutine. The exception is
        // therefore stored in the task and surfaces when it is awaited, not at the call.
        InitialFocusSeed::apply(failing, []() -> QCoro::Task<bool> {
            throw std::runtime_error("window manager gone");
            co_return true;
        });
        QCOMPARE(failing.state(), LifecycleState());
    }
};

// The fakes stand in for the window system, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestForeground)
#include "tst_foreground.moc"
