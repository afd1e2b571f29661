/*
 * Checks timers, sleeps, timeouts and detached tasks, nearly always on a manual clock whose time
 * moves only when a test advances it, so waits of many seconds cost no real time. Small coroutines
 * sleep on that clock and then return, throw or touch their owner. The drive helper advances it
 * until a task ends, while other tests advance it by hand to look at the state between two
 * moments. The handler for detached failures is shared by the whole process, so the test that
 * installs it also removes it. One last test sleeps on the system clock.
 */
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"
#include "support/manual_clock.h"

#include <QPointer>
#include <QTest>
#include <qcorotask.h>

using namespace std::chrono_literals;
using quorvalis::Clock;
using quorvalis::ClockTimer;
using quorvalis::DetachedReport;
using quorvalis::runDetached;
using quorvalis::withTimeout;
using quorvalis::test::ManualClock;

namespace {

// The frame keeps a reference to the clock and the raw flag pointer, so both must outlive the
// task. The flag shows that the work reached its end even when nobody waits for the value any
// more.
QCoro::Task<int> valueAfter(Clock &clock, std::chrono::milliseconds delay, int value, bool *finished = nullptr)
{
    co_await clock.sleep(delay);
    if (finished)
        *finished = true;
    co_return value;
}

// Throws after the sleep, so the error reaches whoever awaits the task and not the code that made
// the call.
QCoro::Task<int> failAfter(Clock &clock, std::chrono::milliseconds delay)
{
    co_await clock.sleep(delay);
    throw std::runtime_error("boom");
}

// Runs a task to its end on the manual clock by advancing in small steps.
template<typename T>
T drive(ManualClock &clock, QCoro::Task<T> task, std::chrono::milliseconds step = 100ms)
{
    // An optional lets T be a type without a default constructor.
    std::optional<T> out;
    bool done = false;
    std::exception_ptr error;
    // The lambda captures nothing and takes its state as parameters: the closure is a temporary
    // that dies after this statement, while the coroutine frame, with its parameters, lives on
    // across suspensions.
    [](QCoro::Task<T> t, std::optional<T> &o, bool &d, std::exception_ptr &e) -> QCoro::Task<> {
        try {
            o.emplace(co_await t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), out, done, error);
    // The cap stops a task that never ends: 100000 steps of 100 ms are 10000 s of clock time. A
    // task that is already done moves the clock by nothing.
    for (int i = 0; i < 100000 && !done; ++i)
        clock.advance(step);
    // Rethrown here, outside the coroutine, so that the calling test can catch it.
    if (error)
        std::rethrow_exception(error);
    if (!done)
        qFatal("task did not finish");
    // Filled for certain: the task is done and left no error.
    return std::move(*out);
}

// Shows how a member coroutine can outlive its object without touching it.
class Owner : public QObject
{
public:
    QCoro::Task<bool> waitThenTouch(Clock &clock)
    {
        // Taken before the first suspension and kept in the frame. It turns null when the object
        // is destroyed, which a bare this pointer cannot show.
        QPointer<Owner> self(this);
        co_await clock.sleep(1s);
        // No member may be used between the await and this check.
        if (!self)
            co_return false;
        ++touched;
        co_return true;
    }
    int touched = 0;
};

} // namespace

class TestAsyncTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manualClockFiresInDueOrder()
    {
        ManualClock clock;
        QStringList fired;
        auto late = clock.singleShot(300ms);
        auto early = clock.singleShot(100ms);
        auto tieA = clock.singleShot(200ms);
        auto tieB = clock.singleShot(200ms);
        QDateTime wallAtEarly;
        connect(late.get(), &ClockTimer::timeout, this, [&] { fired << "late"; });
        connect(early.get(), &ClockTimer::timeout, this, [&] {
            fired << "early";
            // Read inside the handler, the clock must show the timer's own due time, 100 ms, and
            // not the 250 ms that the advance is heading for.
            wallAtEarly = clock.now();
        });
        connect(tieA.get(), &ClockTimer::timeout, this, [&] { fired << "tieA"; });
        connect(tieB.get(), &ClockTimer::timeout, this, [&] { fired << "tieB"; });
        const QDateTime start = clock.now();

