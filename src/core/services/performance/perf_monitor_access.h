#pragma once

// What readers of the performance monitor (its screen) may do with it. The
// screen only reads the monitor and never feeds it, so it sees this much and
// no more; tests give the screen a fake.

#include "core/services/performance/perf_snapshot.h"

#include <qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace quorvalis {

class PerfMonitorAccess
{
public:
    using ProcessFilter = std::function<bool(const QString &name)>;

    virtual ~PerfMonitorAccess() = default;

    // With the series unless `includeSeries` is false; `processFilter`, when
    // set, keeps the per-process samples of the names it accepts.
    virtual PerfSnapshot snapshot(bool includeSeries = true, const ProcessFilter &processFilter = {}) = 0;
    // Starts the statistics afresh.
    virtual void reset() = 0;
    // The written report's path, or nothing when any step failed.
    virtual QCoro::Task<std::optional<QString>> exportJson() = 0;
};

} // namespace quorvalis
