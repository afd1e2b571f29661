/*
 * Defines four anchors and the ordered list of stops that point at them. Each stop pairs an id
 * with its anchor, a card placement and flags that the overlay and its card wiring read.
 */
#include "presentation/widgets/tour/content/pga_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

// The function-local static is built on first call and lives until exit, so the returned reference
// stays valid.
const TourAnchorKey &PgaTour::debriefTab()
{
    static const TourAnchorKey key { QStringLiteral("tour_pga_debrief_tab") };
    return key;
}

const TourAnchorKey &PgaTour::matchSummary()
{
    static const TourAnchorKey key { QStringLiteral("tour_pga_match_summary") };
    return key;
}

const TourAnchorKey &PgaTour::earlyGame()
{
    static const TourAnchorKey key { QStringLiteral("tour_pga_early_game") };
    return key;
}

const TourAnchorKey &PgaTour::scorecardTab()
{
    static const TourAnchorKey key { QStringLiteral("tour_pga_scorecard_tab") };
    return key;
}

// List order is part of the result. The last stop differs from the others in having skippable set
// to false.
QList<TourStop> PgaTour::stops()
{
    return {
        makeTourStop(QStringLiteral("pga.debrief_tab"), debriefTab(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pga.match_summary"), matchSummary(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pga.early_game"), earlyGame(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pga.scorecard_tab"), scorecardTab(), TourPlacement::belowAnchor,
            { .skippable = false, .scrollAnchorIntoView = true, .actionDriven = false }),
    };
}

} // namespace quorvalis
