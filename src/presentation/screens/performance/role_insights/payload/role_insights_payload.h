#pragma once

// A profile's stat classification, role distribution and AI insights as one
// typed RoleInsightsData. Stateless; every missing or mistyped value falls
// back to a fixed default, so any two maps give a complete result.

#include "core/utils/json.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

namespace quorvalis {

class RoleInsightsPayload
{
public:
    // `profile` carries "stat_classification", "role_distribution",
    // "overview_summary", "player_name", "rank_name"; `insights` carries
    // "ai_insights". Never throws.
    static RoleInsightsData parse(const Json &profile, const Json &insights);
};

} // namespace quorvalis
