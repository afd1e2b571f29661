/*
 * Reads one screen's full size, work area and scale, or gives nullopt when no usable screen is
 * found.
 */
#include "runner/monitor_query.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quorvalis {

std::optional<MonitorInfo> currentMonitorInfo()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QSizeF monitor = screen->geometry().size();
    const QSizeF workArea = screen->availableGeometry().size();
    // QSizeF counts as empty when either side is zero or less, so 1920 by 0 is rejected too.
    if (monitor.isEmpty() || workArea.isEmpty())
        return std::nullopt;
    // Qt's geometry is already in logical pixels.
    return MonitorInfo { monitor, workArea, screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0 };
}

} // namespace quorvalis
