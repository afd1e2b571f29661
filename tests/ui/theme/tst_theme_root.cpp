// The theme as the running application gets it: the root window makes the
// design face the application font, the tooltip waits out its hide delay,
// and tabular styles keep their figures.
#include "core/theme/font_registry.h"
#include "core/theme/tabular_text.h"
#include "presentation/qml_engine.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

class TestThemeRoot : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;

    std::unique_ptr<QObject> create(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport QtQuick.Templates as T\nimport Quorvalis.Ui\n" + body,
            QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errors();
        return object;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        configureQmlEngine(m_engine);
    }

    void rootWindowSetsTheDesignFont()
    {
        const QString design = FontRegistry::fontFor(FontFamily::Geist, 400).family();
        QVERIFY(QGuiApplication::font().family() != design);
        QQmlComponent component(
            &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml")));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QCOMPARE(QGuiApplication::font().family(), design);
        // Text that no style reaches: a placeholder of a bare input, and a
        // plain Text.
        auto field = create("T.TextField { placeholderText: \"Steam ID\" }");
        QVERIFY(field);
        qobject_cast<QQuickItem *>(field.get())
            ->setParentItem(qobject_cast<QQuickWindow *>(window.get())->contentItem());
        QCOMPARE(QFontInfo(field->property("font").value<QFont>()).family(), design);
        auto text = create("Text { text: \"x\" }");
        QCOMPARE(QFontInfo(text->property("font").value<QFont>()).family(), design);
    }

    void tooltipHidesAfterItsDelay()
    {
        auto root = create(R"(
            Window {
                width: 400; height: 300; visible: true
                property alias tip: tip
                Item {
                    width: 100; height: 40
                    ThemeToolTip { id: tip; text: "Hint"; delay: 0 }
                }
            })");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *tip = root->property("tip").value<QObject *>();
        QMetaObject::invokeMethod(tip, "open");
        QTRY_VERIFY(tip->property("opened").toBool());
        auto *background = tip->property("background").value<QQuickItem *>();
        QVERIFY(background->isVisible());
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(tip, "close");
        QVERIFY(background->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!background->isVisible(), 1000);
        QVERIFY2(clock.elapsed() >= 55, qPrintable(QString::number(clock.elapsed())));
    }

    void styledTextKeepsTabularFigures()
    {
        auto text = create("StyledText { text: \"1:11\"; textStyle: DsType.smallTabular }");
        QVERIFY(text);
        auto *tabular = text->findChild<TabularText *>();
        QVERIFY(tabular);
        QVERIFY(tabular->isVisible());
        QCOMPARE(tabular->text(), QStringLiteral("1:11"));
        QVERIFY(tabular->textStyle().tabular);
        // Its box holds the wider figures ("1" is narrow in the font), so a
        // text sized to its content is not cut.
        auto *item = qobject_cast<QQuickItem *>(text.get());
        QVERIFY(item);
        QVERIFY(tabular->implicitWidth() > item->property("contentWidth").toReal());
        QVERIFY2(item->implicitWidth() >= tabular->implicitWidth() - 1,
            qPrintable(QStringLiteral("%1 < %2").arg(item->implicitWidth()).arg(tabular->implicitWidth())));
        // Held narrower than its figures, the box does not feed back into
        // its own padding.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        auto narrow = create("StyledText { width: 20; elide: Text.ElideRight; text: \"12345678\"; "
                             "textStyle: DsType.smallTabular }");
        QVERIFY(narrow);
        auto plain = create("StyledText { text: \"1:11\"; textStyle: DsType.small }");
        QVERIFY(!plain->findChild<TabularText *>()->isVisible());
        // The figures' painter draws one line: a text of several lines (a
        // tooltip's "You: 0" under its label) is drawn as Text draws it, so
        // every line shows and none is cut off in a single run.
        auto lines = create("StyledText { text: \"NET WORTH\\nYou: 0\\nBenchmark: 0\"; "
                            "textStyle: DsType.smallTabular }");
        QVERIFY(lines);
        QVERIFY(!lines->findChild<TabularText *>()->isVisible());
        QCOMPARE(lines->property("color").value<QColor>(), lines->property("styleColor").value<QColor>());
        QCOMPARE(lines->property("lineCount").toInt(), 3);
    }
};

QTEST_MAIN(TestThemeRoot)
#include "tst_theme_root.moc"
