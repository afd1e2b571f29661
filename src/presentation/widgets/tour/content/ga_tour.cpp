/*
 * Supplies the single stop of this tour, which is action driven and centered.
 */
#include "presentation/widgets/tour/content/ga_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

const TourAnchorKey &GaTour::matchHistory()
{
    // Built on the first call; later calls return the same key object.
    static const TourAnchorKey key { QStringLiteral("tour_ga_match_history") };
    return key;
}

QList<TourStop> GaTour::stops()
{
    return {
        makeTourStop(QStringLiteral("ga.match_history"), matchHistory(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = true }),
    };
}

} // namespace quorvalis
