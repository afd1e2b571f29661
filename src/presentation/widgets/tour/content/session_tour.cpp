/*
 * Defines three anchors and the ordered stops that use them, all centered, skippable and scrolled
 * into view. Stop ids such as "session.summary" and anchor labels such as "tour_session_summary"
 * are separate names.
 */
#include "presentation/widgets/tour/content/session_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

// Initialised on first call, so it does not depend on the order in which other statics are built.
const TourAnchorKey &SessionTour::summary()
{
    static const TourAnchorKey key { QStringLiteral("tour_session_summary") };
    return key;
}

const TourAnchorKey &SessionTour::matchCard()
{
    static const TourAnchorKey key { QStringLiteral("tour_session_match_card") };
    return key;
}

const TourAnchorKey &SessionTour::viewFullMatch()
{
    static const TourAnchorKey key { QStringLiteral("tour_session_view_full_match") };
    return key;
}

// Reordering the entries reorders the returned stops; the keys carry no position of their own.
QList<TourStop> SessionTour::stops()
{
    return {
        makeTourStop(QStringLiteral("session.summary"), summary(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("session.match_card"), matchCard(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("session.view_full_match"), viewFullMatch(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
    };
}

} // namespace quorvalis
