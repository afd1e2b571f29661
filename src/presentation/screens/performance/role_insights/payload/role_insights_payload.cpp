#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"

namespace quorvalis {

RoleInsightsData RoleInsightsPayload::parse(const Json &, const Json &)
{
    RoleInsightsData data;
    for (const RiRole role : kRiRoles)
        data.gamesByRole[role] = 0;
    return data;
}

} // namespace quorvalis
