// The fake browser's own rules: how it reads a desktop entry's Exec line
// (the app's own escaping and hostile lines), and what it refuses to run:
// pages off loopback, redirects off loopback, and itself nested.

#include "support/fake_browser/desktop_exec.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace quorvalis::test;

namespace {

// Gives the program's exit code, or -1 if it was still running after 20 seconds and had to be
// killed. The codes compared in refusals() are 2 and 3, so a hang cannot pass for either.
int runBrowser(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess browser;
    browser.setProcessEnvironment(env);
    browser.start(QStringLiteral(QUORVALIS_FAKE_BROWSER_BINARY), arguments);
    // The loopback server lives in this process: keep its event loop turning.
    QElapsedTimer timer;
    timer.start();
    // A blocking waitForFinished() would leave the child waiting for a page this thread could not
    // serve; qWait() handles events in 20 ms slices instead.
    while (browser.state() != QProcess::NotRunning && timer.elapsed() < 20000)
        QTest::qWait(20);
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        // Reaps the killed child before QProcess is destroyed, which would otherwise find it still
        // running.
        browser.waitForFinished();
        return -1;
    }
    return browser.exitCode();
}

} // namespace

class FakeBrowserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execLines_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        // execLines() passes the same literal, so the two must change together. Its '?' and '&'
        // must arrive inside one argument.
        const QString url = QStringLiteral("quorvalis://auth/callback?a=1&b=2");
        QTest::addRow("the app's own line")
            << "\"/opt/q app/quorvalis\" %u" << QStringList { "/opt/q app/quorvalis", url };
        // Two layers of escaping come off in turn. The entry holds a\\"b\\$c; the string layer
        // makes that a\"b\$c, and the quoting layer a"b$c.
        QTest::addRow("escaped quote and dollar") << "\"/opt/a\\\\\"b\\\\$c\" %u" << QStringList { "/opt/a\"b$c", url };
        // Four backslashes in the entry become two, then one.
        QTest::addRow("backslash") << "\"/opt/a\\\\\\\\b\" %u" << QStringList { "/opt/a\\b", url };
        QTest::addRow("percent") << "\"/opt/100%%\" %u" << QStringList { "/opt/100%", url };
        QTest::addRow("other field codes dropped") << "/usr/bin/q %i %c %U" << QStringList { "/usr/bin/q", url };
        QTest::addRow("open quote") << "\"/opt/q %u" << QStringList {};
        QTest::addRow("stray escape") << "/opt/q\\x %u" << QStringList {};
        QTest::addRow("trailing percent") << "/opt/q %" << QStringList {};
        QTest::addRow("empty") << "   " << QStringList {};
        // Quotes make an argument even with nothing between them, so unlike the blank row this one
        // has a program, whose name is empty.
        QTest::addRow("empty program") << "\"\" %u" << QStringList {};
    }
    void execLines()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        const std::optional<QStringList> got = execArguments(exec, QStringLiteral("quorvalis://auth/callback?a=1&b=2"));
        // A refusal must be nullopt; a present but empty list fails here.
        if (expected.isEmpty())
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(QStringList { "<refused>" }), expected);
    }

    void desktopEntries()
    {
        // The value comes back raw, quotes and %u included; taking it apart is left to
        // execArguments().
        QCOMPARE(desktopEntryExec("[Desktop Entry]\nName=Q\nExec=\"/q\" %u\n"), std::optional<QString>("\"/q\" %u"));
        QCOMPARE(desktopEntryExec("[Other]\nExec=/evil\n[Desktop Entry]\nName=Q\n"), std::nullopt);
        // The Exec line is valid and comes first, so the 70 KiB of padding is what turns the
        // result into nullopt.
        QCOMPARE(desktopEntryExec("[Desktop Entry]\nExec=/q\n" + QByteArray(70 * 1024, '#')), std::nullopt);
    }

    void refusals()
    {
        QCOMPARE(runBrowser({ QStringLiteral("https://example.com/") }), 2);
        QCOMPARE(runBrowser({ QStringLiteral("http://10.0.0.1/") }), 2);
        // The host here is loopback; the user part alone gets it refused.
        QCOMPARE(runBrowser({ QStringLiteral("http://user@127.0.0.1/") }), 2);
        QCOMPARE(runBrowser({ QStringLiteral("file:///etc/passwd") }), 2);
        QCOMPARE(runBrowser({}), 2);
        QProcessEnvironment nested = QProcessEnvironment::systemEnvironment();
        nested.insert(QStringLiteral("QUORVALIS_FAKE_BROWSER_ACTIVE"), QStringLiteral("1"));
        QCOMPARE(runBrowser({ QStringLiteral("http://127.0.0.1:9/") }, nested), 2);

        // A loopback page that redirects off loopback, and one with no link.
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The address given to the browser is loopback and passes, so the 2 must come from a check
        // on the Location header.
        server.setRoute("GET", QStringLiteral("/away"),
            ScriptedResponse::text(302, "").withHeader("Location", "http://93.184.216.34/"));
        server.setRoute("GET", QStringLiteral("/plain"), ScriptedResponse::text(200, "<html>no link</html>"));
        QCOMPARE(runBrowser({ server.baseUrl().resolved(QUrl(QStringLiteral("/away"))).toString() }), 2);
        QCOMPARE(runBrowser({ server.baseUrl().resolved(QUrl(QStringLiteral("/plain"))).toString() }), 3);
    }
};

QTEST_GUILESS_MAIN(FakeBrowserTest)
#include "tst_fake_browser.moc"
