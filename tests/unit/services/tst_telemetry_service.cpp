#include "core/services/error_logger.h"
#include "core/services/sentry_service.h"
#include "core/services/telemetry_service.h"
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
        TelemetryService telemetry;
        SentryService sentry(SentryService::Dependencies { &telemetry });
        SentryService::setInstance(&sentry);
        startTask(sentry.initializeClient(QStringLiteral("http://k@127.0.0.1:9/1")));
        QVERIFY(!sentry.client()->isEnabled());
        ErrorLogger::logCacheError(QStringLiteral("disk"), QStringLiteral("static_data:meta"), {});
        sentry.breadcrumb(QStringLiteral("b"), QStringLiteral("c"), {});
        QVERIFY(sentry.client()->breadcrumbs().isEmpty());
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
