// The running application serves its webhook server from start-up, before
// any sign-in: probed from outside the binary, it is bound to 127.0.0.1,
// answers the health check, refuses what the guard refuses and, with no
// coach launched, takes no webhook at all.

#include "app_process.h"
#include "support/raw_http_exchange.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace quorvalis::test;

namespace {

// The listening TCP sockets on 127.0.0.1 and on any address, as the kernel
// lists them, for `port`.
QStringList listenersOn(int port)
{
    QStringList found;
    for (const char *table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 4 || fields[3] != "0A") // LISTEN
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() == 2 && local[1].toInt(nullptr, 16) == port)
                found << QString::fromLatin1(local[0]);
        }
    }
    return found;
}

} // namespace

class TstAppWebhookServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listensFromStartUpBeforeSignIn()
    {
        TempDir folder;
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("HOME"), folder.path());
        extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        AppProcess app(folder.path(), {}, extra);
        QVERIFY(app.waitForLine(QStringLiteral("Webhook server listening on port ")));
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Webhook server listening on port (\\d+)")).match(app.log());
        const int port = match.captured(1).toInt();
        QVERIFY2(port >= 18100 && port <= 18119, qPrintable(app.log()));

        // Bound to the loopback address only, as the kernel has it.
        QCOMPARE(listenersOn(port), QStringList { QStringLiteral("0100007F") });

        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        const RawHttpAnswer health = rawExchangeServed(quint16(port), "GET / HTTP/1.1\r\n" + host + "\r\n");
        QCOMPARE(health.status, 200);
        QVERIFY2(health.body.contains("\"message\":\"Quorvalis webhook server is running\"")
                && health.body.contains("\"port\":" + QByteArray::number(port)),
            health.body.constData());

        const RawHttpAnswer browser
            = rawExchangeServed(quint16(port), "GET / HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n");
        QCOMPARE(browser.status, 403);
        QCOMPARE(browser.body, QByteArray("Untrusted Origin"));

        // No coach was launched: no token is valid, with or without one.
        const QByteArray post = "POST /match_end HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
        const RawHttpAnswer tokenless = rawExchangeServed(quint16(port), post + "Content-Length: 2\r\n\r\n{}");
        QCOMPARE(tokenless.status, 401);
        QCOMPARE(tokenless.body, QByteArray("Missing webhook token"));
        const RawHttpAnswer guessed = rawExchangeServed(
            quint16(port), post + "X-Quorvalis-Webhook-Token: guess\r\nContent-Length: 2\r\n\r\n{}");
        QCOMPARE(guessed.status, 401);
        QCOMPARE(guessed.body, QByteArray("Invalid webhook token"));
        QVERIFY(!app.log().contains(QStringLiteral("[Webhook] match ended")));
        app.end();
    }
};

QTEST_GUILESS_MAIN(TstAppWebhookServer)
#include "tst_app_webhook_server.moc"
