#pragma once

// The machine facts analytics events carry: screens and cores from the UI
// toolkit, memory and the display adapter from the native layer.

#include "core/services/telemetry/analytics_machine_facts.h"

namespace quorvalis {

class QtMachineFacts final : public AnalyticsMachineFacts
{
public:
    std::optional<int> cpuCoreCount() override;
    std::optional<int> displayCount() override;
    std::optional<std::uint64_t> totalPhysicalMemoryBytes() override;
    std::optional<QString> displayAdapterName() override;
    std::optional<std::uint64_t> residentMemoryBytes() override;
};

} // namespace quorvalis
