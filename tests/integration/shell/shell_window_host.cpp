// The application's window as start-up composes it, signed in and past the
// main layout's gate, for tests that drive it from outside through the
// window manager. It answers one-line questions on standard input:
//   rect <objectName>          the item's rectangle in screen pixels
//   prop <objectName> <name>   a property of the item
//   id <objectName>            the item's identity
//   geometry                   the window's geometry
//   location                   the router's location
// and prints "ready <window id>" once the shell shows.

#include "support/stdin_lines.h"
#include "ui/shell/shell_fixture.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

QString answer(Shell &shell, const QStringList &words)
{
    const QString verb = words.value(0);
    if (verb == u"geometry") {
        const QRect g = shell.window->geometry();
        return QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    if (verb == u"location")
        return shell.app->router()->location();
    QQuickItem *item = shell.item(qPrintable(words.value(1)));
    if (!item)
        return QStringLiteral("missing");
    if (verb == u"rect") {
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        const QPointF bottomRight = item->mapToGlobal(QPointF(item->width(), item->height()));
        return QStringLiteral("%1 %2 %3 %4")
            .arg(std::lround(topLeft.x()))
            .arg(std::lround(topLeft.y()))
            .arg(std::lround(bottomRight.x() - topLeft.x()))
            .arg(std::lround(bottomRight.y() - topLeft.y()));
    }
    if (verb == u"prop")
        return item->property(qPrintable(words.value(2))).toString();
    if (verb == u"id")
        return QString::number(quintptr(item), 16);
    return QStringLiteral("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Shell shell;
    if (!shell.window)
        return 2;
    shell.signIn();

    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        QQuickItem *layout = shell.item("mainLayout.shell");
        if (!shell.window->isExposed() || !layout || !layout->isVisible())
            return;
        // The placeholder pages are made tall enough to scroll.
        for (const char *page : { "mainLayout.page0", "mainLayout.page1", "mainLayout.page2" }) {
            if (QQuickItem *p = findItem(shell.item(page), QStringLiteral("shellPlaceholder")))
                p->setImplicitHeight(4000);
        }
        ready.stop();
        replyLine(QStringLiteral("ready 0x%1").arg(shell.window->winId(), 0, 16));
    });
    ready.start();

    readStdinLines(&app, [&shell](const QByteArray &line) {
        replyLine(answer(shell, QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts)));
    });
    return app.exec();
}
