/*
 * Assembles the tour's stops from the sections' lists, numbers them by position, and lists the
 * anchor keys that screens may use. Texts are looked up while a stop is made and stored in it. The
 * shared list is built once on first use, so it keeps the texts of that moment, while
 * buildTourStops reads them anew on each call.
 */
#include "presentation/widgets/tour/tour_stops.h"

#include "presentation/widgets/tour/content/ga_tour.h"
#include "presentation/widgets/tour/content/goals_tour.h"
#include "presentation/widgets/tour/content/main_tabs_tour.h"
#include "presentation/widgets/tour/content/pga_tour.h"
#include "presentation/widgets/tour/content/pp_tour.h"
#include "presentation/widgets/tour/content/session_tour.h"
#include "presentation/widgets/tour/content/settings_tour.h"
#include "presentation/widgets/tour/tour_copy.h"

#include <algorithm>

namespace quorvalis {

namespace {

// Made apart from makeTourStop because it has no anchor: its key list stays empty, so
// primaryAnchorKey gives nothing.
TourStop welcomeModal()
{
    const QString id = QStringLiteral("welcome");
    TourStop stop;
    stop.title = TourCopy::title(id);
    stop.body = TourCopy::body(id);
    stop.placement = TourPlacement::welcomeModal;
    stop.primaryButtonLabel = TourCopy::primaryButton(id);
    stop.skippable = true;
    return stop;
}

// Numbering comes last, over the joined list, so a section need not know how many stops precede
// it. An index already set is overwritten.
QList<TourStop> bake(QList<TourStop> stops)
{
    for (qsizetype i = 0; i < stops.size(); ++i)
        stops[i].index = int(i);
    return stops;
}

} // namespace

// The index stays at -1 until bake runs, so a stop taken straight from here does not match the
// stop numbers the overlay rules test.
TourStop makeTourStop(const QString &copyId, const TourAnchorKey &anchor, TourPlacement placement, TourStopFlags flags)
{
    TourStop stop;
    stop.title = TourCopy::title(copyId);
    stop.body = TourCopy::body(copyId);
    stop.anchorKeys = { anchor };
    stop.placement = placement;
    stop.primaryButtonLabel = TourCopy::primaryButton(copyId);
    stop.skippable = flags.skippable;
    stop.scrollAnchorIntoView = flags.scrollAnchorIntoView;
    stop.actionDriven = flags.actionDriven;
    return stop;
}

QList<TourStop> buildTourStops()
{
    // The order of these lines decides every index. Adding a stop in one section shifts all later
    // ones, and with them the numbers that tourCardWiring and isTourScreenBoundaryStop compare
    // against.
    QList<TourStop> stops { welcomeModal() };
    stops << MainTabsTour::performanceProfile();
    stops << PpTour::stops();
    stops << MainTabsTour::goalSetting();
    stops << GoalsTour::stops();
    stops << SessionTour::stops();
    stops << MainTabsTour::gameAnalysis();
    stops << GaTour::stops();
    stops << PgaTour::stops();
    stops << SettingsTour::stops();
    return bake(std::move(stops));
}

const QList<TourAnchorKey> &tourAnchorKeys()
{
    // This list is kept by hand and is not derived from the stops. A new anchor must be added here
    // too, or isTourAnchorLabel rejects its label.
    static const QList<TourAnchorKey> keys { MainTabsTour::tabPerformanceProfile(), MainTabsTour::tabGameAnalysis(),
        MainTabsTour::tabGoalSetting(), PpTour::avatar(), PpTour::aiSummary(), PpTour::strengths(), PpTour::topPicks(),
        PpTour::startCoachedSession(), GoalsTour::suggestedTab(), GoalsTour::comfortHeroes(), GoalsTour::customTab(),
        GoalsTour::customCarrySelector(), GoalsTour::metaPicks(), GoalsTour::areasToFocus(),
        GoalsTour::launchGameButton(), GoalsTour::header(), SessionTour::summary(), SessionTour::matchCard(),
        SessionTour::viewFullMatch(), GaTour::matchHistory(), PgaTour::debriefTab(), PgaTour::matchSummary(),
        PgaTour::earlyGame(), PgaTour::scorecardTab(), SettingsTour::voiceChange(), SettingsTour::voiceFeedback(),
        SettingsTour::voiceVolume(), SettingsTour::roleHotkeys(), SettingsTour::appUpdates(),
        SettingsTour::troubleshooting(), SettingsTour::deleteAccount() };
    return keys;
}

bool isTourAnchorLabel(const QString &label)
{
    const QList<TourAnchorKey> &keys = tourAnchorKeys();
    // The label must match exactly, including case.
    return std::any_of(keys.cbegin(), keys.cend(), [&](const TourAnchorKey &key) { return key.label == label; });
}

const QList<TourStop> &kTourStops()
{
    // If building throws, the static stays uninitialised and the next call tries again.
    static const QList<TourStop> stops = buildTourStops();
    return stops;
}

} // namespace quorvalis
