#pragma once

// What each role shows of its stats, how its performance stats group into
// the wheel's sectors, and what each stat means and how it is judged.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

struct RiRubric
{
    QString description;
    std::optional<QString> judging;
};

struct RiPerfGroup
{
    // "Objective\nImpact" holds a line break.
    QString name;
    QColor color;
    QStringList keys;
};

using RiRubricMap = std::vector<std::pair<QString, RiRubric>>;
using RiPerfGroupedStats = std::vector<std::pair<RiPerfGroup, RiStatVector>>;

// The keys a role shows, in insertion order.
const QStringList &riRoleStatAllowlist(RiRole role);
// The role's groups in sector order.
const std::vector<RiPerfGroup> &riPerfGroupsOf(RiRole role);
// The role's groups that found at least one of `stats`, each with its stats
// in key order (an alias key reads its long key when missing).
RiPerfGroupedStats riPerfGroupedStats(RiRole role, const RiStatVector &stats);
std::optional<RiRubric> riRubricFor(RiRole role, const QString &key);
// The base table in its order with the role's overrides in place.
RiRubricMap riRubricsFor(RiRole role);

} // namespace quorvalis
