// The title bar's status icons, the app bar with its profile menu and the
// profile page, in the real root window, at both window sizes and three
// interface sizes; screenshots go to build/screenshots.

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/supervision/coach_health.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/responsive.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/chrome/app_bar/profile_photo.h"
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "root/my_app.h"
#include "support/fake_backend/avatar_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/controls/keyboard_pass.h"
#include "ui/controls/sheet_probe.h"
#include "ui/shell/signed_in_shell.h"
#include "unit/auth/fake_secure_credential_store.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

// Each test program is linked on its own, so this one needs its own import of the static QML
// plugin.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Writes to the directory named by the environment variable or, without it, to "screenshots" under
// the current directory. The directory is made first because QImage::save does not create one. The
// format follows from the name's suffix, so names must end in .png. A failed check marks the
// running test as failed but returns only from this helper.
void saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    QVERIFY(!image.isNull());
    QVERIFY(image.save(dir + u'/' + name));
}

// The item's box in pixels of a grabbed image. Each edge is rounded on its own, and 1 is taken off
// right and bottom because QRect's corner points are inclusive: edges at 10 and 110 with a ratio
// of 1.5 become 15 and 164, a width of 150.
QRect physicalRect(QQuickItem *item, qreal dpr)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect(QPoint(int(std::lround(r.left() * dpr)), int(std::lround(r.top() * dpr))),
        QPoint(int(std::lround(r.right() * dpr)) - 1, int(std::lround(r.bottom() * dpr)) - 1));
}

using Shell = SignedInShell;

// The zoom column holds the scale expected of the logical root. It is 0.9 times the step, as in
// 0.9 * 1.5 = 1.35, except in the last row: there 1280x800 stops at 4/3, which leaves 960x600
// logical pixels. A new row needs its zoom worked out the same way.
void addSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("zoom");
    QTest::newRow("1440x900 Small") << QSize(1440, 900) << 0.9 << 0.81;
    QTest::newRow("1440x900 Normal") << QSize(1440, 900) << 1.0 << 0.9;
    QTest::newRow("1440x900 Largest") << QSize(1440, 900) << 1.5 << 1.35;
    QTest::newRow("1280x800 Small") << QSize(1280, 800) << 0.9 << 0.81;
    QTest::newRow("1280x800 Normal") << QSize(1280, 800) << 1.0 << 0.9;
    QTest::newRow("1280x800 Largest") << QSize(1280, 800) << 1.5 << 4.0 / 3;
}

// Gives for example "1440x900_1.5". The number is written in its shortest form, so step 1.0 ends
// in "_1", as in the file names spelled out in the tests below.
QString tag(QSize size, double step)
{
    return QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(step);
}

// Chooses the interface size and waits up to three seconds for the logical root to reach the
// expected zoom. It returns a bool instead of checking by itself, so that the caller's QVERIFY
// ends the whole test on failure. Call it before measuring anything, since each scene position
// depends on the zoom.
bool settle(Shell &shell, double step, double zoom)
{
    if (!QTest::qWaitForWindowExposed(shell.window))
        return false;
    shell.uiScale.choose(step);
    QQuickItem *logical = shell.item("logicalRoot");
    // The scale is a computed fraction such as 4/3, hence the small tolerance. A missing root item
    // simply runs into the timeout and gives false.
    return QTest::qWaitFor([&] { return logical && qAbs(logical->scale() - zoom) < 1e-6; }, 3000);
}

} // namespace

