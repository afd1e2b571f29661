#pragma once

// The machine facts analytics events carry, from the UI toolkit and /proc.
// The display adapter stays unknown until the native layer's query is
// wired in.

#include "core/services/analytics_machine_facts.h"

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
