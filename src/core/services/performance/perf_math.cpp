/*
 * Picks percentiles from a list the caller has already sorted, and turns CPU time over wall time
 * into a share of all cores.
 */
#include "core/services/performance/perf_math.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

double percentile(const QList<double> &sorted, double p)
{
    const qsizetype n = sorted.size();
    if (n == 0)
        return 0;
    if (n == 1)
        return sorted.front();
    // std::clamp would let NaN through, so it becomes rank 0 first.
    const double rank = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 100.0);
    // For 64 values, p 95 gives 59.85 and picks index 60.
    const auto index = qsizetype(std::round(rank / 100.0 * double(n - 1)));
    return sorted.at(std::clamp<qsizetype>(index, 0, n - 1));
}

std::optional<double> cpuPercent(int cores, std::optional<std::chrono::microseconds> now,
    std::optional<std::chrono::microseconds> before, qint64 wallMs)
{
    if (!now || !before || wallMs <= 0 || cores <= 0)
        return std::nullopt;
    const double deltaMs = double((*now - *before).count()) / 1000.0;
    if (deltaMs < 0)
        return std::nullopt;
    // 500 ms of CPU in 1000 ms on 4 cores is 12.5.
    return std::clamp(deltaMs / (double(cores) * double(wallMs)) * 100.0, 0.0, 100.0);
}

} // namespace quorvalis
