#pragma once

// A running program's window as the screen shows it, for pixel probes from
// outside (an X window id as xdotool gives it).

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>

namespace quorvalis::test {

inline QImage grabWindow(const QString &window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

} // namespace quorvalis::test
