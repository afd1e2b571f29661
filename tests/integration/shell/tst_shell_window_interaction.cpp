// The shell's window on a display and window manager of its own, driven from
// outside with xdotool and wmctrl: moving by the title bar, maximising by a
// double click and by the window manager, resizing by a corner down to the
// minimum size, tab pages that keep their place across switches, and the
// keyboard's way through the profile menu to the log-out and the sign-in page.

#include "support/x11_desktop.h"

#include <QProcess>
#include <QRect>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

using quorvalis::test::ChildProcess;
using quorvalis::test::X11Desktop;

// Turns the host's "x y width height" reply into a rectangle. A reply without exactly four words,
// such as "missing" for an unknown item, gives a null rectangle, which fails the isValid() check
// in click(). Qt's right and bottom edges are inclusive: "100 50 1440 900" has its bottomRight at
// 1539,949.
QRect rectOf(const QString &text)
{
    const QStringList n = text.split(u' ');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

} // namespace

// The slots run in the order they are declared and share one window, so each starts from what the
// last one left. The corner drag needs the 1440x900 that the double click restores, and leaves
// 1280x800 behind. The log-out stays last, because it ends the session that the tabs and the
// profile menu need.
class TestShellWindowInteraction : public QObject
{
    Q_OBJECT

private:
    // Declared before the host, so that it is destroyed after it: the host's window lives on this
    // display.
    X11Desktop m_desktop;
    std::unique_ptr<ChildProcess> m_host;
    // The id as the host printed it, "0x" included, for wmctrl's -i option.
    QString m_windowId;

    bool run(const QString &program, const QStringList &arguments) { return m_desktop.run(program, arguments); }
    bool xdotool(const QStringList &arguments) { return run(QStringLiteral(XDOTOOL_PROGRAM), arguments); }

    // Usable only once initTestCase() has created the host. The helpers below all read the
    // window's state through it, so each call gives the value of that moment.
    QString ask(const QString &question) { return m_host->ask(question); }
    QRect rect(const QString &name) { return rectOf(ask(QStringLiteral("rect ") + name)); }
    QRect geometry() { return rectOf(ask(QStringLiteral("geometry"))); }
    QString prop(const QString &name, const QString &property)
    {
        return ask(QStringLiteral("prop %1 %2").arg(name, property));
    }