        // Passes the due times 100, 200 and 200 but not 300. The two equal ones fire in the order
        // they were created.
        clock.advance(250ms);
        QCOMPARE(fired, (QStringList { "early", "tieA", "tieB" }));
        QCOMPARE(start.msecsTo(wallAtEarly), 100);
        clock.advance(50ms);
        QCOMPARE(fired.last(), QStringLiteral("late"));
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void repeatingTimerAndTimersStartedByHandlers()
    {
        ManualClock clock;
        auto ticker = clock.createTimer();
        int ticks = 0;
        std::unique_ptr<ClockTimer> chained;
        int chainedFired = 0;
        // The first tick, at 100 ms, starts a 50 ms timer due at 150 ms. That is still within the
        // running advance, so the same call must fire it.
        connect(ticker.get(), &ClockTimer::timeout, this, [&] {
            if (++ticks == 1) {
                chained = clock.singleShot(50ms);
                connect(chained.get(), &ClockTimer::timeout, this, [&] { ++chainedFired; });
            }
        });
        ticker->start(100ms);
        // Ticks fall at 100, 200 and so on up to 1000 ms. The one due exactly at the end counts,
        // which makes 10.
        clock.advance(1s);
        QCOMPARE(ticks, 10);
        QCOMPARE(chainedFired, 1);
        ticker->stop();
        clock.advance(1s);
        QCOMPARE(ticks, 10);
    }

    void suspendMovesBootTimeOnly()
    {
        ManualClock clock;
        const auto mono = clock.monotonic();
        const auto boot = clock.bootTime();
        auto timer = clock.singleShot(1s);
        // Ten minutes pass in boot time only, so the 1 s timer, which follows monotonic time, is
        // still waiting.
        clock.suspend(10min);
        QCOMPARE(clock.monotonic(), mono);
        QCOMPARE(clock.bootTime() - boot, std::chrono::milliseconds(10min));
        QVERIFY(timer->isActive());
    }

    // Objects that own a timer are often deleted later than the test's clock;
    // stopped and fired timers must let go of the clock as running ones do.
    void timersOutlivingTheirClockLetGo()
    {
        // Held by pointer so that the clock can be destroyed before its timers.
        auto clock = std::make_unique<ManualClock>();
        auto stopped = clock->createTimer();
        stopped->start(10ms);
        stopped->stop();
        auto fired = clock->singleShot(10ms);
        auto running = clock->singleShot(1h);
        // Leaves one timer stopped, one fired at 10 ms and one still running with almost an hour
        // to go.
        clock->advance(20ms);
        QVERIFY(!fired->isActive());
        clock.reset();
        // With the clock gone, a start must leave the timer inactive instead of reaching for freed
        // memory. The resets below then run the destructors in the same situation.
        stopped->start(10ms);
        QVERIFY(!stopped->isActive());
        stopped.reset();
        fired.reset();
        running.reset();
    }

    void withTimeoutGivesValueInTime()
    {
        ManualClock clock;
        const auto result = drive(clock, withTimeout(valueAfter(clock, 2s, 7), 5s, clock));
        QVERIFY(result.has_value());
        QCOMPARE(*result, 7);
    }

    void withTimeoutStopsWaitingWithoutCancelling()
    {
        ManualClock clock;
        bool finished = false;
        const auto start = clock.monotonic();
        // The limit of 30 s comes before the value at 40 s. The 100 ms steps of drive land on it
        // exactly, so the elapsed time can be compared for equality.
        const auto result = drive(clock, withTimeout(valueAfter(clock, 40s, 7, &finished), 30s, clock));
        QVERIFY(!result.has_value());
        QCOMPARE(clock.monotonic() - start, std::chrono::milliseconds(30s));
        QVERIFY(!finished);
        clock.advance(10s);
        QVERIFY2(finished, "the work must go on after the wait gave up");
    }

