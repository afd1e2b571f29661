// The seams of error reporting, consent and analytics over the real store,
// as the application's own composition root creates and wires them.

#include "core/config/app_config.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "startup/production_startup_steps.h"
#include "support/ingest_stubs.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QQmlApplicationEngine>
#include <QTest>

using namespace quorvalis;
using quorvalis::test::runUntilDone;

namespace {

// Returns a copy, so the result stays valid even when the event passed in was a temporary.
Json quorvalisContext(const Json &event)
{
    return jsonAt(jsonAt(event, "contexts"), "quorvalis");
}

} // namespace

// Holds a single test because the pieces it joins are shared by the whole process: the AppConfig
// values, the StorageService instance and the network failure sink.
class TestStorageWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void productionCompositionReportsAndCounts()
    {
        quorvalis::test::ErrorReportIngestStub errors;
        quorvalis::test::AnalyticsIngestStub analytics;
        QVERIFY(errors.listen());
        QVERIFY(analytics.listen());
        // Must be set before the startup steps read their configuration, so that error reports and
        // analytics go to the two local stubs.
        AppConfig::setEnvironmentValues(
            { { QStringLiteral("SENTRY_DSN"), errors.dsn() }, { QStringLiteral("POSTHOG_HOST"), analytics.host() },
                { QStringLiteral("POSTHOG_TOKEN"), QStringLiteral("phc_wiring") } });

        // These objects are handed to the steps below and are declared before them, so they are
        // destroyed after them.
        quorvalis::test::TempDir dir;
        QQmlApplicationEngine engine;
        DeepLinkChannel deepLinks;
        InstanceHandover handover(InstanceHandover::serverNameFor(dir.path()));
        ProductionStartupSteps steps(engine, dir.path(), deepLinks, handover, Clock::system());
        // Code that reaches the store through the singleton must meet the same object that the
        // steps open and wire up.
        QCOMPARE(&StorageService::instance(), &steps.storage());

        runUntilDone(steps.openStorage());
        // The order matters: the store has to be open to take the consent, and the consent has to
        // be stored before initTelemetry() reads it. Error reporting in turn starts only with
        // consent known.
        runUntilDone(steps.storage().setTelemetrySelected(true));
        runUntilDone(steps.initTelemetry());
        QVERIFY(steps.telemetry().telemetryConsent());
        runUntilDone(steps.initErrorReporting(steps.releaseName()));
        QVERIFY(steps.sentry().isReporting());

        // The store reports through the composition's reporter: a cached
        // value of the wrong type.
        runUntilDone(steps.storage().setWelcomeTourCompleted(true));
        // The flag was stored as a boolean, so reading it as a string yields no value and files a
        // report. The call does not wait for that report, hence the polling below.
        QVERIFY(!steps.storage().getCachedString(QStringLiteral("welcome_tour_completed")));
        QTRY_COMPARE(errors.envelopes().size(), 1);
        const Json stored = errors.envelopes().first().event();
        QCOMPARE(asString(jsonAt(quorvalisContext(stored), "reason")),
            StorageService::storageErrorReason(QStringLiteral("StorageService.getCachedString")));
        QCOMPARE(asString(jsonAt(quorvalisContext(stored), "cache_key")), QStringLiteral("welcome_tour_completed"));
        QCOMPARE(asString(jsonAt(stored, "release")), steps.releaseName());

        // Network failures go to the same service.
        QVERIFY(networkFailureSink());
        networkFailureSink()->warning(QStringLiteral("Network failure: timeout"), { QStringLiteral("network") },
            { { QStringLiteral("failure_category"), QStringLiteral("timeout") } }, {});
        QTRY_COMPARE(errors.envelopes().size(), 2);
        QCOMPARE(asString(jsonAt(jsonAt(errors.envelopes().at(1).event(), "tags"), "failure_category")),
            QStringLiteral("timeout"));

        // Analytics follows the live consent of the same flag, and keeps
        // its identity in the store.
        runUntilDone(steps.initAnalytics());
        QVERIFY(steps.analytics());
        // The id in use equals the one in the store, so a later launch can find the same identity
        // again.
        QCOMPARE(steps.storage().getCachedString(AnalyticsService::kDistinctIdKey), steps.analytics()->distinctId());
        runUntilDone(steps.analytics()->logEvent(QStringLiteral("b_probe")));
        QTRY_COMPARE(analytics.captures().size(), 1);
        QCOMPARE(asString(jsonAt(analytics.captures().first(), "event")), QStringLiteral("b_probe"));
        // One switch silences both services without a restart. After the wait the counts are
        // unchanged: one analytics event and two error envelopes from before the withdrawal.
        steps.telemetry().setEnabled(false);
        runUntilDone(steps.analytics()->logEvent(QStringLiteral("b_after_withdrawal")));
        runUntilDone(steps.sentry().captureException(QStringLiteral("after withdrawal"), {}, {}));
        QTest::qWait(300);
        QCOMPARE(analytics.captures().size(), 1);
        QCOMPARE(errors.envelopes().size(), 2);

        // The values are process-wide and point at stubs that end with this function.
        AppConfig::clearEnvironment();
    }
};

QTEST_MAIN(TestStorageWiring)
#include "tst_storage_wiring.moc"
