#pragma once

// The game analysis tab.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class GaTour
{
public:
    static const TourAnchorKey &matchHistory();

    static QList<TourStop> stops();
};

} // namespace quorvalis
