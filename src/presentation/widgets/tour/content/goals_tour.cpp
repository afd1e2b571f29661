/*
 * Supplies the anchor keys and the ordered stops of the goals tour. Each accessor returns one
 * lasting key, and stops pairs such keys with a stop id, a placement and behaviour flags. The list
 * is built anew on each call, while the keys in it come from the same static objects.
 */
#include "presentation/widgets/tour/content/goals_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

const TourAnchorKey &GoalsTour::suggestedTab()
{
    // Created on the first call and kept until the process ends, so the reference stays valid and
    // all callers get the same key. The other accessors work the same way.
    static const TourAnchorKey key { QStringLiteral("tour_goals_suggested_tab") };
    return key;
}

const TourAnchorKey &GoalsTour::comfortHeroes()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_comfort_heroes") };
    return key;
}

const TourAnchorKey &GoalsTour::customTab()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_custom_tab") };
    return key;
}

const TourAnchorKey &GoalsTour::customCarrySelector()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_custom_carry_selector") };
    return key;
}

const TourAnchorKey &GoalsTour::metaPicks()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_meta_picks") };
    return key;
}

const TourAnchorKey &GoalsTour::areasToFocus()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_areas_to_focus") };
    return key;
}

const TourAnchorKey &GoalsTour::launchGameButton()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_launch_game_button") };
    return key;
}

const TourAnchorKey &GoalsTour::header()
{
    static const TourAnchorKey key { QStringLiteral("tour_goals_header") };
    return key;
}

QList<TourStop> GoalsTour::stops()
{
    // The stops are listed from the suggested tab to the launch button. The first six can be
    // skipped and are not action driven; the last reverses both flags. The carry selector is the
    // one stop that doesn't ask for its anchor to be scrolled into view. Stop ids and anchor keys
    // are separate strings, so changing one does not change the other.
    return {
        makeTourStop(QStringLiteral("goals.suggested_tab"), suggestedTab(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.comfort_heroes"), comfortHeroes(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.custom_tab"), customTab(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.custom_carry_selector"), customCarrySelector(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = false, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.meta_picks"), metaPicks(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.areas_to_focus"), areasToFocus(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("goals.launch_game"), launchGameButton(), TourPlacement::belowAnchor,
            { .skippable = false, .scrollAnchorIntoView = true, .actionDriven = true }),
    };
}

} // namespace quorvalis
