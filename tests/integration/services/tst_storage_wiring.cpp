#include "core/network/static_data/static_data_disk_cache.h"
#include "core/services/analytics_service.h"
#include "core/services/storage/storage_service.h"
#include "core/services/storage_key_value_cache.h"
#include "core/services/telemetry_service.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis;
using quorvalis::test::runUntilDone;

// The seams of this subsystem over the real key-value store, as the
// composition root wires them.
class TestStorageWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servicesOverTheRealStore()
    {
        quorvalis::test::TempDir dir;
        quorvalis::test::ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        QVERIFY(!runUntilDone(storage.initialize())->error);
        StorageKeyValueCache cache(storage);

        StorageServiceStaticDataDiskCache disk(&cache);
        disk.write(QStringLiteral("static_data:meta/all.rank_high"), QStringLiteral("{\"url\":\"x\"}"));
        QTRY_COMPARE(disk.read(QStringLiteral("static_data:meta/all.rank_high")), QStringLiteral("{\"url\":\"x\"}"));

        runUntilDone(storage.setTelemetrySelected(true));
        TelemetryService telemetry([&storage] { return storage.isTelemetrySelected(); });
        runUntilDone(telemetry.initialize());
        QVERIFY(telemetry.telemetryConsent());

        AnalyticsService::Dependencies deps;
        deps.telemetry = &telemetry;
        deps.store = &cache;
        deps.clock = &clock;
        AnalyticsService analytics(deps);
        runUntilDone(analytics.init(QString()));
        QTRY_COMPARE(storage.getCachedString(AnalyticsService::kDistinctIdKey), analytics.distinctId());
    }
};

QTEST_GUILESS_MAIN(TestStorageWiring)
#include "tst_storage_wiring.moc"
