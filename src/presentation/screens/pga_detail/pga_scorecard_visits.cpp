/*
 * Records each shown match id once and signals the change, emptying an oversized set before it
 * adds.
 */
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"

namespace quorvalis {

void PgaScorecardVisits::markShown(const QString &matchId)
{
    if (m_ids.size() > kMaxIds)
        m_ids.clear();
    else if (m_ids.contains(matchId))
        return;
    m_ids.insert(matchId);
    Q_EMIT changed();
}

} // namespace quorvalis