    // With --sync xdotool returns only after the pointer has moved, so a press sent next lands at
    // p.
    bool moveTo(QPoint p) { return xdotool({ "mousemove", "--sync", QString::number(p.x()), QString::number(p.y()) }); }
    // Press, move in small steps, release: what a hand does. A lead-in
    // first takes the pointer past the drag threshold, where the window
    // manager takes the move over.
    bool drag(QPoint from, QPoint to, QPoint leadIn = {})
    {
        if (!moveTo(from) || !xdotool({ "mousedown", "1" }))
            return false;
        QTest::qWait(100);
        // Both ends shift by the lead-in, so the distance covered after it is still the one the
        // caller asked for.
        if (!leadIn.isNull()) {
            from += leadIn;
            to += leadIn;
            xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()) });
            QTest::qWait(150);
        }
        // Multiplying before dividing makes the tenth step land exactly on the end point: a drag
        // by 150,90 goes in steps of 15,9.
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
            QTest::qWait(30);
        }
        // The last motion is given time to take effect before the button goes up and ends the
        // drag.
        QTest::qWait(150);
        return xdotool({ "mouseup", "1" });
    }
    // The position is asked for at each click, since earlier tests move and resize the window. A
    // failed check returns from this helper only; the calling test goes on with its next line.
    void click(const QString &name)
    {
        const QRect r = rect(name);
        QVERIFY2(r.isValid(), qPrintable(name));
        QVERIFY(moveTo(r.center()));
        QVERIFY(xdotool({ "click", "1" }));
    }
    static bool waitFor(const std::function<bool()> &condition) { return X11Desktop::waitFor(condition); }
    // A point 60 pixels in from the region's left edge, at half its height. It has to be asked for
    // again after the window moves or is maximised.
    QPoint dragPoint()
    {
        const QRect r = rect(QStringLiteral("titleBar.dragRegion"));
        return QPoint(r.left() + 60, r.center().y());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_desktop.start(&error), qPrintable(error));

        QProcessEnvironment hostEnv = m_desktop.environment();
        // The host must be an X11 client, or xdotool and wmctrl could not reach its window.
        hostEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        hostEnv.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        hostEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        m_host = std::make_unique<ChildProcess>(QStringLiteral(SHELL_WINDOW_HOST), QStringList {}, hostEnv);
        QVERIFY2(m_host->started(), "the shell host did not start");
        const QString ready = m_host->readLine(60000);
        QVERIFY2(ready.startsWith(u"ready 0x"), qPrintable(ready + m_host->process().readAllStandardError()));
        // Drops the six characters of "ready ", so "ready 0x3a00007" leaves "0x3a00007".
        m_windowId = ready.mid(6);
        // The ready line only says that the shell shows; the tests start once the window also has
        // its full starting size.
        QVERIFY(waitFor([this] { return geometry().size() == QSize(1440, 900); }));
    }

    // The host goes first, while the display its window is on still runs.
    void cleanupTestCase()
    {
        m_host.reset();
        m_desktop.end();
    }

    void dragMovesTheWindowWithThePointer()
    {
        const QRect before = geometry();
        const QPoint from = dragPoint();
        // Once the move has begun, the window keeps its place under the pointer.
        QVERIFY(drag(from, from + QPoint(150, 90), QPoint(12, 0)));
        QVERIFY2(waitFor([&] { return geometry().topLeft() != before.topLeft(); }), "the window did not move");
        // The wait above ends at the first change of place; this pause lets the final position
        // arrive before the distance is measured.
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
        // The 80 ms between the clicks is short enough for the two to count as one double click.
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
        // Two pixels inside the corner, where the press takes hold of the window's resize area.
        const QPoint corner = before.bottomRight() - QPoint(2, 2);
        // Followed to the end, this drag would leave 1040x600. Both sides are below the minimum,
        // so width and height must each stop, at 1280 and 800.
        QVERIFY(drag(corner, corner - QPoint(400, 300)));
        QVERIFY2(waitFor([&] { return geometry().size() != before.size(); }), "the window did not resize");
        QTest::qWait(200);
        QCOMPARE(geometry().size(), QSize(1280, 800));
        // The opposite corner must stay put: a window that slid along once it reached its minimum
        // would fail here.
        QCOMPARE(geometry().topLeft(), before.topLeft());
    }

    void windowManagerMaximiseUpdatesTheButton()
    {
        const QRect before = geometry();
        QCOMPARE(prop("titleBar.maximize", "tooltip"), QStringLiteral("Maximize"));
        // Both directions are set together, since a window counts as maximised only when it is so
        // vertically and horizontally.
        QVERIFY(run(QStringLiteral("wmctrl"), { "-i", "-r", m_windowId, "-b", "add,maximized_vert,maximized_horz" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Restore Down"; }));
        QCOMPARE(prop("titleBar.maximize.icon", "glyph"), QStringLiteral("4"));
        QVERIFY(
            run(QStringLiteral("wmctrl"), { "-i", "-r", m_windowId, "-b", "remove,maximized_vert,maximized_horz" }));
        QVERIFY(waitFor([&] { return prop("titleBar.maximize", "tooltip") == u"Maximize"; }));
        QCOMPARE(prop("titleBar.maximize.icon", "glyph"), QStringLiteral("3"));
        // The button follows the state before the window manager has put the
        // window back: the next test clicks where its controls will be.
        QVERIFY(waitFor([&] { return geometry() == before; }));
    }

    void tabPagesAndOffsetsSurviveSwitches()
    {
        click(QStringLiteral("mainTab1"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/game-analysis"; }));
        QVERIFY(waitFor([&] { return prop("mainLayout.page1", "visible") == u"true"; }));
        // The id is the item's address in the host. Finding the same one after the switches shows
        // that the page was kept and not built anew.
        const QString page = ask(QStringLiteral("id mainLayout.page1"));

        const QRect r = rect(QStringLiteral("mainLayout.page1"));
        QVERIFY(moveTo(r.center()));
        // Button 5 is the wheel turned down in X11, so this is six notches over the middle of the
        // page.
        QVERIFY(xdotool({ "click", "--repeat", "6", "--delay", "40", "5" }));
        QVERIFY(waitFor([&] { return prop("mainLayout.page1", "contentY").toDouble() > 0; }));
        // The smooth wheel settles.
        QString offset;
        // Settled means two equal readings in a row, 150 ms apart. The first pass compares with an
        // empty string and so cannot succeed, and each pass stores its reading, which leaves the
        // resting offset for the comparison after the switches.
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
        // The first tab was never scrolled, so a value other than zero would mean that the pages
        // share an offset.
        QCOMPARE(prop("mainLayout.page0", "contentY").toDouble(), 0.0);
    }

    // The face takes the focus with a click (which opens the menu, closed
    // again by Escape); then keys alone: Enter opens the menu, Down reaches
    // "Log out", Enter opens the confirmation, Tab reaches its "Log out" and
    // Space runs the two resets and the sign-out in order, empties the
    // keyring and ends on the sign-in page.
    void keyboardLogOutEndsOnTheSignInPage()
    {
        // The host sorts the keys, so the order in this text is stable. It also shows that there
        // is something for the log-out to remove.
        QCOMPARE(ask(QStringLiteral("keyring")), QStringLiteral("api_key,steam_id"));
        const auto shown = [this](const char *name) { return prop(QString::fromLatin1(name), "visible") == u"true"; };
        const auto focused
            = [this](const char *name) { return ask(QStringLiteral("focus ") + QString::fromLatin1(name)) == u"true"; };
        click(QStringLiteral("appBar.profileMenu"));
        QVERIFY(waitFor([&] { return shown("profileMenu.entry.profile"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Escape" }));
        QVERIFY(waitFor([&] { return !shown("profileMenu.entry.profile"); }));
        // Closing the menu must hand the focus back to its button, because the Return sent next
        // goes to whatever holds the focus.
        QVERIFY(focused("appBar.profileMenu"));

        QVERIFY(xdotool({ "key", "--clearmodifiers", "Return" }));
        QVERIFY(waitFor([&] { return focused("profileMenu.entry.profile"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Down" }));
        QVERIFY(waitFor([&] { return focused("profileMenu.entry.logout"); }));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "Return" }));
        QVERIFY(waitFor([&] { return shown("logoutDialog.logOut"); }));
        QVERIFY(!shown("profileMenu.entry.logout"));
        // Opening the confirmation alone must not start any step of the log-out.
        QCOMPARE(ask(QStringLiteral("resets")), QString());
        // The dialog's first focused control is not assumed: the focus is checked before each Tab,
        // so none is sent if the button already has it, and six are the limit.
        for (int tabs = 0; tabs < 6 && !focused("logoutDialog.logOut"); ++tabs) {
            QVERIFY(xdotool({ "key", "--clearmodifiers", "Tab" }));
            QTest::qWait(100);
        }
        QVERIFY(focused("logoutDialog.logOut"));
        QVERIFY(xdotool({ "key", "--clearmodifiers", "space" }));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("location")) == u"/login"; }));
        // The host joins the steps in the order they ran, so this one text checks both that each
        // ran once and their sequence.
        QCOMPARE(ask(QStringLiteral("resets")), QStringLiteral("performance,profile,logout"));
        QVERIFY(waitFor([&] { return ask(QStringLiteral("keyring")).isEmpty(); }));
    }
};

// This process opens no window of its own and needs no display to start; the window belongs to the
// host process.
QTEST_GUILESS_MAIN(TestShellWindowInteraction)
#include "tst_shell_window_interaction.moc"
