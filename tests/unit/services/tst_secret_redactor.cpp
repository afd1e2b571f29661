#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"

#include <QTest>

using quorvalis::SecretRedactor;

class TestSecretRedactor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SecretRedactor::clearSecrets(); }

    void patterns_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N");
        QTest::addRow("no trigger, long random value kept") << "upload id 9f8e7d6c5b4a39281706f5e4d3c2b1a0 done"
                                                            << "upload id 9f8e7d6c5b4a39281706f5e4d3c2b1a0 done";
        QTest::addRow("bearer keeps name and word")
            << ("Authorization: Bearer " + jwt) << "Authorization: Bearer [REDACTED]";
        QTest::addRow("bare jwt") << ("token was " + jwt + " ok") << "token was [REDACTED] ok";
        QTest::addRow("json quoted token") << "{\"id_token\": \"abc.def-123\", \"n\": 1}"
                                           << "{\"id_token\": \"[REDACTED]\", \"n\": 1}";
        QTest::addRow("query api key") << "GET /x?api_key=s3cr3tvalue&page=2"
                                       << "GET /x?api_key=[REDACTED]&page=2";
        QTest::addRow("x-api-key header line") << "X-API-Key: abcdef123"
                                               << "X-API-Key: [REDACTED]";
        QTest::addRow("password equals") << "password=hunter2; next"
                                         << "password=[REDACTED]; next";
        QTest::addRow("client secret") << "client_secret='zzz'"
                                       << "client_secret='[REDACTED]'";
        QTest::addRow("name at end of longer word") << "mytoken=abc123"
                                                    << "mytoken=[REDACTED]";
        // A signed lesson link is a bearer credential; its other query keys
        // are not secret and stay readable.
        QTest::addRow("signed link signature")
            << "loading "
               "https://h/visual.html?X-Goog-Date=20261226T101010Z&X-Goog-Signature=5e1f0a9c81&X-Goog-Expires=3600"
            << "loading "
               "https://h/visual.html?X-Goog-Date=20261226T101010Z&X-Goog-Signature=[REDACTED]&X-Goog-Expires=3600";
        QTest::addRow("signature last, any case") << "u=...&x-goog-signature=ABCDEF0123 end"
                                                  << "u=...&x-goog-signature=[REDACTED] end";
        // Stand-ins for a credential say only whether it was there.
        QTest::addRow("placeholders kept") << "apiKey=***, firebaseToken=null"
                                           << "apiKey=***, firebaseToken=null";
        QTest::addRow("value only starting like one") << "apiKey=***x, token=nullsecret"
                                                      << "apiKey=[REDACTED], token=[REDACTED]";
        QTest::addRow("empty") << ""
                               << "";
    }
    void patterns()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(SecretRedactor::redact(input), expected);
    }

    void registeredSecrets()
    {
        SecretRedactor::registerSecret(QStringLiteral("short77"));
        SecretRedactor::registerSecret(QStringLiteral("longsecret"));
        SecretRedactor::registerSecret(QStringLiteral("longsecret"));
        SecretRedactor::registerSecret(std::nullopt);
        QCOMPARE(SecretRedactor::knownSecrets(), QStringList { QStringLiteral("longsecret") });
        QCOMPARE(SecretRedactor::redact("a longsecret b longsecret short77"),
            QStringLiteral("a [REDACTED] b [REDACTED] short77"));
        // An explicit list replaces the registered one; short entries skipped.
        QCOMPARE(SecretRedactor::redact("longsecret short77", QStringList { "short77" }),
            QStringLiteral("longsecret short77"));
        // Already masked values are left as they are.
        QCOMPARE(SecretRedactor::redact("token=longsecret"), QStringLiteral("token=[REDACTED]"));
        SecretRedactor::clearSecrets();
        QCOMPARE(SecretRedactor::redact("value longsecret"), QStringLiteral("value longsecret"));
    }

    void headers()
    {
        const SecretRedactor::HeaderList in { { "X-API-Key", "k" }, { "cookie", "c" }, { "AUTHORIZATION", "a" },
            { "X-Quorvalis-Coach-Token", "t1" }, { "X-Quorvalis-Webhook-Token", "t2" }, { "X-Gsi-Token", "t3" },
            { "Content-Type", "application/json" }, { "X-Quorvalis-Client", "desktop" } };
        const auto out = SecretRedactor::redactHeaders(in);
        QCOMPARE(out.size(), in.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].first, in[i].first);
            QCOMPARE(out[i].second, i < 6 ? SecretRedactor::kReplacement : in[i].second);
        }
    }

    void everyLogLinePassesTheRedactor()
    {
        quorvalis::logging::install();
        SecretRedactor::installAsLogFilter();
        QStringList seen;
        const auto sink = quorvalis::logging::addSink([&seen](QtMsgType, const QString &line) { seen << line; });
        quorvalis::logging::setStderrEnabled(false);
        qWarning("[Backend] retry with api_key=plainvalue");
        quorvalis::logging::removeSink(sink);
        quorvalis::logging::setStderrEnabled(true);
        QCOMPARE(seen, QStringList { QStringLiteral("[Backend] retry with api_key=[REDACTED]") });
        QCOMPARE(quorvalis::logging::filtered("password: x1"), QStringLiteral("password: [REDACTED]"));
        quorvalis::logging::setLineFilter({});
    }
};

QTEST_GUILESS_MAIN(TestSecretRedactor)
#include "tst_secret_redactor.moc"
