#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "core/services/coach/delivery/sentry_delivery_reporter.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/ingest_stubs.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kKey = "3c0f9b2e7a41d6850e2b9f7c4a1d3e6f8b0c2a5d7e9f1b3c5a7d9e0f2b4c6a8e";
const QByteArray kBody = R"({"schema": 1, "linux": {"version": "1.9.0", "sha256": ")" + QByteArray(64, 'a')
    + R"("}, "windows": {"version": "1.9.0", "sha256": ")" + QByteArray(64, 'a') + "\"}}";
const QByteArray kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJwbGF5ZXIifQ.c2lnbmF0dXJlMDAw";

const Json &tagsOf(const Json &event)
{
    return jsonAt(event, "tags");
}

QString tag(const Json &event, const char *name)
{
    return asString(jsonAt(tagsOf(event), name)).value_or(QStringLiteral("<absent>"));
}

QStringList fingerprintOf(const Json &event)
{
    QStringList out;
    for (const Json &part : jsonAt(event, "fingerprint"))
        out << toQString(part.get<std::string>());
    return out;
}

} // namespace

class TestSentryDeliveryReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_stub = std::make_unique<ErrorReportIngestStub>();
        QVERIFY(m_stub->listen());
        m_manifestHost = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_manifestHost->listen());
        m_telemetry = std::make_unique<TelemetryService>([this] { return m_storedConsent; });
        m_storedConsent = true;
    }
    void cleanup()
    {
        SecretRedactor::clearSecrets();
        m_reporter.reset();
        m_sentry.reset();
        m_telemetry.reset();
        m_stub.reset();
        m_manifestHost.reset();
    }

    void refusedManifestArrivesWithItsScope_data()
    {
        QTest::addColumn<bool>("hasSignature");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("reason");
        QTest::addRow("signature mismatch") << true << "Coach manifest signature mismatch"
                                            << "warning"
                                            << "signature_mismatch";
        QTest::addRow("signature header missing") << false << "Coach manifest signature header missing"
                                                  << "error"
                                                  << "signature_header_missing";
    }
    void refusedManifestArrivesWithItsScope()
    {
        QFETCH(bool, hasSignature);
        QFETCH(QString, message);
        QFETCH(QString, level);
        QFETCH(QString, reason);
        start();
        // What the release host says about itself is server text: a credential
        // in it is masked, long ids become "<id>", and it is cut to 150.
        ScriptedResponse answer = ScriptedResponse::text(200, kBody, "application/json");
        answer.withHeader("ETag", "\"v1 token=" + kJwt + " " + QByteArray(200, 'e') + "\"");
        answer.withHeader("Age", "98765432101");
        if (hasSignature)
            answer.withHeader("x-coach-manifest-signature", hmacSha256Hex(kKey, "other bytes").toLatin1());
        m_manifestHost->setRoute("GET", "/coach/manifest.json", answer);

        CoachManifestFetcher fetcher(m_network, m_clock, kKey, m_reporter.get());
        QVERIFY(!test::waitFor(fetcher.fetchVerifiedManifest(m_manifestHost->url("/coach/manifest.json").toString())));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);

        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(jsonAt(event, "message"), "formatted")), message);
        QCOMPARE(asString(jsonAt(event, "level")), level);
        QCOMPARE(fingerprintOf(event), QStringList({ "coach_manifest", reason }));
        QCOMPARE(tag(event, "coach_updater"), reason);
        QCOMPARE(tag(event, "retried"), QStringLiteral("true"));
        QCOMPARE(tag(event, "http_status"), QStringLiteral("200"));
        QCOMPARE(tag(event, "header_present"), hasSignature ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(tag(event, "age"), QStringLiteral("<id>"));
        const QString etag = tag(event, "etag");
        QVERIFY2(etag.startsWith(QStringLiteral("\"v1 token=[REDACTED] eee")), qPrintable(etag));
        QCOMPARE(etag.size(), 150);
        QCOMPARE(tag(event, "body_sha256_prefix").size(), 12);

        // The breadcrumb of the first refusal rides along.
        const Json &crumb = jsonAt(jsonAt(event, "breadcrumbs"), "values")[0];
        QCOMPARE(
            asString(jsonAt(crumb, "message")), QStringLiteral("manifest signature rejected; retrying cache-busted"));
        QCOMPARE(asString(jsonAt(crumb, "category")), QStringLiteral("coach_updater"));
        QCOMPARE(asString(jsonAt(crumb, "level")), QStringLiteral("info"));
        QCOMPARE(asString(jsonAt(jsonAt(crumb, "data"), "reason")), reason);

        QVERIFY(!m_stub->server().requests().first().body.contains(kJwt));
    }

    void refusedBundleArrivesWithTagAndExtras()
    {
        start();
        TempDir temp;
        const QString archive = temp.filePath("bundle.zip");
        QVERIFY(QFile::copy(QStringLiteral(QUORVALIS_FIXTURES_DIR "/coach/zips/001-escape-00.zip"), archive));
        QVERIFY_THROWS_EXCEPTION(
            ZipSlipException, test::waitFor(extractZipToDir(temp.filePath("staging"), archive, m_reporter.get())));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);

        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(jsonAt(event, "message"), "formatted")),
            QStringLiteral("Coach bundle Zip-Slip attempt — rejected"));
        QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("warning"));
        QCOMPARE(tag(event, "coach_updater"), QStringLiteral("zip_slip_rejected"));
        // No fingerprint of its own: the service groups it.
        QVERIFY(jsonAt(event, "fingerprint").is_null());
        const Json &extras = jsonAt(jsonAt(event, "contexts"), "handled_warning");
        QVERIFY(asString(jsonAt(extras, "entry_name")).value_or(QString()).contains(QStringLiteral("..")));
        QVERIFY(!asString(jsonAt(extras, "reason")).value_or(QString()).isEmpty());
    }

    void registeredSecretNeverLeaves()
    {
        start();
        const QString secret = QStringLiteral("sess-7f3a9c2e51b8");
        SecretRedactor::registerSecret(secret);
        m_reporter->addBreadcrumb(QStringLiteral("retry for ") + secret, QStringLiteral("coach_updater"),
            ReportLevel::info, { { "detail", secret }, { "attempt", 2 } });
        m_reporter->captureMessage(QStringLiteral("download failed for ") + secret, ReportLevel::error,
            { "coach_download", "http" }, { { "coach_updater", "download_failed" }, { "reply", "was " + secret } },
            { { "reply_body", "{\"access_token\": \"" + secret + "\"}" },
                { "nested", QVariantMap { { "list", QStringList { secret } } } } });
        QTRY_COMPARE(m_stub->envelopes().size(), 1);

        QVERIFY(!m_stub->server().requests().first().body.contains(secret.toUtf8()));
        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("error"));
        QCOMPARE(fingerprintOf(event), QStringList({ "coach_download", "http" }));
        QCOMPARE(tag(event, "reply"), QStringLiteral("was [REDACTED]"));
        const Json &crumb = jsonAt(jsonAt(event, "breadcrumbs"), "values")[0];
        QCOMPARE(asString(jsonAt(jsonAt(crumb, "data"), "attempt")), QStringLiteral("2"));
        const Json &extras = jsonAt(jsonAt(event, "contexts"), "handled_error");
        QCOMPARE(asString(jsonAt(extras, "reply_body")), QStringLiteral("{\"access_token\": \"[REDACTED]\"}"));
    }

    void nothingLeavesWithoutConsent_data()
    {
        QTest::addColumn<bool>("consentAtStart");
        QTest::addRow("off at start") << false;
        QTest::addRow("withdrawn during the session") << true;
    }
    void nothingLeavesWithoutConsent()
    {
        QFETCH(bool, consentAtStart);
        m_storedConsent = consentAtStart;
        start();
        m_telemetry->setEnabled(false);
        m_manifestHost->setRoute("GET", "/coach/manifest.json", ScriptedResponse::text(200, kBody, "application/json"));
        CoachManifestFetcher fetcher(m_network, m_clock, kKey, m_reporter.get());
        QVERIFY(!test::waitFor(fetcher.fetchVerifiedManifest(m_manifestHost->url("/coach/manifest.json").toString())));
        TempDir temp;
        const QString archive = temp.filePath("bundle.zip");
        QVERIFY(QFile::copy(QStringLiteral(QUORVALIS_FIXTURES_DIR "/coach/zips/033-symlink-00.zip"), archive));
        QVERIFY_THROWS_EXCEPTION(
            ZipSlipException, test::waitFor(extractZipToDir(temp.filePath("staging"), archive, m_reporter.get())));
        QCOMPARE(m_manifestHost->requestCount(), 2);
        QTest::qWait(150);
        QCOMPARE(m_stub->server().requestCount(), 0);
        QVERIFY(!m_sentry->client() || m_sentry->client()->breadcrumbs().isEmpty());
    }

private:
    void start()
    {
        runUntilDone(m_telemetry->initialize());
        SentryService::Dependencies deps;
        deps.telemetry = m_telemetry.get();
        deps.clock = &m_clock;
        deps.packageInfo = [] { return SentryService::PackageInfo { "2.4.0", "57" }; };
        m_sentry = std::make_unique<SentryService>(deps);
        runUntilDone(m_sentry->initializeClient(m_stub->dsn()));
        m_reporter = std::make_unique<SentryDeliveryReporter>(*m_sentry);
    }

    ManualClock m_clock;
    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackHttpServer> m_manifestHost;
    bool m_storedConsent = true;
    std::unique_ptr<ErrorReportIngestStub> m_stub;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_sentry;
    std::unique_ptr<SentryDeliveryReporter> m_reporter;
};

QTEST_GUILESS_MAIN(TestSentryDeliveryReporter)
#include "tst_sentry_delivery_reporter.moc"
