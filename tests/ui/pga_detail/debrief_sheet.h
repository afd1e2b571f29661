#pragma once

// The debrief tab in a window of its own, as the debrief suites open it:
// DebriefSheet.qml at the window's size on the OpenGL renderer, the tab as
// wide as its panels' inner width plus their 24 px margins, and laid out
// before the test reads it. The including target defines
// QUORVALIS_SCREENSHOT_DIR, and QUORVALIS_PGA_DETAIL_QML_DIR for `open`.
#include "presentation/qml_engine.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QVariantMap>

#include <memory>

namespace debrief_sheet {

// Any sheet of the post-game suites, with its initial properties, the same
// way.
inline void openSheet(
    std::unique_ptr<QQuickView> &view, const QString &sheet, const QVariantMap &properties, QSize window)
{
    view = std::make_unique<QQuickView>();
    quorvalis::configureQmlEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(window);
    view->setInitialProperties(properties);
    view->setSource(QUrl::fromLocalFile(sheet));
    QVERIFY2(view->status() == QQuickView::Ready,
        qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QCOMPARE(view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    QTRY_COMPARE(view->rootObject()->width(), qreal(window.width()));
    QTest::qWait(150);
}

#ifdef QUORVALIS_PGA_DETAIL_QML_DIR
inline void open(std::unique_ptr<QQuickView> &view, const QString &matchId, QSize window, qreal innerWidth)
{
    openSheet(view, QStringLiteral(QUORVALIS_PGA_DETAIL_QML_DIR "/DebriefSheet.qml"),
        { { QStringLiteral("matchId"), matchId }, { QStringLiteral("tabWidth"), innerWidth + 48 } }, window);
}
#endif

// The window, once the last change is drawn, saved as
// build/screenshots/<name>.png; null when it could not be saved.
inline QImage grabSaved(QQuickView &view, const QString &name)
{
    QTest::qWait(50);
    QImage image = view.grabWindow();
    return image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")) ? image : QImage();
}

// Grabs the window into `image` and saves it as build/screenshots/<name>.png.
inline void shoot(QQuickView &view, QImage &image, const QString &name)
{
    image = grabSaved(view, name);
    QVERIFY(!image.isNull());
}

} // namespace debrief_sheet
