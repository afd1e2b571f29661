#pragma once

// The performance monitor screen's collaborators, installed once before the
// shell can load the screen.

namespace quorvalis {

class PerfMonitorAccess;
struct StartupParts;

// `monitor`: the process's monitor, or none when it did not start (the
// screen then says so).
void installPerformanceMonitorScreen(const StartupParts &parts, PerfMonitorAccess *monitor);

} // namespace quorvalis
