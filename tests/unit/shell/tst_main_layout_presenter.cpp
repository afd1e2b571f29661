#include "core/navigation/router.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/screens/main_layout/main_layout_presenter.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::main_layout;
using quorvalis::test::ManualClock;
using S = CoachUpdaterState;

Q_DECLARE_METATYPE(MainLayoutReadiness)
Q_DECLARE_METATYPE(CoachUpdaterState)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<ScrollPosition>)
Q_DECLARE_METATYPE(RestoreStep)

namespace {

MainLayoutReadiness ready(std::optional<int> status)
{
    MainLayoutReadiness r;
    r.hasChecked = true;
    r.isBackendReady = true;
    r.status = status;
    return r;
}

// What one presented view says, in one comparable line.
QString describe(const MainLayoutView &v)
{
    static const char *const screens[] = { "loading", "error", "shell" };
    static const char *const blocks[] = { "none", "update", "download", "status" };
    QString out = QString::fromLatin1(screens[int(v.screen)]);
    if (v.screen == MainLayoutScreen::loading) {
        out += u' ' + QString::fromLatin1(blocks[int(v.block)]);
        if (v.block == LoadingBlock::coachUpdate || v.block == LoadingBlock::firstRunDownload)
            out += QStringLiteral(" [%1|%2|%3]")
                       .arg(v.download.label, v.download.determinate() ? QStringLiteral("bar") : QStringLiteral("run"),
                           v.download.percentText());
        if (v.block == LoadingBlock::statusLine)
            out += QStringLiteral(" [%1]").arg(v.statusLine);
        if (v.redirectTo)
            out += QStringLiteral(" -> ") + *v.redirectTo
                + (v.redirectExtra.value(QStringLiteral("isNoData")).toBool() ? QStringLiteral(" noData") : QString());
    }
    if (v.screen == MainLayoutScreen::shell)
        out += QStringLiteral(" tabs=%1 sel=%2 tour=%3 pull=%4")
                   .arg(int(v.tabsShown))
                   .arg(v.selectedIndex)
                   .arg(int(v.startTour))
                   .arg(int(v.pullToRefresh));
    return out;
}

// Stands in for a page's Flickable: the properties the shell reads and writes.
class FakeScroller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double contentY MEMBER contentY NOTIFY contentYChanged)
    Q_PROPERTY(double originY MEMBER originY CONSTANT)
    Q_PROPERTY(double contentHeight MEMBER contentHeight)
    Q_PROPERTY(double height MEMBER height)

public:
    double contentY = 0;
    double originY = 0;
    double contentHeight = 600;
    double height = 600;

    void scrollTo(double y) { setProperty("contentY", y); }

Q_SIGNALS:
    void contentYChanged();
};

RedirectInputs signedInInputs(const QString &path)
{
    RedirectInputs in;
    in.signedIn = true;
    in.consentGiven = true;
    in.gsiConfigured = true;
    in.gsiSetupSucceeded = true;
    in.path = path;
    return in;
}

struct Harness
{
    ManualClock clock;
    Router router { signedInInputs };
    GoalSettingProvider goalSetting;
    PerformanceProvider performance;
    ProfileProvider profile { &performance };
    CoachUpdaterService updater;
    int tourStarts = 0;
    QStringList refreshes;
    std::unique_ptr<MainLayoutController> layout;

    Harness()
    {
        router.go(QStringLiteral("/performance-profile"));
        MainLayoutController::Collaborators c;
        c.router = &router;
        c.goalSetting = &goalSetting;
        c.profile = &profile;
        c.updater = &updater;
        c.clock = &clock;
        c.maybeStartTour = [this] {
            ++tourStarts;
            return true;
        };
        c.refreshPerformanceScreen = [this] { refreshes << QStringLiteral("performance"); };
        c.refreshGameAnalysisScreen = [this] { refreshes << QStringLiteral("gameAnalysis"); };
        layout = std::make_unique<MainLayoutController>(std::move(c));
    }

    void makeReady(std::optional<int> status)
    {
        goalSetting.setBackendReady(true);
        profile.setCheckResult(true, false, status);
    }
};

} // namespace

class TestMainLayoutPresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presents_data()
    {
        QTest::addColumn<MainLayoutReadiness>("readiness");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString pp = QStringLiteral("/performance-profile");
        const QString noData = QStringLiteral("/performance-profile-no-data");

        MainLayoutReadiness r;
        QTest::addRow("nothing yet") << r << pp << "loading none";
        r.isBackendReady = true;
        QTest::addRow("coach ready, no check finished: loading, not error") << r << pp << "loading none";
        r.hasError = true;
        QTest::addRow("a failure before the check finished still loads") << r << pp << "loading none";

        r = {};
        r.hasChecked = true;
        r.backendStatus = QStringLiteral("[Backend] Starting coach");
        QTest::addRow("check done, coach starting: the status line")
            << r << pp << "loading status [[Backend] Starting coach]";

        r = {};
        r.updaterState = S::downloading;
        QTest::addRow("update download of unknown size")
            << r << pp << "loading update [Downloading Coach update…|run|]";
        r.updaterBytesReceived = 5'242'880;
        r.updaterBytesTotal = 10'485'760;
        r.updaterProgress = 0.5;
        QTest::addRow("update download at half")
            << r << pp << "loading update [Downloading Coach update (5.0 / 10.0 MB)|bar|50%]";
        r.updaterState = S::verifying;
        QTest::addRow("progress only while downloading") << r << pp << "loading update [Verifying download…|run|]";
        r.updaterState = S::startingNewCoach;
        r.downloadProgress = 0.4;
        QTest::addRow("the updater block wins over the first-run download")
            << r << pp << "loading update [Starting new Coach (this can take a few minutes)…|run|]";

        for (S state : { S::readyToInstall, S::downloadFailed, S::idle, S::installCompleted }) {
            r = {};
            r.updaterState = state;
            r.downloadProgress = 0.25;
            r.downloadStatus = QStringLiteral("Fetching coach");
            QTest::addRow("state %d: no updater block, the first-run download", int(state))
                << r << pp << "loading download [Fetching coach|bar|25%]";
        }
        r = {};
        r.updaterState = S::downloadFailed;
        r.backendStatus = QStringLiteral("Waiting");
        QTest::addRow("failed update, no download: the status line") << r << pp << "loading status [Waiting]";
        r = {};
        r.downloadProgress = 1.5;
        r.downloadStatus = QStringLiteral("x");
        QTest::addRow("download progress above 1: running bar, no percentage")
            << r << pp << "loading download [x|run|]";
        r.downloadProgress = 1.0;
        QTest::addRow("download progress of exactly 1") << r << pp << "loading download [x|bar|100%]";

        r = ready(std::nullopt);
        r.hasError = true;
        QTest::addRow("ready with an error") << r << pp << "error";

        QTest::addRow("status 0 elsewhere: to the no-data page")
            << ready(0) << pp << "loading none -> /performance-profile-no-data noData";
        QTest::addRow("status 0 on the no-data page: no tabs, no tour")
            << ready(0) << noData << "shell tabs=0 sel=-1 tour=0 pull=1";
        for (int status : { 1, 14, 15, 16 })
            QTest::addRow("status %d on the no-data page: back to the profile", status)
                << ready(status) << noData << "loading none -> /performance-profile";
        QTest::addRow("no verdict on the no-data page: stays, no tabs")
            << ready(std::nullopt) << noData << "shell tabs=0 sel=-1 tour=1 pull=1";
        QTest::addRow("no verdict: tabs and tour") << ready(std::nullopt) << pp << "shell tabs=1 sel=0 tour=1 pull=1";
        QTest::addRow("status 1") << ready(1) << "/game-analysis"
                                  << "shell tabs=1 sel=1 tour=1 pull=1";
        QTest::addRow("status 14 on goals: no pull") << ready(14) << "/goals"
                                                     << "shell tabs=1 sel=2 tour=1 pull=0";
        QTest::addRow("status 15: tabs, no tour") << ready(15) << pp << "shell tabs=1 sel=0 tour=0 pull=1";
        QTest::addRow("status 16: tabs, no tour") << ready(16) << pp << "shell tabs=1 sel=0 tour=0 pull=1";
        QTest::addRow("status 2: no redirect, no tabs") << ready(2) << pp << "shell tabs=0 sel=0 tour=0 pull=1";
        QTest::addRow("profile page: no tab, pull that refreshes nothing") << ready(1) << "/profile"
                                                                           << "shell tabs=1 sel=-1 tour=1 pull=1";
    }
    void presents()
    {
        QFETCH(MainLayoutReadiness, readiness);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(describe(present(readiness, path)), expected);
    }

    void updaterLabels_data()
    {
        QTest::addColumn<CoachUpdaterState>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("label");
        QTest::addRow("downloading, sized")
            << S::downloading << qint64(1'572'864) << qint64(52'428'800) << "Downloading Coach update (1.5 / 50.0 MB)";
        QTest::addRow("downloading, total 1 byte")
            << S::downloading << qint64(0) << qint64(1) << "Downloading Coach update (0.0 / 0.0 MB)";
        QTest::addRow("downloading, total 0")
            << S::downloading << qint64(10) << qint64(0) << "Downloading Coach update…";
        QTest::addRow("downloading, total -1")
            << S::downloading << qint64(10) << qint64(-1) << "Downloading Coach update…";
        const std::pair<S, const char *> rows[] = {
            { S::verifying, "Verifying download…" },
            { S::extracting, "Extracting bundle…" },
            { S::smokeChecking, "Validating new Coach…" },
            { S::snapshottingSettings, "Saving settings…" },
            { S::stoppingOldCoach, "Stopping old Coach…" },
            { S::swappingBinaries, "Swapping binary…" },
            { S::startingNewCoach, "Starting new Coach (this can take a few minutes)…" },
            { S::applyingSettings, "Restoring settings…" },
            { S::idle, "" },
            { S::fetchError, "" },
            { S::readyToInstall, "" },
            { S::installCorrupted, "" },
        };
        for (const auto &[state, label] : rows)
            QTest::addRow("state %d", int(state)) << state << qint64(0) << qint64(0) << QString::fromUtf8(label);
    }
    void updaterLabels()
    {
        QFETCH(CoachUpdaterState, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, label);
        QCOMPARE(coachUpdaterLabel(state, received, total), label);
    }

    void screenNamesAndTabs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::addRow("profile tab") << "/performance-profile"
                                     << "Performance Profile" << 0;
        QTest::addRow("no-data page") << "/performance-profile-no-data"
                                      << "/performance-profile-no-data" << -1;
        QTest::addRow("game analysis") << "/game-analysis"
                                       << "Game Analysis" << 1;
        QTest::addRow("goals") << "/goals"
                               << "Goal Setting" << 2;
        QTest::addRow("session") << "/session"
                                 << "session" << -1;
        QTest::addRow("post-game") << "/postgame-game-analysis/7788"
                                   << "pgaDetail" << -1;
        QTest::addRow("profile") << "/profile"
                                 << "profile" << -1;
        QTest::addRow("settings") << "/settings"
                                  << "/settings" << -1;
        QTest::addRow("callouts") << "/settings/coach-callouts"
                                  << "/settings/coach-callouts" << -1;
    }
    void screenNamesAndTabs()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(int, tab);
        QCOMPARE(screenNameFor(path), name);
        QCOMPARE(selectedTabIndexFor(path), tab);
    }

    void gutters()
    {
        QCOMPARE(pageGutter(1.0), 104.0);
        QCOMPARE(pageGutter(0.1), 0.0);
        QCOMPARE(backChipLeft(1.0), 44.0);
    }

    void restoreRule_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<std::optional<double>>("stored");
        QTest::addColumn<bool>("restores");
        QTest::addRow("from the post-game page") << "Game Analysis"
                                                 << "pgaDetail" << std::optional(300.0) << true;
        QTest::addRow("from another page") << "Game Analysis"
                                           << "Goal Setting" << std::optional(300.0) << false;
        QTest::addRow("nothing stored") << "Game Analysis"
                                        << "pgaDetail" << std::optional<double>() << false;
        QTest::addRow("stored at the top") << "Game Analysis"
                                           << "pgaDetail" << std::optional(0.0) << false;
        QTest::addRow("another screen") << "Goal Setting"
                                        << "pgaDetail" << std::optional(300.0) << false;
    }
    void restoreRule()
    {
        QFETCH(QString, current);
        QFETCH(QString, previous);
        QFETCH(std::optional<double>, stored);
        QFETCH(bool, restores);
        QCOMPARE(restoresOffset(current, previous, stored), restores);
    }

    void restoreSteps_data()
    {
        using A = RestoreStep::Action;
        QTest::addColumn<int>("tries");
        QTest::addColumn<bool>("current");
        QTest::addColumn<std::optional<ScrollPosition>>("position");
        QTest::addColumn<RestoreStep>("step");
        const auto at = [](double pixels, double max) { return std::optional(ScrollPosition { pixels, max }); };
        QTest::addRow("left the screen") << 0 << false << at(0, 900) << RestoreStep {};
        QTest::addRow("already scrolled") << 3 << true << at(12, 900) << RestoreStep {};
        QTest::addRow("room for it") << 0 << true << at(0, 500) << RestoreStep { A::jump, 500 };
        QTest::addRow("not enough room yet") << 0 << true << at(0, 499) << RestoreStep { A::retry, 0 };
        QTest::addRow("no position yet") << 5 << true << std::optional<ScrollPosition>() << RestoreStep { A::retry, 0 };
        QTest::addRow("39th try retries") << 38 << true << at(0, 100) << RestoreStep { A::retry, 0 };
        QTest::addRow("40th try jumps as far as it can") << 39 << true << at(0, 100) << RestoreStep { A::jump, 100 };
        QTest::addRow("40th try without a position gives up")
            << 39 << true << std::optional<ScrollPosition>() << RestoreStep {};
    }
    void restoreSteps()
    {
        QFETCH(int, tries);
        QFETCH(bool, current);
        QFETCH(std::optional<ScrollPosition>, position);
        QFETCH(RestoreStep, step);
        QCOMPARE(restoreStep(tries, current, position, 500), step);
    }

    // The shell rebuilds only when a field of its snapshot changes, and on
    // a location change.
    void rebuildsOnlyOnAChange()
    {
        Harness h;
        QCOMPARE(h.layout->screenName_(), QStringLiteral("loading"));
        QSignalSpy views(h.layout.get(), &MainLayoutController::viewChanged);
        h.goalSetting.clearPendingNavigation(); // notifies, but no field of the snapshot moved
        h.goalSetting.setBackendReady(false);
        h.updater.setProgressState(S::checking, 0, 0, 0); // a new snapshot, the same view
        QCOMPARE(views.count(), 0);
        h.updater.setProgressState(S::downloading, 0.5, 5'242'880, 10'485'760);
        QCOMPARE(views.count(), 1);
        QCOMPARE(h.layout->loadingBlockName(), QStringLiteral("coachUpdate"));
        QCOMPARE(h.layout->downloadPercent(), QStringLiteral("50%"));
        h.makeReady(1);
        QCOMPARE(h.layout->screenName_(), QStringLiteral("shell"));
        QVERIFY(h.layout->tabsShown());
        QCOMPARE(h.layout->selectedIndex(), 0);
        h.router.go(QStringLiteral("/goals"));
        QCOMPARE(h.layout->selectedIndex(), 2);
        QVERIFY(!h.layout->pullToRefresh());
    }

    void redirectsAfterTheFrame()
    {
        Harness h;
        h.makeReady(0);
        QCOMPARE(h.layout->screenName_(), QStringLiteral("loading"));
        QCOMPARE(h.router.location(), QStringLiteral("/performance-profile")); // not within the build
        QTRY_COMPARE(h.router.location(), QStringLiteral("/performance-profile-no-data"));
        QCOMPARE(h.router.arguments().value(QStringLiteral("isNoData")).toBool(), true);
        QTRY_COMPARE(h.layout->screenName_(), QStringLiteral("shell"));
        QVERIFY(!h.layout->tabsShown());
        h.profile.setCheckResult(true, false, 14);
        QTRY_COMPARE(h.router.location(), QStringLiteral("/performance-profile"));
        QTRY_VERIFY(h.layout->tabsShown());
    }

    void redirectSkippedOutsideTheShell()
    {
        Harness h;
        h.makeReady(0);
        h.router.go(QStringLiteral("/diagnostics")); // the shell went away before the frame ended
        QTest::qWait(20);
        QCOMPARE(h.router.location(), QStringLiteral("/diagnostics"));
    }

    void startsTheTourOncePerShell()
    {
        Harness h;
        h.makeReady(15);
        QTest::qWait(20);
        QCOMPARE(h.tourStarts, 0);
        h.profile.setCheckResult(true, false, 1);
        QTRY_COMPARE(h.tourStarts, 1);
        h.router.go(QStringLiteral("/game-analysis"));
        h.profile.setCheckResult(true, false, std::nullopt);
        QTest::qWait(20);
        QCOMPARE(h.tourStarts, 1);
        QVERIFY(h.layout->tourStarted());
    }

    void pullRefreshesByTab()
    {
        Harness h;
        h.makeReady(1);
        h.layout->refreshBySelectedIndex();
        h.router.go(QStringLiteral("/game-analysis"));
        h.layout->refreshBySelectedIndex();
        h.router.go(QStringLiteral("/profile"));
        h.layout->refreshBySelectedIndex();
        QCOMPARE(h.refreshes, QStringList({ "performance", "gameAnalysis" }));
        h.layout->tapTab(2);
        QCOMPARE(h.router.location(), QStringLiteral("/goals"));
        h.layout->tapTab(3);
        QCOMPARE(h.router.location(), QStringLiteral("/goals"));
    }

    // Back from a post-game page, the list's offset comes back once the
    // content has grown tall enough; from anywhere else it is left alone.
    void restoresTheGameAnalysisOffset()
    {
        Harness h;
        h.makeReady(1);
        FakeScroller list;
        list.contentHeight = 2000;
        h.router.go(QStringLiteral("/game-analysis"));
        h.layout->registerScroller(QStringLiteral("Game Analysis"), &list);
        list.scrollTo(700);
        QCOMPARE(h.layout->storedOffset(QStringLiteral("Game Analysis")), 700.0);

        h.router.go(QStringLiteral("/postgame-game-analysis/42"));
        // The list came back empty and rebuilt: no room for the offset yet.
        list.contentY = 0;
        list.contentHeight = 600;
        h.router.go(QStringLiteral("/game-analysis"));
        QTRY_COMPARE(h.layout->restoreTries(), 1);
        h.clock.advance(std::chrono::milliseconds(50 * 5));
        QCOMPARE(h.layout->restoreTries(), 6);
        QCOMPARE(list.contentY, 0.0);
        list.contentHeight = 1400; // room for 800
        h.clock.advance(std::chrono::milliseconds(50));
        QCOMPARE(list.contentY, 700.0);
        const int tries = h.layout->restoreTries();
        h.clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(h.layout->restoreTries(), tries);

        // The gave-up case: after 40 tries, as far as the content allows.
        h.router.go(QStringLiteral("/postgame-game-analysis/43"));
        list.contentY = 0;
        list.contentHeight = 800;
        h.router.go(QStringLiteral("/game-analysis"));
        QTRY_COMPARE(h.layout->restoreTries(), 1);
        h.clock.advance(std::chrono::milliseconds(50 * 38));
        QCOMPARE(list.contentY, 0.0);
        h.clock.advance(std::chrono::milliseconds(50));
        QCOMPARE(h.layout->restoreTries(), 40);
        QCOMPARE(list.contentY, 200.0);
        h.clock.advance(std::chrono::milliseconds(500));
        QCOMPARE(h.layout->restoreTries(), 40);

        // From the goals tab nothing is restored.
        list.scrollTo(150);
        h.router.go(QStringLiteral("/goals"));
        list.contentY = 0;
        h.router.go(QStringLiteral("/game-analysis"));
        QTest::qWait(20);
        h.clock.advance(std::chrono::milliseconds(500));
        QCOMPARE(list.contentY, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestMainLayoutPresenter)
#include "tst_main_layout_presenter.moc"
