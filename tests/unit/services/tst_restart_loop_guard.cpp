#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "support/json_file_box.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::JsonFileBox;
using quorvalis::test::ManualClock;

namespace {

QCoro::Task<> done()
{
    co_return;
}

struct Report
{
    QString message;
    QString patchTag;
    Json context;
};

struct Harness
{
    ManualClock clock;
    JsonFileBox box;
    QList<Report> reports;
    std::optional<int> patch;

    std::unique_ptr<RestartLoopGuard> launch()
    {
        auto guard = std::make_unique<RestartLoopGuard>(clock,
            RestartLoopGuard::Collaborators { [this]() -> QCoro::Task<std::optional<int>> { co_return patch; },
                // Not a coroutine: GCC 12 mishandles by-value class
                // parameters of coroutine lambdas called through
                // std::function.
                [this](QString message, QString tag, Json context) {
                    reports.append({ message, tag, context });
                    return done();
                } });
        guard->initialize(&box);
        guard->recordLaunch();
        return guard;
    }

    // A launch that stays up past its boot-stable mark.
    void stableLaunch()
    {
        auto guard = launch();
        guard->scheduleBootStableMark();
        guard->notifyFirstFrame();
        clock.advance(8s);
    }
};

} // namespace

class TestRestartLoopGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeQuickDeathsAreALoop()
    {
        Harness h;
        QVERIFY(!h.launch()->isLoopDetected());
        h.clock.advance(5s);
        QVERIFY(!h.launch()->isLoopDetected()); // 2 launches, 1 unclean
        h.clock.advance(5s);
        auto third = h.launch();
        QCOMPARE(third->launchesInWindow(), 3);
        QCOMPARE(third->uncleanBootsInWindow(), 2);
        QVERIFY(third->isLoopDetected());

        h.patch = 7;
        third->handleBadPatch();
        QCOMPARE(h.reports.size(), 1);
        QCOMPARE(h.reports[0].message, QStringLiteral("Restart loop detected — potentially bad code-push patch"));
        QCOMPARE(h.reports[0].patchTag, QStringLiteral("7"));
        QVERIFY(h.reports[0].context["threshold"] == Json(3));
        QVERIFY(h.reports[0].context["window_seconds"] == Json(60));
        QVERIFY(h.reports[0].context["launches_in_window"] == Json(3));
        QVERIFY(h.reports[0].context["unclean_boots_in_window"] == Json(2));
        QVERIFY(h.reports[0].context["patch_number"] == Json(7));
        QVERIFY(third->hasPendingLoopWarning());
        h.clock.advance(59s);
        QVERIFY(third->hasPendingLoopWarning());
        h.clock.advance(1s);
        QVERIFY(!third->hasPendingLoopWarning());
    }

    void stableLaunchesAreNoLoop()
    {
        Harness h;
        for (int i = 0; i < 3; ++i)
            h.stableLaunch();
        auto fourth = h.launch();
        QCOMPARE(fourth->launchesInWindow(), 4);
        QCOMPARE(fourth->uncleanBootsInWindow(), 0);
        QVERIFY(!fourth->isLoopDetected());
    }

    void windowEdgeAndCap()
    {
        Harness h;
        h.launch();
        h.clock.advance(60s); // exactly 60,000 ms before now still counts
        auto second = h.launch();
        QCOMPARE(second->launchesInWindow(), 2);
        h.clock.advance(1ms);
        QCOMPARE(second->launchesInWindow(), 1);

        for (int i = 0; i < 9; ++i) {
            h.clock.advance(1s);
            h.launch();
        }
        const Json launches = h.box.get("launch_timestamps");
        QCOMPARE(launches.size(), size_t(10)); // the eleventh dropped the oldest
        QCOMPARE(h.box.get("unclean_launch_timestamps").size(), size_t(10));
    }

    void autoClearOnlyClearsAFreshWarning()
    {
        Harness h;
        h.launch();
        h.launch();
        auto guard = h.launch();
        guard->handleBadPatch();
        QCOMPARE(h.reports[0].patchTag, QStringLiteral("baseline"));
        QVERIFY(h.reports[0].context["patch_number"].is_null());
        h.clock.advance(10s);
        guard->scheduleAutoClear(); // fires 70 s after detection: stale by then
        h.clock.advance(60s);
        QVERIFY(h.box.get("loop_detected_at").is_string());
        QVERIFY(h.box.get("launch_timestamps").is_array());

        auto again = h.launch();
        again->handleBadPatch();
        again->scheduleAutoClear();
        h.clock.advance(59s);
        QVERIFY(h.box.get("loop_detected_at").is_string());
        QVERIFY(again->hasPendingLoopWarning());
        h.clock.advance(1s); // detected together with the timer's start: 60 s old when it fires
        QVERIFY(h.box.get("loop_detected_at").is_string());
    }

    void autoClearRemovesTheRecord()
    {
        Harness h;
        auto guard = h.launch();
        guard->scheduleAutoClear();
        h.clock.advance(30s);
        guard->handleBadPatch(); // detected 30 s before the timer fires
        h.clock.advance(30s);
        QVERIFY(h.box.get("loop_detected_at").is_null());
        QVERIFY(h.box.get("launch_timestamps").is_null());
        QVERIFY(h.box.get("unclean_launch_timestamps").is_null());
    }

    void warningThatIsNotATime()
    {
        Harness h;
        auto guard = h.launch();
        h.box.put("loop_detected_at", "yesterday-ish");
        QVERIFY(!guard->hasPendingLoopWarning());
        h.box.put("loop_detected_at", 12345);
        QVERIFY(!guard->hasPendingLoopWarning());
    }

    void withoutABoxTheGuardIsInert()
    {
        ManualClock clock;
        RestartLoopGuard guard(clock, {});
        guard.recordLaunch();
        guard.handleBadPatch();
        guard.clearLoopWarning();
        QVERIFY(!guard.isLoopDetected());
        QVERIFY(!guard.hasPendingLoopWarning());
        QCOMPARE(guard.launchesInWindow(), 0);
    }

    void bootStableWaitsForTheFirstFrame()
    {
        Harness h;
        auto guard = h.launch();
        guard->scheduleBootStableMark();
        h.clock.advance(30s);
        QVERIFY(h.box.get("boot_in_progress") == Json(true)); // no frame yet
        guard->notifyFirstFrame();
        h.clock.advance(7999ms);
        QVERIFY(h.box.get("boot_in_progress") == Json(true));
        h.clock.advance(1ms);
        QVERIFY(h.box.get("boot_in_progress") == Json(false));
    }
};

QTEST_GUILESS_MAIN(TestRestartLoopGuard)
#include "tst_restart_loop_guard.moc"
