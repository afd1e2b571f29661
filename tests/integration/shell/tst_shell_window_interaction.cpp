// The shell's window on a display and window manager of its own, driven from
// outside with xdotool and wmctrl: moving by the title bar, maximising by a
// double click and by the window manager, resizing by a corner down to the
// minimum size, tab pages that keep their place across switches, and the
// keyboard's way through the profile menu to the log-out and the sign-in page.

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <sys/types.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kLimitMs = 15000;

// A child process that is ended by its own pid.
class Child
{
public:
    Child(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
    }
    ~Child() { end(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    QProcess &process() { return m_process; }
    bool started() { return m_process.waitForStarted(5000); }

    void end()
    {
        const qint64 pid = m_process.processId();
        if (pid <= 0 || m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(3000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(3000);
        }
    }

    // The next line on standard output, or an empty text after the limit.
    QString readLine(int limitMs = kLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > limitMs || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(100);
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

QRect rectOf(const QString &text)
{
    const QStringList n = text.split(u' ');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

} // namespace

class TestShellWindowInteraction : public QObject
{
    Q_OBJECT

private:
    QProcessEnvironment m_env;
    std::unique_ptr<Child> m_xvfb;
    std::unique_ptr<Child> m_wm;
    std::unique_ptr<Child> m_host;
    QString m_windowId;

    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, arguments);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(2000);
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool xdotool(const QStringList &arguments) { return run(QStringLiteral(XDOTOOL_PROGRAM), arguments); }

    QString ask(const QString &question)
    {
        m_host->process().write((question + u'\n').toUtf8());
        m_host->process().waitForBytesWritten(1000);
        return m_host->readLine();
    }
    QRect rect(const QString &name) { return rectOf(ask(QStringLiteral("rect ") + name)); }
    QRect geometry() { return rectOf(ask(QStringLiteral("geometry"))); }
    QString prop(const QString &name, const QString &property)
    {
        return ask(QStringLiteral("prop %1 %2").arg(name, property));
    }

    bool moveTo(QPoint p) { return xdotool({ "mousemove", "--sync", QString::number(p.x()), QString::number(p.y()) }); }
    // Press, move in small steps, release: what a hand does. A lead-in
    // first takes the pointer past the drag threshold, where the window
    // manager takes the move over.
    bool drag(QPoint from, QPoint to, QPoint leadIn = {})
    {
        if (!moveTo(from) || !xdotool({ "mousedown", "1" }))
            return false;
        QTest::qWait(100);
        if (!leadIn.isNull()) {
            from += leadIn;
            to += leadIn;
            xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()) });
            QTest::qWait(150);
        }
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
            QTest::qWait(30);
        }
        QTest::qWait(150);
        return xdotool({ "mouseup", "1" });
    }
    void click(const QString &name)
    {
        const QRect r = rect(name);
        QVERIFY2(r.isValid(), qPrintable(name));
        QVERIFY(moveTo(r.center()));
        QVERIFY(xdotool({ "click", "1" }));
    }
    bool waitFor(const std::function<bool()> &condition, int limitMs = kLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs)
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    QPoint dragPoint()
    {
        const QRect r = rect(QStringLiteral("titleBar.dragRegion"));
        return QPoint(r.left() + 60, r.center().y());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_xvfb = std::make_unique<Child>(QStringLiteral("Xvfb"),
            QStringList { "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp" }, m_env);
        QVERIFY2(m_xvfb->started(), "Xvfb did not start");
        const QString display = m_xvfb->readLine();
        QVERIFY2(!display.isEmpty() && display.toInt() >= 0, "Xvfb told no display");
        m_env.insert(QStringLiteral("DISPLAY"), u':' + display);
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));

        m_wm = std::make_unique<Child>(QStringLiteral("openbox"), QStringList { "--sm-disable" }, m_env);
        QVERIFY2(m_wm->started(), "openbox did not start");
        QVERIFY2(waitFor([this] { return run(QStringLiteral("wmctrl"), { "-m" }); }), "no window manager");

        QProcessEnvironment hostEnv = m_env;
        hostEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        hostEnv.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        hostEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        m_host = std::make_unique<Child>(QStringLiteral(SHELL_WINDOW_HOST), QStringList {}, hostEnv);
        QVERIFY2(m_host->started(), "the shell host did not start");
        const QString ready = m_host->readLine(60000);
        QVERIFY2(ready.startsWith(u"ready 0x"), qPrintable(ready + m_host->process().readAllStandardError()));
        m_windowId = ready.mid(6);
        QVERIFY(waitFor([this] { return geometry().size() == QSize(1440, 900); }));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        m_wm.reset();
        m_xvfb.reset();
    }

    void dragMovesTheWindowWithThePointer()
    {
        const QRect before = geometry();
        const QPoint from = dragPoint();
        // Once the move has begun, the window keeps its place under the pointer.
        QVERIFY(drag(from, from + QPoint(150, 90), QPoint(12, 0)));
        QVERIFY2(waitFor([&] { return geometry().topLeft() != before.topLeft(); }), "the window did not move");
        QTest::qWait(200);
        const QPoint moved = geometry().topLeft() - before.topLeft();
        QVERIFY2(qAbs(moved.x() - 150) <= 3 && qAbs(moved.y() - 90) <= 3,
            qPrintable(QStringLiteral("moved by %1,%2").arg(moved.x()).arg(moved.y())));
        QCOMPARE(geometry().size(), before.size());
    }

    void doubleClickMaximisesAndRestores()
    {
        const QRect before = geometry();
        QVERIFY(moveTo(dragPoint()));
        QVERIFY(xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Restore Down"; }));
        QVERIFY(waitFor([&] { return geometry().size() == QSize(1920, 1080); }));

        QVERIFY(moveTo(dragPoint()));
        QVERIFY(xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Maximize"; }));
        QVERIFY(waitFor([&] { return geometry() == before; }));
    }

    void cornerDragStopsAtTheMinimumSize()
    {
        const QRect before = geometry();
        QCOMPARE(before.size(), QSize(1440, 900));
        const QPoint corner = before.bottomRight() - QPoint(2, 2);
        QVERIFY(drag(corner, corner - QPoint(400, 300)));
        QVERIFY2(waitFor([&] { return geometry().size() != before.size(); }), "the window did not resize");
        QTest::qWait(200);
        QCOMPARE(geometry().size(), QSize(1280, 800));
        QCOMPARE(geometry().topLeft(), before.topLeft());
    }

    void windowManagerMaximiseUpdatesTheButton()
    {
        QCOMPARE(prop("titleBar.maximize", "tooltip"), QStringLiteral("Maximize"));
        QVERIFY(run(QStringLiteral("wmctrl"), { "-i", "-r", m_windowId, "-b", "add,maximized_vert,maximized_horz" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Restore Down"; }));
        QCOMPARE(prop("titleBar.maximize.icon", "glyph"), QStringLiteral("4"));
        QVERIFY(
            run(QStringLiteral("wmctrl"), { "-i", "-r", m_windowId, "-b", "remove,maximized_vert,maximized_horz" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Maximize"; }));
        QCOMPARE(prop("titleBar.maximize.icon", "glyph"), QStringLiteral("3"));
    }

    void tabPagesAndOffsetsSurviveSwitches()
    {
        click(QStringLiteral("mainTab1"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/game-analysis"; }));
        QVERIFY(waitFor([&] { return prop("mainLayout.page1", "visible") == u"true"; }));
        const QString page = ask(QStringLiteral("id mainLayout.page1"));

        const QRect r = rect(QStringLiteral("mainLayout.page1"));
        QVERIFY(moveTo(r.center()));
        QVERIFY(xdotool({ "click", "--repeat", "6", "--delay", "40", "5" }));
        QVERIFY(waitFor([&] { return prop("mainLayout.page1", "contentY").toDouble() > 0; }));
        // The smooth wheel settles.
        QString offset;
        QVERIFY(waitFor([&] {
            const QString now = prop("mainLayout.page1", "contentY");
            const bool settled = now == offset;
            offset = now;
            QTest::qWait(150);
            return settled;
        }));

        click(QStringLiteral("mainTab2"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/goals"; }));
        QVERIFY(waitFor([&] { return prop("mainLayout.page1", "visible") == u"false"; }));
        click(QStringLiteral("mainTab0"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/performance-profile"; }));
        click(QStringLiteral("mainTab1"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/game-analysis"; }));
        QCOMPARE(ask(QStringLiteral("id mainLayout.page1")), page);
        QCOMPARE(prop("mainLayout.page1", "contentY"), offset);
        QCOMPARE(prop("mainLayout.page0", "contentY").toDouble(), 0.0);
    }

    // The face takes the focus with a click (which opens the menu, closed
    // again by Escape); then keys alone: Enter opens the menu, Down reaches
    // "Log out", Enter opens the confirmation, Tab reaches its "Log out" and
    // Space runs the two resets and the sign-out in order, empties the
    // keyring and ends on the sign-in page.
    void keyboardLogOutEndsOnTheSignInPage()
    {
        QCOMPARE(ask(QStringLiteral("keyring")), QStringLiteral("api_key,steam_id"));
        const auto shown = [this](const char *name) { return prop(QString::fromLatin1(name), "visible") == u"true"; };
        const auto focused
            = [this](const char *name) { return ask(QStringLiteral("focus ") + QString::fromLatin1(name)) == u"true"; };
        click(QStringLiteral("appBar.profileMenu"));
        QVERIFY(waitFor([&] { return shown("profileMenu.entry.profile"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Escape" }));
        QVERIFY(waitFor([&] { return !shown("profileMenu.entry.profile"); }));
        QVERIFY(focused("appBar.profileMenu"));

        QVERIFY(xdotool({ "key", "--clearmodifiers", "Return" }));
        QVERIFY(waitFor([&] { return focused("profileMenu.entry.profile"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Down" }));
        QVERIFY(waitFor([&] { return focused("profileMenu.entry.logout"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Return" }));
        QVERIFY(waitFor([&] { return shown("logoutDialog.logOut"); }));
        QVERIFY(!shown("profileMenu.entry.logout"));
        QCOMPARE(ask(QStringLiteral("resets")), QString());
        for (int tabs = 0; tabs < 6 && !focused("logoutDialog.logOut"); ++tabs) {
            QVERIFY(xdotool({ "key", "--clearmodifiers", "Tab" }));
            QTest::qWait(100);
        }
        QVERIFY(focused("logoutDialog.logOut"));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "space" }));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/login"; }));
        QCOMPARE(ask(QStringLiteral("resets")), QStringLiteral("performance,profile,logout"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("keyring")).isEmpty(); }));
    }
};

QTEST_GUILESS_MAIN(TestShellWindowInteraction)
#include "tst_shell_window_interaction.moc"
