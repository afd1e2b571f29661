#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"

namespace quorvalis {

const QStringList &riRoleStatAllowlist(RiRole)
{
    static const QStringList none;
    return none;
}

const std::vector<RiPerfGroup> &riPerfGroupsOf(RiRole)
{
    static const std::vector<RiPerfGroup> none;
    return none;
}

RiPerfGroupedStats riPerfGroupedStats(RiRole, const RiStatVector &)
{
    return {};
}

std::optional<RiRubric> riRubricFor(RiRole, const QString &)
{
    return std::nullopt;
}

RiRubricMap riRubricsFor(RiRole)
{
    return {};
}

} // namespace quorvalis
