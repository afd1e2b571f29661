#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"

namespace quorvalis {

namespace RiGoalCategoryX {
QString label(RiGoalCategory)
{
    return {};
}
RiCategory category(RiGoalCategory)
{
    return RiCategory::otherStats;
}
} // namespace RiGoalCategoryX

std::optional<RiGoalCategory> riGoalCategoryFor(const QString &, const QString &)
{
    return std::nullopt;
}

std::vector<RiGoalSegment> riGoalSentence(qint64, const QString &, const QString &)
{
    return {};
}

bool riLowerIsBetter(const QString &)
{
    return false;
}

} // namespace quorvalis
