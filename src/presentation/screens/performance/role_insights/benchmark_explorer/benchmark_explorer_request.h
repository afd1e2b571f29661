#pragma once

// What the role card's benchmark link opens the explorer with.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QMetaType>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <vector>

namespace quorvalis {

class BenchmarkExplorerRequest
{
    Q_GADGET
    QML_VALUE_TYPE(benchmarkExplorerRequest)

public:
    // The run's goal stat keys; empty without a run.
    QStringList goalStats;
    // Every role with a summary, to its heroes (most played first).
    std::map<RiRole, std::vector<RiHeroTally>> heroesByRole;
    RiRole role = RiRole::carry;
    QString rankName;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::BenchmarkExplorerRequest)
