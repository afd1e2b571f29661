/*
 * Defines five anchors and the ordered stops built from them. The keys are plain labels, so a stop
 * can be built before its view exists; the overlay resolves the label to a view only when the stop
 * is shown.
 */
#include "presentation/widgets/tour/content/pp_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

// Built once on first use. Going through this function, not a repeated literal, keeps the stop and
// the anchor on one label.
const TourAnchorKey &PpTour::avatar()
{
    static const TourAnchorKey key { QStringLiteral("tour_pp_avatar") };
    return key;
}

const TourAnchorKey &PpTour::aiSummary()
{
    static const TourAnchorKey key { QStringLiteral("tour_pp_ai_summary") };
    return key;
}

const TourAnchorKey &PpTour::strengths()
{
    static const TourAnchorKey key { QStringLiteral("tour_pp_strengths") };
    return key;
}

const TourAnchorKey &PpTour::topPicks()
{
    static const TourAnchorKey key { QStringLiteral("tour_pp_top_picks") };
    return key;
}

const TourAnchorKey &PpTour::startCoachedSession()
{
    static const TourAnchorKey key { QStringLiteral("tour_pp_start_coached_session") };
    return key;
}

// The last stop is the one with actionDriven set to true. All five scroll, so the overlay holds
// back the spotlight until the anchor is found and brought into view.
QList<TourStop> PpTour::stops()
{
    return {
        makeTourStop(QStringLiteral("pp.avatar"), avatar(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pp.ai_summary"), aiSummary(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pp.strengths"), strengths(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pp.top_picks"), topPicks(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("pp.start_coached_session"), startCoachedSession(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = true }),
    };
}

} // namespace quorvalis
