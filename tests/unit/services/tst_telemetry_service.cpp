#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/ingest_stubs.h"
#include "support/task_probe.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using quorvalis::test::startTask;

class TestTelemetryService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initializeReadsTheStoredChoiceOnce()
    {
        bool stored = true;
        int reads = 0;
        TelemetryService service([&] {
            ++reads;
            return stored;
        });
        QVERIFY(!service.telemetryConsent());
        QSignalSpy changed(&service, &TelemetryService::telemetryConsentChanged);
        QVERIFY(startTask(service.initialize())->done);
        QVERIFY(service.telemetryConsent());
        QVERIFY(service.initialized());
        QCOMPARE(changed.size(), 1);
        stored = false;
        startTask(service.initialize());
        QCOMPARE(reads, 1);
        QVERIFY(service.telemetryConsent());
    }

    void setEnabledCountsAsInitialisation()
    {
        TelemetryService service([] { return true; });
        QSignalSpy changed(&service, &TelemetryService::telemetryConsentChanged);
        service.setEnabled(false);
        QVERIFY(service.initialized());
        QCOMPARE(changed.size(), 0); // no change, no signal
        startTask(service.initialize());
        QVERIFY(!service.telemetryConsent());
    }

    void failingReaderLeavesConsentOff()
    {
        TelemetryService service([]() -> bool { throw std::runtime_error("store closed"); });
        const auto outcome = startTask(service.initialize());
        QVERIFY(outcome->error);
        QVERIFY(!service.telemetryConsent());
    }

    void reportsBeforeConsentIsReadAreDropped()
    {
        quorvalis::test::ErrorReportIngestStub stub;
        QVERIFY(stub.listen());
        TelemetryService telemetry;
        SentryService sentry(SentryService::Dependencies { &telemetry });
        SentryService::setInstance(&sentry);
        startTask(sentry.initializeClient(stub.dsn()));
        QVERIFY(!sentry.client()->isEnabled());
        ErrorLogger::logCacheError(QStringLiteral("disk"), QStringLiteral("static_data:meta"), {});
        sentry.breadcrumb(QStringLiteral("b"), QStringLiteral("c"), {});
        QVERIFY(sentry.client()->breadcrumbs().isEmpty());

        // The same shortcut with consent read at start does report, so the
        // silence above is the consent's doing.
        TelemetryService consenting([] { return true; });
        startTask(consenting.initialize());
        SentryService reporting(SentryService::Dependencies { &consenting });
        SentryService::setInstance(&reporting);
        startTask(reporting.initializeClient(stub.dsn()));
        ErrorLogger::logCacheError(QStringLiteral("disk full"), QStringLiteral("static_data:meta"), {});
        QTRY_COMPARE(stub.envelopes().size(), 1);
        const Json event = stub.envelopes().first().event();
        QCOMPARE(asString(jsonAt(jsonAt(jsonAt(event, "contexts"), "quorvalis"), "reason")),
            QStringLiteral("Cache Error - Key: static_data:meta"));
        QCOMPARE(
            asString(jsonAt(jsonAt(jsonAt(event, "exception"), "values")[0], "value")), QStringLiteral("disk full"));
        SentryService::setInstance(&sentry);
        // Custom keys are kept while consent is off; Steam-id keys never.
        sentry.setCustomKey(QStringLiteral("cache_key"), QStringLiteral("meta"));
        sentry.setCustomKey(QStringLiteral("STEAMID"), 1);
        sentry.setCustomKey(QStringLiteral("my_steam_id"), 2);
        QCOMPARE(sentry.customKeys().size(), 2);
        QCOMPARE(sentry.customKeys().last().first, QStringLiteral("my_steam_id"));
        SentryService::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestTelemetryService)
#include "tst_telemetry_service.moc"
