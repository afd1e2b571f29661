// Window hibernation over a real window on a display and window manager of
// the test's own, seen from outside through the window manager's
// properties: a hibernate iconifies the window and posts the hidden
// lifecycle state; a wake while the game's window has the focus shows the
// window without taking the focus and flashes it until the player focuses
// it, and a click right after it shows focuses it; a restore by hand wakes
// it.

#include "support/x11_desktop.h"

#include <QTest>

#include <memory>

using quorvalis::test::ChildProcess;
using quorvalis::test::X11Desktop;

class TestHibernationWindow : public QObject
{
    Q_OBJECT

private:
    X11Desktop m_desktop;
    std::unique_ptr<ChildProcess> m_host;
    std::unique_ptr<ChildProcess> m_game;
    QString m_hostWindow;
    QString m_gameWindow;

    QString netWmState(const QString &window) { return m_desktop.netWmState(window); }
    bool iconic(const QString &window) { return m_desktop.isIconic(window); }
    QString activeWindow() { return m_desktop.activeWindow(); }
    bool activate(const QString &window) { return m_desktop.activate(window); }
    QString state() { return m_host->ask(QStringLiteral("state")); }
    // Runs a sequence in the host; the answer comes when it has ended.
    bool sequence(const QString &command) { return m_host->ask(command, 10000).startsWith(u"done "); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_desktop.start(&error, QStringLiteral("1280x1024x24")), qPrintable(error));
        m_host = m_desktop.startClient(QStringLiteral(HIBERNATION_WINDOW_HOST), &m_hostWindow);
        QVERIFY2(m_host, "the window host did not start");
        QVERIFY(activate(m_hostWindow));
        QVERIFY(X11Desktop::waitFor([&] { return state().startsWith(u"awake resumed"); }));
    }

    void cleanupTestCase()
    {
        m_game.reset();
        m_host.reset();
        m_desktop.end();
    }

    void hibernateIconifiesAndPostsHidden()
    {
        QVERIFY(sequence(QStringLiteral("hibernate")));
        QVERIFY(X11Desktop::waitFor([&] { return iconic(m_hostWindow); }));
        QVERIFY(netWmState(m_hostWindow).contains(u"_NET_WM_STATE_HIDDEN"));
        // The engine went on drawing: the service posted hidden itself, and
        // the animations stopped with it.
        QCOMPARE(state(), QStringLiteral("hibernating hidden flashing=0 active=0 ticking=0"));

        // Nobody else holds the foreground: the window comes back focused.
        QVERIFY(sequence(QStringLiteral("wake")));
        QVERIFY(X11Desktop::waitFor([&] { return !iconic(m_hostWindow) && activeWindow() == m_hostWindow; }));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"awake resumed flashing=0 active=1 ticking=1"; }));
    }

    void aWakeUnderTheGameLeavesItTheFocusAndFlashes()
    {
        m_game = m_desktop.startClient(QStringLiteral(FOREGROUND_STAND_IN), &m_gameWindow);
        QVERIFY2(m_game, "the stand-in did not start");
        QVERIFY(activate(m_gameWindow));
        QVERIFY(sequence(QStringLiteral("hibernate")));
        QVERIFY(X11Desktop::waitFor([&] { return iconic(m_hostWindow); }));

        // The match ended, the game is still in front: the wake is owed.
        QVERIFY(sequence(QStringLiteral("wake defer")));
        QVERIFY(iconic(m_hostWindow));
        QVERIFY(state().startsWith(u"hibernating hidden"));

        // The session ended: shown, inactive, asking for attention.
        QVERIFY(sequence(QStringLiteral("wake")));
        QVERIFY(X11Desktop::waitFor([&] { return !iconic(m_hostWindow); }));
        QVERIFY(
            X11Desktop::waitFor([&] { return netWmState(m_hostWindow).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"); }));
        QCOMPARE(activeWindow(), m_gameWindow);
        QCOMPARE(state(), QStringLiteral("awake inactive flashing=1 active=0 ticking=0"));
        // Still the game's once the window takes the focus again.
        QTest::qWait(1000);
        QCOMPARE(activeWindow(), m_gameWindow);
        QVERIFY(netWmState(m_hostWindow).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"));

        // The player clicks it: the flash ends.
        QVERIFY(activate(m_hostWindow));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"awake resumed flashing=0 active=1 ticking=1"; }));
        QVERIFY(!netWmState(m_hostWindow).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"));
    }

    // The window refuses the focus only while it is being mapped: a click
    // right after it shows activates it.
    void aClickRightAfterTheWakeFocusesTheWindow()
    {
        QVERIFY(m_game);
        QVERIFY(activate(m_gameWindow));
        QVERIFY(sequence(QStringLiteral("hibernate")));
        QVERIFY(X11Desktop::waitFor([&] { return iconic(m_hostWindow); }));
        QVERIFY(sequence(QStringLiteral("wake")));
        QVERIFY(X11Desktop::waitFor([&] { return !iconic(m_hostWindow); }));
        // The window manager maps the window before the app has seen it
        // exposed; a click in between is refused, as it would be for any
        // window that does not take the focus. The refusal has to end.
        QVERIFY(X11Desktop::waitFor([&] { return m_desktop.acceptsFocus(m_hostWindow); }));
        QVERIFY(activate(m_hostWindow));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"awake resumed flashing=0 active=1 ticking=1"; }));
        m_game.reset();
    }

    // The window manager may still name the game's window, gone with the
    // game, as the active one: nobody holds the foreground then.
    void aWakeAfterTheGameQuitTakesTheFocus()
    {
        m_game = m_desktop.startClient(QStringLiteral(FOREGROUND_STAND_IN), &m_gameWindow);
        QVERIFY2(m_game, "the stand-in did not start");
        QVERIFY(activate(m_gameWindow));
        QVERIFY(sequence(QStringLiteral("hibernate")));
        QVERIFY(X11Desktop::waitFor([&] { return iconic(m_hostWindow); }));
        m_game.reset();
        QVERIFY(sequence(QStringLiteral("wake")));
        QVERIFY(X11Desktop::waitFor([&] { return activeWindow() == m_hostWindow; }));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"awake resumed flashing=0 active=1 ticking=1"; }));
    }

    void aRestoreByHandWakes()
    {
        QVERIFY(sequence(QStringLiteral("hibernate")));
        QVERIFY(X11Desktop::waitFor([&] { return iconic(m_hostWindow); }));
        QVERIFY(activate(m_hostWindow));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"awake resumed flashing=0 active=1 ticking=1"; }));
    }
};

QTEST_GUILESS_MAIN(TestHibernationWindow)
#include "tst_hibernation_window.moc"
