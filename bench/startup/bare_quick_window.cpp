// The yardstick of bench_startup: an empty Qt Quick window at the size the
// application opens at, marking its first frame on standard error the way
// the application does.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    std::fprintf(stderr, "mark main_start\n");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1440; height: 900; visible: true; color: \"#02050A\" }");
    auto *window
        = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    bool marked = false;
    // As the application does: the swap comes from the render thread and is
    // marked on the UI thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&marked] {
        if (marked)
            return;
        marked = true;
        std::fprintf(stderr, "mark first_frame\n");
        std::fflush(stderr);
    });
    return QGuiApplication::exec();
}
