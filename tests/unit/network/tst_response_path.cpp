// The redirect rules every client follows, as a truth table.

#include "core/network/http_response_path.h"

#include <QTest>

using namespace quorvalis;

// Checks nextRedirect one step at a time from a data table, then RedirectChain over several steps,
// then the credential header filter. The slot redirects() runs once for each row that
// redirects_data() adds.
class TestResponsePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("visited"); // hops already taken
        QTest::addColumn<QString>("target"); // empty: the reply is final
        QTest::addColumn<QByteArray>("nextMethod");
        QTest::addColumn<bool>("dropCredentials");

        const QString api = QStringLiteral("https://api.example.test/v1/player");
        QTest::addRow("relative, same host") << api << QByteArray("GET") << 302 << QByteArray("/v2/player") << 0
                                             << "https://api.example.test/v2/player" << QByteArray("GET") << false;
        QTest::addRow("host case differs")
            << api << QByteArray("GET") << 301 << QByteArray("https://API.example.test/x") << 0
            << "https://api.example.test/x" << QByteArray("GET") << false;
        QTest::addRow("unrelated host") << api << QByteArray("GET") << 302 << QByteArray("https://evil.test/steal") << 0
                                        << "https://evil.test/steal" << QByteArray("GET") << true;
        // The host must match in full. x.api.example.test ends in the starting host's name and
        // still counts as a different host, so the credentials go.
        QTest::addRow("sub-domain is another host")
            << api << QByteArray("GET") << 307 << QByteArray("https://x.api.example.test/") << 0
            << "https://x.api.example.test/" << QByteArray("GET") << true;
        // Host and path stay the same and only the scheme is weaker, so the downgrade alone causes
        // the refusal.
        QTest::addRow("https to http refused")
            << api << QByteArray("GET") << 302 << QByteArray("http://api.example.test/v1/player") << 0 << QString()
            << QByteArray() << false;
        QTest::addRow("protocol-relative keeps https")
            << api << QByteArray("GET") << 302 << QByteArray("//cdn.example.test/a") << 0
            << "https://cdn.example.test/a" << QByteArray("GET") << true;
        // The port changes from 8080 to the https default, yet the credentials stay: the
        // comparison is on the host, not on host and port.
        QTest::addRow("http to https") << "http://127.0.0.1:8080/a" << QByteArray("GET") << 308
                                       << QByteArray("https://127.0.0.1/a") << 0 << "https://127.0.0.1/a"
                                       << QByteArray("GET") << false;
        QTest::addRow("303 turns POST into GET") << api << QByteArray("POST") << 303 << QByteArray("/done") << 0
                                                 << "https://api.example.test/done" << QByteArray("GET") << false;
        QTest::addRow("302 turns POST into GET") << api << QByteArray("POST") << 302 << QByteArray("/done") << 0
                                                 << "https://api.example.test/done" << QByteArray("GET") << false;
        QTest::addRow("307 keeps POST") << api << QByteArray("POST") << 307 << QByteArray("/again") << 0
                                        << "https://api.example.test/again" << QByteArray("POST") << false;
        // With one hop taken the request stands at /hop1, and Location leads back to the start
        // URL, which is already in the seen list.
        QTest::addRow("back to a visited URL")
            << api << QByteArray("GET") << 302 << QByteArray("/v1/player") << 1 << QString() << QByteArray() << false;
        QTest::addRow("fifth hop still followed") << api << QByteArray("GET") << 302 << QByteArray("/hop5") << 4
                                                  << "https://api.example.test/hop5" << QByteArray("GET") << false;
        // /hop6 is a new URL, so only the hop limit can refuse it; the loop check would let it
        // through.
        QTest::addRow("sixth hop refused")
            << api << QByteArray("GET") << 302 << QByteArray("/hop6") << 5 << QString() << QByteArray() << false;
        QTest::addRow("no Location") << api << QByteArray("GET") << 302 << QByteArray() << 0 << QString()
                                     << QByteArray() << false;
        // Three spaces are not an empty array, so redirects() passes them on as a header that is
        // present. The row above covers the header that is absent.
        QTest::addRow("blank Location") << api << QByteArray("GET") << 302 << QByteArray("   ") << 0 << QString()
                                        << QByteArray() << false;
        QTest::addRow("file scheme") << api << QByteArray("GET") << 302 << QByteArray("file:///etc/passwd") << 0
                                     << QString() << QByteArray() << false;
        QTest::addRow("javascript scheme") << api << QByteArray("GET") << 302 << QByteArray("javascript:alert(1)") << 0
                                           << QString() << QByteArray() << false;
        QTest::addRow("malformed Location")
            << api << QByteArray("GET") << 302 << QByteArray("http://[::1") << 0 << QString() << QByteArray() << false;
        QTest::addRow("304 is not a redirect")
            << api << QByteArray("GET") << 304 << QByteArray("/x") << 0 << QString() << QByteArray() << false;
        QTest::addRow("300 is not followed")
            << api << QByteArray("GET") << 300 << QByteArray("/x") << 0 << QString() << QByteArray() << false;
    }
    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(int, visited);
        QFETCH(QString, target);
        QFETCH(QByteArray, nextMethod);
        QFETCH(bool, dropCredentials);

        const QUrl start(from);
        // The list starts with the first URL and gains one for each hop already taken, so its last
        // entry is the URL being answered. With visited 4 it holds the start and /hop1 to /hop4,
        // and /hop5 is still new.
        QList<QUrl> seen { start };
        for (int i = 1; i <= visited; ++i)
            seen << start.resolved(QUrl(QStringLiteral("/hop%1").arg(i)));
        const std::optional<QByteArray> header = location.isEmpty() ? std::nullopt : std::optional(location);
        const auto step = nextRedirect(seen.last(), method, status, header, { start.host() }, seen);
        // An empty target stands for a refusal. Such rows end at the return below, so their
        // nextMethod and dropCredentials values are not compared.
        QCOMPARE(step.has_value(), !target.isEmpty());
        if (!step)
            return;
        QCOMPARE(step->target, QUrl(target));
        QCOMPARE(step->method, nextMethod);
        QCOMPARE(step->dropCredentials, dropCredentials);
        // The body goes exactly when the method changes: a 302 or 303 that turns POST into GET
        // drops it, a 307 keeps it.
        QCOMPARE(step->dropBody, nextMethod != method);
    }

    // A detour through another host does not earn the credentials back, and
    // a 303 keeps the request bodiless for the rest of the chain.
    void chainKeepsCredentialsDropped()
    {
        // Only the host in the last argument may receive the key. The headers cover three
        // outcomes: a credential, a header that describes the body, and a neutral one that must
        // survive.
        RedirectChain chain(QUrl("https://api.example.test/a"), "POST",
            HttpHeaders { { "X-API-Key", "tok" }, { "Content-Type", "application/json" }, { "Accept", "*/*" } },
            { QStringLiteral("api.example.test") });
        QVERIFY(chain.follow(303, QByteArray("https://other.test/b")));
        QCOMPARE(chain.method(), QByteArray("GET"));
        QVERIFY(chain.bodyDropped());
        QVERIFY(!chain.headers().contains("X-API-Key"));
        QVERIFY(!chain.headers().contains("Content-Type"));
        // A 307 changes neither method nor headers, and this host may receive credentials, so only
        // what the chain remembers from the first hop keeps the key out.
        QVERIFY(chain.follow(307, QByteArray("https://api.example.test/c")));
        QCOMPARE(chain.url(), QUrl("https://api.example.test/c"));
        QVERIFY(!chain.headers().contains("X-API-Key"));
        QCOMPARE(chain.headers().value("Accept"), std::optional<QByteArray>("*/*"));
        QVERIFY(!chain.follow(200, std::nullopt));
        QCOMPARE(chain.url(), QUrl("https://api.example.test/c"));
    }

    void credentialHeaders()
    {
        // The mixed spellings check that names match without regard to case. User-Agent and the
        // X-Quorvalis- names go along with the keys and cookies, while the range headers must
        // stay.
        HttpHeaders headers { { "X-API-Key", "tok" }, { "X-API-KEY", "tok" }, { "authorization", "Bearer t" },
            { "Cookie", "s=1" }, { "X-Sentry-Auth", "Sentry sentry_key=k" }, { "User-Agent", "Quorvalis/1.0" },
            { "X-Quorvalis-Client", "desktop" }, { "x-quorvalis-os", "linux" }, { "Range", "bytes=10-" },
            { "If-Range", "\"e1\"" }, { "Accept", "application/json" } };
        removeCredentialHeaders(headers);
        QByteArrayList left;
        for (const auto &[name, value] : headers.entries())
            left << name;
        // Order counts as well as content. The inner parentheses keep the commas in the braces
        // from splitting the macro's arguments.
        QCOMPARE(left, (QByteArrayList { "Range", "If-Range", "Accept" }));
    }
};

// This main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestResponsePath)
#include "tst_response_path.moc"
