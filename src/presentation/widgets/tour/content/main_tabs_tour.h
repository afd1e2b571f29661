#pragma once

// The main tab bar's three tabs; each is its own stop, spread through the tour.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class MainTabsTour
{
public:
    static const TourAnchorKey &tabPerformanceProfile();
    static const TourAnchorKey &tabGameAnalysis();
    static const TourAnchorKey &tabGoalSetting();

    static TourStop performanceProfile();
    static TourStop goalSetting();
    static TourStop gameAnalysis();
};

} // namespace quorvalis
