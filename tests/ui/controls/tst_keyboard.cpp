// Keyboard reach: a focused pressable tap and a button run their action
// once per activation key; a button without an action cannot be activated.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/common/pressable_surface.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

class TestKeyboard : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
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
                Row {
                    PressableTap { id: tap; width: 100; height: 36; onTapped: taps += 1 }
                    CustomButton { id: button; text: "Go"; action: function () { presses += 1; } }
                    CustomButton { id: idle; text: "Idle" }
                }
            })",
            QUrl(QStringLiteral("qrc:/keyboard.qml")));
        m_root.reset(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void focusedTapRunsOncePerKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("space") << int(Qt::Key_Space);
        QTest::addRow("return") << int(Qt::Key_Return);
        QTest::addRow("enter") << int(Qt::Key_Enter);
    }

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
        QCOMPARE(m_root->property("presses").toInt(), 1);
        // The one without an action is skipped and never activated.
        QTest::keyClick(m_window, Qt::Key_Tab);
        auto *idle = m_root->property("idle").value<QQuickItem *>();
        QVERIFY(!idle->property("states").value<PressableStates *>()->focused());
        QVERIFY(!idle->property("actionable").toBool());
        QVERIFY(!idle->findChild<QQuickItem *>(QStringLiteral("customButton.button"))->isEnabled());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
