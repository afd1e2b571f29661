// A window whose lifecycle comes from the runner's adapter alone, as
// start-up composes it. It prints "ready <window id>" once it has drawn,
// then answers one line per command on standard input:
//   minimise   "ok" once asked (the title bar's minimise)
//   state      "<lifecycle state> qt=<Qt's application state>"

#include "core/services/window_focus/app_lifecycle.h"
#include "runner/qt_lifecycle.h"
#include "support/stdin_lines.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

using namespace quorvalis;
using quorvalis::test::readStdinLines;
using quorvalis::test::replyLine;

namespace {

class HostWindow final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x10, 0x14, 0x18));
        if (!m_announced) {
            m_announced = true;
            replyLine(QStringLiteral("ready 0x%1").arg(winId(), 0, 16));
        }
    }

private:
    bool m_announced = false;
};

const char *qtStateName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return "active";
    case Qt::ApplicationInactive:
        return "inactive";
    case Qt::ApplicationHidden:
        return "hidden";
    case Qt::ApplicationSuspended:
        return "suspended";
    }
    return "unknown";
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    AppLifecycle lifecycle;
    QtLifecycle qtLifecycle(lifecycle);
    HostWindow window;
    window.setTitle(QStringLiteral("Quorvalis"));
    window.resize(640, 480);
    qtLifecycle.watchWindow(window);
    window.show();

    readStdinLines(
        &app,
        [&](const QByteArray &line) {
            if (line == "minimise") {
                window.showMinimized();
                replyLine(QStringLiteral("ok"));
            } else if (line == "state") {
                const LifecycleState state = lifecycle.state();
                replyLine(QStringLiteral("%1 qt=%2")
                              .arg(QLatin1String(state ? lifecycleStateName(*state) : "none"),
                                  QLatin1String(qtStateName(QGuiApplication::applicationState()))));
            } else {
                replyLine(QStringLiteral("unknown"));
            }
        },
        [&app] { app.quit(); });
    return app.exec();
}
