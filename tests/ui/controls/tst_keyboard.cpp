// Keyboard reach: a focused pressable tap and a button run their action
// once per activation key; a button without an action cannot be activated.
// Focus given by the screen (not by Tab) still shows the ring, and a hover
// ends when the pointer leaves the window.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/common/pressable_surface.h"

#include <QEnterEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Builds a small QML window from inline source and checks focus, key activation and hover through
// real window events. Each test reads the controls through the root's alias properties and follows
// two things: the PressableStates of a control, and the taps and presses counters raised by its
// action. The window and its counters live through the whole run, so counts carry over from one
// test to the next. Key events need the window to be active, which initTestCase waits for.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

class TestKeyboard : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    // Declared after m_engine and so destroyed before it; the QML objects need their engine alive.
    std::unique_ptr<QObject> m_root;
    // The same object as m_root seen as a window; m_root owns it.
    QQuickWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Hover follows the pointer on every platform, the offscreen one too.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        QVERIFY(FontRegistry::registerAppFonts());
        configureQmlEngine(m_engine);
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import Quorvalis.Ui
            Window {
                width: 600; height: 200; visible: true
                property int taps: 0
                property int presses: 0
                property alias tap: tap
                property alias button: button
                property alias idle: idle
                property alias plate: plate
                Row {
                    PressableTap { id: tap; width: 100; height: 36; onTapped: taps += 1 }
                    CustomButton { id: button; text: "Go"; action: function () { presses += 1; } }
                    CustomButton { id: idle; text: "Idle" }
                    PressableTap { id: plate; width: 100; height: 36 }
                }
                // Something on screen keeps moving, as the app's entrances and
                // loaders do: the scene then re-sends the last hover each frame.
                Rectangle {
                    y: 150; width: 4; height: 4
                    NumberAnimation on x { from: 0; to: 100; duration: 400; loops: Animation.Infinite }
                }
            })",
            QUrl(QStringLiteral("qrc:/keyboard.qml")));
        // create() hands ownership to the caller and returns null when the QML does not compile,
        // in which case errorString says why.
        m_root.reset(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    // Qt gives the main Return key and the keypad Enter key different codes, so each needs its own
    // row.
    void focusedTapRunsOncePerKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("space") << int(Qt::Key_Space);
        QTest::addRow("return") << int(Qt::Key_Return);
        QTest::addRow("enter") << int(Qt::Key_Enter);
    }

    // keyClick sends a press and a release, so a rise of exactly one shows that only one of the
    // two runs the action. The counter is compared with its value before the key, because earlier
    // rows have already raised it.
    void focusedTapRunsOncePerKey()
    {
        QFETCH(int, key);
        auto *tap = m_root->property("tap").value<QQuickItem *>();
        tap->forceActiveFocus(Qt::TabFocusReason);
        auto *states = tap->property("states").value<PressableStates *>();
        QVERIFY(states->focused());
        const int before = m_root->property("taps").toInt();
        QTest::keyClick(m_window, Qt::Key(key));
        QCOMPARE(m_root->property("taps").toInt(), before + 1);
    }

    void tabReachesTheButtonAndSpaceActivatesIt()
    {
        auto *tap = m_root->property("tap").value<QQuickItem *>();
        tap->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Tab);
        auto *button = m_root->property("button").value<QQuickItem *>();
        auto *states = button->property("states").value<PressableStates *>();
        QTRY_VERIFY(states->focused());
        QTest::keyClick(m_window, Qt::Key_Space);
        // An absolute count, which holds only while no earlier test has pressed the button. Qt
        // Test runs slots in declaration order, and the test that adds more presses comes later.
        QCOMPARE(m_root->property("presses").toInt(), 1);
        // The one without an action is skipped and never activated.
        QTest::keyClick(m_window, Qt::Key_Tab);
        auto *idle = m_root->property("idle").value<QQuickItem *>();
        QVERIFY(!idle->property("states").value<PressableStates *>()->focused());
        QVERIFY(!idle->property("actionable").toBool());
        // The outer item reports that it has no action, and the inner button is disabled; a
        // disabled item takes no keyboard focus, so Tab passes it by.
        QVERIFY(!idle->findChild<QQuickItem *>(QStringLiteral("customButton.button"))->isEnabled());
    }

    // Qt Test finds the rows by the "_data" suffix, so sharing another test's keys takes a
    // forwarding function.
    void buttonFocusedByItsScreenShowsTheRingAndTakesEveryKey_data() { focusedTapRunsOncePerKey_data(); }

    void buttonFocusedByItsScreenShowsTheRingAndTakesEveryKey()
    {
        QFETCH(int, key);
        auto *button = m_root->property("button").value<QQuickItem *>();
        // The keyboard focus belongs to the inner button, while the states and the ring are read
        // from the outer control.
        auto *inner = button->findChild<QQuickItem *>(QStringLiteral("customButton.button"));
        // The way a screen hands its primary action the keyboard at open.
        inner->forceActiveFocus();
        // forceActiveFocus without an argument does not report a Tab reason, so this covers a ring
        // shown for focus set by code.
        auto *states = button->property("states").value<PressableStates *>();
        QVERIFY(states->focused());
        QVERIFY(button->findChild<QQuickItem *>(QStringLiteral("pressable-focus-ring"))->isVisible());
        const int before = m_root->property("presses").toInt();
        QTest::keyClick(m_window, Qt::Key(key));
        QCOMPARE(m_root->property("presses").toInt(), before + 1);
    }

    // The names are property names of the root window; the test passes them to property() to get
    // the item.
    void leavingTheWindowEndsTheHover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("button") << QStringLiteral("button");
        QTest::addRow("pressable tap") << QStringLiteral("plate");
    }

    void leavingTheWindowEndsTheHover()
    {
        QFETCH(QString, name);
        auto *item = m_root->property(qPrintable(name)).value<QQuickItem *>();
        auto *states = item->property("states").value<PressableStates *>();
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(m_window, centre);
        // The hover has to be seen first, or the checks after the leave event would pass without
        // proving anything.
        QTRY_VERIFY(states->hovered());
        auto *wash = item->findChild<QQuickItem *>(QStringLiteral("pressable-wash"));
        QTRY_VERIFY(wash->isVisible());
        // What the window system says when the pointer goes past the
        // window's edge; no move inside the window follows.
        QEvent leave(QEvent::Leave);
        // mouseMove moves within the window, so the departure is sent to it as an event of its
        // own.
        QCoreApplication::sendEvent(m_window, &leave);
        QTRY_VERIFY(!states->hovered());
        QTRY_VERIFY(!wash->isVisible());
        // It stays ended over the frames that follow.
        QTest::qWait(250);
        // The endlessly moving rectangle keeps frames coming during the wait. If the scene
        // replayed the last pointer position, the hover would return within this time.
        QVERIFY(!states->hovered());
        QVERIFY(!wash->isVisible());
        // Coming back brings the hover back.
        const QPointF at(centre);
        // The three positions are local, scene and global. For a window the first two are the same
        // point.
        QEnterEvent enter(at, at, m_window->mapToGlobal(at));
        QCoreApplication::sendEvent(m_window, &enter);
        // One pixel beside the old centre, so that this counts as a move and not as a repeat of
        // the last position.
        QTest::mouseMove(m_window, centre + QPoint(1, 0));
        QTRY_VERIFY(states->hovered());
        // Close to the bottom right corner of the 600 x 200 window, away from the row of controls
        // at the top.
        QTest::mouseMove(m_window, QPoint(590, 190));
        QTRY_VERIFY(!states->hovered());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
