/*
 * Runs scripted operations on a TourProvider backed by a StorageService in a temporary directory
 * and an AnalyticsService that posts to a local stub server. Each row of operations_data() holds a
 * setup script, an action script and the state expected afterwards. operations() runs the setup,
 * waits until its events have reached the stub, and only then starts recording, so log lines,
 * events and notifications belong to the action alone. The fixture is rebuilt around each row,
 * while the tour copy is loaded once up front, because the provider refuses to start without it.
 */
#include "core/config/app_config.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/utils/logging.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "support/debug_categories.h"
#include "support/fixed_analytics_machine.h"
#include "support/ingest_stubs.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace quorvalis;
using quorvalis::test::AnalyticsIngestStub;
using quorvalis::test::ManualClock;
using quorvalis::test::MemoryKeyValueCache;
using quorvalis::test::runUntilDone;
using quorvalis::test::TempDir;

using TourScript = std::function<QCoro::Task<>(TourProvider &, StorageService &)>;
// Lets the std::function alias travel through addColumn() and QFETCH as a column type.
Q_DECLARE_METATYPE(TourScript)

namespace {

// Setup for rows that begin with an idle provider and untouched storage.
QCoro::Task<> none(TourProvider &, StorageService &)
{
    // The co_return is what makes this function a coroutine; without it the body would have to
    // build and return a Task itself.
    co_return;
}

// From stop 0 the step count equals the stop reached: advance(tour, 4) ends at stop 4. A step
// taken at stop 30 would complete the tour instead of moving.
QCoro::Task<> advance(TourProvider &tour, int steps)
{
    for (int i = 0; i < steps; ++i)
        tour.next();
    co_return;
}

// "<event>@<stop>/<mode>", with the total checked on the way.
QString eventText(const QString &name, const Json &properties)
{
    // The stops run from 0 to 30, hence 31. A missing or different total yields a text that
    // matches no expected event, so the comparison in operations() fails and names the event.
    if (asInt(jsonAt(properties, "total_stops")) != 31)
        return QStringLiteral("bad total_stops in ") + name;
    // A missing index shows as -1 and a missing mode as "?", so a broken event still gives a
    // readable mismatch. A good one reads "tour_stop_viewed@4/first_run".
    return name + u'@' + QString::number(asInt(jsonAt(properties, "stop_index")).value_or(-1)) + u'/'
        + asString(jsonAt(properties, "tour_mode")).value_or(QStringLiteral("?"));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so the objects
// held by unique_ptr are new every time. The clock, the analytics store and the machine are plain
// members and live on across rows.
class TestTourProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // operations() compares the provider's "[TOUR]" lines word for word, so their category has
        // to be switched on before any row runs.
        quorvalis::test::forceDebugCategory("quorvalis.tour");
        logging::install();
        QCoro::waitFor(TourCopy::load());
        QVERIFY(TourCopy::isLoaded());
    }
    void init();
    void cleanup();
    void wireNames();
    void operations_data();
    void operations();
    void withoutCopyNothingStarts();

private:
    // Members are destroyed in reverse order, so the analytics service goes before the telemetry,
    // machine, store and clock it was given as raw pointers. Keep it last when adding members.
    std::unique_ptr<TempDir> m_dir;
    ManualClock m_clock;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AnalyticsIngestStub> m_stub;
    MemoryKeyValueCache m_analyticsStore;
    test::FixedAnalyticsMachine m_machine;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<AnalyticsService> m_analytics;
};

// The order matters: the stub must be listening before its host is known, and the host must be in
// the configuration before the analytics service is initialised.
void TestTourProvider::init()
{
    // A new directory per row means no flag or stored mode carries over from the row before.
    m_dir = std::make_unique<TempDir>();
    m_storage = std::make_unique<StorageService>(m_dir->path(), m_clock, nullptr);
    QVERIFY(runUntilDone(m_storage->initialize())->done);
    QVERIFY(m_storage->isInitialized());
    m_stub = std::make_unique<AnalyticsIngestStub>();
    QVERIFY(m_stub->listen());
    // Points the analytics at the local stub, so that its captures can be counted and no event
    // leaves the machine.
    AppConfig::setEnvironmentValues({ { "POSTHOG_HOST", m_stub->host() } });
    m_telemetry = std::make_unique<TelemetryService>();
    m_telemetry->setEnabled(true);
    AnalyticsService::Dependencies deps;
    // The dependencies are raw pointers; the fixture keeps ownership and must outlive the
    // analytics service.
    deps.telemetry = m_telemetry.get();
    deps.store = &m_analyticsStore;
    deps.machine = &m_machine;
    deps.clock = &m_clock;
    deps.packageInfo = [] { return AnalyticsService::PackageInfo { "1.0.0", "" }; };
    m_analytics = std::make_unique<AnalyticsService>(deps);
    QVERIFY(runUntilDone(m_analytics->init("phc_test"))->done);
}