    void withTimeoutRethrowsErrorsInTime()
    {
        ManualClock clock;
        // The error at 1 s comes before the limit, so it passes through the timeout wrapper
        // unchanged instead of becoming an empty result.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, drive(clock, withTimeout(failAfter(clock, 1s), 5s, clock)));
    }

    void detachedFailuresAreLoggedAndReported()
    {
        ManualClock clock;
        QList<QPair<QString, QString>> reported;
        // The handler refers to a local list, so it has to be removed before this test returns.
        quorvalis::setDetachedFailureHandler([&reported](const QString &what, const QString &error) {
            reported.append({ what, error });
        });

        // The expected warning is announced before the work fails. QtTest fails the test if it
        // does not arrive.
        QTest::ignoreMessage(QtWarningMsg, "[App] cache write failed: boom");
        runDetached(failAfter(clock, 1s), QStringLiteral("cache write"));
        QVERIFY(reported.isEmpty()); // not before the work has failed
        clock.advance(1s);
        QCOMPARE(reported, (QList<QPair<QString, QString>> { { "cache write", "boom" } }));

        // The reporting work itself is logged only, so a failing report
        // cannot feed itself.
        QTest::ignoreMessage(QtWarningMsg, "[App] error report failed: boom");
        // Logged like the first failure, but the list of reports stays at one entry.
        runDetached(failAfter(clock, 1s), QStringLiteral("error report"), DetachedReport::logOnly);
        clock.advance(1s);
        QCOMPARE(reported.size(), 1);

        bool finished = false;
        runDetached(valueAfter(clock, 1s, 7, &finished), QStringLiteral("fine"));
        clock.advance(1s);
        QVERIFY(finished);
        QCOMPARE(reported.size(), 1);

        // Work that outlived its time limit and then failed is still seen.
        QTest::ignoreMessage(QtWarningMsg, "[App] work that outlived its time limit failed: boom");
        // The wait gives up at 30 s with an empty result. The work throws at 40 s, after the next
        // 10 s, and is then reported as the second entry.
        QVERIFY(!drive(clock, withTimeout(failAfter(clock, 40s), 30s, clock)).has_value());
        clock.advance(10s);
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.last().second, QStringLiteral("boom"));
        quorvalis::setDetachedFailureHandler({});
    }

    void withTimeoutOnVoidTasks()
    {
        ManualClock clock;
        // A task without a value gives a yes or no: 1 s fits within 2 s, while 3 s in the next
        // line does not.
        QVERIFY(drive(clock, withTimeout(clock.sleep(1s), 2s, clock)));
        QVERIFY(!drive(clock, withTimeout(clock.sleep(3s), 2s, clock)));
        // The abandoned sleep still ends on its own time, and frees its frame.
        clock.advance(2s);
    }

    void thisIsCheckedAfterAwait()
    {
        ManualClock clock;
        auto *owner = new Owner;
        auto kept = new Owner;
        std::optional<bool> first;
        std::optional<bool> second;
        QCoro::connect(owner->waitThenTouch(clock), this, [&](bool r) { first = r; });
        QCoro::connect(kept->waitThenTouch(clock), this, [&](bool r) { second = r; });
        // Both coroutines are suspended in their 1 s sleep here. After the advance the deleted
        // owner's one must return false, while the other counts its touch.
        delete owner;
        clock.advance(2s);
        QCOMPARE(first, std::optional<bool>(false));
        QCOMPARE(second, std::optional<bool>(true));
        QCOMPARE(kept->touched, 1);
        delete kept;
    }

    void systemClockSleepsForReal()
    {
        Clock &clock = Clock::system();
        const auto before = clock.monotonic();
        bool done = false;
        QCoro::connect(clock.sleep(30ms), this, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        // One millisecond of slack, since a real timer may fire slightly early and the readings
        // are rounded.
        QVERIFY(clock.monotonic() - before >= 29ms);
        QVERIFY(clock.bootTime().count() > 0);
    }
};

QTEST_GUILESS_MAIN(TestAsyncTime)
#include "tst_async_time.moc"
