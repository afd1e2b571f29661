// The settings page's own duties: what it logs when built, where "Manage"
// leads, and the tour replay's order (the profile tab at once, the tour only
// after the tab had 250 ms to mount, started in replay mode at its first
// stop even after a completed tour, and carried through when the page is
// gone before the wait ends).
#include "core/services/storage/storage_service.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/settings/settings_screen_controller.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;
using quorvalis::test::ManualClock;
using quorvalis::test::runUntilDone;
using quorvalis::test::TempDir;

// Checks the page controller against a real tour provider and storage in a temporary folder, while
// its logging and navigation go into one list of strings. Each test gets new storage and a new
// tour from init, builds its controller from collaborators() and compares the whole list, so order
// and repeats count as well as content. Time passes only when a test advances the manual clock,
// which lets the tour delay be checked to the millisecond.
class TestSettingsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tour texts are loaded once for all tests, and the wait runs the event loop until
        // loading ends. The check after it stops the run early when the texts did not load.
        QCoro::waitFor(TourCopy::load());
        QVERIFY(TourCopy::isLoaded());
    }

    void init()
    {
        // The order matters: storage needs the folder's path, and the tour keeps working on the
        // raw storage pointer it is given. cleanup() releases them in reverse.
        m_dir = std::make_unique<TempDir>();
        m_storage = std::make_unique<StorageService>(m_dir->path(), m_clock, nullptr);
        QVERIFY(runUntilDone(m_storage->initialize())->done);
        m_tour = std::make_unique<TourProvider>(m_storage.get());
        m_log.clear();
    }

    void cleanup()
    {
        m_tour.reset();
        m_storage.reset();
        m_dir.reset();
    }

    void pageShownLogsItsViewAndTabEventEachTime()
    {
        // Two controllers stand for two visits. Each must log its own pair, view first and tab
        // second, so nothing may remember that the page was logged before.
        SettingsScreenController first(collaborators());
        first.pageShown();
        SettingsScreenController second(collaborators());
        second.pageShown();
        QCOMPARE(m_log,
            QStringList({ "view:settings", "event:tab_appsettings", "view:settings", "event:tab_appsettings" }));
    }

    void manageLeadsToTheCalloutsEditor()
    {
        SettingsScreenController controller(collaborators());
        controller.manageCallouts();
        QCOMPARE(m_log, QStringList({ "go:/settings/coach-callouts" }));
    }

    void showTourReplaysFromTheFirstStopAfterTheProfileTabMounted_data()
    {
        QTest::addColumn<bool>("completedBefore");
        QTest::addColumn<bool>("pageLeftDuringWait");
        QTest::newRow("first replay") << false << false;
        QTest::newRow("tour completed before") << true << false;
        QTest::newRow("page left during the wait") << false << true;
    }

    void showTourReplaysFromTheFirstStopAfterTheProfileTabMounted()
    {
        QFETCH(bool, completedBefore);
        QFETCH(bool, pageLeftDuringWait);
        if (completedBefore) {
            // A real completed run leaves the tour marked as seen, so the replay below has to
            // start in spite of that mark.
            QVERIFY(m_tour->maybeStart());
            QVERIFY(runUntilDone(m_tour->complete())->done);
            QVERIFY(!m_tour->isActive());
            QVERIFY(m_tour->hasSeenTour());
        }

        auto controller = std::make_unique<SettingsScreenController>(collaborators());
        controller->showTour();
        // The tab change happens inside showTour itself, before the clock has moved, while the
        // tour is still inactive.
        QCOMPARE(m_log, QStringList({ "go:/performance-profile" }));
        QVERIFY(!m_tour->isActive());
        // Destroying the page with the wait still pending shows that the wait does not depend on
        // the controller: the tour must start all the same.
        if (pageLeftDuringWait)
            controller.reset();

        // Stopping 1 ms short of the delay and then adding that 1 ms pins the boundary from both
        // sides.
        m_clock.advance(SettingsScreenController::kTourReplayDelay - 1ms);
        QVERIFY(!m_tour->isActive());
        m_clock.advance(1ms);
        QTRY_VERIFY(m_tour->isActive());
        QCOMPARE(m_tour->stopIndex(), TourProvider::kFirstStop);
        QCOMPARE(m_tour->mode(), TourMode::replay);
        // The list is unchanged, so starting the tour caused no second navigation.
        QCOMPARE(m_log, QStringList({ "go:/performance-profile" }));
    }

private:
    // The callbacks capture the test object and the tour pointer is the current test's, so call
    // this after init() and drop the controller before cleanup().
    SettingsScreenController::Collaborators collaborators()
    {
        SettingsScreenController::Collaborators c;
        c.logScreenView = [this](const QString &screen) { m_log << QStringLiteral("view:") + screen; };
        // Any parameters add a "+" to the entry, so an event that starts to carry some no longer
        // matches the expected list.
        c.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            m_log << QStringLiteral("event:") + name + (parameters.isEmpty() ? QString() : QStringLiteral("+"));
        };
        c.navigate = [this](const QString &location) { m_log << QStringLiteral("go:") + location; };
        c.tour = m_tour.get();
        c.clock = &m_clock;
        return c;
    }

    // Declared first and so destroyed last, because storage is built with a reference to it.
    // init() does not renew it, so its time carries over and tests may rely on differences only.
    ManualClock m_clock;
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<TourProvider> m_tour;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