void TestTourProvider::cleanup()
{
    // Released first, because it points into the other members and sends to the stub that the next
    // line destroys.
    m_analytics.reset();
    m_stub.reset();
    m_storage.reset();
    m_dir.reset();
    // The configured host belongs to the stub that has just been destroyed, so it must not stay
    // behind for later code to read.
    AppConfig::clearEnvironment();
}

// Pins the exact strings, because they are written to storage and sent with every event checked
// here. Changing one would make a mode stored earlier unreadable on resume.
void TestTourProvider::wireNames()
{
    QCOMPARE(tourModeWireName(TourMode::firstRun), QStringLiteral("first_run"));
    QCOMPARE(tourModeWireName(TourMode::replay), QStringLiteral("replay"));
    QCOMPARE(tourModeWireName(TourMode::sessionEnd), QStringLiteral("session_end"));
    // Each mode must survive the trip to its wire name and back, as a paused tour depends on it
    // when it resumes.
    for (TourMode mode : { TourMode::firstRun, TourMode::replay, TourMode::sessionEnd })
        QCOMPARE(tourModeFromWireName(tourModeWireName(mode)), std::optional(mode));
    // Matching is exact and case-sensitive. Unknown and empty names give no value rather than a
    // default mode.
    QCOMPARE(tourModeFromWireName("First_Run"), std::nullopt);
    QCOMPARE(tourModeFromWireName(""), std::nullopt);
}

