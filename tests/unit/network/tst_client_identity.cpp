/*
 * Checks how a client identity is built from platform facts, cleaned, turned into a User-Agent and
 * further headers, and attached only to requests for certain backend hosts. Most tests use local
 * values with fixed input. The tests of initialize() and of the host rule change shared state
 * instead: the current identity, and a host set that follows AppConfig and is reset after each
 * change of configuration.
 */
#include "core/config/app_config.h"
#include "core/network/client_identity.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Passes fixed facts through a provider, so the results don't depend on the machine. The text
// holds a stray quote and the product number 10 ahead of the real version, and the parser has to
// get past both.
ClientIdentity windowsIdentity()
{
    return ClientIdentity::detect([] {
        return PlatformFacts { QStringLiteral("Windows"), QStringLiteral("Windows 10 Pro\" 10.0 (Build 22631)"),
            QStringLiteral("windows_x64") };
    });
}

// Names are compared exactly, with case. A missing header and an empty one both give an empty
// array, so the isEmpty() checks below accept either.
QByteArray headerValue(const ClientIdentity::Headers &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

class TestClientIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sanitize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "<none>" for none
        // The control character and the blank after it leave a single blank, not two.
        QTest::addRow("control char and blank") << QStringLiteral("1.4.2\x01 beta") << QStringLiteral("1.4.2 beta");
        // Characters outside ASCII vanish without a substitute, while the blank between them
        // stays.
        QTest::addRow("non-ascii dropped") << QStringLiteral("caf\u00e9 \u4e2d1") << QStringLiteral("caf 1");
        // The literal is split because b is a hex digit: written together, \x7fb would be read as
        // one escape.
        QTest::addRow("delete becomes blank") << QStringLiteral("a\x7f"
                                                                "b")
                                              << QStringLiteral("a b");
        QTest::addRow("only blanks") << QStringLiteral(" \t\n ") << QStringLiteral("<none>");
        // The input is 63 + 1 + 6 = 70 characters. Cutting to 64 leaves the blank at the end, so
        // trimming has to come after the cut, and 63 characters remain.
        QTest::addRow("70 chars cut to 64, trailing blank removed")
            << (QString(63, u'x') + QStringLiteral(" yyyyyy")) << QString(63, u'x');
    }
    void sanitize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The marker keeps a missing result apart from an empty string, which would fail the "only
        // blanks" row.
        QCOMPARE(ClientIdentity::sanitize(input).value_or(QStringLiteral("<none>")), expected);
        QVERIFY(!ClientIdentity::sanitize(std::nullopt));
    }

    void userAgentAndHeaders()
    {
        ClientIdentity identity = windowsIdentity();
        QCOMPARE(identity.os, QStringLiteral("windows"));
        // The build number becomes the third part: "10.0 (Build 22631)" gives 10.0.22631.
        QCOMPARE(identity.osVersion, QStringLiteral("10.0.22631"));
        QCOMPARE(identity.arch, QStringLiteral("x64"));
        QCOMPARE(identity.userAgent(), QStringLiteral("Quorvalis (Windows 10.0.22631; x64)"));
        auto headers = identity.headers();
        QCOMPARE(headers.first().first, QByteArray("User-Agent"));
        QCOMPARE(headerValue(headers, "X-Quorvalis-Client"), QByteArray("desktop"));
        // Without a version or patch the User-Agent also leaves out its "/version" and "patch/"
        // parts, as the comparison above shows.
        QVERIFY(headerValue(headers, "X-Quorvalis-App-Version").isEmpty());
        QVERIFY(headerValue(headers, "X-Quorvalis-Patch").isEmpty());

        // The same raw version ends up in two forms: the header keeps the blank, "1.4.2 beta",
        // while the User-Agent drops it, "1.4.2beta", because blanks separate the parts of that
        // string.
        identity.appVersion = QStringLiteral("1.4.2\x01 beta");
        identity.patch = 3;
        QCOMPARE(identity.userAgent(), QStringLiteral("Quorvalis/1.4.2beta (Windows 10.0.22631; x64) patch/3"));
        headers = identity.headers();
        QCOMPARE(headerValue(headers, "X-Quorvalis-App-Version"), QByteArray("1.4.2 beta"));
        QCOMPARE(headerValue(headers, "X-Quorvalis-Patch"), QByteArray("3"));
        QCOMPARE(headerValue(headers, "X-Quorvalis-Os-Version"), QByteArray("10.0.22631"));
    }

    void parseOsVersion_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The 11 in the product name must not be taken for the version.
        QTest::addRow("windows build") << "windows"
                                       << "\"Windows 11 Home\" 10.0 (Build 22631)"
                                       << "10.0.22631";
        QTest::addRow("windows without build") << "windows"
                                               << "Windows 10.0.19045"
                                               << "10.0.19045";
        // Only Windows adds the build to the version; here "23C71" is ignored.
        QTest::addRow("macos") << "macos"
                               << "Version 14.2.1 (Build 23C71)"
                               << "14.2.1";
        // The version ends at the first dash, so the distribution suffix is lost.
        QTest::addRow("linux kernel") << "linux"
                                      << "6.1.0-18-amd64"
                                      << "6.1.0";
        QTest::addRow("nothing") << "linux"
                                 << "rolling"
                                 << "<none>";
    }
    void parseOsVersion()
    {
        QFETCH(QString, os);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ClientIdentity::parseOsVersion(os, text).value_or(QStringLiteral("<none>")), expected);
    }

    void archFromAbi()
    {
        // The part after the underscore counts. A name without an underscore is kept whole, and
        // one with nothing after it gives "unknown".
        QCOMPARE(ClientIdentity::archFromAbi(QStringLiteral("windows_x64")), QStringLiteral("x64"));
        QCOMPARE(ClientIdentity::archFromAbi(QStringLiteral("arm64")), QStringLiteral("arm64"));
        QCOMPARE(ClientIdentity::archFromAbi(QStringLiteral("linux_")), QStringLiteral("unknown"));
    }

    void realPlatformIsReported()
    {
        // Without a provider, detect() asks the running system. Just the system name is compared,
        // as version and architecture differ between machines.
        const ClientIdentity identity = ClientIdentity::detect();
#ifdef Q_OS_WIN
        QCOMPARE(identity.os, QStringLiteral("windows"));
#else
        QCOMPARE(identity.os, QStringLiteral("linux"));
        QVERIFY(identity.userAgent().contains(QStringLiteral("(Linux ")));
#endif
    }

    void initializeTakesVersionAndPatch()
    {
        // Starts from a fresh identity, so the version and patch compared below come from the
        // initialize() calls.
        ClientIdentity::setCurrent(ClientIdentity::detect());
        // Runs a task without an event loop. QCoro tasks start at once, and the sources below
        // never suspend, so the wrapper has finished by the time it returns; a task that had to
        // wait would fail the check on done.
        auto run = [](QCoro::Task<> task) {
            bool done = false;
            [](QCoro::Task<> t, bool &d) -> QCoro::Task<> {
                co_await std::move(t);
                d = true;
            }(std::move(task), done);
            QVERIFY(done);
        };
        run(ClientIdentity::initialize(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("2.0.1"); },
            []() -> QCoro::Task<std::optional<qint64>> { co_return 4; }));
        QCOMPARE(ClientIdentity::current().appVersion, QStringLiteral("2.0.1"));
        QCOMPARE(ClientIdentity::current().patch, qint64(4));
        // A failing or empty source leaves its field as it was.
        run(ClientIdentity::initialize(
            []() -> QCoro::Task<std::optional<QString>> { throw std::runtime_error("no package"); },
            []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; }));
        QCOMPARE(ClientIdentity::current().appVersion, QStringLiteral("2.0.1"));
        QCOMPARE(ClientIdentity::current().patch, qint64(4));
    }

    void backendHostRule()
    {
        // All four hosts are configured, yet only the first counts as a backend: loopback
        // addresses and the static data host are refused.
        AppConfig::setEnvironmentValues({ { "MAIN_API_URL", "https://api.example.test" },
            { "CLOUD_FUNCTIONS_URL", "http://127.0.0.1:9000" }, { "GOAL_SETTING_URL", "http://localhost:9001" },
            { "STATIC_DATA_URL", "https://static.example.test" } });
        resetBackendHostSet();
        // Case is ignored, but the whole host must match, so the "eu." subdomain is refused.
        QVERIFY(isQuorvalisBackendHost(QStringLiteral("API.example.test")));
        QVERIFY(!isQuorvalisBackendHost(QStringLiteral("eu.api.example.test")));
        QVERIFY(!isQuorvalisBackendHost(QStringLiteral("127.0.0.1")));
        QVERIFY(!isQuorvalisBackendHost(QStringLiteral("localhost")));
        QVERIFY(!isQuorvalisBackendHost(QStringLiteral("static.example.test")));
        // The port plays no part: 8443 is not in the configured URL and the headers are still
        // sent.
        QVERIFY(!clientIdentityHeadersFor(QUrl(QStringLiteral("https://api.example.test:8443/x"))).isEmpty());
        QVERIFY(clientIdentityHeadersFor(QUrl(QStringLiteral("https://static.example.test/i.json"))).isEmpty());
        // Values and host set are reset together, so neither outlives this test.
        AppConfig::clearEnvironment();
        resetBackendHostSet();
    }
};

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "tst_client_identity.moc"
