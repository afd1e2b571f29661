// The running application on a display and window manager of the test's
// own: with the game running (a program under its image name) the window
// steps aside, iconified, within one poll of the game monitor, and comes
// back when the game has gone.

#include "app_process.h"
#include "core/services/game/game_monitor.h"
#include "support/temp_dir.h"
#include "support/x11_desktop.h"

#include <QTest>

#include <chrono>
#include <memory>

using quorvalis::GameMonitor;
using quorvalis::test::AppProcess;
using quorvalis::test::ChildProcess;
using quorvalis::test::TempDir;
using quorvalis::test::X11Desktop;

namespace {
const QString kStarted = QStringLiteral("[Sentry] patch tags not set: error reporting is off");
constexpr int kPollMs = int(std::chrono::milliseconds(GameMonitor::kIdleInterval).count());
constexpr int kRunningPollMs = int(std::chrono::milliseconds(GameMonitor::kRunningInterval).count());
} // namespace

class TestAppHibernation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowStepsAsideWhileTheGameRuns()
    {
        X11Desktop desktop;
        QString error;
        QVERIFY2(desktop.start(&error), qPrintable(error));
        TempDir dir;
        QProcessEnvironment extra;
        // Puts the application on the test's display instead of the session's. The xcb platform is
        // forced because the checks read X11 properties, and software rendering removes the need
        // for a graphics card.
        extra.insert(QStringLiteral("DISPLAY"), desktop.environment().value(QStringLiteral("DISPLAY")));
        extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        extra.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        AppProcess app(dir.path(), {}, extra);
        QVERIFY2(app.waitForLine(kStarted), qPrintable(app.log()));
        QString window;
        // The predicate also stores the id, so window is filled in once the wait succeeds.
        QVERIFY(X11Desktop::waitFor([&] { return !(window = desktop.windowOf(app.pid())).isEmpty(); }));
        // Shown and focused first, so that the iconified state seen later can be put down to the
        // game.
        QVERIFY(desktop.activate(window));
        QVERIFY(!desktop.isIconic(window));

        QString gameWindow;
        auto game = desktop.startClient(QStringLiteral(GAME_IMAGE_STAND_IN), &gameWindow);
        QVERIFY2(game, "the stand-in did not start");
        // One idle poll plus 5 s of slack for the process to start and the window manager to act.
        QVERIFY2(X11Desktop::waitFor([&] { return desktop.isIconic(window); }, kPollMs + 5000), qPrintable(app.log()));
        QVERIFY(desktop.netWmState(window).contains(u"_NET_WM_STATE_HIDDEN"));

        game->end();
        QVERIFY2(X11Desktop::waitFor([&] { return !desktop.isIconic(window); }, kRunningPollMs + 5000),
            qPrintable(app.log()));
        // The focus may arrive after the window is mapped, so it is waited for separately.
        QVERIFY(X11Desktop::waitFor([&] { return desktop.activeWindow() == window; }));
        app.end();
    }
};

QTEST_GUILESS_MAIN(TestAppHibernation)
#include "tst_app_hibernation.moc"
