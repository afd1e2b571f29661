#pragma once

// Facts about the machine that analytics events carry. The composition root
// feeds them from the native layer and the UI toolkit; any of them may be
// unknown.

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvalis {

class AnalyticsMachineFacts
{
public:
    virtual ~AnalyticsMachineFacts() = default;
    virtual std::optional<int> cpuCoreCount() = 0;
    virtual std::optional<int> displayCount() = 0;
    virtual std::optional<std::uint64_t> totalPhysicalMemoryBytes() = 0;
    virtual std::optional<QString> displayAdapterName() = 0;
    virtual std::optional<std::uint64_t> residentMemoryBytes() = 0;
};

// One frame as the UI toolkit reports it, in microseconds.
struct AnalyticsFrameTiming
{
    qint64 vsyncStart = 0;
    qint64 rasterFinish = 0;
    qint64 buildDuration = 0;
    qint64 rasterDuration = 0;
};

} // namespace quorvalis
