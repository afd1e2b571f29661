// The lifecycle the runner reports for a real window on a display and
// window manager of the test's own: a minimised window is hidden even
// though the platform calls the application merely inactive, and restoring
// it gives back the platform's state.

#include "support/x11_desktop.h"

#include <QTest>

#include <memory>

using quorvalis::test::ChildProcess;
using quorvalis::test::X11Desktop;

class TestWindowLifecycle : public QObject
{
    Q_OBJECT

private:
    X11Desktop m_desktop;
    std::unique_ptr<ChildProcess> m_host;
    QString m_window;

    QString state() { return m_host->ask(QStringLiteral("state")); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_desktop.start(&error, QStringLiteral("1280x1024x24")), qPrintable(error));
        m_host = m_desktop.startClient(QStringLiteral(LIFECYCLE_WINDOW_HOST), &m_window);
        QVERIFY2(m_host, "the window host did not start");
        QVERIFY(m_desktop.activate(m_window));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"resumed qt=active"; }));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        m_desktop.end();
    }

    void aMinimisedWindowIsHiddenUntilRestored()
    {
        QCOMPARE(m_host->ask(QStringLiteral("minimise")), QStringLiteral("ok"));
        QVERIFY(X11Desktop::waitFor([&] { return m_desktop.isIconic(m_window); }));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"hidden qt=inactive"; }));
        // Later reports of the platform do not undo it while it stays so.
        QTest::qWait(500);
        QCOMPARE(state(), QStringLiteral("hidden qt=inactive"));

        // Restored by the player: the platform's state again.
        QVERIFY(m_desktop.activate(m_window));
        QVERIFY(X11Desktop::waitFor([&] { return !m_desktop.isIconic(m_window); }));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"resumed qt=active"; }));

        // Minimised by the window manager rather than by the window itself.
        QVERIFY(m_desktop.run(QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), m_window }));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"hidden qt=inactive"; }));
        QVERIFY(m_desktop.activate(m_window));
        QVERIFY(X11Desktop::waitFor([&] { return state() == u"resumed qt=active"; }));
    }
};

QTEST_GUILESS_MAIN(TestWindowLifecycle)
#include "tst_window_lifecycle.moc"