// The state columns describe the provider and the storage after the action, including whatever the
// setup left there. The log, events and notifications columns cover the action only.
void TestTourProvider::operations_data()
{
    QTest::addColumn<TourScript>("setup");
    QTest::addColumn<TourScript>("action");
    QTest::addColumn<bool>("active");
    // Ending or pausing a tour does not reset the index: completing at stop 9 leaves 9. A provider
    // that never started reports 0.
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("mini");
    // The provider's own mode, which also outlives the tour: a skipped mini tour still reports
    // "session_end". It can differ from storedMode below.
    QTest::addColumn<QString>("mode");
    // completed, session-end seen, paused: "1" set, "0" not.
    QTest::addColumn<QString>("flags");
    // Empty when nothing is stored.
    QTest::addColumn<QString>("storedMode");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("events");
    // How often changed() fires. One operation gives at most one, even where it sends two events
    // or logs two lines.
    QTest::addColumn<int>("notifications");

    const TourScript start = [](TourProvider &t, StorageService &) -> QCoro::Task<> {
        t.maybeStart();
        co_return;
    };
    // The lambda is itself a coroutine and reads the captured stop through its closure. The
    // TourScript fetched in operations() keeps that closure alive while the script runs.
    auto startAt = [](int stop) {
        return TourScript([stop](TourProvider &t, StorageService &) -> QCoro::Task<> {
            t.maybeStart();
            co_await advance(t, stop);
        });
    };
    // The mini tour opens at stop 15, so miniAt(17) takes two steps. A smaller stop than 15 would
    // simply stay at 15.
    auto miniAt = [](int stop) {
        return TourScript([stop](TourProvider &t, StorageService &) -> QCoro::Task<> {
            t.startSessionEndMiniTour();
            co_await advance(t, stop - 15);
        });
    };
    // A replay paused at the launch-game stop, then `storedMode` written over the stored mode
    // (empty: removed, as a window close leaves it).
    auto pausedReplay = [](QString storedMode) {
        // The stored mode is overwritten after the pause, so it differs from the "replay" the
        // provider still holds. That difference shows which of the two resumeFromSessionEnd()
        // uses.
        return TourScript([storedMode](TourProvider &t, StorageService &s) -> QCoro::Task<> {
            co_await t.replay();
            co_await advance(t, 14);
            t.notifyAnchorActionTaken(14);
            if (storedMode.isEmpty())
                co_await s.removeCached(QStringLiteral("welcome_tour_mode"));
            else
                co_await s.setWelcomeTourMode(storedMode);
        });
    };
    // For operations that return a task: it is awaited, so the script finishes only when the
    // operation has, and an exception reaches the error check in operations().
    auto op = [](std::function<QCoro::Task<>(TourProvider &)> f) {
        return TourScript([f](TourProvider &t, StorageService &) -> QCoro::Task<> { co_await f(t); });
    };
    // For operations that return at once. A QVERIFY inside f leaves only f; the failure is
    // recorded, and operations() still goes on to its own checks.
    auto sync = [](std::function<void(TourProvider &)> f) {
        return TourScript([f](TourProvider &t, StorageService &) -> QCoro::Task<> {
            f(t);
            co_return;
        });
    };

    // A start sends two events, one for the tour and one for its first stop, but notifies once. It
    // also stores the mode.
    QTest::addRow("maybeStart on a fresh install")
        << TourScript(none) << sync([](TourProvider &t) { QVERIFY(t.maybeStart()); }) << true << 0 << false
        << "first_run"
        << "000"
        << "first_run" << QStringList { "[TOUR] should show tour: true (first launch)" }
        << QStringList { "tour_started@0/first_run", "tour_stop_viewed@0/first_run" } << 1;
    // The completed flag alone blocks the start, and a refused start stores no mode.
    QTest::addRow("maybeStart after the tour was seen")
        << TourScript([](TourProvider &, StorageService &s) { return s.setWelcomeTourCompleted(true); })
        << sync([](TourProvider &t) { QVERIFY(!t.maybeStart()); }) << false << 0 << false << "first_run"
        << "100"
        << "" << QStringList { "[TOUR] should show tour: false (already seen)" } << QStringList {} << 0;
    QTest::addRow("maybeStart while running")
        << startAt(4) << sync([](TourProvider &t) { QVERIFY(!t.maybeStart()); }) << true << 4 << false << "first_run"
        << "000"
        << "first_run" << QStringList { "[TOUR] should show tour: no (already active)" } << QStringList {} << 0;
    // Starting leaves the paused flag set, unlike replay, skip and completion, which clear it.
    QTest::addRow("maybeStart does not look at the paused flag")
        << TourScript([](TourProvider &, StorageService &s) { return s.setWelcomeTourPausedAtSessionEnd(true); })
        << sync([](TourProvider &t) { QVERIFY(t.maybeStart()); }) << true << 0 << false << "first_run"
        << "001"
        << "first_run" << QStringList { "[TOUR] should show tour: true (first launch)" }
        << QStringList { "tour_started@0/first_run", "tour_stop_viewed@0/first_run" } << 1;
    QTest::addRow("next") << start << sync([](TourProvider &t) { t.next(); }) << true << 1 << false << "first_run"
                          << "000"
                          << "first_run" << QStringList { "[TOUR] advanced to stop 1" }
                          << QStringList { "tour_stop_viewed@1/first_run" } << 1;
    QTest::addRow("next while idle") << TourScript(none) << sync([](TourProvider &t) { t.next(); }) << false << 0
                                     << false << "first_run"
                                     << "000"
                                     << "" << QStringList {} << QStringList {} << 0;
    // Thirty steps reach the last stop and the action is the thirty-first. The index stays at 30,
    // the paused flag set beforehand is cleared, and no further stop is reported as viewed.
    QTest::addRow("next at 30 completes") << TourScript([](TourProvider &t, StorageService &s) -> QCoro::Task<> {
        co_await s.setWelcomeTourPausedAtSessionEnd(true);
        t.maybeStart();
        co_await advance(t, 30);
    }) << sync([](TourProvider &t) { t.next(); })
                                          << false << 30 << false << "first_run"
                                          << "100"
                                          << "first_run" << QStringList { "[TOUR] completed at stop 30" }
                                          << QStringList { "tour_completed@30/first_run" } << 1;
    // The first stop is the lower bound; going back there is silent and does not notify.
    QTest::addRow("back at 0") << start << sync([](TourProvider &t) { t.back(); }) << true << 0 << false << "first_run"
                               << "000"
                               << "first_run" << QStringList {} << QStringList {} << 0;
    QTest::addRow("back at 5") << startAt(5) << sync([](TourProvider &t) { t.back(); }) << true << 4 << false
                               << "first_run"
                               << "000"
                               << "first_run" << QStringList { "[TOUR] went back to stop 4" }
                               << QStringList { "tour_stop_viewed@4/first_run" } << 1;
    // In the mini tour the lower bound is 15, so the user cannot walk back into the stops before
    // the session summary.
    QTest::addRow("back at 15 in the mini tour")
        << miniAt(15) << sync([](TourProvider &t) { t.back(); }) << true << 15 << true << "session_end"
        << "000"
        << "" << QStringList {} << QStringList {} << 0;
    QTest::addRow("back at 16 in the mini tour")
        << miniAt(16) << sync([](TourProvider &t) { t.back(); }) << true << 15 << true << "session_end"
        << "000"
        << "" << QStringList { "[TOUR] went back to stop 15" } << QStringList { "tour_stop_viewed@15/session_end" }
        << 1;
    // Skipping counts as having seen the tour: it sets the completed flag and clears the paused
    // one, exactly as completing does.
    QTest::addRow("skip the full tour") << TourScript([](TourProvider &t, StorageService &s) -> QCoro::Task<> {
        co_await s.setWelcomeTourPausedAtSessionEnd(true);
        t.maybeStart();
        co_await advance(t, 3);
    }) << op([](TourProvider &t) { return t.skip(); })
                                        << false << 3 << false << "first_run"
                                        << "100"
                                        << "first_run" << QStringList { "[TOUR] skipped at stop 3" }
                                        << QStringList { "tour_skipped@3/first_run" } << 1;
    // The mini flag drops when the tour ends, though the mode remains. The completed flag stays
    // unset, so the full tour can still be offered.
    QTest::addRow("skip the mini tour marks the session-end stops, not the tour")
        << miniAt(16) << op([](TourProvider &t) { return t.skip(); }) << false << 16 << false << "session_end"
        << "010"
        << "" << QStringList { "[TOUR] skipped at stop 16" } << QStringList { "tour_skipped@16/session_end" } << 1;
    QTest::addRow("skip while idle") << TourScript(none) << op([](TourProvider &t) { return t.skip(); }) << false << 0
                                     << false << "first_run"
                                     << "000"
                                     << "" << QStringList {} << QStringList {} << 0;
    // Completing is allowed at any stop and reports the one where it happened, here 9 rather than
    // 30.
    QTest::addRow("complete") << startAt(9) << op([](TourProvider &t) { return t.complete(); }) << false << 9 << false
                              << "first_run"
                              << "100"
                              << "first_run" << QStringList { "[TOUR] completed at stop 9" }
                              << QStringList { "tour_completed@9/first_run" } << 1;
    QTest::addRow("replay while running clears the flags and restarts at 0")
        << TourScript([](TourProvider &t, StorageService &s) -> QCoro::Task<> {
               // Both flags are set first so that the expected "000" proves they were cleared. The
               // running tour is replaced without a skipped or completed event.
               co_await s.setWelcomeTourSessionEndSeen(true);
               co_await s.setWelcomeTourPausedAtSessionEnd(true);
               t.maybeStart();
               co_await advance(t, 5);
           })
        << op([](TourProvider &t) { return t.replay(); }) << true << 0 << false << "replay"
        << "000"
        << "replay" << QStringList { "[TOUR] replay triggered" }
        << QStringList { "tour_started@0/replay", "tour_stop_viewed@0/replay" } << 1;
    // The mini tour is dropped without marking its stops as seen, hence "000" and not "010".
    QTest::addRow("replay ends a mini tour")
        << miniAt(16) << op([](TourProvider &t) { return t.replay(); }) << true << 0 << false << "replay"
        << "000"
        << "replay" << QStringList { "[TOUR] replay triggered" }
        << QStringList { "tour_started@0/replay", "tour_stop_viewed@0/replay" } << 1;
    // The reported index must equal the current stop, so a late click on an earlier anchor cannot
    // move the tour.
    QTest::addRow("anchor of another stop does nothing")
        << startAt(7) << sync([](TourProvider &t) { t.notifyAnchorActionTaken(6); }) << true << 7 << false
        << "first_run"
        << "000"
        << "first_run" << QStringList {} << QStringList {} << 0;
    // Stop 3 is not flagged as action-driven in the stop table, yet its anchor still advances the
    // tour. Two lines are logged but only one notification is sent.
    QTest::addRow("anchor at a stop moves on")
        << startAt(3) << sync([](TourProvider &t) { t.notifyAnchorActionTaken(3); }) << true << 4 << false
        << "first_run"
        << "000"
        << "first_run" << QStringList { "[TOUR] anchor-action taken at stop 3", "[TOUR] advanced to stop 4" }
        << QStringList { "tour_stop_viewed@4/first_run" } << 1;
    // Stop 14 is the exception: its anchor pauses instead of advancing. The tour turns inactive,
    // the index stays at 14, and the stored flag lets a later resume find it.
    QTest::addRow("launch-game anchor pauses until the session ends")
        << startAt(14) << sync([](TourProvider &t) { t.notifyAnchorActionTaken(14); }) << false << 14 << false
        << "first_run"
        << "001"
        << "first_run"
        << QStringList { "[TOUR] anchor-action taken at stop 14", "[TOUR] paused at stop 14 until session end" }
        << QStringList { "tour_paused@14/first_run" } << 1;
    QTest::addRow("pause while idle") << TourScript(none)
                                      << op([](TourProvider &t) { return t.pauseUntilSessionEnd(); }) << false << 0
                                      << false << "first_run"
                                      << "000"
                                      << "" << QStringList {} << QStringList {} << 0;
    // Resuming continues at 15, the stop after the pause, and clears the paused flag. The stored
    // "first_run" replaces the provider's "replay".
    QTest::addRow("resume takes the stored mode")
        << pausedReplay(QStringLiteral("first_run")) << op([](TourProvider &t) { return t.resumeFromSessionEnd(); })
        << true << 15 << false << "first_run"
        << "000"
        << "first_run" << QStringList { "[TOUR] resuming from session end at stop 15" }
        << QStringList { "tour_resumed@15/first_run", "tour_stop_viewed@15/first_run" } << 1;
    // The kept mode is not written back, so the storage remains without one.
    QTest::addRow("resume without a stored mode keeps the current one")
        << pausedReplay(QString()) << op([](TourProvider &t) { return t.resumeFromSessionEnd(); }) << true << 15
        << false << "replay"
        << "000"
        << "" << QStringList { "[TOUR] resuming from session end at stop 15" }
        << QStringList { "tour_resumed@15/replay", "tour_stop_viewed@15/replay" } << 1;
    // "guided" is no wire name, so it is ignored, but it is also left in storage as it was.
    QTest::addRow("resume with an unknown stored mode keeps the current one")
        << pausedReplay(QStringLiteral("guided")) << op([](TourProvider &t) { return t.resumeFromSessionEnd(); })
        << true << 15 << false << "replay"
        << "000"
        << "guided" << QStringList { "[TOUR] resuming from session end at stop 15" }
        << QStringList { "tour_resumed@15/replay", "tour_stop_viewed@15/replay" } << 1;
    // Without the paused flag a resume does nothing, whatever the stop or mode.
    QTest::addRow("resume when not paused")
        << TourScript(none) << op([](TourProvider &t) { return t.resumeFromSessionEnd(); }) << false << 0 << false
        << "first_run"
        << "000"
        << "" << QStringList {} << QStringList {} << 0;
    // A completed full tour does not block the mini tour. Its mode is never stored, so it cannot
    // overwrite the mode of a full tour.
    QTest::addRow("mini tour starts at 15 and does not store its mode")
        << TourScript([](TourProvider &, StorageService &s) { return s.setWelcomeTourCompleted(true); })
        << sync([](TourProvider &t) { t.startSessionEndMiniTour(); }) << true << 15 << true << "session_end"
        << "100"
        << "" << QStringList { "[TOUR] mini-tour started at stop 15" }
        << QStringList { "tour_session_end_started@15/session_end", "tour_stop_viewed@15/session_end" } << 1;
    QTest::addRow("mini tour not started over a running tour")
        << startAt(2) << sync([](TourProvider &t) { t.startSessionEndMiniTour(); }) << true << 2 << false << "first_run"
        << "000"
        << "first_run" << QStringList {} << QStringList {} << 0;
    // Sends the same event name as a full tour; only the mode tells them apart. It sets the
    // session-end flag and not the completed one.
    QTest::addRow("completeMiniTour") << miniAt(17) << op([](TourProvider &t) { return t.completeMiniTour(); }) << false
                                      << 17 << false << "session_end"
                                      << "010"
                                      << "" << QStringList { "[TOUR] mini-tour completed at stop 17" }
                                      << QStringList { "tour_completed@17/session_end" } << 1;
    // What counts is whether the mini tour is running, not the stop: at 17 in a full tour the call
    // is ignored.
    QTest::addRow("completeMiniTour outside the mini tour")
        << startAt(17) << op([](TourProvider &t) { return t.completeMiniTour(); }) << true << 17 << false << "first_run"
        << "000"
        << "first_run" << QStringList {} << QStringList {} << 0;
    // Goes from 15 straight to 18, and the skipped stops 16 and 17 send no viewed events.
    QTest::addRow("jumpToGameAnalysis") << startAt(15) << sync([](TourProvider &t) { t.jumpToGameAnalysis(); }) << true
                                        << 18 << false << "first_run"
                                        << "000"
                                        << "first_run" << QStringList { "[TOUR] jumped to Game Analysis at stop 18" }
                                        << QStringList { "tour_stop_viewed@18/first_run" } << 1;
    QTest::addRow("markSessionEndStopsSeen writes silently")
        << TourScript(none) << op([](TourProvider &t) { return t.markSessionEndStopsSeen(); }) << false << 0 << false
        << "first_run"
        << "010"
        << "" << QStringList {} << QStringList {} << 0;
    QTest::addRow("after sign-out the first-run tour starts again")
        << TourScript([](TourProvider &t, StorageService &s) -> QCoro::Task<> {
               // Sets both the completed and the session-end flag, then signs out. The expected
               // "000" shows that clearing the session removed them, which is why maybeStart()
               // succeeds again on the same provider.
               t.maybeStart();
               co_await t.complete();
               co_await t.markSessionEndStopsSeen();
               co_await s.clearAuthSession();
           })
        << sync([](TourProvider &t) { QVERIFY(t.maybeStart()); }) << true << 0 << false << "first_run"
        << "000"
        << "first_run" << QStringList { "[TOUR] should show tour: true (first launch)" }
        << QStringList { "tour_started@0/first_run", "tour_stop_viewed@0/first_run" } << 1;
}

