/*
 * Declares the anchor keys and the ordered stop list that QML labels and the tour overlay are
 * matched through.
 */
#pragma once

// One post-game analysis.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class PgaTour
{
public:
    static const TourAnchorKey &debriefTab();
    static const TourAnchorKey &matchSummary();
    static const TourAnchorKey &earlyGame();
    static const TourAnchorKey &scorecardTab();

    static QList<TourStop> stops();
};

} // namespace quorvalis
