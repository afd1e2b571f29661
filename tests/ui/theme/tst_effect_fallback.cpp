// On the software scene graph (offscreen here), SafeEffect shows its source
// untouched instead of a shader that would draw nothing.
#include "core/theme/app_colors.h"
#include "presentation/qml_engine.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

class TestEffectFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void softwareShowsTheSource()
    {
        QQuickView view;
        configureQmlEngine(*view.engine());
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_EFFECT_QML)));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

        auto *effect = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("effect.blur"));
        auto *source = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("effect.source"));
        QTRY_VERIFY(!effect->property("effectActive").toBool());
        QVERIFY(source->isVisible());
        const QImage image = view.grabWindow();
        // The square keeps its hard edge: solid one pixel inside, background outside.
        QCOMPARE(image.pixelColor(31, 60).rgb(), AppColors::warning.rgb());
        QCOMPARE(image.pixelColor(28, 60).rgb(), AppColors::background.rgb());
    }
};

QTEST_MAIN(TestEffectFallback)
#include "tst_effect_fallback.moc"
