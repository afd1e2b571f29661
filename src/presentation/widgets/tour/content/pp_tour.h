#pragma once

// The performance profile and the app bar's Start Coached Session button.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class PpTour
{
public:
    static const TourAnchorKey &avatar();
    static const TourAnchorKey &aiSummary();
    static const TourAnchorKey &strengths();
    static const TourAnchorKey &topPicks();
    static const TourAnchorKey &startCoachedSession();

    static QList<TourStop> stops();
};

} // namespace quorvalis
