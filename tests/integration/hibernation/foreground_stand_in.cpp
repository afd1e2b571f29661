// A program in the game's place: a window under the game's executable name
// that takes the focus when it shows. Prints "ready <window id>".

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QRasterWindow window;
    window.setTitle(QStringLiteral("Dota 2"));
    window.resize(1024, 768);
    window.show();
    window.requestActivate();
    QTimer::singleShot(0, &window, [&window] {
        std::printf("ready 0x%llx\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
