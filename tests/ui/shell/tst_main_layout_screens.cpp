/*
 * Drives the main layout in an exposed window and checks which screen it shows as the sign-in, the
 * coach and the status check change. Each test builds its own Shell, signs in, pushes state
 * through the providers, the updater or setReady, and then looks items up by object name. Changes
 * reach the items through the event loop, so a polled check comes first and the immediate ones
 * follow it. Further tests cover colours read from a grabbed frame, scroll offsets, the pull
 * gesture and screenshots. Motion is set to rest once, for all tests.
 */
#include "core/theme/app_scale.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "shell_fixture.h"

#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

// A statically linked QML plugin has to be imported by the executable that uses it; otherwise the
// linker may drop it and its QML module is not found at run time.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Written as 0xAARRGGBB, the form QImage::pixel returns, so an opaque pixel compares equal only
// with FF in the top byte.
constexpr QRgb kBackground = 0xFF04080E;
constexpr QRgb kProgressFill = 0xFF1C58B5;

// Maps a point in the item's own coordinates to the scene and then to the grabbed image. With an
// image 1.5 times as wide as the window, scene point (100, 20) reads pixel (150, 30). Each call
// grabs a fresh frame, so polling it sees later changes. The point must lie inside the window.
QRgb pixelAt(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    const QImage image = window->grabWindow();
    const QPointF p = item->mapToScene(at);
    const qreal dpr = image.width() / qreal(window->width());
    return image.pixel(int(p.x() * dpr), int(p.y() * dpr));
}

// False both for a hidden item and for a name that finds nothing, so a negated check also holds
// before the item exists. Visibility includes the parents': an item inside a hidden page does not
// count as shown.
bool shows(Shell &shell, const char *name)
{
    QQuickItem *item = shell.item(name);
    return item && item->isVisible();
}

// The fraction and the byte counts are passed separately and must agree: 5'242'880 of 10'485'760
// bytes is 5 of 10 units of 1'048'576 bytes, the 0.5 given before them.
void showUpdateAtHalf(Shell &shell)
{
    shell.providers.goalSettingProvider()->setBackendReady(false);
    shell.updater.setProgressState(CoachUpdaterState::downloading, 0.5, 5'242'880, 10'485'760);
}

// A page's screen made that tall, as a long page would be.
void makeTallPage(Shell &shell, const char *page, const char *screen, qreal height)
{
    // The assignment sits inside the polled condition, so each retry looks the screen up again. A
    // failure here returns from this helper only; the calling test goes on to its next line.
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = findItem(shell.item(page), QLatin1String(screen))));
    // The page takes up the new height later, which is why callers wait for contentHeight before
    // they scroll.
    item->setImplicitHeight(height);
}

} // namespace

class TestMainLayoutScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The setting sits in a shared instance, so it
    // holds for each Shell built afterwards.
    void initTestCase()
    {
        // At rest: loops stopped and changes at their end.
        MotionEnvironment::instance().setForeground(false);
    }

    // Signed in, the shell waits behind the loading screen until the coach
    // is ready and the check has ended; the coach's progress shows there.
    void gatesTheSignedInApp()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        // With false the sign-in alone does not open the shell; the setReady calls further down
        // end the wait.
        shell.signIn(false);
        // Polled first on purpose: the two negated checks below would also pass on a window that
        // has not loaded anything yet.
        QTRY_VERIFY(shows(shell, "main-layout-loading-screen"));
        QVERIFY(!shows(shell, "mainLayout.shell"));
        QVERIFY(!shows(shell, "mainLayout.progress"));

        shell.providers.goalSettingProvider()->setBackendStatus(QStringLiteral("Starting the coach"));
        QTRY_VERIFY(shows(shell, "mainLayout.statusLine"));
        QCOMPARE(textOf(shell.window, "mainLayout.statusLine"), QStringLiteral("Starting the coach"));

        // The status text set above is not cleared, so this also shows that download progress
        // takes the status line's place.
        showUpdateAtHalf(shell);
        QTRY_VERIFY(shows(shell, "mainLayout.progress"));
        QVERIFY(!shows(shell, "mainLayout.statusLine"));
        QCOMPARE(textOf(shell.window, "mainLayout.progress.label"),
            QStringLiteral("Downloading Coach update (5.0 / 10.0 MB)"));
        QCOMPARE(textOf(shell.window, "mainLayout.progress.percent"), QStringLiteral("50%"));
        QCOMPARE(textOf(shell.window, "mainLayout.progress.title"), QStringLiteral("Setting up Quorvalis..."));
        // The fill covers exactly the first half of the track.
        QQuickItem *track = shell.item("mainLayout.progress.track");
        // A quarter of the way along lies inside a half-filled track, three quarters along lies
        // outside it. The last check rules out the plain background there, so the unfilled part of
        // the track must be drawn too.
        QTRY_COMPARE(pixelAt(shell.window, track, { track->width() * 0.25, 3 }), kProgressFill);
        QVERIFY(pixelAt(shell.window, track, { track->width() * 0.75, 3 }) != kProgressFill);
        QVERIFY(pixelAt(shell.window, track, { track->width() * 0.75, 3 }) != kBackground);

        // The check failed: the error screen with its retry.
        shell.updater.setProgressState(CoachUpdaterState::upToDate, 0, 0, 0);
        // No status together with true stands for a check that ended in failure. The updater was
        // put back first, so no download is running any more.
        shell.setReady(std::nullopt, true);
        QTRY_VERIFY(shows(shell, "mainLayout.error"));
        QVERIFY(!shows(shell, "main-layout-loading-screen"));

        // A status arriving after the failure is enough to leave the error screen; no new sign-in
        // is needed.
        shell.setReady(1);
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        QVERIFY(shows(shell, "mainTabBar"));
        QCOMPARE(shell.item("mainLayout.tabGap")->height(), 0.0);

        // A status the shell does not know: no tab bar, an 8-pixel gap.
        shell.setReady(2);
        QTRY_VERIFY(!shows(shell, "mainTabBar"));
        // The gap scales with the window height: at a height factor of 0.9 it would be 7.2.
        QCOMPARE(shell.item("mainLayout.tabGap")->height(), 8 * AppScale::instance().heightFactor());
    }

    // Status 0 sends the shell to the no-data page, which has no tabs and
    // tells of no match data yet.
    void noDataPageHasNoTabs()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn(false);
        shell.setReady(0);
        // The redirect is awaited before the page's items, which belong to the route it leads to.
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile-no-data"));
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        QVERIFY(!shows(shell, "mainTabBar"));
        QTRY_VERIFY(shows(shell, "noMatchData.title"));
        QCOMPARE(shell.item("noMatchData.title")->property("text").toString(), QStringLiteral("No Match Data Yet"));
        // Checked last, once the real page's title is up; earlier it could pass merely because
        // nothing had loaded.
        QVERIFY(!shows(shell, "shellPlaceholder"));
    }

    // The header's hairline under the app bar and the page's gutter.
    void headerAndGutter()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        QQuickItem *divider = shell.item("mainLayout.divider");
        QCOMPARE(divider->height(), 1.0);
        // Half a unit down is the middle of a line one unit high, which keeps the sample off the
        // rows above and below it.
        QTRY_COMPARE(pixelAt(shell.window, divider, { divider->width() / 2, 0.5 }), 0xFF171B23);
        QQuickItem *page = shell.item("mainLayout.page0");
        // At a width factor of 1 the gutter is 120 - 16 = 104; at 0.1 the sum would be -4 and is
        // held at 0.
        const qreal gutter = std::max(0.0, 120 * AppScale::instance().widthFactor() - 16);
        QQuickItem *screen = findItem(page, QStringLiteral("performanceScreen"));
        QCOMPARE(screen->mapToItem(page, QPointF(0, 0)).x(), gutter);
        QCOMPARE(screen->width(), page->width() - 2 * gutter);
        // The screen fills at least the visible page, even when its content is short.
        QVERIFY(screen->height() >= page->height());
    }

    // Tab pages are the same items after a switch and keep their offsets;
    // an inner page gets its own screen's offset back.
    void pagesAndOffsetsSurviveSwitches()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        Router *router = shell.app->router();
        router->go(QStringLiteral("/game-analysis"));
        // The pointer is kept to compare with a second lookup after the switches, which shows that
        // the page was not rebuilt.
        QQuickItem *analysis = shell.item("mainLayout.page1");
        QTRY_VERIFY(analysis->isVisible());
        makeTallPage(shell, "mainLayout.page1", "gameAnalysisScreen", 4000);
        // An offset of 900 is only a valid scroll position once the content has grown, so the
        // growth is awaited first.
        QTRY_VERIFY(analysis->property("contentHeight").toDouble() >= 4000);
        analysis->setProperty("contentY", 900);
        // Not polled: the layout must store the offset as soon as contentY changes. The key is the
        // tab's title, not its route.
        QCOMPARE(shell.layout->storedOffset(QStringLiteral("Game Analysis")), 900.0);

        router->go(QStringLiteral("/goals"));
        QTRY_VERIFY(shell.item("mainLayout.page2")->isVisible());
        QVERIFY(!analysis->isVisible());
        // The way back leads through an inner page as well, so neither a tab switch nor the inner
        // view may disturb the stored 900.
        router->go(QStringLiteral("/postgame-game-analysis/17"));
        QTRY_VERIFY(shows(shell, "mainLayout.innerPage"));
        router->go(QStringLiteral("/game-analysis"));
        QTRY_VERIFY(analysis->isVisible());
        QCOMPARE(shell.item("mainLayout.page1"), analysis);
        QCOMPARE(analysis->property("contentY").toDouble(), 900.0);

        // Inner pages share one view: another inner page starts at its top.
        // The editor's page is made as tall as a long page would be.
        QQuickItem *inner = shell.item("mainLayout.innerPage");
        router->go(QStringLiteral("/settings/coach-callouts"));
        QTRY_VERIFY(inner->isVisible());
        makeTallPage(shell, "mainLayout.innerPage", "coachCalloutsScreen", 3000);
        QTRY_VERIFY(inner->property("contentHeight").toDouble() >= 3000);
        // A non-zero offset to start from; without it the final check for 0 would prove nothing.
        inner->setProperty("contentY", 400);
        router->go(QStringLiteral("/profile"));
        QTRY_COMPARE(inner->property("contentY").toDouble(), 0.0);
    }

    // "/session" is an inner page: the session-end page in the shell's
    // scroll view, here with no session to show.
    void sessionIsAnInnerPage()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        shell.app->router()->go(QStringLiteral("/session"));
        QTRY_VERIFY(shows(shell, "mainLayout.innerPage"));
        QTRY_VERIFY(shows(shell, "sessionAnalysis"));
        QVERIFY(shows(shell, "session.empty"));
        // The page must have been handed the scroll view it sits in, so an empty property fails
        // here.
        QVERIFY(shell.item("sessionAnalysis")->property("scroller").value<QObject *>());
        saveScreenshot(shell.window, QStringLiteral("shell_session_empty.png"));
        shell.app->router()->go(QStringLiteral("/game-analysis"));
        // Unlike a tab page, which is only hidden, this page is gone once its route is left.
        QTRY_VERIFY(!shell.item("sessionAnalysis"));
    }

    // A pull past the top refreshes the tab it is on; the goals tab does not
    // pull at all.
    void pullToRefresh()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        // Presses 40 units below the page's top and drags down in 20 steps of 20 pixels, 400 in
        // all, with 16 ms before each move so that it arrives as a drag and not as one jump.
        // Returns whether the indicator was visible after at least one step. The page must own an
        // indicator item, even if it stays hidden.
        auto pull = [&](const char *pageName) {
            QQuickItem *page = shell.item(pageName);
            QPoint at = page->mapToScene(QPointF(page->width() / 2, 40)).toPoint();
            QTest::mousePress(shell.window, Qt::LeftButton, Qt::NoModifier, at);
            bool indicatorSeen = false;
            for (int i = 0; i < 20; ++i) {
                at.ry() += 20;
                QTest::mouseMove(shell.window, at, 16);
                indicatorSeen
                    = indicatorSeen || findItem(page, QStringLiteral("mainLayout.pullIndicator"))->isVisible();
            }
            QTest::mouseRelease(shell.window, Qt::LeftButton, Qt::NoModifier, at, 16);
            return indicatorSeen;
        };
        QVERIFY(pull("mainLayout.page0"));
        QTRY_COMPARE(shell.performanceRefreshes, 1);
        shell.app->router()->go(QStringLiteral("/goals"));
        QTRY_VERIFY(shows(shell, "mainLayout.page2"));
        QVERIFY(!pull("mainLayout.page2"));
        // Leaves time for a late refresh to arrive. The sum must still be the single one from the
        // first pull.
        QTest::qWait(100);
        QCOMPARE(shell.performanceRefreshes + shell.gameAnalysisRefreshes, 1);
    }

    // Without the player's statistics the goals page's suggested mode shows
    // its locked preview: the carry and mid cards with their fixed focus areas.
    void goalsShowTheLockedPreview()
    {
        Shell shell(QSize(1280, 800));
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        shell.app->router()->go(QStringLiteral("/goals"));
        QTRY_VERIFY(shell.item("mainLayout.page2")->isVisible());
        QTRY_VERIFY(shell.item("suggestedGoalSetting.card"));
        QQuickItem *card = shell.item("suggestedGoalSetting.card");
        // Existing is not enough: the card is read and captured only after layout has given it a
        // height.
        QTRY_VERIFY(card->isVisible() && card->height() > 0);
        QCOMPARE(card->property("card").toMap().value("roleKey").toString(), QStringLiteral("carry"));
        QCOMPARE(card->property("card").toMap().value("focusAreas").toStringList().size(), 4);
        saveScreenshot(shell.window, QStringLiteral("goals_locked_preview.png"));
    }

    // The four states at two window sizes and three interface sizes.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("stepName");
        // Two sizes by three steps give six rows, with names such as "1440x900 small".
        for (QSize size : { QSize(1440, 900), QSize(1280, 800) })
            for (auto [step, name] : { std::pair { 0.9, "small" }, { 1.0, "normal" }, { 1.5, "largest" } })
                QTest::addRow("%dx%d %s", size.width(), size.height(), name)
                    << size << step << QString::fromLatin1(name);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(double, step);
        QFETCH(QString, stepName);
        Shell shell(size);
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.uiScale.choose(step);
        shell.signIn(false);
        // Completes each file name, for example main_layout_error_1440x900_small.png, so rows do
        // not overwrite each other's images.
        const QString suffix = QStringLiteral("_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(stepName);
        // Waits until the window has the row's size, then leaves 120 ms for the layout and a frame
        // to follow before the capture.
        auto settle = [&] {
            QTRY_COMPARE(shell.window->size(), size);
            QTest::qWait(120);
        };

        // The four states run in one Shell, each reached from the one before, so the order of
        // these blocks matters.
        showUpdateAtHalf(shell);
        QTRY_VERIFY(shows(shell, "mainLayout.progress"));
        settle();
        saveScreenshot(shell.window, QStringLiteral("main_layout_loading_50") + suffix);

        shell.updater.setProgressState(CoachUpdaterState::upToDate, 0, 0, 0);
        shell.setReady(std::nullopt, true);
        QTRY_VERIFY(shows(shell, "mainLayout.error"));
        settle();
        saveScreenshot(shell.window, QStringLiteral("main_layout_error") + suffix);

        shell.setReady(1);
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        QVERIFY(shows(shell, "mainTabBar"));
        settle();
        saveScreenshot(shell.window, QStringLiteral("main_layout_tabs") + suffix);

        shell.setReady(0);
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile-no-data"));
        QTRY_VERIFY(shows(shell, "mainLayout.shell"));
        QVERIFY(!shows(shell, "mainTabBar"));
        settle();
        saveScreenshot(shell.window, QStringLiteral("main_layout_no_tabs") + suffix);
    }
};

// Supplies main(). The .moc file has to be included below the class, because a Q_OBJECT class
// declared in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestMainLayoutScreens)
#include "tst_main_layout_screens.moc"