// The order of the steps is the point: setup, drain, attach the sink and the spy, act, detach,
// compare.
void TestTourProvider::operations()
{
    QFETCH(TourScript, setup);
    QFETCH(TourScript, action);
    QFETCH(bool, active);
    QFETCH(int, stop);
    QFETCH(bool, mini);
    QFETCH(QString, mode);
    QFETCH(QString, flags);
    QFETCH(QString, storedMode);
    QFETCH(QStringList, log);
    QFETCH(QStringList, events);
    QFETCH(int, notifications);

    TourProvider tour(m_storage.get(), m_analytics.get());
    const auto set = runUntilDone(setup(tour, *m_storage));
    QVERIFY(set->done && !set->error);
    // Everything the setup sent has arrived before the action is watched.
    const qsizetype setupEvents = m_analytics->events().size();
    // Requests arrive asynchronously. Without this wait a late setup event could be counted among
    // the action's captures below.
    QTRY_COMPARE(m_stub->captures().size(), setupEvents);

    QStringList lines;
    // Other categories may log meanwhile, so only the tour's lines are kept. The sink refers to a
    // local list and must be gone before this function returns.
    const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) {
        if (line.startsWith(QLatin1String("[TOUR]")))
            lines << line;
    });
    // Created after the setup so that the setup's notifications are not counted.
    QSignalSpy changed(&tour, &TourProvider::changed);
    const auto acted = runUntilDone(action(tour, *m_storage));
    // Removed before the next check, because a failing QVERIFY returns at once and would leave the
    // sink writing to a dead list.
    logging::removeSink(sink);
    QVERIFY(acted->done && !acted->error);

    QCOMPARE(tour.isActive(), active);
    QCOMPARE(tour.stopIndex(), stop);
    QCOMPARE(tour.isSessionEndMiniTour(), mini);
    QCOMPARE(tour.modeWireName(), mode);
    // A bool prints as 1 or 0, so a row with only the session-end flag set gives "010".
    const QString stored = QString::number(m_storage->isWelcomeTourCompleted())
        + QString::number(m_storage->isWelcomeTourSessionEndSeen())
        + QString::number(m_storage->isWelcomeTourPausedAtSessionEnd());
    QCOMPARE(stored, flags);
    // The provider's getters must agree with what the storage holds.
    QCOMPARE(tour.hasSeenTour(), flags[0] == u'1');
    QCOMPARE(tour.hasSeenSessionEndStops(), flags[1] == u'1');
    QCOMPARE(tour.isPausedAtSessionEnd(), flags[2] == u'1');
    QCOMPARE(m_storage->welcomeTourMode().value_or(QString()), storedMode);
    QCOMPARE(lines, log);
    QCOMPARE(changed.size(), notifications);

    // Sent in this order, newest first in the service's list...
    QStringList sent;
    const auto entries = m_analytics->events();
    // Skips the setup's entries at the end of the list. With five entries, three of them from the
    // setup, i runs from 1 to 0, the older action event first.
    for (qsizetype i = entries.size() - setupEvents - 1; i >= 0; --i)
        sent << eventText(entries[i].name, entries[i].properties);
    QCOMPARE(sent, events);
    // ...and each one reached the capture endpoint (requests may overtake each other).
    QTRY_COMPARE(m_stub->captures().size(), setupEvents + events.size());
    // The wait above ends as soon as the count is right; this pause gives a surplus request time
    // to arrive and fail the comparison.
    QTest::qWait(50);
    QStringList captured;
    const QList<Json> captures = m_stub->captures();
    // The setup's captures had all arrived before the action, so they fill the first setupEvents
    // places.
    for (qsizetype i = setupEvents; i < captures.size(); ++i) {
        const Json &capture = captures[i];
        captured << eventText(asString(jsonAt(capture, "event")).value_or(QString()), jsonAt(capture, "properties"));
    }
    captured.sort();
    // Sorting both sides ignores the arrival order but still notices a missing or doubled event.
    QStringList expected = events;
    expected.sort();
    QCOMPARE(captured, expected);
}

