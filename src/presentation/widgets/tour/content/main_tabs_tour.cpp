/*
 * Defines the three tab anchors and builds one stop for each, returned singly. A key's label is
 * the string QML sets as TourAnchor.key, and the overlay looks the view up by it.
 */
#include "presentation/widgets/tour/content/main_tabs_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

// The label must equal the one set in QML, here "tour_tab_pp", or the registry finds no view for
// it.
const TourAnchorKey &MainTabsTour::tabPerformanceProfile()
{
    static const TourAnchorKey key { QStringLiteral("tour_tab_pp") };
    return key;
}

const TourAnchorKey &MainTabsTour::tabGameAnalysis()
{
    static const TourAnchorKey key { QStringLiteral("tour_tab_game_analysis") };
    return key;
}

const TourAnchorKey &MainTabsTour::tabGoalSetting()
{
    static const TourAnchorKey key { QStringLiteral("tour_tab_goal_setting") };
    return key;
}

// With scrollAnchorIntoView off, the overlay lays the card out at once instead of first polling
// for the tab.
TourStop MainTabsTour::performanceProfile()
{
    return makeTourStop(QStringLiteral("main_tabs.performance_profile"), tabPerformanceProfile(),
        TourPlacement::belowAnchor, { .skippable = true, .scrollAnchorIntoView = false, .actionDriven = false });
}

TourStop MainTabsTour::goalSetting()
{
    return makeTourStop(QStringLiteral("main_tabs.goal_setting"), tabGoalSetting(), TourPlacement::belowAnchor,
        { .skippable = true, .scrollAnchorIntoView = false, .actionDriven = false });
}

TourStop MainTabsTour::gameAnalysis()
{
    return makeTourStop(QStringLiteral("main_tabs.game_analysis"), tabGameAnalysis(), TourPlacement::belowAnchor,
        { .skippable = true, .scrollAnchorIntoView = false, .actionDriven = false });
}

} // namespace quorvalis
