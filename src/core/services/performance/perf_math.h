#pragma once

// The one percentile rule and the CPU-time-to-percent conversion of every
// figure the performance monitor reports.

#include <QList>

#include <chrono>
#include <optional>

namespace quorvalis {

// The element of an ascending list nearest to rank p (0..100, clamped):
// index p / 100 * (n - 1), rounded half away from zero; no interpolation.
// An empty list gives 0.
double percentile(const QList<double> &sorted, double p);

// CPU time spent between two readings over `wallMs` of wall time, as a
// percent of all `cores` (0..100). None when a reading is missing, the wall
// time or the core count is not positive, or the CPU time went backwards.
std::optional<double> cpuPercent(int cores, std::optional<std::chrono::microseconds> now,
    std::optional<std::chrono::microseconds> before, qint64 wallMs);

} // namespace quorvalis
