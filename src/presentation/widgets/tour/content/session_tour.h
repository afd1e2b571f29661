#pragma once

// The session summary after a coached session.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class SessionTour
{
public:
    static const TourAnchorKey &summary();
    static const TourAnchorKey &matchCard();
    static const TourAnchorKey &viewFullMatch();

    static QList<TourStop> stops();
};

} // namespace quorvalis