// Calls each of the four ways to start a tour, with the flags arranged so that nothing but the
// absent copy holds them back.
void TestTourProvider::withoutCopyNothingStarts()
{
    TourProvider tour(m_storage.get(), m_analytics.get());
    QVERIFY(runUntilDone(m_storage->setWelcomeTourCompleted(true))->done);
    QVERIFY(runUntilDone(m_storage->setWelcomeTourPausedAtSessionEnd(true))->done);
    // An empty document puts the copy back into its unloaded state.
    TourCopy::useDocumentForTesting({});
    QStringList lines;
    const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) { lines << line; });
    QSignalSpy changed(&tour, &TourProvider::changed);
    // The tour must count as unseen here, or maybeStart() would refuse for that reason instead.
    QVERIFY(runUntilDone(m_storage->setWelcomeTourCompleted(false))->done);
    QVERIFY(!tour.maybeStart());
    tour.startSessionEndMiniTour();
    QVERIFY(runUntilDone(tour.resumeFromSessionEnd())->done);
    // Set again so that a replay which wrongly cleared the flags would show in the checks below.
    QVERIFY(runUntilDone(m_storage->setWelcomeTourCompleted(true))->done);
    QVERIFY(runUntilDone(tour.replay())->done);
    logging::removeSink(sink);
    // Reloaded before the checks, because the copy is shared by the whole process and a failing
    // check would skip the reload.
    QCoro::waitFor(TourCopy::load());

    QVERIFY(!tour.isActive());
    QCOMPARE(changed.count(), 0);
    // The replay that did not start left the stored flags alone.
    QVERIFY(tour.hasSeenTour());
    QVERIFY(tour.isPausedAtSessionEnd());
    // One line for each of the four attempts: first start, mini tour, resume and replay.
    QCOMPARE(lines.count(QStringLiteral("[TOUR] the tour copy is not loaded; the tour stays off")), 4);
}

QTEST_GUILESS_MAIN(TestTourProvider)
#include "tst_tour_provider.moc"
