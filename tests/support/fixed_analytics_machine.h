#pragma once

// Machine facts that never change, for tests that run the analytics service.

#include "core/services/telemetry/analytics_machine_facts.h"

namespace quorvalis::test {

struct FixedAnalyticsMachine : AnalyticsMachineFacts
{
    std::optional<int> cpuCoreCount() override { return 4; }
    std::optional<int> displayCount() override { return 1; }
    std::optional<std::uint64_t> totalPhysicalMemoryBytes() override { return 1ull << 33; }
    std::optional<QString> displayAdapterName() override { return QStringLiteral("test"); }
    std::optional<std::uint64_t> residentMemoryBytes() override { return 1ull << 26; }
};

} // namespace quorvalis::test
