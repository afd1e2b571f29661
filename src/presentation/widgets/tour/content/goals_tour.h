#pragma once

// The goals screen. `header` is placed on the screen's header but belongs to no stop.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class GoalsTour
{
public:
    static const TourAnchorKey &suggestedTab();
    static const TourAnchorKey &comfortHeroes();
    static const TourAnchorKey &customTab();
    static const TourAnchorKey &customCarrySelector();
    static const TourAnchorKey &metaPicks();
    static const TourAnchorKey &areasToFocus();
    static const TourAnchorKey &launchGameButton();
    static const TourAnchorKey &header();

    static QList<TourStop> stops();
};

} // namespace quorvalis
