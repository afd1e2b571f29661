#pragma once

// The words and classes of a mini goal: the goal category a stat has in a
// role, and the goal as one sentence of emphasised segments.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvalis {

enum class RiGoalCategory {
    economy,
    laning,
    lanePressure,
    visionControl,
    heroImpact,
    survival,
    objectiveFocus,
    experience,
    experienceGrowth,
    mapControl
};

namespace RiGoalCategoryX {
// "ECONOMY", "LANING", ... "OBJ. FOCUS" ...
QString label(RiGoalCategory category);
RiCategory category(RiGoalCategory category);
} // namespace RiGoalCategoryX

// By role wire key ("soft_support") and stat key.
std::optional<RiGoalCategory> riGoalCategoryFor(const QString &roleKey, const QString &statKey);
std::vector<RiGoalSegment> riGoalSentence(qint64 games, const QString &label, const QString &key);
bool riLowerIsBetter(const QString &key);

} // namespace quorvalis
