// The application's window as start-up composes it, signed in and past the
// main layout's gate, for tests that drive it from outside through the
// window manager. It answers one-line questions on standard input:
//   rect <objectName>          the item's rectangle in screen pixels
//   prop <objectName> <name>   a property of the item
//   id <objectName>            the item's identity
//   focus <objectName>         whether the keyboard focus is in the item
//   geometry                   the window's geometry
//   location                   the router's location
//   resets                     the log-out's steps so far, in order
//   keyring                    the keys the keyring holds, sorted
// and prints "ready <window id>" once the shell shows.

#include "support/stdin_lines.h"
#include "ui/shell/signed_in_shell.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

QString answer(SignedInShell &shell, const QStringList &words)
{
    const QString verb = words.value(0);
    if (verb == u"resets")
        return shell.resets.join(u',');
    if (verb == u"keyring") {
        QStringList keys = shell.keyring.entries.keys();
        keys.sort();
        return keys.join(u',');
    }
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
    if (verb == u"focus") {
        QQuickItem *focused = shell.window->activeFocusItem();
        return focused && (focused == item || item->isAncestorOf(focused)) ? QStringLiteral("true")
                                                                           : QStringLiteral("false");
    }
    return QStringLiteral("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    SignedInShell shell;
    if (!shell.window)
        return 2;
    shell.signIn();

    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        QQuickItem *layout = shell.item("mainLayout.shell");
        if (!shell.window->isExposed() || !layout || !layout->isVisible())
            return;
        ready.stop();
        replyLine(QStringLiteral("ready 0x%1").arg(shell.window->winId(), 0, 16));
    });
    ready.start();
    // Every tab page is made tall enough to scroll, whenever it is made:
    // the fakes give the screens too little data to fill the window.
    QTimer tall;
    tall.setInterval(50);
    QObject::connect(&tall, &QTimer::timeout, &app, [&shell] {
        for (const char *page : { "mainLayout.page0", "mainLayout.page1", "mainLayout.page2" }) {
            for (const QString &name : { QStringLiteral("shellPlaceholder"), QStringLiteral("gameAnalysisScreen") }) {
                QQuickItem *item = sheet_probe::findItem(shell.item(page), name);
                if (item && item->implicitHeight() < 4000)
                    item->setImplicitHeight(4000);
            }
        }
    });
    tall.start();

    readStdinLines(&app, [&shell](const QByteArray &line) {
        replyLine(answer(shell, QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts)));
    });
    return app.exec();
}
