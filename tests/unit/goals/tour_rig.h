#pragma once

// A guided tour standing at a given stop, over a store and analytics of its
// own; the tour's copy must be loaded first (TourCopy::load).

#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "presentation/providers/tour_provider.h"
#include "support/fixed_analytics_machine.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <memory>

namespace quorvalis::test {

// A tour already at `stop`.
struct TourRig
{
    ManualClock clock;
    TempDir folder;
    StorageService storage { folder.path(), clock, nullptr };
    TelemetryService telemetry;
    MemoryKeyValueCache analyticsStore;
    FixedAnalyticsMachine machine;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<TourProvider> tour;

    explicit TourRig(int stop)
    {
        runUntilDone(storage.initialize());
        AnalyticsService::Dependencies deps;
        deps.telemetry = &telemetry;
        deps.store = &analyticsStore;
        deps.machine = &machine;
        deps.clock = &clock;
        analytics = std::make_unique<AnalyticsService>(deps);
        tour = std::make_unique<TourProvider>(&storage, analytics.get());
        started = tour->maybeStart();
        goTo(stop);
    }
    void goTo(int stop)
    {
        while (started && tour->stopIndex() < stop)
            tour->next();
    }
    bool started = false;
};

} // namespace quorvalis::test