// Each test builds its own Shell, so routes, credentials and recorded calls start afresh; the fake
// backend and the motion setting are shared. For the title bar, a test first writes the fake
// coach, updater or app-update fields and then calls status->refresh(), which brings the icons up
// to date. Most steps wait for an item to be visible and laid out before they click it, because
// clicks go to window coordinates and not to items.
class TestShellBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // At rest: entrances and the menu's rise jump to their end.
        MotionEnvironment::instance().setForeground(false);
        // One backend serves all the tests. The avatar role is added before it starts to listen,
        // and listening must succeed here because the tests build photo URLs from baseUrl().
        m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        m_backend->addRole(std::make_unique<AvatarRole>());
        QVERIFY(m_backend->listen() > 0);
    }

    // The app bar and the icon row; the profile menu opened under the face:
    // 240 pixels wide (zoomed), its right edge on the face's right edge.
    void appBarAndProfileMenu_data() { addSizes(); }
    // Runs once per row of addSizes. The icon fields are set before the refresh, and the zoom is
    // settled before the sign-in, so the app bar is first measured at its final scale.
    void appBarAndProfileMenu()
    {
        QFETCH(QSize, size);
        QFETCH(double, step);
        QFETCH(double, zoom);
        Shell shell(size);
        shell.coach.lifecycle = CoachLifecycle::ready;
        shell.appUpdate.codePushReady = true;
        shell.status->refresh();
        QVERIFY(settle(shell, step, zoom));
        shell.signIn();
        // The photo comes over HTTP from the fake backend, so it arrives some time after this
        // call.
        shell.setProfile(m_backend->baseUrl().toString() + "/avatars/player.png");
        QQuickItem *bar = shell.item("appBar");
        // Visible is not yet laid out; a width above 0 shows that the bar has its geometry.
        QTRY_VERIFY(bar && bar->isVisible() && bar->width() > 0);

        // Narrow below 1200 logical pixels: the callouts button is the icon
        // and "Start Coached Session" is small.
        const bool desktop = size.width() / zoom >= 1200;
        // The limit applies to logical width, not window width: 1440 / 0.9 = 1600 counts as wide,
        // while 1440 / 1.35 is about 1067 and 1280 / (4/3) is 960, so only the two Largest rows
        // take the narrow form.
        QQuickItem *calloutsIcon = shell.item("appBar.coachCallouts.icon");
        QVERIFY(calloutsIcon);
        QCOMPARE(calloutsIcon->isVisible(), !desktop);
        if (!desktop) {
            // An item's own width is in logical units, so 36 holds at each zoom without scaling.
            QCOMPARE(calloutsIcon->width(), 36.0);
            QCOMPARE(calloutsIcon->height(), 36.0);
        }
        QCOMPARE(shell.item("appBar.startCoachedSession")->property("size").toInt(), desktop ? 1 : 0);

        // The icon row: the headset and the update arrow, each 40 wide.
        QQuickItem *coach = shell.item("titleBar.coach");
        QQuickItem *update = shell.item("titleBar.update");
        QTRY_VERIFY(coach && coach->isVisible() && update && update->isVisible());
        QCOMPARE(coach->property("tooltip").toString(), QStringLiteral("Coach connected"));
        // This wording belongs to an update with codePushReady. A binary update names its version
        // instead, as updateCardAndInstallMenu checks.
        QCOMPARE(update->property("tooltip").toString(), QStringLiteral("Update ready: restart to apply"));
        QVERIFY(shell.item("titleBar.update.dot")->isVisible());
        QQuickItem *photo = shell.item("profileAvatar.photo");
        // Loading is asynchronous, so the capture has to wait for Ready; the pause after it leaves
        // time for a frame that contains the photo.
        QTRY_COMPARE(photo->property("status").toInt(), int(ProfilePhoto::Status::Ready));
        QTest::qWait(100);
        QImage image = shell.window->grabWindow();
        // Taken from the image itself: its width over the window's gives the pixels per window
        // unit, and the same ratio serves the second grab.
        const qreal dpr = image.width() / qreal(shell.window->width());
        saveScreenshot(image, QStringLiteral("app_bar_%1.png").arg(tag(size, step)));
        QQuickItem *row = shell.item("titleBar.statusIcons");
        // Crops the capture to the icon row with 8 image pixels to spare on the left and on the
        // right.
        saveScreenshot(image.copy(physicalRect(row, dpr).adjusted(-8, 0, 8, 0)),
            QStringLiteral("icon_row_%1.png").arg(tag(size, step)));

        QQuickItem *face = shell.item("profileMenu.face");
        QVERIFY(face);
        // The centre is mapped through the zoom to the scene, whose coordinates are those
        // QTest::mouseClick expects in the window.
        const QPointF centre = face->mapToScene(QPointF(face->width() / 2, face->height() / 2));
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, centre.toPoint());
        QQuickItem *panel = shell.item("profileMenu.panel");
        // Full opacity is part of the wait because a colour is read from the panel below; a
        // half-faded panel would blend with what lies behind it.
        QTRY_VERIFY(panel && panel->isVisible() && panel->opacity() == 1.0);
        QTest::qWait(100);
        image = shell.window->grabWindow();
        saveScreenshot(image, QStringLiteral("profile_menu_%1.png").arg(tag(size, step)));

        const QRect panelRect = physicalRect(panel, dpr);
        const QRect faceRect = physicalRect(face, dpr);
        // The panel is 240 logical units wide, for example 240 * 0.81 = 194.4, rounded to 194. One
        // pixel either way is allowed because left and right edges are rounded separately.
        QVERIFY2(
            qAbs(panelRect.width() - std::lround(240 * zoom)) <= 1, qPrintable(QString::number(panelRect.width())));
        QVERIFY2(qAbs(panelRect.right() - faceRect.right()) <= 1,
            qPrintable(QStringLiteral("%1 vs %2").arg(panelRect.right()).arg(faceRect.right())));
        QVERIFY(panelRect.top() > faceRect.bottom());
        // The fill, just inside the border at mid-height of the header.
        const QRect hairline = physicalRect(shell.item("profileMenu.headerHairline"), dpr);
        QCOMPARE(QColor(image.pixel(panelRect.right() - int(4 * zoom), (panelRect.top() + hairline.top()) / 2)),
            QColor(0xFF0A111B));
        QCOMPARE(shell.item("profileMenu.name")->property("text").toString(), QStringLiteral("Nyx Main"));
        QCOMPARE(shell.item("profileMenu.rank")->property("text").toString(), QStringLiteral("Legend 1"));
        // Escape must only close the menu; the route stays where the sign-in led.
        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile"));
    }

    // The page with the fake backend's photo drawn in its circle, and with a
    // photo that 404s showing the person icon.
    void profilePage_data() { addSizes(); }
    // Each row runs twice, once with a photo the backend serves and once with one it does not,
    // each in a new Shell so that the second run starts without the first one's photo.
    void profilePage()
    {
        QFETCH(QSize, size);
        QFETCH(double, step);
        QFETCH(double, zoom);
        for (const char *route : { "/avatars/player.png", "/avatars/missing.png" }) {
            // The expected outcome is read from the route itself: only the first contains
            // "player".
            const bool found = QByteArray(route).contains("player");
            Shell shell(size);
            QVERIFY(settle(shell, step, zoom));
            shell.signIn();
            shell.setProfile(m_backend->baseUrl().toString() + QString::fromLatin1(route));
            shell.app->router()->go(QStringLiteral("/profile"));
            QQuickItem *page = nullptr;
            QTRY_VERIFY((page = shell.item("profile.page")) && page->isVisible());
            QQuickItem *avatar = shell.item("profile-avatar");
            QVERIFY(avatar);
            // Searched below this avatar only. The app bar's face has a photo item of the same
            // name, so a search of the whole window could return that one.
            QQuickItem *photo = sheet_probe::findItem(avatar, QStringLiteral("profileAvatar.photo"));
            const int expected = int(found ? ProfilePhoto::Status::Ready : ProfilePhoto::Status::Error);
            QTRY_COMPARE(photo->property("status").toInt(), expected);
            // Placeholder and photo exclude each other: the icon shows exactly when loading has
            // failed.
            QCOMPARE(sheet_probe::findItem(avatar, QStringLiteral("profileAvatar.placeholder"))->isVisible(), !found);
            QCOMPARE(shell.item("profile-steam-id")->property("text").toString(), QStringLiteral("76561198000000001"));
            QCOMPARE(shell.item("profile.name")->property("text").toString(), QStringLiteral("Nyx Main"));
            QTest::qWait(150);
            const QImage image = shell.window->grabWindow();
            const qreal dpr = image.width() / qreal(shell.window->width());
            // A row gives two files, for example profile_page_1440x900_1_photo.png and the same
            // name with photo_404.
            saveScreenshot(
                image, QStringLiteral("profile_page_%1_%2.png").arg(tag(size, step), found ? "photo" : "photo_404"));
            // Two points of this box are sampled. The centre lies in the photo's disc. The corner,
            // one pixel in, lies well outside a circle inscribed in the box, so the photo's
            // background colour there would mean that the photo was not clipped.
            const QRect circle = physicalRect(avatar, dpr);
            const QColor middle = image.pixel(circle.center());
            // The tolerances differ by purpose: 10 allows for scaling when the disc colour must be
            // there, while 40 is wider so that even a roughly similar colour fails when it must
            // not be.
            if (found)
                QVERIFY2(sheet_probe::near(middle, QColor::fromRgba(AvatarRole::kDisc), 10), qPrintable(middle.name()));
            else
                QVERIFY(!sheet_probe::near(middle, QColor::fromRgba(AvatarRole::kDisc), 40));
            // Outside the circle (its corner) the photo is not drawn.
            QVERIFY(!sheet_probe::near(
                image.pixel(circle.left() + 1, circle.top() + 1), QColor::fromRgba(AvatarRole::kBackground), 2));
        }
    }

    // Enter opens the menu; the arrows move between the rows; Enter on
    // "Log out" opens the confirmation, whose "Log out" runs the two resets
    // and the sign-out, removes the stored credentials and ends on "/login".
    void keyboardLogOut()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.signIn();
        QQuickItem *button = shell.item("appBar.profileMenu");
        QTRY_VERIFY(button && button->isVisible());
        // The focus reason matters: focus given with the Tab reason counts as keyboard focus, as
        // if the player had tabbed there.
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(shell.window, Qt::Key_Return);
        QQuickItem *profileRow = nullptr, *logoutRow = nullptr;
        QTRY_VERIFY((profileRow = shell.item("profileMenu.entry.profile")) && profileRow->isVisible());
        logoutRow = shell.item("profileMenu.entry.logout");
        // Opened from the keyboard, the menu must put the focus on its first row by itself; the
        // arrow keys below start from there.
        QTRY_VERIFY(profileRow->hasActiveFocus());
        QVERIFY(profileRow->property("focusHighlight").toBool());
        QTest::keyClick(shell.window, Qt::Key_Down);
        QVERIFY(logoutRow->hasActiveFocus());
        // A second Down on the last row stays put: the rows do not wrap round.
        QTest::keyClick(shell.window, Qt::Key_Down);
        QVERIFY(logoutRow->hasActiveFocus());
        QTest::keyClick(shell.window, Qt::Key_Up);
        QVERIFY(profileRow->hasActiveFocus());

        // Red only under the pointer, and only for "Log out".
        const auto labelColour = [&](const char *name) { return shell.item(name)->property("color").value<QColor>(); };
        // Read before the pointer moves: a row that has had keyboard focus must not be red.
        QCOMPARE(labelColour("profileMenu.entry.logout.label"), QColor(0xFFC5DCFF));
        QTest::mouseMove(shell.window, logoutRow->mapToScene(QPointF(20, logoutRow->height() / 2)).toPoint());
        QTRY_COMPARE(labelColour("profileMenu.entry.logout.label"), QColor(0xFFFF4D4D));
        QTest::mouseMove(shell.window, profileRow->mapToScene(QPointF(20, profileRow->height() / 2)).toPoint());
        // The hover is awaited first. The colour checks that follow would otherwise pass before
        // the move had been handled.
        QTRY_VERIFY(profileRow->property("hovered").toBool());
        QCOMPARE(labelColour("profileMenu.entry.profile.label"), QColor(0xFFC5DCFF));
        QCOMPARE(labelColour("profileMenu.entry.logout.label"), QColor(0xFFC5DCFF));

        // Down ends on "Log out" from either row, since the last row keeps the focus.
        QTest::keyClick(shell.window, Qt::Key_Down);
        QTest::keyClick(shell.window, Qt::Key_Return);
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = shell.item("logoutDialog.logOut")) && confirm->isVisible());
        // The menu may be unloaded or only hidden; both count as closed.
        QVERIFY(!shell.item("profileMenu.panel") || !shell.item("profileMenu.panel")->isVisible());
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile"));
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("logout_dialog_1440x900_1.png"));
        // Opening the dialog must not start anything; the resets belong to its button.
        QVERIFY(shell.resets.isEmpty());
        // The keyboard reaches the dialog's "Log out" too: Tab, Tab, Space.
        int tabs = 0;
        // The focus lands on an item inside the button, so the button is tested as an ancestor.
        // Six Tabs are the limit, which ends the loop if the focus never gets there.
        while (!confirm->isAncestorOf(shell.window->activeFocusItem()) && tabs < 6) {
            QTest::keyClick(shell.window, Qt::Key_Tab);
            ++tabs;
        }
        QVERIFY(confirm->isAncestorOf(shell.window->activeFocusItem()));
        QTest::keyClick(shell.window, Qt::Key_Space);
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/login"));
        // The list compares in order: both resets must be recorded before the logout, and each
        // exactly once.
        QCOMPARE(shell.resets, QStringList({ "performance", "profile", "logout" }));
        QCOMPARE(shell.auth->state(), AuthProvider::AuthState::unauthenticated);
        // The credentials may go a little after the route has changed, so the first is polled.
        // Once it is gone, the second must be gone as well.
        QTRY_VERIFY(!shell.keyring.entries.contains(QStringLiteral("api_key")));
        QVERIFY(!shell.keyring.entries.contains(QStringLiteral("steam_id")));
    }

    // "Go back" and Escape leave the player signed in.
    void logOutDialogGoBack()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.signIn();
        // The dialog is opened from the profile page's own button here, not from the menu as in
        // keyboardLogOut.
        shell.app->router()->go(QStringLiteral("/profile"));
        QQuickItem *logOut = nullptr;
        QTRY_VERIFY((logOut = shell.item("profile.logOut")) && logOut->isVisible());
        // The click goes to a fixed point, so the page gets time to finish its layout before that
        // point is worked out.
        QTest::qWait(100);
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            logOut->mapToScene(QPointF(logOut->width() / 2, logOut->height() / 2)).toPoint());
        QQuickItem *goBack = nullptr;
        QTRY_VERIFY((goBack = shell.item("logoutDialog.goBack")) && goBack->isVisible());
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            goBack->mapToScene(QPointF(goBack->width() / 2, goBack->height() / 2)).toPoint());
        // Closing removes the dialog's items, so the button can no longer be found at all.
        QTRY_VERIFY(!shell.item("logoutDialog.goBack"));
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/profile"));
        // Going back must leave no trace: no reset recorded and the stored key still there.
        QVERIFY(shell.resets.isEmpty());
        QVERIFY(shell.keyring.entries.contains(QStringLiteral("api_key")));

        // "Edit profile" takes no click and no keyboard focus: no dialog opens.
        QQuickItem *edit = shell.item("profile.editProfile");
        QVERIFY(edit && edit->isVisible());
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint());
        QVERIFY(!shell.item("logoutDialog.goBack"));
        // Twelve presses send the focus round the stops. Each one checks the item and what it
        // contains, since focus may sit on an inner item.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(shell.window, Qt::Key_Tab);
            QVERIFY(!edit->hasActiveFocus());
            QVERIFY(!edit->isAncestorOf(shell.window->activeFocusItem()));
        }
    }

    // The update card opens under the arrow (top-right 4 pixels below the
    // button's bottom-right), a second click closes it, and it goes when the
    // update stops being ready. The ready coach update's menu installs now
    // (even in a game) or on the next launch.
    void updateCardAndInstallMenu()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        // Two updates are pending at once: one of the app, shown by the arrow, and one of the
        // coach, shown by the headset. The second half of the test withdraws the first and goes on
        // with the coach's.
        shell.appUpdate.binaryReady = true;
        shell.appUpdate.binaryTargetVersion = QStringLiteral("2.4.0");
        shell.coach.lifecycle = CoachLifecycle::ready;
        shell.updater.state = title_bar::UpdaterState::readyToInstall;
        shell.updater.offeredVersion = QStringLiteral("1.9.0");
        shell.status->refresh();
        QQuickItem *update = nullptr;
        QTRY_VERIFY((update = shell.item("titleBar.update")) && update->isVisible() && update->width() > 0);
        // With binaryReady set the text carries the target version.
        QCOMPARE(update->property("tooltip").toString(), QStringLiteral("Quorvalis 2.4.0 is ready: restart to update"));
        // The centre is worked out anew at each call, because the icons move when their row
        // changes.
        const auto click = [&](QQuickItem *item) {
            QTest::mouseClick(shell.window, Qt::LeftButton, {},
                item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        // The row is laid out at the next polish.
        QTest::qWait(100);
        // The signal is named as text because it is reached through a plain QQuickItem pointer.
        // Counting it first separates a click that missed the button from a card that did not
        // open.
        QSignalSpy clicked(update, SIGNAL(clicked()));
        click(update);
        QTRY_COMPARE(clicked.count(), 1);
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = shell.item("titleBar.update.cardBody")) && card->isVisible());
        const QRectF button = sheet_probe::sceneRect(update), body = sheet_probe::sceneRect(card);
        // Both boxes are in scene units, where the zoom already applies: the gap of 4 becomes 4 *
        // 0.9 = 3.6. Half a pixel is allowed for fractions.
        QVERIFY2(qAbs(body.right() - button.right()) < 0.5, qPrintable(QString::number(body.right())));
        QVERIFY(qAbs(body.top() - (button.bottom() + 4 * 0.9)) < 0.5);
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("update_card_1440x900_1.png"));
        click(update);
        QTRY_VERIFY(!card->isVisible());
        // Opened once more so that the card is showing when the update is withdrawn; it must then
        // close without a click.
        click(update);
        QTRY_VERIFY(card->isVisible());
        // Resets all the app-update fields together. The change shows only after the refresh.
        shell.appUpdate = {};
        shell.status->refresh();
        QTRY_VERIFY(!card->isVisible());
        QTRY_VERIFY(!update->isVisible());
        // Without the arrow the row is laid out again, so the headset may have moved; clicking it
        // at once could miss.
        QTest::qWait(100);

        QQuickItem *coach = shell.item("titleBar.coach");
        QCOMPARE(coach->property("tooltip").toString(),
            QStringLiteral("Coach update v1.9.0 ready: click to install or defer"));
        // The same colour marks a reconnecting coach in emptyIconSlots, so the tooltip is what
        // tells the two apart.
        QCOMPARE(coach->property("iconColor").value<QColor>(), QColor(0xFFF5C542));
        click(coach);
        QQuickItem *installNow = nullptr;
        QTRY_VERIFY((installNow = shell.item("titleBar.coach.installNow")) && installNow->isVisible());
        QCOMPARE(installNow->property("text").toString(), QStringLiteral("Install Coach update v1.9.0 now"));
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("coach_install_menu_1440x900_1.png"));
        click(installNow);
        // The click is recorded and nothing more: the fake updater still reports a ready update,
        // which is why the menu can be opened again for the second choice.
        QTRY_COMPARE(shell.installs, QStringList({ "force" }));
        click(coach);
        QQuickItem *later = nullptr;
        QTRY_VERIFY((later = shell.item("titleBar.coach.installLater")) && later->isVisible());
        click(later);
        // Comparing the whole list shows that each click sent one request and that "later" did not
        // install.
        QTRY_COMPARE(shell.installs, QStringList({ "force", "defer" }));
    }

    // At 1280 x 800: the coach's install menu and every title-bar tooltip
    // lie inside the window, under the bar, and cover no window button.
    void menusAndTooltipsInsideTheWindow()
    {
        Shell shell(QSize(1280, 800));
        // Zoom 0.9 belongs to step 1.0 at this window size too, as in the "1280x800 Normal" row.
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.coach.lifecycle = CoachLifecycle::ready;
        shell.updater.state = title_bar::UpdaterState::readyToInstall;
        shell.updater.offeredVersion = QStringLiteral("1.9.0");
        // Both icons must be present, since each one's tooltip is measured below.
        shell.appUpdate.codePushReady = true;
        shell.status->refresh();
        QQuickItem *coach = nullptr, *update = nullptr;
        QTRY_VERIFY((coach = shell.item("titleBar.coach")) && coach->isVisible() && coach->width() > 0);
        QTRY_VERIFY((update = shell.item("titleBar.update")) && update->isVisible() && update->width() > 0);
        QTest::qWait(100);
        // The window's box in scene coordinates, the space in which sceneRect gives the items'
        // boxes, so they compare directly.
        const QRectF window(0, 0, shell.window->width(), shell.window->height());
        const qreal barBottom = sheet_probe::sceneRect(shell.item("windowChrome.bar")).bottom();
        const QList<QQuickItem *> windowButtons
            = { shell.item("titleBar.minimize"), shell.item("titleBar.maximize"), shell.item("titleBar.close") };
        // Where the popup is drawn: its background fills the popup's box.
        const auto popupRect = [](QObject *popup) {
            // A popup is not an item and has no scene position of its own to map, so the box is
            // read from its background item.
            return sheet_probe::sceneRect(popup->property("background").value<QQuickItem *>());
        };
        // Checks one popup's box against the window, the bar and the three window buttons. Boxes
        // that only touch do not count as intersecting, and half a pixel is allowed at the bar's
        // edge. The text passed in names the popup, because the same lines serve all of them.
        const auto checkPlaced = [&](const QRectF &box, const QString &what) {
            QVERIFY2(window.contains(box), qPrintable(what + QStringLiteral(" runs out of the window")));
            QVERIFY2(box.top() >= barBottom - 0.5, qPrintable(what + QStringLiteral(" is not under the bar")));
            for (QQuickItem *button : windowButtons)
                QVERIFY2(!box.intersects(sheet_probe::sceneRect(button)),
                    qPrintable(what + QStringLiteral(" covers ") + button->objectName()));
        };

        // The window buttons are included: their own tooltips must not cover any of the three
        // either.
        for (QQuickItem *button :
            QList<QQuickItem *> { coach, update, windowButtons[0], windowButtons[1], windowButtons[2] }) {
            const QString name = button->objectName();
            // Found by its name, the button's plus ".tooltip", among the button's QObject
            // children, because a popup is not part of the item tree.
            QObject *tip = button->findChild<QObject *>(name + QStringLiteral(".tooltip"));
            QVERIFY2(tip, qPrintable(name));
            QTest::mouseMove(
                shell.window, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            // "opened" turns true only after the entrance has ended, so the box measured next is
            // the final one.
            QTRY_VERIFY2(tip->property("opened").toBool(), qPrintable(name));
            checkPlaced(popupRect(tip), name + QStringLiteral("'s tooltip"));
            saveScreenshot(shell.window->grabWindow(), QStringLiteral("tooltip_%1_1280x800.png").arg(name));
            // The pointer goes to the middle of the window, and the tooltip must be gone before
            // the next button is hovered; otherwise two could be in one capture.
            QTest::mouseMove(shell.window, QPoint(640, 400));
            QTRY_VERIFY2(!tip->property("visible").toBool(), qPrintable(name));
        }

        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            coach->mapToScene(QPointF(coach->width() / 2, coach->height() / 2)).toPoint());
        // Looked up below the headset for the same reason as the tooltips: it is a popup, not an
        // item.
        QObject *menu = coach->findChild<QObject *>(QStringLiteral("titleBar.coach.installMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // Its whole width: nothing was cut to make it fit.
        QCOMPARE(popupRect(menu).width(), menu->property("implicitWidth").toReal());
        // The menu obeys the same rules as the tooltips, although a click opens it and not a
        // hover.
        checkPlaced(popupRect(menu), QStringLiteral("the install menu"));
        // The longer row's label ends inside the window.
        QQuickItem *later = shell.item("titleBar.coach.installLater");
        QTRY_VERIFY(later && later->isVisible());
        QVERIFY(window.contains(sheet_probe::sceneRect(later)));
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("coach_install_menu_1280x800.png"));
        // Escape closes the menu without choosing a row.
        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // Keys only over the sign-in screen and the shell in the real window:
    // each screen opens with the keyboard on its first stop, every stop draws
    // its focus, and the window buttons come last before Tab goes round.
    void keyboardPassWindowButtonsLast()
    {
        Shell shell(QSize(1280, 800));
        QVERIFY(settle(shell, 1.0, 0.9));
        // Key presses reach a focused item only in an active window, so activation is requested
        // and awaited before the first stop is read.
        shell.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(shell.window));
        QQuickItem *steam = nullptr;
        QTRY_VERIFY((steam = shell.item("sign-in-steam-button")) && steam->isVisible());
        QTRY_COMPARE(keyboard_pass::stopName(shell.window), QStringLiteral("sign-in-steam-button"));
        // The first name stands at the end again, which proves that Tab comes full circle after
        // the close button and misses no stop on the way.
        const QStringList signIn { "sign-in-steam-button", "sign-in-create-steam-account", "sign-in-manual-auth-link",
            "titleBar.minimize", "titleBar.maximize", "titleBar.close", "sign-in-steam-button" };
        // Joined to one string so that a failure prints both orders in full rather than the first
        // difference.
        QCOMPARE(keyboard_pass::walk(shell.window, int(signIn.size()), QStringLiteral("keys_root_sign_in")).join(u' '),
            signIn.join(u' '));

        shell.signIn();
        QQuickItem *gear = nullptr;
        QTRY_VERIFY((gear = shell.item("appBar.settingsGear")) && gear->isVisible());
        // The bar shows before its layout has come to rest; the pause lets that finish before the
        // walk.
        QTest::qWait(200);
        // A fixed start for the walk. Because it begins at the gear, the window buttons stand in
        // the middle of the list: after the close button Tab goes round to the callouts button,
        // the bar's first stop, and ends at the gear again.
        gear->forceActiveFocus(Qt::TabFocusReason);
        // The shell's page under test has no control of its own.
        const QStringList shellOrder { "appBar.settingsGear", "appBar.profileMenu", "mainTab0", "mainTab1", "mainTab2",
            "titleBar.minimize", "titleBar.maximize", "titleBar.close", "appBar.coachCallouts",
            "appBar.startCoachedSession", "appBar.settingsGear" };
        QCOMPARE(keyboard_pass::walk(shell.window, int(shellOrder.size()), QStringLiteral("keys_shell")).join(u' '),
            shellOrder.join(u' '));

        // Space on the focused gear opens the settings and leaves the window
        // as it was.
        gear->forceActiveFocus(Qt::TabFocusReason);
        // Noted before the key press, so the check holds whether the window started maximised or
        // not.
        const bool maximised = shell.window->visibility() == QWindow::Maximized;
        QTest::keyClick(shell.window, Qt::Key_Space);
        QTRY_VERIFY(shell.app->router()->location() != QStringLiteral("/performance-profile"));
        QCOMPARE(shell.window->visibility() == QWindow::Maximized, maximised);
        QVERIFY(shell.window->isVisible());
    }

    // The coach health chip left of the gear: nothing while the coach runs
    // or restarts (the title bar shows that), "Coach unavailable" once it
    // is given up on, with Retry only when the supervisor offers one.
    void coachHealthChip()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.signIn();
        QQuickItem *chip = nullptr;
        QQuickItem *gear = nullptr;
        // Both pointers are filled in one polled condition; the gear must also be visible, since
        // its position is the reference for the chip.
        QTRY_VERIFY((chip = shell.item("appBar.coachHealth")) && (gear = shell.item("appBar.settingsGear"))
            && gear->isVisible());
        QTest::qWait(100);
        // Taken while the chip is hidden and compared again once it shows.
        const qreal gearX = sheet_probe::sceneRect(gear).x();
        QVERIFY(!chip->isVisible());
        shell.coachLifecycle.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed);
        // The chip must stay hidden, and an immediate check could not tell that from a chip that
        // has not reacted yet.
        QTest::qWait(50);
        QVERIFY(!chip->isVisible());

        // Degraded is the state that brings the chip up; no retry is on offer so far, so only its
        // label shows.
        shell.coachLifecycle.set(CoachLifecycle::degraded, CoachRecoveryCause::wontStart);
        QTRY_VERIFY(chip->isVisible());
        QQuickItem *label = shell.item("appBar.coachHealth.label");
        QCOMPARE(label->property("text").toString(), QStringLiteral("Coach unavailable"));
        QVERIFY(!shell.item("coach-health-retry")->isVisible());
        // The chip grows leftwards: the gear and the face keep their place.
        QTest::qWait(100);
        QCOMPARE(sheet_probe::sceneRect(gear).x(), gearX);
        // The chip ends at or before the gear's left edge, so the two never overlap.
        QVERIFY(sheet_probe::sceneRect(chip).right() <= gearX);

        // The flag is set before the lifecycle change, so that it already holds when the app bar
        // reacts to the change.
        shell.coachCanRetry = true;
        shell.coachLifecycle.set(CoachLifecycle::degraded, CoachRecoveryCause::crashed);
        QQuickItem *retry = nullptr;
        QTRY_VERIFY((retry = shell.item("coach-health-retry")) && retry->isVisible());
        QTest::qWait(100);
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("app_bar_coach_unavailable_1440x900_1.png"));
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        // One click asks for exactly one retry.
        QTRY_COMPARE(shell.coachRetries, 1);
        // A coach that is ready again clears the chip without any action by the player.
        shell.coachLifecycle.set(CoachLifecycle::ready);
        QTRY_VERIFY(!chip->isVisible());
    }

    // "Start Coached Session" goes to the goals tab with the cue raised.
    void startCoachedSessionGoesToGoals()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.signIn();
        QQuickItem *start = nullptr;
        QTRY_VERIFY((start = shell.item("appBar.startCoachedSession")) && start->isVisible());
        // The header column lays out on a later polish once the gate opens:
        // until then the tab bar sits over the app bar.
        QQuickItem *divider = shell.item("mainLayout.divider");
        QQuickItem *tabs = shell.item("mainTabBar");
        // Compares positions instead of waiting a fixed time: once the tab bar lies below the
        // divider, the column is laid out and the click reaches the button and not a tab.
        QTRY_VERIFY(tabs->mapToScene(QPointF()).y() > divider->mapToScene(QPointF()).y());
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            start->mapToScene(QPointF(start->width() / 2, start->height() / 2)).toPoint());
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/goals"));
        // The cue must have been raised once, not merely at least once.
        QCOMPARE(shell.cue.requests(), 1);
    }

    // The page follows the profile check: loading, then the page; a failed
    // check gives the main layout's error screen; no Steam id, no rank line
    // and no photo without a profile.
    void profilePageStates()
    {
        Shell shell;
        QVERIFY(settle(shell, 1.0, 0.9));
        shell.signIn();
        ProfileProvider *profile = shell.providers->profileProvider();
        // True with no error means that the check is running. It is set before the page is opened,
        // so the page starts in its loading state.
        profile->setCheckState(true, std::nullopt);
        shell.app->router()->go(QStringLiteral("/profile"));
        QQuickItem *loading = nullptr;
        QTRY_VERIFY((loading = shell.item("profile.loading")) && loading->isVisible());
        // The page item exists during loading and is only hidden, so it can be read without a
        // wait.
        QVERIFY(!shell.item("profile.page")->isVisible());
        QTest::qWait(100);
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("profile_loading_1440x900_1.png"));
        // A failed check is the one the main layout's gate reads too: its
        // "Unable to Load Data" screen takes the window, page and all.
        profile->setCheckState(false, QStringLiteral("timed out"));
        // The layout's own state is checked first, then the effect on the page: the loading item
        // must not stay visible behind the error.
        QTRY_COMPARE(shell.layout->screenName_(), QStringLiteral("error"));
        QTRY_VERIFY(!loading->isVisible());
        QTest::qWait(100);
        saveScreenshot(shell.window->grabWindow(), QStringLiteral("profile_check_failed_1440x900_1.png"));
        // Ended without an error: the gate opens again and the page returns on the same route.
        profile->setCheckState(false, std::nullopt);
        QQuickItem *page = shell.item("profile.page");
        QTRY_VERIFY(page->isVisible());
        // No profile was set in this test, so the name falls back to "Unknown", the rank line is
        // hidden and the person icon stands in for the photo.
        QCOMPARE(shell.item("profile.name")->property("text").toString(), QStringLiteral("Unknown"));
        QVERIFY(!shell.item("profile.rank")->isVisible());
        QVERIFY(sheet_probe::findItem(shell.item("profile-avatar"), QStringLiteral("profileAvatar.placeholder"))
                    ->isVisible());
        // The Steam row does not depend on the profile and stays visible without one.
        QVERIFY(shell.item("profile.steamRow")->isVisible());
        // An empty session signs the player out, and the router must leave the page for the login
        // screen.
        shell.auth->applySession({});
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/login"));
    }

    // Without motion the gear never turns and the dot shows no halo; with
    // it, a hover turns the gear a quarter.
    void motionOff()
    {
        // The foreground is switched on as well. In the background motion is at rest anyway, and
        // then the reduced setting would not be what the test sees.
        MotionEnvironment::instance().setReduced(true);
        MotionEnvironment::instance().setForeground(true);
        {
            Shell shell;
            QVERIFY(settle(shell, 1.0, 0.9));
            shell.signIn();
            shell.appUpdate.codePushReady = true;
            shell.status->refresh();
            QQuickItem *gear = nullptr;
            QTRY_VERIFY((gear = shell.item("appBar.settingsGear.rotation")) && gear->isVisible());
            QTest::qWait(100);
            QTest::mouseMove(shell.window, gear->mapToScene(QPointF(12, 12)).toPoint());
            // The hover must have arrived before the angle is read; only then does an angle of 0
            // mean that the gear did not turn.
            QTRY_VERIFY(shell.item("appBar.settingsGear")->property("hovered").toBool());
            // Longer than a moment on purpose: a turn that starts late would show by then.
            QTest::qWait(350);
            QCOMPARE(gear->rotation(), 0.0);
            QQuickItem *halo = nullptr;
            QTRY_VERIFY(
                (halo = sheet_probe::findItem(shell.item("titleBar.update"), QStringLiteral("titleBarStatusDot.halo")))
                && halo->isVisible());
            // The halo item stays visible as an item but is fully transparent, so opacity is what
            // tells whether it is drawn.
            QCOMPARE(halo->opacity(), 0.0);
        }
        // Changed between the two blocks, after the first Shell has been destroyed, so the second
        // is built with motion allowed from the start.
        MotionEnvironment::instance().setReduced(false);
        {
            Shell shell;
            QVERIFY(settle(shell, 1.0, 0.9));
            shell.signIn();
            QQuickItem *gear = nullptr;
            QTRY_VERIFY((gear = shell.item("appBar.settingsGear.rotation")) && gear->isVisible());
            QTest::qWait(100);
            // The pointer is first put down away from the gear, so that the next move enters it
            // and starts the hover.
            QTest::mouseMove(shell.window, QPoint(300, 400));
            QTest::qWait(50);
            QTest::mouseMove(shell.window, gear->mapToScene(QPointF(12, 12)).toPoint());
            // Polled because the turn takes time; it must come to rest at a quarter, 90 degrees.
            QTRY_COMPARE(gear->rotation(), 90.0);
        }
        // Back to rest, as initTestCase left it: the setting outlives this test and the ones after
        // it measure still frames.
        MotionEnvironment::instance().setForeground(false);
    }

    // No coach and no update: both slots are empty and take no width.
    void emptyIconSlots()
    {
        Shell shell;
        // No sign-in here: the title bar belongs to the window and is there before it.
        QVERIFY(settle(shell, 1.0, 0.9));
        QQuickItem *row = shell.item("titleBar.statusIcons");
        QTRY_VERIFY(row);
        QCOMPARE(row->width(), 0.0);
        // A reconnecting coach takes up its slot again, so the row gains width; the refresh is
        // what makes the row read the new state.
        shell.coach.lifecycle = CoachLifecycle::reconnecting;
        shell.status->refresh();
        QTRY_VERIFY(row->width() > 0);
        QCOMPARE(shell.item("titleBar.coach")->property("iconColor").value<QColor>(), QColor(0xFFF5C542));
        // A stopped coach counts as no coach: the width must go back to exactly 0, not just
        // shrink.
        shell.coach.lifecycle = CoachLifecycle::stopped;
        shell.status->refresh();
        QTRY_COMPARE(row->width(), 0.0);
    }

private:
    // Created in initTestCase and kept until the test object is destroyed, so its address stays
    // the same for all tests. Those that need a photo read only baseUrl() from it.
    std::unique_ptr<FakeBackend> m_backend;
};

// Supplies main() for this program; the .moc file included below it holds the class's meta-object,
// through which Qt Test finds the slots.
QTEST_MAIN(TestShellBar)
#include "tst_shell_bar.moc"
