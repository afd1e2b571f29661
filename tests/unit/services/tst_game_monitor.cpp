// The game monitor's poll periods, boosts and change announcements on the
// manual clock, with the process check replaced.

#include "core/services/game/game_monitor.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Member order matters: the monitor takes the clock and a callback that reads the flags above it,
// and the spy needs a finished monitor. Destruction runs the other way round, so the monitor goes
// before the clock it uses.
struct Rig
{
    test::ManualClock clock;
    bool running = false;
    bool throws = false;
    std::chrono::milliseconds checkTakes { 0 };
    int checks = 0;
    GameMonitor monitor { clock, [this]() -> QCoro::Task<bool> {
                             // Counts checks begun, not finished, so a check that is still waiting
                             // or that later throws is included.
                             ++checks;
                             // With no delay the coroutine runs straight through without
                             // suspending, which is why a test can read the count right after
                             // start().
                             if (checkTakes > 0ms)
                                 co_await clock.sleep(checkTakes);
                             if (throws)
                                 throw std::runtime_error("check failed");
                             co_return running;
                         } };
    QSignalSpy changes { &monitor, &GameMonitor::gameRunningChanged };

    void advance(std::chrono::milliseconds step)
    {
        // Moving the clock comes first; processEvents then delivers whatever that step queued, so
        // callers can assert at once.
        clock.advance(step);
        QCoreApplication::processEvents();
    }
    QList<bool> announced() const
    {
        QList<bool> values;
        for (const auto &args : changes)
            values << args.at(0).toBool();
        return values;
    }
};

} // namespace

class TstGameMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodsFollowTheGame()
    {
        Rig rig;
        rig.monitor.start();
        QCOMPARE(rig.checks, 1); // one poll at once
        QCOMPARE(rig.monitor.interval(), std::optional(15000ms));
        rig.advance(15s);
        QCOMPARE(rig.checks, 2);
        // The change is not seen until the next tick: the poll at 30 s finds the game, announces
        // it and stretches the period from 15 to 30 s. The following poll is then due at 60 s,
        // hence the count of 3 at 59 s and 4 at 60 s.
        rig.running = true;
        rig.advance(15s);
        QCOMPARE(rig.monitor.interval(), std::optional(30000ms));
        QCOMPARE(rig.announced(), QList<bool> { true });
        rig.advance(29s);
        QCOMPARE(rig.checks, 3);
        rig.advance(1s);
        QCOMPARE(rig.checks, 4);
        QCOMPARE(rig.announced(), QList<bool> { true }); // same answer twice: nothing new
        rig.running = false;
        // A full 30 s is needed, as the longer period still applies until a poll sees the game
        // gone.
        rig.advance(30s);
        QCOMPARE(rig.announced(), (QList<bool> { true, false }));
        QCOMPARE(rig.monitor.interval(), std::optional(15000ms));
        QVERIFY(!rig.monitor.lastKnownRunning());
    }

    // The first answer is stored without a signal, even when it is true; a later answer that
    // differs from it is announced.
    void firstPollOnlyRecordsTheBaseline()
    {
        Rig rig;
        rig.running = true;
        rig.monitor.start();
        QCoreApplication::processEvents();
        QVERIFY(rig.monitor.lastKnownRunning());
        QCOMPARE(rig.monitor.interval(), std::optional(30000ms));
        QVERIFY(rig.changes.isEmpty());
        rig.running = false;
        rig.advance(30s);
        QCOMPARE(rig.announced(), QList<bool> { false });
    }

    void boostPollsFastForThreeMinutesAfterTheLastBoost()
    {
        Rig rig;
        rig.monitor.boost(); // before any start: no poll yet
        QCOMPARE(rig.checks, 0);
        QCOMPARE(rig.monitor.interval(), std::optional(5000ms));
        rig.advance(5s);
        QCOMPARE(rig.checks, 1);
        rig.monitor.start(); // a timer exists: nothing
        QCOMPARE(rig.checks, 1);
        rig.advance(95s);
        // This starts the three minutes afresh. The boost now ends at 100 + 180 = 280 s: at 279 s
        // it still holds, although the first one alone would have ended at 180 s, and one second
        // later the period is back to 15 s.
        rig.monitor.boost(); // 100 s after the first
        rig.advance(179s);
        QCOMPARE(rig.monitor.interval(), std::optional(5000ms));
        QVERIFY(rig.monitor.boosted());
        rig.advance(1s);
        QVERIFY(!rig.monitor.boosted());
        QCOMPARE(rig.monitor.interval(), std::optional(15000ms));
    }

    void boostWhileTheGameRunsKeepsThirtySeconds()
    {
        Rig rig;
        rig.running = true;
        rig.monitor.start();
        QCoreApplication::processEvents();
        // A running game outranks the boost, so the period stays at 30 s and does not drop to 5 s.
        // It is the same again once the three minutes are over.
        rig.monitor.boost();
        QCOMPARE(rig.monitor.interval(), std::optional(30000ms));
        rig.advance(180s);
        QCOMPARE(rig.monitor.interval(), std::optional(30000ms));
    }

    void slowChecksDropTicksAndFailuresEndThePollQuietly()
    {
        Rig rig;
        rig.checkTakes = 40s;
        // The first check runs from 0 to 40 s. Ticks during that time are dropped, not saved up:
        // the count is 1 at 39 s and just 2 at 55 s.
        rig.monitor.start();
        rig.advance(39s); // two ticks fall inside the first check
        QCOMPARE(rig.checks, 1);
        rig.advance(1s);
        rig.checkTakes = 0ms;
        rig.advance(15s);
        QCOMPARE(rig.checks, 2);

        // An exception from the check must neither escape the poll nor stop later ones.
        rig.throws = true;
        rig.advance(15s);
        QCOMPARE(rig.checks, 3);
        rig.throws = false;
        rig.running = true;
        rig.advance(15s); // the in-flight flag was cleared: polls again
        QCOMPARE(rig.checks, 4);
        // The first check's false was the baseline and the failed one adds nothing, so the single
        // announcement comes from the last poll.
        QCOMPARE(rig.announced(), QList<bool> { true });
    }

    void tasklistOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("listed");
        QTest::addRow("listed") << "dota2.exe                    4242 Console    1   2,000,000 K" << true;
        QTest::addRow("no task") << "INFO: No tasks are running which match the specified criteria." << false;
        // The match is case-sensitive: the same name in capitals does not count as listed.
        QTest::addRow("other case") << "DOTA2.EXE 4242" << false;
        QTest::addRow("empty") << "" << false;
    }
    void tasklistOutput()
    {
        QFETCH(QString, output);
        QFETCH(bool, listed);
        QCOMPARE(GameMonitor::tasklistListsDota(output), listed);
    }

    void realCheckSaysNoOnThisMachine()
    {
        // No process of that name runs here; the check answers without
        // failing, whichever way it takes.
        bool done = false;
        // Starts as true so that the final check can pass only if the coroutine really stored a
        // false.
        bool answer = true;
        // The coroutine uses the captures through the closure, so the closure is a named local
        // that outlives the wait below; calling a temporary lambda would leave them dangling.
        auto run = [&]() -> QCoro::Task<> {
            answer = co_await GameMonitor::isDotaRunning();
            done = true;
        };
        QCoro::Task<> task = run();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!answer);
    }
};

QTEST_GUILESS_MAIN(TstGameMonitor)
#include "tst_game_monitor.moc"
