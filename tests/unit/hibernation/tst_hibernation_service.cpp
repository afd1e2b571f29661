/*
 * Drives the hibernation service through its hibernate and wake sequences in virtual time, with
 * fakes in place of the window, the runner channel and the focus sources. The window, the channel
 * and the focus query share one record of who has the focus, so minimising or a granted foreground
 * request shows up in what the others report. A request starts as a coroutine and then moves on
 * only as the test advances the manual clock, which lets a test stop halfway and look. Results are
 * read from the window's call log, the channel's calls, the recorded operations and the lifecycle
 * state.
 */
#include "core/services/game/game_monitor.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/services/window_focus/window_focus_notifier.h"
#include "core/services/window_focus/window_foreground_channel.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;
using H = HibernationState;
using S = AppLifecycleState;

// The data-driven tests carry these types in test columns, which store values as QVariant. The
// macro has to stand at global scope, hence the full names and the place before the unnamed
// namespace.
Q_DECLARE_METATYPE(quorvalis::HibernationState)
Q_DECLARE_METATYPE(quorvalis::MethodReply)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace {

// Sent as ownPid in every foregroundOf() reply. A reply whose pid is also 1000 means this
// application is in front; 4242, 8 and 77 in the tests stand for other processes.
constexpr qint64 kOwnPid = 1000;

// Where the focus is, as every fake reports it.
struct Desktop
{
    // Cleared by FakeWindow::minimize() and set by a granted bringToForeground call. Both
    // isAppActive and the rig's readFocus answer from it, so the two cannot disagree.
    bool focused = true;
    // A foreground request of the window takes effect.
    bool bringGivesFocus = true;
};

// Keeps the calls in order and enough state for the service to query. It changes the focus only on
// minimise; gaining it is left to the channel or to the test.
class FakeWindow final : public HibernationWindow
{
public:
    FakeWindow(Clock &clock, Desktop &desktop) : m_clock(clock), m_desktop(desktop) { }

    // One list for window calls and frames, so that a single comparison checks their order. The
    // purge test writes its own entries here as well.
    QStringList log;
    bool minimized = false;
    bool ready = true;
    // Virtual time one frame takes. A test sets it beyond kFrameLimit to get a frame that does not
    // end in time.
    std::chrono::milliseconds frameTime { 16 };
    // Name of the window call that shall throw. It can be set in the middle of a test, so that
    // hibernating works and only the following wake fails.
    QString throwOn;
    // The awake cache size follows from this: 1920 x 1080 pixels at 48 bytes each is 99532800, the
    // number the tests compare with.
    std::optional<QSizeF> size = QSizeF(1920, 1080);
    qint64 cacheBytes = 0;

    void minimize() override
    {
        // Comes before the state changes: when it throws, the window is neither logged as
        // minimised nor marked so, and keeps its focus.
        call("minimize");
        minimized = true;
        m_desktop.focused = false;
    }
    void restore() override
    {
        // Does not give focus. After a restore the window stays unfocused until bringToForeground
        // is granted, which is what the topmost pulse test relies on.
        call("restore");
        minimized = false;
    }
    void show() override { call("show"); }
    bool isMinimized() const override
    {
        // Throws here instead of through call(), which is not const and would also put a mere
        // query into the log.
        if (throwOn == u"isMinimized")
            throw std::runtime_error("isMinimized");
        return minimized;
    }
    void setAlwaysOnTop(bool on) override { call(on ? "topmost on" : "topmost off"); }
    bool readyToProduceFrames() const override { return ready; }
    QCoro::Task<> pumpFrame() override
    {
        // The two entries enclose the wait, so a frame that has begun but not ended can be told
        // from a finished one. "frame end" appears only once the clock has moved by frameTime.
        log << "frame";
        co_await m_clock.sleep(frameTime);
        log << "frame end";
    }
    std::optional<QSizeF> physicalSize() const override { return size; }
    // The window manager's calls, without the frames.
    QStringList calls() const
    {
        // Works on a copy; the log keeps its frames for tests that check where they fall.
        QStringList out = log;
        out.removeAll("frame");
        out.removeAll("frame end");
        return out;
    }
    void setRendererCacheBytes(qint64 bytes) override { cacheBytes = bytes; }

private:
    void call(const char *name)
    {
        // Throws before logging, so the log holds only calls that took effect.
        if (throwOn == QLatin1String(name))
            throw std::runtime_error(name);
        log << QString::fromLatin1(name);
    }
    Clock &m_clock;
    Desktop &m_desktop;
};

// Stands in for the runner's side of the channel. It answers without suspending, so a reply takes
// no virtual time, and a method with no entry in the replies is answered with an error.
class FakeWindowChannel final : public WindowChannel
{
public:
    explicit FakeWindowChannel(Desktop &desktop) : m_desktop(desktop) { }

    QHash<QString, MethodReply> replies;
    QStringList calls;

    QCoro::Task<MethodReply> invokeMethod(QString method) override
    {
        calls << method;
        // Answered from the desktop and not from the replies, so an entry for isAppActive there
        // would have no effect.
        if (method == u"isAppActive")
            co_return MethodReply::of(m_desktop.focused);
        // The focus moves before the reply is given and whatever the reply says, so a focus query
        // made afterwards already sees the new state.
        if (method == u"bringToForeground" && m_desktop.bringGivesFocus)
            m_desktop.focused = true;
        co_return replies.value(method, MethodReply::error());
    }
    // Sends the event only and leaves the desktop alone. A test sets desktop.focused first, so
    // that isAppActive agrees with the event when it is asked.
    void activate(bool active) { Q_EMIT incomingCall("appActivation", QVariantMap { { "active", active } }); }

private:
    Desktop &m_desktop;
};

// Says unfocused whatever the desktop holds, so it cannot be the source of a true value in the
// notifier.
class FakeWindowManager final : public WindowFocusSource
{
public:
    QCoro::Task<bool> isFocused() override { co_return false; }
};

MethodReply foregroundOf(qint64 pid, const QVariant &exe = {})
{
    // The exe key is left out altogether when no name is given, which is how a process without a
    // readable name is represented.
    QVariantMap map { { "pid", pid }, { "ownPid", kOwnPid } };
    if (exe.isValid())
        map.insert("exe", exe);
    return MethodReply::of(map);
}

struct Record
{
    // One finished operation as the service reports it. The time is measured on the manual clock
    // and is therefore exact enough to compare with ==.
    QString name;
    double milliseconds;
    bool failed;
};

// The service over fakes of everything it drives, on virtual time.
struct Rig
{
    // The order of the members matters: the channel, the notifier and the window are given
    // references to the clock, the desktop and the lifecycle, which have to be constructed before
    // them.
    ManualClock clock;
    Desktop desktop;
    AppLifecycle lifecycle;
    FakeWindowChannel channel { desktop };
    WindowForegroundChannel foreground { &channel };
    FakeWindowManager windowManager;
    WindowFocusNotifier notifier { foreground, lifecycle, &windowManager, clock };
    FakeWindow window { clock, desktop };
    // The fresh focus query fails.
    bool focusUnknown = false;
    // Read through a callback at the time of asking, so a test can switch it off after the service
    // has been built.
    bool autoHide = true;
    QList<Record> records;
    std::unique_ptr<HibernationService> service;

    // Stays null unless the test passes a check; the service then gets a null monitor and is
    // driven by direct calls alone.
    std::unique_ptr<GameMonitor> monitor;

    explicit Rig(GameMonitor::Check check = {})
    {
        if (check)
            monitor = std::make_unique<GameMonitor>(clock, std::move(check));
        // By default the runner grants everything and this application is in front. A test
        // overrides single entries before the step they are meant for.
        channel.replies["showNoActivate"] = MethodReply::of(true);
        channel.replies["flashTaskbar"] = MethodReply::of(true);
        channel.replies["stopFlash"] = MethodReply::of(true);
        channel.replies["bringToForeground"] = MethodReply::of(true);
        channel.replies["foregroundExe"] = foregroundOf(kOwnPid);
        // Done before the service exists, so it starts out with a lifecycle that is already
        // resumed.
        lifecycle.dispatch(S::resumed);
        HibernationService::Collaborators c;
        c.window = &window;
        c.foreground = &foreground;
        c.lifecycle = &lifecycle;
        c.clock = &clock;
        c.gameMonitor = monitor.get();
        c.autoHideDuringMatches = [this] { return autoHide; };
        c.readFocus = [this]() -> QCoro::Task<bool> {
            // The exception is kept in the task and thrown again where it is awaited. The service
            // thus sees "no answer" as a failure, distinct from an answer of false.
            if (focusUnknown)
                throw std::runtime_error("no focus answer");
            co_return desktop.focused;
        };
        c.focusNotifier = [this] { return &notifier; };
        c.recordOperation = [this](const QString &name, double ms, bool failed) {
            records.append({ name, ms, failed });
        };
        service = std::make_unique<HibernationService>(std::move(c));
        // Lets work that is already due run first; the clear below then removes the calls made
        // during setup, so tests count only their own.
        settle(0ms);
        channel.calls.clear();
    }

    // Advances virtual time in small steps until the task ends.
    bool finish(const std::shared_ptr<test::TaskOutcome<void>> &outcome, std::chrono::milliseconds limit = 20s)
    {
        // A task that is already done costs no time. Otherwise the clock stops at the first 10 ms
        // step after the end: a task of 16 ms leaves it 20 ms further on. A task still open at the
        // limit gives false.
        for (auto spent = 0ms; !outcome->done && spent < limit; spent += 10ms)
            clock.advance(10ms);
        return outcome->done;
    }
    bool finish(QCoro::Task<> task) { return finish(test::startTask(std::move(task))); }
    void run(std::chrono::milliseconds duration)
    {
        // For behaviour that has no task to wait for, such as the polling of the game monitor.
        for (auto spent = 0ms; spent < duration; spent += 10ms)
            clock.advance(10ms);
    }
    void settle(std::chrono::milliseconds step)
    {
        QCoreApplication::processEvents();
        clock.advance(step);
    }
    // True means that the request ended, not that the state changed. It is also true when hiding
    // is switched off or the minimise failed, so tests check the state separately.
    bool hibernate() { return finish(service->hibernate("match_started webhook")); }
    bool wake(bool defer = false) { return finish(service->wake("match_ended webhook", defer)); }
    QStringList recordNames() const
    {
        QStringList names;
        // Puts the outcome into the name, so one list comparison covers order, count and failure:
        // a wake that threw reads "wake failed".
        for (const Record &r : records)
            names << r.name + (r.failed ? " failed" : "");
        return names;
    }
};

} // namespace

class TestHibernationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultCacheSize_data()
    {
        // The size is width x height x 48 bytes: 1280.5 x 2 is 2561 pixels, or 122928 bytes, so
        // fractions are kept until after the multiplication. A missing, empty, negative or NaN
        // size gives the fallback, and so does 0.001 x 1, which comes to 0.048 bytes.
        QTest::addColumn<std::optional<QSizeF>>("size");
        QTest::addColumn<qint64>("bytes");
        QTest::addRow("1920 x 1080") << std::optional<QSizeF>(QSizeF(1920, 1080)) << qint64(99532800);
        QTest::addRow("fractional pixels") << std::optional<QSizeF>(QSizeF(1280.5, 2)) << qint64(122928);
        QTest::addRow("no view") << std::optional<QSizeF>() << HibernationService::kFallbackCacheBytes;
        QTest::addRow("empty view") << std::optional<QSizeF>(QSizeF(0, 900)) << HibernationService::kFallbackCacheBytes;
        QTest::addRow("below one byte") << std::optional<QSizeF>(QSizeF(0.001, 1))
                                        << HibernationService::kFallbackCacheBytes;
        QTest::addRow("negative") << std::optional<QSizeF>(QSizeF(-10, 10)) << HibernationService::kFallbackCacheBytes;
        QTest::addRow("not a number") << std::optional<QSizeF>(QSizeF(qQNaN(), 10))
                                      << HibernationService::kFallbackCacheBytes;
    }
    void defaultCacheSize()
    {
        QFETCH(std::optional<QSizeF>, size);
        QFETCH(qint64, bytes);
        QCOMPARE(HibernationService::defaultRendererCacheBytes(size), bytes);
    }

    void hibernatePurgesPumpsMinimisesThenPostsHidden()
    {
        Rig rig;
        QStringList order;
        // The failing task stands in the middle, so that the run of "last" proves that one purge
        // error does not end the others or the hibernation.
        for (const char *name : { "first", "failing", "last" }) {
            // The name is captured by value because the loop variable is gone when the task runs.
            // The list and the rig outlive the service's use of them and are captured by
            // reference.
            rig.service->registerPurgeTask([&order, name, &rig]() -> QCoro::Task<> {
                order << QString::fromLatin1(name);
                rig.window.log << "purge";
                if (QByteArrayView(name) == "failing")
                    throw std::runtime_error("purge failed");
                co_return;
            });
        }
        QSignalSpy states(rig.service.get(), &HibernationService::stateChanged);

        auto outcome = test::startTask(rig.service->hibernate("match started"));
        // Enough for the purges and the 16 ms frame, but short of the delay after which hidden is
        // posted. The task is therefore still open at the checks below.
        rig.clock.advance(100ms);
        // Drawn once more, then minimised; the engine has not gone hidden yet.
        QCOMPARE(rig.window.log, QStringList({ "purge", "purge", "purge", "frame", "frame end", "minimize" }));
        QCOMPARE(order, QStringList({ "first", "failing", "last" }));
        QCOMPARE(rig.service->state(), H::hibernating);
        QCOMPARE(rig.window.cacheBytes, HibernationService::kHibernatingCacheBytes);
        // Already recorded here, so the recorded time does not include the wait for the hidden
        // state.
        QCOMPARE(rig.recordNames(), QStringList { "hibernate" });
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::resumed));
        QVERIFY(!outcome->done);

        rig.clock.advance(HibernationService::kForceHiddenDelay);
        QVERIFY(outcome->done);
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::hidden));
        // Posting hidden is a lifecycle change and not a second change of the service's own state;
        // the next signal comes with the wake.
        QCOMPARE(states.count(), 1);
        QVERIFY(!rig.service->isBusy());

        // Woken with the window focused: the posted hidden state is undone.
        QVERIFY(rig.wake());
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::resumed));
        QCOMPARE(rig.window.cacheBytes, 99532800);
        QCOMPARE(rig.service->state(), H::awake);
        QCOMPARE(states.count(), 2);
    }

    void autoHideOffChangesNothing()
    {
        Rig rig;
        // Both requests still end normally, but reach neither the window nor the channel and leave
        // no record.
        rig.autoHide = false;
        QVERIFY(rig.hibernate());
        QVERIFY(rig.wake());
        QCOMPARE(rig.service->state(), H::awake);
        QVERIFY(rig.window.calls().isEmpty());
        QVERIFY(rig.channel.calls.isEmpty());
        QVERIFY(rig.records.isEmpty());
    }

    // The frame pump used to wait for a frame that a window nothing is drawn
    // for never ends: the sequence stayed busy and every later request only
    // queued behind it.
    void aFrameThatNeverEndsHoldsTheSequenceForOneSecondAtMost()
    {
        Rig rig;
        rig.window.frameTime = 24h;
        auto outcome = test::startTask(rig.service->hibernate("match started"));
        // One step before the limit the frame is still being waited for and nothing is minimised;
        // the next 10 ms reach the limit exactly.
        rig.clock.advance(HibernationService::kFrameLimit - 10ms);
        QVERIFY(!rig.window.minimized);
        rig.clock.advance(10ms);
        QVERIFY(rig.window.minimized);
        QCOMPARE(rig.service->state(), H::hibernating);
        QCOMPARE(rig.records.size(), 1);
        // The record covers the abandoned frame up to the limit and no more: 990 ms and 10 ms on
        // the manual clock.
        QCOMPARE(rig.records[0].milliseconds, 1000.0);
        rig.clock.advance(HibernationService::kForceHiddenDelay);
        QVERIFY(outcome->done);
        QVERIFY(!rig.service->isBusy());
        QVERIFY(rig.wake());
        QCOMPARE(rig.service->state(), H::awake);
        QVERIFY(!rig.window.minimized);
        // The abandoned frame still ends on its own time, and frees its frame.
        rig.clock.advance(24h);
    }

    void noFrameIsPumpedWhenNoneCanBeDrawn_data()
    {
        // The first row takes away the renderer, the other two put the engine into a state in
        // which it does not draw. The lifecycle state travels as an int and is cast back in the
        // test.
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("lifecycle");
        QTest::addRow("renderer not ready") << false << int(S::resumed);
        QTest::addRow("engine hidden") << true << int(S::hidden);
        QTest::addRow("engine paused") << true << int(S::paused);
    }
    void noFrameIsPumpedWhenNoneCanBeDrawn()
    {
        QFETCH(bool, ready);
        QFETCH(int, lifecycle);
        Rig rig;
        rig.window.ready = ready;
        rig.lifecycle.dispatch(S(lifecycle));
        QVERIFY(rig.hibernate());
        QCOMPARE(rig.window.calls(), QStringList { "minimize" });
        // The framework stopped drawing itself: nothing is forced.
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S(lifecycle)));
        // The service did not post hidden itself, so the wake has nothing to undo and leaves the
        // state where the framework put it.
        QVERIFY(rig.wake());
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S(lifecycle)));
    }

    // Requests that arrive while a hibernate runs collapse into one pending
    // target, the last one winning; a pending wake that must not be
    // deferred stays so.
    void requestsWhileBusy_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("gameInFront");
        QTest::addColumn<H>("end");
        QTest::addColumn<QStringList>("records");
        const QStringList both { "hibernate", "wake" };
        // The first hibernate is already running when these requests arrive. "wake, hibernate"
        // ends on the state that run reaches anyway, so nothing more is executed and there is one
        // record. "hibernate, wake" leaves a wake to run and gives two.
        QTest::addRow("hibernate, wake") << QStringList { "hibernate", "wake" } << false << H::awake << both;
        QTest::addRow("wake, hibernate") << QStringList { "wake", "hibernate" } << false << H::hibernating
                                         << QStringList { "hibernate" };
        // The wake does run and is recorded, but finds the game in front and leaves the window
        // hibernated.
        QTest::addRow("deferred wake, game in front") << QStringList { "wake defer" } << true << H::hibernating << both;
        // This row and the next give the two orders of the same pair: once a wake without deferral
        // is pending, a deferred one neither replaces it nor is needed to come first.
        QTest::addRow("wake then deferred wake, game in front")
            << QStringList { "wake", "wake defer" } << true << H::awake << both;
        QTest::addRow("deferred wake then wake, game in front")
            << QStringList { "wake defer", "wake" } << true << H::awake << both;
    }
    void requestsWhileBusy()
    {
        QFETCH(QStringList, requests);
        QFETCH(bool, gameInFront);
        QFETCH(H, end);
        QFETCH(QStringList, records);
        Rig rig;
        if (gameInFront)
            rig.channel.replies["foregroundExe"] = foregroundOf(4242, "dota2.exe");
        auto running = test::startTask(rig.service->hibernate("match started"));
        // Holds before the clock has moved at all: starting the task runs it up to its first wait,
        // so the requests below find a sequence in progress.
        QVERIFY(rig.service->isBusy());
        for (const QString &request : requests) {
            auto queued = request == u"hibernate"
                ? test::startTask(rig.service->hibernate("match_started webhook"))
                : test::startTask(rig.service->wake("wake", request.endsWith("defer")));
            // Queued, not run: it returns at once.
            QVERIFY(queued->done);
        }
        QVERIFY(rig.finish(running));
        QCOMPARE(rig.service->state(), end);
        QCOMPARE(rig.recordNames(), records);
        // Even the rows with a second hibernate request minimise once, since the target is already
        // reached.
        QCOMPARE(rig.window.log.count("minimize"), 1);
        QVERIFY(!rig.service->isBusy());
    }

    // What the wake does depends on who has the foreground.
    void wakeByForeground_data()
    {
        // There are three outcomes. With nobody else known to be in front the window is restored
        // and brought forward. With another application in front it is shown inactive and flashes,
        // or, if the wake may be deferred, stays hibernated.
        QTest::addColumn<MethodReply>("foreground");
        QTest::addColumn<MethodReply>("showReply");
        QTest::addColumn<bool>("defer");
        QTest::addColumn<H>("end");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<bool>("flashing");
        const MethodReply yes = MethodReply::of(true);
        const QStringList restored { "minimize", "restore", "show" };
        const QStringList untouched { "minimize" };
        const MethodReply game = foregroundOf(4242, "dota2.exe");
        QTest::addRow("no answer") << MethodReply::error() << yes << false << H::awake << restored << false;
        QTest::addRow("the desktop (no application)")
            << MethodReply::of(QVariant()) << yes << true << H::awake << restored << false;
        QTest::addRow("this application")
            << foregroundOf(kOwnPid, "quorvalis") << yes << true << H::awake << restored << false;
        // The shell counts as the desktop, so even a deferred wake goes ahead. The next row shows
        // that the name is compared without regard to case.
        QTest::addRow("explorer.exe") << foregroundOf(8, "explorer.exe") << yes << true << H::awake << restored
                                      << false;
        QTest::addRow("Explorer.EXE") << foregroundOf(8, "Explorer.EXE") << yes << true << H::awake << restored
                                      << false;
        QTest::addRow("the game") << game << yes << false << H::awake << untouched << true;
        QTest::addRow("the game, deferred") << game << yes << true << H::hibernating << untouched << false;
        // A foreign pid is enough to count as another application; the name is not needed.
        QTest::addRow("a process without a name") << foregroundOf(77) << yes << false << H::awake << untouched << true;
        // The pid is a string here and is not converted. The reply then counts as no answer, and
        // the wake is not deferred although a name is given.
        QTest::addRow("pid not a number") << MethodReply::of(QVariantMap { { "pid", "77" }, { "exe", "dota2.exe" } })
                                          << yes << true << H::awake << restored << false;
        // When the runner will not show the window inactive, the wake falls back to the full
        // restore rather than leave it minimised.
        QTest::addRow("show inactive refused")
            << game << MethodReply::of(false) << false << H::awake << restored << false;
        QTest::addRow("foreground query not implemented")
            << MethodReply::notImplemented() << yes << true << H::awake << restored << false;
    }
    void wakeByForeground()
    {
        QFETCH(MethodReply, foreground);
        QFETCH(MethodReply, showReply);
        QFETCH(bool, defer);
        QFETCH(H, end);
        QFETCH(QStringList, window);
        QFETCH(bool, flashing);
        Rig rig;
        QVERIFY(rig.hibernate());
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::hidden));
        // Set only now, so the hibernation ran with the default replies and only the wake sees the
        // row's foreground.
        rig.channel.replies["foregroundExe"] = foreground;
        rig.channel.replies["showNoActivate"] = showReply;
        rig.channel.calls.clear();
        QVERIFY(rig.wake(defer));
        QCOMPARE(rig.service->state(), end);
        // The window log is not cleared, so the minimise of the hibernation leads every list;
        // "untouched" means that nothing follows it.
        QCOMPARE(rig.window.calls(), window);
        QCOMPARE(rig.service->isFlashing(), flashing);
        QCOMPARE(rig.channel.calls.contains("flashTaskbar"), flashing);
        // The foreground is requested on the full restore only. Asking for it on the inactive path
        // would take the focus from the game.
        QCOMPARE(
            rig.channel.calls.contains("bringToForeground"), window == QStringList({ "minimize", "restore", "show" }));
        QCOMPARE(rig.recordNames(), QStringList({ "hibernate", "wake" }));
        // A deferred wake is recorded like any other, but keeps the small cache and the hidden
        // state.
        if (end == H::hibernating) {
            QCOMPARE(rig.window.cacheBytes, HibernationService::kHibernatingCacheBytes);
            QCOMPARE(rig.lifecycle.state(), LifecycleState(S::hidden));
        } else {
            QCOMPARE(rig.window.cacheBytes, 99532800);
            // Shown inactive is known unfocused; otherwise the focus decides.
            QCOMPARE(rig.lifecycle.state(), LifecycleState(flashing ? S::inactive : S::resumed));
        }
    }

    void theFlashStopsWhenTheWindowIsFocused()
    {
        Rig rig;
        QVERIFY(rig.hibernate());
        rig.channel.replies["foregroundExe"] = foregroundOf(4242, "dota2.exe");
        QVERIFY(rig.wake());
        QVERIFY(rig.service->isFlashing());
        rig.channel.calls.clear();

        // Focus on the window, confirmed by the runner.
        QCOMPARE(rig.notifier.value(), std::optional<bool>(false));
        // The desktop changes before the event is sent, so the confirming query after
        // kConfirmDelay finds the window focused.
        rig.desktop.focused = true;
        rig.channel.activate(true);
        rig.clock.advance(WindowFocusNotifier::kConfirmDelay);
        QCOMPARE(rig.notifier.value(), std::optional<bool>(true));
        QVERIFY(!rig.service->isFlashing());
        QCOMPARE(rig.channel.calls.count("stopFlash"), 1);
        // Once stopped it is not stopped again.
        rig.desktop.focused = false;
        rig.channel.activate(false);
        rig.clock.advance(10ms);
        rig.desktop.focused = true;
        rig.channel.activate(true);
        rig.clock.advance(WindowFocusNotifier::kConfirmDelay);
        QCOMPARE(rig.channel.calls.count("stopFlash"), 1);
    }

    void theNextHibernateStopsTheFlash()
    {
        Rig rig;
        QVERIFY(rig.hibernate());
        rig.channel.replies["foregroundExe"] = foregroundOf(4242, "dota2.exe");
        // Shown inactive counts as awake, so the next hibernate has a state to leave and runs in
        // full.
        QVERIFY(rig.wake());
        rig.channel.calls.clear();
        QVERIFY(rig.hibernate());
        QVERIFY(!rig.service->isFlashing());
        QCOMPARE(rig.channel.calls.count("stopFlash"), 1);
    }

    // After asking for the foreground the window is pulsed topmost only
    // when it is known not to have the focus.
    void foregroundRequest_data()
    {
        // An unknown focus is treated with care both ways: no topmost pulse, as the window may
        // well be focused, but also no resumed state, only inactive. The "unknown" row does take
        // the focus, so only the failed query makes the difference.
        QTest::addColumn<bool>("takesFocus");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<int>("lifecycle");
        const QStringList plain { "minimize", "restore", "show" };
        QTest::addRow("focused") << true << false << plain << int(S::resumed);
        QTest::addRow("unknown") << true << true << plain << int(S::inactive);
        // The pulse is switched off again, so the window does not stay above the others.
        QTest::addRow("not focused") << false << false << plain + QStringList { "topmost on", "topmost off" }
                                     << int(S::inactive);
    }
    void foregroundRequest()
    {
        QFETCH(bool, takesFocus);
        QFETCH(bool, unknown);
        QFETCH(QStringList, window);
        QFETCH(int, lifecycle);
        Rig rig;
        QVERIFY(rig.hibernate());
        rig.desktop.bringGivesFocus = takesFocus;
        rig.focusUnknown = unknown;
        auto outcome = test::startTask(rig.service->wake("session_ended webhook"));
        // The focus is read only after the settle time, which gives the foreground request time to
        // work; 10 ms before its end the wake is still open.
        rig.clock.advance(HibernationService::kForegroundSettle - 10ms);
        QVERIFY(!outcome->done);
        QVERIFY(rig.finish(outcome));
        QCOMPARE(rig.window.calls(), window);
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S(lifecycle)));
    }

    void aRestoreByHandWithinTheDelayWakesInsteadOfHiding()
    {
        Rig rig;
        auto outcome = test::startTask(rig.service->hibernate("match started"));
        // The window is minimised by now, but the sequence is still waiting to post hidden, and
        // this is the gap the test is about.
        rig.clock.advance(100ms);
        QCOMPARE(rig.service->state(), H::hibernating);
        // The player clicked the taskbar entry.
        rig.window.minimized = false;
        rig.desktop.focused = true;
        // While the sequence runs the note is not acted on.
        QVERIFY(rig.finish(rig.service->noteWindowRestoredExternally()));
        QCOMPARE(rig.service->state(), H::hibernating);
        // At the end of the delay the window is found not minimised, so the sequence wakes. Hidden
        // would stop the drawing of a window the player is looking at.
        rig.clock.advance(HibernationService::kForceHiddenDelay);
        QVERIFY(outcome->done);
        QCOMPARE(rig.service->state(), H::awake);
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::resumed));
        QCOMPARE(rig.window.cacheBytes, 99532800);
    }

    void aRestoreByHandAfterHidingWakes()
    {
        Rig rig;
        QVERIFY(rig.hibernate());
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::hidden));
        rig.window.minimized = false;
        rig.desktop.focused = true;
        // No sequence is running this time, so the note itself starts the wake.
        QVERIFY(rig.finish(rig.service->noteWindowRestoredExternally()));
        QCOMPARE(rig.service->state(), H::awake);
        QCOMPARE(rig.lifecycle.state(), LifecycleState(S::resumed));
        QCOMPARE(rig.window.cacheBytes, 99532800);
        // The window is already up, so the wake brings back the cache and the lifecycle without
        // calling restore or show.
        QCOMPARE(rig.window.calls(), QStringList { "minimize" });
    }

    void aFailedWakeKeepsAMinimisedWindowHibernated_data()
    {
        QTest::addColumn<QString>("throwOn");
        QTest::addColumn<bool>("stillMinimized");
        QTest::addColumn<H>("end");
        // After a failure the state follows the window: still minimised means hibernating, so a
        // later wake can try again; already restored means awake. If even that check throws, the
        // service settles on awake.
        QTest::addRow("restore fails") << "restore" << true << H::hibernating;
        QTest::addRow("show fails after the restore") << "show" << false << H::awake;
        QTest::addRow("the minimised check fails") << "isMinimized" << true << H::awake;
    }
    void aFailedWakeKeepsAMinimisedWindowHibernated()
    {
        QFETCH(QString, throwOn);
        QFETCH(bool, stillMinimized);
        QFETCH(H, end);
        Rig rig;
        QVERIFY(rig.hibernate());
        rig.window.throwOn = throwOn;
        QVERIFY(rig.wake());
        QCOMPARE(rig.service->state(), end);
        QCOMPARE(rig.window.minimized, stillMinimized);
        QCOMPARE(rig.recordNames(), QStringList({ "hibernate", "wake failed" }));
        // The cache size has to match the state the service ended in, also after a failure.
        QCOMPARE(rig.window.cacheBytes,
            end == H::hibernating ? HibernationService::kHibernatingCacheBytes : qint64(99532800));
        QVERIFY(!rig.service->isBusy());
        // Not stuck: the next request runs.
        rig.window.throwOn.clear();
        // The follow-up is the request that leaves the state reached; one for the same state would
        // have nothing to do and prove nothing.
        if (end == H::hibernating) {
            QVERIFY(rig.wake());
            QCOMPARE(rig.service->state(), H::awake);
        } else {
            QVERIFY(rig.hibernate());
            QCOMPARE(rig.service->state(), H::hibernating);
        }
    }

    void aFailedMinimiseIsRecordedAndReleasesTheSequence()
    {
        Rig rig;
        // The fake throws before it is minimised, so the window is still up and awake is the state
        // that fits it.
        rig.window.throwOn = "minimize";
        QVERIFY(rig.hibernate());
        QCOMPARE(rig.service->state(), H::awake);
        QCOMPARE(rig.recordNames(), QStringList { "hibernate failed" });
        QVERIFY(!rig.service->isBusy());
    }

    void theGameMonitorDrivesItOnceStarted()
    {
        // Captured by reference and flipped by the test, so it is declared before the rig whose
        // monitor reads it.
        bool running = false;
        Rig rig([&running]() -> QCoro::Task<bool> { co_return running; });
        rig.service->start();
        rig.service->start();
        QVERIFY(rig.monitor->interval().has_value());
        rig.run(100ms);
        running = true;
        // The monitor polls at one interval while idle and at another while the game runs. The
        // extra second makes sure that a poll falls after each change.
        rig.run(GameMonitor::kIdleInterval + 1s);
        QCOMPARE(rig.service->state(), H::hibernating);
        running = false;
        rig.run(GameMonitor::kRunningInterval + 1s);
        QCOMPARE(rig.service->state(), H::awake);
        // One subscription, however often start is called.
        QCOMPARE(rig.window.log.count("minimize"), 1);
        QCOMPARE(rig.recordNames(), QStringList({ "hibernate", "wake" }));
    }
};

// Creates a QCoreApplication without a GUI, which is enough as the window is a fake; Rig::settle()
// needs it to process events.
QTEST_GUILESS_MAIN(TestHibernationService)
#include "tst_hibernation_service.moc"
